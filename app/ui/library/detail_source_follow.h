#pragma once
// Follows a watch for a details page: each value goes to `apply` while the
// page is alive and the watch's request is still the newest of its slot; a
// failing watch reports to `failed` under the same check. followInSlot()
// makes the watch the newest request of its slot first.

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

template <typename T, typename Apply, typename Failed>
void followInSlot(ScreenScope &scope, int slot, QCoro::AsyncGenerator<T> stream, Apply apply, Failed failed)
{
    const unsigned long long generation = scope.start(slot);
    followDetailSource<T>(scope, scope.token(), slot, generation, std::move(stream), std::move(apply),
                          std::move(failed));
}

} // namespace torvel
