// The movie details page in a real window (run under Xvfb with
// QT_QPA_PLATFORM=xcb for rendered frames) over a real database file of
// 200,000 movies of a link playlist: from the push of "/movies/detail" to the
// first frame that shows the page (title, chips, actions and the text
// block), for movies spread over the table, and the resident memory after
// them. TORVEL_BENCH_ROWS overrides the 200,000 movies.
//
// The series page over 20,000 series whose first has 20 seasons of 99
// stored episodes and whose second one season of 500: the push to the first
// frame showing its episodes, the frame gaps while Down is held through a
// 99-row season of the wide list, and while the narrow page (719 wide)
// scrolls through its 500 cards. TORVEL_BENCH_SCALE divides the movies, the
// series and the second one's episodes.

#include "bench_rss.h"
#include "ui_list_support.h"

#include "data/database_providers.h"
#include "sources/playlists_dao.h"
#include "ui/routes/app_router.h"

#include "support/run_task.h"
#include "support/ui_probe.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUrl>

namespace torvel {
namespace {

// The result is read once per run and serves both the seeding and the choice of rows to open, so
// each opened key exists.
qint64 detailsRows() { return bench::benchRows(200'000); }

// The episodes of the second series' one season.
const qint64 kLongSeason = bench::scaled(500);

// One window over one seeded database for all the opens. It starts on "/about", so the first push
// is the first time the details page is built and the later ones show what a repeat costs.
struct DetailsBenchPage {
    test::UiHarness ui{{.location = QStringLiteral("/about")}};
    bool seeded = false;

    explicit DetailsBenchPage(qint64 rows)
    {
        ui.window()->resize(1280, 720);
        std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
        PlaylistsDao playlists(*db);
        Playlist p;
        p.uid = QStringLiteral("6b1d0b72-3f8e-4e8c-8d4a-1f2e3d4c5b6a");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Bench");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/bench.m3u");
        const qint64 id = test::runTask(playlists.insertPlaylist(p));
        // One statement inserts the whole table, so it gets up to five minutes in place of
        // runTask's default wait.
        const auto exec = [&](const QString &sql, SqlArgs args = {}) {
            test::runTask(db->execute(sql, std::move(args)), std::chrono::minutes(5));
        };
        // The section's cur_gen and the gen of the movies inserted below are both 1. Keep them
        // equal when changing either.
        exec(QStringLiteral("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES "
                            "(?, 'movie', 1, 1)"),
             {id});
        // The first bound value ends the counter and the second is the playlist's id. Row i gets
        // the key 'x:i', which open() builds again from the row number. Row 75, for example, is
        // 'x:75' with rating 5 and year 1955.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO "
                            "movies (playlist_id, key, name, name_norm, rating, year, added_at, url, gen) SELECT ?, "
                            "'x:' || i, 'Movie ' || i, 'movie ' || i, i % 10, 1950 + i % 70, i, "
                            "'http://127.0.0.1:9/m/' || i || '.mp4', 1 FROM n"),
             {rows, id});
        // The playlist becomes active only once its rows are stored, and settling here keeps the
        // work that follows out of the first open's time.
        test::runTask(playlists.setActivePlaylist(id));
        ui.settle();
        seeded = true;
    }

