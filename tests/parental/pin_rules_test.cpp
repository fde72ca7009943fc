// The PIN text rule, the stored hash text, the lockout counters and the
// adult-name test: pure rules, checked by tables.

#include "parental/adult_names.h"
#include "parental/pin_hash.h"
#include "parental/pin_lockout.h"

#include "frame/support/qt_printers.h"
#include "parental/support/parental_printers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

TEST(PinText, FourDigitsAfterFoldingAndTrimming)
{
    // Two steps are pinned here: outer white space, the no-break and ideographic spaces included,
    // is trimmed, and Arabic-Indic and Persian digits become ASCII, so U+06F5 to U+06F8 give
    // "5678". "12 4" has four characters but fails, because a space inside is not trimmed. A
    // general Unicode digit test would wrongly let the full-width and Devanagari rows through.
    const struct {
        const char16_t *typed;
        std::optional<QString> pin;
    } cases[] = {
        {u"1234", QStringLiteral("1234")},
        {u" 0000\t", QStringLiteral("0000")},
        {u"\u00A01234\u3000", QStringLiteral("1234")},
        {u"\u0661\u0662\u0663\u0664", QStringLiteral("1234")},
        {u"\u06F5\u06F6\u06F7\u06F8", QStringLiteral("5678")},
        {u"12345", std::nullopt},
        {u"123", std::nullopt},
        {u"12a4", std::nullopt},
        {u"12 4", std::nullopt},
        {u"1234\n5", std::nullopt},
        {u"\uFF11\uFF12\uFF13\uFF14", std::nullopt}, // full-width digits are not folded
        {u"\u0967\u0968\u0969\u096A", std::nullopt}, // nor Devanagari ones
        {u"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        EXPECT_EQ(readFourDigitPin(QString::fromUtf16(c.typed)), c.pin);
    }
}

TEST(PinHashText, ParseAndValidateTable)
{
    // Each Base64 character carries six bits. Eleven make 66, which is 8 bytes and 2 spare bits;
    // ten make 60, which is 7 bytes and 4 spare. In the same way 43 characters give 32 bytes and
    // 42 give 31, so dropping one character costs a whole byte.
    const QString salt8 = QStringLiteral("AAECAwQFBgc");        // 8 bytes
    const QString salt7 = QStringLiteral("AAECAwQFBg");         // 7 bytes
    const QString key32 = QString(43, u'A');                    // 32 bytes
    const QString key31 = QString(42, u'A');                    // 31 bytes
    const QString key32padded = QString(43, u'A') + u'=';       // 32 bytes, padded
    const QString salt8padded = QStringLiteral("AAECAwQFBgc="); // 8 bytes, padded
    // Joins the three fields unchecked, so that a row can spoil one field and keep the others
    // good.
    auto hash = [](const QString &iterations, const QString &salt, const QString &key) {
        return QStringLiteral("pbkdf2-sha256$") + iterations + u'$' + salt + u'$' + key;
    };
    // The two answers differ on purpose. The text rule looks at the form only, while parsing also
    // needs a salt of 8 bytes and a key of 32, so the 7-byte salt and the 31-byte key are valid
    // text that does not parse. The empty text is valid too and gives no parts. Iterations run
    // from 1000 to 1000000 inclusive in at most seven ASCII digits: "0001000" reads as 1000,
    // "00001000" is refused.
    const struct {
        QString text;
        bool valid;
        std::optional<int> iterations; // set when it parses
    } cases[] = {
        {QString(), true, std::nullopt},
        {hash("30000", salt8, key32), true, 30000},
        {hash("1000", salt8, key32), true, 1000},
        {hash("1000000", salt8, key32), true, 1000000},
        {hash("0001000", salt8, key32), true, 1000},
        {hash("999", salt8, key32), false, std::nullopt},
        {hash("1000001", salt8, key32), false, std::nullopt},
        {hash("00001000", salt8, key32), false, std::nullopt},
        {hash("+1000", salt8, key32), false, std::nullopt},
        {hash("\u0661\u0660\u0660\u0660", salt8, key32), false, std::nullopt},
        {hash("30000", salt7, key32), true, std::nullopt},
        {hash("30000", salt8, key31), true, std::nullopt},
        {hash("30000", salt8padded, key32padded), true, 30000},
        {hash("30000", salt8 + "==", key32), true, std::nullopt}, // passes the text rule, over-padded
        {hash("30000", salt8 + "===", key32), false, std::nullopt},
        {hash("30000", salt8, key32 + "\n"), false, std::nullopt},
        {hash("30000", salt8, key32) + "\n", false, std::nullopt},
        {hash("30000\n", salt8, key32), false, std::nullopt},
        {hash("30000", "AAEC+wQFBgc", key32), false, std::nullopt},
        {hash("30000", "", key32), false, std::nullopt},
        {hash("30000", salt8, key32) + "$x", false, std::nullopt},
        {QStringLiteral("pbkdf2-sha512$30000$") + salt8 + u'$' + key32, false, std::nullopt},
        {QStringLiteral("PBKDF2-SHA256$30000$") + salt8 + u'$' + key32, false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(isValidPinHashText(c.text), c.valid);
        const auto parts = parsePinHash(c.text);
        EXPECT_EQ(parts.has_value(), c.iterations.has_value());
        // EXPECT_EQ does not stop the test, so a mismatch above must not lead to reading an empty
        // optional.
        if (parts && c.iterations) {
            EXPECT_EQ(parts->iterations, *c.iterations);
            // The rows that parse share one salt and one key, padded or not, so a single expected
            // value serves them all.
            EXPECT_EQ(parts->salt, QByteArray::fromHex("0001020304050607"));
            EXPECT_EQ(parts->hash, QByteArray(32, '\0'));
        }
    }
}

TEST(PinHashText, Base64UrlWithoutPaddingAndLenientDecoding)
{
    // These bytes reach both characters in which base64url differs from the standard alphabet: the
    // bits 111110 111111 1111 are 62, 63 and, filled up with two zeros, 60, which are written "-",
    // "_" and "8".
    EXPECT_EQ(encodeBase64UrlNoPadding(QByteArray::fromHex("fbff")), "-_8");
    EXPECT_EQ(encodeBase64UrlNoPadding(QByteArray()), "");
    EXPECT_EQ(decodeBase64UrlLenient(u"-_8"), QByteArray::fromHex("fbff"));
    EXPECT_EQ(decodeBase64UrlLenient(u"-_8="), QByteArray::fromHex("fbff"));
    // Empty input does not make the round trip: no bytes encode to an empty text, but an empty
    // text decodes to nothing rather than to an empty array.
    EXPECT_EQ(decodeBase64UrlLenient(u""), std::nullopt);
    EXPECT_EQ(decodeBase64UrlLenient(u"+/8="), std::nullopt) << "the standard alphabet is not base64url";
    EXPECT_EQ(decodeBase64UrlLenient(u"A"), std::nullopt) << "one character decodes to nothing whole";
}

// A hasher whose salt is the bytes 0 to 7, so that its text is known.
PinHasher countingHasher()
{
    // The second argument supplies the salt and is asked for a number of bytes. A fixed sequence
    // makes the whole hash repeatable, which the comparison with a known text needs.
    return PinHasher(kPinHashIterations, [](int n) {
        QByteArray b(n, '\0');
        for (int i = 0; i < n; ++i)
            b[i] = char(i);
        return b;
    });
}

TEST(PinHashText, HashPinWritesTheKnownTextAndVerifiesOnlyTheRightPin)
{
    const QString known = QStringLiteral("pbkdf2-sha256$30000$AAECAwQFBgc$CdIrZ2hU1hlj6pH757gFwVJJNQGkfmxFuQ5HigxGnPg");
    const QString text = test::runTask(hashPin(countingHasher(), QStringLiteral("1234")));
    EXPECT_EQ(text, known);
    // 14 characters for the scheme and its dollar sign, 6 for "30000$", 11 for the salt, 1 for the
    // next dollar sign and 43 for the key make 75.
    EXPECT_EQ(text.size(), 75);

    const QString fresh = test::runTask(hashPin(PinHasher(), QStringLiteral("1234")));
    EXPECT_EQ(fresh.size(), 75);
    EXPECT_FALSE(fresh.contains(u'=')) << "hashes are written without padding";
    EXPECT_NE(fresh, known) << "a fresh salt";
    EXPECT_TRUE(test::runTask(verifyPinHash(QStringLiteral("1234"), fresh)));
    EXPECT_TRUE(test::runTask(verifyPinHash(QStringLiteral("1234"), known)));
    EXPECT_FALSE(test::runTask(verifyPinHash(QStringLiteral("1235"), known)));
    // Without its last character the key has 42 characters. That still passes the text rule, so it
    // is the parsing inside the check that has to turn it down.
    EXPECT_FALSE(test::runTask(verifyPinHash(QStringLiteral("1234"), known.chopped(1))))
        << "a 31-byte key never matches";
    EXPECT_FALSE(test::runTask(verifyPinHash(QStringLiteral("1234"), QString())));
}

TEST(PinLockout, WaitsByLevel)
{
    // The wait is 30 s doubled for each level above the first: level 5 gives 30 × 16 = 480 s.
    // Level 6 would give 960 s and is held at 900 s. Levels 65 and 1000 make sure that huge values
    // keep to the cap, where a plain 64-bit shift by level - 1 would no longer be defined.
    const std::pair<qint64, Millis> waits[] = {{-1, 0ms}, {0, 0ms},  {1, 30s},  {2, 60s},   {3, 120s},  {4, 240s},
                                               {5, 480s}, {6, 900s}, {7, 900s}, {25, 900s}, {65, 900s}, {1000, 900s}};
    for (const auto &[level, wait] : waits) {
        SCOPED_TRACE(level);
        EXPECT_EQ(lockoutWait(level), wait);
    }
}

UtcTime atMs(qint64 ms) { return utcFromMicros(ms * 1000); }

TEST(PinLockout, FailuresCountToFiveThenDoubleTheWait)
{
    const qint64 t0 = 1'700'000'000'000;
    // The state is a value: registerFailure returns the next one, so the result has to be assigned
    // back. Its fields are the attempts, the level and the end of the wait in milliseconds.
    LockoutState s;
    for (qint64 n = 1; n <= 4; ++n) {
        s = s.registerFailure(atMs(t0));
        EXPECT_EQ(s, (LockoutState{n, 0, 0}));
    }
    // The fifth failure sets the attempts back to 0, raises the level to 1 and starts the first
    // wait of 30 s.
    s = s.registerFailure(atMs(t0));
    EXPECT_EQ(s, (LockoutState{0, 1, t0 + 30'000}));
    EXPECT_EQ(s.registerFailure(atMs(t0 + 29'999)), s) << "no further count while a wait runs";
    EXPECT_EQ(s.remaining(atMs(t0 + 10'000)), 20s);

    // The wait is over at its end time itself, so a failure at exactly t0 + 30'000 counts again.
    qint64 now = t0 + 30'000;
    // Once the level is above 0, a single failure is enough for the next lockout; five are not
    // needed again. The loop therefore climbs one level a turn, from 2 to 7.
    for (const Millis wait : {60s, 120s, 240s, 480s, 900s, 900s}) {
        s = s.registerFailure(atMs(now));
        EXPECT_EQ(s.untilMs, now + wait.count());
        EXPECT_EQ(s.remaining(atMs(now)), wait);
        now += wait.count();
    }
    EXPECT_EQ((LockoutState{0, 65, 1}).registerFailure(atMs(now)).level, 65) << "the level stops at 65";
    EXPECT_EQ((LockoutState{9, 0, 0}).registerFailure(atMs(t0)), (LockoutState{0, 1, t0 + 30'000}))
        << "stored attempts above five count as five";
}

TEST(PinLockout, ClockMovedBackNeverStretchesTheWait)
{
    const qint64 t0 = 1'700'000'000'000;
    const LockoutState s{0, 3, t0 + 120'000};
    const UtcTime hourBack = atMs(t0 - 3'600'000);
    // The end lies 3,720 s ahead of the moved clock, yet no more than the 120 s of level 3 is
    // reported.
    EXPECT_EQ(s.remaining(hourBack), 120s);
    // The stored end moves as well, to the new time plus 120 s, so that the wait runs down
    // normally on the new clock. A state whose end is no further off than its wait, or that has no
    // wait, comes back unchanged.
    EXPECT_EQ(s.clampToClock(hourBack), (LockoutState{0, 3, t0 - 3'600'000 + 120'000}));
    EXPECT_EQ(s.clampToClock(atMs(t0)), s);
    EXPECT_EQ((LockoutState{2, 0, 0}).clampToClock(hourBack), (LockoutState{2, 0, 0}));
    EXPECT_EQ(s.remaining(atMs(t0 + 120'000)), 0ms);
    EXPECT_EQ(toString(s), "LockoutState(attempts: 0, level: 3, untilMs: 1700000120000)");
}

TEST(AdultNames, WholeWordsPhrasesAndTheException)
{
    // Words match whole, so "Adulthood" passes, and 18 counts only with its plus sign. The
    // exception covers "adult" followed by "swim", whatever the case or the punctuation between
    // them; the reverse order is still adult, and so is a further word such as XXX. The two Arabic
    // words of the "only" phrase count together, not singly. Accents and Arabic spelling variants
    // are folded before matching.
    const struct {
        const char16_t *name;
        bool adult;
    } cases[] = {
        {u"XXX Movies", true},
        {u"Adultes", true},
        {u"ÉROTIQUE", true},
        {u"E\u0301rotique", true}, // combining accent
        {u"Films pour adultes", true},
        {u"+18 Live", true},
        {u"Cinema 18+", true},
        {u"[18+]", true},
        {u"Adults Only", true},
        {u"Adult Swim", false},
        {u"ADULT-SWIM", false},
        {u"adult ... swim", false},
        {u"Adult Swim XXX", true},
        {u"Swim Adult", true},
        {u"Pornography", false},
        {u"Adulthood", false},
        {u"18", false},
        {u"Kids 18", false},
        {u"كبار فقط", true},
        {u"كبار", false},
        {u"فقط", false},
        {u"أفلام اباحية", true},
        {u"أفلام اباحيه", true}, // taa marbuta written as haa
        {u"أفلام إباحية", true}, // alef with hamza below
        {u"للكبار", true},
        {u"News", false},
        {u"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(isAdultCategoryName(QString::fromUtf16(c.name)), c.adult);
    }
}

TEST(PinLockout, CheckResultTexts)
{
    EXPECT_EQ(toString(PinCheckResult(PinWrong{3})), "PinWrong(triesLeft: 3)");
    // The remaining time is printed in milliseconds, so 30 s reads as 30000 ms.
    EXPECT_EQ(toString(PinCheckResult(PinLockedOut{30s})), "PinLockedOut(remaining: 30000 ms)");
    EXPECT_EQ(toString(PinCheckResult(PinMalformed{})), "PinMalformed");
}

} // namespace
