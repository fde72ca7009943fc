/*
 * Reports moves of a window's active focus relative to a region. The base class listens to
 * whichever window shows the region, attaches again when the region changes window, and passes
 * each move to focusMoved() as the old and the new item. One subclass remembers the newest item
 * inside for restore(); the other acts only on an entry from outside and scrolls the section
 * around the focus into view after a frame.
 */
#include "ui/focus/region_focus.h"

#include "ui/focus/focus_navigator.h"

#include <QQuickWindow>

namespace torvel {

void WindowFocusFollower::setRegion(QQuickItem *region)
{
    if (region_ == region)
        return;
    QObject::disconnect(windowConnection_);
    region_ = region;
    if (region_)
        windowConnection_ = connect(region_, &QQuickItem::windowChanged, this, [this] { attach(); });
    attach();
    emit regionChanged();
}

void WindowFocusFollower::attach()
{
    QObject::disconnect(focusConnection_);
    window_ = region_ ? region_->window() : nullptr;
    // Starts from the item focused now, so that when the region already holds the focus, the next
    // move inside it does not count as an entry.
    previous_ = window_ ? window_->activeFocusItem() : nullptr;
    if (!window_)
        return;
    focusConnection_ = connect(window_, &QQuickWindow::activeFocusItemChanged, this, [this] {
        QQuickItem *current = window_ ? window_->activeFocusItem() : nullptr;
        QPointer<QQuickItem> previous = previous_;
        previous_ = current;
        focusMoved(previous, current);
    });
}

bool WindowFocusFollower::inRegion(const QQuickItem *item) const
{
    return item && region_ && (item == region_ || FocusNavigator::isWithinSubtree(item, region_));
}

void RegionFocusMemory::focusMoved(QQuickItem *, QQuickItem *current)
{
    if (!current || !inRegion(current) || current == last_)
        return;
    last_ = current;
    emit lastFocusChanged();
}

bool RegionFocusMemory::restore()
{
    if (!last_ || !last_->isVisible() || !last_->isEnabled() || !last_->window())
        return false;
    last_->forceActiveFocus(Qt::OtherFocusReason);
    return last_->hasActiveFocus();
}

void SectionReveal::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    emit enabledChanged();
}

void SectionReveal::focusMoved(QQuickItem *previous, QQuickItem *current)
{
    if (!enabled_ || !inRegion(current) || inRegion(previous))
        return;
    for (QQuickItem *section : std::as_const(sections_)) {
        if (!section || (section != current && !FocusNavigator::isWithinSubtree(current, section)))
            continue;
        QQuickWindow *window = section->window();
        if (!window)
            return;
        QPointer<QQuickItem> target(section);
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(
            window, &QQuickWindow::frameSwapped, this,
            [this, target, connection] {
                // Serves a single entry: left connected, it would scroll again at each later
                // frame.
                QObject::disconnect(*connection);
                if (!target)
                    return;
                FocusNavigator::revealInFlickables(target, true);
                FocusNavigator::revealInFlickables(target, false);
                emit revealed(target);
            },
            Qt::QueuedConnection);
        // Asks for a frame, since an idle window may swap none and the scroll would keep waiting.
        window->update();
        return;
    }
}

} // namespace torvel
