/*
 * Builds the key timers on a single-shot QTimer that hands its stored callback over before running
 * it; a new start replaces both the callback and the time left.
 */
#include "ui/focus/key_timer.h"

#include <QTimer>

namespace torvel {

namespace {

class EventLoopKeyTimer : public KeyTimer {
public:
    EventLoopKeyTimer()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The callback may start the timer again or destroy it.
            auto fire = std::move(fire_);
            // Emptied before the call, not after, or a callback set by start() during the call
            // would be lost.
            fire_ = {};
            if (fire)
                fire();
        });
    }
    void start(int ms, std::function<void()> fire) override
    {
        fire_ = std::move(fire);
        timer_.start(ms);
    }
    void stop() override
    {
        timer_.stop();
        fire_ = {};
    }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

} // namespace

KeyTimerFactory eventLoopKeyTimers()
{
    return [] { return std::make_unique<EventLoopKeyTimer>(); };
}

} // namespace torvel
