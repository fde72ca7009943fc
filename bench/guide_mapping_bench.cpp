// The guide-channel mapping over a real database file of 100,000 live
// channels and 20,000 guide channels in two sources (a third of the
// channels linked): loading the snapshot, the first paint of the mapping
// screen in a real window (run under Xvfb with QT_QPA_PLATFORM=xcb), the
// picker's search per keystroke (p50 and p99) for a common prefix and for a
// query that no id or name holds, the frame times while 10 characters are
// typed into the picker, and the mapping filter over every channel.
// TORVEL_BENCH_SCALE divides the channels.

#include "bench_scale.h"
#include "ui_list_support.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/epg_dao.h"
#include "guide/epg_mapping.h"
#include "sources/playlists_dao.h"
#include "ui/settings/epg_mapping_page.h"

#include "support/run_task.h"
#include "support/ui_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace torvel {
namespace {

const int kLiveChannels = int(bench::scaled(100'000));
// Counted per source, so the two sources together hold twice as many.
const int kGuidePerSource = int(bench::scaled(10'000));

// Fills the database of `ui` (or a file of its own) and returns the playlist id.
qint64 seedMappingCatalog(CatalogDatabase &db)
{
    PlaylistsDao playlists(db);
    Playlist p;
    p.uid = QStringLiteral("3f6a2b1c-9d8e-4f7a-b6c5-d4e3f2a1b0c9");
    p.kind = PlaylistKind::m3uUrl;
    p.name = QStringLiteral("Bench");
    p.m3uUrl = QStringLiteral("http://127.0.0.1:9/bench.m3u");
    p.epgUrls = {QStringLiteral("http://127.0.0.1:9/a.xml"), QStringLiteral("http://127.0.0.1:9/b.xml")};
    const qint64 id = test::runTask(playlists.insertPlaylist(p));
    // Runs each statement to its end before the next one relies on its rows; the bulk inserts get
    // up to five minutes each.
    const auto exec = [&](const QString &sql, SqlArgs args = {}) {
        test::runTask(db.execute(sql, std::move(args)), std::chrono::minutes(5));
    };
    // The ids are fixed because the guide channel suffixes and the links below are computed from 1
    // and 2. The addresses repeat those in p.epgUrls.
    exec(QStringLiteral("INSERT INTO epg_sources (id, url) VALUES (1, 'http://127.0.0.1:9/a.xml'), "
                        "(2, 'http://127.0.0.1:9/b.xml')"));
    // The join with epg_sources gives each number one row per source: at full scale channel0.s1 to
    // channel9999.s1 and channel0.s2 to channel9999.s2.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) INSERT INTO "
                        "epg_channels (source_id, xml_id, display_names, icon) SELECT s.id, 'channel' || i || '.s' || "
                        "s.id, '[\"Channel ' || i || '\", \"FR: Chan ' || i || ' HD\"]', NULL FROM n, epg_sources s"),
         {qint64(kGuidePerSource)});
    // Generation 1 is made current here and has to match the gen written to the channels and
    // memberships below.
    exec(QStringLiteral("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES "
                        "(?, 'live', 1, 1)"),
         {id});
    exec(
        QStringLiteral("INSERT INTO categories (id, playlist_id, section, ext_id, hidden) VALUES (9, ?, 'live', 'all', "
                       "0)"),
        {id});
    // The id is written out rather than assigned, so that a key is 'x:' followed by the id and the
    // link statement can rebuild it from there.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO "
                        "channels (id, playlist_id, key, url, gen, name, epg_name_key) SELECT i, ?, 'x:' || i, "
                        "'http://127.0.0.1:9/s', 1, 'Live ' || i, 'live' || i FROM n"),
         {qint64(kLiveChannels), id});
    exec(QStringLiteral("INSERT INTO channel_categories (channel_id, category_id, gen, position) SELECT id, 9, 1, id "
                        "FROM channels"));
    // Links the channels whose id divides by 3. Source and xml_id come from the same id, so each
    // link names a guide channel that exists: at full scale id 9 gives source 2 and channel9.s2,
    // and id 10002 gives source 1 and channel2.s1.
    exec(QStringLiteral("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) SELECT ?, "
                        "'x:' || id, 1 + id % 2, 'channel' || (id % ?) || '.s' || (1 + id % 2), 1, 0 FROM channels "
                        "WHERE id % 3 = 0"),
         {id, qint64(kGuidePerSource)});
    test::runTask(playlists.setActivePlaylist(id));
    return id;
}

// The members initialize in declaration order and each needs the one before it: the directory, the
// open file, the seeded rows, the loaded snapshot. Reordering them would read something that is
// not there yet.
struct MappingCatalog {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/torvel-bench-XXXXXX")};
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.filePath(QStringLiteral("mapping.sqlite")));
    qint64 playlist = seedMappingCatalog(*db);
    std::optional<EpgMappingData> data = test::runTask(loadEpgMappingData(*db, playlist), std::chrono::minutes(2));
};

// Built on the first call and then shared. The benchmarks call it before their loops, so the
// seeding is not timed. The screen benchmark does not use it, because it seeds the harness's own
// database.
MappingCatalog &catalog()
{
    static MappingCatalog c;
    return c;
}

