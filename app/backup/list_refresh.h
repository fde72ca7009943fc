#pragma once
// The refresh rule of the backup screen's lists (saved backups, undo
// information): each refresh restarts a 5-second fallback timer; when it
// fires before the answer and nothing is shown yet, the screen shows an
// empty list, so that no loading state lasts longer than 5 seconds. The
// answer stops the timer. Owned by the screen's controller: when the screen
// goes, the timer goes with it.

#include "frame/timer_clock.h"

#include <chrono>
#include <functional>
#include <memory>

namespace torvel {

inline constexpr std::chrono::milliseconds kListRefreshFallback{5000};

class ListRefreshFallback {
public:
    // `shown`: whether the screen shows a list already; `showEmpty`: shows
    // the empty list.
    ListRefreshFallback(TimerClock &clock, std::function<bool()> shown, std::function<void()> showEmpty);

    // A refresh was asked for: the pending fallback is cancelled and a new
    // one starts.
    void refreshStarted();
    // Its answer arrived (the caller then shows it).
    void answered();
    bool pending() const { return timer_->isActive(); }

private:
    std::unique_ptr<ClockTimer> timer_;
    std::function<bool()> shown_;
    std::function<void()> showEmpty_;
};

} // namespace torvel
