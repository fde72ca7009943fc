// "/home" in a real window over a seeded database file: the no-playlist,
// nothing-here and loading bodies (no row watch without a playlist, none for
// Continue watching while it is switched off), the rows the catalog gives
// (only series, 20 and 21 movies), the failure banner against the pill from
// a fed sync progress, one failing watch and its Retry, Retry of the banner
// before the scheduler started, the expired-account notice; every row's
// skeleton while the catalog reader is held, and a retried row loading again
// beside the others; the remote's
// keys on a television (See all of each row, the hold on a tile, hiding the
// only entry, Escape climbing to the first section, Down from the hero) and
// the pointer's clicks on a desktop 1,280 and 719 wide; screenshots of each
// page on a desktop and a television in English, French and Arabic.

#include "data/database_providers.h"
#include "data/read_providers.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "sync/sync_scheduler.h"
#include "ui/focus/focus_navigator.h"
#include "ui/focus/key_machines.h"
#include "ui/focus/list_position_memory.h"
#include "ui/focus/watch_list_model.h"
#include "ui/home/hero_carousel.h"
#include "ui/home/home_page.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <future>

#include <gtest/gtest.h>

namespace torvel::home_screen_gltest {
namespace {

using test::must;
using test::runTask;
using test::shown;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// The fixed instant, in microseconds, that the seeded times count back from: a last sync n days
// old is stored as this value minus n times kHomeDayMicros, and the expired account ended one day
// before it.
constexpr qint64 kHomeNowMicros = 1'765'000'000'000'000LL;
// 24 × 60 × 60 seconds, each of 1,000,000 microseconds.
constexpr qint64 kHomeDayMicros = 86'400'000'000LL;

// What the page should say in one language. The code also goes into the locale setting and the
// screenshot names. The texts hold UTF-8, so the checks read them with fromUtf8; fromLatin1 would
// break the French accents and the Arabic.
struct HomeLanguage {
    const char *code;
    const char *noPlaylist, *addPlaylist, *nothing, *openLive, *latestMovies, *latestSeries, *moreMovies, *couldNotLoad;
};
// The initializers go by position: a field added to HomeLanguage needs its text at the same place
// in all three entries, or the later texts slide into the wrong fields.
const HomeLanguage kHomeLanguages[] = {
    {"en", "No playlist yet", "Add playlist", "Nothing here yet", "Open Live TV", "Latest movies", "Latest series",
     "More movies", "We could not load this. Check your connection and try again."},
    {"fr", "Pas encore de liste de lecture", "Ajouter une liste de lecture", "Rien ici pour l'instant",
     "Ouvrir TV en direct", "Derniers films", "Dernières séries", "Plus de films",
     "Impossible de charger ce contenu. Vérifiez votre connexion, puis réessayez."},
    {"ar", "لا توجد قائمة تشغيل بعد", "إضافة قائمة تشغيل", "لا يوجد شيء هنا بعد", "فتح البث المباشر", "أحدث الأفلام",
     "أحدث المسلسلات", "المزيد من الأفلام", "تعذّر تحميل هذا المحتوى. تحقّق من اتصالك ثم حاول مرة أخرى."},
};

// Keeps the catalog reader's one worker busy on a job of its own until
// released: every read queued behind it waits, as behind a long query on a
// large catalog.
class HomeHeldReader {
public:
    // The job waits on a shared future taken from gate_ while job_ is being initialized, which
    // works because gate_ is declared first. Swapping the two members would read a promise that
    // does not exist yet.
    explicit HomeHeldReader(CatalogDatabase &reader)
        : job_(reader.run([gate = gate_.get_future().share()](SqlConnection &) { gate.wait(); }))
    {}
    // A failed ASSERT leaves the test early; releasing here still lets the worker go and waits for
    // the job to end before the promise is destroyed.
    ~HomeHeldReader() { release(); }
    HomeHeldReader(const HomeHeldReader &) = delete;
    HomeHeldReader &operator=(const HomeHeldReader &) = delete;
    void release()
    {
        // release() may run twice, once by hand and once from the destructor, and a second
        // set_value() on the same promise would throw.
        if (released_)
            return;
        released_ = true;
        // The gate opens before the wait: in the other order runTask would wait for a job that is
        // itself waiting for the gate.
        gate_.set_value();
        runTask(std::move(job_));
    }

private:
    std::promise<void> gate_;
    QCoro::Task<void> job_;
    bool released_ = false;
};

// Takes out the direction marks (U+200E, U+200F) and the isolates (U+2066 to U+2069). They are
// invisible but count as characters, so a shown text carrying them would not equal the plain one
// in kHomeLanguages.
QString homePlain(QString text)
{
    // The text came by value, so remove() may change it in place without touching the caller's
    // string.
    return text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]")));
}

// What a HomeWindow starts with. Tests name just the fields that differ from these defaults, and
// designated initializers must follow the order of declaration, so moving a field here breaks the
// calls. A count of 0 writes nothing to that table.
struct HomeOptions {
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    bool withPlaylist = true;
    bool continueOff = false;
    int width = 1280;
    int height = 720;
    int movies = 0;
    int series = 0;
    // Favorite channels (the first one's channel left the catalog).
    int favorites = 0;
    // Continue watching entries, each a movie stopped at 600,000 of 2,400,000 ms, a quarter of the
    // way through.
    int entries = 0;
    // The account of an Xtream playlist expired yesterday.
    bool expired = false;
    // The oldest last sync of the sections, in days before now.
    std::optional<int> syncedDaysAgo;
    // The catalog reader is held before the playlist turns active.
    bool holdReader = false;
};

// Every section on a television: hero, Continue watching, favorites, movies
// and series.
HomeOptions homeFullTv(const char *language = "en")
{
    // The counts matter to the remote's test: the longest row has four movies and its See all
    // cell, so six presses of Right reach the end of each row. The last sync stays NULL.
    return {.language = language, .formFactor = FormFactor::tv, .movies = 4, .series = 3, .favorites = 3, .entries = 2};
}

// Every row with more tiles than a page shows, synced yesterday.
HomeOptions homeEveryRow(const char *language, FormFactor formFactor = FormFactor::desktop, int width = 1280)
{
    // Eight movies overflow the 6.2 poster tiles a 1,280 wide desktop shows, and four favorites
    // its 3.2 channel tiles. The known last sync brings the freshness pill, which the hero test
    // measures.
    return {.language = language,
            .formFactor = formFactor,
            .width = width,
            .movies = 8,
            .series = 5,
            .favorites = 4,
            .entries = 3,
            .syncedDaysAgo = 1};
}

// One "/home" window over its own seeded catalog, with the keys, waits and lookups the tests
// share. The order of the members is part of how it works: feed exists before ui, whose overrides
// take it, and held comes last so that it is destroyed first, releasing the reader while ui still
// lives.
struct HomeWindow {
    // Borrowed from the test, which therefore declares its timers before its windows. hold() moves
    // them by hand.
    test::ManualKeyTimers *timers;
    // Made for playlist 1, as are the override in the constructor and the progress failSync()
    // publishes. The banner therefore depends on the one inserted playlist getting the id 1.
    std::shared_ptr<SyncProgressFeed> feed = std::make_shared<SyncProgressFeed>(1);
    UiHarness ui;
    // Stays 0 until the playlist is inserted; exec() writes it in place of $P.
    qint64 playlistId = 0;
    // Arabic mirrors the page: the arrow that leaves the rail and the corner of the hero's pill
    // change sides with it.
    bool rtl = false;
    std::unique_ptr<HomeHeldReader> held;

