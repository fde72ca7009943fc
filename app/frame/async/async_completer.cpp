#include "frame/async/async_completer.h"

#include "frame/async/run_later.h"

#include <QTimer>

#include <algorithm>

namespace torvel {

// One suspended wait. Only its awaiter (in the waiting frame) owns it, so it
// ends with the frame; the completion and the deadline reach it weakly.
struct Completer::Waiter {
    std::coroutine_handle<> handle;
    std::unique_ptr<QTimer> deadline;
    bool woken = false; // by the completion or the deadline, whichever came first
};

void Completer::complete(const QVariant &value)
{
    if (done_)
        return;
    done_ = true;
    value_ = value;
    const auto waiters = std::move(waiters_);
    waiters_.clear();
    for (const auto &weak : waiters)
        if (const auto waiter = weak.lock())
            resumeLater(waiter);
}

void Completer::resumeLater(const std::shared_ptr<Waiter> &waiter)
{
    if (waiter->woken)
        return;
    waiter->woken = true;
    if (waiter->deadline)
        waiter->deadline->stop();
    runLater([weak = std::weak_ptr<Waiter>(waiter)] {
        // Gone with its frame: nothing to resume.
        std::coroutine_handle<> handle;
        if (const auto waiter = weak.lock())
            handle = waiter->handle;
        if (handle)
            handle.resume();
    });
}

Completer::Awaiter::Awaiter(std::shared_ptr<Completer> completer, std::optional<std::chrono::milliseconds> deadline)
    : completer_(std::move(completer)), deadline_(deadline)
{}

Completer::Awaiter::~Awaiter() = default;

void Completer::Awaiter::await_suspend(std::coroutine_handle<> waiting)
{
    waiter_ = std::make_shared<Waiter>();
    waiter_->handle = waiting;
    auto &waiters = completer_->waiters_;
    std::erase_if(waiters, [](const std::weak_ptr<Waiter> &w) { return w.expired(); });
    waiters.push_back(waiter_);
    if (!deadline_)
        return;
    waiter_->deadline = std::make_unique<QTimer>();
    waiter_->deadline->setSingleShot(true);
    // A coarse timer may fire up to 5% early: a deadline never passes early.
    waiter_->deadline->setTimerType(Qt::PreciseTimer);
    // The timeout only schedules the resumption: the timer must not be
    // destroyed (with the frame) inside its own signal.
    QObject::connect(waiter_->deadline.get(), &QTimer::timeout, [weak = std::weak_ptr<Waiter>(waiter_)] {
        if (const auto waiter = weak.lock())
            resumeLater(waiter);
    });
    waiter_->deadline->start(std::max(*deadline_, std::chrono::milliseconds(0)));
}

std::optional<QVariant> Completer::Awaiter::await_resume() const
{
    if (completer_->isDone())
        return completer_->value();
    return std::nullopt;
}

} // namespace torvel
