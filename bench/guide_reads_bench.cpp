// Guide reads of the live screens on the bench guide (2,000 channels, then
// 200 back-to-back programmes of 15 to 120 minutes per channel, about 9.4
// days, the same seed as the guide reader's benchmark) imported into a
// database file, with no import running: the now/next of 200 channels, and
// the programmes of 200 channels over 9 days (the TV guide grid).

#include "data/catalog_database.h"
#include "data/epg_dao.h"
#include "support/run_task.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace torvel;

namespace {

constexpr int kChannels = 2000;
constexpr int kPerChannel = 200;
constexpr int kKeys = 200;
// 2026-12-10 00:00 UTC.
constexpr qint64 kStartMicros = 1'797'206'400'000'000;
constexpr qint64 kMinute = 60'000'000;

struct Guide {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/torvel-bench-XXXXXX")};
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.filePath(QStringLiteral("guide.sqlite")));
    qint64 programmes = 0;

    Guide()
    {
        EpgDao dao(*db);
        test::runTask(db->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream')")));
        const qint64 source = test::runTask(dao.ensureSource(QStringLiteral("http://guide.example/bench.xml")));
        const qint64 gen = test::runTask(dao.beginEpgGeneration(source));
        std::mt19937 rng(20261210);
        QList<Programme> chunk;
        std::vector<EpgMapEntry> links;
        for (int c = 0; c < kChannels; ++c) {
            const QString xml = QStringLiteral("ch%1.example").arg(c);
            links.push_back({QStringLiteral("x:%1").arg(c), source, xml, 1, false});
            qint64 at = 0;
            for (int p = 0; p < kPerChannel; ++p) {
                const qint64 length = 15 + qint64(rng() % 106);
                chunk << Programme({.xmlId = xml,
                                    .startUtc = utcFromMicros(kStartMicros + at * kMinute),
                                    .stopUtc = utcFromMicros(kStartMicros + (at + length) * kMinute),
                                    .title = QStringLiteral("Show %1 & Friends").arg(p),
                                    .descr = QString(110, QLatin1Char('d')),
                                    .category = QStringLiteral("Entertainment")});
                at += length;
            }
            if (chunk.size() >= 10'000) {
                programmes += test::runTask(dao.insertProgrammeChunk(source, gen, std::exchange(chunk, {})),
                                            std::chrono::minutes(5));
            }
        }
        if (!chunk.isEmpty())
            programmes += test::runTask(dao.insertProgrammeChunk(source, gen, chunk));
        test::runTask(dao.flipEpgGeneration(source, gen, std::nullopt, utcFromMicros(kStartMicros), std::nullopt));
        test::runTask(dao.replaceAutomaticMappings(1, std::move(links)));
    }

    // 200 keys of channels spread over the guide.
    static QStringList keys(int round)
    {
        QStringList out;
        for (int i = 0; i < kKeys; ++i)
            out << QStringLiteral("x:%1").arg((round * 7 + i * (kChannels / kKeys)) % kChannels);
        return out;
    }
};

Guide &guide()
{
    static Guide g;
    return g;
}

void BM_CurrentProgrammes(benchmark::State &state)
{
    Guide &g = guide();
    EpgDao dao(*g.db);
    int round = 0;
    qint64 found = 0;
    for (auto _ : state) {
        // Somewhere in the middle of the fourth day.
        const UtcMicros t = utcFromMicros(kStartMicros + (3 * 1440 + 600 + round % 600) * kMinute);
        const auto map = test::runTask(dao.currentProgrammes(1, Guide::keys(round++), t, true));
        found += map.size();
        benchmark::DoNotOptimize(map);
    }
    state.counters["keys"] = kKeys;
    state.counters["programmes_in_db"] = double(g.programmes);
    state.counters["pairs_per_call"] = double(found) / double(std::max(1, round));
}
BENCHMARK(BM_CurrentProgrammes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_ProgrammesForChannels(benchmark::State &state)
{
    Guide &g = guide();
    EpgDao dao(*g.db);
    int round = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const auto grid =
            test::runTask(dao.programmesForChannels(1, Guide::keys(round++), utcFromMicros(kStartMicros), true,
                                                    utcFromMicros(kStartMicros + 9 * 1440 * kMinute)));
        for (const QList<Programme> &list : grid)
            rows += list.size();
        benchmark::DoNotOptimize(grid);
    }
    state.counters["channels"] = kKeys;
    state.counters["programmes_per_call"] = double(rows) / double(std::max(1, round));
}
BENCHMARK(BM_ProgrammesForChannels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace
