/*
 * Each timer adds a raw pointer to itself to its clock's list when made and removes it when
 * destroyed, so the clock must outlive its timers. Starting a timer sets a deadline from the
 * clock's current time. advance() then steps from deadline to deadline, firing one timer at a
 * time, before settling on the target.
 */
#include "support/manual_timer_clock.h"

#include <QPointer>

#include <algorithm>

namespace torvel::test {

class ManualTimerClock::Timer : public ClockTimer {
public:
    Timer(ManualTimerClock *clock, bool periodic) : clock_(clock), periodic_(periodic)
    {
        clock_->timers_.push_back(this);
    }
    ~Timer() override { std::erase(clock_->timers_, this); }
    void start(std::chrono::milliseconds interval) override
    {
        // At 0 a periodic deadline would never move on, and advance() would loop for ever.
        interval_ = std::max<qint64>(interval.count(), periodic_ ? 1 : 0);
        due_ = clock_->now_ + interval_;
        active_ = true;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

    ManualTimerClock *clock_;
    bool periodic_;
    bool active_ = false;
    qint64 interval_ = 0;
    qint64 due_ = 0;
    void fire()
    {
        // State is settled before the signal because a handler may restart or destroy this timer.
        if (periodic_)
            due_ += interval_;
        else
            active_ = false;
        emit timeout();
    }
};

std::unique_ptr<ClockTimer> ManualTimerClock::createTimer(bool periodic)
{
    return std::make_unique<Timer>(this, periodic);
}

void ManualTimerClock::advance(std::chrono::milliseconds by)
{
    const qint64 target = now_ + by.count();
    for (;;) {
        // Searched afresh each round, since a handler may change the list; equal deadlines go to
        // the timer created first.
        Timer *next = nullptr;
        for (Timer *t : timers_)
            if (t->active_ && t->due_ <= target && (!next || t->due_ < next->due_))
                next = t;
        if (!next)
            break;
        now_ = std::max(now_, next->due_);
        next->fire(); // may start, stop or destroy timers
    }
    now_ = target;
}

int ManualTimerClock::activeTimers() const
{
    return int(std::count_if(timers_.begin(), timers_.end(), [](const Timer *t) { return t->active_; }));
}

} // namespace torvel::test
