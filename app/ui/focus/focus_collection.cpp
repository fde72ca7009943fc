#include "ui/focus/focus_collection.h"

#include "ui/focus/focus_geometry.h"
#include "ui/focus/focus_navigator.h"
#include "ui/focus/key_dispatcher.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/focus/list_position_memory.h"
#include "ui/focus/watch_list_model.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QQmlInfo>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace torvel {

QEasingCurve scrollEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

namespace {

struct Axis {
    const char *offset, *origin, *size, *leadingMargin, *trailingMargin;
};
constexpr Axis kVerticalAxis{"contentY", "originY", "contentHeight", "topMargin", "bottomMargin"};
constexpr Axis kHorizontalAxis{"contentX", "originX", "contentWidth", "leftMargin", "rightMargin"};

} // namespace

FocusCollection::FocusCollection(QObject *parent) : QObject(parent) {}

FocusCollection::~FocusCollection()
{
    QObject::disconnect(frameConnection_);
    QObject::disconnect(modelConnection_);
}

#define TORVEL_COLLECTION_SETTER(Name, member) \
    if (member == v)                           \
        return;                                \
    member = v;                                \
    emit configChanged();

void FocusCollection::setLayout(Layout v) { TORVEL_COLLECTION_SETTER(layout, layout_) }
void FocusCollection::setVertical(bool v) { TORVEL_COLLECTION_SETTER(vertical, vertical_) }
void FocusCollection::setColumns(int v) { TORVEL_COLLECTION_SETTER(columns, columns_) }
void FocusCollection::setItemExtent(qreal v) { TORVEL_COLLECTION_SETTER(itemExtent, itemExtent_) }
void FocusCollection::setRowExtent(qreal v) { TORVEL_COLLECTION_SETTER(rowExtent, rowExtent_) }
void FocusCollection::setRowSpacing(qreal v) { TORVEL_COLLECTION_SETTER(rowSpacing, rowSpacing_) }
void FocusCollection::setPositionKey(const QString &v) { TORVEL_COLLECTION_SETTER(positionKey, positionKey_) }
void FocusCollection::setInitialIndex(int v) { TORVEL_COLLECTION_SETTER(initialIndex, initialIndex_) }
void FocusCollection::setReduceMotion(bool v) { TORVEL_COLLECTION_SETTER(reduceMotion, reduceMotion_) }
void FocusCollection::setRightToLeft(bool v) { TORVEL_COLLECTION_SETTER(rightToLeft, rightToLeft_) }
void FocusCollection::setOwner(QQuickItem *v) { TORVEL_COLLECTION_SETTER(owner, owner_) }
void FocusCollection::setCellControls(bool v) { TORVEL_COLLECTION_SETTER(cellControls, cellControls_) }

#undef TORVEL_COLLECTION_SETTER

void FocusCollection::setView(QQuickItem *v)
{
    if (view_ == v)
        return;
    if (animation_)
        animation_->stop();
    view_ = v;
    emit configChanged();
}

void FocusCollection::setModel(const QVariant &value)
{
    QObject *v = value.value<QObject *>();
    if (model_ == v)
        return;
    QObject::disconnect(modelConnection_);
    model_ = v;
    if (auto *watched = qobject_cast<WatchListModelBase *>(v))
        modelConnection_ = connect(watched, &WatchListModelBase::focusRowMoved, this, &FocusCollection::modelRestored);
    emit configChanged();
}

void FocusCollection::setStartEdge(const QJSValue &v)
{
    startEdge_ = v;
    emit configChanged();
}

void FocusCollection::setItemCount(int n)
{
    n = std::max(0, n);
    if (n == itemCount_)
        return;
    const CollectionIndices repaired = repairIndices({remembered_, pending_}, itemCount_, n);
    const bool firstItems = itemCount_ == 0;
    itemCount_ = n;
    setIndices(repaired.remembered, repaired.pending);
    emit itemCountChanged();
    // The list held the focus itself while it had nothing to show: its
    // first items take it once the list stands (its initial row set).
    if (firstItems && owner_ && owner_->hasActiveFocus())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (owner_ && owner_->hasActiveFocus())
                    ownerFocusChanged(true);
            },
            Qt::QueuedConnection);
}