    // Static because it runs in the initializer list, before the window's own members are ready.
    // The values are encoded text: the locale carries its own quotes, the switch is a bare false.
    // Without continueOff the switch is left unset and its default, on, applies.
    static std::map<QString, QString> settingsOf(const HomeOptions &o)
    {
        std::map<QString, QString> s{{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(o.language)}};
        if (o.continueOff)
            s[QStringLiteral("continueWatchingOn")] = QStringLiteral("false");
        return s;
    }

    // Opens "/home" without a playlist, then holds the reader if asked, inserts the playlist,
    // fills the tables and activates the playlist last. The row watches thus start over finished
    // tables instead of seeing the rows arrive one statement at a time.
    HomeWindow(test::ManualKeyTimers &keyTimers, HomeOptions o = {})
        : timers(&keyTimers), ui({.formFactor = o.formFactor,
                                  .settings = settingsOf(o),
                                  .location = QStringLiteral("/home"),
                                  .overrides = {keyLayerTimersProvider().overrideWithValue(
                                                    std::make_shared<KeyTimerFactory>(keyTimers.factory())),
                                                syncProgressProvider(1).overrideWithValue(feed)}})
    {
        rtl = QLatin1String(o.language) == QLatin1String("ar");
        // Each window's rows start at their first tile.
        for (const char *row : {"home-cw", "home-channels", "home-movies", "home-series", "home-more-movies"})
            ListPositionMemory::instance().remember(QString::fromLatin1(row), 0);
        ui.window()->resize(o.width, o.height);
        // The inserts below go through catalogDatabaseProvider and not through the held reader, so
        // seeding goes on while the page's reads wait.
        if (o.holdReader)
            holdReader();
        if (o.withPlaylist) {
            PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
            Playlist p;
            p.uid = QStringLiteral("0c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e");
            p.name = QStringLiteral("Home list");
            // The account is given only to the Xtream playlist. Its status and its expiry date
            // agree that it is over: 1,765,000,000,000,000 − 86,400,000,000 =
            // 1,764,913,600,000,000, one day before now.
            if (o.expired) {
                p.kind = PlaylistKind::xtream;
                p.baseUrl = QStringLiteral("http://127.0.0.1:9/");
                p.username = QStringLiteral("viewer");
                AccountInfo account;
                account.status = QStringLiteral("Expired");
                account.expDate = utcFromMicros(kHomeNowMicros - kHomeDayMicros);
                p.account = account;
            } else {
                p.kind = PlaylistKind::m3uUrl;
                p.m3uUrl = QStringLiteral("http://127.0.0.1:9/home.m3u");
            }
            // The id has to be known before the first exec(), which puts it into the SQL.
            playlistId = runTask(playlists.insertPlaylist(p));
            // Becomes a part of the SQL text, so that the bare word NULL can stand for "not synced
            // yet". Two days ago gives 1,765,000,000,000,000 − 172,800,000,000 =
            // 1,764,827,200,000,000.
            const QString synced =
                o.syncedDaysAgo ? QString::number(kHomeNowMicros - *o.syncedDaysAgo * kHomeDayMicros) : "NULL";
            // One arg() fills all three %1, so the sections share one last sync. The current
            // generation 1 is the gen that seed() gives to movies, series and channels; change
            // them together.
            exec(QStringLiteral("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen, "
                                "last_sync) VALUES ($P, 'live', 1, 1, %1), ($P, 'movie', 1, 1, %1), "
                                "($P, 'series', 1, 1, %1)")
                     .arg(synced));
            seed(o);
            // Last on purpose: this is what takes the page from its no-playlist body to the row
            // watches.
            runTask(playlists.setActivePlaylist(playlistId));
        }
        settle();
    }
    // Runs one statement to its end before returning. $P stands for the playlist's id, apart from
    // the %1 and %2 that callers fill with arg(), so their numbering does not shift. The SQL comes
    // by value because replace() changes it.
    void exec(QString sql)
    {
        runTask(
            ui.container().read(catalogDatabaseProvider())->execute(sql.replace("$P", QString::number(playlistId))));
    }
    // Fills the tables for the playlist in playlistId, so it needs the insert before it. Keys are
    // "u:" with a letter for the kind and a number from 0, which the tests use to tell which item
    // a tile shows.
    void seed(const HomeOptions &o)
    {
        // The year rises with the number: movie 0 is from 2000, movie 3 from 2003.
        for (int i = 0; i < o.movies; ++i)
            exec(QStringLiteral("INSERT INTO movies (playlist_id, key, name, name_norm, url, year, rating, gen) "
                                "VALUES ($P, 'u:m%1', 'Film %1', 'film %1', 'http://127.0.0.1:9/m%1.mp4', %2, 7.5, 1)")
                     .arg(i)
                     .arg(2000 + i));
        for (int i = 0; i < o.series; ++i)
            exec(QStringLiteral("INSERT INTO series (playlist_id, key, name, name_norm, year, gen) VALUES "
                                "($P, 'u:s%1', 'Series %1', 'series %1', %2, 1)")
                     .arg(i)
                     .arg(2010 + i));
        for (int i = 0; i < o.favorites; ++i) {
            // Favorite 0 gets no channel row, so its key u:c0 points at nothing in the catalog.
            // Three favorites give the channels u:c1 and u:c2 but the saved names 0, 1 and 2.
            if (i > 0)
                exec(QStringLiteral("INSERT INTO channels (playlist_id, key, name, name_norm, number, url, gen) "
                                    "VALUES ($P, 'u:c%1', 'Channel %1', 'channel %1', %1, "
                                    "'http://127.0.0.1:9/c%1.ts', 1)")
                         .arg(i));
            // added_at rises with the number, and the row shows the newest first: of four
            // favorites, tile 0 is u:c3 and tile 3 is u:c0, the one without a channel.
            exec(QStringLiteral("INSERT INTO favorites (playlist_id, type, item_key, name, image, added_at) VALUES "
                                "($P, 'live', 'u:c%1', 'Saved channel %1', NULL, %2)")
                     .arg(i)
                     .arg(100 + i));
        }
        // watched_at falls with the number, so entry 0 is the most recently watched. The keys
        // u:h0, u:h1 and so on match none of the movies seeded above; the entries stand on their
        // own names.
        for (int i = 0; i < o.entries; ++i)
            exec(QStringLiteral("INSERT INTO history (playlist_id, type, item_key, series_key, name, position_ms, "
                                "duration_ms, watched_at) VALUES ($P, 'movie', 'u:h%1', NULL, 'Watched %1', 600000, "
                                "2400000, %2)")
                     .arg(i)
                     .arg(100 - i));
    }
    // The wait between the two passes runs the event loop for 30 ms, so that timers and queued
    // deliveries started by the first pass are taken in by the second.
    void settle()
    {
        ui.settle();
        QTest::qWait(30);
        ui.settle();
    }
    // Looks the page up anew at each call and gives null while it is not there. view() and
    // sections() turn that into empty values, which suits polling; a test that calls through
    // home() directly must first have waited for the page.
    HomePage *home() const
    {
        QQuickItem *page = UiProbe(ui.window()).item(QStringLiteral("home-page"));
        return page ? page->property("controller").value<HomePage *>() : nullptr;
    }
    QString view() const { return home() ? home()->view() : QString(); }
    QStringList sections() const { return home() ? home()->sections() : QStringList(); }
    // The parameter hides the method of the same name, hence this->view(). The result is taken
    // before settling, so it tells whether the view was reached in time, not what came after.
    bool waitForView(const char *view)
    {
        const bool ok = waitUntil([&] { return this->view() == QLatin1String(view); });
        settle();
        return ok;
    }
    // Every section shown and the hero's first button focused.
    bool waitForFullTv()
    {
        return waitForSections({"hero", "cw", "channels", "movies", "series"}) &&
               waitForFocus(QStringLiteral("hero-primary"));
    }
    // The list must match exactly, in order and with nothing extra. A loading row counts as a
    // section, so {"hero", "movies"} is met only when the other rows have answered and turned out
    // empty.
    bool waitForSections(const QStringList &want)
    {
        const bool ok = waitUntil([&] { return view() == u"content" && sections() == want; });
        settle();
        return ok;
    }
    // An item that is missing or has no text gives an empty string, so a comparison fails with a
    // readable message instead of a crash.
    QString text(const char *key) const
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(QString::fromLatin1(key));
        return item && item->text ? homePlain(*item->text) : QString();
    }
    bool isShown(const char *key) const { return shown(UiProbe(ui.window()), key); }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    // On a television the rail takes the first focus: one arrow enters the
    // page, where its own first focus waits.
    void enterPage()
    {
        // Sends the arrow only while the focus is on the rail, so calling it again inside the page
        // moves nothing. In Arabic the page lies to the left of the rail.
        if (focus().startsWith(QStringLiteral("tvDestination")))
            keys(rtl ? "Left" : "Right");
    }
    // Each poll tries to enter the page again, since the rail may take the focus after the first
    // look. The key is matched by its beginning: "home-cw-cell-" accepts whichever tile of the row
    // has the focus.
    bool waitForFocus(const QString &prefix)
    {
        return waitUntil([&] {
            enterPage();
            return focus().startsWith(prefix);
        });
    }
    void keys(const char *script)
    {
        test::KeyScript(ui.window()).send(QString::fromLatin1(script));
        settle();
    }
    // Presses and holds Return without real waiting: the manual timers jump by the long-press time
    // between press and release. Releasing before the jump would make it a plain press.
    void hold()
    {
        QTest::keyPress(ui.window(), Qt::Key_Return);
        timers->advance(kLongPressMs);
        QTest::keyRelease(ui.window(), Qt::Key_Return);
        settle();
    }
    // A mouse event goes to a point in the window, so the item is first scrolled into view. A row
    // below the fold would otherwise not get the click.
    void click(const char *key)
    {
        FocusNavigator::revealInFlickables(UiProbe(ui.window()).item(QString::fromLatin1(key)), true);
        settle();
        // Looked up after the scrolling has settled, because the item's rectangle has moved with
        // it.
        const auto &item = must(UiProbe(ui.window()), key);
        QTest::mouseClick(ui.window(), Qt::LeftButton, {}, item.rect.center().toPoint());
        settle();
    }
    void holdReader() { held = std::make_unique<HomeHeldReader>(*ui.container().read(catalogReaderProvider())); }
    // Does nothing when no reader is held. Afterwards held is empty, so holdReader() can be used
    // again in the same window.
    void releaseReader()
    {
        if (held)
            held->release();
        held.reset();
    }
    // The favorites table goes away under the channels watch, which fails.
    bool breakChannels()
    {
        // The table is renamed, not dropped, so mendChannels() can bring the favorites back with
        // their rows.
        exec("ALTER TABLE favorites RENAME TO favorites_away");
        // Starts the watch again at once, so it meets the missing table without depending on a
        // change notice. This counts as one more watch start, which a test comparing watchStarts()
        // must allow for.
        home()->retryRow(QStringLiteral("home-channels"));
        const bool ok = waitUntil([&] { return home()->channelsForm() == u"error"; });
        settle();
        return ok;
    }
    // Puts the table back and leaves the watch alone: the row gets its tiles again through Retry.
    void mendChannels() { exec("ALTER TABLE favorites_away RENAME TO favorites"); }
    // Speaks to the page through the fed progress alone; no sync runs and the seeded rows stay as
    // they are.
    void failSync() { feed->publish(SyncProgress{.playlistId = 1, .phase = SyncPhase::failed}); }
    QString shot(const QString &name) { return test::saveScreenshot(ui.window(), name); }
};

