/*
 * Parks one coroutine and resumes it through runLater, once for all notify() calls that came
 * before the wake. Awaiters share the state, so they may outlive the notice. A wake that finds
 * nobody waiting is spent.
 */
#include "frame/async/change_notice.h"

#include "frame/async/run_later.h"

#include <utility>

namespace torvel {

struct ChangeNotice::State {
    std::coroutine_handle<> waiter;
    bool wakePending = false;
    bool closed = false;
};

ChangeNotice::ChangeNotice() : state_(std::make_shared<State>()) {}

ChangeNotice::~ChangeNotice()
{
    state_->closed = true;
    state_->waiter = {};
}

void ChangeNotice::notify()
{
    if (state_->wakePending)
        return;
    state_->wakePending = true;
    runLater([weak = std::weak_ptr<State>(state_)] {
        const auto state = weak.lock();
        if (!state || state->closed)
            return;
        // Cleared before the resume, so a notify() from the resumed code queues another wake.
        state->wakePending = false;
        if (auto waiter = std::exchange(state->waiter, {}))
            waiter.resume();
    });
}

ChangeNotice::Awaiter::~Awaiter()
{
    // Leaves a newer waiter's handle alone.
    if (handle_ && state_->waiter == handle_)
        state_->waiter = {};
}

void ChangeNotice::Awaiter::await_suspend(std::coroutine_handle<> waiting) noexcept
{
    handle_ = waiting;
    state_->waiter = waiting;
}

} // namespace torvel
