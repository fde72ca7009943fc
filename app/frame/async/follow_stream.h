#pragma once
// Keeping a QObject up to date with a stream: each value is handed to
// `apply` while the object lives. The following ends with the stream, at the
// first value after the object is gone, or when the stream fails (the last
// value stays).
//
//   followStream(dao.watchActivePlaylistId(), QPointer(this), [](Self &s, auto v) { s.apply(v); });

#include <QPointer>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

namespace torvel {

template <typename T, typename Object, typename Apply>
QCoro::Task<void> followStream(QCoro::AsyncGenerator<T> stream, QPointer<Object> target, Apply apply)
{
    try {
        auto it = co_await stream.begin();
        while (it != stream.end() && target) {
            apply(*target, *it);
            co_await ++it;
        }
    } catch (...) {
        // A failing stream ends the following.
    }
}

} // namespace torvel