// The Qt warnings written while it lives.
class QtWarnings {
public:
    // qInstallMessageHandler returns the handler that was in place, and the destructor puts it
    // back. While this object lives, messages are not passed on to that earlier handler.
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::collect); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    QtWarnings(const QtWarnings &) = delete;
    QtWarnings &operator=(const QtWarnings &) = delete;
    // Static because Qt's message handler is a plain function without an object. The lines outlive
    // each QtWarnings, so a test clears them before it starts.
    static QStringList &seen()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Debug and info messages are dropped, so the list holds just warnings and critical
        // messages.
        if (type == QtWarningMsg || type == QtCriticalMsg)
            seen() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

// A scheduler may keep no progress feed for a playlist (the settings pages'
// tests give one that keeps none): the home then shows its page, no failure
// banner, and ties nothing to a feed that is not there.
TEST(HomeScreen, APlaylistWithoutAProgressFeedShowsItsPageWithoutAWarning)
{
    // Created before the harness, so warnings written while the window is built are caught too.
    QtWarnings warnings;
    QtWarnings::seen().clear();
    // Built without HomeWindow, which would put a real feed in place: here the provider for
    // playlist 1 gives a null pointer.
    UiHarness ui({.location = QStringLiteral("/home"),
                  .overrides = {syncProgressProvider(1).overrideWithValue(std::shared_ptr<SyncProgressFeed>())}});
    PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
    Playlist p;
    p.uid = QStringLiteral("0c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5f");
    p.name = QStringLiteral("Home list");
    p.kind = PlaylistKind::m3uUrl;
    p.m3uUrl = QStringLiteral("http://127.0.0.1:9/home.m3u");
    // The null feed is set for playlist 1 alone. Under another id the page would get a different
    // feed and the test would prove nothing, so it stops here.
    ASSERT_EQ(runTask(playlists.insertPlaylist(p)), 1);
    runTask(playlists.setActivePlaylist(1));
    ui.settleWatches();
    ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(ui.window()), "home-nothing"); }))
        << test::dump(UiProbe(ui.window())).toStdString();
    EXPECT_FALSE(shown(UiProbe(ui.window()), "home-stale"));
    // Qt's warning about a connect with a null object contains the word nullptr. Other warnings do
    // not fail this test.
    EXPECT_TRUE(QtWarnings::seen().filter(QStringLiteral("nullptr")).isEmpty())
        << QtWarnings::seen().join('\n').toStdString();
}