void FocusCollection::setIndices(int remembered, int pending)
{
    if (remembered == remembered_ && pending == pending_)
        return;
    const bool wasPending = pending_ >= 0;
    remembered_ = remembered;
    pending_ = pending;
    if (!wasPending && pending_ >= 0)
        focusAtRequest_ = activeFocusItem();
    // While the list means to take the focus, the window leaves a focus
    // that went out of sight where it is.
    if (wasPending != (pending_ >= 0)) {
        if (KeyDispatcher *keys = owner_ && owner_->window() ? KeyDispatcher::of(owner_->window()) : nullptr)
            keys->setFocusRequest(this, pending_ >= 0);
    }
    emit indicesChanged();
}

bool FocusCollection::scrolling() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

QQuickItem *FocusCollection::builtItem(int index) const
{
    const auto it = items_.constFind(index);
    return it == items_.constEnd() ? nullptr : it->data();
}

int FocusCollection::initialListIndex() const
{
    if (itemCount_ <= 0)
        return 0;
    const int wanted = ListPositionMemory::instance().find(positionKey_).value_or(initialIndex_);
    return clampIndex(positionKey_.isEmpty() ? initialIndex_ : wanted, itemCount_);
}

int FocusCollection::focusedListIndex() const
{
    if (pending_ >= 0)
        return pending_;
    if (remembered_ >= 0 && builtItem(remembered_))
        return remembered_;
    return initialListIndex();
}

bool FocusCollection::itemHoldsFocus(int index) const
{
    QQuickWindow *window = owner_ ? owner_->window() : nullptr;
    return index >= 0 && window && cellHolding(window->activeFocusItem()) == index;
}

bool FocusCollection::isListFocusActive() const
{
    QQuickWindow *window = owner_ ? owner_->window() : nullptr;
    QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
    // A hidden item that kept the focus holds it for nobody.
    if (!focus || focus == window->contentItem() || !focus->isVisible())
        return true;
    return focus == owner_ || FocusNavigator::isWithinSubtree(focus, owner_);
}

QQuickItem *FocusCollection::activeFocusItem() const
{
    QQuickWindow *window = owner_ ? owner_->window() : nullptr;
    return window ? window->activeFocusItem() : nullptr;
}

bool FocusCollection::requestStands() const
{
    if (isListFocusActive())
        return true;
    QQuickItem *focus = activeFocusItem();
    return focus && focus == focusAtRequest_;
}

void FocusCollection::focusBuilt(QQuickItem *item, int index)
{
    // A reused cell is shown only once the view has placed it: until then
    // it cannot take the focus, and the next frame tries again.
    if (!item->isVisible() && hiddenAttempts_ < kHiddenAttempts) {
        ++hiddenAttempts_;
        setIndices(remembered_, index);
        scheduleFocusAttempt();
        return;
    }
    hiddenAttempts_ = 0;
    setIndices(remembered_, -1);
    item->forceActiveFocus(Qt::OtherFocusReason);
    // A reused cell may have kept the focus it had under its former index:
    // no focus change tells it, so it is reported here.
    if (item->hasActiveFocus())
        itemFocusChanged(index, true);
}

void FocusCollection::focusListItem(int index)
{
    if (itemCount_ <= 0)
        return;
    index = clampIndex(index, itemCount_);
    if (QQuickItem *item = builtItem(index)) {
        focusBuilt(item, index);
        return;
    }
    // A new request counts from where the focus is now.
    focusAtRequest_ = activeFocusItem();
    setIndices(remembered_, index);
    scheduleFocusAttempt();
}

void FocusCollection::scheduleFocusAttempt()
{
    if (focusScheduled_)
        return;
    QQuickWindow *window = owner_ ? owner_->window() : nullptr;
    if (!window)
        return;
    focusScheduled_ = true;
    // After the next frame: the view has laid out (and built) what the
    // scroll brought in.
    frameConnection_ = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            QObject::disconnect(frameConnection_);
            focusAttempt();
        },
        Qt::QueuedConnection);
    window->update();
}

