#pragma once
// Waiting for a while on the event loop of the current thread.

#include "frame/async/cancel_token.h"

#include <QCoroTask>

#include <chrono>

namespace torvel {

// Resumes the caller from the event loop once `duration` has passed (0: on
// the next turn of the loop). The timer's emission has returned by then, so
// the caller may go on to end whatever it likes.
QCoro::Task<void> delayFor(std::chrono::milliseconds duration);

// As above, but a cancel of `cancel` (from any thread) ends the wait on the
// next turn of the loop. Returns false when the token is cancelled by the
// time the wait ends, true when the time ran out.
QCoro::Task<bool> delayFor(std::chrono::milliseconds duration, CancelToken cancel);

} // namespace torvel
