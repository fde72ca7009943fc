// The LAN backup page in the application's real window over the real
// session controller and server on 127.0.0.1 (loopback candidates, a
// resolver that makes the test a phone at 192.168.1.20, a hand-moved clock),
// the real backup service on the harness's database file and the firewall
// gate over a fake firewall; the test is the phone, with real HTTP.
// Screenshots of each state in English, French and Arabic, wide and narrow,
// on a desktop and a television.

#include "ui/lan/lan_backup_screen.h"

#include "backup/backup_codec.h"
#include "backup/backup_providers.h"
#include "backup/backup_service.h"
#include "data/catalog_database.h"
#include "data/credential_store_fallback_dao.h"
#include "data/database_providers.h"
#include "frame/app_folders.h"
#include "frame/async/async_completer.h"
#include "frame/credential_store.h"
#include "frame/json.h"
#include "frame/l10n/app_localizations.h"
#include "frame/settings/settings_providers.h"
#include "frame/support/fake_secure_storage.h"
#include "lan/lan_providers.h"
#include "parental/parental_providers.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/lan/firewall_dialog.h"
#include "ui/lan/lan_session_provider.h"
#include "ui/lan/lan_texts.h"
#include "ui/support/fake_firewall.h"
#include "ui/support/lan_test_phone.h"
#include "ui/support/sample_mount.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <iostream>

namespace lan_backup_screen_window_tests {

using namespace torvel;
using namespace std::chrono_literals;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// The backup service's support folder; while `gate` is set the answer
// waits for it (a restore stays running), and with `fail` it raises.
struct LanSupportHold {
    // While this is set, the support folder answer waits for it. Tests set it before starting the
    // restore and complete it to let the restore go on.
    CompleterPtr gate;
    bool fail = false;
};

// Both parameters are taken by value, so the coroutine keeps the hold and the path alive while it
// is suspended.
QCoro::Task<QString> lanBackupSupportAnswer(std::shared_ptr<LanSupportHold> hold, QString path)
{
    if (hold->gate) {
        // The local copy keeps the completer alive during the wait, even if a test puts another
        // one into the hold meanwhile.
        const CompleterPtr gate = hold->gate;
        co_await awaitCompleter(gate);
    }
    // Read after the wait, so a restore can be held first and then made to fail once the gate
    // opens.
    if (hold->fail)
        throw std::runtime_error("support folder gone");
    co_return path;
}

// The PIN prompt: counts the questions and answers `answer`, or, with
// `verify`, checks "1234" as the PIN page would.
struct LanPinDesk {
    // Counts each question put to the prompt, whatever the answer, so a test can tell that the
    // prompt really came up.
    int asked = 0;
    // The plain answer, given without touching the parental controller. With true the prompt says
    // yes although nothing was unlocked.
    bool answer = false;
    bool verify = false;
    // Not owned, and null until lockWithPin sets it. While it is null, `verify` has no effect and
    // the plain answer is used.
    ParentalController *parental = nullptr;
};

// A verified answer goes through the real controller and so also leaves the unlock that the backup
// service looks for. The plain answer does not, which is how a test gets a prompt that says yes
// and a service that still refuses.
QCoro::Task<bool> lanPinDeskAnswer(std::shared_ptr<LanPinDesk> desk, PinPurpose purpose)
{
    ++desk->asked;
    if (desk->verify && desk->parental) {
        auto checking = desk->parental->verifyPin(QStringLiteral("1234"), std::nullopt, purpose);
        const PinCheckResult result = co_await checking;
        co_return std::holds_alternative<PinAccepted>(result);
    }
    co_return desk->answer;
}

using test::LanPhoneReply;

// Plays both sides of one session: the television through the window's items, keys and mouse, and
// the phone through HTTP requests. The member order matters, because ui_ is built by options(),
// which reads the firewall, clock, hold, pins, candidates, ports and support folder. Those must
// stay declared before ui_, and on destruction they outlive it.
class LanBackupWindow {
public:
    // The defaults give a desktop on the export page with the firewall note already seen, one
    // network candidate and a port picked by the system. Tests pass an empty candidate list or a
    // taken port to reach the failure pages.
    LanBackupWindow(const char *language, FormFactor formFactor = FormFactor::desktop,
                    QString location = QStringLiteral("/backup/lan"), bool explained = true,
                    QList<LanCandidate> candidates = {test::lanTestCandidate()}, QList<quint16> ports = {0})
        : language_(language), candidates_(std::move(candidates)), ports_(std::move(ports)),
          ui_(options(language, formFactor, explained, std::move(location)))
    {
        // Lets the first frame and the work queued by the page finish before a test looks at
        // anything.
        ui_.settle();
    }

    test::firewall::FakeFirewall firewall;
    std::shared_ptr<test::ManualTimerClock> clock = std::make_shared<test::ManualTimerClock>();
    std::shared_ptr<LanSupportHold> hold = std::make_shared<LanSupportHold>();
    std::shared_ptr<LanPinDesk> pins = std::make_shared<LanPinDesk>();

