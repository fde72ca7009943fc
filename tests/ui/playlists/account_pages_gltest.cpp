// The account page and the connection check page in a real window over a
// real catalog file, a real AccountRefresher and ConnectionCheck talking to
// the loopback fake provider: the skeleton and the one automatic refresh, a
// refused login, an expired account, the age of the stored details, a
// provider that never answers, a double press, a login changed in the edit
// form, an M3U playlist, no playlist, a playlist deleted while shown, both
// layouts either side of 840 with every action reached by the arrows; the
// five checks in order whatever order they end in, skipped, timed-out and
// counted rows, Run again, and the requests dropped when the active
// playlist changes or the page goes; screenshots in English, French and
// Arabic, and on a television.

#include "data/database_providers.h"
#include "data/read_providers.h"
#include "data/sections_dao.h"
#include "sources/account_refresher.h"
#include "sources/connection_check.h"
#include "sources/playlist_probe.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client.h"
#include "sources/xtream_client_pool.h"
#include "ui/playlists/connection_check_screen.h"
#include "ui/playlists/playlist_details_screen.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"

#include "frame/support/fake_secure_storage.h"
#include "support/fake_credentials.h"
#include "support/fake_provider.h"
#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace torvel {
namespace {

using namespace std::chrono_literals;
using test::FakeFault;
using test::FakeProvider;
using test::FakeSecureStorage;
using test::KeyScript;
using test::must;
using test::runTask;
using test::shown;
using test::UiHarness;
using test::UiProbe;

// The one fixed clock of these tests. Every stored age and expiry is an offset from it, and both
// the harness and the replaced refresher get it as the present, so "Updated 1 h ago" or "Expired"
// never depends on the machine's clock.
const UtcMicros kAccountNow = utcFromMicros(1'765'000'000'000'000LL);

// Filled with designated initializers, which C++ accepts only in declaration order: a new field
// has to keep the order language, pageWidth, form, answerLimit, checkLimits, or the calls below
// stop compiling.
struct AccountWindowOptions {
    const char *language = "en";
    // The window's width; the account pages stand above the shell and fill it.
    int pageWidth = 1000;
    FormFactor form = FormFactor::desktop;
    // The transport's answer limit of the refresher's clients; the pool's
    // clients when not set.
    std::optional<std::chrono::milliseconds> answerLimit;
    // Limits of single checks; the elapsed time of every check reads 0.
    std::map<CheckItem, std::chrono::milliseconds> checkLimits;
};

// The window on the playlists tab, over its own fake provider.
struct AccountWindow {
    // Members are destroyed in reverse order, so `ui` with its window and clients goes before the
    // provider they talk to. Keep `provider` above `ui`.
    FakeProvider provider;
    // Shared by the fake credential store, the replaced refresher's clients and addXtream: a
    // password written here by a test is what those clients log in with.
    std::shared_ptr<FakeSecureStorage> secure = std::make_shared<FakeSecureStorage>();
    std::unique_ptr<UiHarness> ui;

    // Collects every override first, because the harness takes the whole list when it is built; a
    // provider cannot be swapped through this list afterwards.
    explicit AccountWindow(AccountWindowOptions o = {})
    {
        std::vector<ProviderOverride> overrides{test::fakeCredentialStore(secure)};
        // Only tests that need a login to end quickly replace the refresher. Without a limit the
        // app's own one is used, with the pool's clients.
        if (o.answerLimit) {
            const std::chrono::milliseconds limit = *o.answerLimit;
            // The limit and the store are captured by value because this factory is called later,
            // from the container, when the constructor's locals may be gone.
            overrides.push_back(accountRefresherProvider().overrideWith([limit, store = secure](ProviderRef &ref) {
                std::shared_ptr<CatalogDatabase> db = ref.read(catalogDatabaseProvider());
                // Takes the playlist by value, since a coroutine copies its parameters into its
                // own frame but leaves captures in the lambda object. The body reads those
                // captures without awaiting anything first.
                auto clients = [limit, store](Playlist p) -> QCoro::Task<std::shared_ptr<XtreamClient>> {
                    XtreamClient::Options options;
                    options.baseUrl = p.baseUrl.value_or(QString());
                    options.username = p.username.value_or(QString());
                    // Looked up at the time of the login, not when the window is built: playlists
                    // and their passwords are added only after the constructor has returned.
                    options.password = store->entries[passwordKeyOf(p)];
                    // Only the receive limit varies. Connecting and sending keep 2 seconds, so a
                    // short answer limit ends a held login at the waiting stage and not while it
                    // connects.
                    options.timeouts = HttpTimeouts{.connect = 2000ms, .send = 2000ms, .receive = limit};
                    co_return std::make_shared<XtreamClient>(options);
                };
                // The refresher is handed `*db`, which gives it no share in the database. The
                // deleter holds that share instead, so the database outlives the refresher: the
                // delete runs first and the captured pointer is released after it.
                return std::shared_ptr<AccountRefresher>(
                    new AccountRefresher(*db, std::move(clients), [] { return kAccountNow; }),
                    [db](AccountRefresher *r) { delete r; });
            }));
        }
        // Replaced in every window, not only when limits are given, so that the addresses and the
        // clock below are fixed for all tests. The answer limit above does not reach this check:
        // its clients come from the pool.
        overrides.push_back(connectionCheckProvider().overrideWith([limits = o.checkLimits](ProviderRef &ref) {
            ConnectionCheck::Options options;
            options.limits = limits;
            // A device on a network, whatever this machine has.
            options.addresses = [] { return QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.10"))}; };
            // Returns the same instant at each call, so any difference between two readings is
            // zero. That is why a finished check shows "0.0 s" and why the screenshots do not vary
            // with the machine's speed.
            options.clock = [] { return std::chrono::steady_clock::time_point{}; };
            return std::make_shared<ConnectionCheck>(ref.read(catalogReaderProvider()),
                                                     ref.read(xtreamClientPoolProvider()),
                                                     ref.read(playlistProberProvider()), options);
        }));
        // The stored locale keeps its own quotation marks: the language en is written as "en" with
        // the quotes, as a JSON string would be.
        ui = std::make_unique<UiHarness>(test::UiHarnessOptions{
            .formFactor = o.form,
            .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(o.language))}},
            .now = kAccountNow,
            .location = QStringLiteral("/playlists"),
            .overrides = std::move(overrides)});
        // The size is set after the harness has made its window, and the layout follows only once
        // things settle; a probe taken before that could still see the old width.
        ui->window()->resize(o.pageWidth, 800);
        settle();
    }

