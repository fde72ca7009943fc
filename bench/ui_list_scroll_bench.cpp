// Frame times while Down is held through a 100,000-row list (auto-repeats:
// each moves the focus one row and jumps the list), in a real window; run
// under Xvfb with QT_QPA_PLATFORM=xcb for rendered frames. Reports the
// percentiles of the time between frames and the cells the list made.

#include "bench_scale.h"
#include "ui_list_support.h"

#include <QElapsedTimer>

#include <mutex>

namespace torvel {
namespace {

void BM_HeldDownFrames(benchmark::State &state)
{
    auto window = bench::LongList::open(state);
    if (!window)
        return;
    bench::LongList &l = *window;
    std::mutex lock;
    std::vector<double> frames;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    auto c = QObject::connect(
        l.ui.window(), &QQuickWindow::frameSwapped, l.ui.window(),
        [&] {
            std::lock_guard guard(lock);
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                frames.push_back(double(now - last) / 1e6);
            last = now;
        },
        Qt::DirectConnection);
    const int madeBefore = l.sample->property("cellsMade").toInt();
    l.down(false);
    for (auto _ : state) {
        l.down(true);
        l.ui.settle(); // one frame per repeat
    }
    QObject::disconnect(c);
    std::lock_guard guard(lock);
    bench::percentiles(state, frames, "frame");
    state.counters["cells_made"] = l.sample->property("cellsMade").toInt() - madeBefore;
    state.counters["cells_built"] = l.list->builtCount();
}
BENCHMARK(BM_HeldDownFrames)->Iterations(torvel::bench::iterations(300))->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