void FocusCollection::focusAttempt()
{
    focusScheduled_ = false;
    if (pending_ < 0)
        return;
    if (!requestStands()) {
        setIndices(remembered_, -1); // the focus went elsewhere meanwhile
        return;
    }
    if (QQuickItem *item = builtItem(pending_)) {
        focusBuilt(item, pending_);
        return;
    }
    // Registration of the item schedules the next attempt.
    scrollTowards(pending_, reduceMotion_);
}

qreal FocusCollection::listExtent() const
{
    if (itemExtent_ > 0)
        return itemExtent_;
    for (const auto &item : items_) {
        const qreal extent = item ? (vertical_ ? item->height() : item->width()) : 0;
        if (extent > 0)
            return extent;
    }
    return 0;
}

void FocusCollection::scrollTowards(int index, bool instant) { scrollToIndex(index, instant); }

void FocusCollection::scrollToIndex(int index, bool instant)
{
    if (!view_ || itemCount_ <= 0)
        return;
    index = clampIndex(index, itemCount_);
    if (layout_ == ListLayout && vertical_) {
        // A built row is where the view placed it: rows of different heights
        // (a card with a notice above it) put it elsewhere than a count of
        // equal rows would.
        QQuickItem *item = builtItem(index);
        auto *content = view_->property("contentItem").value<QQuickItem *>();
        if (item && content && item->height() > 0) {
            const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
            const qreal room = focusRingRoom(item->height());
            ensureRowVisible(instant, top - room, top + item->height() + room);
            return;
        }
    }
    if (layout_ == ListLayout) {
        const qreal extent = listExtent();
        if (extent <= 0)
            return; // nothing known to scroll by
        const qreal spacing = view_->property("spacing").toReal();
        ScrollSpan span = listSpan(index, extent, 0);
        // Every item has the one extent, so the items' span is known exactly;
        // the view's own estimate drifts while items far away are unbuilt.
        ScrollSpan content{0, itemCount_ * extent - spacing};
        if (!vertical_ && rightToLeft_) {
            span = {-span.end, -span.start}; // right-to-left rows grow towards negative x
            content = {-content.end, 0};
        }
        const qreal room = focusRingRoom(extent - spacing);
        ensureRowVisible(instant, span.start - room, span.end + room, content);
        return;
    }
    const ScrollSpan span = gridSpan(index, columns_, rowExtent_, rowSpacing_, 0);
    const qreal room = focusRingRoom(rowExtent_);
    ensureRowVisible(instant, span.start - room, span.end + room);
}

void FocusCollection::ensureRowVisible(bool instant, qreal start, qreal end, std::optional<ScrollSpan> content)
{
    const bool alongY = layout_ != ListLayout || vertical_;
    const Axis &axis = alongY ? kVerticalAxis : kHorizontalAxis;
    const qreal viewport = alongY ? view_->height() : view_->width();
    const qreal size = content ? content->end - content->start : view_->property(axis.size).toReal();
    if (viewport <= 0 || size <= 0)
        return;
    const qreal origin = content ? content->start : view_->property(axis.origin).toReal();
    const qreal minimum = origin - view_->property(axis.leadingMargin).toReal();
    const qreal maximum = origin + size + view_->property(axis.trailingMargin).toReal() - viewport;
    const bool animating = scrolling();
    // A running scroll is judged by where it is going.
    const qreal offset = animating ? animation_->endValue().toReal() : view_->property(axis.offset).toReal();
    const auto target = rowVisibleOffset(start, end, viewport, minimum, maximum, offset);
    if (!target)
        return;
    if (!animation_) {
        animation_ = new QPropertyAnimation(this);
        animation_->setEasingCurve(scrollEaseOut());
        animation_->setDuration(kScrollMs);
        connect(animation_, &QAbstractAnimation::stateChanged, this, &FocusCollection::scrollingChanged);
    }
    animation_->stop();
    if (instant) {
        view_->setProperty(axis.offset, *target);
        return;
    }
    animation_->setTargetObject(view_);
    animation_->setPropertyName(axis.offset);
    animation_->setStartValue(view_->property(axis.offset).toReal());
    animation_->setEndValue(*target);
    animation_->start();
}

