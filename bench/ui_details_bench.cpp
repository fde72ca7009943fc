// The movie details page in a real window (run under Xvfb with
// QT_QPA_PLATFORM=xcb for rendered frames) over a real database file of
// 200,000 movies of a link playlist: from the push of "/movies/detail" to the
// first frame that shows the page (title, chips, actions and the text
// block), for movies spread over the table, and the resident memory after
// them. TORVEL_BENCH_ROWS overrides the 200,000 movies.

#include "bench_rss.h"
#include "ui_list_support.h"

#include "data/database_providers.h"
#include "sources/playlists_dao.h"
#include "ui/routes/app_router.h"

#include "support/run_task.h"
#include "support/ui_probe.h"

#include <QElapsedTimer>
#include <QTest>

namespace torvel {
namespace {

qint64 detailsRows()
{
    bool ok = false;
    const qint64 n = qEnvironmentVariable("TORVEL_BENCH_ROWS").toLongLong(&ok);
    return ok && n > 0 ? n : 200'000;
}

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
        const auto exec = [&](const QString &sql, SqlArgs args = {}) {
            test::runTask(db->execute(sql, std::move(args)), std::chrono::minutes(5));
        };
        exec(QStringLiteral("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES "
                            "(?, 'movie', 1, 1)"),
             {id});
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO "
                            "movies (playlist_id, key, name, name_norm, rating, year, added_at, url, gen) SELECT ?, "
                            "'x:' || i, 'Movie ' || i, 'movie ' || i, i % 10, 1950 + i % 70, i, "
                            "'http://127.0.0.1:9/m/' || i || '.mp4', 1 FROM n"),
             {rows, id});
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
        ui.router().pushLocation(QStringLiteral("/movies/detail?key=x%3A%1").arg(row));
        const bool shown = test::waitUntil(
            [&] {
                const test::UiProbe probe(ui.window());
                const test::ProbedItem *page = probe.find(QStringLiteral("movie-details-page"));
                const test::ProbedItem *play = probe.find(QStringLiteral("movie-details-play"));
                return page && page->visible && play && play->visible;
            },
            std::chrono::minutes(1));
        if (!shown)
            return -1;
        bool swapped = false;
        auto c = QObject::connect(ui.window(), &QQuickWindow::frameSwapped, ui.window(), [&] { swapped = true; });
        ui.window()->update();
        test::waitUntil([&] { return swapped; });
        QObject::disconnect(c);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        ui.router().pop();
        ui.settle();
        return ms;
    }
};

void BM_DetailsPushToFirstFrame(benchmark::State &state)
{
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
            const double ms = page.open(1 + (rows - 1) * i / 19);
            if (ms < 0) {
                state.SkipWithError("the details page did not show");
                return;
            }
            opens.push_back(ms);
        }
    }
    state.counters["first_open_ms"] = opens.front();
    bench::percentiles(state, opens, "open");
    state.counters["rss_after_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;
}
BENCHMARK(BM_DetailsPushToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
