#pragma once
// A coroutine whose frame belongs to the returned object: it starts at once,
// and destroying the object destroys the frame wherever it is suspended (as
// dropping a generator does). QCoro's tasks never destroy a suspended frame,
// so the awaiters' handling of a frame that goes away is shown with these.

#include <coroutine>
#include <exception>
#include <utility>

namespace torvel::test {

class OwnedCoroutine {
public:
    struct promise_type {
        OwnedCoroutine get_return_object()
        {
            return OwnedCoroutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    OwnedCoroutine(OwnedCoroutine &&other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    OwnedCoroutine &operator=(OwnedCoroutine &&) = delete;
    ~OwnedCoroutine() { destroy(); }

    bool done() const { return handle_ && handle_.done(); }
    void destroy()
    {
        if (handle_)
            std::exchange(handle_, {}).destroy();
    }

private:
    explicit OwnedCoroutine(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};

} // namespace torvel::test