// Each block opens a window of its own and closes it at the end of its scope, so the seeds of one
// body do not reach the next. The television is driven with the remote and the desktop with the
// pointer.
TEST(HomeScreen, EmptyBodiesInTheThreeLanguages)
{
    test::ManualKeyTimers timers;
    for (const HomeLanguage &l : kHomeLanguages) {
        SCOPED_TRACE(l.code);
        const QString code = QString::fromLatin1(l.code);
        {
            HomeWindow w(timers, {.language = l.code, .formFactor = FormFactor::tv, .withPlaylist = false});
            ASSERT_TRUE(w.waitForView("noPlaylist"));
            EXPECT_EQ(w.text("home-no-playlist-title"), QString::fromUtf8(l.noPlaylist));
            EXPECT_TRUE(w.waitForFocus(QStringLiteral("home-no-playlist-action"))) << "Add playlist";
            EXPECT_EQ(w.home()->watchStarts(), 0) << "no row watch without a playlist";
            w.shot(QStringLiteral("home-no-playlist-%1-tv").arg(code));
            w.keys("Return");
            EXPECT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/playlists/add"; }));
        }
        {
            HomeWindow w(timers, {.language = l.code, .withPlaylist = false});
            ASSERT_TRUE(w.waitForView("noPlaylist"));
            w.shot(QStringLiteral("home-no-playlist-%1").arg(code));
        }
        {
            HomeWindow w(timers, {.language = l.code});
            ASSERT_TRUE(w.waitForView("nothing"));
            EXPECT_EQ(w.text("home-nothing-panel-title"), QString::fromUtf8(l.nothing));
            // Continue watching, channels, movies, series and more movies: the last has its watch
            // even though its row shares the series' place and is hidden here.
            EXPECT_EQ(w.home()->watchStarts(), 5);
            EXPECT_FALSE(w.isShown("expiryBanner"));
            w.shot(QStringLiteral("home-empty-%1").arg(code));
            w.click("home-nothing-panel-action");
            EXPECT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/live"; }));
        }
        {
            // Switched off: no Continue watching watch at all.
            HomeWindow w(timers, {.language = l.code, .continueOff = true, .entries = 2});
            ASSERT_TRUE(w.waitForView("nothing"));
            // The two entries are in the table and the body is still nothing-here: with the switch
            // off, their watch is not started, which leaves four of the five.
            EXPECT_EQ(w.home()->watchStarts(), 4);
            EXPECT_EQ(w.home()->continueTiles(), nullptr);
        }
        {
            // An expired account: the notice above the nothing-here panel,
            // then above the rows.
            HomeWindow w(timers, {.language = l.code, .expired = true});
            ASSERT_TRUE(w.waitForView("nothing"));
            ASSERT_TRUE(waitUntil([&] { return w.isShown("expiryBanner"); }));
            w.settle();
            const UiProbe probe(w.ui.window());
            // The notice ends at or above the top of the panel's title, so the two do not overlap.
            EXPECT_LE(must(probe, "expiryBanner").rect.bottom(), must(probe, "home-nothing-panel-title").rect.top());
            w.shot(QStringLiteral("home-expired-empty-%1").arg(code));
        }
        {
            HomeWindow w(timers, {.language = l.code, .movies = 2, .expired = true});
            ASSERT_TRUE(w.waitForSections({"hero", "movies"}));
            ASSERT_TRUE(waitUntil([&] { return w.isShown("expiryBanner"); }));
            w.settle();
            const UiProbe rows(w.ui.window());
            EXPECT_LE(must(rows, "expiryBanner").rect.bottom(), must(rows, "home-hero").rect.top());
        }
    }
}

// The reader's single worker is blocked before the playlist turns active, so the loading state
// lasts until releaseReader() instead of passing too quickly to be checked.
TEST(HomeScreen, EveryRowShowsItsSkeletonWhileTheReaderIsHeld)
{
    test::ManualKeyTimers timers;
    for (const HomeLanguage &l : kHomeLanguages) {
        for (const FormFactor formFactor : {FormFactor::desktop, FormFactor::tv}) {
            const bool tv = formFactor == FormFactor::tv;
            SCOPED_TRACE(std::string(l.code) + (tv ? " tv" : " desktop"));
            HomeWindow w(timers, {.language = l.code, .formFactor = formFactor, .movies = 3, .holdReader = true});
            // The playlist is active and every row watch has started, none
            // has answered: each row shows its skeleton.
            ASSERT_TRUE(waitUntil([&] { return w.home() && w.home()->watchStarts() == 5; }));
            // Continue watching, channels and series have no rows in the database but are listed
            // all the same, since a watch without an answer counts as loading. The hero is missing
            // because it has no items yet.
            ASSERT_TRUE(w.waitForSections({"cw", "channels", "movies", "series"}));
            for (const char *row : {"home-cw", "home-channels", "home-movies", "home-series"}) {
                for (const char *part : {"-loading", "-loading-title", "-loading-tile-0"}) {
                    const std::string key = std::string(row) + part;
                    EXPECT_TRUE(w.isShown(key.c_str())) << key;
                }
                EXPECT_FALSE(w.isShown((std::string(row) + "-error").c_str())) << row;
            }
            EXPECT_EQ(w.home()->moviesForm(), QStringLiteral("loading"));
            EXPECT_FALSE(w.isShown("home-hero"));
            EXPECT_FALSE(w.isShown("home-nothing-panel"));
            w.shot(QStringLiteral("home-loading-%1%2").arg(QLatin1String(l.code), tv ? "-tv" : ""));
            w.releaseReader();
            // With the answers in, the empty rows leave. Three movies also leave nothing over for
            // More movies, so the series' place disappears too.
            ASSERT_TRUE(w.waitForSections({"hero", "movies"}));
            EXPECT_FALSE(w.isShown("home-movies-loading"));
            EXPECT_TRUE(w.isShown("home-hero"));
        }
    }
}