    UiHarness &ui() { return ui_; }
    // Parental control on with the PIN "1234".
    void lockWithPin()
    {
        ParentalController &parental = *ui_.container().read(parentalControllerProvider());
        // Must be set for `verify` to work, because the desk has no other way to reach the
        // controller.
        pins->parental = &parental;
        test::runTask(parental.setPin(QStringLiteral("1234")));
        // An inactive lock would let every restore pass without a question, so the later PIN
        // checks would mean nothing. The assertion leaves this helper but not the test.
        ASSERT_TRUE(parental.isActive());
    }
    QQuickWindow *window() { return ui_.window(); }
    // Finds the page object below the screen item, or null when the screen is not up. The item
    // tree owns it, so a pointer kept by a test is good only while the page is open.
    LanBackupPage *state()
    {
        QQuickItem *screen = UiProbe(window()).item(QStringLiteral("lan-backup-screen"));
        return screen ? screen->findChild<LanBackupPage *>() : nullptr;
    }
    // Read from the same container that the page uses, so the test sees the controller that really
    // runs the session.
    std::shared_ptr<LanSessionController> controller() { return ui_.container().read(lanSessionControllerProvider()); }
    BackupService &service() { return *ui_.container().read(backupServiceProvider()); }
    // True only for an item that exists and is visible, so a false may mean either hidden or
    // absent.
    bool shows(const QString &key)
    {
        const UiProbe probe(window());
        const test::ProbedItem *item = probe.find(key);
        return item && item->visible;
    }
    // Prefers the item's "content" property and falls back on the text the probe found. A missing
    // key gives an empty string, so a comparison with an empty text cannot tell an empty item from
    // an absent one.
    QString textOf(const QString &key)
    {
        const UiProbe probe(window());
        const test::ProbedItem *probed = probe.find(key);
        if (!probed)
            return {};
        QQuickItem *item = probe.item(key);
        const QVariant content = item ? item->property("content") : QVariant();
        if (content.isValid())
            return content.toString();
        return probed->text.value_or(QString());
    }
    // A missing key gives an empty rectangle, which click() uses to notice that there is nothing
    // to press.
    QRectF rectOf(const QString &key)
    {
        const UiProbe probe(window());
        const test::ProbedItem *item = probe.find(key);
        return item ? item->rect : QRectF();
    }
    QString focus() { return UiProbe(window()).focusKey(); }
    // Waits until the item is visible and enabled, then sends a real mouse click to the middle of
    // its rectangle, so the event takes the same way as a user's. The wait failing does not stop
    // the method, but an empty rectangle does.
    void click(const QString &key)
    {
        EXPECT_TRUE(waitUntil([&] {
            ui_.settle();
            QQuickItem *item = UiProbe(window()).item(key);
            return shows(key) && item && item->isEnabled();
        })) << key.toStdString();
        const QRectF rect = rectOf(key);
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        QTest::mouseClick(window(), Qt::LeftButton, {}, rect.center().toPoint());
        ui_.settle();
    }
    // Settles in each round of the wait, because the state changes arrive through queued events
    // and the item appears only after the window has handled them.
    void waitShown(const QString &key)
    {
        EXPECT_TRUE(waitUntil([&] {
            ui_.settle();
            return shows(key);
        })) << key.toStdString();
    }
    // Needs both sides: the controller accepting phones and the code drawn on the page. The state
    // alone can change before the window has caught up.
    void waitWaiting()
    {
        EXPECT_TRUE(waitUntil([&] {
            ui_.settle();
            return controller()->state() == LanUiState::waiting && shows(QStringLiteral("pairing-qr"));
        }));
        ui_.settle();
    }
    // Moves the clock one second at a time instead of in one jump, so a timer that repeats each
    // second gets its turn at each step. A call with 180 makes 180 steps and settles once at the
    // end.
    void seconds(int n)
    {
        for (int i = 0; i < n; ++i)
            clock->advance(1000ms);
        ui_.settle();
    }
    void resize(int width, int height = 720)
    {
        window()->resize(width, height);
        ui_.settle();
    }
    // For digits only. The key is found by adding the digit's value to Key_0, so '7' gives Key_7,
    // while any other character has the value -1 and would give a wrong key.
    void keys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window(), Qt::Key(Qt::Key_0 + c.digitValue()));
        ui_.settle();
    }

    // The phone.
    LanPhoneReply call(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                       const QByteArray &type = "application/json",
                       const QList<std::pair<QByteArray, QByteArray>> &headers = {})
    {
        return phone_.call(method, path, body, type, headers);
    }
    void claim() { phone_.claim(); }
    // Sends an export request with a password and returns its id. The 202 means it was taken in
    // but not finished, since the number must still be typed on the TV.
    QString askExport()
    {
        const LanPhoneReply reply = call("POST", "/api/backup/export", R"({"password":"phone-secret"})");
        EXPECT_EQ(reply.status, 202) << reply.body.constData();
        return reply.field("id");
    }
    // Sends the file as the raw body and its password in a header. Base64 keeps the header within
    // ASCII whatever the password holds.
    QString sendImport(const QByteArray &file, const QByteArray &password)
    {
        const LanPhoneReply reply = call("POST", "/api/backup/import", file, "application/octet-stream",
                                         {{"x-backup-password", password.toBase64()}});
        EXPECT_EQ(reply.status, 202) << reply.body.constData();
        return reply.field("id");
    }
    QString requestState(const QString &id) { return phone_.requestState(id); }
    // Makes the file with the service under test, so it holds this device's own data and settings.
    // On failure it returns empty bytes after recording the error.
    QByteArray backupFile(const QByteArray &password)
    {
        const BackupResult<ExportResult> made = test::runTask(service().exportBackup(QString::fromUtf8(password)));
        EXPECT_TRUE(made.ok());
        return made.ok() ? made.value().bytes : QByteArray();
    }
    // A backup file made elsewhere that carries no settings (one playlist).
    QByteArray backupFileWithoutSettings(const QByteArray &password)
    {
        // The settings are left unset, and this is the whole point of the file. Its one playlist
        // has an id of its own that this device does not hold, so a merge adds exactly one.
        BackupData::Data data;
        BackupPlaylist::Data playlist;
        playlist.uid = QStringLiteral("uid-no-settings");
        playlist.name = QStringLiteral("Salon");
        playlist.kind = PlaylistKind::m3uUrl;
        playlist.url = QStringLiteral("http://127.0.0.1:9/list.m3u");
        data.playlists << BackupPlaylist(playlist);
        // Encodes directly instead of through the service, which would put this device's settings
        // in. The clock gives the same fixed instant as the service's clock in options().
        const EncodedBackup file = test::runTask(encodeBackup(
            BackupData(data), BackupAppInfo{.version = QStringLiteral("1.0.0"), .platform = QStringLiteral("linux")},
            std::nullopt, kBackupMinIterations, [] { return utcFromMicros(1'765'000'000'000'000LL); },
            QString::fromUtf8(password), [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); }));
        return file.bytes;
    }
    // A typed code that is not the TV's, from another phone; the status.
    int wrongCodeFrom(int host)
    {
        return test::lanWrongCodeFrom(*controller(), host, [this] { ui_.settle(); });
    }

    // Takes a picture only when nothing is half faded: an opacity strictly between 0 and 1 on the
    // main part or the help means that a transition still runs. A part that is absent does not
    // hold it up.
    void shot(const char *name, QStringList &shots)
    {
        EXPECT_TRUE(waitUntil([&] {
            ui_.settle();
            for (const char *key : {"lan-backup-main", "lan-backup-help"}) {
                QQuickItem *item = UiProbe(window()).item(QString::fromLatin1(key));
                if (item && item->opacity() > 0 && item->opacity() < 1)
                    return false;
            }
            return true;
        }));
        ui_.settlePopups();
        ui_.settle();
        // The name joins the state and the language, so "chip-ok" in French becomes
        // lan-backup-chip-ok-fr and the languages do not overwrite each other.
        shots << test::saveScreenshot(
            window(), QStringLiteral("lan-backup-%1-%2").arg(QLatin1String(name), QLatin1String(language_)));
    }

private:
    // Runs inside the constructor's initializer list, before ui_ exists. It may use only members
    // declared above ui_.
    test::UiHarnessOptions options(const char *language, FormFactor formFactor, bool explained, QString location)
    {
        test::UiHarnessOptions o = test::inLanguage(language);
        o.formFactor = formFactor;
        o.location = std::move(location);
        // When this setting is left out, the page shows the firewall note first and the session
        // does not start by itself.
        if (explained)
            o.settings[QStringLiteral("lan.firewallExplained")] = QStringLiteral("true");
        test::addLanWindowParts(o, candidates_, ports_, clock, firewall);
        const QString supportPath = support_.path();
        // The callbacks below keep shared copies of the hold and the desk instead of this object,
        // so they stay valid for as long as the container keeps the callbacks.
        const std::shared_ptr<LanSupportHold> held = hold;
        const std::shared_ptr<LanPinDesk> desk = pins;
        // Replaces the PIN page by the desk. The playlist argument is ignored, and the purpose is
        // passed on because the unlock is tied to it.
        o.overrides.push_back(pinPromptProvider().overrideWithValue(std::make_shared<ParentalController::PinPrompt>(
            [desk](PinPurpose purpose, std::optional<qint64>) { return lanPinDeskAnswer(desk, purpose); })));
        o.overrides.push_back(backupServiceProvider().overrideWith([supportPath, held](ProviderRef &ref) {
            auto db = ref.read(catalogDatabaseProvider());
            auto settings = ref.read(settingsStoreProvider());
            auto parental = ref.read(parentalControllerProvider());
            // Secrets go to an in-memory fake, so the test does not touch the real key store of
            // the machine.
            auto credentials = std::make_shared<CredentialStore>(
                std::make_shared<test::FakeSecureStorage>(), std::make_shared<CredentialFallbackDao>(*db), *settings);
            BackupServiceConfig c;
            // The one hook that the hold acts on. A restore that asks for the support folder waits
            // or fails here, which lets a test keep it running for as long as needed.
            c.supportFolder = [held, supportPath] { return lanBackupSupportAnswer(held, supportPath); };
            c.exportIterations = kBackupMinIterations;
            c.snapshotIterations = kBackupMinIterations;
            c.clock = [] { return utcFromMicros(1'765'000'000'000'000LL); };
            auto *service = new BackupService(*db, *settings, *credentials, *parental, std::move(c));
            // The service is given plain references, so the deleter captures the shared pointers
            // to the database, settings, parental controller and credentials. They are released
            // after the service has been deleted, whatever order the container lets go of them.
            return std::shared_ptr<BackupService>(
                service, [db, settings, parental, credentials](BackupService *s) { delete s; });
        }));
        return o;
    }

    // Only the pointer is kept, so the text must outlive the window. The tests pass string
    // literals.
    const char *language_;
    QList<LanCandidate> candidates_;
    QList<quint16> ports_;
    test::TempDir support_;
    UiHarness ui_;
    // Asks for the controller at the moment of each call instead of keeping it. It comes after
    // ui_, so it is destroyed first and cannot call into a window that is gone.
    test::LanTestPhone phone_{[this] { return controller().get(); }, [this] { ui_.settle(); }};
};

// A number that is not the request's.
QString wrongNumberFor(const QString &id)
{
    const QString right = exportCheckNumber(id);
    // "0000" serves unless it happens to be the right number, in which case "1111" does. The
    // result has four digits in both cases, so it fills the whole entry.
    return right == u"0000" ? QStringLiteral("1111") : QStringLiteral("0000");
}

// Follows one request from waiting_tv to ready to downloaded, and checks at each step what the TV
// shows and what the phone is told. It ends by leaving the page, which must stop the session.
TEST(LanBackupScreenWindow, AnExportCheckedByTheTypedNumberThenDownloadedEndsOnTheResultPage)
{
    LanBackupWindow w("en");
    w.waitWaiting();
    LanBackupPage *state = w.state();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(w.textOf(QStringLiteral("lan-backup-title")), QStringLiteral("Save a backup on your phone"));
    EXPECT_FALSE(w.shows(QStringLiteral("lan-backup-subtitle"))) << "1280 is wide";
    EXPECT_TRUE(w.shows(QStringLiteral("lan-backup-main")));
    EXPECT_EQ(state->session()->steps().value(2),
              QStringLiteral("On the phone, choose Save a backup, then type the 4-digit number it shows on this TV"));
    EXPECT_TRUE(w.shows(QStringLiteral("pairing-step-2")));
    EXPECT_FALSE(w.shows(QStringLiteral("lan-backup-status-ok"))) << "no phone yet";
    // The television is the opposite case: there the help button does take the first focus, as the
    // test of the help checks.
    EXPECT_NE(w.focus(), QStringLiteral("lan-backup-help-open")) << "a desktop focuses nothing first";

    w.claim();
    w.waitShown(QStringLiteral("lan-backup-status-ok"));
    EXPECT_EQ(state->session()->chipText(), QStringLiteral("Phone connected · \u2066192.168.1.20\u2069"));

    // The safe form: no export without a password, and nothing opens.
    const LanPhoneReply bare = w.call("POST", "/api/backup/export", "{}");
    EXPECT_EQ(bare.status, 422);
    EXPECT_EQ(bare.field("error"), QStringLiteral("password_required"));
    // The refused request must not reach the TV at all, so there is no dialog to answer.
    EXPECT_EQ(state->exportCheck()->checkDialog(), nullptr);

    const QString id = w.askExport();
    w.waitShown(QStringLiteral("lan-export-check-keypad-5"));
    LanExportCheckDialog *dialog = state->exportCheck()->checkDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(w.textOf(QStringLiteral("lan-export-check-panel-title")),
              QStringLiteral("Send the backup to phone \u2066192.168.1.20\u2069?"));
    EXPECT_EQ(w.textOf(QStringLiteral("lan-export-check-password")), QStringLiteral("Protected with a password"));
    EXPECT_EQ(w.textOf(QStringLiteral("lan-export-check-countdown")),
              QStringLiteral("Rejects by itself in \u20662:00\u2069"));
    EXPECT_FALSE(w.shows(QStringLiteral("lan-export-check-tries")));
    EXPECT_TRUE(waitUntil([&] {
        w.ui().settle();
        return w.focus() == QStringLiteral("lan-export-check-keypad-5");
    })) << w.focus().toStdString();

    // A wrong number clears the dots and tells the tries left; the fourth
    // digit submits without a confirm key.
    w.keys(wrongNumberFor(id).left(3));
    EXPECT_EQ(dialog->digitCount(), 3);
    w.keys(wrongNumberFor(id).right(1));
    EXPECT_EQ(dialog->digitCount(), 0);
    EXPECT_EQ(dialog->wrongCount(), 1);
    w.waitShown(QStringLiteral("lan-export-check-tries"));
    // One wrong number out of three leaves two. The request itself is not touched and the phone
    // still reads waiting_tv.
    EXPECT_EQ(dialog->triesLine(), QStringLiteral("That number does not match. \u20662\u2069 tries left."));
    EXPECT_EQ(w.requestState(id), QStringLiteral("waiting_tv"));
    // The countdown starts at 2:00, so five seconds later it reads 1:55. The wrong try did not
    // start it afresh.
    w.seconds(5);
    EXPECT_EQ(w.textOf(QStringLiteral("lan-export-check-countdown")),
              QStringLiteral("Rejects by itself in \u20661:55\u2069"));

    // Six pasted digits: the first four are the number.
    QGuiApplication::clipboard()->setText(exportCheckNumber(id) + QStringLiteral("99"));
    QTest::keyClick(w.window(), Qt::Key_V, Qt::ControlModifier);
    w.ui().settle();
    // Waits for the page to drop the dialog and for the panel to leave the screen. From here on
    // the `dialog` pointer must not be used.
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return state->exportCheck()->checkDialog() == nullptr && !w.shows(QStringLiteral("lan-export-check-panel"));
    }));
    // The phone's view is asked for over HTTP, so this also shows that the accepted number reached
    // the server's side of the request.
    ASSERT_TRUE(waitUntil([&] { return w.requestState(id) == QStringLiteral("ready"); }));
    w.waitShown(QStringLiteral("lan-backup-status-busy"));
    EXPECT_EQ(state->session()->chipText(), QStringLiteral("Backup ready. Waiting for the phone to download it…"));

    // The phone downloads the file, which opens with its password.
    const LanPhoneReply file = w.call("GET", "/api/backup/file/" + id.toLatin1());
    ASSERT_EQ(file.status, 200);
    // Opening the downloaded bytes with the phone's password proves that the file is whole and was
    // encrypted with the password sent in the request.
    const BackupResult<RestorePreview> opened =
        test::runTask(w.service().openForRestore(file.body, QStringLiteral("phone-secret")));
    EXPECT_TRUE(opened.ok());
    w.waitShown(QStringLiteral("lan-backup-done"));
    EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-title")), QStringLiteral("Backup saved on your phone"));
    w.click(QStringLiteral("pairing-panel-primary"));
    EXPECT_TRUE(waitUntil([&] {
        w.ui().settle();
        return w.ui().router().location() == QStringLiteral("/settings/backup");
    })) << w.ui().router().location().toStdString();
    // Going back to the settings page has to shut the server down too, and that happens a little
    // after the change of page.
    EXPECT_TRUE(waitUntil([&] { return !w.controller()->isRunning(); }));
}

