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

#include <QCoroAsyncGenerator>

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

// A ReadyStep whose result is passed through `map`.
template <typename Inner, typename Map>
class MappedReadyStep : public ReadyStep<Inner> {
public:
    MappedReadyStep(Inner inner, Map map) : ReadyStep<Inner>(std::move(inner)), map_(std::move(map)) {}
    decltype(auto) await_resume() { return map_(ReadyStep<Inner>::await_resume()); }

private:
    Map map_;
};

// Already stepping so: unchanged.
template <typename Inner, typename Map>
MappedReadyStep<Inner, Map> readyStep(MappedReadyStep<Inner, Map> step)
{
    return step;
}

// An asynchronous generator whose begin() and increments step as readyStep
// does, for every consumer (QCORO_FOREACH included): values that are ready
// at once are taken in a loop, without a frame per value.
template <typename T>
class ReadyGenerator {
public:
    using Inner = QCoro::AsyncGenerator<T>;

    class iterator {
    public:
        explicit iterator(typename Inner::iterator inner) : inner_(std::move(inner)) {}
        decltype(auto) operator*() const noexcept { return *inner_; }
        bool operator==(const iterator &other) const noexcept { return inner_ == other.inner_; }
        auto operator++()
        {
            auto self = [this](typename Inner::iterator &) -> iterator & { return *this; };
            return MappedReadyStep<decltype(++inner_), decltype(self)>(++inner_, self);
        }

    private:
        typename Inner::iterator inner_;
    };

    explicit ReadyGenerator(Inner inner) : inner_(std::move(inner)) {}

    auto begin()
    {
        auto wrap = [](typename Inner::iterator it) { return iterator(std::move(it)); };
        return MappedReadyStep<decltype(inner_.begin()), decltype(wrap)>(inner_.begin(), wrap);
    }
    iterator end() { return iterator(inner_.end()); }

    // The plain generator, for code that takes one (it then steps it itself).
    Inner release() && { return std::move(inner_); }

private:
    Inner inner_;
};

} // namespace torvel
