// A backup sent from the phone and restored on the television: a real
// backup service on a real database file behind a real controller and
// server on a loopback address, on a hand-moved clock. The file is opened
// (its key derived) only once the television took the request up, and
// restored once the person in front of it chose to.

#include "lan/lan_backup_session.h"

#include "backup/support/backup_fixture.h"
#include "frame/credential_crypto.h"
#include "frame/support/credential_fixture.h"
#include "lan/lan_providers.h"
#include "lan/support/lan_session_fixture.h"
#include "parental/parental_controller.h"
#include "parental/pin_hash.h"
#include "support/run_task.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace torvel {
namespace {

using test::LanSessionFixture;

// The path is a by-value parameter, so it lives in the coroutine frame. A lambda that was itself a
// coroutine would read its capture from the lambda object, which may be gone by the time the body
// runs.
QCoro::Task<QString> restoreFolderAnswer(QString path) { co_return path; }

class LanBackupRestore : public LanSessionFixture {
protected:
    // Declared first and so destroyed last: the parental controller and the backup service are
    // both built on its database and settings.
    test::CredentialDevice device;
    test::TempDir support;
    std::unique_ptr<ParentalController> parental;
    std::shared_ptr<BackupService> service;
    // Counts calls to the openBackup hook, failed ones included, and so shows how often a file was
    // really opened.
    int opens = 0;
    // Empty until a restore reaches the service, then the settings flag that was passed to it.
    std::optional<bool> restoredWithSettings;
    std::unique_ptr<LanBackupSession> session;

    void SetUp() override
    {
        // The PIN callback always answers false, so once a test sets a PIN nothing here ever
        // confirms it, and a restore that needs it is refused.
        parental = std::make_unique<ParentalController>(
            device.settings, *device.db, std::make_shared<const PinHasher>(1000, secureRandomBytes),
            [](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> { co_return false; },
            []() -> QCoro::Task<bool> { co_return false; }, [] { return test::kBackupMillisTime; });
        // Loading finishes through the event loop, so SetUp waits for it before the service is
        // built on this controller.
        ASSERT_TRUE(test::spinUntil([&] { return parental->isLoaded(); }));
        BackupServiceConfig c;
        c.supportFolder = [path = support.path()] { return restoreFolderAnswer(path); };
        c.appInfo = [] { return test::testAppInfo(); };
        c.clock = [] { return test::kBackupMillisTime; };
        // Follows the hand-moved clock, so measured time stands still until a test advances it: 11
        // s forward is 11,000 ms, or 11,000,000 microseconds here.
        c.elapsedMicros = [this] { return clock->nowMs() * 1000; };
        c.random = test::seededRandom(7);
        c.exportIterations = kBackupMinIterations;
        c.snapshotIterations = kBackupMinIterations;
        // The counter lives inside the mutable lambda, giving new-0, new-1 and so on. A copy of
        // the lambda counts on from where it was copied.
        c.newUid = [n = 0]() mutable { return QStringLiteral("new-%1").arg(n++); };
        service = std::make_shared<BackupService>(*device.db, device.settings, device.store, *parental, c);

        LanSessionDeps deps = baseDeps();
        deps.backup = lanBackupAccessOf(service);
        // Wraps the service's own call only to count it. The count goes up before the file is
        // tried, so a wrong password adds one as well.
        deps.openBackup = [this](QByteArray bytes, std::optional<QString> password) {
            ++opens;
            return service->openForRestore(std::move(bytes), std::move(password));
        };
        deps.restoreBackup = [this](RestorePreview preview, RestoreMode mode, bool settings) {
            restoredWithSettings = settings;
            return service->restore(std::move(preview), mode, settings);
        };
        makeController(std::move(deps));
        // No LanBackupSession is bound here. A test that wants one calls bindSession before it
        // posts; the first test leaves it out, so nothing takes the import up behind its back.
        run(controller->start(LanMode::backup));
        claim();
    }
    void TearDown() override
    {
        // The session holds a plain pointer to the controller, so it goes before the base class
        // tears the server side down. The service follows, and the parental controller it was
        // built on goes last.
        session.reset();
        LanSessionFixture::TearDown();
        service.reset();
        parental.reset();
    }
    QByteArray backupFile(const QString &password)
    {
        // Exports straight from the service, not through the server. A failed export is recorded
        // and gives an empty array, because ASSERT macros cannot be used in a function that
        // returns a value.
        const auto made = test::runTask(service->exportBackup(password));
        EXPECT_TRUE(made.ok());
        return made.ok() ? made.value().bytes : QByteArray();
    }
    static QByteArray headerText(const QString &text)
    {
        // Base64url keeps passwords with non-ASCII characters legal in a header. The padding is
        // left off: "ab" is sent as "YWI", not "YWI=".
        return text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    }
    test::LanTestReply postImport(const QByteArray &bytes, const QString &password)
    {
        // Keeps repeated posts under the server's limit per phone. The clock moves before the
        // post, so these 11 s do not count towards the request's own two minutes.
        clock->advance(11s);
        return postWithSid("/api/backup/import", bytes, "application/octet-stream",
                           {{"x-backup-password", headerText(password)}});
    }
    QByteArray phoneState(const LanRequestPtr &request)
    {
        // Asks over HTTP as the phone would, so it checks the text the phone gets, such as
        // "waiting_tv", and not just the enum on the television's side.
        return QByteArray::fromStdString(get("/api/status/" + request->id.toLatin1()).json()["state"]);
    }
    void bindSession() { session = std::make_unique<LanBackupSession>(controller.get(), clock); }
    void waitReview()
    {
        // The preview is awaited along with the stage because the tests go on to restore or read
        // it. A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(test::spinUntil(
            [&] { return session->stage() == LanBackupStage::importReview && session->preview().has_value(); }));
    }
};

