/*
 * Runs two timers from one clock: a single-shot one that ends the countdown and a repeating one
 * that refreshes the published state. Every change passes through setState, which signals only
 * real differences, and dispose() closes the object for good.
 */
#include "player/sleep_timer.h"

namespace torvel {

namespace {
constexpr std::chrono::milliseconds kTick = std::chrono::seconds(15);
}

// The timers are made from the member `clock_`, which is declared before them and so is already
// set.
SleepTimer::SleepTimer(std::shared_ptr<TimerClock> clock, std::function<void()> expiry, QObject *parent)
    : QObject(parent), clock_(std::move(clock)), expiry_(std::move(expiry)), stopTimer_(clock_->createTimer(false)),
      tickTimer_(clock_->createTimer(true))
{
    connect(stopTimer_.get(), &ClockTimer::timeout, this, [this] { expire(); });
    connect(tickTimer_.get(), &ClockTimer::timeout, this, [this] { publish(); });
}

SleepTimer::~SleepTimer() { dispose(); }

void SleepTimer::start(int minutes)
{
    if (scope_.disposed())
        return;
    cancel();
    if (minutes <= 0)
        return;
    const std::chrono::milliseconds length = std::chrono::minutes(minutes);
    endsAtMs_ = clock_->nowMs() + length.count();
    stopTimer_->start(length);
    tickTimer_->start(kTick);
    SleepTimerState s;
    s.minutes = minutes;
    // publish() returns early while `minutes` is absent, so the length must be stored first.
    setState(s); // publish fills in the rest
    publish();
}

void SleepTimer::publish()
{
    if (scope_.disposed() || !state_.minutes)
        return;
    const qint64 leftMs = endsAtMs_ - clock_->nowMs();
    int left = 1;
    // Whole seconds, rounded up to minutes: 61 s gives (61 + 59) / 60 = 2, 60 s gives 1.
    if (leftMs >= 0)
        left = std::max(1, int((leftMs / 1000 + 59) / 60));
    SleepTimerState s;
    s.minutes = state_.minutes;
    s.endsAt = QDateTime::fromMSecsSinceEpoch(endsAtMs_, Qt::UTC);
    s.minutesLeft = left;
    setState(std::move(s));
}

void SleepTimer::expire()
{
    if (scope_.disposed())
        return;
    // Cancelled before the action runs, so a start() made by the action is not undone here.
    cancel();
    if (expiry_)
        expiry_();
}

void SleepTimer::cancel()
{
    stopTimer_->stop();
    tickTimer_->stop();
    if (!scope_.disposed())
        setState({});
}

void SleepTimer::dispose()
{
    if (scope_.disposed())
        return;
    // Comes before the scope ends, because cancel() resets the state only while the scope is open.
    cancel();
    scope_.dispose();
}

void SleepTimer::setState(SleepTimerState state)
{
    if (state_ == state)
        return;
    state_ = std::move(state);
    emit stateChanged();
}

} // namespace torvel
