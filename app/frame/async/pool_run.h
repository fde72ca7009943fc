#pragma once
// Running a blocking computation (a key derivation, say) on the global thread
// pool while the calling coroutine waits without blocking its thread.
//
//   const QByteArray key = co_await runOnPool([=] { return slowDerivation(pin); });
//
// The work must own everything it touches. Its result or exception comes
// back to the caller, which resumes from the event loop of its own thread.

#include "frame/async/async_completer.h"

#include <QCoroTask>
#include <QObject>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace torvel {

namespace detail {
template <typename R>
struct PoolRunState {
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    std::exception_ptr error;
    CompleterPtr done = makeCompleter();
};
} // namespace detail

template <typename F>
auto runOnPool(F work) -> QCoro::Task<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    // Lives in this frame, which waits below until the work has reported, so
    // the queued report always finds it.
    QObject home;
    auto state = std::make_shared<detail::PoolRunState<R>>();
    QThreadPool::globalInstance()->start([state, work = std::move(work), home = &home]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                work();
            else
                state->value.emplace(work());
        } catch (...) {
            state->error = std::current_exception();
        }
        // The completer is only touched on the caller's thread.
        QMetaObject::invokeMethod(
            home, [kept = std::move(state)] { kept->done->complete(); }, Qt::QueuedConnection);
    });
    co_await awaitCompleter(state->done);
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*state->value);
}

} // namespace torvel
