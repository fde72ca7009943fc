#include "frame/async/delay.h"

#include "frame/async/signal_wait.h"

#include <QTimer>

namespace torvel {

QCoro::Task<void> delayFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await signalEmitted(&timer, &QTimer::timeout);
}

} // namespace torvel
