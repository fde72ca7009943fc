/*
 * Computes the waits after wrong PINs as pure functions: each takes the counters and the time and
 * returns new counters, which the caller has to keep. Misses count up to the first wait; from then
 * on the level alone decides how long the next one lasts.
 */
#include "parental/pin_lockout.h"

#include <algorithm>

namespace torvel {

namespace {
constexpr qint64 kAttemptsBeforeWait = 5;
constexpr qint64 kHighestLevel = 65;
constexpr Millis kFirstWait{30'000};
constexpr Millis kLongestWait{900'000};

qint64 millisOf(UtcTime t) { return floorMillisSinceEpoch(t); }
} // namespace

Millis lockoutWait(qint64 level)
{
    if (level <= 0)
        return Millis(0);
    // Level 3 gives 30000 << 2 = 120000 ms; level 6 gives 960000, cut to 900000. Capping the shift
    // keeps huge levels from overflowing.
    const qint64 shift = std::min<qint64>(level - 1, 24);
    return std::min(Millis(kFirstWait.count() << shift), kLongestWait);
}

Millis LockoutState::remaining(UtcTime now) const
{
    if (level <= 0 || untilMs <= 0)
        return Millis(0);
    const qint64 left = untilMs - millisOf(now);
    if (left <= 0)
        return Millis(0);
    return std::min(Millis(left), lockoutWait(level));
}

LockoutState LockoutState::clampToClock(UtcTime now) const
{
    if (level <= 0 || untilMs <= 0)
        return *this;
    // Without this, a clock set back an hour would leave the full wait showing until it caught up.
    const qint64 latest = millisOf(now) + lockoutWait(level).count();
    if (untilMs <= latest)
        return *this;
    return {attempts, level, latest};
}

LockoutState LockoutState::registerFailure(UtcTime now) const
{
    // A failure during a wait changes nothing, so repeated tries do not lengthen it.
    if (level > 0 && remaining(now) > Millis(0))
        return *this;
    if (level > 0) {
        // Limiting before adding keeps even the largest stored level from overflowing; it stays at
        // 65.
        const qint64 next = std::min(level, kHighestLevel - 1) + 1;
        return {0, next, millisOf(now) + lockoutWait(next).count()};
    }
    // A negative stored count is treated as 0. With 3 misses held this makes 4; with 4 it makes 5
    // and starts level 1.
    const qint64 misses = std::clamp<qint64>(attempts, 0, kAttemptsBeforeWait) + 1;
    if (misses < kAttemptsBeforeWait)
        return {misses, 0, 0};
    return {0, 1, millisOf(now) + kFirstWait.count()};
}

QString toString(const LockoutState &state)
{
    return QStringLiteral("LockoutState(attempts: %1, level: %2, untilMs: %3)")
        .arg(state.attempts)
        .arg(state.level)
        .arg(state.untilMs);
}

QString toString(const PinCheckResult &result)
{
    struct Text {
        QString operator()(const PinAccepted &) const { return QStringLiteral("PinAccepted"); }
        QString operator()(const PinWrong &r) const
        {
            return QStringLiteral("PinWrong(triesLeft: %1)").arg(r.triesLeft);
        }
        QString operator()(const PinLockedOut &r) const
        {
            return QStringLiteral("PinLockedOut(remaining: %1 ms)").arg(r.remaining.count());
        }
        QString operator()(const PinMalformed &) const { return QStringLiteral("PinMalformed"); }
    };
    return std::visit(Text{}, result);
}

} // namespace torvel
