// What building the live screen's visible list costs, from 10,000 to
// 100,000 channels: every selector built in memory (all, favorites, recent)
// in each sort the screen offers (provider order, number, name), the
// recent merge, and the controller's whole step from a new sort to the new
// list in place (built on the thread pool, swapped on this thread).

#include "ui/live/live_filter.h"
#include "ui/support/live_fakes.h"

#include "bench_scale.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <algorithm>
#include <map>
#include <numeric>

namespace torvel {
namespace {

// Provider order is not number order: numbers shuffled, one channel in 20
// without a number, names in no order, one channel in 10 a favorite.
struct Catalog {
    QList<Channel> all;
    LiveChannels shared; // the same channels, as the live lists hold them
    QSet<QString> favorites;
    std::vector<HistoryEntry> recent;
};

Catalog makeCatalog(int count)
{
    QRandomGenerator random(42);
    std::vector<int> numbers(static_cast<size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 1);
    std::shuffle(numbers.begin(), numbers.end(), random);
    Catalog c;
    c.all.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::optional<qint64> number = i % 20 == 7 ? std::nullopt : std::optional<qint64>(numbers[size_t(i)]);
        const QString name =
            QStringLiteral("%1 channel %2").arg(random.bounded(100000), 5, 10, QLatin1Char('0')).arg(i);
        c.all.append(test::liveChannel(i, number, false, name));
        if (i % 10 == 3)
            c.favorites.insert(c.all.back()->key.text());
    }
    // One table, as the catalog delivers the list.
    c.shared = liveChannelsOf(std::vector<Channel>(c.all.begin(), c.all.end()));
    for (int i = 0; i < 20; ++i)
        c.recent.push_back(test::liveHistory(int(random.bounded(count))));
    return c;
}

const Catalog &catalog(int count)
{
    static std::map<int, Catalog> made;
    auto it = made.find(count);
    if (it == made.end())
        it = made.emplace(count, makeCatalog(count)).first;
    return it->second;
}

const CategorySelector::Variant kVariants[] = {CategorySelector::Variant::all, CategorySelector::Variant::favorites,
                                               CategorySelector::Variant::recent};
const CatalogSort kSorts[] = {CatalogSort::defaultOrder, CatalogSort::number, CatalogSort::az};

void BM_VisibleList(benchmark::State &state)
{
    const int count = int(state.range(0) / bench::scale());
    const auto variant = kVariants[state.range(1)];
    const CatalogSort sort = kSorts[state.range(2)];
    const Catalog &c = catalog(count);
    LiveListInput input{
        .variant = variant, .sort = sort, .all = c.shared, .favoriteKeys = c.favorites, .recent = c.recent};
    qsizetype rows = 0;
    for (auto _ : state) {
        const LiveChannels list = buildVisibleList(input);
        rows = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["rows"] = double(rows);
    state.SetLabel((enumText(variant) + QLatin1Char('/') + enumText(sort)).toStdString());
}
BENCHMARK(BM_VisibleList)->ArgsProduct({{10000, 50000, 100000}, {0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_MergeRecent(benchmark::State &state)
{
    const int count = int(state.range(0) / bench::scale());
    const Catalog &c = catalog(count);
    const LiveChannels shown = recentChannelList(c.shared, c.recent);
    std::vector<HistoryEntry> next = c.recent;
    std::rotate(next.begin(), next.begin() + 5, next.end());
    for (auto _ : state) {
        const LiveChannels list = mergeRecent(shown, c.shared, next);
        benchmark::DoNotOptimize(list.constData());
    }
}
BENCHMARK(BM_MergeRecent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// From setSort to the new visible list in the controller: the pool's work,
// the hop back and the swap.
void BM_ControllerSortSwitch(benchmark::State &state)
{
    const int count = int(state.range(0) / bench::scale());
    test::LiveRig rig;
    rig.load(catalog(count).all);
    bool byNumber = false;
    for (auto _ : state) {
        byNumber = !byNumber;
        const quint64 before = rig.c->channelsVersion();
        rig.c->setSort(byNumber ? CatalogSort::number : CatalogSort::az);
        while (rig.c->channelsVersion() == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    state.counters["rows"] = double(rig.c->channels().size());
}
BENCHMARK(BM_ControllerSortSwitch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
