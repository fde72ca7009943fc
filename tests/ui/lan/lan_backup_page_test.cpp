// The phone page's backup half in headless Chromium against a real server
// on 127.0.0.1 (the loopback peer stands for a phone at 192.168.1.20), a
// real backup service on a real database file and the LAN backup session,
// on a hand-moved clock: an export saved on the phone and opened again on
// the television with its password, then that file restored from the phone
// behind the parental PIN, a wrong password and a damaged file.

#include "lan/lan_backup_session.h"

#include "backup/support/backup_fixture.h"
#include "frame/credential_crypto.h"
#include "frame/support/credential_fixture.h"
#include "lan/lan_providers.h"
#include "lan/lan_session_controller.h"
#include "parental/parental_controller.h"
#include "parental/pin_hash.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "ui/support/headless_chromium.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace torvel {
namespace {

using test::waitUntil;

// Takes the path by value so the coroutine frame owns its copy. A reference could dangle once the
// lambda that calls this has returned.
QCoro::Task<QString> pageFolderAnswer(QString path) { co_return path; }
// Offers one network candidate on loopback, since the browser runs on the same machine as the
// server. The transport is worked out from the interface name, so the two fields cannot disagree.
QCoro::Task<QList<LanCandidate>> pageLoopbackCandidates()
{
    LanCandidate candidate;
    candidate.address = QHostAddress(QStringLiteral("127.0.0.1"));
    candidate.interfaceName = QStringLiteral("Ethernet");
    candidate.transport = lanTransportOfName(candidate.interfaceName);
    co_return QList<LanCandidate>{candidate};
}

class PhoneBackupPage : public ::testing::Test {
protected:
    // One clock shared by the backup service, the controller, the server and the session. It moves
    // by hand, so a single advance shifts time for all of them together.
    std::shared_ptr<test::ManualTimerClock> clock = std::make_shared<test::ManualTimerClock>();
    test::CredentialDevice device;
    test::TempDir support;
    test::TempDir files;
    std::unique_ptr<ParentalController> parental;
    std::shared_ptr<BackupService> service;
    std::unique_ptr<LanSessionController> controller;
    std::unique_ptr<LanBackupSession> session;
    // Counts the opens that come through the controller's openBackup hook. Calls made straight on
    // the service, like the check of the downloaded file, are not counted.
    int opens = 0;

