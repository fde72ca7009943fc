/*
 * Ties late results, connections, timers and resources to one lifetime, marked by life_: tokens
 * watch it weakly, and an empty life_ means disposed. start() bumps a slot's counter and
 * isCurrent() compares against it, so an older request fails the check. After dispose() the object
 * can still be called, but new registrations are refused.
 */
#include "frame/async/screen_scope.h"

namespace torvel {

ScreenScope::ScreenScope() : life_(std::make_shared<const bool>(true)) {}

ScreenScope::~ScreenScope() { dispose(); }

unsigned long long ScreenScope::start(int slot)
{
    advance(slot);
    return generations_[size_t(slot)];
}

bool ScreenScope::isCurrent(unsigned long long generation, int slot) const
{
    return life_ && slot >= 0 && size_t(slot) < generations_.size() && generations_[size_t(slot)] == generation;
}

void ScreenScope::advance(int slot)
{
    if (slot < 0)
        return;
    // Slots appear on first use: start(2) on an empty vector makes the counters 0, 0, 1 and
    // returns 1.
    if (generations_.size() <= size_t(slot))
        generations_.resize(size_t(slot) + 1, 0);
    ++generations_[size_t(slot)];
}

void ScreenScope::own(QMetaObject::Connection connection)
{
    // Nothing would cut it later, as the teardown in dispose() runs only once.
    if (disposed()) {
        QObject::disconnect(connection);
        return;
    }
    connections_.push_back(std::move(connection));
}

void ScreenScope::own(std::shared_ptr<void> resource)
{
    if (!disposed())
        resources_.push_back(std::move(resource));
}

QTimer *ScreenScope::addTimer(std::chrono::milliseconds delay, bool single, std::function<void()> action)
{
    if (disposed())
        return nullptr;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(single);
    timer->setInterval(delay);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(action));
    timer->start();
    // A single shot that has fired stays here too, so its pointer holds until dispose().
    timers_.push_back(std::move(timer));
    return timers_.back().get();
}

QTimer *ScreenScope::singleShot(std::chrono::milliseconds delay, std::function<void()> action)
{
    return addTimer(delay, true, std::move(action));
}

QTimer *ScreenScope::every(std::chrono::milliseconds interval, std::function<void()> action)
{
    return addTimer(interval, false, std::move(action));
}

void ScreenScope::dispose()
{
    if (disposed())
        return;
    // Goes first: a dispose() or own() reached from the teardown below finds the scope already
    // disposed.
    life_.reset();
    for (auto &g : generations_)
        ++g;
    for (auto &c : connections_)
        QObject::disconnect(c);
    connections_.clear();
    // A timer may be running the action that disposes the scope: it goes
    // once that action has returned.
    for (auto &t : timers_) {
        t->stop();
        t.release()->deleteLater();
    }
    timers_.clear();
    resources_.clear();
}

} // namespace torvel
