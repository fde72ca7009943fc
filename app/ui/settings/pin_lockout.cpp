/*
 * Keeps a lockout countdown. follow() supplies the clock and callbacks and must come before
 * start(), which creates a repeating ticker; tick() then updates the wait until it reaches zero
 * and emits ended().
 */
#include "ui/settings/pin_lockout.h"

namespace torvel {

namespace {

constexpr Millis kTick{1000};

} // namespace

PinLockout::PinLockout(QObject *parent) : QObject(parent) {}

PinLockout::~PinLockout() { stop(); }

void PinLockout::follow(std::shared_ptr<TimerClock> clock, std::function<Millis()> remainingNow,
                        std::function<bool()> live)
{
    clock_ = std::move(clock);
    remainingNow_ = std::move(remainingNow);
    live_ = std::move(live);
}

void PinLockout::start(Millis remaining)
{
    stop();
    lockedOut_ = true;
    remaining_ = remaining;
    emit changed();
    ticker_ = clock_->createTimer(true);
    connect(ticker_.get(), &ClockTimer::timeout, this, &PinLockout::tick);
    ticker_->start(kTick);
}

void PinLockout::stop()
{
    if (!ticker_)
        return;
    ticker_->stop();
    ticker_.reset();
}

void PinLockout::tick()
{
    // The ticker keeps running while not live, so the countdown catches up at the first live tick.
    if (live_ && !live_())
        return;
    // Asked anew instead of subtracting kTick, so late or skipped ticks add no drift.
    const Millis left = remainingNow_ ? remainingNow_() : Millis(0);
    if (left > Millis(0)) {
        remaining_ = left;
        emit changed();
        return;
    }
    // The ticker is the sender of this call: it goes once the call is over.
    ticker_->stop();
    ticker_.release()->deleteLater();
    lockedOut_ = false;
    remaining_ = Millis(0);
    emit changed();
    emit ended();
}

} // namespace torvel
