/*
 * Decides which key of a numeric pad should have the focus and asks for it by signal; the view
 * moves it and reports back through keyFocusChanged. setEnabled and setBusy pass through
 * takeUsability, which drops a focus that is no longer possible and may schedule repair. A request
 * for an unusable key waits in pending_ until repair can send it.
 */
#include "ui/kit/keypad_focus.h"

#include "ui/kit/ui_services.h"

#include <QPointer>

namespace torvel {

KeypadFocus::KeypadFocus(QObject *parent) : QObject(parent) {}

bool KeypadFocus::usable(int index) const
{
    if (index < 0 || index >= kKeys)
        return false;
    return index == kCancel || usableNow();
}

QString KeypadFocus::digitOf(int index)
{
    if (index >= 0 && index < kDelete)
        return QString::number(index + 1);
    if (index == kZero)
        return QStringLiteral("0");
    return QString();
}

void KeypadFocus::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    // Read before the change, since takeUsability schedules a repair when the pad goes from
    // unusable to usable.
    const bool was = usableNow();
    enabled_ = enabled;
    takeUsability(was);
}

void KeypadFocus::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    const bool was = usableNow();
    busy_ = busy;
    takeUsability(was);
}

void KeypadFocus::takeUsability(bool wasUsable)
{
    // A key that can no longer be used loses the focus with its node.
    if (focused_ >= 0 && !usable(focused_))
        focused_ = -1;
    if ((pending_ >= 0 && usable(pending_)) || (!wasUsable && usableNow()))
        scheduleRepair();
    emit usabilityChanged();
    emit changed();
}

void KeypadFocus::keyFocusChanged(int index, bool focused)
{
    if (index < 0 || index >= kKeys)
        return;
    if (focused) {
        focused_ = index;
        // Cancel is not remembered, so repair returns to a digit or Delete.
        if (index != kCancel)
            last_ = index;
    } else if (focused_ == index) {
        focused_ = -1;
    }
    emit changed();
}

void KeypadFocus::focusKey(int index)
{
    if (index < 0 || index >= kKeys)
        return;
    if (usable(index)) {
        // An older waiting request is dropped, or a later repair would pull the focus to its key.
        pending_ = -1;
        emit changed();
        request(index);
        return;
    }
    pending_ = index;
    emit changed();
}

void KeypadFocus::request(int index) { emit focusRequested(index); }

void KeypadFocus::scheduleRepair()
{
    if (repairScheduled_)
        return;
    repairScheduled_ = true;
    // The call may run after this object is gone, hence the guarded pointer.
    auto run = [self = QPointer<KeypadFocus>(this)] {
        if (self)
            self->repair();
    };
    if (afterFrame_)
        afterFrame_(std::move(run));
    else
        afterOwnerFrame(this, std::move(run), Qt::QueuedConnection);
}

void KeypadFocus::repair()
{
    repairScheduled_ = false;
    if (pending_ >= 0) {
        if (usable(pending_)) {
            const int index = pending_;
            pending_ = -1;
            emit changed();
            request(index);
        } else {
            emit changed();
        }
        return;
    }
    emit changed();
    // A key that took the focus in the meantime keeps it.
    if (!usableNow() || focused_ >= 0)
        return;
    request(usable(last_) ? last_ : kFive);
}

} // namespace torvel
