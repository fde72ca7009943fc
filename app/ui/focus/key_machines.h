#pragma once
// The state machines that turn raw key events into actions, free of any
// window so that tests drive them with hand-moved timers:
//
// - RemoteActivatorCore: the activation keys activate a control on release;
//   held 500 ms (or until the first auto-repeat) they run its long-press
//   action instead, once; a mouse right-click runs its secondary action,
//   else its long-press action.
// - HeldKeySwallowers: when focus leaves a control while one of its keys is
//   still down, the rest of that key (repeats and release) is eaten.
// - BackKeyPopGuard: one press of the platform back key acts once, either in
//   the control that handled it or as one page pop.

#include "ui/focus/key_timer.h"
#include "ui/focus/key_vocabulary.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace torvel {

inline constexpr int kLongPressMs = 500;

class RemoteActivatorCore {
public:
    using Action = std::function<void()>;

    explicit RemoteActivatorCore(KeyTimerFactory timers);

    // Each action is optional (an empty function).
    void setActivate(Action a) { activate_ = std::move(a); }
    void setLongPress(Action a) { longPress_ = std::move(a); }
    void setSecondary(Action a) { secondary_ = std::move(a); }
    bool hasLongPress() const { return bool(longPress_); }
    bool hasSecondary() const { return bool(secondary_); }

    // True when the event is the activator's (an activation key); it is then
    // handled, whether it acted or was swallowed.
    bool handleKey(const KeyInput &input);
    // A mouse right-click: runs the secondary action, else the long press;
    // false when there is neither.
    bool secondaryClick();
    // Focus went outside the control: forgets the press without acting and
    // gives the physical key still held, which the caller swallows.
    std::optional<quint64> focusLeft();
    bool holding() const { return heldKey_.has_value(); }

private:
    void reset();
    void fireLongPress();

    KeyTimerFactory timers_;
    std::unique_ptr<KeyTimer> longPressTimer_;
    Action activate_;
    Action longPress_;
    Action secondary_;
    std::optional<int> heldKey_;
    quint64 heldPhysical_ = 0;
    bool longPressFired_ = false;
};

// The swallowers of one window, at most one per physical key. `isPressed`
// answers whether a physical key is still down.
class HeldKeySwallowers {
public:
    explicit HeldKeySwallowers(std::function<bool(quint64)> isPressed) : isPressed_(std::move(isPressed)) {}

    // Swallows the rest of `physical`; nothing when it is no longer down or
    // already swallowed.
    void swallow(quint64 physical);
    // Early look at every key event: true when it is eaten.
    bool handleKey(const KeyInput &input);
    bool swallowing(quint64 physical) const { return keys_.count(physical) != 0; }
    void clear() { keys_.clear(); }

private:
    std::function<bool(quint64)> isPressed_;
    std::set<quint64> keys_;
};

class BackKeyPopGuard {
public:
    BackKeyPopGuard(KeyTimerFactory timers, std::function<bool(quint64)> isPressed);

    // Before the focused controls: true when the event is eaten (the release
    // of a press that already acted).
    bool earlyKey(const KeyInput &input);
    // After them, for an event no control handled.
    void lateKey(const KeyInput &input);
    // The platform asks to go back: true when the request is consumed (the
    // press already acted, or this press popped once already); false lets
    // the pop go ahead.
    bool handlePopRoute();
    // The application left the foreground: every tracked press is forgotten.
    void resetAll();

    bool hasPending() const { return pending_ != nullptr; }
    size_t queuedCount() const { return released_.size(); }

private:
    struct Press {
        quint64 physical = 0;
        bool handledByControl = true;
        bool popConsumed = false;
        std::unique_ptr<KeyTimer> expiry;
    };
    void resetPending();
    bool isQueued(const std::shared_ptr<Press> &press) const;
    std::shared_ptr<Press> livePress();
    void expire(const std::shared_ptr<Press> &press);

    KeyTimerFactory timers_;
    std::function<bool(quint64)> isPressed_;
    std::shared_ptr<Press> pending_;
    std::deque<std::shared_ptr<Press>> released_;
};

} // namespace torvel
