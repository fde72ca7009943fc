#pragma once
// Keeping a screen's object up to date with a stream while its scope lives:
// each value goes to `apply` only after the token was found alive, so
// `apply` may use the object without a check of its own. The following ends
// with the stream, at the first value after the scope ended, or when the
// stream fails (the last value stays).

#include "frame/async/screen_scope.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

namespace torvel {

template <typename T, typename Apply>
QCoro::Task<void> followInScope(QCoro::AsyncGenerator<T> stream, ScreenScope::Token alive, Apply apply)
{
    try {
        auto it = co_await stream.begin();
        while (alive.alive() && it != stream.end()) {
            apply(*it);
            co_await ++it;
        }
    } catch (...) {
        // A failing stream ends the following.
    }
}

} // namespace torvel