    // Milliseconds from the push to the first frame showing the page; -1
    // when it did not show.
    double open(qint64 row)
    {
        QElapsedTimer clock;
        clock.start();
        // arg() fills only the lowest-numbered marker, here %1, and leaves the %3 of the encoded
        // colon alone: row 7 gives "key=x%3A7", the key x:7. A second arg() on this string would
        // overwrite that %3 and break the key.
        ui.router().pushLocation(QStringLiteral("/movies/detail?key=x%3A%1").arg(row));
        // The page item alone does not end the wait: its play button must be visible too, so a
        // page without its actions is not counted as shown.
        const bool shown = test::waitUntil(
            [&] {
                const test::UiProbe probe(ui.window());
                const test::ProbedItem *page = probe.find(QStringLiteral("movie-details-page"));
                const test::ProbedItem *play = probe.find(QStringLiteral("movie-details-play"));
                return page && page->visible && play && play->visible;
            },
            std::chrono::minutes(1));
        // The failed page is not popped here, so the caller has to stop rather than open another.
        if (!shown)
            return -1;
        // A visible item is in the tree but may not be drawn yet, so the clock runs on until a
        // frame has followed.
        bench::waitForNextFrame(ui.window());
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // The time is already taken, so leaving the page is not counted. Popping and settling puts
        // the next open back at the same starting point.
        ui.router().pop();
        ui.settle();
        return ms;
    }
};

void BM_DetailsPushToFirstFrame(benchmark::State &state)
{
    // Taken before the window and the database exist, so rss_after_mb covers the harness, the
    // seeding and the twenty opens, not the details pages alone.
    const qint64 rss0 = bench::statusKb("VmRSS:");
    const qint64 rows = detailsRows();
    DetailsBenchPage page(rows);
    if (!page.seeded) {
        state.SkipWithError("the movies were not seeded");
        return;
    }
    std::vector<double> opens;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            // Spreads the twenty opens evenly from the first row to the last. With 200,000 rows, i
            // = 0 gives 1, i = 1 gives 10,527 and i = 19 gives 200,000. Multiplying before
            // dividing keeps the last one exact; with fewer than twenty rows some are opened
            // again.
            const double ms = page.open(1 + (rows - 1) * i / 19);
            if (ms < 0) {
                state.SkipWithError("the details page did not show");
                return;
            }
            opens.push_back(ms);
        }
    }
    // The first open is also reported by itself, since it alone bears the cost of building the
    // page for the first time. It stays in the percentiles as well.
    state.counters["first_open_ms"] = opens.front();
    bench::percentiles(state, opens, "open");
    state.counters["rss_after_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;
}
BENCHMARK(BM_DetailsPushToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- series ---------------------------------------------------------------------------------

struct SeriesBenchPage {
    test::UiHarness ui{{.location = QStringLiteral("/about")}};
    bool seeded = false;

    // The width is set before any page is opened, so the series page is laid out for it from the
    // start: 1280 for the wide list, 719 for the narrow cards.
    explicit SeriesBenchPage(int width)
    {
        ui.window()->resize(width, 720);
        std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
        PlaylistsDao playlists(*db);
        Playlist p;
        p.uid = QStringLiteral("0c7e55d1-9a3b-4f64-9d8e-2b1a3c4d5e6f");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Bench");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/bench.m3u");
        const qint64 id = test::runTask(playlists.insertPlaylist(p));
        const auto exec = [&](const QString &sql, SqlArgs args = {}) {
            test::runTask(db->execute(sql, std::move(args)), std::chrono::minutes(5));
        };
        exec(QStringLiteral("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES "
                            "(?, 'series', 1, 1)"),
             {id});
        // At least two series are kept whatever the scale, because the seasons and episodes below
        // belong to u:1 and u:2.
        exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT "
                           "INTO series (playlist_id, key, name, name_norm, rating, year, plot, gen) SELECT ?, 'u:' || "
                           "i, 'Series ' || i, 'series ' || i, i % 10, 1950 + i % 70, 'A plot.', 1 FROM n"),
            {std::max<qint64>(2, bench::scaled(20'000)), id});
        // Series 1: 20 seasons of 99 episodes; series 2: one season of 500
        // (divided by the scale).
        exec(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 20) INSERT INTO "
                            "seasons (playlist_id, series_key, number, episode_count, fetched_at) SELECT ?, 'u:1', i, "
                            "99, 1765000000000000 FROM s"),
             {id});
        // The same kLongSeason is the stored episode_count here and the number of episodes
        // inserted below, so the two agree at every scale.
        exec(QStringLiteral("INSERT INTO seasons (playlist_id, series_key, number, episode_count, fetched_at) VALUES "
                            "(?, 'u:2', 1, ?, 1765000000000000)"),
             {id, kLongSeason});
        // Joining s and e without a condition pairs each season with each episode number: 20 x 99
        // = 1,980 rows. Season 3, episode 7 gets the key 'u:e3-7'; the benchmarks wait for the
        // first one, 'u:e1-1'.
        exec(QStringLiteral(
                 "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 20), e(j) AS (SELECT 1 "
                 "UNION ALL SELECT j + 1 FROM e WHERE j < 99) INSERT INTO episodes (playlist_id, series_key, key, "
                 "season, episode, title, url, headers_json, duration_sec, plot, drm) SELECT ?, 'u:1', 'u:e' || i || "
                 "'-' || j, i, j, 'Episode ' || j, 'http://127.0.0.1:9/e.mp4', '{}', 2700, 'The keepers wait.', 0 "
                 "FROM s, e"),
             {id});
        exec(QStringLiteral("WITH RECURSIVE e(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM e WHERE j < ?) INSERT "
                            "INTO episodes (playlist_id, series_key, key, season, episode, title, url, headers_json, "
                            "duration_sec, plot, drm) SELECT ?, 'u:2', 'u:f' || j, 1, j, 'Episode ' || j, "
                            "'http://127.0.0.1:9/e.mp4', '{}', 2700, 'The keepers wait.', 0 FROM e"),
             {kLongSeason, id});
        test::runTask(playlists.setActivePlaylist(id));
        ui.settle();
        seeded = true;
    }

    bool shows(const QString &key) const
    {
        const test::UiProbe probe(ui.window());
        const test::ProbedItem *item = probe.find(key);
        return item && item->visible;
    }
    // Milliseconds from the push to the first frame showing the first
    // episode; -1 when it did not show.
    double open(const QString &series, const QString &firstEpisode)
    {
        QElapsedTimer clock;
        clock.start();
        // The colon of the key has to be encoded for the query, so u:1 is sent as u%3A1.
        ui.router().pushLocation(QStringLiteral("/series/detail?key=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(series)));
        if (!test::waitUntil([&] { return shows(firstEpisode); }, std::chrono::minutes(1)))
            return -1;
        bench::waitForNextFrame(ui.window());
        // Unlike the movie page's open(), this leaves the page on the stack, because openList()
        // goes on to use its list. A caller that opens again pops first.
        return double(clock.nsecsElapsed()) / 1e6;
    }
    // The page opened and its list `listKey`; none (the benchmark skipped)
    // when either is missing.
    QQuickItem *openList(benchmark::State &state, const QString &series, const QString &firstEpisode,
                         const QString &listKey)
    {
        // Only success matters here and the time is dropped. Each failure marks the benchmark as
        // skipped before returning null, so callers need only test the pointer and return.
        if (open(series, firstEpisode) < 0) {
            state.SkipWithError("the series page did not show");
            return nullptr;
        }
        QQuickItem *list = test::UiProbe(ui.window()).item(listKey);
        if (!list)
            state.SkipWithError("the list was not made");
        return list;
    }
};

void BM_SeriesDetailsPushToFirstFrame(benchmark::State &state)
{
    SeriesBenchPage page(1280);
    std::vector<double> opens;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            // The same series is opened ten times, so the opens after the first show the cost of
            // coming back to a page already visited.
            const double ms = page.open(QStringLiteral("u:1"), QStringLiteral("series-episode-u:e1-1"));
            if (ms < 0) {
                state.SkipWithError("the series page did not show");
                return;
            }
            opens.push_back(ms);
            page.ui.router().pop();
            page.ui.settle();
        }
    }
    state.counters["first_open_ms"] = opens.front();
    bench::percentiles(state, opens, "open");
}
BENCHMARK(BM_SeriesDetailsPushToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SeriesDetailsHoldDownThroughASeason(benchmark::State &state)
{
    SeriesBenchPage page(1280);
    QQuickItem *list = page.openList(state, QStringLiteral("u:1"), QStringLiteral("series-episode-u:e1-1"),
                                     QStringLiteral("series-episodes-1"));
    if (!list)
        return;
    for (auto _ : state) {
        // Focus starts on row 0 and settles before the gaps are recorded, so neither the jump
        // there nor its scrolling counts as a step.
        QMetaObject::invokeMethod(list, "focusListItem", Q_ARG(QVariant, 0));
        page.ui.settle();
        bench::FrameGaps gaps(page.ui.window());
        // 98 presses take the focus from the first of the 99 rows to the last. Only the first is
        // sent as a fresh press; the others are repeats, as from a held key.
        for (int i = 0; i < 98; ++i) {
            bench::pressDown(page.ui.window(), i > 0);
            // One frame is awaited per press, so several presses cannot collapse into a single
            // drawn step.
            bench::waitForNextFrame(page.ui.window());
        }
        gaps.stop();
        gaps.report(state);
    }
}
BENCHMARK(BM_SeriesDetailsHoldDownThroughASeason)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SeriesDetailsScrollANarrowSeason(benchmark::State &state)
{
    SeriesBenchPage page(719);
    // At this width the wait is for an item named by the bare episode key, u:f1, not by the
    // "series-episode-" name used at 1280.
    QQuickItem *list =
        page.openList(state, QStringLiteral("u:2"), QStringLiteral("u:f1"), QStringLiteral("series-details-scroll"));
    if (!list)
        return;
    for (auto _ : state) {
        bench::FrameGaps gaps(page.ui.window());
        int steps = 0;
        // The end is tested anew before each step, since the content's height can change as cards
        // are laid out. The limit of 5,000 steps, 600,000 pixels, ends the loop if the end is
        // never reached.
        while (!list->property("atYEnd").toBool() && steps < 5000) {
            // Setting contentY moves the view at once, without a flick's animation. Six steps of
            // 120 cross the 720-pixel window, so new cards keep coming into view.
            list->setProperty("contentY", list->property("contentY").toDouble() + 120);
            bench::waitForNextFrame(page.ui.window());
            ++steps;
        }
        gaps.stop();
        gaps.report(state);
        // Tells how far the gaps' figures reach: 50 steps are 6,000 pixels, and 5,000 means the
        // limit was hit.
        state.counters["steps"] = steps;
    }
}
// A single iteration matters here: the view is not moved back to the top, so another pass would
// start at the end and measure nothing.
BENCHMARK(BM_SeriesDetailsScrollANarrowSeason)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
