// "/home/continue" in a real window on a television (run under Xvfb with
// QT_QPA_PLATFORM=xcb for rendered frames) over a real database file of
// 200,000 movies and 500 history rows of them (the screen shows 100): the
// first paint of the page from its push to the first frame with the tiles,
// then Down held through the grid: the time between frames, and the
// resident memory after the first paint and after the hold.
// TORVEL_BENCH_ROWS overrides the 200,000 movies.

#include "bench_rss.h"
#include "ui_list_support.h"

#include "data/database_providers.h"
#include "sources/playlists_dao.h"
#include "ui/focus/watch_list_model.h"
#include "ui/library/continue_watching_page.h"
#include "ui/routes/app_router.h"

#include "support/run_task.h"
#include "support/ui_probe.h"

#include <QElapsedTimer>

namespace torvel {
namespace {

// Measures the continue-watching page by building the data it shows, opening the page and walking
// its grid. The constructor does the setup: it fills the harness's catalog database, pushes the
// route, times the wait until the grid is drawn and keeps pointers to the page's controller and
// grid. The benchmark must check ready() before using those pointers. It then focuses the first
// tile and holds Down while FrameGaps records the time between frames. Memory figures are
// differences from a reading taken before the harness exists.
struct ContinuePage {
    test::UiHarness ui{{.formFactor = FormFactor::tv, .location = QStringLiteral("/about")}};
    double firstPaintMs = -1;
    QObject *controller = nullptr;
    QQuickItem *grid = nullptr;

    explicit ContinuePage(qint64 rows)
    {
        ui.window()->resize(1280, 720);
        std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
        PlaylistsDao playlists(*db);
        Playlist p;
        p.uid = QStringLiteral("3e2d1c0b-4a59-4867-9f8e-7d6c5b4a3921");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Bench");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/bench.m3u");
        const qint64 id = test::runTask(playlists.insertPlaylist(p));
        const auto exec = [&](const QString &sql, SqlArgs args = {}) {
            test::runTask(db->execute(sql, std::move(args)), std::chrono::minutes(5));
        };
        // The movies inserted below carry gen 1, matching cur_gen here; change the two together.
        exec(QStringLiteral("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES "
                            "(?, 'movie', 1, 1), (?, 'live', 1, 1), (?, 'series', 1, 1)"),
             {id, id, id});
        // Bound in text order: the row count first, then the playlist id. Keys run from x:1 to
        // x:rows, the range the history rows pick from: with 200,000 movies, i = 500 gives 198,500
        // % 200,000 + 1, so x:198501.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO "
                            "movies (playlist_id, key, name, name_norm, url, added_at, gen) SELECT ?, 'x:' || i, "
                            "'Movie ' || i, 'movie ' || i, 'http://127.0.0.1:9/m/' || i || '.mp4', i, 1 FROM n"),
             {rows, id});
        // 500 unfinished films, spread over the catalog.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) INSERT INTO "
                            "history (playlist_id, type, item_key, name, position_ms, duration_ms, watched_at) SELECT "
                            "?, 'movie', 'x:' || (i * 397 % ?  + 1), 'Movie ' || i, 60000 + i * 1000, 6000000, i "
                            "FROM n"),
             {id, rows});
        // Activated and settled before the clock starts, so the inserts and this switch stay out
        // of the first-paint time.
        test::runTask(playlists.setActivePlaylist(id));
        ui.settle();
        QElapsedTimer clock;
        clock.start();
        ui.router().pushLocation(QStringLiteral("/home/continue"));
        // The page is looked up afresh at each check because it may not exist yet just after the
        // push. On a timeout the pointers stay null and ready() is false.
        const bool shown = test::waitUntil(
            [&] {
                QQuickItem *page = test::UiProbe(ui.window()).item(QStringLiteral("continue-page"));
                QObject *c = page ? page->property("controller").value<QObject *>() : nullptr;
                return c && c->property("content").toInt() == int(ContinueWatchingPage::Content::Grid);
            },
            std::chrono::minutes(2));
        if (!shown)
            return;
        // The controller can report the grid before it has been drawn, so the time runs on to the
        // next swapped frame.
        bench::waitForNextFrame(ui.window());
        firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
        const test::UiProbe probe(ui.window());
        controller = probe.item(QStringLiteral("continue-page"))->property("controller").value<QObject *>();
        grid = probe.item(QStringLiteral("home-cw-grid"));
    }
    bool ready() const { return controller && grid; }
    // Dereferences controller, so call it only once ready() holds.
    WatchListModelBase *tiles() const { return controller->property("tiles").value<WatchListModelBase *>(); }
    void down(bool repeat) { bench::pressDown(ui.window(), repeat); }
};

void BM_ContinueFirstPaintAndHeldDown(benchmark::State &state)
{
    const qint64 rss0 = bench::statusKb("VmRSS:");
    ContinuePage page(bench::benchRows(200'000));
    if (!page.ready()) {
        state.SkipWithError("the continue-watching page did not show its grid");
        return;
    }
    state.counters["first_paint_ms"] = page.firstPaintMs;
    state.counters["rss_after_first_paint_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;
    QMetaObject::invokeMethod(page.grid, "focusListItem", Q_ARG(QVariant, 0));
    page.ui.settle();

    WatchListModelBase *tiles = page.tiles();
    bench::FrameGaps frames(page.ui.window());
    const int columns = page.grid->property("columns").toInt();
    // Rounds up to whole grid rows: 100 tiles in 6 columns give 105 / 6 = 17 presses. The max
    // keeps a column count of 0 from dividing by zero.
    const int presses = (tiles->count() + columns - 1) / std::max(1, columns);
    // A hold begins with one ordinary press; the auto-repeats follow in the loop.
    page.down(false);
    for (auto _ : state) {
        for (int i = 0; i < presses; ++i) {
            page.down(true);
            page.ui.settle();
        }
    }
    // Stopped first, so later frames add no gaps to the report.
    frames.stop();
    frames.report(state);
    state.counters["tiles_shown"] = tiles->count();
    state.counters["rss_after_hold_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;
}
// One iteration is the whole walk; a second would start where the first left the focus.
BENCHMARK(BM_ContinueFirstPaintAndHeldDown)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