// The same kinds of page as on the desktop, with the television's first focus checked. Each state
// has its own window, because a failed sync or a renamed table would otherwise carry over into the
// next screenshot.
TEST(HomeScreen, TelevisionPagesInTheThreeLanguages)
{
    test::ManualKeyTimers timers;
    for (const HomeLanguage &l : kHomeLanguages) {
        SCOPED_TRACE(l.code);
        const QString code = QString::fromLatin1(l.code);
        if (code != u"en") {
            // The remote's own test takes the English one.
            HomeWindow w(timers, homeFullTv(l.code));
            ASSERT_TRUE(w.waitForFullTv());
            EXPECT_EQ(w.text("home-movies-title"), QString::fromUtf8(l.latestMovies));
            w.shot(QStringLiteral("home-full-%1-tv").arg(code));
        }
        {
            HomeWindow w(timers, {.language = l.code, .formFactor = FormFactor::tv});
            ASSERT_TRUE(w.waitForView("nothing"));
            EXPECT_EQ(w.text("home-nothing-panel-title"), QString::fromUtf8(l.nothing));
            EXPECT_TRUE(w.waitForFocus(QStringLiteral("home-nothing-panel-action"))) << w.focus().toStdString();
            w.shot(QStringLiteral("home-empty-%1-tv").arg(code));
        }
        {
            // Favorites alone give no hero, so the known last sync would show the pill at the
            // start of the page. That makes the check after failSync() mean something: the banner
            // has taken its place.
            HomeWindow w(timers,
                         {.language = l.code, .formFactor = FormFactor::tv, .favorites = 3, .syncedDaysAgo = 2});
            ASSERT_TRUE(w.waitForSections({"channels"}));
            w.failSync();
            ASSERT_TRUE(w.waitForSections({"stale", "channels"}));
            EXPECT_TRUE(w.isShown("home-stale"));
            EXPECT_FALSE(w.isShown("home-pill"));
            w.shot(QStringLiteral("home-stale-%1-tv").arg(code));
        }
        {
            HomeWindow w(timers, {.language = l.code,
                                  .formFactor = FormFactor::tv,
                                  .movies = 6,
                                  .series = 6,
                                  .favorites = 3,
                                  .entries = 2});
            ASSERT_TRUE(w.waitForSections({"hero", "cw", "channels", "movies", "series"}));
            ASSERT_TRUE(w.breakChannels());
            EXPECT_TRUE(w.isShown("home-channels-error"));
            EXPECT_EQ(w.home()->moviesForm(), QStringLiteral("items"));
            // The failed row may lie below the visible part on a full page; without this the
            // screenshot could miss it.
            FocusNavigator::revealInFlickables(UiProbe(w.ui.window()).item(QStringLiteral("home-channels-error")),
                                               true);
            w.settle();
            w.shot(QStringLiteral("home-row-error-%1-tv").arg(code));
            w.mendChannels();
        }
    }
}

// The movies row holds the newest 20. What is left over goes to More movies, which stands in for
// the series row when the catalog has no series.
TEST(HomeScreen, RowsFollowWhatTheCatalogHolds)
{
    test::ManualKeyTimers timers;
    for (const HomeLanguage &l : kHomeLanguages) {
        SCOPED_TRACE(l.code);
        const QString code = QString::fromLatin1(l.code);
        {
            HomeWindow w(timers, {.language = l.code, .series = 4});
            ASSERT_TRUE(w.waitForSections({"hero", "series"}));
            EXPECT_EQ(w.home()->seriesRowKey(), QStringLiteral("home-series"));
            EXPECT_EQ(w.text("home-series-title"), QString::fromUtf8(l.latestSeries));
            EXPECT_FALSE(w.isShown("home-movies"));
            for (const QVariant &item : w.home()->heroItems())
                EXPECT_FALSE(item.value<HeroItemView>().movie) << "a hero of series only";
            // The loop above would also pass over an empty list; the count makes sure all four
            // series reached the hero.
            EXPECT_EQ(w.home()->heroItems().size(), 4);
        }
        // The two sides of the limit: with 20 movies nothing is left over and the third section is
        // missing, with 21 exactly one movie goes to More movies.
        for (const int movies : {20, 21}) {
            HomeWindow w(timers, {.language = l.code, .movies = movies});
            const QStringList want =
                movies == 20 ? QStringList{"hero", "movies"} : QStringList{"hero", "movies", "series"};
            ASSERT_TRUE(w.waitForSections(want)) << movies;
            if (movies == 21) {
                EXPECT_EQ(w.home()->seriesRowKey(), QStringLiteral("home-more-movies"));
                EXPECT_EQ(w.home()->moreMovieTiles()->count(), 1);
                EXPECT_EQ(w.text("home-more-movies-title"), QString::fromUtf8(l.moreMovies));
            }
            EXPECT_EQ(w.text("home-movies-title"), QString::fromUtf8(l.latestMovies));
            EXPECT_EQ(w.home()->movieTiles()->count(), 20);
        }
    }
}

// The pill has two places, at the start of the page or over the hero, and the failure banner must
// remove it from both. The first window has no hero, the second has one.
TEST(HomeScreen, AFailedSyncShowsTheBannerNeverWithThePill)
{
    test::ManualKeyTimers timers;
    for (const HomeLanguage &l : kHomeLanguages) {
        SCOPED_TRACE(l.code);
        const QString code = QString::fromLatin1(l.code);
        {
            HomeWindow w(timers, {.language = l.code, .favorites = 3, .syncedDaysAgo = 2});
            ASSERT_TRUE(w.waitForSections({"channels"}));
            EXPECT_EQ(w.home()->pill(), QStringLiteral("start"));
            EXPECT_TRUE(w.isShown("home-pill"));
            w.failSync();
            ASSERT_TRUE(w.waitForSections({"stale", "channels"}));
            EXPECT_FALSE(w.isShown("home-pill"));
            EXPECT_TRUE(w.isShown("home-stale"));
            w.shot(QStringLiteral("home-stale-%1").arg(code));
            // Retry before the scheduler started: the snack bar.
            ASSERT_FALSE(std::dynamic_pointer_cast<SyncSchedulerImpl>(w.ui.container().read(syncSchedulerProvider()))
                             ->started());
            // Called directly instead of through the button: with the scheduler not started there
            // is nothing to run the sync, and the user is told so by the snack bar's text.
            w.home()->retryCatalogSync();
            auto snackbar = w.ui.container().read(snackbarServiceProvider());
            EXPECT_EQ(snackbar->message(), QString::fromUtf8(l.couldNotLoad));
        }
        {
            HomeWindow w(timers, {.language = l.code, .movies = 3, .syncedDaysAgo = 2});
            ASSERT_TRUE(w.waitForSections({"hero", "movies"}));
            EXPECT_TRUE(w.isShown("home-pill-hero"));
            w.failSync();
            ASSERT_TRUE(w.waitForSections({"hero", "stale", "movies"}));
            EXPECT_FALSE(w.isShown("home-pill-hero"));
            // Without its place over the hero the pill must not fall back to the start of the page
            // either.
            EXPECT_FALSE(w.isShown("home-pill"));
        }
    }
}

