/*
 * Lets horizontal rows scroll with a plain wheel and reports item sizes and positions to QML. The
 * wheel adapter filters the events of its target view, and either moves contentX and consumes the
 * event or lets it pass untouched. The two reporters share a base that copies the first child's
 * size into the implicit size. Both wait for the window's afterAnimating signal, so they report
 * nothing while the item is in no window.
 */
#include "ui/kit/scroll_helpers.h"

#include "ui/kit/kit_rules.h"

#include <QQuickWindow>
#include <QTimer>
#include <QWheelEvent>

namespace torvel {

bool WheelScrollScope::isWithinScope(const QQuickItem *item)
{
    // The walk begins at the item itself, so a scope counts as inside itself; a null item gives
    // false.
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (qobject_cast<const WheelScrollScope *>(i))
            return true;
    return false;
}

void WheelScrollAdapter::setTarget(QQuickItem *target)
{
    if (target_ == target)
        return;
    if (target_)
        target_->removeEventFilter(this);
    target_ = target;
    if (target_)
        target_->installEventFilter(this);
    emit targetChanged();
}

bool WheelScrollAdapter::eventFilter(QObject *watched, QEvent *event)
{
    // The scope is looked up at each wheel event, so a view that is moved into or out of a scope
    // needs no new setup.
    if (event->type() != QEvent::Wheel || watched != target_ || !WheelScrollScope::isWithinScope(target_))
        return false;
    const QQuickItem *view = target_;
    // Only a view that scrolls horizontally.
    const int direction = view->property("flickableDirection").toInt();
    // A view with an orientation, such as a ListView, is judged by it alone; others must be set to
    // flick horizontally only.
    const QVariant orientation = view->property("orientation");
    const bool horizontal =
        orientation.isValid() ? orientation.toInt() == Qt::Horizontal : direction == 1 /* Flickable.HorizontalFlick */;
    if (!horizontal)
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    // Pixels where the device gives them, else 120 px a notch; a turn
    // towards the user (down) moves towards the end of the row.
    const QPointF delta = !wheel->pixelDelta().isNull() ? QPointF(wheel->pixelDelta()) : QPointF(wheel->angleDelta());
    // Qt gives a turn towards the user a negative y, so both axes change sign: -120 becomes 120, a
    // move to larger offsets.
    const std::optional<qreal> move = wheelRowDelta(-delta.x(), -delta.y(), wheel->modifiers() & Qt::ShiftModifier);
    if (!move)
        return false;
    const qreal width = view->width();
    const qreal originX = view->property("originX").toReal();
    const qreal contentWidth = view->property("contentWidth").toReal();
    const qreal leftMargin = view->property("leftMargin").toReal();
    const qreal rightMargin = view->property("rightMargin").toReal();
    // The ends of contentX include the margins and an origin that a ListView may shift. With
    // origin 0, margins of 16, content of 1000 and a width of 400, the range is -16 to 616.
    const qreal minimum = originX - leftMargin;
    const qreal maximum = originX + contentWidth + rightMargin - width;
    const qreal offset = view->property("contentX").toReal();
    // A mirrored row runs from the right: its end lies at smaller offsets.
    const bool mirrored = view->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
    const std::optional<qreal> next = wheelRowOffset(offset, mirrored ? -*move : *move, minimum, maximum);
    if (!next)
        return false;
    target_->setProperty("contentX", *next);
    // Returning true as well keeps the view's own wheel handling from moving it a second time.
    event->accept();
    return true;
}

void ChildSizedItem::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange)
        followChild();
    QQuickItem::itemChange(change, data);
}

void ChildSizedItem::followChild()
{
    const QList<QQuickItem *> children = childItems();
    QQuickItem *child = children.isEmpty() ? nullptr : children.front();
    if (child == child_)
        return;
    if (child_)
        disconnect(child_, nullptr, this, nullptr);
    child_ = child;
    // With no child left, the last implicit size stays.
    if (!child_)
        return;
    const auto sync = [this] {
        if (child_)
            setImplicitSize(child_->width(), child_->height());
    };
    connect(child_, &QQuickItem::widthChanged, this, sync);
    connect(child_, &QQuickItem::heightChanged, this, sync);
    sync();
}

HeightReporter::HeightReporter(QQuickItem *parent) : ChildSizedItem(parent) {}

void HeightReporter::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    ChildSizedItem::geometryChange(newGeometry, oldGeometry);
    schedule(newGeometry.height());
}

void HeightReporter::itemChange(ItemChange change, const ItemChangeData &data)
{
    ChildSizedItem::itemChange(change, data);
    // Attached to a window: the height laid out so far is reported too.
    if (change == ItemSceneChange && data.window) {
        // Forgets the last height, so an unchanged one is reported again in the new window.
        scheduled_.reset();
        schedule(height());
    }
}

// Each new height gets its own callback, and late ones check themselves against scheduled_. If 40,
// 60 and 80 come within one frame, the callbacks of 40 and 60 find 80 there and stay silent.
void HeightReporter::schedule(qreal h)
{
    if (scheduled_ && *scheduled_ == h)
        return;
    QQuickWindow *w = window();
    // Returns before scheduled_ is set; itemChange schedules the height once there is a window.
    if (!w)
        return;
    scheduled_ = h;
    // The callback must cut its own connection, which does not exist yet when the lambda is made,
    // so both share it through the heap.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(w, &QQuickWindow::afterAnimating, this, [this, once, h] {
        disconnect(*once);
        // After the current frame, when still attached and still the height
        // scheduled last; the timer goes with the item.
        QTimer::singleShot(0, this, [this, h] {
            if (window() && scheduled_ == h)
                emit reported(h);
        });
    });
    // An idle window draws no frames and would not send afterAnimating, so one is asked for.
    w->update();
}

RectReporter::RectReporter(QQuickItem *parent) : ChildSizedItem(parent) {}

void RectReporter::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemSceneChange) {
        // Leaves the old window first, so that its frames no longer trigger reports.
        disconnect(frames_);
        if (data.window)
            frames_ = connect(data.window, &QQuickWindow::afterAnimating, this, &RectReporter::frame);
    }
    ChildSizedItem::itemChange(change, data);
}

void RectReporter::frame()
{
    if (!isVisible())
        return;
    // Compared at every frame, because a scrolling ancestor or a moved window shifts the global
    // position without changing this item's own geometry.
    const QRectF rect(mapToGlobal(QPointF(0, 0)), size());
    if (last_ == rect)
        return;
    last_ = rect;
    emit reported(rect);
}

} // namespace torvel
