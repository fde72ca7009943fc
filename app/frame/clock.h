#pragma once
// Points in time and the device's clock. Times are microseconds since
// 1970-01-01 UTC.

#include <chrono>
#include <functional>

namespace torvel {

using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;

// A function giving the current time; tests hand in fixed or stepping ones.
using TimeSource = std::function<UtcTime()>;

// The device's current time in UTC.
UtcTime systemUtcNow();

inline constexpr UtcTime utcFromMicros(long long micros) { return UtcTime(std::chrono::microseconds(micros)); }
inline constexpr long long microsSinceEpoch(UtcTime t) { return t.time_since_epoch().count(); }

// Whole milliseconds since the epoch, rounded down (also before 1970).
long long floorMillisSinceEpoch(UtcTime t);

// The range a time value can represent: ±100,000,000 days around the epoch.
inline constexpr long long kMaxTimeMicros = 8'640'000'000'000'000'000LL;
inline constexpr long long kMinTimeMicros = -kMaxTimeMicros;
// The clock skew setting is clamped to the same span, in milliseconds.
inline constexpr long long kMaxSkewMs = 8'640'000'000'000'000LL;

// t + d, held within ±kMaxTimeMicros instead of overflowing.
inline constexpr UtcTime addSaturated(UtcTime t, std::chrono::microseconds d)
{
    long long sum = 0;
    if (__builtin_add_overflow(microsSinceEpoch(t), d.count(), &sum))
        sum = d.count() > 0 ? kMaxTimeMicros : kMinTimeMicros;
    return utcFromMicros(sum > kMaxTimeMicros ? kMaxTimeMicros : sum < kMinTimeMicros ? kMinTimeMicros : sum);
}

// Clamps a skew in milliseconds to ±kMaxSkewMs.
long long clampSkewMs(long long skewMs);

// A provider's server time counts as plausible from 2020-01-01T00:00:00Z
// (inclusive) to 2100-01-01T00:00:00Z (exclusive).
inline constexpr UtcTime kPlausibleServerTimeStart = utcFromMicros(1'577'836'800'000'000LL);
inline constexpr UtcTime kPlausibleServerTimeEnd = utcFromMicros(4'102'444'800'000'000LL);
inline constexpr bool isPlausibleServerTime(UtcTime t)
{
    return t >= kPlausibleServerTimeStart && t < kPlausibleServerTimeEnd;
}

} // namespace torvel
