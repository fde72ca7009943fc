#pragma once
// Runs a QCoro task to completion inside a nested Qt event loop, under a deadline.

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace torvel::test {

struct DeadlineExceeded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {
template <typename T>
struct TaskState {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    QEventLoop *loop = nullptr;
};
} // namespace detail

// Returns the task's value or rethrows its exception. Throws DeadlineExceeded
// when the task has not finished in time; the task then keeps running and its
// late result is discarded safely.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    auto state = std::make_shared<detail::TaskState<T>>();
    auto wrap = [](QCoro::Task<T> t, std::shared_ptr<detail::TaskState<T>> s) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(t);
            else
                s->value.emplace(co_await std::move(t));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        if (s->loop)
            s->loop->quit();
    };
    auto running = new QCoro::Task<void>(wrap(std::move(task), state));
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(deadline, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done) {
        // Left to finish on its own; the wrapper only touches the shared state.
        throw DeadlineExceeded("task did not finish within " + std::to_string(deadline.count()) + " ms");
    }
    delete running;
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Spins the event loop until pred() holds or the deadline passes; returns pred().
template <typename Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(deadline, &loop, &QEventLoop::quit);
    if (!pred())
        loop.exec();
    return pred();
}

} // namespace torvel::test
