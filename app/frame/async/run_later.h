#pragma once
// Running a call from the event loop of the current thread, after the calling
// code (and any signal emission it is part of) has returned. The toolkit's
// awaiters resume their coroutines this way, so that the resumed code may
// destroy whatever woke it.

#include <QTimer>

#include <utility>

namespace torvel {

template <typename F>
void runLater(F &&call)
{
    // A zero-delay single shot is a queued call on the current thread.
    QTimer::singleShot(0, std::forward<F>(call));
}

} // namespace torvel
