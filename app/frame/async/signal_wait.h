#pragma once
// Awaiting one emission of a Qt signal. The coroutine is resumed from the
// event loop, after the emitting call has returned, so that it may destroy
// the sender or the awaiter itself. (Resuming inside the emission, as a plain
// signal awaiter does, leaves the emission running on freed memory when the
// resumed code ends the wait's owner.)

#include "frame/async/run_later.h"

#include <QObject>

#include <coroutine>
#include <memory>

namespace torvel {

template <typename Sender, typename Signal>
class SignalWait {
public:
    SignalWait(Sender *sender, Signal signal) : sender_(sender), signal_(signal), state_(std::make_shared<State>()) {}
    SignalWait(SignalWait &&other) noexcept = default;
    SignalWait &operator=(SignalWait &&) = delete;
    ~SignalWait()
    {
        // The awaiting frame is going away (resumed or destroyed): a late
        // emission must not resume it.
        if (!state_)
            return;
        QObject::disconnect(state_->connection);
        state_->gone = true;
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        state_->handle = handle;
        auto state = state_;
        state_->connection = QObject::connect(
            sender_, signal_, sender_,
            [state](auto &&...) {
                if (state->fired)
                    return;
                state->fired = true;
                QObject::disconnect(state->connection);
                runLater([state] {
                    if (!state->gone)
                        state->handle.resume();
                });
            },
            Qt::DirectConnection);
    }
    void await_resume() const noexcept {}

private:
    struct State {
        std::coroutine_handle<> handle;
        QMetaObject::Connection connection;
        bool fired = false;
        bool gone = false;
    };
    Sender *sender_;
    Signal signal_;
    std::shared_ptr<State> state_;
};

// co_await signalEmitted(&timer, &QTimer::timeout);
template <typename Sender, typename Signal>
SignalWait<Sender, Signal> signalEmitted(Sender *sender, Signal signal)
{
    return SignalWait<Sender, Signal>(sender, signal);
}

} // namespace torvel
