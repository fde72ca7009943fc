/*
 * Gives the engine its wall-clock time and its timers through interfaces, backed by Qt and shared
 * as one clock object.
 */
#include "player/engine_clock.h"

#include <QDateTime>
#include <QTimer>

namespace torvel {

namespace {

class QtEngineTimer : public EngineTimer {
public:
    explicit QtEngineTimer(bool periodic)
    {
        timer_.setSingleShot(!periodic);
        // Qt's default coarse timers may be off by about five percent of the interval.
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &EngineTimer::timeout);
    }
    void start(std::chrono::milliseconds interval) override { timer_.start(interval); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class SystemEngineClock : public EngineClock {
public:
    // Follows the system clock, so it can jump when that is set.
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    std::unique_ptr<EngineTimer> createTimer(bool periodic) override
    {
        return std::make_unique<QtEngineTimer>(periodic);
    }
};

} // namespace

std::shared_ptr<EngineClock> systemEngineClock()
{
    // Made at the first call and kept for the program's life.
    static const auto clock = std::make_shared<SystemEngineClock>();
    return clock;
}

} // namespace torvel
