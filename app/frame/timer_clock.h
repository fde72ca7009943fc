#pragma once
// Time with timers, for services whose waits tests must control (the
// playback engine's start check, reconnects, background stop and frame-drop
// sampling; the sync scheduler's pass and debounce timers). The application
// uses the system clock; tests drive one of their own.

#include <QObject>

#include <chrono>
#include <memory>

namespace torvel {

class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // (Re)starts the timer: it fires once after the interval, or every
    // interval when it was made periodic.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
};

class TimerClock {
public:
    virtual ~TimerClock() = default;
    // Milliseconds since 1970-01-01 UTC.
    virtual qint64 nowMs() const = 0;
    virtual std::unique_ptr<ClockTimer> createTimer(bool periodic = false) = 0;
};

// System time and Qt timers.
std::shared_ptr<TimerClock> systemTimerClock();

} // namespace torvel
