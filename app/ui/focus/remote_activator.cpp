/*
 * Turns keys, taps and right clicks into calls of three script functions. Key events pass through
 * handle() into core_, which decides when an action is due and calls back into run(). Taps and
 * touch long presses go to run() directly, while a right click lets the core choose. A held key
 * whose focus moves away, or whose item is destroyed, ends in forgetHeld(), which passes the rest
 * of it to the window's KeyDispatcher.
 */
#include "ui/focus/remote_activator.h"

#include "ui/focus/focus_navigator.h"
#include "ui/focus/key_dispatcher.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQmlInfo>
#include <QQuickWindow>

namespace torvel {

RemoteActivator::RemoteActivator(QQuickItem *parent)
    : QQuickItem(parent), core_([this]() -> std::unique_ptr<KeyTimer> {
          // The first key press asks: by then the item is in its window.
          const KeyDispatcher *keys = KeyDispatcher::of(window());
          return keys ? keys->timers()() : eventLoopKeyTimers()();
      })
{
    // Reads activate_ when it fires, so setActivate() has nothing to register again.
    core_.setActivate([this] { run(activate_); });
    // Left presses and touches are for the tap handlers of its users.
    setAcceptedMouseButtons(Qt::RightButton);
}

RemoteActivator::~RemoteActivator()
{
    // Comes first: the base destructors can still move the window's focus, and focusChanged()
    // would then use members already gone.
    QObject::disconnect(focusConnection_);
    forgetHeld(false);
}

void RemoteActivator::setActivate(const QJSValue &f)
{
    activate_ = f;
    emit actionsChanged();
}

void RemoteActivator::setLongPress(const QJSValue &f)
{
    longPress_ = f;
    // The core knows a long press only while one is given.
    core_.setLongPress(f.isCallable() ? RemoteActivatorCore::Action([this] { run(longPress_); }) : nullptr);
    emit actionsChanged();
}

void RemoteActivator::setSecondary(const QJSValue &f)
{
    secondary_ = f;
    core_.setSecondary(f.isCallable() ? RemoteActivatorCore::Action([this] { run(secondary_); }) : nullptr);
    emit actionsChanged();
}

void RemoteActivator::run(const QJSValue &f)
{
    if (!f.isCallable())
        return;
    // A script exception comes back as an error value; it is logged and input handling goes on.
    const QJSValue result = f.call();
    if (result.isError())
        qmlWarning(this) << result.toString();
}

void RemoteActivator::takeFocus()
{
    if (activeFocusOnTab() && !hasActiveFocus())
        forceActiveFocus(Qt::MouseFocusReason);
}

void RemoteActivator::tap()
{
    // The focus comes before the action, so that an action which moves the focus elsewhere has the
    // last word.
    takeFocus();
    run(activate_);
}

void RemoteActivator::touchLongPress()
{
    // Checked before takeFocus(), so a press with no action leaves the focus where it was.
    if (!longPress_.isCallable())
        return;
    takeFocus();
    run(longPress_);
}

bool RemoteActivator::rightClick()
{
    if (!core_.hasSecondary() && !core_.hasLongPress())
        return false;
    takeFocus();
    return core_.secondaryClick();
}

void RemoteActivator::setHoverFeedback(bool on)
{
    if (hoverFeedback_ == on)
        return;
    hoverFeedback_ = on;
    setAcceptHoverEvents(on);
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // With hover events off no leave event may follow, so the state is cleared here.
    if (!on)
        hovered_ = false;
    emit hoverChanged();
}

void RemoteActivator::hoverEnterEvent(QHoverEvent *)
{
    if (hovered_ || !hoverFeedback_)
        return;
    hovered_ = true;
    emit hoverChanged();
}

void RemoteActivator::hoverLeaveEvent(QHoverEvent *)
{
    if (!hovered_)
        return;
    hovered_ = false;
    emit hoverChanged();
}

void RemoteActivator::mousePressEvent(QMouseEvent *event)
{
    // Only a mouse's right button: touch and pen give no secondary tap.
    const bool mouse = event->pointingDevice() && event->pointingDevice()->type() == QInputDevice::DeviceType::Mouse;
    // Accepting the press makes this item the grabber, which is what brings it the release; an
    // ignored press goes on to items below.
    event->setAccepted(mouse && event->button() == Qt::RightButton && isEnabled());
}

void RemoteActivator::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the item cancels the click.
    if (event->button() != Qt::RightButton || !contains(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    rightClick();
}

void RemoteActivator::keyPressEvent(QKeyEvent *event) { handle(event); }

void RemoteActivator::keyReleaseEvent(QKeyEvent *event) { handle(event); }

void RemoteActivator::handle(QKeyEvent *event)
{
    const auto input = keyInputOf(*event);
    if (!isEnabled() || !input || !core_.handleKey(*input)) {
        // The release half of an auto-repeat belongs to a held key.
        event->setAccepted(!input && core_.holding() && isActivationKey(event->key()));
        return;
    }
    event->accept();
    emit holdingChanged();
}

void RemoteActivator::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemSceneChange) {
        QObject::disconnect(focusConnection_);
        // The window is null when the item leaves its scene; then the old connection is only
        // dropped.
        if (data.window)
            focusConnection_ =
                connect(data.window, &QQuickWindow::activeFocusItemChanged, this, &RemoteActivator::focusChanged);
    }
    QQuickItem::itemChange(change, data);
}

void RemoteActivator::focusChanged()
{
    if (!core_.holding())
        return;
    QQuickItem *focus = window() ? window()->activeFocusItem() : nullptr;
    // Focus on a descendant still counts as here, since keys it does not take bubble up to this
    // item.
    if (focus == this || FocusNavigator::isWithinSubtree(focus, this))
        return;
    forgetHeld(true);
}

void RemoteActivator::forgetHeld(bool notify)
{
    const auto physical = core_.focusLeft();
    if (!physical)
        return;
    if (KeyDispatcher *keys = KeyDispatcher::of(window()))
        keys->swallowHeldKey(*physical);
    if (notify)
        emit holdingChanged();
}

} // namespace torvel
