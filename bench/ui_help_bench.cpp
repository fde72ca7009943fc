// The help page in a real window at 1280 over a catalog of three playlists
// (100,000 channels, 40,000 movies, 10,000 series and 600 categories each,
// written to the harness's database file): the time from pushing "/help"
// to the diagnostics text on screen (the report collected from the real
// stores, rendered, redacted and drawn), a fresh report on every visit.
// Run under Xvfb with QT_QPA_PLATFORM=xcb.

#include "ui_list_support.h"

#include "data/database_providers.h"
#include "sources/playlists_dao.h"
#include "ui/routes/app_router.h"

#include "support/ui_probe.h"

#include <QQuickItem>

namespace torvel {
namespace {

struct HelpBenchPage {
    test::UiHarness ui{{.location = QStringLiteral("/home")}};
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());

    void exec(const QString &sql, SqlArgs args = {})
    {
        test::runTask(db->execute(sql, std::move(args)), std::chrono::minutes(5));
    }

    void addPlaylist(int number)
    {
        PlaylistsDao playlists(*db);
        Playlist p;
        p.uid = QStringLiteral("3b2a1c0d-9e8f-4d7c-a6b5-c4d3e2f1a0b%1").arg(number);
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Bench %1").arg(number);
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/bench%1.m3u").arg(number);
        const qint64 id = test::runTask(playlists.insertPlaylist(p));
        exec(QStringLiteral("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen, "
                            "last_sync) VALUES (?, 'movie', 1, 1, 1764990000000000), (?, 'live', 1, 1, "
                            "1764990000000000), (?, 'series', 1, 1, 1764990000000000)"),
             {id, id, id});
        for (const char *section : {"live", "movie", "series"})
            exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                "INSERT INTO categories (playlist_id, section, ext_id, name, user_order) SELECT ?, ?, "
                                "'c' || i, 'Category ' || i, i FROM n"),
                 {id, QString::fromLatin1(section)});
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) INSERT "
                            "INTO channels (playlist_id, key, name, name_norm, number, url, gen) SELECT ?, 'x:c' || i, "
                            "'Channel ' || i, 'channel ' || i, i, 'http://127.0.0.1:9/' || i || '.ts', 1 FROM n"),
             {id});
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) INSERT "
                            "INTO movies (playlist_id, key, name, name_norm, rating, year, added_at, gen) SELECT ?, "
                            "'x:m' || i, 'Movie ' || i, 'movie ' || i, i % 10, 1950 + i % 70, i, 1 FROM n"),
             {id});
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) INSERT "
                            "INTO series (playlist_id, key, name, name_norm, rating, year, added_at, gen) SELECT ?, "
                            "'x:s' || i, 'Show ' || i, 'show ' || i, 7, 2000 + i % 20, i, 1 FROM n"),
             {id});
        if (number == 1)
            test::runTask(playlists.setActivePlaylist(id));
    }

    HelpBenchPage()
    {
        ui.window()->resize(1280, 720);
        for (int number = 1; number <= 3; ++number)
            addPlaylist(number);
        ui.settle();
    }

    QQuickItem *item(const char *key) const { return test::UiProbe(ui.window()).item(QString::fromLatin1(key)); }

    // True when the text was shown, false when the report failed or never came.
    bool openUntilTextShown()
    {
        ui.router().pushLocation(QStringLiteral("/help"));
        bool failed = false;
        test::waitUntil(
            [&] {
                QQuickItem *text = item("help-report-text");
                QQuickItem *error = item("help-report-error");
                failed = error && error->isVisible();
                return failed || (text && text->isVisible() && !text->property("text").toString().isEmpty());
            },
            std::chrono::minutes(1));
        bench::waitForNextFrame(ui.window());
        return !failed && item("help-report-text") && item("help-report-text")->isVisible();
    }

    void leave()
    {
        ui.router().pop();
        test::waitUntil([&] { return ui.router().location() == QStringLiteral("/home"); });
        ui.settle();
    }
};

void BM_OpenHelpUntilTheReportShows(benchmark::State &state)
{
    HelpBenchPage page;
    std::vector<double> ms;
    QElapsedTimer clock;
    int shown = 0;
    for (auto _ : state) {
        clock.start();
        shown += page.openUntilTextShown() ? 1 : 0;
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        page.leave();
        state.ResumeTiming();
    }
    bench::percentiles(state, ms, "open_to_text");
    state.counters["shown"] = shown;
}
BENCHMARK(BM_OpenHelpUntilTheReportShows)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
