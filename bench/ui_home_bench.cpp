// The home page in a real window (run under Xvfb with QT_QPA_PLATFORM=xcb
// for rendered frames). On a television over a real database file of
// 200,000 movies, 20,000 series, 100,000 channels, 20 favorite channels and
// 20 Continue watching entries: the first paint of "/home" (the hero and
// the first row drawn), the time between frames while Right is held along
// Latest movies and Down through the sections, and the resident memory. The hero at 1280 wide with six pages whose
// artwork comes from 127.0.0.1: the time between frames while its autoplay moves to the next page and cross-fades the
// poster and the text block, over 30 page changes (the autoplay's 8 s are moved by hand; the move and the fades run on
// the window's own animation clock).

#include "bench_artwork.h"
#include "bench_rss.h"
#include "bench_scale.h"
#include "ui_list_support.h"

#include "data/database_providers.h"
#include "data/item_key.h"
#include "frame/images/art_image_provider.h"
#include "frame/images/image_providers.h"
#include "sources/playlists_dao.h"
#include "support/run_task.h"
#include "ui/focus/watch_list_model.h"
#include "ui/home/hero_carousel.h"
#include "ui/home/hero_rules.h"
#include "ui/home/home_page.h"
#include "ui/kit/ui_services.h"

#include "support/ui_probe.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/window_checks.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>

#include <algorithm>

namespace torvel {
namespace {

test::ManualKeyTimers &homeBenchTimers()
{
    // One set of timers for the whole process, made on first use. The harness gets its factory
    // from it and the benchmark loop advances it, so both work on the same timers, and it outlives
    // each harness.
    static test::ManualKeyTimers timers;
    return timers;
}

QList<HomeHeroItem> homeBenchHeroItems(const test::TestHttpServer &server)
{
    // Films carry a poster and keep their plot in info; series carry a cover, a backdrop and a
    // plot of their own. The hero therefore has to draw both kinds of artwork. The numbering gives
    // years 2020 to 2022 for the films and 2018 to 2020 for the series.
    std::vector<Movie> movies;
    std::vector<Series> series;
    for (int i = 0; i < 3; ++i) {
        MovieInfo info;
        info.plot = QStringLiteral("The story of film %1, told over two hours across three continents.").arg(i);
        movies.push_back(Movie({.playlistId = 1,
                                .key = parseItemKey(QStringLiteral("x:m%1").arg(i)),
                                .name = QStringLiteral("Film %1").arg(i),
                                .poster = server.urlText(QStringLiteral("/poster-%1.png").arg(i)),
                                .rating = 7.5,
                                .year = 2020 + i,
                                .info = info}));
        series.push_back(Series({.playlistId = 1,
                                 .key = parseItemKey(QStringLiteral("x:s%1").arg(i)),
                                 .name = QStringLiteral("Series %1").arg(i),
                                 .cover = server.urlText(QStringLiteral("/cover-%1.png").arg(i)),
                                 .backdrop = server.urlText(QStringLiteral("/backdrop-%1.png").arg(i)),
                                 .rating = 8.1,
                                 .year = 2018 + i,
                                 .plot = QStringLiteral("A family saga in %1 seasons.").arg(i + 2)}));
    }
    return heroItemsFrom(movies, series);
}

// Whether a picture under `item` is still loading (Image.Loading).
bool imageLoading(const QQuickItem *item)
{
    // The class is matched by name through the meta-object, which needs no private Qt header. Only
    // status 2 counts as loading, so a picture that failed does not hold up the wait.
    if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2)
        return true;
    // Walks the visual children to any depth and stops at the first picture still loading.
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(), [](const QQuickItem *child) { return imageLoading(child); });
}

