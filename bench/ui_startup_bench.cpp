// From the start of the window to the first frame of "/live" showing its
// first channel row (2,000 channels of an active playlist), and the memory
// the process holds then.

#include "bench_rss.h"
#include "live_screen_support.h"
#include "support/ui_probe.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace torvel {
namespace {

void BM_StartToFirstLiveFrame(benchmark::State &state)
{
    for (auto _ : state) {
        bench::resetPeak();
        QElapsedTimer clock;
        clock.start();
        bench::LiveScreen l(2000);
        bool shown = false;
        for (int i = 0; i < 500 && !shown; ++i) {
            const auto *row = test::UiProbe(l.ui.window()).find(QStringLiteral("live-channel-x:0"));
            shown = row && row->visible;
            if (!shown)
                l.ui.settle();
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!shown) {
            state.SkipWithError("the first row never showed");
            break;
        }
        state.counters["rss_kb"] = double(bench::statusKb("VmRSS:"));
        state.counters["peak_rss_kb"] = double(bench::statusKb("VmHWM:"));
    }
}
BENCHMARK(BM_StartToFirstLiveFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace torvel