// Covers two ways for a check to end without an answer, Escape and time running out, and shows
// that wrong tries are remembered for the phone and not for the single request.
TEST(LanBackupScreenWindow, EscapeRejectsAndAPhoneWithAWrongTryStartsWithTwoTriesLeftThenTimesOut)
{
    LanBackupWindow w("en", FormFactor::desktop, QStringLiteral("/backup/lan?direction=import"));
    w.waitWaiting();
    LanBackupPage *state = w.state();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(w.textOf(QStringLiteral("lan-backup-title")), QStringLiteral("Restore a backup from your phone"));
    w.claim();

    // An export on the import page still gets the check.
    const QString first = w.askExport();
    w.waitShown(QStringLiteral("lan-export-check-keypad-5"));
    w.keys(wrongNumberFor(first));
    ASSERT_NE(state->exportCheck()->checkDialog(), nullptr);
    EXPECT_EQ(state->exportCheck()->checkDialog()->shownTries(), 2);
    QList<LanExportCheckOutcome> outcomes;
    // Collects how each dialog ended. It must be connected before the dialog closes, as the signal
    // is not repeated. The dialog is also the receiver, so the connection goes away with it, while
    // the list outlives both dialogs.
    const auto recordOutcome = [&outcomes](LanExportCheckDialog *dialog) {
        QObject::connect(dialog, &LanExportCheckDialog::finished, dialog,
                         [&outcomes](LanExportCheckOutcome outcome) { outcomes << outcome; });
    };
    recordOutcome(state->exportCheck()->checkDialog());
    QTest::keyClick(w.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return state->exportCheck()->checkDialog() == nullptr;
    }));
    EXPECT_EQ(w.requestState(first), QStringLiteral("rejected"));
    // Escape counts as a refusal by the person at the TV, which is a different outcome from the
    // time-out further down.
    EXPECT_EQ(outcomes, QList<LanExportCheckOutcome>{LanExportCheckOutcome::rejected});
    w.waitShown(QStringLiteral("lan-backup-status-problem"));
    EXPECT_EQ(state->session()->chipText(), QStringLiteral("Rejected. The phone can change it and send it again."));
    EXPECT_EQ(w.rectOf(QStringLiteral("lan-backup-status-problem")).width(),
              w.rectOf(QStringLiteral("lan-backup-details")).width())
        << "a problem takes the full width";

    // Three minutes later the same phone asks again: 2 tries left from the
    // start. Nobody answers for 120 s: refused, "0:00" at worst.
    w.seconds(180);
    const QString second = w.askExport();
    w.waitShown(QStringLiteral("lan-export-check-tries"));
    EXPECT_EQ(state->exportCheck()->checkDialog()->triesLine(),
              QStringLiteral("That number does not match. \u20662\u2069 tries left."));
    recordOutcome(state->exportCheck()->checkDialog());
    // After 119 of the 120 seconds the countdown reads 0:01 and the dialog is still open. The one
    // second that follows ends it, which pins the limit to the exact second.
    w.seconds(119);
    EXPECT_EQ(w.textOf(QStringLiteral("lan-export-check-countdown")),
              QStringLiteral("Rejects by itself in \u20660:01\u2069"));
    w.seconds(1);
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return state->exportCheck()->checkDialog() == nullptr;
    }));
    // The list holds both dialogs in order, so this also proves that neither reported more than
    // one outcome.
    EXPECT_EQ(outcomes,
              (QList<LanExportCheckOutcome>{LanExportCheckOutcome::rejected, LanExportCheckOutcome::timedOut}))
        << "the end after 120 s is a time-out, not a close";
    EXPECT_EQ(w.requestState(second), QStringLiteral("rejected"));
    w.waitShown(QStringLiteral("lan-backup-status-problem"));
    EXPECT_EQ(state->session()->chipText(),
              QStringLiteral("Nobody answered on the TV, so the request was rejected. Send it again from the phone."));
}

