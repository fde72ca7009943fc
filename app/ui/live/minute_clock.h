#pragma once
// The minute of the guide screens: every listener gets the time when it
// starts listening and again at each whole minute, so that "now" lines,
// progress and minutes left move together. One timer for all listeners,
// armed only while someone listens; a timer that fires early is armed again
// for the same minute.

#include "frame/async/screen_scope.h"
#include "frame/clock.h"
#include "frame/provider_container.h"
#include "frame/timer_clock.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace torvel {

class MinuteClock : public QObject {
    Q_OBJECT
public:
    // `now` gives the corrected time; `timers` the timer that waits for the
    // next minute.
    MinuteClock(TimeSource now, std::shared_ptr<TimerClock> timers, QObject *parent = nullptr);
    ~MinuteClock() override;

    using Listener = std::function<void(UtcTime)>;
    // Calls `listener` with the time now and at each minute until the
    // returned handle is dropped.
    [[nodiscard]] std::shared_ptr<void> listen(Listener listener);

    bool isWaiting() const;

private:
    void arm(UtcTime from);
    void fire();
    void drop(quint64 id);

    TimeSource now_;
    std::shared_ptr<TimerClock> timers_;
    std::unique_ptr<ClockTimer> timer_;
    UtcTime boundary_{};
    quint64 nextId_ = 1;
    std::map<quint64, Listener> listeners_;
    ScreenScope scope_;
};

// The first whole minute strictly after `t` (rounded down before 1970 too).
UtcTime nextMinuteBoundary(UtcTime t);

// The timers of the guide screens: the system's; tests put a hand-moved
// clock in its place.
const Provider<TimerClock> &guideTimerClockProvider();
// One minute clock per container, on the corrected clock.
const Provider<MinuteClock> &minuteClockProvider();

} // namespace torvel
