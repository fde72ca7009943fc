#pragma once
// The list benchmarks' window: the collection sample of the screen tests
// with a 100,000-row vertical list focused at its first row, percentiles of
// a series of durations, and the gaps between a window's frames.

#include "bench_scale.h"
#include "ui/focus/focus_collection.h"

#include "support/run_task.h"
#include "support/ui_harness.h"
#include "ui/support/sample_mount.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>
#include <memory>
#include <vector>

namespace torvel::bench {

// Asks the window for a frame and waits until it has been shown. The render
// thread's signal is queued to a receiver of this call's own: a call still
// queued when it returns goes with the receiver, never to a stale frame.
inline void waitForNextFrame(QQuickWindow *window)
{
    bool swapped = false;
    QObject receiver;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &receiver, [&] { swapped = true; }, Qt::QueuedConnection);
    window->update();
    test::waitUntil([&] { return swapped; });
}

// One press of Down into the window, held (an auto-repeat) or not.
inline void pressDown(QQuickWindow *window, bool repeat)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(window, &press);
}

struct LongList {
    test::UiHarness ui{{.location = QStringLiteral("/home")}};
    QPointer<QQuickItem> sample = test::mount(ui, "CollectionSample.qml", {{QStringLiteral("listCount"), 100000}});
    FocusCollection *list = nullptr;

    LongList()
    {
        QQuickItem *owner = sample ? sample->findChild<QQuickItem *>(QStringLiteral("sample-vlist")) : nullptr;
        list = owner ? owner->property("collection").value<FocusCollection *>() : nullptr;
        if (!list)
            return;
        owner->forceActiveFocus();
        list->focusListItem(0);
        ui.settle();
    }
    // The window, or none (the benchmark is skipped with the reason).
    static std::unique_ptr<LongList> open(benchmark::State &state)
    {
        auto l = std::make_unique<LongList>();
        if (l->list)
            return l;
        state.SkipWithError("the sample's list was not made");
        return nullptr;
    }
    // One press of Down, held (an auto-repeat) or not.
    void down(bool repeat) { pressDown(ui.window(), repeat); }
};

// p50, p90 and p99 of `ms` as counters.
inline void percentiles(benchmark::State &state, std::vector<double> ms, const char *prefix)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    state.counters[std::string(prefix) + "_p50_ms"] = at(0.5);
    state.counters[std::string(prefix) + "_p90_ms"] = at(0.9);
    state.counters[std::string(prefix) + "_p99_ms"] = at(0.99);
}

// The time between the window's frames while it is kept (each gap in ms).
class FrameGaps {
public:
    explicit FrameGaps(QQuickWindow *window)
    {
        clock_.start();
        // Queued to a receiver of its own, so a call still queued goes with it.
        connection_ = QObject::connect(
            window, &QQuickWindow::frameSwapped, &receiver_,
            [this] {
                const qint64 now = clock_.nsecsElapsed();
                if (last_ >= 0)
                    gaps_.push_back(double(now - last_) / 1e6);
                last_ = now;
            },
            Qt::QueuedConnection);
    }
    ~FrameGaps() { stop(); }
    FrameGaps(const FrameGaps &) = delete;
    FrameGaps &operator=(const FrameGaps &) = delete;
    void stop() { QObject::disconnect(connection_); }
    const std::vector<double> &gaps() const { return gaps_; }
    // The gaps' percentiles and the longest as counters "frame_…".
    void report(benchmark::State &state) const
    {
        percentiles(state, gaps_, "frame");
        if (!gaps_.empty())
            state.counters["frame_max_ms"] = *std::max_element(gaps_.begin(), gaps_.end());
    }

private:
    QObject receiver_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    std::vector<double> gaps_;
    QMetaObject::Connection connection_;
};

} // namespace torvel::bench