    // Builds from the bottom up: the service refers to the parental controller, the controller's
    // hooks call the service, and the session holds a raw pointer to the controller. TearDown
    // undoes this in reverse.
    void SetUp() override
    {
        // Both prompt callbacks answer false, so no unlock can come from a prompt. The PIN has to
        // be checked by an explicit verifyPin in the test body.
        parental = std::make_unique<ParentalController>(
            device.settings, *device.db, std::make_shared<const PinHasher>(1000, secureRandomBytes),
            [](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> { co_return false; },
            []() -> QCoro::Task<bool> { co_return false; }, [] { return test::kBackupMillisTime; });
        // Loading finishes through the event loop. If it fails here, the rest of SetUp and the
        // test body are skipped but TearDown still runs, where resetting the empty pointers does
        // nothing.
        ASSERT_TRUE(waitUntil([&] { return parental->isLoaded(); }));
        BackupServiceConfig c;
        c.supportFolder = [path = support.path()] { return pageFolderAnswer(path); };
        c.appInfo = [] { return test::testAppInfo(); };
        c.clock = [] { return test::kBackupMillisTime; };
        // The manual clock counts milliseconds and the service wants microseconds, so an advance
        // of 5 s (5,000 ms) reads as 5,000,000 here.
        c.elapsedMicros = [this] { return clock->nowMs() * 1000; };
        // The seeded generator here and the counter behind newUid below make ids and random bytes
        // repeat from run to run.
        c.random = test::seededRandom(11);
        c.exportIterations = kBackupMinIterations;
        c.snapshotIterations = kBackupMinIterations;
        // The counter lives inside the lambda, which is why it is mutable. It yields page-0,
        // page-1 and so on, and copying the lambda copies the count reached so far.
        c.newUid = [n = 0]() mutable { return QStringLiteral("page-%1").arg(n++); };
        service = std::make_shared<BackupService>(*device.db, device.settings, device.store, *parental, c);

        LanSessionDeps deps;
        deps.deviceName = QStringLiteral("Salon TV");
        deps.clock = clock;
        deps.backup = lanBackupAccessOf(service);
        deps.exportBackup = [this](std::optional<QString> password) { return service->exportBackup(password); };
        // Counts before handing over, so an attempt that fails, for instance on a wrong password,
        // is included. The bytes and the password are moved on and must not be read afterwards.
        deps.openBackup = [this](QByteArray bytes, std::optional<QString> password) {
            ++opens;
            return service->openForRestore(std::move(bytes), std::move(password));
        };
        deps.restoreBackup = [this](RestorePreview preview, RestoreMode mode, bool settings) {
            return service->restore(std::move(preview), mode, settings);
        };
        deps.listCandidates = pageLoopbackCandidates;
        deps.loadAssets = [] { return loadLanWebAssets(); };
        deps.makeServer = [](LanServerParts parts) {
            LanServerOptions options;
            options.clock = parts.clock;
            // Port 0 lets the system pick a free port, so test runs in parallel do not fight over
            // one.
            options.ports = {0};
            // Makes the loopback browser look like a phone on the local network. Any peer that is
            // not loopback gets no address.
            options.resolver = [](const QHostAddress &peer) -> std::optional<QHostAddress> {
                if (!peer.isLoopback())
                    return std::nullopt;
                return QHostAddress(QStringLiteral("192.168.1.20"));
            };
            return std::make_unique<LanPairingServer>(std::move(parts.assets), std::move(parts.backup),
                                                      std::move(parts.deviceName), std::move(parts.duplicateFinder),
                                                      parts.mode, parts.session, std::move(options));
        };
        controller = std::make_unique<LanSessionController>(std::move(deps));
        session = std::make_unique<LanBackupSession>(controller.get(), clock);
    }
    // Frees the users before what they use: the session points at the controller, the controller's
    // hooks call the service, and the service refers to the parental controller.
    void TearDown() override
    {
        session.reset();
        controller.reset();
        // Carries out pending deleteLater calls now, as no event loop will run later to do it.
        // Objects waiting for deletion are gone before the service and the parental controller are
        // freed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        service.reset();
        parental.reset();
    }
    // Starts a new session on the same controller, once for the export and once for the import of
    // each language. The assertion inside leaves this helper but not the calling test.
    void startSession()
    {
        test::runTask(controller->start(LanMode::backup));
        // This is the session's own reset, called through the arrow, so the object stays. Written
        // with a dot it would destroy the session.
        session->reset();
        ASSERT_EQ(controller->state(), LanUiState::waiting);
    }
    // Builds a script that reads or sets one member of a page element. Both pieces are filled in
    // by one arg call, which does not rescan them: a '%1' inside `what` survives, and the caller's
    // own .arg(password) fills it next. The text goes in unescaped, so it must not hold a stray
    // single quote.
    static QString byId(const char *id, const char *what)
    {
        return QStringLiteral("document.getElementById('%1').%2").arg(QLatin1String(id), QLatin1String(what));
    }
    static QString backupStateIs(const char *state)
    {
        return QStringLiteral("document.body.dataset.backupState === '%1'").arg(QLatin1String(state));
    }
};

// Each language runs two sessions: the first saves a file, the second sends that same file back.
// The loop sits in one test, so the database, the clock and the PIN carry over from one language
// to the next.
TEST_F(PhoneBackupPage, ExportSavedOnThePhoneThenRestoredFromItInEveryLanguage)
{
    ASSERT_FALSE(test::HeadlessChromium::program().isEmpty()) << "chromium is one of the packages";
    // The accent and the symbol lie outside ASCII, so the password has to survive the page's
    // script, the request and the key derivation unchanged for the later opens to succeed.
    const QString password = QStringLiteral("été-2025 ☕");
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        const QString lang = QString::fromLatin1(language);
        test::HeadlessChromium browser(lang);
        ASSERT_TRUE(browser.started());

        // The export: a password is asked first, the number shown is typed
        // on the TV, the file is fetched and offered.
        test::TempDir downloads;
        browser.allowDownloads(downloads.path());
        startSession();
        browser.open(controller->pairingUrl().value_or(QString()));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'backup'")));
        browser.screenshot(QStringLiteral("phone-backup-choose-") + lang);
        browser.evaluate(byId("backup-export-password", "value = 'short'") + u';' +
                         byId("backup-export-send", "click()"));
        // Expands to !document.getElementById('backup-export-error').hidden, which becomes true
        // once the page shows its complaint about the short password.
        ASSERT_TRUE(browser.waitFor(QStringLiteral("!") + byId("backup-export-error", "hidden")));
        // Fails only if both hold: the server saw a request and the session has one. Traffic that
        // leaves no backup request in the session is accepted.
        EXPECT_FALSE(controller->server()->sawRequest() && session->request()) << "nothing was sent";
        browser.evaluate(byId("backup-export-password", "value = '%1'").arg(password) + u';' +
                         byId("backup-export-send", "click()"));
        ASSERT_TRUE(browser.waitFor(backupStateIs("waiting_tv")));
        ASSERT_TRUE(waitUntil([&] { return session->stage() == LanBackupStage::exportCheck; }));
        const QString shown = browser.text(byId("backup-number", "textContent"));
        // The page and the test each get the number for the same request, so equality shows that
        // the phone displays the one the TV will accept.
        EXPECT_EQ(shown, exportCheckNumber(session->request()->id));
        browser.screenshot(QStringLiteral("phone-backup-number-") + lang);
        EXPECT_EQ(session->checkExportNumber(shown), ExportCheckResult::of(ExportCheckResult::Kind::accepted));
        ASSERT_TRUE(browser.waitFor(backupStateIs("downloaded")));
        // The browser saves what the page offers.
        QByteArray saved;
        // The browser writes under a temporary name first, so this waits until the folder holds
        // exactly one file ending in .json and that file has content. The bytes stay in `saved`
        // for the import half.
        ASSERT_TRUE(waitUntil([&] {
            const QStringList names = QDir(downloads.path()).entryList(QDir::Files);
            if (names.size() != 1 || !names.front().endsWith(u".json"))
                return false;
            QFile file(downloads.file(names.front()));
            if (!file.open(QIODevice::ReadOnly))
                return false;
            saved = file.readAll();
            return !saved.isEmpty();
        }));
        EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files).value(0),
                  browser.text(byId("backup-save", "download")));
        browser.screenshot(QStringLiteral("phone-backup-saved-") + lang);
        // Opens the file directly through the service, which leaves `opens` alone and proves that
        // the download is complete and encrypted with the typed password.
        const auto reopened = test::runTask(service->openForRestore(saved, password));
        ASSERT_TRUE(reopened.ok()) << reopened.failure().toString().toStdString();
        EXPECT_TRUE(reopened.value().encrypted);
        ASSERT_TRUE(waitUntil([&] { return controller->state() == LanUiState::done; }));
        EXPECT_EQ(session->stage(), LanBackupStage::done);
        clock->advance(5s);
        EXPECT_FALSE(controller->server()) << "the server goes 5 s after the download";

