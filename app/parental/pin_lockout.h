#pragma once
// The lockout that slows down PIN guessing: five wrong PINs in a row start a
// 30 s wait, and every wrong PIN after a wait doubles it, up to 15 minutes.

#include "frame/clock.h"

#include <QString>

#include <chrono>
#include <variant>

namespace torvel {

using Millis = std::chrono::milliseconds;

// The wait of a lockout level: none for 0 or below, then 30 s, 60 s, 120 s,
// 240 s, 480 s and 900 s from level 6 on.
Millis lockoutWait(qint64 level);

// The counters as the settings keep them: wrong PINs in a row before the
// first wait, the lockout level (0: none yet) and the end of the present wait
// in milliseconds since the epoch (0: none).
struct LockoutState {
    qint64 attempts = 0;
    qint64 level = 0;
    qint64 untilMs = 0;

    // What is left of the present wait, never more than the level's wait.
    Millis remaining(UtcTime now) const;
    // The same counters with the wait's end brought back to at most one full
    // wait from now, so that a clock moved back cannot stretch it.
    LockoutState clampToClock(UtcTime now) const;
    // The counters after one more wrong PIN at `now`.
    LockoutState registerFailure(UtcTime now) const;

    bool operator==(const LockoutState &) const = default;
};

// "LockoutState(attempts: 1, level: 0, untilMs: 0)".
QString toString(const LockoutState &state);

// The outcome of one PIN check.
struct PinAccepted {
    bool operator==(const PinAccepted &) const = default;
};
// The PIN was wrong and no wait is in force.
struct PinWrong {
    int triesLeft = 0;
    bool operator==(const PinWrong &) const = default;
};
// The PIN was not checked, or this wrong PIN started a wait.
struct PinLockedOut {
    Millis remaining{0};
    bool operator==(const PinLockedOut &) const = default;
};
// The typed text is not a four-digit PIN.
struct PinMalformed {
    bool operator==(const PinMalformed &) const = default;
};
using PinCheckResult = std::variant<PinAccepted, PinWrong, PinLockedOut, PinMalformed>;

// "PinAccepted", "PinWrong(triesLeft: 3)", "PinLockedOut(remaining: 30000 ms)", "PinMalformed".
QString toString(const PinCheckResult &result);

} // namespace torvel