void BM_HeroAutoplayFrames(benchmark::State &state)
{
    // Declared before the harness so that it is destroyed after it and can answer requests for as
    // long as the window lives.
    test::TestHttpServer server;
    bench::serveArtwork(server);
    test::UiHarness ui({.location = QStringLiteral("/about"),
                        .overrides = {keyLayerTimersProvider().overrideWithValue(
                            std::make_shared<KeyTimerFactory>(homeBenchTimers().factory()))}});
    ui.window()->resize(1280, 720);
    ui.engine().addImageProvider(QStringLiteral("art"),
                                 new ArtImageProvider(ui.container().read(imageCacheManagerProvider())));
    QPointer<QQuickItem> sample = test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/home/HeroSample.qml"));
    // Each step passes a null on, so the single check of carousel covers a sample that was not
    // mounted, a missing hero and a carousel of another type.
    auto *hero = sample ? sample->property("hero").value<QQuickItem *>() : nullptr;
    auto *carousel = hero ? qobject_cast<HeroCarousel *>(hero->property("carousel").value<QObject *>()) : nullptr;
    if (!carousel) {
        state.SkipWithError("the hero sample was not made");
        return;
    }
    // Setting the items is what makes the hero ask for pictures. The wait below also wants at
    // least one request at the server, because before the first request nothing is loading and the
    // second condition alone would already hold.
    sample->setProperty("items", HeroCarousel::itemsValue(homeBenchHeroItems(server)));
    // The pictures load before the frames are counted: those of the items
    // the hero has made (its pages are made as they come into view).
    if (!test::waitUntil([&] { return server.requestCount() > 0 && !imageLoading(hero); }, std::chrono::seconds(30))) {
        state.SkipWithError("the hero's pictures did not load");
        return;
    }
    ui.settle();

    std::vector<double> gaps;
    int pages = 0;
    for (auto _ : state) {
        // A new recorder for each page change keeps the pause between two iterations from being
        // counted as one long gap.
        bench::FrameGaps frames(ui.window());
        const int before = carousel->currentIndex();
        // Moves the hand-driven timers on by one full autoplay interval. The index is compared
        // straight afterwards with no event loop in between, so the page change has to start
        // within this call. Only the animation that follows runs in real time.
        homeBenchTimers().advance(kHeroAutoplayMs);
        if (carousel->currentIndex() == before) {
            state.SkipWithError("the autoplay did not move");
            return;
        }
        test::waitUntil([&] { return !carousel->moving(); });
        // The cross-fade ends with the move; a frame more shows its end.
        bench::waitForNextFrame(ui.window());
        frames.stop();
        // Begin and end come from two separate calls, so gaps() has to hand out the same list each
        // time. The gaps of all page changes end up in one list, and the percentiles are taken
        // over the whole run.
        gaps.insert(gaps.end(), frames.gaps().begin(), frames.gaps().end());
        ++pages;
    }
    bench::percentiles(state, gaps, "frame");
    // No maximum is reported when no gap was recorded, since there would be nothing to
    // dereference.
    if (!gaps.empty())
        state.counters["frame_max_ms"] = *std::max_element(gaps.begin(), gaps.end());
    state.counters["frames"] = double(gaps.size());
    state.counters["pages"] = pages;
}
// One iteration is one page change; 30 of them take six pages round five times, so the step from
// the last page back to the first is measured too.
BENCHMARK(BM_HeroAutoplayFrames)
    ->Iterations(torvel::bench::iterations(30))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The constructor seeds the database, makes the playlist active and waits for the page. A caller
// sees failure by home being null, with firstPaintMs still at -1. The database is the harness's
// own, taken from its container, so ui has to be declared first.
struct HomeBenchPage {
    test::UiHarness ui{{.formFactor = FormFactor::tv, .location = QStringLiteral("/home")}};
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    double firstPaintMs = -1;
    HomePage *home = nullptr;

    // Blocks until the statement is done, so the inserts below run strictly one after another. The
    // long limit is for the bulk inserts.
    void exec(const QString &sql, SqlArgs args = {})
    {
        test::runTask(db->execute(sql, std::move(args)), std::chrono::minutes(5));
    }

