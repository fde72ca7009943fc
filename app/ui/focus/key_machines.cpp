/*
 * Follows key presses from down to release in three machines that share no state, each fed with
 * KeyInput events. The activator decides on release, unless its long press ran first; the
 * swallowers keep physical keys until their release arrives or they are found up; the back guard
 * pairs each press with a single page pop. The guard depends on call order: earlyKey() runs before
 * the controls and lateKey() after them, because a press counts as handled by a control until
 * lateKey() says otherwise.
 */
#include "ui/focus/key_machines.h"

#include <algorithm>

namespace torvel {

RemoteActivatorCore::RemoteActivatorCore(KeyTimerFactory timers) : timers_(std::move(timers)) {}

void RemoteActivatorCore::reset()
{
    if (longPressTimer_)
        longPressTimer_->stop();
    heldKey_.reset();
    heldPhysical_ = 0;
    longPressFired_ = false;
}

void RemoteActivatorCore::fireLongPress()
{
    if (longPressTimer_)
        longPressTimer_->stop();
    if (longPressFired_ || !longPress_)
        return;
    longPressFired_ = true;
    // The copy keeps the running function alive even if the action replaces longPress_; no member
    // is read after the call.
    const Action action = longPress_;
    action();
}

bool RemoteActivatorCore::handleKey(const KeyInput &input)
{
    if (!isActivationKey(input.key))
        return false;
    if (input.phase == KeyPhase::down) {
        reset();
        heldKey_ = input.key;
        heldPhysical_ = input.physical;
        if (!longPressTimer_)
            longPressTimer_ = timers_();
        longPressTimer_->start(kLongPressMs, [this] { fireLongPress(); });
        return true;
    }
    if (!heldKey_ || *heldKey_ != input.key)
        return true; // a key this press never saw begin: swallowed
    if (input.phase == KeyPhase::repeat) {
        // The first auto-repeat counts as a long hold even before 500 ms are over; later repeats
        // find longPressFired_ set and do nothing.
        fireLongPress();
        return true;
    }
    // Read before reset() clears it. Without a long-press action it stays false, so releasing
    // after a long hold still activates.
    const bool longPressed = longPressFired_;
    reset();
    if (!longPressed && activate_) {
        const Action action = activate_;
        action();
    }
    return true;
}

bool RemoteActivatorCore::secondaryClick()
{
    const Action action = secondary_ ? secondary_ : longPress_;
    if (!action)
        return false;
    action();
    return true;
}

std::optional<quint64> RemoteActivatorCore::focusLeft()
{
    if (!heldKey_)
        return std::nullopt;
    const quint64 physical = heldPhysical_;
    reset();
    return physical;
}

void HeldKeySwallowers::swallow(quint64 physical)
{
    if (keys_.count(physical) || !isPressed_(physical))
        return;
    keys_.insert(physical);
}

bool HeldKeySwallowers::handleKey(const KeyInput &input)
{
    // A swallowed key whose release was missed goes at the next other key.
    for (auto it = keys_.begin(); it != keys_.end();) {
        // The event's own key is spared: at its release isPressed_ may already report it up, and
        // dropping it here would let that release through.
        if (*it != input.physical && !isPressed_(*it))
            it = keys_.erase(it);
        else
            ++it;
    }
    if (!keys_.count(input.physical))
        return false;
    if (input.phase == KeyPhase::repeat)
        return true;
    keys_.erase(input.physical);
    // A down is a new press and passes on; the release is eaten.
    return input.phase == KeyPhase::up;
}

BackKeyPopGuard::BackKeyPopGuard(KeyTimerFactory timers, std::function<bool(quint64)> isPressed)
    : timers_(std::move(timers)), isPressed_(std::move(isPressed))
{}

bool BackKeyPopGuard::isQueued(const std::shared_ptr<Press> &press) const
{
    return std::find(released_.begin(), released_.end(), press) != released_.end();
}

void BackKeyPopGuard::resetPending()
{
    auto old = std::move(pending_);
    pending_.reset();
    if (old && !isQueued(old) && old->expiry)
        old->expiry->stop(); // a queued press expires by itself
}

std::shared_ptr<BackKeyPopGuard::Press> BackKeyPopGuard::livePress()
{
    // A press is live while its key is down and, once released, until its 500 ms expiry runs out.
    if (pending_ && ((pending_->expiry && pending_->expiry->isActive()) || isPressed_(pending_->physical)))
        return pending_;
    resetPending();
    return nullptr;
}

void BackKeyPopGuard::expire(const std::shared_ptr<Press> &press)
{
    released_.erase(std::remove(released_.begin(), released_.end(), press), released_.end());
    if (pending_ == press)
        pending_.reset();
}

bool BackKeyPopGuard::earlyKey(const KeyInput &input)
{
    if (!isPlatformBackKey(input.key))
        return false;
    if (input.phase == KeyPhase::down) {
        resetPending();
        pending_ = std::make_shared<Press>();
        pending_->physical = input.physical;
        return false;
    }
    // An expiry timer exists only once the release was seen, so a second release of the same press
    // changes nothing here.
    if (input.phase != KeyPhase::up || !pending_ || pending_->expiry || pending_->physical != input.physical)
        return false;
    auto press = pending_;
    press->expiry = timers_();
    // The press owns the timer that holds this callback, so a shared pointer in it would keep both
    // alive in a cycle.
    std::weak_ptr<Press> weak = press;
    press->expiry->start(kLongPressMs, [this, weak] {
        if (auto p = weak.lock())
            expire(p);
    });
    // The pop may come after the release, so a press that has not acted yet waits in the queue for
    // it.
    if (!press->handledByControl && !press->popConsumed) {
        released_.push_back(press);
        return false;
    }
    return true;
}

void BackKeyPopGuard::lateKey(const KeyInput &input)
{
    if (input.phase == KeyPhase::down && isPlatformBackKey(input.key) && pending_ &&
        pending_->physical == input.physical)
        pending_->handledByControl = false;
}

bool BackKeyPopGuard::handlePopRoute()
{
    if (!released_.empty()) {
        auto press = released_.front();
        released_.pop_front();
        press->popConsumed = true;
        // The newest press keeps its timer running: a second pop 100 ms later finds it live with
        // popConsumed set and is consumed.
        if (press != pending_ && press->expiry)
            press->expiry->stop();
        return false;
    }
    auto live = livePress();
    if (!live)
        return false;
    if (live->handledByControl)
        return true;
    if (!live->popConsumed) {
        // The pop came while the key was still down; the mark makes earlyKey() eat the release
        // instead of queueing it.
        live->popConsumed = true;
        return false;
    }
    return true;
}

void BackKeyPopGuard::resetAll()
{
    // This leaves the timer of a queued press running, so the loop below stops those.
    resetPending();
    for (auto &press : released_) {
        if (press->expiry)
            press->expiry->stop();
    }
    released_.clear();
}

} // namespace torvel
