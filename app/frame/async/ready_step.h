#pragma once
// Stepping through an asynchronous generator without the stack growing when
// its values are ready at once.
//
// A generator's `co_await ++it` hands control to the producer, and the
// producer's yield hands it back, each by symmetric transfer. Where the
// compiler does not make those transfers tail calls (sanitizer and debug
// builds), every value that was ready without waiting adds frames, and a
// source of many ready chunks (a stored file read in pieces) overflows the
// stack. `co_await readyStep(++it)` (or `readyStep(gen.begin())`) resumes the
// producer itself and, when the value came at once, goes on without
// suspending: the depth stays the same for every value. A producer that waits
// resumes the consumer later as usual.

#include <coroutine>
#include <exception>
#include <utility>

namespace torvel {

namespace detail {

// A coroutine that only notes that it was resumed, then suspends again: the
// producer's yield lands here and control returns to readyStep.
class ResumeMark {
public:
    struct promise_type {
        ResumeMark get_return_object() { return ResumeMark(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    explicit ResumeMark(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    ResumeMark(const ResumeMark &) = delete;
    ResumeMark &operator=(const ResumeMark &) = delete;
    ~ResumeMark() { handle_.destroy(); }
    std::coroutine_handle<> handle() const { return handle_; }

private:
    std::coroutine_handle<promise_type> handle_;
};

inline ResumeMark markResumes(bool *resumed)
{
    for (;;) {
        *resumed = true;
        co_await std::suspend_always{};
    }
}

} // namespace detail

// Wraps a QCoro::AsyncGenerator begin() or increment awaitable.
template <typename Inner>
class ReadyStep {
public:
    explicit ReadyStep(Inner inner) : inner_(std::move(inner)) {}
    bool await_ready() { return inner_.await_ready(); }
    bool await_suspend(std::coroutine_handle<> consumer)
    {
        bool resumed = false;
        const detail::ResumeMark mark = detail::markResumes(&resumed);
        inner_.await_suspend(mark.handle()).resume(); // runs the producer to its yield or its first wait
        if (resumed)
            return false;               // the value is there: go on without suspending
        inner_.await_suspend(consumer); // the producer waits; its yield resumes the consumer
        return true;
    }
    decltype(auto) await_resume() { return inner_.await_resume(); }

private:
    Inner inner_;
};

template <typename Inner>
ReadyStep<Inner> readyStep(Inner inner)
{
    return ReadyStep<Inner>(std::move(inner));
}

} // namespace torvel
