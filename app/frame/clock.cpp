/*
 * Gives the system time in microseconds, floors times to whole milliseconds and limits a skew to
 * kMaxSkewMs either way.
 */
#include "frame/clock.h"

#include <algorithm>

namespace torvel {

UtcTime systemUtcNow()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

long long floorMillisSinceEpoch(UtcTime t)
{
    // Rounds down before the epoch too: -1500 microseconds gives -2, where a plain cast would give
    // -1.
    return std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
}

long long clampSkewMs(long long skewMs) { return std::clamp(skewMs, -kMaxSkewMs, kMaxSkewMs); }

} // namespace torvel