    HomeBenchPage()
    {
        ui.window()->resize(1280, 720);
        PlaylistsDao playlists(*db);
        Playlist p;
        p.uid = QStringLiteral("3b2a1c0d-9e8f-4d7c-a6b5-c4d3e2f1a0b9");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Bench");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/bench.m3u");
        const qint64 id = test::runTask(playlists.insertPlaylist(p));
        // The rows inserted below carry gen 1 to match the current generation set here for each
        // section.
        exec(QStringLiteral("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen, "
                            "last_sync) VALUES (?, 'movie', 1, 1, 1764990000000000), (?, 'live', 1, 1, "
                            "1764990000000000), (?, 'series', 1, 1, 1764990000000000)"),
             {id, id, id});
        // A single statement counts i from 1 to 200,000 and makes a row of each number. added_at
        // is i itself, so the highest number is the latest addition: Movie 200000, with rating 0
        // and year 1960 (200,000 % 70 is 10).
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) INSERT "
                            "INTO movies (playlist_id, key, name, name_norm, rating, year, added_at, gen) SELECT ?, "
                            "'x:m' || i, 'Movie ' || i, 'movie ' || i, i % 10, 1950 + i % 70, i, 1 FROM n"),
             {id});
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT "
                            "INTO series (playlist_id, key, name, name_norm, rating, year, added_at, gen) SELECT ?, "
                            "'x:s' || i, 'Show ' || i, 'show ' || i, 7, 2000 + i % 20, i, 1 FROM n"),
             {id});
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) INSERT "
                            "INTO channels (playlist_id, key, name, name_norm, number, url, gen) SELECT ?, 'x:c' || i, "
                            "'Channel ' || i, 'channel ' || i, i, 'http://127.0.0.1:9/' || i || '.ts', 1 FROM n"),
             {id});
        // The keys are multiples of 97, from x:c97 to x:c1940, so each favorite names a channel
        // that exists. added_at falls by 60,000,000 microseconds, one minute, per entry, which
        // makes the first the newest.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) INSERT INTO "
                            "favorites (playlist_id, type, item_key, name, image, added_at) SELECT ?, 'live', 'x:c' || "
                            "(i * 97), 'Channel ' || (i * 97), NULL, 1765000000000000 - i * 60000000 FROM n"),
             {id});
        // Every entry stands at 600,000 of 5,400,000 ms, 10 minutes into 90, so none is finished.
        // The keys run from x:m401 to x:m8020, all among the seeded movies, and x:m401 was watched
        // last.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) INSERT INTO "
                            "history (playlist_id, type, item_key, series_key, name, position_ms, duration_ms, "
                            "watched_at) SELECT ?, 'movie', 'x:m' || (i * 401), NULL, 'Movie ' || (i * 401), 600000, "
                            "5400000, 1765000000000000 - i * 60000000 FROM n"),
             {id});
        // The window has been on "/home" since before the seeding, so the first paint is timed
        // from the playlist becoming active, not from opening the page.
        QElapsedTimer clock;
        clock.start();
        test::runTask(playlists.setActivePlaylist(id));
        const bool shown = test::waitUntil(
            [&] {
                QQuickItem *page = test::UiProbe(ui.window()).item(QStringLiteral("home-page"));
                home = page ? page->property("controller").value<HomePage *>() : nullptr;
                // Three signs are needed together: the hero is up, Continue watching has its
                // items, and its first tile exists as an item in the window.
                return home && home->heroShown() && home->continueForm() == QLatin1String("items") &&
                       test::UiProbe(ui.window()).item(QStringLiteral("home-cw-tile-0"));
            },
            std::chrono::minutes(2));
        if (!shown) {
            // The last poll may have found the page without its content, so the pointer is cleared
            // to make the timeout visible to the caller.
            home = nullptr;
            return;
        }
        // The condition above only proves that the items exist; the clock is read after one more
        // frame, which draws them.
        bench::waitForNextFrame(ui.window());
        firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
    }
    void press(Qt::Key key, bool repeat)
    {
        // repeat is false for the press that starts a hold and true for those that follow, as the
        // keyboard sends them. Each press settles before the next, so the hold goes as fast as the
        // page keeps up, not at a fixed rate.
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(ui.window(), &down);
        ui.settle();
    }
    void release(Qt::Key key)
    {
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(ui.window(), &up);
        ui.settle();
    }
    QString focus() const { return test::UiProbe(ui.window()).focusKey(); }
};

void BM_HomeFirstPaintAndHeldKeys(benchmark::State &state)
{
    // Taken before the page is made, so both memory counters include the harness and whatever the
    // seeding left resident.
    const qint64 rss0 = bench::statusKb("VmRSS:");
    HomeBenchPage page;
    if (!page.home) {
        state.SkipWithError("the home page did not show its hero and first row");
        return;
    }
    state.counters["first_paint_ms"] = page.firstPaintMs;
    state.counters["rss_after_first_paint_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;
    // The rail holds the first focus: one arrow enters the page (the hero).
    page.press(Qt::Key_Right, false);
    page.release(Qt::Key_Right);

    // Starts after the focus has entered the page, so the frames of that first step are left out.
    bench::FrameGaps frames(page.ui.window());
    int moves = 0;
    for (auto _ : state) {
        // Down to Latest movies, then Right held along it (to its See all).
        for (int i = 0; i < 3; ++i) {
            page.press(Qt::Key_Down, false);
            page.release(Qt::Key_Down);
        }
        // Without this check a changed order of sections would let the hold below run along
        // another row and still report numbers.
        if (!page.focus().startsWith(QStringLiteral("home-movies-"))) {
            state.SkipWithError("Down did not reach Latest movies");
            return;
        }
        // One plain press and 24 repeats make 25 steps to the right. Only the repeats are added to
        // moves.
        page.press(Qt::Key_Right, false);
        for (int i = 0; i < 24; ++i, ++moves)
            page.press(Qt::Key_Right, true);
        page.release(Qt::Key_Right);
        // Back up to the hero, then Down held through the sections.
        for (int i = 0; i < 4; ++i)
            page.press(Qt::Key_Up, i > 0);
        page.release(Qt::Key_Up);
        // The same pattern downwards: one press and six repeats, seven steps in all. The Ups after
        // it lead back for the next iteration and are not counted as moves, though their frames
        // are.
        page.press(Qt::Key_Down, false);
        for (int i = 0; i < 6; ++i, ++moves)
            page.press(Qt::Key_Down, true);
        page.release(Qt::Key_Down);
        for (int i = 0; i < 6; ++i)
            page.press(Qt::Key_Up, i > 0);
        page.release(Qt::Key_Up);
    }
    frames.stop();
    frames.report(state);
    // 24 repeats to the right and 6 down make 30 per iteration, 90 over the default three.
    state.counters["key_moves"] = moves;
    state.counters["rss_after_keys_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;
}
// The page is built once, outside the loop, so further iterations repeat only the walk with the
// keys, and the first paint stays a single measurement.
BENCHMARK(BM_HomeFirstPaintAndHeldKeys)
    ->Iterations(torvel::bench::iterations(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace torvel