// Breaks the channels row, mends the table and clicks Retry, counting watch starts and deliveries
// to show that the neighbouring rows were left alone.
TEST(HomeScreen, OneFailingWatchShowsOnlyItsErrorRowAndRetryRerunsOnlyIt)
{
    test::ManualKeyTimers timers;
    for (const HomeLanguage &l : kHomeLanguages) {
        SCOPED_TRACE(l.code);
        const QString code = QString::fromLatin1(l.code);
        HomeWindow w(timers, {.language = l.code, .movies = 6, .series = 6, .favorites = 3, .entries = 2});
        ASSERT_TRUE(w.waitForSections({"hero", "cw", "channels", "movies", "series"}));
        ASSERT_TRUE(w.breakChannels());
        EXPECT_EQ(w.home()->moviesForm(), QStringLiteral("items"));
        EXPECT_EQ(w.home()->continueForm(), QStringLiteral("items"));
        EXPECT_TRUE(w.isShown("home-channels-error"));
        FocusNavigator::revealInFlickables(UiProbe(w.ui.window()).item(QStringLiteral("home-channels-error")), true);
        w.settle();
        w.shot(QStringLiteral("home-row-error-%1").arg(code));
        // Mended before the click, or the retried watch would meet the missing table again and end
        // in the same error.
        w.mendChannels();
        // Both counters are read after breakChannels(), whose own retry is then already included,
        // so the click below accounts for exactly one more start.
        const int starts = w.home()->watchStarts();
        const int movieDeliveries = w.home()->movieTiles()->deliveries();
        // While the reader is held the row loads again and the others stay.
        w.holdReader();
        // The reader is held before this click; otherwise the answer could arrive before the
        // loading form is seen.
        w.click("home-channels-error-retry");
        ASSERT_TRUE(waitUntil([&] { return w.home()->channelsForm() == u"loading"; }));
        w.settle();
        EXPECT_TRUE(w.isShown("home-channels-loading"));
        EXPECT_TRUE(w.isShown("home-channels-loading-tile-0"));
        EXPECT_FALSE(w.isShown("home-channels-error"));
        EXPECT_EQ(w.home()->moviesForm(), QStringLiteral("items"));
        FocusNavigator::revealInFlickables(UiProbe(w.ui.window()).item(QStringLiteral("home-channels-loading")), true);
        w.settle();
        w.shot(QStringLiteral("home-row-loading-%1").arg(code));
        w.releaseReader();
        ASSERT_TRUE(waitUntil([&] { return w.home()->channelsForm() == u"items"; }));
        EXPECT_EQ(w.home()->watchStarts(), starts + 1) << "only the failed watch runs again";
        // An unchanged count means the movies' model got no new list, not just that its row looks
        // the same.
        EXPECT_EQ(w.home()->movieTiles()->deliveries(), movieDeliveries);
    }
}

// Walks down from the hero's button, one press for each section. Opening a See all page leaves
// "/home", so each row is tried in a fresh window.
TEST(HomeScreen, TheRemoteReachesEveryRowAndItsSeeAll)
{
    test::ManualKeyTimers timers;
    HomeWindow w(timers, homeFullTv());
    ASSERT_TRUE(w.waitForFullTv());
    w.shot(QStringLiteral("home-full-en-tv"));
    w.keys("Down");
    EXPECT_TRUE(w.focus().startsWith(QStringLiteral("home-cw-cell-"))) << w.focus().toStdString();

    // See all of each row: the last cell of its list.
    const struct {
        const char *row;
        const char *location;
    } rows[] = {{"home-cw", "/home/continue"},
                {"home-channels", "/live?cat=favorites"},
                {"home-movies", "/movies?cat=recent"},
                {"home-series", "/series?cat=recent"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].row);
        HomeWindow t(timers, homeFullTv());
        ASSERT_TRUE(t.waitForFullTv());
        // Row i lies i + 1 presses below the hero: for the movies, i = 2, that is three.
        for (int d = 0; d <= i; ++d)
            t.keys("Down");
        // More presses than any of these rows needs: the longest, movies, has five cells and takes
        // four from its first tile. The rest stay on the See all cell.
        for (int r = 0; r < 6; ++r)
            t.keys("Right");
        ASSERT_EQ(t.focus(), QString::fromLatin1(rows[i].row) + QStringLiteral("-see-all-cell"));
        t.keys("Return");
        EXPECT_TRUE(waitUntil([&] { return t.ui.router().location() == QLatin1String(rows[i].location); }))
            << t.ui.router().location().toStdString();
    }

    // Escape on the third row climbs to the first section and is taken;
    // once there it is not.
    HomeWindow e(timers, homeFullTv());
    ASSERT_TRUE(e.waitForFullTv());
    e.keys("Down Down Down");
    ASSERT_TRUE(e.focus().startsWith(QStringLiteral("home-movies-cell-"))) << e.focus().toStdString();
    e.keys("Escape");
    EXPECT_TRUE(waitUntil([&] { return e.focus().startsWith(QStringLiteral("hero-")); })) << e.focus().toStdString();
    // The location is unchanged, so the page used Escape to climb and did not leave.
    EXPECT_EQ(e.ui.router().location(), QStringLiteral("/home"));
    QQuickItem *page = UiProbe(e.ui.window()).item(QStringLiteral("home-page"));
    QVariant taken;
    // Calls the page's own key function to read its answer, which a sent key would not show.
    // Functions declared in QML take and return QVariant when called this way.
    QMetaObject::invokeMethod(page, "unhandledKey", Q_RETURN_ARG(QVariant, taken), Q_ARG(QVariant, int(Qt::Key_Escape)),
                              Q_ARG(QVariant, 0), Q_ARG(QVariant, false));
    EXPECT_FALSE(taken.toBool()) << "in the first section the key is left to the shell";
}

