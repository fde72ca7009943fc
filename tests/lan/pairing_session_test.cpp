/*
 * Drives a pairing session through claims, code renewals and its ends, on a clock the tests move
 * by hand. Each test reads the current code or token from the session, passes it to claim() under
 * a chosen phone address, and follows the outcome through the result, the signals and the session
 * id. Wrong claims count in three ways: five block one phone, ten in a round change the secrets,
 * and thirty close the session. The code must be read again after each change, since the old one
 * then counts as wrong.
 */
#include "lan/pairing_session.h"
#include "support/manual_timer_clock.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace torvel {
namespace {

using test::ManualTimerClock;

const QString kPhone = QStringLiteral("192.168.1.20");
const QString kOther = QStringLiteral("192.168.1.21");

// A random source that hands out the given bytes first, then the system's.
SecureRandomBytes scriptedRandom(std::shared_ptr<QByteArray> script)
{
    // The lambda shares the script with the test, which can refill it between draws. Once the
    // script runs short, system bytes fill the rest, so a test scripts only the draws it cares
    // about.
    return [script](int count) {
        QByteArray out = script->left(count);
        // Removes what was really handed out: left() gives fewer bytes than asked for when the
        // script is nearly empty.
        script->remove(0, out.size());
        if (out.size() < count)
            out += systemSecureRandom()(count - int(out.size()));
        return out;
    };
}

// Gives a well-formed code that is sure to differ: 111111 when the code is 000000, and 000000 for
// any other.
QString wrongCode(const QString &code)
{
    return code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
}

struct PairingSessionTest : ::testing::Test {
    // The test framework builds a new fixture for each test, so every test starts with an unmoved
    // clock.
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
};

TEST_F(PairingSessionTest, SecretsHaveTheirWireShape)
{
    PairingSession session(clock);
    // 22 characters of this alphabet carry 16 random bytes without padding: 128 bits at 6 bits a
    // character, rounded up.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22}$")).match(session.token()).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(session.code()).hasMatch());
    EXPECT_EQ(session.remainingMs(), 600'000);
    ASSERT_EQ(session.claim(kPhone, std::nullopt, session.token()), ClaimResult::ok);
    // The id is longer than the token: 32 characters at 6 bits each are 192 bits, or 24 bytes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{32}$")).match(*session.sessionId()).hasMatch());
}

TEST_F(PairingSessionTest, CodeDrawRejectsTheBiasedRangeAndPadsWithZeros)
{
    // 0xF42400 = 16,000,000 is refused; then 0x0003E8 = 1,000 → "001000".
    auto script = std::make_shared<QByteArray>(QByteArray(16, 'a') + QByteArray::fromHex("F42400") +
                                               QByteArray::fromHex("0003E8"));
    // The token takes the first 16 bytes, then each code draw takes three. Three bytes give
    // 16,777,216 values, which is no multiple of 1,000,000; refusing those from 16,000,000 up
    // leaves each code exactly 16 values.
    PairingSession session(clock, scriptedRandom(script));
    EXPECT_EQ(session.code(), u"001000");
    // 0x0F4628 = 1,001,000 gives "001000" again, the previous code, so the
    // code is drawn anew: 0x000001 → "000001".
    *script = QByteArray(16, 'b') + QByteArray::fromHex("0F4628") + QByteArray::fromHex("000001");
    session.renewCode();
    EXPECT_EQ(session.code(), u"000001");
}

TEST_F(PairingSessionTest, TypedCodesAreNormalisedBeforeTheExactFormIsRequired)
{
    PairingSession session(clock);
    const QString code = session.code();
    // The same digits in Arabic-Indic form, moved by their distance from 0: a 7 becomes U+0667.
    const QString arabic = [&] {
        QString s;
        for (QChar c : code)
            s += QChar(u'\u0660' + (c.unicode() - u'0'));
        return s;
    }();
    // The extended forms used for Persian and Urdu are a separate block, so they need their own
    // case: a 7 becomes U+06F7.
    const QString extended = [&] {
        QString s;
        for (QChar c : code)
            s += QChar(u'\u06F0' + (c.unicode() - u'0'));
        return s;
    }();
    const QString a = code.left(3), b = code.mid(3);
    struct Case {
        QString typed;
        bool matches;
    };
    // Spaces, hyphen, en dash, minus sign, a right-to-left mark, a no-break space and a line break
    // are dropped, but a full stop is not. The last two cases show that length is limited before
    // anything is dropped: 6 + 58 = 64 characters pass and 6 + 59 = 65 do not, though both hold
    // the right code.
    const std::vector<Case> cases = {
        {a + u' ' + b, true},
        {a + u'-' + b, true},
        {a + QChar(0x2013) + b, true},
        {a + QChar(0x2212) + b, true},
        {u'\u200F' + a + QChar(0x00A0) + b + u'\n', true},
        {arabic, true},
        {extended, true},
        {code + u'0', false},
        {code.left(5), false},
        {a + u'.' + b, false},
        {code + QString(58, u' '), true},  // 64 characters
        {code + QString(59, u' '), false}, // 65 characters
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // A refused text has no value and must not be read, hence the check first. A text accepted
        // as some other code also counts as no match.
        EXPECT_EQ(normalizeTypedCode(c.typed).has_value() && *normalizeTypedCode(c.typed) == code, c.matches);
    }
    // claim() normalises the code itself, so callers can pass on what was typed.
    EXPECT_EQ(session.claim(kPhone, a + u'-' + b, std::nullopt), ClaimResult::ok);
}

TEST_F(PairingSessionTest, WrongTokenWithRightCodeClaimsAndRepeatClaimReplacesTheId)
{
    PairingSession session(clock);
    QSignalSpy claimed(&session, &PairingSession::claimed);
    // One right secret is enough; the wrong token beside it does not spoil the claim.
    ASSERT_EQ(session.claim(kPhone, session.code(), QStringLiteral("x")), ClaimResult::ok);
    const QString first = *session.sessionId();
    // The same phone may claim again and gets a new id, which makes its earlier id invalid at
    // once.
    ASSERT_EQ(session.claim(kPhone, std::nullopt, session.token()), ClaimResult::ok);
    const QString second = *session.sessionId();
    EXPECT_NE(first, second);
    EXPECT_FALSE(session.checkSession(kPhone, first));
    EXPECT_TRUE(session.checkSession(kPhone, second));
    EXPECT_FALSE(session.checkSession(kOther, second)) << "the id works only from the claiming phone";
    // The first 31 of the 32 characters are not enough; the whole id has to match.
    EXPECT_FALSE(session.checkSession(kPhone, second.left(31)));
    // The second claim came from the phone already paired, so it is not announced again.
    EXPECT_EQ(claimed.count(), 1);
}

TEST_F(PairingSessionTest, SecondPhoneIsInUseAndItsWrongCodesStillCount)
{
    PairingSession session(clock);
    ASSERT_EQ(session.claim(kPhone, session.code(), std::nullopt), ClaimResult::ok);
    // A right code from a second phone is not a wrong try. Were it counted, the last of the five
    // wrong claims below would already be answered with blocked.
    EXPECT_EQ(session.claim(kOther, session.code(), std::nullopt), ClaimResult::inUse);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(session.claim(kOther, wrongCode(session.code()), std::nullopt), ClaimResult::bad);
    EXPECT_EQ(session.claim(kOther, session.code(), std::nullopt), ClaimResult::blocked);
}

TEST_F(PairingSessionTest, FiveWrongClaimsBlockOnePhoneForTenMinutes)
{
    PairingSession session(clock);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(session.claim(kPhone, wrongCode(session.code()), std::nullopt), ClaimResult::bad);
    // The fifth wrong claim is still answered with bad; the block shows from the next one on, and
    // neither the right code nor the token gets past it.
    EXPECT_EQ(session.claim(kPhone, session.code(), std::nullopt), ClaimResult::blocked);
    EXPECT_EQ(session.claim(kPhone, std::nullopt, session.token()), ClaimResult::blocked);
    EXPECT_EQ(session.claim(kOther, session.code(), std::nullopt), ClaimResult::ok) << "others are not blocked";
}

TEST_F(PairingSessionTest, ANewCodeStartsANewRoundOfTriesButKeepsABlock)
{
    PairingSession session(clock);
    QSignalSpy rotated(&session, &PairingSession::rotated);
    // Four wrong claims of one phone, five of another (blocked), on the round.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(session.claim(kPhone, wrongCode(session.code()), std::nullopt), ClaimResult::bad);
    // This makes nine wrong claims in the round, one short of the ten that would change the code
    // without a renewal.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(session.claim(kOther, wrongCode(session.code()), std::nullopt), ClaimResult::bad);
    session.renewCode();
    ASSERT_EQ(rotated.count(), 1);

    // The first phone's count is gone: four more wrong tries, not one, block
    // it; and the round starts again, so the tenth wrong claim of the session
    // does not rotate.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(session.claim(kPhone, wrongCode(session.code()), std::nullopt), ClaimResult::bad) << i;
    // The one signal is from renewCode(). Had the round gone on from nine, the first of these four
    // claims would have been the tenth and sent another.
    EXPECT_EQ(rotated.count(), 1);
    EXPECT_EQ(session.claim(kPhone, session.code(), std::nullopt), ClaimResult::ok);
    // The blocked phone stays blocked, new code or not.
    EXPECT_EQ(session.claim(kOther, session.code(), std::nullopt), ClaimResult::blocked);
    // rotations() counts the changes forced by wrong claims, so a renewal asked for leaves it at 0
    // even though it sends the signal.
    EXPECT_EQ(session.rotations(), 0);
}

TEST_F(PairingSessionTest, WrongClaimsRotateEveryTenAndTheThirtiethCloses)
{
    PairingSession session(clock);
    QSignalSpy rotated(&session, &PairingSession::rotated);
    QSignalSpy ended(&session, &PairingSession::ended);
    const QString token = session.token();
    const QString code = session.code();
    // Each claim comes from a new address, so no phone reaches five wrong tries and is blocked
    // before the round is full.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(session.claim(QStringLiteral("10.0.0.%1").arg(i), wrongCode(session.code()), std::nullopt),
                  ClaimResult::bad);
    EXPECT_EQ(rotated.count(), 1);
    EXPECT_NE(session.token(), token);
    EXPECT_NE(session.code(), code);
    EXPECT_EQ(session.claim(kPhone, code, std::nullopt), ClaimResult::bad) << "the old code is gone";
    // The old code above was the eleventh wrong claim, so these go up to the 29th. The 20th, at i
    // = 8, changes the secrets again, which is why the code is read anew each time.
    for (int i = 0; i < 18; ++i)
        ASSERT_EQ(session.claim(QStringLiteral("10.0.1.%1").arg(i), wrongCode(session.code()), std::nullopt),
                  ClaimResult::bad)
            << i;
    EXPECT_EQ(rotated.count(), 2);
    // The thirtieth also completes a round, but closing takes its place: the answer is closed, not
    // bad, and no third change is announced.
    EXPECT_EQ(session.claim(QStringLiteral("10.0.2.1"), wrongCode(session.code()), std::nullopt), ClaimResult::closed);
    EXPECT_EQ(rotated.count(), 2);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).value<SessionEnd>(), SessionEnd::tooManyFailures);
    EXPECT_EQ(session.claim(kPhone, session.code(), std::nullopt), ClaimResult::closed);
    EXPECT_EQ(session.remainingMs(), 0);
}