// An import that reaches the server waits undecoded: the key is derived
// only when the television takes it up (the LAN backup screen does so as the
// import reaches it, to show its review), and only once.
TEST_F(LanBackupRestore, TheKeyIsDerivedOnlyWhenTheTelevisionTakesTheImportUp)
{
    const QByteArray file = backupFile(QStringLiteral("correct horse"));
    const LanRequestPtr request = accepted(postImport(file, QStringLiteral("correct horse")));
    ASSERT_TRUE(request);
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(request->state, LanRequestState::waitingTv);
    EXPECT_FALSE(request->preview);

    const auto opened = test::runTask(controller->openImport(request));
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(opened.value().encrypted);
    // Opening decides nothing: the request goes on waiting for the person, now with a preview in
    // place of the upload.
    EXPECT_EQ(request->state, LanRequestState::waitingTv);
    ASSERT_TRUE(request->preview);
    EXPECT_TRUE(request->upload.isEmpty()) << "the file and password go once opened";
    EXPECT_FALSE(request->password);
    // Opened again only by a new request.
    EXPECT_FALSE(test::runTask(controller->openImport(request)).ok());
    // The second call was refused before it reached the openBackup hook, so the count stays at
    // one.
    EXPECT_EQ(opens, 1);
}

TEST_F(LanBackupRestore, ReviewedImportIsRestoredAndEndsTheSession)
{
    const QByteArray file = backupFile(QStringLiteral("correct horse"));
    bindSession();
    const LanRequestPtr request = accepted(postImport(file, QStringLiteral("correct horse")));
    ASSERT_TRUE(request);
    waitReview();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(phoneState(request), "waiting_tv");

    const auto restored = test::runTask(session->restore(RestoreMode::merge, true));
    ASSERT_TRUE(restored.ok()) << restored.failure().toString().toStdString();
    EXPECT_EQ(opens, 1) << "the restore derives no second key";
    // Settings were asked for, but the flag that reaches the service must match what the file
    // holds. An empty optional equals neither true nor false, so this also proves that the restore
    // was called.
    EXPECT_EQ(restoredWithSettings, session->preview()->hasSettings);
    EXPECT_EQ(session->stage(), LanBackupStage::done);
    ASSERT_TRUE(session->restoreSummary());
    EXPECT_EQ(session->restoreSummary()->mode, RestoreMode::merge);
    EXPECT_EQ(request->state, LanRequestState::added);
    EXPECT_EQ(controller->state(), LanUiState::done);
    EXPECT_EQ(phoneState(request), "added");
    // A second restore of the same review starts nothing.
    EXPECT_EQ(test::runTask(session->restore(RestoreMode::merge, false)).failure().kind, BackupError::previewExpired);
}

