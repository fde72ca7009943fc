#pragma once
// The sleep timer: after the minutes the user chose it runs its expiry
// action once (the player controller pauses and asks whether to go on). Its
// state, refreshed every 15 s, says how many minutes are left, rounded up.

#include "data/value_support.h"
#include "frame/async/screen_scope.h"
#include "frame/timer_clock.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

// All fields absent: the timer is off.
struct SleepTimerState {
    std::optional<int> minutes;      // the length chosen
    std::optional<QDateTime> endsAt; // on the engine clock, UTC
    std::optional<int> minutesLeft;  // at least 1 while running
    bool isOff() const { return !minutes; }
    bool operator==(const SleepTimerState &) const = default;
};
inline size_t qHash(const SleepTimerState &v, size_t seed = 0)
{
    return value::hashFields(seed, v.minutes, v.endsAt, v.minutesLeft);
}

class SleepTimer : public QObject {
    Q_OBJECT
public:
    SleepTimer(std::shared_ptr<TimerClock> clock, std::function<void()> expiry, QObject *parent = nullptr);
    ~SleepTimer() override;

    // Restarts the timer; 0 or less switches it off.
    void start(int minutes);
    void cancel();
    // Once; afterwards nothing runs and the state stays as it is.
    void dispose();

    const SleepTimerState &state() const { return state_; }
    // Publishes the minutes left now (every 15 s tick does).
    void publish();

signals:
    void stateChanged();

private:
    void expire();
    void setState(SleepTimerState state);

    std::shared_ptr<TimerClock> clock_;
    std::function<void()> expiry_;
    SleepTimerState state_;
    qint64 endsAtMs_ = 0;
    std::unique_ptr<ClockTimer> stopTimer_;
    std::unique_ptr<ClockTimer> tickTimer_;
    // Ended by dispose(): nothing runs afterwards.
    ScreenScope scope_;
};

} // namespace torvel