        // The import: a wrong password, a damaged file, then the file with
        // its password restored behind the PIN.
        const QString path = files.file(QStringLiteral("backup-%1.json").arg(lang));
        const QString damagedPath = files.file(QStringLiteral("damaged-%1.json").arg(lang));
        {
            // The surrounding block closes both files at its end, which flushes them to disk
            // before the browser reads them.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(saved);
            QFile damaged(damagedPath);
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            // Keeps the first third, so 3,000 bytes would become 1,000 and the JSON breaks off in
            // the middle.
            damaged.write(saved.left(saved.size() / 3));
        }
        startSession();
        opens = 0;
        browser.open(controller->pairingUrl().value_or(QString()));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'backup'")));
        // A page script may not put a path into a file input, so the browser helper does it from
        // outside.
        browser.setFile(QStringLiteral("#backup-import-file"), path);
        browser.evaluate(byId("backup-import-password", "value = 'not the one'") + u';' +
                         byId("backup-import-send", "click()"));
        ASSERT_TRUE(browser.waitFor(backupStateIs("failed")));
        EXPECT_EQ(browser.text(QStringLiteral("document.body.dataset.backupDetail")), u"wrong_password");
        EXPECT_EQ(session->failureCode(), u"wrong_password");
        browser.screenshot(QStringLiteral("phone-backup-wrong-password-") + lang);