// Goes through the review twice with the same request: first with replace, which is cancelled at
// its question, then with merge, which runs straight through. The cancel must leave everything
// ready for the second try.
TEST(LanBackupScreenWindow, AnImportReviewedThenRestoredWithReplaceAskedFirst)
{
    LanBackupWindow w("en", FormFactor::desktop, QStringLiteral("/backup/lan?direction=import"));
    w.waitWaiting();
    LanBackupPage *state = w.state();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(
        state->session()->steps().value(2),
        QStringLiteral("On the phone, choose the backup file and send it. You check it here before anything changes"));
    w.claim();
    const QByteArray file = w.backupFile("phone-secret");
    const QString id = w.sendImport(file, "phone-secret");
    w.waitShown(QStringLiteral("lan-import-review-1"));
    EXPECT_EQ(w.textOf(QStringLiteral("lan-import-title")), QStringLiteral("Restore this backup?"));
    EXPECT_EQ(w.textOf(QStringLiteral("lan-import-source-text")),
              QStringLiteral("From phone \u2066192.168.1.20\u2069"));
    EXPECT_TRUE(w.shows(QStringLiteral("lan-import-preview")));
    EXPECT_EQ(w.textOf(QStringLiteral("lan-import-countdown")),
              QStringLiteral("Rejects by itself in \u20662:00\u2069"));
    EXPECT_FALSE(w.shows(QStringLiteral("lan-import-pin-needed")));
    // Compares the page's own answer with what is on the screen, so the check holds whether or not
    // the switch is shown.
    EXPECT_EQ(state->review()->settingsSwitchShown(), w.shows(QStringLiteral("lan-import-settings")));
    EXPECT_NE(w.focus(), QStringLiteral("lan-import-restore")) << "neither button takes the first focus";
    {
        // Wide: the card and the decision column side by side.
        const QRectF card = w.rectOf(QStringLiteral("lan-import-preview"));
        const QRectF decision = w.rectOf(QStringLiteral("lan-import-decision"));
        // Level tops, within a pixel, and a gap of at least 23 pixels show that the two stand side
        // by side and are not stacked.
        EXPECT_NEAR(card.top(), decision.top(), 1);
        EXPECT_GE(decision.left(), card.right() + 23);
    }
    // Three seconds off the full two minutes gives 1:57.
    w.seconds(3);
    EXPECT_EQ(w.textOf(QStringLiteral("lan-import-countdown")),
              QStringLiteral("Rejects by itself in \u20661:57\u2069"));

    // Replace asks first; cancelling leaves the request waiting.
    state->review()->setModeIndex(int(RestoreMode::replace));
    w.ui().settle();
    EXPECT_EQ(state->review()->modeHelp(),
              QStringLiteral("Erases the playlists, favorites and history on this device first. A "
                             "safety copy is kept so you can undo."));
    w.click(QStringLiteral("lan-import-restore"));
    w.waitShown(QStringLiteral("lan-import-replace-no"));
    EXPECT_EQ(w.textOf(QStringLiteral("lan-import-replace-title")), QStringLiteral("Replace this device’s data?"));
    w.click(QStringLiteral("lan-import-replace-no"));
    // The restore counts as running while the question is open, so the test waits for it to end
    // before it looks at the request.
    EXPECT_TRUE(waitUntil([&] {
        w.ui().settle();
        return !state->review()->restoreRunning();
    }));
    EXPECT_EQ(w.requestState(id), QStringLiteral("waiting_tv"));
    EXPECT_EQ(state->session()->session()->stage(), LanBackupStage::importReview);

    // Merge asks nothing; parental control is off, so no PIN either.
    state->review()->setModeIndex(int(RestoreMode::merge));
    w.click(QStringLiteral("lan-import-restore"));
    w.waitShown(QStringLiteral("lan-backup-done"));
    EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-title")), QStringLiteral("Backup restored"));
    // The file came from this same device and there was nothing in it to add, so all three counts
    // are 0. They are still listed. Comparing as std::string makes a mismatch readable in the log.
    EXPECT_EQ(state->session()->panel().detail.toStdString(),
              QStringLiteral("Playlists added: \u20660\u2069\nFavorites added: \u20660\u2069\n"
                             "Watch history entries: \u20660\u2069")
                  .toStdString());
    EXPECT_TRUE(w.shows(QStringLiteral("pairing-panel-detail")));
    EXPECT_EQ(w.requestState(id), QStringLiteral("added"));
}

