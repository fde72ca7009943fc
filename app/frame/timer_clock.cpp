/*
 * Implements the timer and clock interfaces with QTimer and the system's wall clock; each timer
 * passes its QTimer's timeout on as its own signal, and callers share one clock object.
 */
#include "frame/timer_clock.h"

#include <QDateTime>
#include <QTimer>

namespace torvel {

namespace {

class QtClockTimer : public ClockTimer {
public:
    explicit QtClockTimer(bool periodic)
    {
        timer_.setSingleShot(!periodic);
        // Qt's default coarse timers may be off by 5% of the interval; precise ones aim at the
        // millisecond.
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval) override { timer_.start(interval); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class SystemTimerClock : public TimerClock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    std::unique_ptr<ClockTimer> createTimer(bool periodic) override { return std::make_unique<QtClockTimer>(periodic); }
};

} // namespace

std::shared_ptr<TimerClock> systemTimerClock()
{
    static const auto clock = std::make_shared<SystemTimerClock>();
    return clock;
}

} // namespace torvel