void BM_LoadMappingSnapshot(benchmark::State &state)
{
    MappingCatalog &c = catalog();
    for (auto _ : state) {
        // Each iteration reads the database again; c.data serves only for the channel count below.
        auto data = test::runTask(loadEpgMappingData(*c.db, c.playlist), std::chrono::minutes(2));
        benchmark::DoNotOptimize(data);
    }
    state.counters["live_channels"] = double(c.data->channels().size());
}
BENCHMARK(BM_LoadMappingSnapshot)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(5));

// One keystroke's candidates, for each prefix of the query in turn.
void searchPerKeystroke(benchmark::State &state, const QString &query)
{
    const EpgMappingData &data = *catalog().data;
    // Seeded channel 7, rebuilt by hand. As 7 does not divide by 3, it has no link in the
    // database.
    const EpgMatchChannel channel(parseItemKey(QStringLiteral("x:7")), QStringLiteral("Live 7"));
    std::vector<double> ms;
    for (auto _ : state) {
        // A query of 10 characters gives 10 samples per iteration, from its first character to the
        // full text, so the percentiles mix short and long prefixes.
        for (qsizetype n = 1; n <= query.size(); ++n) {
            QElapsedTimer clock;
            clock.start();
            benchmark::DoNotOptimize(searchCandidates(data, channel, query.left(n)));
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    bench::percentiles(state, ms, "keystroke");
}

void BM_SearchCommonPrefix(benchmark::State &state) { searchPerKeystroke(state, QStringLiteral("channel 12")); }
BENCHMARK(BM_SearchCommonPrefix)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(3));

void BM_SearchWithoutSubstringHit(benchmark::State &state) { searchPerKeystroke(state, QStringLiteral("zqxwvk")); }
BENCHMARK(BM_SearchWithoutSubstringHit)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(3));

void BM_MappingFilter(benchmark::State &state)
{
    const EpgMappingData &data = *catalog().data;
    std::vector<double> ms;
    for (auto _ : state) {
        // The seeded names are "Live 1", "Live 2" and so on, so the filters go from the letter
        // that starts every name, through longer prefixes, to a word that no name contains.
        for (const char *filter : {"l", "live 1", "live 12345", "nothing"}) {
            QElapsedTimer clock;
            clock.start();
            benchmark::DoNotOptimize(epgMappingRowsFor(data, QString::fromLatin1(filter)));
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    bench::percentiles(state, ms, "filter");
}
BENCHMARK(BM_MappingFilter)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(3));

// The mapping screen in the application's window: its first paint from the
// push, then the picker of the first row and 10 characters typed into it.
void BM_MappingScreenFirstPaintAndPickerTyping(benchmark::State &state)
{
    test::UiHarness ui{{.location = QStringLiteral("/settings")}};
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    seedMappingCatalog(*db);
    ui.settle();
    for (auto _ : state) {
        // The clock covers the push, the loading and the first frame after the row turns visible;
        // the seeding above is left out.
        QElapsedTimer clock;
        clock.start();
        ui.router().pushLocation(QStringLiteral("/settings/epg/mapping"));
        const bool shown = test::waitUntil(
            [&] {
                const test::ProbedItem *row =
                    test::UiProbe(ui.window()).find(QStringLiteral("epg-mapping-channel-x:1"));
                return row && row->visible;
            },
            std::chrono::minutes(2));
        if (!shown) {
            state.SkipWithError("the mapping screen did not show its rows");
            return;
        }
        // A visible item may not have been drawn yet, so the measurement ends at a frame.
        bench::waitForNextFrame(ui.window());
        state.counters["first_paint_ms"] = double(clock.nsecsElapsed()) / 1e6;

        const test::ProbedItem *row = test::UiProbe(ui.window()).find(QStringLiteral("epg-mapping-channel-x:1"));
        QTest::mouseClick(ui.window(), Qt::LeftButton, {}, row->rect.center().toPoint());
        if (!test::waitUntil([&] { return test::UiProbe(ui.window()).item(QStringLiteral("epg-picker-search")); })) {
            state.SkipWithError("the picker did not open");
            return;
        }
        ui.settlePopups();
        QQuickItem *field = test::UiProbe(ui.window()).item(QStringLiteral("epg-picker-search"));
        std::vector<double> frames;
        // -1 means that no frame has been seen. The first one only sets the starting point, so n
        // frames give n - 1 intervals.
        qint64 last = -1;
        QElapsedTimer frameClock;
        frameClock.start();
        // frameSwapped can be emitted on the render thread. The queued connection runs the lambda
        // in the window's thread, so frames and last are touched by one thread only; the times are
        // those of delivery, not of the swap itself.
        auto f = QObject::connect(
            ui.window(), &QQuickWindow::frameSwapped, ui.window(),
            [&] {
                const qint64 now = frameClock.nsecsElapsed();
                if (last >= 0)
                    frames.push_back(double(now - last) / 1e6);
                last = now;
            },
            Qt::QueuedConnection);
        const QString typed = QStringLiteral("channel 12");
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            // Hands the field the text typed so far, one call per character, and settles before
            // the next, so that each prefix is worked through on its own.
            QMetaObject::invokeMethod(field, "edited", Q_ARG(QString, typed.left(n)));
            ui.settle();
        }
        // The lambda refers to locals of this iteration, so it is detached before they go out of
        // scope.
        QObject::disconnect(f);
        bench::percentiles(state, frames, "typing_frame");
    }
}
// A single iteration, because the loop body leaves the page and its picker open in the same window
// and a second pass would start from another state. The reported time covers both phases; the
// counters separate them.
BENCHMARK(BM_MappingScreenFirstPaintAndPickerTyping)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace torvel