// Sends two files one after the other to the same session, one with settings and one without, so
// the switch must follow the file at hand and not stay from the first.
TEST(LanBackupScreenWindow, ABackupWithoutSettingsHasNoSettingsSwitchAndRestoresNone)
{
    LanBackupWindow w("en", FormFactor::desktop, QStringLiteral("/backup/lan?direction=import"));
    w.waitWaiting();
    LanBackupPage *state = w.state();
    ASSERT_NE(state, nullptr);
    w.claim();

    // A backup of this device holds its settings: the switch shows.
    const QString withSettings = w.sendImport(w.backupFile("phone-secret"), "phone-secret");
    w.waitShown(QStringLiteral("lan-import-review-1"));
    EXPECT_TRUE(state->review()->settingsSwitchShown());
    EXPECT_TRUE(w.shows(QStringLiteral("lan-import-settings")));
    w.click(QStringLiteral("lan-import-reject"));
    // The next file is sent once the phone's side knows of the refusal, so the two requests cannot
    // overlap.
    ASSERT_TRUE(waitUntil([&] { return w.requestState(withSettings) == QStringLiteral("rejected"); }));

    // One without settings: no switch, turning it on does nothing, and the
    // restore brings no settings.
    const QString id = w.sendImport(w.backupFileWithoutSettings("phone-secret"), "phone-secret");
    // The number in the key goes up with each new review panel. Waiting for 2 makes sure the test
    // looks at the second file's panel and not at the first one's.
    w.waitShown(QStringLiteral("lan-import-review-2"));
    ASSERT_TRUE(state->session()->session()->preview().has_value());
    EXPECT_FALSE(state->session()->session()->preview()->hasSettings);
    EXPECT_FALSE(state->review()->settingsSwitchShown());
    EXPECT_FALSE(w.shows(QStringLiteral("lan-import-settings")));
    // The setter is ignored when the file has no settings, so even a call that goes past the
    // hidden switch cannot ask for them.
    state->review()->setIncludeSettings(true);
    EXPECT_FALSE(state->review()->includeSettings());
    w.click(QStringLiteral("lan-import-restore"));
    w.waitShown(QStringLiteral("lan-backup-done"));
    ASSERT_TRUE(state->session()->session()->restoreSummary().has_value());
    EXPECT_FALSE(state->session()->session()->restoreSummary()->settingsRestored);
    // The one playlist in the file is new to this device, so the restore did its work even though
    // it brought no settings.
    EXPECT_EQ(state->session()->session()->restoreSummary()->playlistsAdded, 1);
    EXPECT_EQ(w.requestState(id), QStringLiteral("added"));
}

