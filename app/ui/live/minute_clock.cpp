/*
 * Calls listeners at each whole minute through one timer. listen() registers a listener and calls
 * it at once, the first one also arming the wait; fire() arms the next minute, then goes round the
 * listeners. Letting go of a handle leads to drop(), which stops the timer with the last listener.
 * boundary_ holds the awaited minute, by which fire() knows an early timeout.
 */
#include "ui/live/minute_clock.h"

#include "frame/app_clock.h"

namespace torvel {

namespace {

constexpr long long kMinuteMicros = 60'000'000;

} // namespace

UtcTime nextMinuteBoundary(UtcTime t)
{
    const long long micros = microsSinceEpoch(t);
    long long floor = micros / kMinuteMicros;
    // Division truncates toward zero, so a time before 1970 needs one step down: -1 µs gives 0,
    // then -1, and the boundary is 0.
    if (micros % kMinuteMicros < 0)
        --floor;
    return utcFromMicros((floor + 1) * kMinuteMicros);
}

MinuteClock::MinuteClock(TimeSource now, std::shared_ptr<TimerClock> timers, QObject *parent)
    : QObject(parent), now_(std::move(now)), timers_(std::move(timers))
{}

MinuteClock::~MinuteClock() { scope_.dispose(); }

bool MinuteClock::isWaiting() const { return timer_ && timer_->isActive(); }

std::shared_ptr<void> MinuteClock::listen(Listener listener)
{
    const quint64 id = nextId_++;
    const UtcTime now = now_();
    listeners_.emplace(id, listener);
    if (listeners_.size() == 1)
        arm(now);
    listener(now);
    // The pointer is null, yet its deleter runs when the last copy goes; the token keeps it from
    // touching a clock already destroyed.
    return std::shared_ptr<void>(nullptr, [this, alive = scope_.token(), id](void *) {
        if (alive.alive())
            drop(id);
    });
}

void MinuteClock::drop(quint64 id)
{
    listeners_.erase(id);
    if (listeners_.empty() && timer_)
        timer_->stop();
}

void MinuteClock::arm(UtcTime from)
{
    boundary_ = nextMinuteBoundary(from);
    if (!timer_) {
        timer_ = timers_->createTimer();
        connect(timer_.get(), &ClockTimer::timeout, this, &MinuteClock::fire);
    }
    // Rounded up to the millisecond, so that the wait never ends before the minute.
    const long long waitMicros = microsSinceEpoch(boundary_) - microsSinceEpoch(from);
    timer_->start(std::chrono::milliseconds((waitMicros + 999) / 1000));
}

void MinuteClock::fire()
{
    if (listeners_.empty())
        return;
    const UtcTime now = now_();
    if (now < boundary_) {
        // Early: wait again for the same minute.
        const long long waitMicros = microsSinceEpoch(boundary_) - microsSinceEpoch(now);
        timer_->start(std::chrono::milliseconds((waitMicros + 999) / 1000));
        return;
    }
    // Armed before the calls, so that a listener dropping the last handle stops this new wait.
    // After a late timeout the minutes missed are skipped.
    arm(now);
    // A listener may drop itself or others while it is called.
    std::vector<quint64> ids;
    for (const auto &[id, listener] : listeners_)
        ids.push_back(id);
    const ScreenScope::Token alive = scope_.token();
    for (const quint64 id : ids) {
        if (!alive.alive())
            return;
        const auto it = listeners_.find(id);
        if (it == listeners_.end())
            continue;
        // The copy keeps the function alive while it runs, even if it erases its own entry.
        const Listener listener = it->second;
        listener(now);
    }
}

const Provider<TimerClock> &guideTimerClockProvider()
{
    static const Provider<TimerClock> p("guideTimerClockProvider", [](ProviderRef &) { return systemTimerClock(); });
    return p;
}

const Provider<MinuteClock> &minuteClockProvider()
{
    static const Provider<MinuteClock> p("minuteClockProvider", [](ProviderRef &ref) {
        const std::shared_ptr<AppClockSource> clock = ref.read(appClockProvider());
        // With deleteLater, a call still running in the clock can finish when the last reference
        // goes during it.
        return std::shared_ptr<MinuteClock>(
            new MinuteClock([clock] { return clock->now(); }, ref.read(guideTimerClockProvider())),
            [](MinuteClock *m) { m->deleteLater(); });
    });
    return p;
}

} // namespace torvel
