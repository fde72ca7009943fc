/*
 * Keeps one timer for all refreshes; its timeout asks shown_ and calls showEmpty_ when the answer
 * is false.
 */
#include "backup/list_refresh.h"

namespace torvel {

ListRefreshFallback::ListRefreshFallback(TimerClock &clock, std::function<bool()> shown,
                                         std::function<void()> showEmpty)
    : timer_(clock.createTimer()), shown_(std::move(shown)), showEmpty_(std::move(showEmpty))
{
    // The timer is also the context object, so the connection ends when the timer is destroyed.
    QObject::connect(timer_.get(), &ClockTimer::timeout, timer_.get(), [this] {
        if (!shown_())
            showEmpty_();
    });
}

void ListRefreshFallback::refreshStarted()
{
    timer_->stop();
    timer_->start(kListRefreshFallback);
}

void ListRefreshFallback::answered() { timer_->stop(); }

} // namespace torvel
