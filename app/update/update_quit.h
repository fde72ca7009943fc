#pragma once
// The application's end once an installer has taken over: playback stops,
// the catalog database closes, the process exits with 0. Each wait is
// bounded, so the sequence cannot hang.

#include "frame/timer_clock.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace torvel {

struct UpdateQuitSteps {
    static constexpr std::chrono::milliseconds stopLimit{500};
    static constexpr std::chrono::milliseconds closeLimit{400};

    std::function<QCoro::Task<void>()> stopPlayback;
    std::function<QCoro::Task<void>()> closeDatabase;
    std::function<void(int code)> exit;
    std::shared_ptr<TimerClock> timers = systemTimerClock();
};

// Errors of the steps and their time limits are ignored; the exit function
// is called last, with 0.
QCoro::Task<void> updateQuitSequence(UpdateQuitSteps steps);

} // namespace torvel
