/*
 * Timers made by the factory add themselves to the clock's list and remove themselves when
 * destroyed, so advancing the clock runs the callbacks of live timers without any real waiting.
 * The clock must outlive its timers, which hold a plain pointer to it.
 */
#pragma once
// Key timers on a hand-moved clock: advance(ms) fires, in order, every timer
// whose time has come.

#include "ui/focus/key_timer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace torvel::test {

class ManualKeyTimers {
public:
    KeyTimerFactory factory()
    {
        return [this] { return std::make_unique<Timer>(this); };
    }
    qint64 now() const { return now_; }
    void advance(qint64 ms)
    {
        const qint64 end = now_ + ms;
        for (;;) {
            Timer *next = nullptr;
            for (Timer *t : timers_) {
                // The strict comparison lets the timer created first win when two are due
                // together.
                if (t->active_ && t->due_ <= end && (!next || t->due_ < next->due_))
                    next = t;
            }
            if (!next)
                break;
            // The clock stands at the due time while the callback runs: a 100 ms timer started at
            // 500 is due at 600 and still fires within this advance if it reaches 600.
            now_ = next->due_;
            next->active_ = false;
            // Moved out first, so the callback may restart or destroy its own timer.
            auto fire = std::move(next->fire_);
            next->fire_ = {};
            if (fire)
                fire();
        }
        now_ = end;
    }

private:
    class Timer : public KeyTimer {
    public:
        explicit Timer(ManualKeyTimers *owner) : owner_(owner) { owner_->timers_.push_back(this); }
        ~Timer() override
        {
            auto &v = owner_->timers_;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
        void start(int ms, std::function<void()> fire) override
        {
            due_ = owner_->now_ + ms;
            fire_ = std::move(fire);
            active_ = true;
        }
        void stop() override
        {
            active_ = false;
            fire_ = {};
        }
        bool isActive() const override { return active_; }

        ManualKeyTimers *owner_;
        qint64 due_ = 0;
        bool active_ = false;
        std::function<void()> fire_;
    };

    qint64 now_ = 0;
    std::vector<Timer *> timers_;
};

} // namespace torvel::test