// Covers the long press on two kinds of tile, then the focus after the Continue watching row has
// gone, with a section below it and with one only above it.
TEST(HomeScreen, HoldsAndHidingOnATelevision)
{
    test::ManualKeyTimers timers;
    {
        // A hold on a Continue watching tile opens its menu; on a movie
        // nothing.
        HomeWindow w(timers, {.formFactor = FormFactor::tv, .movies = 4, .entries = 2});
        ASSERT_TRUE(w.waitForSections({"hero", "cw", "movies"}));
        ASSERT_TRUE(w.waitForFocus(QStringLiteral("hero-primary")));
        w.keys("Down Down");
        ASSERT_TRUE(w.focus().startsWith(QStringLiteral("home-movies-cell-")));
        // The movie is tried first, while no dialog has been opened yet, so a closed dialog
        // service means that the hold itself did nothing.
        w.hold();
        EXPECT_FALSE(w.ui.container().read(dialogServiceProvider())->isOpen());
        w.keys("Up");
        ASSERT_TRUE(w.focus().startsWith(QStringLiteral("home-cw-cell-")));
        w.hold();
        EXPECT_TRUE(waitUntil([&] { return w.ui.container().read(dialogServiceProvider())->isOpen(); }));
    }
    {
        // Hiding the only entry moves the focus to the next section.
        HomeWindow w(timers, {.formFactor = FormFactor::tv, .favorites = 3, .entries = 1});
        ASSERT_TRUE(w.waitForSections({"cw", "channels"}));
        ASSERT_TRUE(w.waitForFocus(QStringLiteral("home-cw-cell-")));
        // Takes the entry away without going through the menu. With its last entry gone the row
        // leaves the page together with the tile that had the focus.
        w.home()->hideContinueEntry(0);
        ASSERT_TRUE(w.waitForSections({"channels"}));
        EXPECT_TRUE(waitUntil([&] { return w.focus().startsWith(QStringLiteral("home-channels-cell-")); }))
            << w.focus().toStdString();
    }
    {
        // …else to the nearest section above.
        HomeWindow w(timers, {.formFactor = FormFactor::tv, .entries = 1});
        // The banner supplies a section above the row. Nothing is seeded below it, so once "cw"
        // goes, "stale" is the only candidate left for the focus.
        w.failSync();
        ASSERT_TRUE(w.waitForSections({"stale", "cw"}));
        ASSERT_TRUE(w.waitForFocus(QStringLiteral("home-cw-cell-")));
        w.home()->hideContinueEntry(0);
        ASSERT_TRUE(w.waitForSections({"stale"}));
        EXPECT_TRUE(waitUntil([&] { return w.focus().startsWith(QStringLiteral("home-stale")); }))
            << w.focus().toStdString();
    }
}

// The clicks go to where the tiles are drawn, so both widths also check that the layout leaves
// them reachable.
TEST(HomeScreen, ThePointerOpensPostersAndChannels)
{
    test::ManualKeyTimers timers;
    for (const HomeLanguage &l : kHomeLanguages) {
        SCOPED_TRACE(l.code);
        const QString code = QString::fromLatin1(l.code);
        for (const int width : {1280, 719}) {
            HomeWindow w(timers, homeEveryRow(l.code, FormFactor::desktop, width));
            ASSERT_TRUE(w.waitForSections({"hero", "cw", "channels", "movies", "series"}));
            w.shot(QStringLiteral("home-full-%1-%2").arg(width).arg(code));
            QQuickItem *content = UiProbe(w.ui.window()).item(QStringLiteral("home-content"));
            ASSERT_NE(content, nullptr);
            // Scrolls past the hero so that the second screenshot shows the rows.
            content->setProperty("contentY", 300);
            w.settle();
            w.shot(QStringLiteral("home-full-%1-%2-rows").arg(width).arg(code));
            // The first favorite's channel left the catalog: its tile keeps
            // the saved name and opens nothing.
            // Newest first: the last one's channel left the catalog.
            EXPECT_FALSE(w.home()->channelOpens(3));
            // Four favorites were added at 100 to 103, so the tiles run u:c3, u:c2, u:c1, u:c0.
            // Tile 3 is the one without a channel, and tile 1 opens u:c2, written u%3Ac2 in the
            // location.
            EXPECT_EQ(w.home()->channelTile(3).title, QStringLiteral("Saved channel 0"));
            EXPECT_TRUE(w.home()->channelOpens(1));
            w.click("home-channels-tile-1");
            EXPECT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/live?key=u%3Ac2&play=1"; }))
                << w.ui.router().location().toStdString();
            // The live page belongs to another branch, so the way back is to switch branches. The
            // movie's detail page below is pushed over "/home" and goes away with a pop.
            w.ui.router().goBranch(0);
            w.settle();
            w.click("home-movies-tile-0");
            EXPECT_TRUE(waitUntil([&] { return w.ui.router().location().startsWith(u"/movies/detail?key="); }))
                << w.ui.router().location().toStdString();
            w.ui.router().maybePop();
            w.settle();
            EXPECT_EQ(w.ui.router().location(), QStringLiteral("/home")) << "a pushed page";
        }
    }
}

// Continue watching and the favorites are left out, so the movies and series rows are neighbours
// and one press moves between them.
TEST(HomeScreen, DesktopArrowsMoveFromTileToTileAndBetweenRows)
{
    // The pointer rows are plain lists: their own key handling would take
    // the arrows and leave the focus on the list itself.
    test::ManualKeyTimers timers;
    HomeWindow w(timers, {.movies = 8, .series = 5, .syncedDaysAgo = 1});
    ASSERT_TRUE(w.waitForSections({"hero", "movies", "series"}));
    w.keys("Left");
    ASSERT_EQ(w.focus(), QStringLiteral("hero-primary"));
    // The steps depend on each other: after Right, Right, Left the focus is on tile 1, and Down
    // and Up must keep that column instead of starting again at tile 0.
    const struct {
        const char *key;
        const char *focus;
    } steps[] = {{"Down", "home-movies-tile-0"}, {"Right", "home-movies-tile-1"}, {"Right", "home-movies-tile-2"},
                 {"Left", "home-movies-tile-1"}, {"Down", "home-series-tile-1"},  {"Up", "home-movies-tile-1"}};
    for (const auto &step : steps) {
        w.keys(step.key);
        EXPECT_EQ(w.focus(), QString::fromLatin1(step.focus)) << step.key;
    }
    w.keys("Return");
    EXPECT_TRUE(waitUntil([&] { return w.ui.router().location().startsWith(u"/movies/detail?key="); }))
        << w.ui.router().location().toStdString();
}