// Tries the same request three times: with the PIN cancelled, with a prompt that says yes but
// unlocks nothing, and with the real PIN. The last one is held half way to see what the page does
// when the application goes to the background during a restore.
TEST(LanBackupScreenWindow, TheParentalPinGuardsTheRestoreAndTheBackgroundWaitsForARunningOne)
{
    QStringList shots;
    for (const char *lang : {"en", "fr", "ar"}) {
        LanBackupWindow w(lang, FormFactor::desktop, QStringLiteral("/backup/lan?direction=import"));
        w.waitWaiting();
        LanBackupPage *state = w.state();
        ASSERT_NE(state, nullptr);
        // The backup is made before the lock is set, so the file comes from an unlocked device and
        // the PIN concerns the restore alone.
        const QByteArray file = w.backupFile("phone-secret");
        w.lockWithPin();
        w.claim();
        const QString id = w.sendImport(file, "phone-secret");
        w.waitShown(QStringLiteral("lan-import-review-1"));

        // A cancelled PIN leaves the request waiting and the panel as it was.
        w.click(QStringLiteral("lan-import-restore"));
        // Waits for both the question and the end of the attempt. The count alone would be true
        // while the prompt is still being answered.
        ASSERT_TRUE(waitUntil([&] {
            w.ui().settle();
            return w.pins->asked == 1 && !state->review()->restoreRunning();
        }));
        EXPECT_EQ(w.requestState(id), QStringLiteral("waiting_tv"));
        EXPECT_EQ(state->review()->key(), QStringLiteral("lan-import-review-1"));
        EXPECT_FALSE(w.shows(QStringLiteral("lan-import-pin-needed")));
        // Takes the countdown down to 1:50, so the full two minutes found after the next attempt
        // can only come from a fresh start.
        w.seconds(10);

        // A prompt that lets it through without the unlock: the service asks
        // for the PIN, the request waits again and the panel starts afresh
        // with the notice.
        w.pins->answer = true;
        w.click(QStringLiteral("lan-import-restore"));
        w.waitShown(QStringLiteral("lan-import-review-2"));
        w.waitShown(QStringLiteral("lan-import-pin-needed"));
        EXPECT_EQ(w.requestState(id), QStringLiteral("waiting_tv"));
        EXPECT_TRUE(state->review()->pinNeeded());
        if (QLatin1String(lang) == QLatin1String("en")) {
            EXPECT_EQ(w.textOf(QStringLiteral("lan-import-pin-needed-title")),
                      QStringLiteral("Enter the parental PIN to restore this backup."));
        }
        // Back at the full 120 seconds although ten had passed, because the panel for the repeated
        // request starts its time again.
        EXPECT_EQ(state->review()->remainingMs(), 120'000);
        w.shot("review-pin", shots);

        // The real PIN: the restore runs (held), every control is off and the
        // busy line replaces the countdown.
        w.pins->verify = true;
        // The gate has to be in place before the click, or the restore could finish before the
        // test sees it running.
        w.hold->gate = makeCompleter();
        w.click(QStringLiteral("lan-import-restore"));
        w.waitShown(QStringLiteral("lan-import-busy"));
        EXPECT_FALSE(w.shows(QStringLiteral("lan-import-countdown")));
        EXPECT_EQ(state->session()->session()->stage(), LanBackupStage::importRestoring);
        // A button without an action cannot be pressed. Both are checked, since a rejection in the
        // middle of a restore would be as wrong as a second restore.
        for (const char *key : {"lan-import-restore", "lan-import-reject"}) {
            QQuickItem *button = UiProbe(w.window()).item(QString::fromLatin1(key));
            ASSERT_NE(button, nullptr) << key;
            EXPECT_TRUE(button->property("action").isNull()) << key;
        }
        // Calls the page directly, past the disabled controls. Neither call may change anything:
        // the mode stays merge and the phone reads testing, not rejected.
        state->review()->setModeIndex(int(RestoreMode::replace));
        state->review()->reject();
        EXPECT_EQ(state->review()->restoreMode(), RestoreMode::merge);
        EXPECT_EQ(w.requestState(id), QStringLiteral("testing"));
        w.shot("review-restoring", shots);

        // The background during the restore keeps the session; the restore
        // ends the session as done, which is not started again on return.
        state->didChangeAppLifecycleState(PairingLifecycle::paused);
        EXPECT_TRUE(state->pauseDeferred());
        EXPECT_TRUE(w.controller()->isRunning());
        w.hold->gate->complete();
        w.waitShown(QStringLiteral("lan-backup-done"));
        EXPECT_FALSE(state->pauseDeferred());
        // The session finished its job while paused, so there is nothing to take up again. Coming
        // back leaves the result page in place instead of showing a new code.
        EXPECT_FALSE(state->session()->restartOnResume());
        state->didChangeAppLifecycleState(PairingLifecycle::resumed);
        w.ui().settle();
        EXPECT_EQ(w.controller()->state(), LanUiState::done);
        EXPECT_EQ(w.requestState(id), QStringLiteral("added"));
    }
    std::cout << "screenshots:\n" << shots.join(QLatin1Char('\n')).toStdString() << std::endl;
}

// The counterpart of the restore that succeeds while paused: here the stop that was put off is
// carried out once the restore has failed, and coming back opens a new session.
TEST(LanBackupScreenWindow, ARestoreThatFailsWhileInTheBackgroundStopsTheSessionAndTheReturnStartsAgain)
{
    LanBackupWindow w("en", FormFactor::desktop, QStringLiteral("/backup/lan?direction=import"));
    w.waitWaiting();
    LanBackupPage *state = w.state();
    ASSERT_NE(state, nullptr);
    w.claim();
    const QString id = w.sendImport(w.backupFile("phone-secret"), "phone-secret");
    w.waitShown(QStringLiteral("lan-import-review-1"));
    // The gate and the failure are both set before the click. The restore first waits, which gives
    // time to go to the background, and raises when the gate is completed.
    w.hold->gate = makeCompleter();
    w.hold->fail = true;
    w.click(QStringLiteral("lan-import-restore"));
    w.waitShown(QStringLiteral("lan-import-busy"));
    state->didChangeAppLifecycleState(PairingLifecycle::paused);
    EXPECT_TRUE(w.controller()->isRunning());
    // Kept to compare with the code after the return. The optional is turned into a plain string
    // because it has no value while the controller is stopped.
    const QString firstCode = w.controller()->displayCode().value_or(QString());
    w.hold->gate->complete();
    // Waits for both the stop and the end of the restore, as the stop may come only after the
    // restore is over.
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return !w.controller()->isRunning() && !state->review()->restoreRunning();
    }));
    EXPECT_TRUE(state->session()->restartOnResume());
    state->didChangeAppLifecycleState(PairingLifecycle::resumed);
    w.waitWaiting();
    EXPECT_NE(w.controller()->displayCode().value_or(QString()), firstCode);
    Q_UNUSED(id);
}

