#pragma once
// Wakes one waiting coroutine when something it watches has changed.
//
// The owner calls notify() after each change; the waiter, which checks what
// it watches before each `co_await notice.next()`, is resumed from the event
// loop of the owner's thread, outside the code that notified (which may be a
// signal of an object that the resumed code destroys). Notifications that come
// before the wake has run are taken together. A waiter whose frame is
// destroyed is never resumed, and destroying the notice drops a pending wake.
// One thread only.

#include <coroutine>
#include <memory>

namespace torvel {

class ChangeNotice {
    struct State;

public:
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Awaiter(Awaiter &&) noexcept = default;
        Awaiter &operator=(Awaiter &&) = delete;
        ~Awaiter();
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept;
        void await_resume() const noexcept {}

    private:
        std::shared_ptr<State> state_;
        std::coroutine_handle<> handle_;
    };

    ChangeNotice();
    ~ChangeNotice();
    ChangeNotice(const ChangeNotice &) = delete;
    ChangeNotice &operator=(const ChangeNotice &) = delete;

    void notify();
    // co_await notice.next(): until the next wake (the previous waiter, if
    // any, is replaced).
    Awaiter next() { return Awaiter(state_); }

private:
    std::shared_ptr<State> state_;
};

} // namespace torvel
