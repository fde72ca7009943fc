// The movies page in a real window (run under Xvfb with QT_QPA_PLATFORM=xcb
// for rendered frames) over a real database file of 200,000 movies, their
// posters served on 127.0.0.1: the first paint of "/movies", then Down held
// through 20,000 tiles: the time between frames, the pages asked and how
// long each took from its ask to its append (first, middle and last), and
// the resident memory after the first paint and after the hold, and what the
// hold added: resident memory, the heap in use (malloc's count) and the
// window's items.
// TORVEL_BENCH_ROWS overrides the 200,000 movies, TORVEL_BENCH_TILES the
// 20,000 tiles held through; TORVEL_BENCH_BIG_POSTERS serves posters of
// 600 by 900 (a provider's usual size) in place of 100 by 150.

#include "bench_artwork.h"
#include "bench_rss.h"
#include "ui_list_support.h"

#include "data/database_providers.h"
#include "frame/images/art_image_provider.h"
#include "frame/images/image_providers.h"
#include "sources/playlists_dao.h"
#include "ui/focus/watch_list_model.h"
#include "ui/library/browse_controller.h"

#include "support/run_task.h"
#include "support/test_http_server.h"
#include "support/ui_probe.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <malloc.h>

namespace torvel {
namespace {

// The bytes malloc has handed out and not taken back.
double heapInUseMb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

int itemsUnder(const QQuickItem *item)
{
    int n = 1;
    for (const QQuickItem *child : item->childItems())
        n += itemsUnder(child);
    return n;
}

struct BrowseWindow {
    test::TestHttpServer posters;
    test::UiHarness ui{{.location = QStringLiteral("/movies")}};
    double firstPaintMs = -1;
    QObject *controller = nullptr;
    QQuickItem *grid = nullptr;

    explicit BrowseWindow(qint64 rows)
    {
        bench::serveArtwork(posters,
                            qEnvironmentVariableIsSet("TORVEL_BENCH_BIG_POSTERS") ? QSize(600, 900) : QSize(100, 150));
        // The application's artwork provider: posters through the image cache.
        ui.engine().addImageProvider(QStringLiteral("art"),
                                     new ArtImageProvider(ui.container().read(imageCacheManagerProvider())));
        ui.window()->resize(1280, 800);
        std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
        PlaylistsDao playlists(*db);
        Playlist p;
        p.uid = QStringLiteral("5a0c9a61-2f7e-4d7b-9c39-0f1e2d3c4b5a");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Bench");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/bench.m3u");
        const qint64 id = test::runTask(playlists.insertPlaylist(p));
        const auto exec = [&](const QString &sql, SqlArgs args = {}) {
            test::runTask(db->execute(sql, std::move(args)), std::chrono::minutes(5));
        };
        exec(QStringLiteral("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES "
                            "(?, 'movie', 1, 1), (?, 'live', 1, 1), (?, 'series', 1, 1)"),
             {id, id, id});
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO "
                            "movies (playlist_id, key, name, name_norm, poster, rating, year, added_at, gen) SELECT ?, "
                            "'x:' || i, 'Movie ' || i, 'movie ' || i, 'http://127.0.0.1:' || ? || '/p/' || i || "
                            "'.png', i % 10, 1950 + i % 70, i, 1 FROM n"),
             {rows, id, qint64(posters.port())});
        QElapsedTimer clock;
        clock.start();
        test::runTask(playlists.setActivePlaylist(id));
        const bool shown = test::waitUntil(
            [&] {
                QQuickItem *body = test::UiProbe(ui.window()).item(QStringLiteral("movies-body"));
                return body && body->property("content").toInt() == int(BrowseController::Content::Grid);
            },
            std::chrono::minutes(2));
        if (!shown)
            return;
        // The first frame that shows the tiles.
        bench::waitForNextFrame(ui.window());
        firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
        const test::UiProbe probe(ui.window());
        QQuickItem *body = probe.item(QStringLiteral("movies-body"));
        controller = body->property("controller").value<QObject *>();
        grid = probe.item(QStringLiteral("movies-grid"));
    }
    bool ready() const { return controller && grid; }
    WatchListModelBase *tiles() const { return controller->property("tiles").value<WatchListModelBase *>(); }
    void down(bool repeat) { bench::pressDown(ui.window(), repeat); }
};

void BM_BrowseFirstPaintAndHeldDown(benchmark::State &state)
{
    const qint64 rss0 = bench::statusKb("VmRSS:");
    BrowseWindow page(bench::benchRows(200'000));
    if (!page.ready()) {
        state.SkipWithError("the movies page did not show its grid");
        return;
    }
    state.counters["first_paint_ms"] = page.firstPaintMs;
    state.counters["rss_after_first_paint_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;
    const qint64 rssShown = bench::statusKb("VmRSS:");
    const double heapShown = heapInUseMb();
    const int itemsShown = itemsUnder(page.ui.window()->contentItem());
    QMetaObject::invokeMethod(page.grid, "focusListItem", Q_ARG(QVariant, 0));
    page.ui.settle();

    WatchListModelBase *tiles = page.tiles();
    std::vector<double> appends;
    QElapsedTimer clock;
    clock.start();
    qint64 asked = -1;
    bench::FrameGaps frames(page.ui.window());
    auto l = QObject::connect(tiles, &WatchListModelBase::limitChanged, tiles, [&] { asked = clock.nsecsElapsed(); });
    auto n = QObject::connect(tiles, &WatchListModelBase::countChanged, tiles, [&] {
        if (asked >= 0)
            appends.push_back(double(clock.nsecsElapsed() - asked) / 1e6);
        asked = -1;
    });
    const int columns = page.grid->property("columns").toInt();
    const int presses = int(bench::benchCount("TORVEL_BENCH_TILES", 20'000) / std::max(1, columns));
    const int deliveriesBefore = tiles->deliveries();
    page.down(false);
    for (auto _ : state) {
        for (int i = 0; i < presses; ++i) {
            page.down(true);
            page.ui.settle();
            // The poster server's log of requests is the benchmark's, not the program's.
            page.posters.clearRequests();
        }
    }
    test::waitUntil([&] { return !tiles->fetchingMore(); });
    frames.stop();
    QObject::disconnect(l);
    QObject::disconnect(n);
    frames.report(state);
    state.counters["presses"] = presses;
    state.counters["tiles_shown"] = tiles->count();
    state.counters["pages_read"] = tiles->deliveries() - deliveriesBefore;
    if (!appends.empty()) {
        state.counters["append_first_page_ms"] = appends.front();
        state.counters["append_middle_page_ms"] = appends[appends.size() / 2];
        state.counters["append_last_page_ms"] = appends.back();
        bench::percentiles(state, appends, "append");
    }
    state.counters["rss_after_hold_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;
    // What the hold added: the target's figure, and its parts.
    state.counters["rss_hold_growth_mb"] = double(bench::statusKb("VmRSS:") - rssShown) / 1024;
    state.counters["heap_hold_growth_mb"] = heapInUseMb() - heapShown;
    state.counters["items_after_hold"] = itemsUnder(page.ui.window()->contentItem());
    state.counters["items_growth"] = itemsUnder(page.ui.window()->contentItem()) - itemsShown;
}
BENCHMARK(BM_BrowseFirstPaintAndHeldDown)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
