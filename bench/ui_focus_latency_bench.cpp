// Key to focus in a 100,000-row list, in a real window: the time from a
// Down press to the focus on the next row (a built item: within the key
// event), and from focusListItem of a row 2,000 rows away to its focus (a
// jump, the frame that builds it, then the focus).

#include "bench_scale.h"
#include "ui_list_support.h"

#include "support/run_task.h"

#include <QElapsedTimer>

namespace torvel {
namespace {

void BM_KeyToFocus(benchmark::State &state)
{
    auto window = bench::LongList::open(state);
    if (!window)
        return;
    bench::LongList &l = *window;
    std::vector<double> ms;
    for (auto _ : state) {
        const int target = l.list->rememberedIndex() + 1;
        QElapsedTimer t;
        t.start();
        l.down(true);
        test::waitUntil([&] { return l.list->rememberedIndex() == target; });
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    bench::percentiles(state, ms, "key_focus");
}
BENCHMARK(BM_KeyToFocus)->Iterations(torvel::bench::iterations(300))->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FarItemToFocus(benchmark::State &state)
{
    auto window = bench::LongList::open(state);
    if (!window)
        return;
    bench::LongList &l = *window;
    l.list->setReduceMotion(true); // the jump without its animation
    std::vector<double> ms;
    int target = 0;
    for (auto _ : state) {
        target = (target + 2000) % 100000;
        QElapsedTimer t;
        t.start();
        l.list->focusListItem(target);
        if (!test::waitUntil([&] { return l.list->rememberedIndex() == target; }, std::chrono::seconds(2))) {
            state.SkipWithError("the far item never took the focus");
            return;
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    bench::percentiles(state, ms, "far_focus");
}
BENCHMARK(BM_FarItemToFocus)->Iterations(torvel::bench::iterations(50))->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
