#pragma once
// The clock of the local pairing page: it starts at the wall clock's time
// and then follows a monotonic stopwatch, so that a change of the system
// time neither shortens nor stretches a session's expiry, a phone's block or
// a rate window. Timers are the system's; tests hand in a clock they move.

#include "frame/timer_clock.h"

#include <memory>

namespace torvel {

std::shared_ptr<TimerClock> monotonicTimerClock();

} // namespace torvel