    // Hands out a plain reference, which relies on the container inside `ui` keeping the database.
    // Do not hold it beyond the window.
    CatalogDatabase &db() const { return *ui->container().read(catalogDatabaseProvider()); }
    // Adds an Xtream playlist whose login matches the fake provider's own, so it succeeds unless a
    // fault is set. Leaving out the account gives a playlist with nothing stored, and another base
    // URL sends its requests elsewhere. Returns what the insert returns, the id the pages are
    // opened with.
    qint64 addXtream(const QString &name, std::optional<AccountInfo> account = std::nullopt, bool blocked = false,
                     std::optional<QString> baseUrl = std::nullopt)
    {
        Playlist p;
        // The running number keeps two playlists of the same name apart. "Harbor TV" as the first
        // playlist of a window gives 9 * 1000 + 1, so acc-9001.
        p.uid = QStringLiteral("acc-%1").arg(name.size() * 1000 + int(++serial));
        p.kind = PlaylistKind::xtream;
        p.name = name;
        p.baseUrl = baseUrl.value_or(provider.baseUrl());
        p.username = provider.options().username;
        p.account = std::move(account);
        p.authBlocked = blocked;
        // The key is made from the playlist itself, so this comes after its fields are set. It
        // also comes before the insert, so whatever reacts to the new row finds the password in
        // place.
        secure->entries[passwordKeyOf(p)] = provider.options().password;
        PlaylistsDao dao(db());
        return runTask(dao.insertPlaylist(p));
    }
    // Adds a playlist backed by a real file in the harness's data folder, with no login and no
    // address of the provider.
    qint64 addM3uFile(const QString &name)
    {
        const QString path = ui->dataFolder() + QStringLiteral("/list-%1.m3u").arg(++serial);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // A single entry is enough for the playlist check to read "OK". Its address is on the
        // loopback, so the list names no outside host.
        file.write("#EXTM3U\n#EXTINF:-1,News\nhttp://127.0.0.1:9/news.ts\n");
        // Closed before the playlist is stored, so the bytes are on disk before anything can read
        // the path.
        file.close();
        Playlist p;
        // The counter moves on twice per file: the first playlist of a window uses list-1.m3u and
        // the uid m3u-2.
        p.uid = QStringLiteral("m3u-%1").arg(++serial);
        p.kind = PlaylistKind::m3uFile;
        p.name = name;
        p.m3uFilePath = path;
        PlaylistsDao dao(db());
        return runTask(dao.insertPlaylist(p));
    }
    void activate(qint64 id)
    {
        // Goes through the DAO, so an open page that follows the active playlist hears of the
        // change. Settling afterwards lets it show the new one before the test looks.
        PlaylistsDao dao(db());
        runTask(dao.setActivePlaylist(id));
        settle();
    }
    // A stored live catalog of `channels` items.
    void storeCatalog(qint64 id, qint64 channels)
    {
        // The section rows must exist first: the UPDATE below changes nothing if there is no live
        // row for this playlist.
        SectionsDao sections(db());
        runTask(sections.ensureSections(id));
        // A generation is begun and flipped at once with no channels written into it, which makes
        // the live section count as stored at the fixed time.
        const qint64 gen = runTask(sections.beginGeneration(id, Section::live));
        runTask(sections.flipSection(id, Section::live, gen, kAccountNow));
        // Writes only the count, straight into the section row. A catalog of 12,345 channels thus
        // costs one statement, but anything that reads the channels themselves would find none.
        runTask(db().execute(
            QStringLiteral("UPDATE playlist_sections SET item_count = ? WHERE playlist_id = ? AND section = 'live'"),
            {channels, id}));
    }
    void open(const QString &location)
    {
        // Pushes on top of the present location instead of replacing it, so an Escape afterwards
        // leads back to where the test was.
        ui->router().pushLocation(location);
        settle();
    }
    void settle() { ui->settleWatches(); }
    UiProbe probe() const { return UiProbe(ui->window()); }
    // Gives an empty string both when the item is missing and when it has no text. Comparing with
    // an empty string therefore does not prove that the item is there.
    QString text(const char *key) const
    {
        const UiProbe p = probe();
        const auto *item = p.find(QString::fromLatin1(key));
        return item && item->text ? *item->text : QString();
    }
    bool isShown(const char *key) const { return shown(probe(), key); }
    QString focus() const { return probe().focusKey(); }
    // Sends the whole script and settles once at the end. A test that needs the focus after each
    // key has to send the keys one at a time.
    void keys(const char *script)
    {
        KeyScript(ui->window()).send(QString::fromLatin1(script));
        settle();
    }
    // Places the focus directly, without the arrows, so it says nothing about whether the user
    // could get there. The ASSERT leaves only this helper: a missing key marks the test as failed,
    // but the test goes on.
    void focusOn(const char *key)
    {
        QQuickItem *item = probe().item(QString::fromLatin1(key));
        ASSERT_TRUE(item) << key;
        item->forceActiveFocus();
        settle();
    }
    // Waits until the item is shown and then settles even after a timeout, so the focus and texts
    // read next belong to a finished update. The caller has to assert the result.
    bool waitFor(const char *key)
    {
        const bool ok = test::waitUntil([&] { return isShown(key); });
        settle();
        return ok;
    }
    // Counts login requests only, under the same key the tests use to put a fault on the login.
    // The provider's other API requests do not add to it.
    int logins() const { return provider.apiRequestCount(QString()); }
    // Finds the page's controller through the QML item that is shown now, or null when the page is
    // not open. It is looked up afresh at each call because a closed and reopened page has a new
    // item, so do not keep the pointer across an Escape.
    PlaylistDetailsPage *account() const
    {
        QQuickItem *page = probe().item(QStringLiteral("account-screen"));
        return page ? qobject_cast<PlaylistDetailsPage *>(page->property("controller").value<QObject *>()) : nullptr;
    }
    // The same lookup for the connection check page, with null when it is closed. Conditions that
    // are polled while the page opens have to test for that.
    ConnectionCheckPage *check() const
    {
        QQuickItem *page = probe().item(QStringLiteral("connection-check-screen"));
        return page ? qobject_cast<ConnectionCheckPage *>(page->property("controller").value<QObject *>()) : nullptr;
    }
    QString shot(const QString &name) const { return test::saveScreenshot(ui->window(), name); }
    // The harness gathers warnings from the start of the window, so one call at the end of a test
    // covers everything before it.
    void expectNoWarnings() const { EXPECT_TRUE(ui->warnings().isEmpty()) << ui->warnings().join('\n').toStdString(); }

    // Shared by the uids and the file names of one window. Each test has its own window, so the
    // numbers start again there.
    unsigned serial = 0;
};

// Account details as an earlier refresh would have stored them. The 1 of 3 connections differ on
// purpose from the 0 of 2 the fake provider answers with, so a test can tell kept details from
// fresh ones.
AccountInfo storedAccount(const char *status, UtcMicros expires)
{
    AccountInfo a;
    a.status = QString::fromLatin1(status);
    a.expDate = expires;
    a.activeConnections = 1;
    a.maxConnections = 3;
    a.createdAt = kAccountNow - 400 * 24h;
    // The spaces around the name are intended: the page is expected to show "Europe/Lisbon"
    // without them.
    a.serverTimezone = QStringLiteral(" Europe/Lisbon ");
    a.fetchedAt = kAccountNow - 3h;
    return a;
}

QString accountPageOf(qint64 id) { return accountLocation(id); }

// ---------------------------------------------------------------------------

