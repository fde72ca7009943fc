// The LAN backup session over a real controller and a real server on a
// loopback address, on a hand-moved clock: the check number (here and in
// the phone's page script), the typed number's cleaning and the tries per
// phone, the stages a request's state gives, and disposal.

#include "lan/lan_backup_session.h"

#include "lan/support/lan_session_fixture.h"
#include "support/run_task.h"

#include <QJSEngine>
#include <QSignalSpy>

using namespace std::chrono_literals;

namespace torvel {
namespace {

using CheckKind = ExportCheckResult::Kind;
using test::LanSessionFixture;

// The expected number is kept as text because leading zeros count: "0051" must not turn into 51.
struct CheckNumberCase {
    QString id;
    const char *number;
};

// One table for both sides: ids of the server's form (22 base64url
// characters), the empty text, and one code unit above 255 (one step per
// unit, not per byte).
const CheckNumberCase kCheckNumbers[] = {
    {QString(), "6261"},
    {QStringLiteral("a"), "2220"},
    {QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA"), "1099"},
    {QStringLiteral("q1w2e3r4t5y6u7i8o9p0-_"), "6145"},
    {QStringLiteral("Zm9vYmFyYmF6cXV4cXV1eA"), "7779"},
    {QStringLiteral("_-_-_-_-_-_-_-_-_-_-_-"), "8961"},
    {QStringLiteral("Pq00000000000000000029"), "0051"},
    {QString(QChar(0x0663)), "1122"},
};

TEST(ExportCheckNumber, TheTelevisionAndThePhonePageGiveTheSameNumbers)
{
    QJSEngine engine;
    // The page's script, run without a page: its start fails, its top-level
    // functions stay defined.
    engine.evaluate(QString::fromUtf8(loadLanWebAssets().value(QStringLiteral("app.js"))));
    // A missing function comes back as undefined, which is not callable, so a renamed or broken
    // script stops the test here and not inside the loop.
    QJSValue pageFunction = engine.globalObject().property(QStringLiteral("torvelExportCheckNumber"));
    ASSERT_TRUE(pageFunction.isCallable());
    for (const CheckNumberCase &c : kCheckNumbers) {
        SCOPED_TRACE(c.id.toStdString());
        // Each side is compared with the written number and not with the other side, so a mistake
        // made the same way in both would still be found.
        EXPECT_EQ(exportCheckNumber(c.id), QString::fromLatin1(c.number));
        EXPECT_EQ(pageFunction.call({QJSValue(c.id)}).toString(), QString::fromLatin1(c.number));
    }
}

class LanBackupSessionTest : public LanSessionFixture {
protected:
    void SetUp() override
    {
        makeController();
        startBackup();
        // Bound once the controller is running and claimed, so it is listening before a test posts
        // its first request.
        session = std::make_unique<LanBackupSession>(controller.get(), clock);
    }
    void TearDown() override
    {
        // The session keeps a plain pointer to the controller and must be gone before the base
        // class tears that down.
        session.reset();
        LanSessionFixture::TearDown();
    }
    // Kept apart from SetUp because the lockout test lets the pairing session expire and has to
    // start and claim a second one.
    void startBackup()
    {
        run(controller->start(LanMode::backup));
        claim();
    }
    LanRequestPtr postExport()
    {
        // Below the server's own limit on posts per phone.
        clock->advance(11s);
        return accepted(postWithSid("/api/backup/export", R"({"password":"secret-1"})"));
    }
    QString numberOf(const LanRequestPtr &request) const { return exportCheckNumber(request->id); }
    static QString wrongTo(const QString &number)
    {
        QString wrong = number;
        // Moves the first digit up by one and wraps round: 6261 becomes 7261, and 9000 would
        // become 0000. The result is still four digits, so it counts as a wrong number and is not
        // ignored as malformed.
        wrong[0] = QChar(u'0' + (number.at(0).unicode() - u'0' + 1) % 10);
        return wrong;
    }

    std::unique_ptr<LanBackupSession> session;
};

TEST_F(LanBackupSessionTest, ExportWaitsForTheNumberThenIsMadeAndDownloaded)
{
    QSignalSpy changes(session.get(), &LanBackupSession::changed);
    const LanRequestPtr request = postExport();
    ASSERT_TRUE(request);
    EXPECT_EQ(session->stage(), LanBackupStage::exportCheck);
    EXPECT_EQ(session->request(), request);
    EXPECT_EQ(session->peer(), phone);
    EXPECT_EQ(session->triesLeft(), 3);
    ASSERT_TRUE(session->summary());
    EXPECT_TRUE(session->summary()->encrypted);
    EXPECT_EQ(exports, 0) << "nothing is collected before the number";

    // The answer comes at once, while the export itself is made afterwards. That is why the ready
    // stage has to be waited for.
    EXPECT_EQ(session->checkExportNumber(numberOf(request)), ExportCheckResult::of(CheckKind::accepted));
    ASSERT_TRUE(test::spinUntil([&] { return session->stage() == LanBackupStage::exportReady; }));
    EXPECT_EQ(exports, 1);
    EXPECT_EQ(request->state, LanRequestState::ready);
    // Fetching the file is what moves the session on from ready to done.
    EXPECT_EQ(get("/api/backup/file/" + request->id.toLatin1()).status, 200);
    ASSERT_TRUE(test::spinUntil([&] { return session->stage() == LanBackupStage::done; }));
    // One change at least for each of the stages check, working, ready and done. More are allowed,
    // as a stage may report several changes.
    EXPECT_GE(changes.count(), 4);
}

TEST_F(LanBackupSessionTest, TypedNumbersAreCleanedAndMalformedOnesCostNoTry)
{
    struct Typed {
        const char *name;
        // Builds the typed text from the right number, which is known only once the server has
        // given the request its id.
        std::function<QString(const QString &)> make;
    };
    // Shifts each digit from '0'..'9' to U+0660..U+0669, so '6' becomes U+0666.
    const auto arabicIndic = [](const QString &n) {
        QString out;
        for (const QChar c : n)
            out.append(QChar(0x0660 + (c.unicode() - u'0')));
        return out;
    };
    const Typed counted[] = {
        {"space in the middle", [](const QString &n) { return n.left(2) + u' ' + n.mid(2); }},
        {"Arabic-Indic digits", arabicIndic},
        {"line break after", [](const QString &n) { return n + u'\n'; }},
    };
    for (const Typed &t : counted) {
        SCOPED_TRACE(t.name);
        // An accepted number uses its request up, so each spelling gets a new one.
        const LanRequestPtr request = postExport();
        ASSERT_TRUE(request);
        const QString typed = t.make(numberOf(request));
        EXPECT_EQ(session->checkExportNumber(typed), ExportCheckResult::of(CheckKind::accepted));
        // The export may already be finished when the stage is read, so both stages are right
        // here.
        EXPECT_TRUE(session->stage() == LanBackupStage::exportWorking ||
                    session->stage() == LanBackupStage::exportReady)
            << enumText(session->stage()).toStdString();
    }

    const LanRequestPtr request = postExport();
    ASSERT_TRUE(request);
    const QString n = numberOf(request);
    // These can share one request because an ignored text changes nothing. The last one is the
    // right number plus 29 spaces, 33 characters in all: it would be valid once cleaned, so the
    // length must be judged on the text as typed.
    const Typed ignored[] = {
        {"three digits", [](const QString &x) { return x.left(3); }},
        {"five digits", [](const QString &x) { return x + u'1'; }},
        {"a letter", [](const QString &x) { return x.left(2) + u'a' + x.mid(3); }},
        {"33 characters", [](const QString &x) { return x + QString(29, u' '); }},
    };
    for (const Typed &t : ignored) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(session->checkExportNumber(t.make(n)), ExportCheckResult::of(CheckKind::ignored));
        // The tries are read both through the current request and by phone, as the two have to
        // agree.
        EXPECT_EQ(session->triesLeft(), 3);
        EXPECT_EQ(session->triesLeftFor(phone), 3);
        EXPECT_EQ(session->stage(), LanBackupStage::exportCheck);
    }
    // Just inside the length limit the same number still counts.
    EXPECT_EQ(session->checkExportNumber(n + QString(28, u' ')), ExportCheckResult::of(CheckKind::accepted));
}

TEST_F(LanBackupSessionTest, ThreeWrongNumbersLockThePhoneOutForTenMinutes)
{
    const LanRequestPtr first = postExport();
    ASSERT_TRUE(first);
    const QString wrong = wrongTo(numberOf(first));
    EXPECT_EQ(session->checkExportNumber(wrong), ExportCheckResult::of(CheckKind::wrongNumber, 2));
    EXPECT_EQ(session->triesLeft(), 2);
    // Sets the first wrong number 60 s apart from the other two, so that later only one of the
    // three has run out.
    clock->advance(60s);
    EXPECT_EQ(session->checkExportNumber(wrong), ExportCheckResult::of(CheckKind::wrongNumber, 1));
    // The third wrong number is answered with blocked, not with a wrong number and zero tries
    // left, and it refuses the request as well.
    EXPECT_EQ(session->checkExportNumber(wrong), ExportCheckResult::of(CheckKind::blocked));
    EXPECT_EQ(session->stage(), LanBackupStage::rejected);
    EXPECT_TRUE(session->lockedOut());
    EXPECT_EQ(session->triesLeft(), 0);
    EXPECT_EQ(first->state, LanRequestState::rejected);
    EXPECT_FALSE(first->detail) << "refused by the television, not by time";
    EXPECT_EQ(exports, 0);

    // A new export from that phone arrives refused.
    const LanRequestPtr second = postExport();
    ASSERT_TRUE(second);
    // Refused on arrival: the lockout belongs to the phone and not to the request that caused it.
    EXPECT_EQ(session->stage(), LanBackupStage::rejected);
    EXPECT_TRUE(session->lockedOut());
    EXPECT_EQ(second->state, LanRequestState::rejected);

    // 600 s after the first wrong number one try is back (the pairing
    // session has expired by then: a new one is started).
    clock->advance(600s - 60s - 11s - 1ms);
    // Since the first wrong number 60 s, 11 s and 528.999 s have passed, 599.999 s together, so
    // all three still count.
    EXPECT_EQ(session->triesLeftFor(phone), 0);
    clock->advance(1ms);
    // At exactly 600 s the first wrong number drops out. The other two came at 60 s and count
    // until 660 s, so one try is back and not three.
    EXPECT_EQ(session->triesLeftFor(phone), 1);
    // Reset forgets the request but not the wrong numbers: the next export, 611 s after the first
    // of them, still has only one try.
    session->reset();
    startBackup();
    const LanRequestPtr third = postExport();
    ASSERT_TRUE(third);
    EXPECT_EQ(session->stage(), LanBackupStage::exportCheck);
    EXPECT_EQ(session->triesLeft(), 1);
    EXPECT_FALSE(session->lockedOut());
}

TEST_F(LanBackupSessionTest, NumberAfterTheTimeOutIsIgnored)
{
    const LanRequestPtr request = postExport();
    ASSERT_TRUE(request);
    clock->advance(120s);
    EXPECT_EQ(request->state, LanRequestState::rejected);
    EXPECT_EQ(session->stage(), LanBackupStage::rejected);
    EXPECT_TRUE(session->rejectedByTimeout());
    // The right number comes too late to start an export, and the wrong one after it costs no try,
    // because the request is no longer waiting.
    EXPECT_EQ(session->checkExportNumber(numberOf(request)), ExportCheckResult::of(CheckKind::ignored));
    EXPECT_EQ(session->checkExportNumber(wrongTo(numberOf(request))), ExportCheckResult::of(CheckKind::ignored));
    EXPECT_EQ(session->triesLeftFor(phone), 3);
    EXPECT_EQ(exports, 0);
}

TEST_F(LanBackupSessionTest, RejectCurrentRefusesAWaitingRequestOnly)
{
    const LanRequestPtr request = postExport();
    ASSERT_TRUE(request);
    session->rejectCurrent();
    EXPECT_EQ(session->stage(), LanBackupStage::rejected);
    EXPECT_FALSE(session->rejectedByTimeout());
    EXPECT_EQ(request->state, LanRequestState::rejected);
    // The earlier reason stays when the server's change arrives again.
    clock->advance(120s);
    // The 120 s pass after the refusal, and the session must not take its own refusal for a
    // time-out.
    EXPECT_FALSE(session->rejectedByTimeout());
}

TEST_F(LanBackupSessionTest, ChangesOfAnotherRequestChangeNothing)
{
    const LanRequestPtr earlier = postExport();
    ASSERT_TRUE(earlier);
    controller->reject(earlier);
    const LanRequestPtr current = postExport();
    ASSERT_TRUE(current);
    EXPECT_EQ(session->request(), current);
    // Attached after both posts, so that it counts only what the event sent by hand below causes.
    QSignalSpy changes(session.get(), &LanBackupSession::changed);
    // The request is a shared object, so its state is changed in place and the event then
    // announces it, like a late change from the server. The session has to compare the request
    // with its current one before it takes over a state or failure code.
    earlier->state = LanRequestState::failed;
    earlier->detail = QStringLiteral("storage");
    emit controller->serverEvent(LanServerEvent{LanServerEvent::Kind::requestChanged, earlier, {}});
    EXPECT_EQ(session->stage(), LanBackupStage::exportCheck);
    EXPECT_EQ(session->request(), current);
    EXPECT_FALSE(session->failureCode());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(LanBackupSessionTest, PlaylistRequestIsRejectedAtOnce)
{
    // Made by hand and never registered with the server. It reaches the session only through the
    // event, which shows that the kind alone is enough for a refusal.
    auto request = std::make_shared<LanRequest>();
    request->kind = LanRequestKind::playlist;
    request->peer = phone;
    emit controller->serverEvent(LanServerEvent{LanServerEvent::Kind::requestAdded, request, {}});
    EXPECT_EQ(session->stage(), LanBackupStage::rejected);
    EXPECT_FALSE(session->lockedOut());
}

TEST_F(LanBackupSessionTest, ResetForgetsTheRequestAndDisposeSilencesTheEvents)
{
    const LanRequestPtr request = postExport();
    ASSERT_TRUE(request);
    // Peer and tries become empty, not zero: with no request there is nobody to count tries for,
    // whereas zero would mean a lockout.
    session->reset();
    EXPECT_EQ(session->stage(), LanBackupStage::idle);
    EXPECT_FALSE(session->request());
    EXPECT_FALSE(session->peer());
    EXPECT_FALSE(session->triesLeft());

    // The session no longer knows this request, so it is refused through the controller directly.
    controller->reject(request);
    QSignalSpy changes(session.get(), &LanBackupSession::changed);
    // The spy is already attached, so disposing must not signal a change either. The controller
    // goes on taking requests afterwards, but the session no longer follows them.
    session->dispose();
    const LanRequestPtr later = postExport();
    ASSERT_TRUE(later);
    controller->reject(later);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(session->stage(), LanBackupStage::idle);
    EXPECT_FALSE(session->request());
    // Even the right number is ignored, because the disposed session never took this request as
    // its own.
    EXPECT_EQ(session->checkExportNumber(numberOf(later)), ExportCheckResult::of(CheckKind::ignored));
}

} // namespace
} // namespace torvel
