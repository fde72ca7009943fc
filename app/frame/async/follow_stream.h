#pragma once
// Feeds an object from a stream for as long as both live: each value is
// handed to `apply` with the object; the loop ends when the stream ends or
// fails (the last value stays) or once the object is gone.

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QPointer>

namespace torvel {

template <typename T, typename Target>
QCoro::Task<void> followStream(QCoro::AsyncGenerator<T> stream, QPointer<Target> target,
                               void (*apply)(Target &, const T &))
{
    try {
        auto it = co_await stream.begin();
        while (it != stream.end() && target) {
            apply(*target, *it);
            co_await ++it;
        }
    } catch (...) {
        // A failing read ends the stream; the last value stays.
    }
}

} // namespace torvel