TEST(AccountScreen, NothingStoredShowsSkeletonsAndRefreshesOncePerOpening)
{
    AccountWindow w;
    // No account is passed, which is the state that makes the page refresh by itself when it
    // opens.
    const qint64 id = w.addXtream(QStringLiteral("Harbor TV"));
    // The provider holds its answer: the page waits on its skeletons.
    w.provider.setFault(QString(), FakeFault::neverRespond);
    w.open(accountPageOf(id));
    // The request must have reached the provider before the page is probed. Otherwise the
    // skeletons seen could be those from before the refresh began.
    ASSERT_TRUE(w.provider.server().waitForRequests(QStringLiteral("/player_api.php"), 1));
    w.settle();
    UiProbe waiting = w.probe();
    for (const char *key : {"account-skeleton-0", "account-skeleton-3", "account-status", "account-check"})
        EXPECT_TRUE(shown(waiting, key)) << key << test::dump(waiting).toStdString().substr(0, 3000);
    // The skeletons have fixed sizes, 96 high and 16 apart. The gap is compared with a tolerance
    // of half a pixel because it is the difference of two laid out positions.
    EXPECT_EQ(must(waiting, "account-skeleton-2").rect.height(), 96);
    EXPECT_NEAR(must(waiting, "account-skeleton-1").rect.top() - must(waiting, "account-skeleton-0").rect.bottom(), 16,
                0.5);
    ASSERT_TRUE(w.account());
    EXPECT_TRUE(w.account()->refreshing());
    EXPECT_EQ(w.account()->refreshLabel(), QStringLiteral("Refreshing…"));
    EXPECT_EQ(w.text("account-header-title"), QStringLiteral("Account"));
    {
        const QFont font = w.probe().item(QStringLiteral("account-header-title"))->property("font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), 22) << "the large title's size";
        EXPECT_TRUE(font.bold());
    }
    EXPECT_EQ(w.text("account-header-subtitle"), QStringLiteral("Harbor TV"));
    // Counted while the page is still waiting: one opening has sent one login, however often the
    // page was updated meanwhile.
    EXPECT_EQ(w.logins(), 1);

    // Closed while it waits: the refresh is cancelled with the page.
    w.keys("Escape");
    EXPECT_EQ(w.ui->router().location(), QStringLiteral("/playlists"));
    // The provider never answers, so the connection can only end from the client's side. Reaching
    // zero shows that closing the page dropped the request.
    ASSERT_TRUE(test::waitUntil([&] { return w.provider.server().openConnections() == 0; }))
        << "the held login was dropped";

    // Opened again with an answering provider: one login, the account stored.
    w.provider.clearFaults();
    // The fault is cleared before the page opens, because the automatic refresh starts with the
    // opening and would otherwise be held again.
    w.open(accountPageOf(id));
    ASSERT_TRUE(w.waitFor("account-connections"));
    // Two logins in all: the one that was held and dropped, and the one of this opening.
    EXPECT_EQ(w.logins(), 2);
    EXPECT_EQ(w.text("account-status-label"), QStringLiteral("Active"));
    EXPECT_EQ(w.text("account-status-updated"), QStringLiteral("Updated just now"));
    // U+2066 and U+2069 isolate the value as left to right text, so "0 / 2" keeps its order inside
    // an Arabic sentence as well. The numbers are the provider's answer, not a stored account.
    EXPECT_EQ(w.text("account-connections-value"), QStringLiteral("\u20660 / 2\u2069"));
    EXPECT_EQ(w.text("account-time-zone-value"), QStringLiteral("\u2066UTC\u2069"));
    {
        // Each tile's icon in its tone's soft colour: the tone 35 % of the
        // way to #1E1630.
        const auto soft = [](QRgb tone) {
            // Each channel moves 35 % of the way to the ink. For 0x8B5CFF the red is 139 + (30 -
            // 139) * 0.35 = 100.85, the green 67.5 and the blue 182.55.
            const QColor c(tone), ink(0x1E, 0x16, 0x30);
            const auto mix = [](int a, int b) { return a + (b - a) * 0.35; };
            // The mixed channels stay fractions until QColor stores them. Rounding can still
            // differ by one step from the drawn colour, hence the tolerance of 1 in the
            // comparisons.
            return QColor::fromRgbF(mix(c.red(), ink.red()) / 255, mix(c.green(), ink.green()) / 255,
                                    mix(c.blue(), ink.blue()) / 255);
        };
        const struct {
            const char *tile;
            QRgb tone;
        } tones[] = {{"account-expires", 0x8B5CFF},
                     {"account-connections", 0xFF5A5F},
                     {"account-created", 0x3D6BFF},
                     {"account-time-zone", 0x19C79A}};
        const UiProbe probe = w.probe();
        for (const auto &t : tones) {
            QQuickItem *icon = probe.item(QString::fromLatin1(t.tile) + QStringLiteral("-badge-icon"));
            ASSERT_TRUE(icon) << t.tile;
            const QColor drawn = icon->property("color").value<QColor>();
            const QColor expected = soft(t.tone);
            EXPECT_NEAR(drawn.red(), expected.red(), 1) << t.tile;
            EXPECT_NEAR(drawn.green(), expected.green(), 1) << t.tile;
            EXPECT_NEAR(drawn.blue(), expected.blue(), 1) << t.tile;
        }
    }
    EXPECT_FALSE(w.isShown("account-skeleton-0"));
    // With the account stored and nothing wrong, the focus rests on Refresh. Other tests press
    // Return right after opening and rely on this.
    EXPECT_EQ(w.focus(), QStringLiteral("account-refresh"));

    // And once more, the account stored: no refresh of its own.
    w.keys("Escape");
    w.open(accountPageOf(id));
    ASSERT_TRUE(w.waitFor("account-connections"));
    // One more round before counting, so that a refresh the page should not have started would
    // have had time to send its login.
    w.settle();
    EXPECT_EQ(w.logins(), 2);
    EXPECT_FALSE(w.account()->refreshing());
    w.expectNoWarnings();
}

// The playlist has no stored account, which alone would start the automatic refresh. It is also
// marked as blocked, and that has to win: the page asks for a new login and sends nothing.
TEST(AccountScreen, ARefusedLoginOffersOnlyTheWayToChangeIt)
{
    AccountWindow w;
    const qint64 id = w.addXtream(QStringLiteral("Old panel"), std::nullopt, true);
    w.open(accountPageOf(id));
    ASSERT_TRUE(w.waitFor("account-notice-refused"));
    EXPECT_EQ(w.text("account-status-label"), QStringLiteral("Login refused"));
    EXPECT_EQ(w.text("account-notice-refused-title"), QStringLiteral("Login refused"));
    EXPECT_FALSE(w.isShown("account-refresh"));
    // With Refresh hidden, the focus has to fall on the one action that can help, so a remote
    // control user is not left without a focused button.
    EXPECT_EQ(w.focus(), QStringLiteral("account-change-login"));
    EXPECT_TRUE(w.isShown("account-skeleton-0")) << "no stored account";
    w.settle();
    EXPECT_EQ(w.provider.apiRequestCount(), 0) << "a blocked login is not tried by itself";
    w.expectNoWarnings();
}

// The stored status still says "Active" but the expiry lies an hour before the fixed clock. The
// page has to go by the date, and must do so from stored details alone, without a login.
TEST(AccountScreen, AnActiveAccountPastItsExpiryIsExpired)
{
    AccountWindow w;
    const qint64 id = w.addXtream(QStringLiteral("Lisbon"), storedAccount("Active", kAccountNow - 1h));
    w.open(accountPageOf(id));
    ASSERT_TRUE(w.waitFor("account-notice-expired"));
    EXPECT_EQ(w.text("account-status-label"), QStringLiteral("Expired"));
    EXPECT_EQ(w.text("account-notice-expired-title"), QStringLiteral("This account has expired"));
    EXPECT_EQ(w.focus(), QStringLiteral("account-pick-another"));
    EXPECT_TRUE(w.isShown("account-refresh"));
    EXPECT_EQ(w.text("account-connections-value"), QStringLiteral("\u20661 / 3\u2069"));
    EXPECT_EQ(w.text("account-time-zone-value"), QStringLiteral("\u2066Europe/Lisbon\u2069"));
    // Presses the focused "pick another" action, which leads to the list of playlists.
    w.keys("Return");
    EXPECT_EQ(w.ui->router().location(), QStringLiteral("/playlists"));
    // Nothing is left to go back to, so Back from the list cannot bring up the expired account
    // again.
    EXPECT_FALSE(w.ui->router().canPop()) << "the location was replaced";
    EXPECT_EQ(w.logins(), 0);
    w.expectNoWarnings();
}

// Each row opens a fresh window with its own age. 30 seconds still counts as now, and 90 minutes
// shows as 1 h because the hours are rounded down.
TEST(AccountScreen, TheAgeOfTheStoredDetails)
{
    const struct {
        std::chrono::seconds age;
        const char *text;
    } rows[] = {{30s, "Updated just now"}, {90min, "Updated 1 h ago"}};
    for (const auto &row : rows) {
        AccountWindow w;
        AccountInfo a = storedAccount("Active", kAccountNow + 30 * 24h);
        // Replaces the 3 hours that storedAccount sets; the expiry 30 days ahead keeps the expired
        // notice out of the way.
        a.fetchedAt = kAccountNow - row.age;
        a.isTrial = true;
        const qint64 id = w.addXtream(QStringLiteral("Harbor"), a);
        w.open(accountPageOf(id));
        ASSERT_TRUE(w.waitFor("account-status-updated"));
        EXPECT_EQ(w.text("account-status-updated"), QString::fromUtf8(row.text));
        EXPECT_EQ(w.text("account-status-trial-label"), QStringLiteral("Trial"));
    }
}

// A refresh that fails must not take away what is already known. The login is held until the 400
// ms answer limit ends it, and the page then adds a notice while the stored status and connections
// stay.
TEST(AccountScreen, AProviderThatNeverAnswersKeepsTheStoredDetails)
{
    AccountWindow w({.answerLimit = 400ms});
    const qint64 id = w.addXtream(QStringLiteral("Harbor"), storedAccount("Active", kAccountNow + 24h));
    w.provider.setFault(QString(), FakeFault::neverRespond);
    w.open(accountPageOf(id));
    ASSERT_TRUE(w.waitFor("account-refresh"));
    EXPECT_EQ(w.focus(), QStringLiteral("account-refresh"));
    // The refresh is started by hand: with an account stored, the page does not start one when it
    // opens.
    w.keys("Return");
    EXPECT_EQ(w.account()->refreshLabel(), QStringLiteral("Refreshing…"));
    ASSERT_TRUE(w.waitFor("account-notice-network"));
    EXPECT_EQ(w.text("account-notice-network-title"), QStringLiteral("Could not reach the provider"));
    EXPECT_EQ(w.text("account-notice-network-message"), QStringLiteral("Showing the details saved on this device."));
    // Still the stored 1 of 3. The provider's own numbers would be 0 of 2, so this cannot come
    // from an answer.
    EXPECT_EQ(w.text("account-connections-value"), QStringLiteral("\u20661 / 3\u2069"));
    EXPECT_EQ(w.text("account-status-label"), QStringLiteral("Active"));
    EXPECT_FALSE(w.account()->refreshing());
    w.expectNoWarnings();
}

TEST(AccountScreen, TwoQuickPressesRunOneRefresh)
{
    AccountWindow w;
    const qint64 id = w.addXtream(QStringLiteral("Harbor"), storedAccount("Active", kAccountNow + 24h));
    // The provider holds the login: the second press meets the first refresh.
    w.provider.setFault(QString(), FakeFault::neverRespond);
    w.open(accountPageOf(id));
    ASSERT_TRUE(w.waitFor("account-refresh"));
    ASSERT_EQ(w.focus(), QStringLiteral("account-refresh"));
    // Sent straight to the window and not through keys(), so that both presses go out in one
    // script before the test settles.
    KeyScript(w.ui->window()).send(QStringLiteral("Return Return"));
    // Pressed straight from the controller too, while its refresh runs.
    w.account()->refresh();
    ASSERT_TRUE(w.provider.server().waitForRequests(QStringLiteral("/player_api.php"), 1));
    // Several rounds give a second login the time to arrive, so the count of one below is not
    // merely taken too early.
    for (int i = 0; i < 3; ++i)
        w.settle();
    EXPECT_EQ(w.logins(), 1);
    EXPECT_TRUE(w.account()->refreshing());
    QQuickItem *refresh = w.probe().item(QStringLiteral("account-refresh"));
    ASSERT_TRUE(refresh);
    // The disabled button stops a press, while the direct refresh() call above shows that the
    // controller refuses a second run on its own as well.
    EXPECT_FALSE(refresh->isEnabled()) << "disabled while it runs";
    // Leaving the page cancels the held refresh, and waiting for the connection to close lets the
    // test end with no request still open.
    w.keys("Escape");
    ASSERT_TRUE(test::waitUntil([&] { return w.provider.server().openConnections() == 0; }));
}

// The refusal comes from the provider during a refresh, not from a stored flag. The path is
// refresh, refusal, edit form, successful check and back to the account page, where the problem
// has to be gone.
TEST(AccountScreen, ALoginChangedInTheEditFormClearsTheRefusal)
{
    AccountWindow w;
    const qint64 id = w.addXtream(QStringLiteral("Harbor"), storedAccount("Active", kAccountNow + 24h));
    w.provider.setFault(QString(), FakeFault::authRejected);
    w.open(accountPageOf(id));
    ASSERT_TRUE(w.waitFor("account-refresh"));
    w.keys("Return");
    ASSERT_TRUE(w.waitFor("account-notice-refused"));
    EXPECT_EQ(w.account()->problem(), AccountProblem::loginRefused);
    EXPECT_EQ(w.focus(), QStringLiteral("account-change-login"));

    // The form is saved with nothing typed into it. What changes is the provider, which now
    // accepts the same login.
    w.provider.clearFaults();
    w.keys("Return");
    EXPECT_EQ(w.ui->router().location(), playlistEditLocation(id));
    ASSERT_TRUE(w.waitFor("playlists-check-save"));
    // The focus is set directly, since the order of the fields in the form is not what this test
    // is about.
    w.focusOn("playlists-check-save");
    w.keys("Return");
    // The form returns to the account page only after its own check of the login has ended, so the
    // location is waited for and not read at once.
    ASSERT_TRUE(test::waitUntil([&] { return w.ui->router().location() == accountPageOf(id); }));
    ASSERT_TRUE(w.waitFor("account-refresh"));
    EXPECT_EQ(w.account()->problem(), AccountProblem::none);
    EXPECT_FALSE(w.isShown("account-notice-refused"));
    EXPECT_EQ(w.text("account-status-label"), QStringLiteral("Active"));
    w.expectNoWarnings();
}

TEST(AccountScreen, AnM3uPlaylistNoPlaylistAndOneDeletedWhileShown)
{
    AccountWindow w;
    // The file playlist is not made active. That is why "/account" without an id further down
    // finds no playlist at all.
    const qint64 m3u = w.addM3uFile(QStringLiteral("Kitchen file"));
    w.open(accountPageOf(m3u));
    ASSERT_TRUE(w.waitFor("account-m3u"));
    EXPECT_EQ(w.text("account-m3u-title"), QStringLiteral("Account details are only available for Xtream logins"));
    EXPECT_EQ(w.focus(), QStringLiteral("account-m3u-action"));
    w.keys("Return");
    // The only action offered for a playlist file is the connection check, which works without a
    // login.
    EXPECT_EQ(w.ui->router().location(), accountCheckRoute(m3u));
    w.keys("Escape");
    EXPECT_EQ(w.focus(), QStringLiteral("account-m3u-action")) << "Back returns to what opened the check";

    // Deleted elsewhere while shown.
    runTask(w.db().execute(QStringLiteral("DELETE FROM playlists WHERE id = ?"), {m3u}));
    // The DELETE above is plain SQL, so the test announces the changed table itself. Without this
    // the page would have no reason to read again and would keep showing the deleted playlist.
    w.db().notifyTableUpdates({TableUpdate{TableId::playlists}});
    ASSERT_TRUE(w.waitFor("account-empty"));
    EXPECT_EQ(w.text("account-empty-title"), QStringLiteral("No playlist yet"));
    EXPECT_EQ(w.text("account-header-subtitle"), QString());
    w.keys("Escape");

    // No id and no active playlist.
    w.open(QStringLiteral("/account"));
    ASSERT_TRUE(w.waitFor("account-empty"));
    // With nothing to show, the focused action leads to adding a playlist.
    EXPECT_EQ(w.focus(), QStringLiteral("account-empty-action"));
    w.keys("Return");
    EXPECT_EQ(w.ui->router().location(), QStringLiteral("/playlists/add"));
    w.expectNoWarnings();
}

// Renaming the table makes the next read fail with a real database error. The notification then
// causes that read while the page is open.
TEST(AccountScreen, AFailedReadOfThePlaylistOffersRetry)
{
    AccountWindow w;
    const qint64 id = w.addXtream(QStringLiteral("Harbor"), storedAccount("Active", kAccountNow + 24h));
    w.open(accountPageOf(id));
    // The first read has to succeed before the table goes, so the error seen later belongs to the
    // second read and replaces a page that was already filled.
    ASSERT_TRUE(w.waitFor("account-status"));
    runTask(w.db().execute(QStringLiteral("ALTER TABLE playlists RENAME TO playlists_gone")));
    w.db().notifyTableUpdates({TableUpdate{TableId::playlists}});
    ASSERT_TRUE(w.waitFor("account-error"));
    EXPECT_EQ(w.focus(), QStringLiteral("account-error-action"));
    // The table comes back without any notification, so only the Return on the retry action can
    // make the page read again.
    runTask(w.db().execute(QStringLiteral("ALTER TABLE playlists_gone RENAME TO playlists")));
    w.keys("Return");
    ASSERT_TRUE(w.waitFor("account-status"));
    EXPECT_EQ(w.text("account-status-label"), QStringLiteral("Active"));
    w.expectNoWarnings();
}

// The page is opened without an id and stays open while the active playlist changes from an Xtream
// login to a file. Both the subtitle and the kind of content have to follow.
TEST(AccountScreen, WithoutAnIdThePageFollowsTheActivePlaylist)
{
    AccountWindow w;
    const qint64 first = w.addXtream(QStringLiteral("First"), storedAccount("Active", kAccountNow + 24h));
    const qint64 second = w.addM3uFile(QStringLiteral("Second"));
    w.activate(first);
    w.open(QStringLiteral("/account"));
    ASSERT_TRUE(w.waitFor("account-status"));
    EXPECT_EQ(w.text("account-header-subtitle"), QStringLiteral("First"));
    w.activate(second);
    ASSERT_TRUE(w.waitFor("account-m3u"));
    EXPECT_EQ(w.text("account-header-subtitle"), QStringLiteral("Second"));
}

// Every focus the arrows reach from the initial one.
std::set<QString> accountArrowsReach(AccountWindow &w)
{
    // Starts with the focus the page chose itself, which the arrows may never come back to.
    std::set<QString> reached{w.focus()};
    // The walks mix all four directions because the same actions lie below each other in one
    // layout and in two columns in the other. A walk that is enough at 839 may miss some at 840.
    for (const char *script : {"Down Down Down Down Down", "Up Up Up Up Up", "Right Right", "Left Left",
                               "Down Down Down Down", "Right", "Up Up Up Up", "Left", "Down Down"}) {
        // The script is cut into single keys so that each stop on the way is recorded, not just
        // the one where the walk ends.
        for (const QString &key : QString::fromLatin1(script).split(QLatin1Char(' '))) {
            w.keys(key.toLatin1().constData());
            reached.insert(w.focus());
        }
    }
    return reached;
}

// 839 is the last width with one column and 840 the first with two. The account is expired so that
// the notice and its "pick another" action are part of both layouts.
TEST(AccountScreen, BothLayoutsEitherSideOf840WithEveryActionInReach)
{
    for (const int width : {839, 840}) {
        SCOPED_TRACE(width);
        AccountWindow w({.pageWidth = width});
        const qint64 id = w.addXtream(QStringLiteral("Harbor"), storedAccount("Active", kAccountNow - 1h));
        w.open(accountPageOf(id));
        ASSERT_TRUE(w.waitFor("account-notice-expired"));
        UiProbe probe = w.probe();
        // Has to hold before the rest makes sense: the branch below is chosen by the width asked
        // for, so the page must really have that width.
        ASSERT_EQ(must(probe, "account-screen").rect.width(), width);
        const QRectF status = must(probe, "account-status").rect;
        const QRectF notice = must(probe, "account-notice-expired").rect;
        const QRectF details = must(probe, "account-details").rect;
        const QRectF actions = must(probe, "account-actions").rect;
        const QRectF changeLogin = must(probe, "account-change-login").rect;
        if (width >= 840) {
            // The status column keeps its 340 whatever the window's width, and the notice and
            // details take the other column.
            EXPECT_EQ(status.width(), 340);
            EXPECT_NEAR(notice.left() - status.right(), 24, 0.5) << "two columns 24 apart";
            EXPECT_NEAR(status.top(), notice.top(), 0.5);
            EXPECT_LT(actions.top(), details.bottom()) << "the actions under the status card";
            EXPECT_NEAR(actions.top() - status.bottom(), 16, 0.5);
            EXPECT_NEAR(details.top() - notice.bottom(), 16, 0.5);
            // Two columns of details from 416.
            EXPECT_NEAR(must(probe, "account-connections").rect.top(), must(probe, "account-expires").rect.top(), 0.5);
        } else {
            // One column uses the page's width less 32, so 807 at 839.
            EXPECT_NEAR(status.width(), width - 32, 0.5);
            EXPECT_LT(notice.bottom(), status.top()) << "notices first";
            EXPECT_LT(status.bottom(), details.top());
            EXPECT_GT(actions.top(), details.bottom()) << "the actions last";
        }
        EXPECT_GT(changeLogin.height(), 47);
        // Runs after the positions have been read. It moves the focus but does not change the
        // probe, which was taken before the walk.
        const std::set<QString> reached = accountArrowsReach(w);
        for (const char *key : {"account-pick-another", "account-refresh", "account-check", "account-change-login"})
            EXPECT_TRUE(reached.contains(QString::fromLatin1(key))) << key;
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        w.expectNoWarnings();
    }
}

// Each page is opened with the focus on a known item, and each Escape has to put it back there:
// first on the check button, then on the playlist's card in the list.
TEST(AccountScreen, BackReturnsTheFocusToWhatOpenedEachPage)
{
    AccountWindow w;
    const qint64 id = w.addXtream(QStringLiteral("Harbor"), storedAccount("Active", kAccountNow + 24h));
    // The card appears only once the list has noticed the new row, so it is waited for before it
    // can take the focus.
    ASSERT_TRUE(w.waitFor("playlist-card-1"));
    w.focusOn("playlist-card-1");
    w.open(accountPageOf(id));
    ASSERT_TRUE(w.waitFor("account-check"));
    w.focusOn("account-check");
    w.keys("Return");
    EXPECT_EQ(w.ui->router().location(), accountCheckRoute(id));
    ASSERT_TRUE(w.waitFor("connection-check-run-again"));
    w.keys("Escape");
    EXPECT_EQ(w.ui->router().location(), accountPageOf(id));
    EXPECT_EQ(w.focus(), QStringLiteral("account-check"));
    w.keys("Escape");
    EXPECT_EQ(w.ui->router().location(), QStringLiteral("/playlists"));
    EXPECT_EQ(w.focus(), QStringLiteral("playlist-card-1"));
}

// ---------------------------------------------------------------------------

QString checkChipOf(const AccountWindow &w, const char *item)
{
    // "api" becomes connection-check-status-api-label. The joined string is a temporary that lives
    // to the end of the statement, so its characters stay valid during the lookup.
    return w.text((std::string("connection-check-status-") + item + "-label").c_str());
}

// A run counts as finished when nothing is running and all five results are in. Both are needed: a
// page that has not started yet is not running either, but has no results. With no page open it is
// false, so it can be polled while one opens.
bool checkPageFinished(const AccountWindow &w)
{
    ConnectionCheckPage *c = w.check();
    return c && !c->running() && c->results().size() == 5;
}

TEST(ConnectionCheckPage, AnM3uFileNeedsNoProviderApiAndChecksTheStoredFile)
{
    AccountWindow w;
    const qint64 id = w.addM3uFile(QStringLiteral("Kitchen file"));
    w.open(accountCheckRoute(id));
    ASSERT_TRUE(test::waitUntil([&] { return checkPageFinished(w); }));
    w.settle();
    // A file has no provider API to ask, so the check is skipped rather than failed.
    EXPECT_EQ(checkChipOf(w, "api"), QStringLiteral("Skipped"));
    EXPECT_EQ(w.text("connection-check-detail-api"), QStringLiteral("Not needed for a playlist file"));
    EXPECT_FALSE(w.isShown("connection-check-time-api")) << "a skipped check shows no time";
    EXPECT_EQ(checkChipOf(w, "playlist"), QStringLiteral("OK"));
    EXPECT_EQ(w.text("connection-check-time-playlist"), QStringLiteral("\u20660.0 s\u2069"));
    // Nothing stored yet and no pictures.
    EXPECT_EQ(checkChipOf(w, "images"), QStringLiteral("Skipped"));
    EXPECT_EQ(w.text("connection-check-detail-images"), QStringLiteral("No pictures in this playlist"));
    EXPECT_FALSE(w.isShown("connection-check-time-images"));
    // No catalog was stored for this playlist, which makes this the one failed row. The two
    // skipped rows do not count, so the summary says 1.
    EXPECT_EQ(checkChipOf(w, "catalog"), QStringLiteral("Failed"));
    EXPECT_EQ(w.text("connection-check-detail-catalog"), QStringLiteral("No channels stored yet"));
    EXPECT_EQ(w.text("connection-check-summary-title"), QStringLiteral("1 check needs attention"));
    EXPECT_EQ(w.text("connection-check-header-subtitle"), QStringLiteral("Kitchen file"));
    EXPECT_EQ(w.provider.apiRequestCount(), 0);
    w.expectNoWarnings();
}

TEST(ConnectionCheckPage, AnApiThatNeverAnswersTimesOutAndIsCounted)
{
    // Only the API check gets a short limit; the other four keep their own. The time out therefore
    // comes from this check alone.
    AccountWindow w({.checkLimits = {{CheckItem::api, 300ms}}});
    const qint64 id = w.addXtream(QStringLiteral("Harbor"), storedAccount("Active", kAccountNow + 24h));
    // A stored catalog lets the catalog row pass, so the summary's count of 1 can only be the
    // check that timed out.
    w.storeCatalog(id, 12345);
    // The login is the provider's API check.
    w.provider.setFault(QString(), FakeFault::neverRespond);
    w.open(accountCheckRoute(id));
    ASSERT_TRUE(test::waitUntil([&] { return checkPageFinished(w); }));
    w.settle();
    EXPECT_EQ(checkChipOf(w, "api"), QStringLiteral("Timed out"));
    EXPECT_EQ(w.text("connection-check-detail-api"), QStringLiteral("No answer in time"));
    EXPECT_EQ(checkChipOf(w, "internet"), QStringLiteral("OK"));
    EXPECT_EQ(checkChipOf(w, "playlist"), QStringLiteral("OK"));
    EXPECT_EQ(checkChipOf(w, "catalog"), QStringLiteral("OK"));
    // The stored count of 12345 is shown with the language's grouping, and each number is isolated
    // by itself so that it keeps its place in right to left text.
    EXPECT_EQ(w.text("connection-check-detail-catalog"),
              QStringLiteral("\u206612,345\u2069 channels · \u20660\u2069 movies · \u20660\u2069 series"));
    EXPECT_EQ(w.text("connection-check-summary-title"), QStringLiteral("1 check needs attention"));
    EXPECT_EQ(w.text("connection-check-summary-message"), QStringLiteral("See the items below for what to do next."));
    EXPECT_EQ(w.focus(), QStringLiteral("connection-check-run-again"));
    w.expectNoWarnings();
}

TEST(ConnectionCheckPage, RunAgainWaitsForTheRunThenStartsAfresh)
{
    AccountWindow w;
    const qint64 id = w.addXtream(QStringLiteral("Harbor"), storedAccount("Active", kAccountNow + 24h));
    w.storeCatalog(id, 40);
    // The login is held: the run goes on.
    w.provider.setFault(QString(), FakeFault::neverRespond);
    w.open(accountCheckRoute(id));
    // Two API requests have to be out before the count is taken further down. A request of the
    // same run arriving late would otherwise look like a new run.
    ASSERT_TRUE(w.provider.server().waitForRequests(QStringLiteral("/player_api.php"), 2));
    w.settle();
    ASSERT_TRUE(w.check());
    EXPECT_TRUE(w.check()->running());
    EXPECT_EQ(checkChipOf(w, "api"), QStringLiteral("Checking…"));
    EXPECT_EQ(w.text("connection-check-summary-title"), QStringLiteral("Checking…"));
    QQuickItem *runAgain = w.probe().item(QStringLiteral("connection-check-run-again"));
    ASSERT_TRUE(runAgain);
    EXPECT_FALSE(runAgain->isEnabled()) << "disabled while running";
    // Compared after both a key press and a direct call of runAgain(), so neither the button nor
    // the controller may start a second run.
    const int before = w.provider.apiRequestCount();
    w.focusOn("connection-check-run-again");
    w.keys("Return");
    w.check()->runAgain();
    EXPECT_EQ(w.provider.apiRequestCount(), before) << "nothing new while running";

    // Back, and a page where the provider answers: every row starts again.
    w.keys("Escape");
    w.provider.clearFaults();
    w.open(accountCheckRoute(id));
    ASSERT_TRUE(test::waitUntil([&] { return checkPageFinished(w); }));
    w.settle();
    EXPECT_EQ(w.text("connection-check-summary-title"), QStringLiteral("Everything looks good"));
    EXPECT_EQ(w.focus(), QStringLiteral("connection-check-run-again"));
    std::vector<QStringList> seen;
    // Connected before the press, so the very first change of the new run is recorded. By the time
    // the keys have settled, the rows may already show results.
    QObject::connect(w.check(), &ConnectionCheckPage::changed, w.check(), [&] {
        QStringList statuses;
        for (const QVariant &row : w.check()->rows())
            statuses << row.value<CheckRowView>().status;
        seen.push_back(statuses);
    });
    w.keys("Return");
    ASSERT_FALSE(seen.empty());
    // The first change has to bring back all five rows together. A row that kept its old result
    // would show up in this list.
    EXPECT_EQ(seen.front(), QStringList(5, QStringLiteral("running"))) << "every row back to Checking…";
    ASSERT_TRUE(test::waitUntil([&] { return checkPageFinished(w); }));
    w.expectNoWarnings();
}

TEST(ConnectionCheckPage, NoPlaylistStartsNothing)
{
    AccountWindow w;
    w.open(QStringLiteral("/account/check"));
    ASSERT_TRUE(w.waitFor("connection-check-empty"));
    EXPECT_EQ(w.text("connection-check-empty-title"), QStringLiteral("No playlist yet"));
    EXPECT_EQ(w.text("connection-check-empty-message"), QStringLiteral("Add a playlist to check its connection."));
    EXPECT_EQ(w.focus(), QStringLiteral("connection-check-empty-action"));
    // Counts at the server itself, so a request of another kind than the API would be noticed as
    // well.
    EXPECT_EQ(w.provider.server().requestCount(), 0);
    ASSERT_TRUE(w.check());
    EXPECT_TRUE(w.check()->results().empty());
    EXPECT_FALSE(w.check()->running());
}

// A run belongs to one playlist and one open page. It is cut off twice here, by a change of the
// active playlist and by Back, and both times the open connections at the provider show whether
// the requests really ended.
TEST(ConnectionCheckPage, AnActiveChangeOrBackDropsEveryRequest)
{
    AccountWindow w;
    const qint64 held = w.addXtream(QStringLiteral("Held"), storedAccount("Active", kAccountNow + 24h));
    const qint64 file = w.addM3uFile(QStringLiteral("File"));
    w.provider.setFault(QStringLiteral("*"), FakeFault::neverRespond);
    w.activate(held);
    w.open(QStringLiteral("/account/check"));
    ASSERT_TRUE(w.provider.server().waitForRequests(QStringLiteral("/player_api.php"), 2));
    // Waits for an open connection first. Without this, the wait for zero below could be met
    // before anything had been connected.
    ASSERT_TRUE(test::waitUntil([&] { return w.provider.server().openConnections() > 0; }));
    // The active playlist changes mid-run: the file is checked instead.
    w.activate(file);
    ASSERT_TRUE(test::waitUntil([&] { return w.provider.server().openConnections() == 0; }))
        << "the held requests were dropped";
    // The new run can finish although the provider still holds its answers, because the file's
    // checks do not depend on it.
    ASSERT_TRUE(test::waitUntil([&] { return checkPageFinished(w); }));
    w.settle();
    EXPECT_EQ(w.text("connection-check-header-subtitle"), QStringLiteral("File"));
    EXPECT_EQ(checkChipOf(w, "api"), QStringLiteral("Skipped"));

    // Back mid-run.
    w.activate(held);
    // An open connection shows that the run for the held playlist has begun again, so the Escape
    // that follows really falls in the middle of it.
    ASSERT_TRUE(test::waitUntil([&] { return w.provider.server().openConnections() > 0; }));
    EXPECT_TRUE(w.check()->running());
    w.keys("Escape");
    EXPECT_EQ(w.ui->router().location(), QStringLiteral("/playlists"));
    ASSERT_TRUE(test::waitUntil([&] { return w.provider.server().openConnections() == 0; }))
        << "leaving the page cancels the checks still running";
    w.expectNoWarnings();
}

// ---------------------------------------------------------------------------

struct AccountShotRun {
    const char *language;
    FormFactor form;
    // Ends the screenshot's name. The television run is in English too, and without the suffix its
    // pictures would overwrite those of the desktop.
    const char *suffix;
};
constexpr AccountShotRun kAccountShotRuns[] = {{"en", FormFactor::desktop, ""},
                                               {"fr", FormFactor::desktop, ""},
                                               {"ar", FormFactor::desktop, ""},
                                               {"en", FormFactor::tv, "-tv"}};

// Three desktop languages at two widths and the television at one, each in five states, make 35
// pictures. Besides taking them, each state is checked for layout lints and warnings, and the
// Arabic one for mirroring.
TEST(AccountScreen, ScreenshotsOfEachStateAtBothWidths)
{
    QStringList shots;
    for (const AccountShotRun &run : kAccountShotRuns) {
        for (const int width : {839, 840}) {
            // The television is pictured at 840 only; the pair of widths is there for the desktop
            // layouts.
            if (run.form == FormFactor::tv && width != 840)
                continue;
            for (const char *state : {"ok", "expired", "blocked", "unreachable", "m3u"}) {
                SCOPED_TRACE(std::string(run.language) + run.suffix + " " + std::to_string(width) + " " + state);
                AccountWindow w({.language = run.language, .pageWidth = width, .form = run.form});
                const QString which = QString::fromLatin1(state);
                AccountInfo account = storedAccount("Active", kAccountNow + 200 * 24h);
                // Only the "ok" state shows the trial label, so the pictures cover the page both
                // with and without it.
                account.isTrial = which == QStringLiteral("ok");
                const QString name = QLatin1String(run.language) == QLatin1String("ar") ? QStringLiteral("القمر")
                                                                                        : QStringLiteral("Harbor TV");
                qint64 id = 0;
                // A second provider that lives just long enough to be given an address. Once it is
                // destroyed, connecting there fails by itself, and no answer limit is needed to
                // reach the network notice.
                std::optional<FakeProvider> gone;
                if (which == QStringLiteral("m3u")) {
                    id = w.addM3uFile(name);
                } else if (which == QStringLiteral("expired")) {
                    id = w.addXtream(name, storedAccount("Active", kAccountNow - 2 * 24h));
                } else if (which == QStringLiteral("blocked")) {
                    id = w.addXtream(name, account, true);
                } else if (which == QStringLiteral("unreachable")) {
                    gone.emplace();
                    const QString deadAddress = gone->baseUrl();
                    gone.reset(); // nothing listens there any more
                    id = w.addXtream(name, account, false, deadAddress);
                } else {
                    id = w.addXtream(name, account);
                }
                w.open(accountPageOf(id));
                ASSERT_TRUE(w.waitFor(which == QStringLiteral("m3u") ? "account-m3u" : "account-status"));
                if (which == QStringLiteral("unreachable")) {
                    // An account is stored, so the page does not log in when it opens. The test
                    // has to start the refresh that fails.
                    w.account()->refresh();
                    ASSERT_TRUE(w.waitFor("account-notice-network"));
                }
                UiProbe probe = w.probe();
                EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
                if (QLatin1String(run.language) == QLatin1String("ar") && which == QStringLiteral("ok")) {
                    EXPECT_TRUE(must(probe, "account-status").mirrored);
                    if (width >= 840) {
                        // In Arabic the start edge is the right one, so the narrow status column
                        // has to begin beyond the middle, 420 at a width of 840.
                        EXPECT_GT(must(probe, "account-status").rect.left(), width / 2)
                            << "the 340 column at the right";
                    }
                    EXPECT_EQ(w.text("account-connections-value"), QStringLiteral("\u20661 / 3\u2069"));
                }
                // The expired state at 840 on a television in English is named
                // account-expired-840-en-tv.
                shots << w.shot(QStringLiteral("account-%1-%2-%3%4")
                                    .arg(which)
                                    .arg(width)
                                    .arg(QLatin1String(run.language), QLatin1String(run.suffix)));
                w.expectNoWarnings();
            }
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("account-sheet"), 5).isEmpty());
}

// 599 and 600 lie on both sides of the width at which a row's time moves from under its chip to
// beside it. Eighteen desktop pictures and three of the television make 21.
TEST(ConnectionCheckPage, ScreenshotsRunningFailedAndAllGoodAtBothWidths)
{
    QStringList shots;
    for (const AccountShotRun &run : kAccountShotRuns) {
        for (const int width : {599, 600}) {
            if (run.form == FormFactor::tv && width != 600)
                continue;
            for (const char *state : {"running", "failed", "good"}) {
                SCOPED_TRACE(std::string(run.language) + run.suffix + " " + std::to_string(width) + " " + state);
                const QString which = QString::fromLatin1(state);
                // The limit is given to every state but ends a check only in "failed", where the
                // login is held. In "running" the login is answered and another request is held
                // instead.
                AccountWindow w({.language = run.language,
                                 .pageWidth = width,
                                 .form = run.form,
                                 .checkLimits = {{CheckItem::api, 300ms}}});
                const qint64 id = w.addXtream(QStringLiteral("Harbor TV"), storedAccount("Active", kAccountNow + 24h));
                // Without a stored catalog the "failed" picture has more than one failed row: the
                // API check and the catalog.
                if (which != QStringLiteral("failed"))
                    w.storeCatalog(id, 12345);
                // Holds the request for the live categories and lets the login through, so the API
                // row ends while one later check goes on.
                if (which == QStringLiteral("running"))
                    w.provider.setFault(QStringLiteral("get_live_categories"), FakeFault::neverRespond);
                if (which == QStringLiteral("failed"))
                    w.provider.setFault(QString(), FakeFault::neverRespond);
                w.open(accountCheckRoute(id));
                if (which == QStringLiteral("running")) {
                    // Four results with the run still going is a state that lasts, since the held
                    // request keeps the fifth check open. The picture therefore does not depend on
                    // catching the right moment.
                    ASSERT_TRUE(test::waitUntil(
                        [&] { return w.check() && w.check()->results().size() == 4 && w.check()->running(); }));
                    w.settle();
                    // The third row is the one still open: the results of the others do not have
                    // to wait for it.
                    EXPECT_EQ(w.check()->rows()[2].value<CheckRowView>().status, QStringLiteral("running"));
                } else {
                    ASSERT_TRUE(test::waitUntil([&] { return checkPageFinished(w); }));
                    w.settle();
                }
                UiProbe probe = w.probe();
                // The API row is measured in each state because its check has ended in all three,
                // so its chip and its time are both there.
                const QRectF chip = must(probe, "connection-check-status-api").rect;
                const QRectF time = must(probe, "connection-check-time-api").rect;
                if (which != QStringLiteral("running")) {
                    // By the page's own width (a television's safe area narrows it).
                    if (must(probe, "connection-check-screen").rect.width() >= 600)
                        EXPECT_NEAR(time.center().y(), chip.center().y(), 1) << "the time beside the chip";
                    else
                        EXPECT_GT(time.top(), chip.bottom() - 0.5) << "the time under the chip";
                }
                // In Arabic the rows are mirrored and the chip moves to the left of the row's
                // centre, so the comparison below turns round.
                const bool mirrored = QLatin1String(run.language) == QLatin1String("ar");
                const QRectF row = must(probe, "connection-check-row-api").rect;
                if (mirrored)
                    EXPECT_LT(chip.center().x(), row.center().x()) << "the chip at the end side: the left";
                else
                    EXPECT_GT(chip.center().x(), row.center().x());
                EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
                shots << w.shot(QStringLiteral("connection-check-%1-%2-%3%4")
                                    .arg(which)
                                    .arg(width)
                                    .arg(QLatin1String(run.language), QLatin1String(run.suffix)));
                w.expectNoWarnings();
            }
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("connection-check-sheet"), 3).isEmpty());
}

// The first and last painted column of an item in the window's grab, in
// window pixels: columns holding a pixel far from the item's most common
// colour (its background). {-1, -1} when nothing is painted.
std::pair<int, int> headerInkColumns(QQuickWindow *window, const QRectF &rect)
{
    // The grab can have more pixels than the window has units, for example 2000 for a width of
    // 1000. The rectangle is therefore scaled by 2 before the pixels are read.
    const QImage grabbed = window->grabWindow();
    const qreal scale = grabbed.width() / qreal(window->width());
    // Widened to whole pixels and cut to the image, so no pixel outside the grab is read. QRect's
    // right and bottom are the last pixels inside it, which is why the loops run up to and
    // including them.
    const QRect area = QRectF(rect.topLeft() * scale, rect.size() * scale).toAlignedRect() & grabbed.rect();
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[grabbed.pixel(x, y)];
    // The background is found by counting and not passed in, so the same helper works in any
    // theme. It relies on the text covering less of the item than the plain colour behind it.
    QRgb background = 0;
    int most = 0;
    for (const auto &[colour, count] : counts) {
        if (count > most) {
            most = count;
            background = colour;
        }
    }
    // Adds up the differences of the three channels and asks for more than 60, so the faint edge
    // of a smoothed letter does not count. On white, 235 in each channel gives 60 and is
    // background, while 234 gives 63 and is ink.
    const auto far = [background](QRgb c) {
        return std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) +
                   std::abs(qBlue(c) - qBlue(background)) >
               60;
    };
    int first = -1;
    int last = -1;
    // Goes column by column from the left: the first column with ink sets `first`, and each later
    // one moves `last`. One such pixel settles a column, so the rest of it is left out.
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (far(grabbed.pixel(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    if (first < 0)
        return {-1, -1};
    // Brings the columns back to window units, so callers can compare them with the rectangles of
    // the probe.
    return {int(first / scale), int(last / scale)};
}

// The header's title and the playlist's name under it sit at the page's
// start edge whatever script the name is in: a Latin name under an Arabic
// title at the right, an Arabic name under an English title at the left;
// each keeps its own reading direction.
TEST(ConnectionCheckPage, TheHeaderTextsSitAtThePageStartWhateverTheNamesScript)
{
    struct Case {
        const char *language;
        QString name;
        const char *shot;
    };
    // Each script is tried under each page direction. The two mixed cases are the point: text
    // aligned by its own script would go to the wrong side there and look right in the other two.
    const std::vector<Case> cases{{"ar", QStringLiteral("Harbor TV"), "latin-ar"},
                                  {"ar", QStringLiteral("القمر"), "arabic-ar"},
                                  {"en", QStringLiteral("القمر"), "arabic-en"},
                                  {"en", QStringLiteral("Harbor TV"), "latin-en"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.shot);
        AccountWindow w({.language = c.language});
        // A playlist file lets the run finish without a provider, and the header shows its name as
        // it does for any playlist.
        const qint64 id = w.addM3uFile(c.name);
        w.open(accountCheckRoute(id));
        ASSERT_TRUE(test::waitUntil([&] { return checkPageFinished(w); }));
        w.settle();
        const UiProbe probe = w.probe();
        const bool rtl = QLatin1String(c.language) == QLatin1String("ar");
        // An exact match also rules out direction marks added around the name, which could not be
        // seen in a picture.
        EXPECT_EQ(w.text("connection-check-header-subtitle"), c.name) << "read in its own direction, unmarked";
        const QRectF header = must(probe, "connection-check-header").rect;
        const QRectF back = must(probe, "connection-check-header-back").rect;
        const QRectF title = must(probe, "connection-check-header-title").rect;
        const QRectF subtitle = must(probe, "connection-check-header-subtitle").rect;
        for (const char *key : {"connection-check-header-title", "connection-check-header-subtitle"}) {
            // Reads the alignment that is in effect after mirroring, not the one that was set,
            // since the two can differ on a right to left page.
            EXPECT_EQ(probe.item(QString::fromLatin1(key))->property("effectiveHorizontalAlignment").toInt(),
                      rtl ? int(Qt::AlignRight) : int(Qt::AlignLeft))
                << key;
        }
        // The alignment alone does not show where the letters end up, so the painted columns are
        // measured as well, for the title and for the name.
        const auto [titleFirst, titleLast] = headerInkColumns(w.ui->window(), title);
        const auto [nameFirst, nameLast] = headerInkColumns(w.ui->window(), subtitle);
        // Both have to be found before they are compared. Two empty texts would each give -1 and
        // pass as lying at the same place.
        ASSERT_GE(titleFirst, 0);
        ASSERT_GE(nameFirst, 0);
        if (rtl) {
            EXPECT_GT(back.center().x(), header.center().x()) << "the start is the right";
            EXPECT_NEAR(nameLast, titleLast, 4) << "the name ends where the title ends, at the right";
            // Letters do not quite touch the edge of their item, so up to 4 pixels are allowed
            // between the ink and the edge.
            EXPECT_NEAR(nameLast, subtitle.right(), 4);
            EXPECT_GT(nameFirst, subtitle.center().x()) << "a short name stays on the right half";
        } else {
            EXPECT_LT(back.center().x(), header.center().x());
            EXPECT_NEAR(nameFirst, titleFirst, 4) << "the name starts where the title starts, at the left";
            EXPECT_NEAR(nameFirst, subtitle.left(), 4);
            // The names are short, so ink on the far half would mean that the text was centred or
            // placed at the other end.
            EXPECT_LT(nameLast, subtitle.center().x()) << "a short name stays on the left half";
        }
        w.shot(QStringLiteral("connection-check-header-%1").arg(QLatin1String(c.shot)));
        w.expectNoWarnings();
    }
}

} // namespace
} // namespace torvel
