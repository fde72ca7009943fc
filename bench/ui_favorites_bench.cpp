// The favorites page in a real window (run under Xvfb with QT_QPA_PLATFORM=xcb
// for rendered frames) on a television over a real database file of 200,000
// movies, 100,000 channels and 1,000 series with 1,000 favorites of each
// kind (TORVEL_BENCH_SCALE divides them): the first paint of
// "/favorites?tab=movie", the time between frames while Down is held through
// the movies' grid, the resident memory after the first paint and after the
// hold, and how long the three watches take to deliver again after one
// section's generation flip.

#include "bench_rss.h"
#include "ui_list_support.h"

#include "data/database_providers.h"
#include "data/read_providers.h"
#include "sources/playlists_dao.h"
#include "ui/focus/watch_list_model.h"
#include "ui/library/favorites_page.h"

#include "support/run_task.h"
#include "support/ui_probe.h"

#include <QElapsedTimer>
#include <QTest>

namespace torvel {
namespace {

// The series and the favorites of each kind.
const qint64 kFavorites = bench::scaled(1000);

struct FavoritesBenchPage {
    test::UiHarness ui{{.formFactor = FormFactor::tv, .location = QStringLiteral("/favorites?tab=movie")}};
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    qint64 playlistId = 0;
    double firstPaintMs = -1;
    QObject *controller = nullptr;
    QQuickItem *grid = nullptr;

    void exec(const QString &sql, SqlArgs args = {})
    {
        test::runTask(db->execute(sql, std::move(args)), std::chrono::minutes(5));
    }

    FavoritesBenchPage()
    {
        ui.window()->resize(1280, 800);
        PlaylistsDao playlists(*db);
        Playlist p;
        p.uid = QStringLiteral("7d3e2c1b-0a9f-4e8d-8c7b-6a5f4e3d2c1b");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Bench");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/bench.m3u");
        playlistId = test::runTask(playlists.insertPlaylist(p));
        const qint64 id = playlistId;
        exec(QStringLiteral("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES "
                            "(?, 'movie', 1, 1), (?, 'live', 1, 1), (?, 'series', 1, 1)"),
             {id, id, id});
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT "
                            "INTO movies (playlist_id, key, name, name_norm, rating, year, added_at, gen) SELECT ?, "
                            "'x:m' || i, 'Movie ' || i, 'movie ' || i, i % 10, 1950 + i % 70, i, 1 FROM n"),
             {bench::scaled(200'000), id});
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT "
                            "INTO channels (playlist_id, key, name, name_norm, number, url, gen) SELECT ?, 'x:c' || i, "
                            "'Channel ' || i, 'channel ' || i, i, 'http://127.0.0.1:9/' || i || '.ts', 1 FROM n"),
             {bench::scaled(100'000), id});
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT "
                            "INTO series (playlist_id, key, name, name_norm, rating, year, added_at, gen) SELECT ?, "
                            "'x:s' || i, 'Show ' || i, 'show ' || i, 7, 2000 + i % 20, i, 1 FROM n"),
             {kFavorites, id});
        // Favorites spread over the catalogs, one added each minute.
        exec(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO favorites "
                 "(playlist_id, type, item_key, name, image, added_at) SELECT ?, 'movie', 'x:m' || (i * 199), "
                 "'Movie ' || (i * 199), NULL, 1765000000000000 - i * 60000000 FROM n UNION ALL SELECT ?, 'live', "
                 "'x:c' || (i * 97), 'Channel ' || (i * 97), NULL, 1765000000000000 - i * 60000000 FROM n UNION ALL "
                 "SELECT ?, 'series', 'x:s' || i, 'Show ' || i, NULL, 1765000000000000 - i * 60000000 FROM n"),
             {kFavorites, id, id, id});
        QElapsedTimer clock;
        clock.start();
        test::runTask(playlists.setActivePlaylist(id));
        const bool shown = test::waitUntil(
            [&] {
                QQuickItem *page = test::UiProbe(ui.window()).item(QStringLiteral("favorites-page"));
                return page && page->property("content").toInt() == int(FavoritesPage::Content::Grid);
            },
            std::chrono::minutes(2));
        if (!shown)
            return;
        bench::waitForNextFrame(ui.window());
        firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
        const test::UiProbe probe(ui.window());
        controller = probe.item(QStringLiteral("favorites-page"))->property("controller").value<QObject *>();
        grid = probe.item(QStringLiteral("favorites-grid-movie-focus"));
    }
    bool ready() const { return controller && grid; }
    WatchListModelBase *model(const char *section) const
    {
        return controller->property((QByteArray(section) + "Model").constData()).value<WatchListModelBase *>();
    }
    void down(bool repeat)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(ui.window(), &press);
    }
};

void BM_FavoritesFirstPaintHeldDownAndSectionFlip(benchmark::State &state)
{
    const qint64 rss0 = bench::statusKb("VmRSS:");
    FavoritesBenchPage page;
    if (!page.ready()) {
        state.SkipWithError("the favorites page did not show its grid");
        return;
    }
    state.counters["first_paint_ms"] = page.firstPaintMs;
    state.counters["rss_after_first_paint_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;
    QMetaObject::invokeMethod(page.grid, "focusListItem", Q_ARG(QVariant, 0));
    page.ui.settle();

    bench::FrameGaps frames(page.ui.window());
    const int columns = page.grid->property("columns").toInt();
    const int presses = int(kFavorites) / std::max(1, columns);
    page.down(false);
    for (auto _ : state) {
        for (int i = 0; i < presses; ++i) {
            page.down(true);
            page.ui.settle();
        }
    }
    frames.stop();
    frames.report(state);
    state.counters["rss_after_hold_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;

    // One section's generation flips: the three watches run their queries
    // again (each delivers only a list that changed: the movies, now all no
    // longer offered); timed until every watch of the reader has run and
    // its consumer has taken what came.
    std::shared_ptr<CatalogDatabase> reader = page.ui.container().read(catalogReaderProvider());
    WatchListModelBase *movies = page.model("movie");
    const int moviesBefore = movies->deliveries();
    QElapsedTimer flip;
    flip.start();
    page.exec(QStringLiteral("UPDATE playlist_sections SET cur_gen = 2, max_gen = 2 WHERE playlist_id = ? AND section "
                             "= 'movie'"),
              {page.playlistId});
    const bool moved = test::waitUntil([&] { return movies->deliveries() > moviesBefore; }, std::chrono::minutes(1));
    state.counters["flipped_list_delivered_ms"] = moved ? double(flip.nsecsElapsed()) / 1e6 : -1;
    const bool settled = test::waitUntil([&] { return reader->watchesSettled(); }, std::chrono::minutes(1));
    state.counters["three_watches_rerun_ms"] = settled ? double(flip.nsecsElapsed()) / 1e6 : -1;
}
BENCHMARK(BM_FavoritesFirstPaintHeldDownAndSectionFlip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