        // The clock stands still unless moved. Without this step the next upload would arrive at
        // the very same instant as the failed one.
        clock->advance(11s);
        browser.evaluate(byId("backup-again", "click()"));
        browser.setFile(QStringLiteral("#backup-import-file"), damagedPath);
        browser.evaluate(byId("backup-import-password", "value = '%1'").arg(password) + u';' +
                         byId("backup-import-send", "click()"));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.backupDetail === 'bad_file'")));
        // The one open is the earlier wrong password. The damaged file was turned down before it
        // reached the openBackup hook.
        EXPECT_EQ(opens, 1) << "a damaged file is refused before any key";

        clock->advance(11s);
        // The PIN comes in only now, so the two refusals above happen without one in the first
        // language. From the second language on, the PIN of the previous round is still set.
        test::runTask(parental->setPin(QStringLiteral("1234")));
        browser.evaluate(byId("backup-again", "click()"));
        browser.setFile(QStringLiteral("#backup-import-file"), path);
        browser.evaluate(byId("backup-import-password", "value = '%1'").arg(password) + u';' +
                         byId("backup-import-send", "click()"));
        // Waits for the preview as well as the stage, because the restore below works from it.
        ASSERT_TRUE(waitUntil([&] { return session->stage() == LanBackupStage::importReview && session->preview(); }));
        EXPECT_EQ(opens, 2);
        ASSERT_TRUE(browser.waitFor(backupStateIs("waiting_tv")));
        browser.screenshot(QStringLiteral("phone-backup-review-") + lang);
        // The first try must fail with pinRequired and leave the request open, with the page still
        // at waiting_tv. Since this holds in each language, an unlock from one round may not last
        // into the next.
        const auto withoutPin = test::runTask(session->restore(RestoreMode::merge, false));
        ASSERT_FALSE(withoutPin.ok());
        EXPECT_EQ(withoutPin.failure().kind, BackupError::pinRequired);
        EXPECT_TRUE(session->pinRequired());
        ASSERT_TRUE(browser.waitFor(backupStateIs("waiting_tv")));
        // Unlocks the same parental controller that the service consults, for the restore purpose,
        // so the second try can go through.
        const PinCheckResult pin =
            test::runTask(parental->verifyPin(QStringLiteral("1234"), std::nullopt, PinPurpose::restoreBackup));
        ASSERT_TRUE(std::holds_alternative<PinAccepted>(pin));
        const auto restored = test::runTask(session->restore(RestoreMode::merge, false));
        ASSERT_TRUE(restored.ok()) << restored.failure().toString().toStdString();
        // Still 2: the retry used the preview already held and did not decrypt the file again.
        EXPECT_EQ(opens, 2);
        ASSERT_TRUE(browser.waitFor(backupStateIs("added")));
        browser.screenshot(QStringLiteral("phone-backup-restored-") + lang);
        // The next language starts the same controller again, so this session is ended first.
        test::runTask(controller->stop());
    }
}

} // namespace
} // namespace torvel
