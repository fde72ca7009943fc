// What one delivery of a 100,000-row watch list costs the list model, by
// kind: an identical list (compared on the pool, nothing emitted), a list
// extended by a page of 120 rows (one insert), the same keys with one row
// changed (dataChanged) and a reorder (a reset that finds the focused key
// again). Each figure is from the push of the list to its delivery.

#include "ui/support/list_feed.h"

#include "support/run_task.h"

#include <benchmark/benchmark.h>

namespace torvel {
namespace {

constexpr int kRows = 100000;

enum class Kind { identical, page, changed, reorder };

void BM_ModelDelivery(benchmark::State &state)
{
    const auto kind = Kind(state.range(0));
    auto feed = std::make_shared<test::Feed>();
    auto model = test::feedModel(feed);
    model->start();
    const auto base = test::items(kRows);
    feed->push(base);
    test::waitUntil([&] { return model->deliveries() == 1; });
    model->setFocusedRow(500);
    auto next = base;
    for (auto _ : state) {
        state.PauseTiming();
        // Back to the base list, then the variant.
        feed->push(base);
        const int ready = model->deliveries() + 1;
        test::waitUntil([&] { return model->deliveries() == ready; });
        switch (kind) {
        case Kind::identical: next = base; break;
        case Kind::page: next = test::items(kRows + 120); break;
        case Kind::changed:
            next = base;
            next[kRows / 2].name = QStringLiteral("renamed");
            break;
        case Kind::reorder: next.assign(base.rbegin(), base.rend()); break;
        }
        state.ResumeTiming();
        feed->push(next);
        const int target = ready + 1;
        test::waitUntil([&] { return model->deliveries() == target; });
    }
    state.SetLabel(kind == Kind::identical ? "identical"
                   : kind == Kind::page    ? "one page more"
                   : kind == Kind::changed ? "one row changed"
                                           : "reordered");
}
BENCHMARK(BM_ModelDelivery)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