bool FocusCollection::handleKey(int key, bool autoRepeat)
{
    const auto direction = arrowDirection(key);
    if (!direction || itemCount_ <= 0)
        return false;
    if (cellControls_ && layout_ == ListLayout && vertical_ && !isVertical(*direction) && stepInCell(*direction))
        return true;
    const int current = focusedListIndex();
    const CollectionMove step =
        layout_ == ListLayout ? listMove(*direction, current, itemCount_, vertical_, rightToLeft_)
                              : gridMove(layout_ == GridLayout ? CollectionLayout::grid : CollectionLayout::poster,
                                         *direction, current, itemCount_, columns_, rightToLeft_);
    switch (step.kind) {
    case CollectionMove::ignore: return false;
    case CollectionMove::move:
        scrollToIndex(step.target, autoRepeat || reduceMotion_);
        focusListItem(step.target);
        return true;
    case CollectionMove::startEdge:
        if (startEdge_.isCallable()) {
            const QJSValue answer = startEdge_.call();
            if (answer.isError())
                qmlWarning(this) << answer.toString();
            else if (answer.toBool())
                return true;
        }
        break;
    case CollectionMove::leave: break;
    }
    leave(*direction);
    return true;
}

int FocusCollection::cellHolding(const QQuickItem *item) const
{
    for (const QQuickItem *i = item; i && i != owner_; i = i->parentItem()) {
        if (const auto at = indexOf_.constFind(i); at != indexOf_.constEnd() && builtItem(*at) == i)
            return *at;
    }
    return -1;
}

bool FocusCollection::stepInCell(NavDirection direction)
{
    QQuickWindow *window = owner_ ? owner_->window() : nullptr;
    QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
    const int index = cellHolding(focus);
    QQuickItem *cell = index >= 0 ? builtItem(index) : nullptr;
    if (!cell)
        return false;
    // The cell first, then its controls in the writing direction.
    std::vector<QQuickItem *> stops = focusCandidates(cell);
    std::stable_sort(stops.begin(), stops.end(), [this](const QQuickItem *a, const QQuickItem *b) {
        const qreal ax = windowRect(a).center().x(), bx = windowRect(b).center().x();
        return rightToLeft_ ? ax > bx : ax < bx;
    });
    stops.insert(stops.begin(), cell);
    size_t at = 0;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (focus == stops[i] || FocusNavigator::isWithinSubtree(focus, stops[i]))
            at = i;
    }
    const bool forward = (direction == NavDirection::right) != rightToLeft_;
    if (forward ? at + 1 >= stops.size() : at == 0)
        return false; // past the cell's ends: the arrow leaves the list
    QQuickItem *next = stops[forward ? at + 1 : at - 1];
    if (next == cell)
        focusListItem(index);
    else
        next->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

void FocusCollection::leave(NavDirection direction)
{
    const int pending = pending_;
    setIndices(remembered_, -1);
    QQuickItem *rememberedItem = remembered_ >= 0 ? builtItem(remembered_) : nullptr;
    const int restore = pending >= 0 ? pending : (rememberedItem ? remembered_ : -1);
    QQuickWindow *window = owner_ ? owner_->window() : nullptr;
    KeyDispatcher *keys = window ? KeyDispatcher::of(window) : nullptr;
    QQuickItem *from = rememberedItem ? rememberedItem : owner_.data();
    // A control of a cell that holds the focus keeps it when nothing lies
    // that way.
    QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
    const int holding = cellControls_ ? cellHolding(focus) : -1;
    QQuickItem *control = holding >= 0 && focus != builtItem(holding) ? focus : nullptr;
    if (keys && keys->navigator()->leave(owner_, from, direction))
        return;
    // Nothing lay that way: the focus stays on the item.
    if (control && control->hasActiveFocus())
        return;
    if (restore >= 0)
        focusListItem(restore);
}

void FocusCollection::registerItem(QQuickItem *item, int index)
{
    if (!item || index < 0)
        return;
    if (const auto old = indexOf_.constFind(item); old != indexOf_.constEnd() && *old != index) {
        if (builtItem(*old) == item)
            items_.remove(*old);
    }
    items_.insert(index, item);
    indexOf_.insert(item, index);
    emit builtChanged();
    QQuickWindow *window = item->window();
    if (item->hasActiveFocus() || (cellControls_ && window && window->activeFocusItem() &&
                                   FocusNavigator::isWithinSubtree(window->activeFocusItem(), item)))
        itemFocusChanged(index, true); // a reused or moved cell that kept the focus
    if (pending_ == index) {
        if (requestStands())
            scheduleFocusAttempt();
        else
            setIndices(remembered_, -1);
    }
}

