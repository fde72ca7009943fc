// The diagnostics report over a large installation: 30 playlists holding
// 100,000 live channels in 3,000 categories. How long the text takes from
// the first read to the redacted result, and the longest stretch the UI
// thread spends in one turn of its event loop meanwhile (the reads run on
// the database worker, one after another).

#include "ui/help/diagnostics_report.h"

#include "data/catalog_dao.h"
#include "data/catalog_database.h"
#include "data/sections_dao.h"
#include "sources/playlists_dao.h"

#include "bench_scale.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "ui_list_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace torvel {
namespace {

constexpr int kPlaylists = 30;
constexpr qint64 kChannels = 100'000;
constexpr qint64 kCategories = 3'000;

void seedLargeCatalog(CatalogDatabase &db)
{
    PlaylistsDao playlists(db);
    SectionsDao sections(db);
    CatalogDao catalog(db);
    const qint64 channelsEach = kChannels / bench::scale() / kPlaylists;
    const qint64 categoriesEach = kCategories / bench::scale() / kPlaylists;
    for (int i = 0; i < kPlaylists; ++i) {
        Playlist p;
        p.uid = QStringLiteral("uid-bench-%1").arg(i);
        p.kind = i % 2 ? PlaylistKind::m3uUrl : PlaylistKind::xtream;
        p.name = QStringLiteral("Provider %1").arg(i);
        p.baseUrl = QStringLiteral("http://panel-%1.example:8080").arg(i);
        p.username = QStringLiteral("user%1").arg(i);
        p.m3uUrl = QStringLiteral("http://lists-%1.example/get.m3u?token=tok%1").arg(i);
        p.epgUrls = {QStringLiteral("http://guide-%1.example/xmltv.php").arg(i)};
        const qint64 id = test::runTask(playlists.insertPlaylist(p));
        const qint64 gen = test::runTask(sections.beginGeneration(id, Section::live));
        QList<Category> categories;
        for (qint64 c = 0; c < categoriesEach; ++c)
            categories << Category(
                {.section = Section::live, .extId = QString::number(c), .name = QStringLiteral("Category %1").arg(c)});
        const CategoryIds ids = test::runTask(catalog.writeCategories(id, Section::live, gen, categories));
        CategoryPositions positions;
        for (qint64 from = 0; from < channelsEach; from += 5000) {
            QList<Channel> channels;
            for (qint64 n = from; n < std::min(channelsEach, from + 5000); ++n)
                channels << Channel({.key = parseItemKey(QStringLiteral("x:%1").arg(n + 1)),
                                     .name = QStringLiteral("Channel %1").arg(n),
                                     .url = QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(n),
                                     .categoryExtIds = {QString::number(n % std::max<qint64>(1, categoriesEach))}});
            positions = test::runTask(catalog.writeChannels(id, gen, ids, positions, channels)).positions;
        }
        test::runTask(sections.flipSection(id, Section::live, gen, *utcFromStoredMicros(1'740'000'000'000'000LL)));
    }
}

DiagnosticsInputs largeInputs(std::shared_ptr<CatalogDatabase> db)
{
    DiagnosticsInputs in;
    in.appVersion = QStringLiteral("1.0.0+1");
    in.profile = DeviceProfile::desktopDefault();
    in.fallbackInUse = [] { return false; };
    auto listed = std::make_shared<QList<Playlist>>();
    in.playlistAt = [db, listed](int index) -> QCoro::Task<std::optional<Playlist>> {
        if (index == 0) {
            PlaylistsDao dao(*db);
            auto t = dao.listPlaylists();
            *listed = co_await t;
        }
        std::optional<Playlist> p;
        if (index < listed->size())
            p = listed->at(index);
        co_return p;
    };
    in.readSectionState = [db](qint64 id, Section s) -> QCoro::Task<SectionState> {
        SectionsDao dao(*db);
        auto t = dao.readSectionState(id, s);
        SectionState state = co_await t;
        co_return state;
    };
    in.visibleCategories = [db](qint64 id, Section s) -> QCoro::Task<std::vector<CategoryRow>> {
        CatalogDao dao(*db);
        auto t = dao.visibleCategories(id, s);
        std::vector<CategoryRow> rows = co_await t;
        co_return rows;
    };
    in.databaseSizeBytes = [db]() -> QCoro::Task<qint64> {
        auto t = db->databaseSizeBytes();
        const qint64 size = co_await t;
        co_return size;
    };
    in.guideSources = []() -> QCoro::Task<std::vector<EpgSourceState>> { co_return {}; };
    in.lastSyncJob = [](qint64) { return std::optional<DiagnosticsSyncJob>(); };
    in.locale = [] { return QStringLiteral("system"); };
    in.decoder = [] { return QStringLiteral("auto"); };
    in.reduceMotion = [] { return false; };
    for (int i = 0; i < 30; ++i)
        in.logLines << QStringLiteral("[sync] playlist %1 refreshed from http://panel-%1.example:8080").arg(i);
    return in;
}

void BM_DiagnosticsTextOfALargeInstallation(benchmark::State &state)
{
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("bench.sqlite")));
    seedLargeCatalog(*db);
    std::vector<double> totals;
    std::vector<double> turns;
    qsizetype length = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        QString text;
        auto job = [](DiagnosticsInputs in, QString &out, bool &finished) -> QCoro::Task<void> {
            auto t = diagnosticsText(std::move(in));
            out = co_await t;
            finished = true;
        }(largeInputs(db), text, done);
        qint64 last = clock.nsecsElapsed();
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = clock.nsecsElapsed();
            turns.push_back(double(now - last) / 1e6);
            last = now;
        }
        totals.push_back(double(clock.nsecsElapsed()) / 1e6);
        length = text.size();
    }
    bench::percentiles(state, totals, "text");
    if (!turns.empty())
        state.counters["ui_turn_max_ms"] = *std::max_element(turns.begin(), turns.end());
    state.counters["text_chars"] = double(length);
    state.counters["playlists"] = kPlaylists;
    state.counters["channels"] = double(kChannels / bench::scale());
}
BENCHMARK(BM_DiagnosticsTextOfALargeInstallation)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
