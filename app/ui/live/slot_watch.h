#pragma once
// Follows one watch stream for a screen: every value goes to `apply` while
// the screen's scope lives and the request is still the newest of its slot;
// a failure goes to `fail` under the same two conditions. A newer request of
// the slot, or the scope's end, drops what the stream still brings.

#include "frame/async/screen_scope.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <exception>

namespace torvel {

template <typename T, typename Apply, typename Fail>
QCoro::Task<void> followSlotWatch(ScreenScope &scope, int slot, unsigned long long generation,
                                  QCoro::AsyncGenerator<T> stream, Apply apply, Fail fail)
{
    const ScreenScope::Token alive = scope.token();
    try {
        auto it = co_await stream.begin();
        while (alive.alive() && scope.isCurrent(generation, slot) && it != stream.end()) {
            apply(*it);
            if (!alive.alive() || !scope.isCurrent(generation, slot))
                co_return;
            co_await ++it;
        }
    } catch (...) {
        if (alive.alive() && scope.isCurrent(generation, slot))
            fail(std::current_exception());
    }
}

} // namespace torvel
