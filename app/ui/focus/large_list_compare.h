#pragma once
// Comparing a shown list with its next value without holding up the main
// thread: lists of kLargeList rows or more are compared on the thread pool,
// smaller ones at once (the returned task is then already finished, so an
// awaiting coroutine goes on without a turn of the event loop).
//
//   auto t = compareWhenLarge(shown.size(), next.size(), [shown, next] { return sameKeys(shown, next); });
//   const bool same = co_await t;
//
// The work must own (or share) everything it reads: on the pool it runs
// beside the main thread. A caller that may get a newer list meanwhile
// checks, after the wait, that its list is still the newest one.

#include "frame/async/pool_run.h"

#include <QCoroTask>

#include <cstddef>
#include <type_traits>

namespace torvel {

inline constexpr size_t kLargeList = 2000;

template <typename F>
auto compareWhenLarge(size_t shownRows, size_t nextRows, F work) -> QCoro::Task<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    if (shownRows < kLargeList && nextRows < kLargeList) {
        R result = work();
        co_return result;
    }
    auto onPool = runOnPool(std::move(work));
    R result = co_await onPool;
    co_return result;
}

} // namespace torvel
