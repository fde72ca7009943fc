// Down held through the live screen's list of 100,000 channels in a real
// window (run under Xvfb with QT_QPA_PLATFORM=xcb for rendered frames):
// the percentiles of the time between frames, how often the window of rows
// whose now/next is read together moved, and the focused channel's reads.
// The window and the number of presses are the movies page's benchmark's
// (1280 by 800, 5,000 presses: 20,000 tiles in rows of four), so their
// frame times compare; TORVEL_BENCH_PRESSES overrides the presses.

#include "live_screen_support.h"
#include "ui_list_support.h"

#include <QTest>

namespace torvel {
namespace {

void BM_LiveListHeldDown(benchmark::State &state)
{
    bench::LiveScreen l(100000);
    if (!l.ready()) {
        state.SkipWithError("the live screen did not start its watches");
        return;
    }
    l.ui.window()->resize(1280, 800);
    l.ui.settle();
    const int presses = int(bench::benchCount("TORVEL_BENCH_PRESSES", 5'000));
    bench::FrameGaps frames(l.ui.window());
    const int windowsBefore = int(l.guide->watched.size());
    const int readsBefore = int(l.epg->reads.size());
    l.down(false);
    for (auto _ : state) {
        for (int i = 0; i < presses; ++i) {
            l.down(true);
            l.ui.settle();
        }
    }
    // The focus rests: the loader reads the channel it rests on.
    QTest::qWait(400);
    test::settle();
    frames.stop();
    frames.report(state);
    state.counters["presses"] = presses;
    state.counters["window_moves"] = int(l.guide->watched.size()) - windowsBefore;
    state.counters["reads"] = int(l.epg->reads.size()) - readsBefore;
}
BENCHMARK(BM_LiveListHeldDown)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