TEST_F(PairingSessionTest, ExpiresExactlyAtSixHundredSecondsAndStaysExpired)
{
    PairingSession session(clock);
    QSignalSpy ended(&session, &PairingSession::ended);
    ASSERT_EQ(session.claim(kPhone, session.code(), std::nullopt), ClaimResult::ok);
    const QString sid = *session.sessionId();
    // One millisecond short of the limit the session is still open; the limit itself already
    // counts as expired.
    clock->advance(599'999ms);
    EXPECT_FALSE(session.isEnded());
    EXPECT_EQ(session.remainingMs(), 1);
    clock->advance(1ms);
    EXPECT_EQ(session.endReason(), SessionEnd::expired);
    EXPECT_EQ(session.remainingMs(), 0);
    EXPECT_EQ(session.claim(kPhone, session.code(), std::nullopt), ClaimResult::expired);
    EXPECT_FALSE(session.checkSession(kPhone, sid));
    // The first end is final: neither a later success nor a cancel changes the reason or sends the
    // signal again.
    session.markDone();
    session.cancel();
    EXPECT_EQ(session.endReason(), SessionEnd::expired);
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(PairingSessionTest, DoneKeepsTheClaimingPhoneForAfterEndChecks)
{
    PairingSession session(clock);
    ASSERT_EQ(session.claim(kPhone, session.code(), std::nullopt), ClaimResult::ok);
    const QString sid = *session.sessionId();
    session.markDone();
    EXPECT_EQ(session.endReason(), SessionEnd::done);
    // The ordinary check refuses everything once the session has ended. The separate check after
    // the end still knows the phone and id that claimed, and nobody else.
    EXPECT_FALSE(session.checkSession(kPhone, sid));
    EXPECT_TRUE(session.checkSessionAfterEnd(kPhone, sid));
    EXPECT_FALSE(session.checkSessionAfterEnd(kOther, sid));
    // A finished session answers new claims with expired, like one that ran out of time; closed is
    // the answer after too many wrong claims.
    EXPECT_EQ(session.claim(kPhone, session.code(), std::nullopt), ClaimResult::expired);
}

TEST_F(PairingSessionTest, RenewCodeChangesBothWithoutCountingAndNotAfterTheEnd)
{
    PairingSession session(clock);
    QSignalSpy rotated(&session, &PairingSession::rotated);
    const QString token = session.token();
    session.renewCode();
    EXPECT_NE(session.token(), token);
    EXPECT_EQ(session.rotations(), 0);
    EXPECT_EQ(rotated.count(), 1) << "announced like a rotation, so the screens show the new code";
    session.cancel();
    const QString last = session.token();
    // After the end a renewal does nothing, so the last token stays as it was.
    session.renewCode();
    EXPECT_EQ(session.token(), last);
    EXPECT_EQ(session.endReason(), SessionEnd::cancelled);
}

TEST_F(PairingSessionTest, ClosedEventsAreNotSent)
{
    PairingSession session(clock);
    QSignalSpy ended(&session, &PairingSession::ended);
    // Only the signals are silenced; the cancel that follows still ends the session.
    session.closeEvents();
    session.cancel();
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(session.isEnded());
}

} // namespace
} // namespace torvel
