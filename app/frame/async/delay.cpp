#include "frame/async/delay.h"

#include "frame/async/signal_wait.h"

#include <QTimer>

#include <memory>
#include <mutex>

namespace torvel {

QCoro::Task<void> delayFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await signalEmitted(&timer, &QTimer::timeout);
}

namespace {

// The timer of a waiting delay, as the cancel callback (on any thread) sees
// it: null once the wait is over.
struct DelayTimer {
    std::mutex mutex;
    QTimer *timer = nullptr;
};

// Clears the shared pointer when the wait ends, also when the waiting frame
// is destroyed while suspended.
struct DelayTimerRelease {
    std::shared_ptr<DelayTimer> shared;
    ~DelayTimerRelease()
    {
        std::lock_guard lock(shared->mutex);
        shared->timer = nullptr;
    }
};

} // namespace

QCoro::Task<bool> delayFor(std::chrono::milliseconds duration, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    auto shared = std::make_shared<DelayTimer>();
    shared->timer = &timer;
    const DelayTimerRelease release{shared};
    // A cancel runs the timer out now; the restart is posted to the timer's
    // thread, as a cancel may come from any thread.
    const CancelRegistration stop = cancel.onCancel([weak = std::weak_ptr<DelayTimer>(shared)](const QString &) {
        const auto delay = weak.lock();
        if (!delay)
            return;
        std::lock_guard lock(delay->mutex);
        if (QTimer *t = delay->timer)
            QMetaObject::invokeMethod(
                t, [t] { t->start(0); }, Qt::QueuedConnection);
    });
    co_await signalEmitted(&timer, &QTimer::timeout);
    co_return !cancel.isCancelled();
}

} // namespace torvel