// Up from the lowest row to the hero shows the whole hero, its badge and
// title included, not only the button that takes the focus; on a desktop
// and a television, in English and Arabic.
TEST(HomeScreen, UpFromTheRowsBringsTheWholeHeroIntoView)
{
    test::ManualKeyTimers timers;
    for (const char *code : {"en", "ar"}) {
        for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
            SCOPED_TRACE(std::string(code) + (form == FormFactor::tv ? " tv" : " desktop"));
            HomeWindow w(timers, homeEveryRow(code, form));
            ASSERT_TRUE(w.waitForSections({"hero", "cw", "channels", "movies", "series"}));
            if (form == FormFactor::tv) {
                ASSERT_TRUE(w.waitForFocus(QStringLiteral("hero-primary")));
            } else {
                // A desktop page does not focus the hero by itself, so the walk is given the same
                // start as on the television.
                UiProbe(w.ui.window()).item(QStringLiteral("hero-primary"))->forceActiveFocus();
                w.settle();
            }
            // Four rows lie below the hero, so eight presses are plenty. The limit ends the loop
            // if the focus gets stuck, and the assertion after it then reports where.
            for (int i = 0; i < 8 && !w.focus().startsWith(QStringLiteral("home-series-")); ++i)
                w.keys("Down");
            ASSERT_TRUE(w.focus().startsWith(QStringLiteral("home-series-"))) << w.focus().toStdString();
            // Compares the hero with the visible part of the page at both edges, allowing half a
            // unit for rounding.
            const auto heroFullyShown = [&] {
                const UiProbe probe(w.ui.window());
                const QRectF view = must(probe, "home-content").rect;
                const QRectF hero = must(probe, "home-hero").rect;
                return hero.top() >= view.top() - 0.5 && hero.bottom() <= view.bottom() + 0.5;
            };
            // Without this the last check could pass on a page that had not scrolled at all.
            ASSERT_FALSE(heroFullyShown()) << "the rows scrolled the hero away";
            for (int i = 0; i < 8 && !w.focus().startsWith(QStringLiteral("hero-")); ++i)
                w.keys("Up");
            ASSERT_TRUE(w.focus().startsWith(QStringLiteral("hero-"))) << w.focus().toStdString();
            w.settle();
            EXPECT_TRUE(heroFullyShown());
            // The current page's badge and title lie inside the view.
            const UiProbe probe(w.ui.window());
            const QRectF view = must(probe, "home-content").rect;
            int seen = 0;
            for (const auto &[key, item] : probe.items()) {
                // The hero's texts have keys made of the item's own key and a suffix. Items that
                // are not visible are passed over, so the texts of other hero pages do not count.
                if (!item.visible || !key.startsWith(QStringLiteral("u:")) ||
                    !(key.endsWith(QStringLiteral("-title")) || key.endsWith(QStringLiteral("-badge"))))
                    continue;
                ++seen;
                EXPECT_GE(item.rect.top(), view.top() - 0.5) << key.toStdString();
            }
            // Also catches the case where no key matched and the loop above checked nothing.
            EXPECT_EQ(seen, 2) << "the badge and the title of the page shown";
            // The freshness pill stands at the top end corner, away from the
            // badge and the title at the start side.
            const QRectF hero = must(probe, "home-hero").rect;
            const QRectF pill = must(probe, "home-pill-hero").rect;
            // The gap is measured at the reading end: from the hero's right edge in English and
            // from its left edge in Arabic, 16 units in both.
            EXPECT_NEAR(w.rtl ? pill.left() - hero.left() : hero.right() - pill.right(), 16, 0.5);
            EXPECT_FALSE(w.shot(QStringLiteral("home-hero-after-up-%1%2")
                                    .arg(QLatin1String(code))
                                    .arg(form == FormFactor::tv ? "-tv" : ""))
                             .isEmpty());
        }
    }
}

} // namespace
} // namespace torvel::home_screen_gltest

namespace torvel::home_screen_gltest {
namespace {

// Which side of its 24-unit square a drawn icon is darker at: the point at
// `(x, y)` or its mirror image `(24 - x, y)`.
bool inkAtRight(const QImage &frame, QQuickItem *icon, qreal x, qreal y)
{
    // Mapped to the scene because the icon sits inside other items while the frame covers the
    // window.
    const QRectF r = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height()));
    const auto at = [&](qreal ux, qreal uy) {
        // Turns icon units into a place in the frame: in an icon 48 wide, x = 16 lies 16 / 24 × 48
        // = 32 from its left edge.
        return test::pixelAt(frame, {r.left() + ux / 24 * r.width(), r.top() + uy / 24 * r.height()});
    };
    // A point close to the corner, where these icons draw nothing, stands for the background.
    const QColor background = at(1, 1);
    // Compares how far each point is from the background, not how dark it is, so a light icon on a
    // dark button works as well. Equal distances give false.
    return test::colorDistance(at(x, y), background) > test::colorDistance(at(24 - x, y), background);
}

// Finds the first KitIcon among all descendants, or null. The class name is searched for the word
// because Qt adds a suffix to the names of types written in QML.
QQuickItem *iconOf(QQuickItem *button)
{
    for (QQuickItem *c : button->findChildren<QQuickItem *>()) {
        if (QByteArray(c->metaObject()->className()).contains("KitIcon"))
            return c;
    }
    return nullptr;
}

// The pager chevrons of the hero and of a row point the way they page (the
// next page's towards the reading end), as See all's arrow does, in both
// mirrorings: the drawn apex of each, not only the icon's flag.
TEST(HomeScreen, ThePagerChevronsPointTheWayTheyPageInBothMirrorings)
{
    test::ManualKeyTimers timers;
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        const bool rtl = QLatin1String(language) == "ar";
        HomeWindow w(timers, homeEveryRow(language, FormFactor::desktop, 1280));
        ASSERT_TRUE(w.waitForSections({"hero", "cw", "channels", "movies", "series"}));
        w.settle();
        // One picture serves all five icons, so they are compared in the same settled state of the
        // page.
        const QImage frame = w.ui.window()->grabWindow();
        struct Button {
            const char *key;
            bool towardsEnd;
        };
        // An apex belongs on the right when towardsEnd and rtl differ: next points right in
        // English (true, false) and left in Arabic (true, true), and previous does the opposite.
        for (const Button &b : {Button{"hero-next", true}, Button{"hero-previous", false}, Button{"home-cw-next", true},
                                Button{"home-cw-previous", false}}) {
            QQuickItem *button = UiProbe(w.ui.window()).item(QString::fromLatin1(b.key));
            ASSERT_TRUE(button) << b.key;
            QQuickItem *icon = iconOf(button);
            ASSERT_TRUE(icon) << b.key;
            // A chevron's apex: (16, 12) pointing right, (8, 12) pointing left.
            EXPECT_EQ(inkAtRight(frame, icon, 16, 12), b.towardsEnd != rtl) << b.key;
        }
        // This icon has a key of its own, so it is found without iconOf().
        QQuickItem *seeAll = UiProbe(w.ui.window()).item(QStringLiteral("home-cw-see-all-icon"));
        ASSERT_TRUE(seeAll);
        // The arrow's head: its upper stroke through (16, 9) pointing right.
        EXPECT_EQ(inkAtRight(frame, seeAll, 16, 9), !rtl) << "See all";
        EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
    }
}

} // namespace
} // namespace torvel::home_screen_gltest
