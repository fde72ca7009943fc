#pragma once
// One-shot timers of the key machinery, made through a factory so that
// tests move time by hand.

#include <functional>
#include <memory>

namespace torvel {

class KeyTimer {
public:
    virtual ~KeyTimer() = default;
    // (Re)starts the timer; `fire` runs once, `ms` milliseconds from now.
    virtual void start(int ms, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

using KeyTimerFactory = std::function<std::unique_ptr<KeyTimer>()>;

// Timers on the event loop of the calling thread.
KeyTimerFactory eventLoopKeyTimers();

} // namespace torvel
