// Guide reads of the live screens on the bench guide (2,000 channels, then
// 200 back-to-back programmes of 15 to 120 minutes per channel, about 9.4
// days, the same seed as the guide reader's benchmark) imported into a
// database file, with no import running: the now/next of 200 channels, and
// the programmes of 200 channels over 9 days (the TV guide grid).

#include "bench_scale.h"
#include "guide_db_seed.h"

#include <benchmark/benchmark.h>

using namespace torvel;

namespace {

constexpr int kChannels = bench::SeededGuide::channels;
constexpr int kKeys = 200;
constexpr qint64 kStartMicros = bench::SeededGuide::startMicros;
constexpr qint64 kMinute = bench::SeededGuide::minuteMicros;

struct Guide {
    bench::SeededGuide &seeded = bench::SeededGuide::shared();
    CatalogDatabase *db = seeded.db.get();
    qint64 programmes = seeded.programmes;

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
BENCHMARK(BM_CurrentProgrammes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(torvel::bench::minTime(2));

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
BENCHMARK(BM_ProgrammesForChannels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(torvel::bench::minTime(2));

} // namespace
