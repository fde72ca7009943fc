/*
 * Collects digits and, once the timer runs out, passes them on as one number; each accepted digit
 * restarts the wait.
 */
#include "ui/live/channel_number_entry.h"

namespace torvel {

ChannelNumberEntry::ChannelNumberEntry(KeyTimerFactory timers, std::function<void(int)> onCommit, QObject *parent)
    : QObject(parent), timers_(std::move(timers)), onCommit_(std::move(onCommit))
{}

ChannelNumberEntry::~ChannelNumberEntry() = default;

void ChannelNumberEntry::addDigit(int digit)
{
    if (scope_.disposed() || digit < 0 || digit > 9 || digits_.size() >= maxDigits)
        return;
    digits_.append(digit);
    emit typedChanged();
    if (!timer_)
        timer_ = timers_();
    timer_->stop();
    timer_->start(commitDelayMs, [this] { commit(); });
}

void ChannelNumberEntry::commit()
{
    if (scope_.disposed() || digits_.isEmpty())
        return;
    int number = 0;
    // Typed 1, 0, 4 gives 1, 10, 104; leading zeros vanish, and five digits stay within int.
    for (int d : digits_)
        number = number * 10 + d;
    // Cleared before the callback, so a digit added from there starts a new number.
    digits_.clear();
    emit typedChanged();
    if (onCommit_)
        onCommit_(number);
}

void ChannelNumberEntry::dispose()
{
    scope_.dispose();
    if (timer_)
        timer_->stop();
    timer_.reset();
}

} // namespace torvel
