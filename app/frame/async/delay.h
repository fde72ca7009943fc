#pragma once
// Waiting for a while on the event loop of the current thread.

#include <QCoroTask>

#include <chrono>

namespace torvel {

// Resumes the caller from the event loop once `duration` has passed (0: on
// the next turn of the loop). The timer's emission has returned by then, so
// the caller may go on to end whatever it likes.
QCoro::Task<void> delayFor(std::chrono::milliseconds duration);

} // namespace torvel
