// From the start of the window to the first frame of "/live" showing its
// first channel row (2,000 channels of an active playlist), and the memory
// the process holds then; and the memory the page holds over 100,000.

#include "bench_rss.h"
#include "bench_scale.h"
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
BENCHMARK(BM_StartToFirstLiveFrame)
    ->Iterations(torvel::bench::iterations(5))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The memory the live page holds at rest over a list of 100,000 channels:
// the resident set once its first row shows and it has settled, less the
// same window on the page without channels (the share of Live TV's lists).
void BM_LiveAtRestOver100kChannels(benchmark::State &state)
{
    for (auto _ : state) {
        const auto restingMb = [](int channels) {
            bench::LiveScreen l(channels);
            for (int i = 0; i < 20; ++i)
                l.ui.settle();
            return double(bench::statusKb("VmRSS:")) / 1024;
        };
        const double empty = restingMb(0);
        const double full = restingMb(100'000);
        state.counters["rss_empty_mb"] = empty;
        state.counters["rss_100k_mb"] = full;
        state.counters["live_lists_mb"] = full - empty;
    }
}
BENCHMARK(BM_LiveAtRestOver100kChannels)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace torvel