// The help opens after 90 seconds without a phone. The test looks one second before and at the
// limit, then checks that it stays closed for the rest of the same waiting period.
TEST(LanBackupScreenWindow, TheHelpOpensByItselfOnceAndAClaimClosesIt)
{
    LanBackupWindow w("en", FormFactor::tv);
    w.waitWaiting();
    LanBackupPage *state = w.state();
    ASSERT_NE(state, nullptr);
    // On a television the focus must start somewhere, as there is no pointer, and it starts on the
    // help button.
    EXPECT_TRUE(waitUntil([&] {
        w.ui().settle();
        return w.focus() == QStringLiteral("lan-backup-help-open");
    })) << w.focus().toStdString();
    w.seconds(89);
    EXPECT_FALSE(state->help()->visible());
    w.seconds(1);
    EXPECT_TRUE(state->help()->visible());
    EXPECT_TRUE(waitUntil([&] {
        w.ui().settle();
        return w.focus() == QStringLiteral("pairing-help-back");
    })) << w.focus().toStdString();
    w.claim();
    // The claim closes the help and gives the focus back to the button that opens it, so a remote
    // control is not left without a focused item.
    EXPECT_TRUE(waitUntil([&] {
        w.ui().settle();
        return !state->help()->visible() && w.focus() == QStringLiteral("lan-backup-help-open");
    })) << w.focus().toStdString();
    // Longer than the first 90 seconds, so a help that could open twice would have done so by now.
    w.seconds(91);
    EXPECT_FALSE(state->help()->visible()) << "once per waiting period";
}

// With no restore running the stop is not put off: the session ends at once in the background, and
// the return starts another with a different code.
TEST(LanBackupScreenWindow, TheBackgroundStopsAWaitingSessionAndTheReturnStartsANewOne)
{
    LanBackupWindow w("en");
    w.waitWaiting();
    LanBackupPage *state = w.state();
    ASSERT_NE(state, nullptr);
    const QString firstCode = w.controller()->displayCode().value_or(QString());
    state->didChangeAppLifecycleState(PairingLifecycle::paused);
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return !w.controller()->isRunning();
    }));
    EXPECT_TRUE(state->session()->restartOnResume());
    state->didChangeAppLifecycleState(PairingLifecycle::resumed);
    w.waitWaiting();
    EXPECT_NE(w.controller()->displayCode().value_or(QString()), firstCode);
}

