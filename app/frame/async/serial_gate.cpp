/*
 * Counts held passes against a capacity and keeps everyone else in line as turns. enter() and
 * run() take a free place at once or join the line; a released pass goes through handOver(), which
 * starts the next turn from the event loop. Passes and awaiters hold the state weakly, so either
 * may outlive the gate.
 */
#include "frame/async/serial_gate.h"

#include "frame/async/run_later.h"

#include <algorithm>

namespace torvel {

// One place in the line: a coroutine waiting in enter(), or a queued action.
struct SerialGate::Turn {
    std::coroutine_handle<> waiting;
    Action action;
    CompleterPtr done;
    bool queued = true;   // still in the line
    bool resumed = false; // the waiting coroutine has its pass
    bool gone = false;    // the waiting frame was destroyed after the gate was handed to it
};

struct SerialGate::State {
    int capacity = 1;
    // Counts a pass from the moment it is granted, also while its handover is still queued.
    int held = 0;
    bool closed = false; // the gate was destroyed
    std::deque<std::shared_ptr<Turn>> line;
    ErrorHandler onError;
};

SerialGate::SerialGate(ErrorHandler onError) : SerialGate(1, std::move(onError)) {}

SerialGate::SerialGate(int capacity, ErrorHandler onError) : state_(std::make_shared<State>())
{
    // With 0 nothing could ever enter, since a place is free only while held < capacity.
    state_->capacity = std::max(1, capacity);
    state_->onError = std::move(onError);
}

SerialGate::~SerialGate()
{
    state_->closed = true;
    for (const auto &turn : state_->line)
        turn->queued = false;
    state_->line.clear();
}

bool SerialGate::isBusy() const { return state_->held > 0; }

int SerialGate::holders() const { return state_->held; }

int SerialGate::waiting() const { return int(state_->line.size()); }

CompleterPtr SerialGate::run(Action action)
{
    auto done = makeCompleter();
    if (state_->held < state_->capacity) {
        // Building a Pass does not count it, so the count goes up first.
        ++state_->held;
        runAction(Pass(state_), std::move(action), done);
        return done;
    }
    auto turn = std::make_shared<Turn>();
    turn->action = std::move(action);
    turn->done = done;
    state_->line.push_back(std::move(turn));
    return done;
}

QCoro::Task<void> SerialGate::runAction(Pass pass, Action action, CompleterPtr done)
{
    try {
        co_await action();
    } catch (...) {
        const auto state = pass.state_.lock();
        if (state && !state->closed && state->onError)
            state->onError(std::current_exception());
    }
    // Completes after a failure as well, while the pass is still held.
    done->complete();
    pass.release();
}

void SerialGate::handOver(const std::shared_ptr<State> &state)
{
    if (state->closed)
        return;
    if (state->line.empty()) {
        --state->held;
        return;
    }
    // The pass goes to the next in line.
    std::shared_ptr<Turn> next = std::move(state->line.front());
    // The held count stays as it is: with capacity 1 and two in line it remains 1 while the line
    // drops to 1, so a newcomer in await_ready() cannot overtake.
    state->line.pop_front();
    next->queued = false;
    runLater([weak = std::weak_ptr<State>(state), next] {
        const auto state = weak.lock();
        if (!state || state->closed)
            return;
        // The waiter was destroyed after its turn was granted; unless the place is passed on, held
        // would never come down and the line would stall.
        if (next->gone) {
            handOver(state);
            return;
        }
        if (next->waiting)
            next->waiting.resume();
        else
            runAction(Pass(state), std::move(next->action), std::move(next->done));
    });
}

SerialGate::Pass &SerialGate::Pass::operator=(Pass &&other) noexcept
{
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}

void SerialGate::Pass::release()
{
    // Emptied first, so a second release() cannot give the same place back twice.
    const auto state = std::exchange(state_, {}).lock();
    if (state)
        handOver(state);
}

SerialGate::Awaiter::~Awaiter()
{
    // Once resumed, the Pass answers for the place; without a turn, the coroutine never had to
    // wait in line.
    if (!turn_ || turn_->resumed)
        return;
    if (turn_->queued) {
        // Gives up its place: it is never resumed.
        turn_->queued = false;
        if (const auto state = state_.lock())
            std::erase(state->line, turn_);
        return;
    }
    turn_->gone = true;
}

bool SerialGate::Awaiter::await_ready()
{
    const auto state = state_.lock();
    if (!state || state->held >= state->capacity)
        return false;
    ++state->held;
    return true;
}

void SerialGate::Awaiter::await_suspend(std::coroutine_handle<> waiting)
{
    turn_ = std::make_shared<Turn>();
    turn_->waiting = waiting;
    if (const auto state = state_.lock(); state && !state->closed)
        state->line.push_back(turn_);
    else
        turn_->queued = false; // no gate: never resumed
}

SerialGate::Pass SerialGate::Awaiter::await_resume()
{
    if (turn_) {
        turn_->resumed = true;
        turn_->waiting = {};
    }
    // The place is already counted, by await_ready() or by the pass that was handed over.
    return Pass(state_);
}

} // namespace torvel