void FocusCollection::unregisterItem(QQuickItem *item)
{
    const auto it = indexOf_.constFind(item);
    if (it == indexOf_.constEnd())
        return;
    const int index = *it;
    indexOf_.erase(it);
    if (builtItem(index) != item)
        return;
    items_.remove(index);
    emit builtChanged();
    if (remembered_ == index)
        setIndices(-1, pending_);
    // The row that held the focus goes with its model row: the focus falls
    // to the view, still inside the list, and no change of the list's own
    // focus follows. The row made in its place takes it.
    // So does a row whose own button held it.
    QQuickWindow *window = item->window();
    const bool held = item->hasActiveFocus() || (cellControls_ && window && window->activeFocusItem() &&
                                                 FocusNavigator::isWithinSubtree(window->activeFocusItem(), item));
    if (held && itemCount_ > 0 && pending_ < 0) {
        setIndices(remembered_, clampIndex(index, itemCount_));
        scheduleFocusAttempt();
    } else if (!held && item->hasFocus()) {
        // A pooled row without the active focus (its page covered, or the
        // focus already fell to the view) may still be the view's focused
        // child: reused for another row, it would take the focus there when
        // the list is focused again. Let go, the focus that comes back stops
        // on the view, and the list gives it to a row as the list then stands.
        item->setFocus(false);
    }
}

void FocusCollection::focusFellFrom(int index)
{
    // A pooled row's item lets the focus fall to the view, still inside the
    // list, and no change of the list's own focus follows: once it has
    // settled, a focus left on the view itself goes back to a row.
    QTimer::singleShot(0, this, [this, index] {
        QQuickWindow *window = owner_ ? owner_->window() : nullptr;
        QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
        const bool onTheList = focus && (focus == owner_ || (view_ && focus == view_));
        if (onTheList && itemCount_ > 0 && pending_ < 0)
            focusListItem(index);
    });
}

void FocusCollection::itemFocusChanged(int index, bool focused)
{
    if (!focused) {
        // A control of the cell took it: the cell stays the list's focused one.
        QQuickWindow *window = owner_ ? owner_->window() : nullptr;
        if (cellControls_ && window && cellHolding(window->activeFocusItem()) == index)
            return;
        if (remembered_ == index)
            setIndices(-1, pending_);
        focusFellFrom(index);
        return;
    }
    if (remembered_ == index)
        return;
    setIndices(index, pending_);
    if (!positionKey_.isEmpty())
        ListPositionMemory::instance().remember(positionKey_, index);
    if (auto *watched = qobject_cast<WatchListModelBase *>(model_))
        watched->setFocusedRow(index);
    emit itemFocused(index);
}

void FocusCollection::ownerFocusChanged(bool focused)
{
    if (!focused) {
        setIndices(remembered_, -1);
        return;
    }
    QQuickWindow *window = owner_ ? owner_->window() : nullptr;
    QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
    // The view is a focus scope of its own: when the row that held its
    // focus has gone (made anew with the list's model), the focus that
    // comes back stops on the view, which is no item either.
    if (focus && focus != owner_ && focus != view_)
        return; // an item already has it
    if (itemCount_ <= 0)
        return;
    if (pending_ >= 0) {
        focusListItem(pending_);
        return;
    }
    if (QQuickItem *item = remembered_ >= 0 ? builtItem(remembered_) : nullptr) {
        focusBuilt(item, remembered_);
        return;
    }
    const int target = initialListIndex();
    scrollToIndex(target, reduceMotion_);
    focusListItem(target);
}

void FocusCollection::activateAt(int index)
{
    focusListItem(index);
    emit activated(index);
}

void FocusCollection::modelRestored(int row)
{
    if (row >= 0 && row < itemCount_ && isListFocusActive() && owner_ && owner_->hasActiveFocus())
        focusListItem(row);
}

} // namespace torvel