// Each block opens its own window and closes it before the next one, so the states cannot affect
// each other. A failed assertion leaves the whole function and skips the remaining pictures of
// that language.
void lanBackupScreenshotsIn(const char *lang)
{
    // The result of the parse is used without a check, so `lang` must be a name that AppLanguage
    // knows.
    const AppLocalizations &l10n = appLocalizationsFor(*parseEnum<AppLanguage>(QString::fromLatin1(lang)));
    QStringList shots;
    {
        {
            LanBackupWindow w(lang);
            w.waitWaiting();
            w.shot("waiting-export-wide", shots);
            w.state()->help()->open();
            w.shot("help-wide", shots);
            w.state()->help()->close();
            w.claim();
            w.waitShown(QStringLiteral("lan-backup-status-ok"));
            w.shot("chip-ok", shots);
            const QString id = w.askExport();
            w.waitShown(QStringLiteral("lan-export-check-keypad-5"));
            w.shot("check-fresh", shots);
            w.keys(wrongNumberFor(id));
            w.waitShown(QStringLiteral("lan-export-check-tries"));
            w.shot("check-tries", shots);
            // The right number goes in after one wrong try, which also shows that a wrong try does
            // not block the request.
            w.keys(exportCheckNumber(id));
            ASSERT_TRUE(waitUntil([&] { return w.requestState(id) == QStringLiteral("ready"); }));
            w.waitShown(QStringLiteral("lan-backup-status-busy"));
            w.shot("chip-busy", shots);
            w.resize(600, 900);
            w.shot("chip-busy-narrow", shots);
            // Back to the wide size before going on, since the pictures that follow are meant for
            // it.
            w.resize(1280, 720);
            ASSERT_EQ(w.call("GET", "/api/backup/file/" + id.toLatin1()).status, 200);
            w.waitShown(QStringLiteral("lan-backup-done"));
            w.shot("result-export", shots);
        }
        {
            LanBackupWindow w(lang, FormFactor::desktop, QStringLiteral("/backup/lan?direction=import"));
            w.waitWaiting();
            w.resize(600, 900);
            w.shot("waiting-import-narrow", shots);
            w.state()->help()->open();
            w.shot("help-narrow", shots);
            w.state()->help()->close();
            w.resize(1280, 720);
            w.claim();
            // An export on the import page is the quick way to a problem chip: Escape rejects it,
            // and the same session then takes the import.
            const QString rejected = w.askExport();
            w.waitShown(QStringLiteral("lan-export-check-keypad-5"));
            QTest::keyClick(w.window(), Qt::Key_Escape);
            w.waitShown(QStringLiteral("lan-backup-status-problem"));
            w.shot("chip-problem", shots);
            const QString id = w.sendImport(w.backupFile("phone-secret"), "phone-secret");
            w.waitShown(QStringLiteral("lan-import-review-1"));
            w.shot("review-wide", shots);
            w.resize(600, 900);
            w.shot("review-narrow", shots);
            w.resize(1280, 720);
            w.click(QStringLiteral("lan-import-restore"));
            w.waitShown(QStringLiteral("lan-backup-done"));
            w.shot("result-import", shots);
            Q_UNUSED(rejected);
            Q_UNUSED(id);
        }
        {
            LanBackupWindow w(lang, FormFactor::tv, QStringLiteral("/backup/lan?direction=import"));
            w.waitWaiting();
            w.shot("waiting-import-tv", shots);
            w.claim();
            w.sendImport(w.backupFile("phone-secret"), "phone-secret");
            w.waitShown(QStringLiteral("lan-import-review-1"));
            w.shot("review-tv", shots);
        }
        {
            // The empty candidate list stands for a device without a network, so no session can
            // start and the page shows a panel with one main button, which takes the focus.
            LanBackupWindow w(lang, FormFactor::tv, QStringLiteral("/backup/lan"), true, {});
            w.waitShown(QStringLiteral("lan-backup-no-network"));
            EXPECT_TRUE(waitUntil([&] {
                w.ui().settle();
                return w.focus() == QStringLiteral("pairing-panel-primary");
            })) << w.focus().toStdString();
            w.shot("no-network-tv", shots);
        }
        {
            // With the firewall note not yet seen it comes up first. Putting it off leaves the
            // session unstarted, and this is the state wanted here.
            LanBackupWindow w(lang, FormFactor::desktop, QStringLiteral("/backup/lan"), false);
            w.waitShown(QStringLiteral("firewall-not-now"));
            w.click(QStringLiteral("firewall-not-now"));
            w.waitShown(QStringLiteral("lan-backup-not-running"));
            w.shot("not-running", shots);
        }
        {
            LanBackupWindow w(lang);
            w.waitWaiting();
            // Ten minutes and one second with nobody connecting, enough for the code to run out.
            w.seconds(601);
            w.waitShown(QStringLiteral("lan-backup-expired"));
            w.shot("expired", shots);
        }
        {
            // Six phones, five wrong codes each: the thirtieth closes it.
            LanBackupWindow w(lang);
            w.waitWaiting();
            // Whole division gives each phone five attempts: 0 to 4 come from host 2, 5 to 9 from
            // host 3, and 25 to 29 from host 7. The first 29 get 401 and the last one 410, as the
            // limit counts all phones together.
            for (int attempt = 0; attempt < 30; ++attempt)
                EXPECT_EQ(w.wrongCodeFrom(2 + attempt / 5), attempt < 29 ? 401 : 410) << attempt;
            w.waitShown(QStringLiteral("lan-backup-closed"));
            EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-title")), lanText(l10n, LanText::closedTitle));
            EXPECT_TRUE(w.shows(QStringLiteral("pairing-panel-primary")));
            w.shot("too-many-codes", shots);
        }
        {
            // The only port the server may use is taken.
            QTcpServer taken;
            // The socket keeps the port until the end of the block, so it is still taken when the
            // window tries to use it. The system picks the number, which avoids a clash with
            // something else on the machine.
            ASSERT_TRUE(taken.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
            LanBackupWindow w(lang, FormFactor::desktop, QStringLiteral("/backup/lan"), true,
                              {test::lanTestCandidate()}, {taken.serverPort()});
            w.waitShown(QStringLiteral("lan-backup-no-port"));
            EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-title")), lanText(l10n, LanText::noPortTitle));
            EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-message")), lanText(l10n, LanText::backupNoPortText));
            EXPECT_TRUE(w.shows(QStringLiteral("pairing-panel-primary")));
            w.shot("no-port", shots);
        }
    }
    // Prints where the pictures were saved, as they are meant to be looked at by a person and no
    // check compares them.
    std::cout << "screenshots:\n" << shots.join(QLatin1Char('\n')).toStdString() << std::endl;
}

// One test for each language, so a failure in one does not keep the others from running.
TEST(LanBackupScreenWindow, ScreenshotsInEnglish) { lanBackupScreenshotsIn("en"); }
TEST(LanBackupScreenWindow, ScreenshotsInFrench) { lanBackupScreenshotsIn("fr"); }
TEST(LanBackupScreenWindow, ScreenshotsInArabic) { lanBackupScreenshotsIn("ar"); }

} // namespace lan_backup_screen_window_tests