TEST_F(LanBackupRestore, MissingPinSendsTheRequestBackToWaitingForAFreshTwoMinutes)
{
    test::runTask(parental->setPin(QStringLiteral("1234")));
    ASSERT_TRUE(parental->isActive());
    const QByteArray file = backupFile(QStringLiteral("correct horse"));
    bindSession();
    const LanRequestPtr request = accepted(postImport(file, QStringLiteral("correct horse")));
    ASSERT_TRUE(request);
    waitReview();
    // Uses up 100 of the first 120 s. Only 20 s would remain if the refusal did not start the wait
    // again.
    clock->advance(100s);

    QList<LanBackupStage> stages;
    // The restoring stage is over by the time the task returns, so it can only be seen by noting
    // the stage at every change signal.
    QObject::connect(session.get(), &LanBackupSession::changed, [&] { stages.append(session->stage()); });
    const auto refused = test::runTask(session->restore(RestoreMode::replace, false));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().kind, BackupError::pinRequired);
    EXPECT_TRUE(stages.contains(LanBackupStage::importRestoring));
    EXPECT_EQ(session->stage(), LanBackupStage::importReview);
    EXPECT_TRUE(session->pinRequired());
    EXPECT_EQ(request->state, LanRequestState::waitingTv);
    EXPECT_EQ(phoneState(request), "waiting_tv");
    // With the 100 s from before, 219 s have now passed since the post, so the request can only
    // still be waiting on a new period. One more second makes exactly 120 and ends it.
    clock->advance(119s);
    EXPECT_EQ(request->state, LanRequestState::waitingTv) << "the 120 s start again";
    clock->advance(1s);
    EXPECT_EQ(request->state, LanRequestState::rejected);
    EXPECT_TRUE(session->rejectedByTimeout());
}

TEST_F(LanBackupRestore, FilesThatCannotBeOpenedFailWithTheirCode)
{
    const QByteArray file = backupFile(QStringLiteral("correct horse"));
    bindSession();
    // The post is accepted even with the wrong password, since the server does not open the file.
    // The mistake shows once the bound session takes the import up.
    const LanRequestPtr wrong = accepted(postImport(file, QStringLiteral("wrong horse")));
    ASSERT_TRUE(wrong);
    ASSERT_TRUE(test::spinUntil([&] { return session->stage() == LanBackupStage::failed; }));
    EXPECT_EQ(session->failureCode(), u"wrong_password");
    EXPECT_EQ(wrong->state, LanRequestState::failed);
    EXPECT_EQ(get("/api/status/" + wrong->id.toLatin1()).json()["detail"], "wrong_password");

    // A file that is no backup is refused before anything is registered.
    const auto damaged = postImport("{\"format\":\"torvel-backup\",\"version\":1", QStringLiteral("correct horse"));
    // The posted text is JSON cut off before its closing brace. It gets its answer in the reply to
    // the post, and the count of opens stays at the one from the wrong password.
    EXPECT_EQ(damaged.status, 422);
    EXPECT_EQ(damaged.error(), u"bad_file");
    EXPECT_EQ(opens, 1);
}

} // namespace
} // namespace torvel
