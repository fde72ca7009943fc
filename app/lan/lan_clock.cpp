/*
 * Takes the wall time once at construction and adds the stopwatch's elapsed milliseconds to every
 * reading, while timers come from the system clock unchanged.
 */
#include "lan/lan_clock.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace torvel {

namespace {

class MonotonicLanClock : public TimerClock {
public:
    MonotonicLanClock() : startMs_(QDateTime::currentMSecsSinceEpoch()) { watch_.start(); }
    qint64 nowMs() const override { return startMs_ + watch_.elapsed(); }
    std::unique_ptr<ClockTimer> createTimer(bool periodic) override
    {
        return systemTimerClock()->createTimer(periodic);
    }

private:
    // Fixed at construction, so two instances made around a time change can disagree.
    qint64 startMs_;
    QElapsedTimer watch_;
};

} // namespace

std::shared_ptr<TimerClock> monotonicTimerClock() { return std::make_shared<MonotonicLanClock>(); }

} // namespace torvel
