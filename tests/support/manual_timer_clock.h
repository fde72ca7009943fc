#pragma once
// A timer clock that stands still until the test moves it on; moving it
// fires the timers that have come due, in the order of their deadlines.

#include "frame/timer_clock.h"

#include <chrono>
#include <memory>
#include <vector>

namespace torvel::test {

class ManualTimerClock : public TimerClock {
public:
    explicit ManualTimerClock(qint64 startMs = 1765000000000) : now_(startMs) {}
    qint64 nowMs() const override { return now_; }
    std::unique_ptr<ClockTimer> createTimer(bool periodic = false) override;

    void advance(std::chrono::milliseconds by);
    int activeTimers() const;

private:
    class Timer;
    friend class Timer;
    qint64 now_;
    std::vector<Timer *> timers_;
};

} // namespace torvel::test
