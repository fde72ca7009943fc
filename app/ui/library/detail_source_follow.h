#pragma once
// Follows a watch for a details page: each value goes to `apply` while the
// page is alive and the watch's request is still the newest of its slot; a
// failing watch reports to `failed` under the same check.

#include "frame/async/screen_scope.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

namespace torvel {

template <typename T, typename Apply, typename Failed>
QCoro::Task<void> followDetailSource(ScreenScope &scope, ScreenScope::Token alive, int slot,
                                     unsigned long long generation, QCoro::AsyncGenerator<T> stream, Apply apply,
                                     Failed failed)
{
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
            failed();
    }
}

} // namespace torvel
