#pragma once
// Runs critical sections of coroutines one at a time (or a given number at a
// time), first come first served.
//
// A coroutine takes its turn with `co_await gate.enter()` and holds the gate
// for as long as it keeps the returned Pass; `run(action)` queues an action
// that runs in its turn, its failure going to the gate's error handler.
// The first in line goes at once; when a pass ends, the next in line is
// resumed (or its action started) from the event loop, so the one releasing
// finishes first and long lines never nest on the stack.
//
// When the gate is destroyed, whoever is still in line is never resumed and
// queued actions never run; the running one ends on its own. A waiting
// coroutine whose frame is destroyed gives up its place. One thread only.

#include "frame/async/async_completer.h"

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace torvel {

class SerialGate {
    struct State;
    struct Turn;

public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    using Action = std::function<QCoro::Task<void>()>;

    // Holds the gate; the next in line goes when it is destroyed.
    class Pass {
    public:
        Pass() = default;
        Pass(Pass &&other) noexcept = default;
        Pass &operator=(Pass &&other) noexcept;
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;
        ~Pass() { release(); }
        void release();

    private:
        friend class SerialGate;
        explicit Pass(std::weak_ptr<State> state) : state_(std::move(state)) {}
        std::weak_ptr<State> state_;
    };

    class Awaiter {
    public:
        explicit Awaiter(std::weak_ptr<State> state) : state_(std::move(state)) {}
        Awaiter(Awaiter &&) noexcept = default;
        Awaiter &operator=(Awaiter &&) = delete;
        ~Awaiter();
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiting);
        Pass await_resume();

    private:
        std::weak_ptr<State> state_;
        std::shared_ptr<Turn> turn_;
    };

    explicit SerialGate(ErrorHandler onError = {});
    // Lets `capacity` passes be held at the same time.
    explicit SerialGate(int capacity, ErrorHandler onError = {});
    ~SerialGate();
    SerialGate(const SerialGate &) = delete;
    SerialGate &operator=(const SerialGate &) = delete;

    // co_await gate.enter(): waits for the turn and holds the gate with the Pass.
    Awaiter enter() { return Awaiter(state_); }
    // Runs the action in its turn; an action that throws is reported to the
    // error handler (while the gate exists) and the next one still runs. The
    // completer completes once the action has run.
    CompleterPtr run(Action action);

    // At least one pass is held.
    bool isBusy() const;
    // Passes held now.
    int holders() const;
    // Coroutines and actions waiting for their turn.
    int waiting() const;

private:
    static void handOver(const std::shared_ptr<State> &state);
    static QCoro::Task<void> runAction(Pass pass, Action action, CompleterPtr done);

    std::shared_ptr<State> state_;
};

} // namespace torvel
