#include "ui/focus/focus_navigator.h"

#include "ui/focus/nav_attached.h"
#include "ui/focus/page_focus.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

bool keepsAtEnd(NavDirection d) { return d == NavDirection::down || d == NavDirection::right; }

bool isFlickable(const QQuickItem *item) { return item->inherits("QQuickFlickable"); }

void collect(QQuickItem *item, const QQuickItem *excluded, std::vector<QQuickItem *> &out)
{
    for (QQuickItem *child : item->childItems()) {
        if (child == excluded || !child->isVisible() || !child->isEnabled())
            continue;
        if (FocusNavigator::isCandidate(child))
            out.push_back(child);
        collect(child, excluded, out);
    }
}

// The controls inside `item` that would take the focus by arrows if they
// were enabled, and are not: the arrows pass over them.
void collectPassed(QQuickItem *item, const QQuickItem *excluded, bool disabled, std::vector<QQuickItem *> &out)
{
    for (QQuickItem *child : item->childItems()) {
        if (child == excluded || !child->isVisible())
            continue;
        const bool off = disabled || !child->isEnabled();
        if (off && child->activeFocusOnTab() && isUsableRect(windowRect(child)))
            out.push_back(child);
        collectPassed(child, excluded, off, out);
    }
}

// Room kept around a revealed item, so that its focus ring (3 px outside an
// edge that grows by 4 %) is not clipped by the viewport.
constexpr qreal kRevealMargin = 8;

// Scrolls `flickable` so that `item`, with room for its focus ring, is in
// view along each axis it scrolls. The view's margins are part of the range
// it may scroll over (a list padded for the ring starts at minus its margin).
void reveal(QQuickItem *flickable, const QQuickItem *item, bool keepAtEnd)
{
    auto *content = flickable->property("contentItem").value<QQuickItem *>();
    if (!content)
        return;
    const QRectF r =
        item->mapRectToItem(content, QRectF(-kRevealMargin, -kRevealMargin, item->width() + 2 * kRevealMargin,
                                            item->height() + 2 * kRevealMargin));
    struct Axis {
        const char *offset, *origin, *size, *leadingMargin, *trailingMargin;
        qreal start, extent, view;
    };
    const Axis axes[] = {
        {"contentY", "originY", "contentHeight", "topMargin", "bottomMargin", r.y(), r.height(), flickable->height()},
        {"contentX", "originX", "contentWidth", "leftMargin", "rightMargin", r.x(), r.width(), flickable->width()}};
    for (const Axis &a : axes) {
        const qreal contentSize = flickable->property(a.size).toReal();
        const qreal leading = flickable->property(a.leadingMargin).toReal();
        const qreal trailing = flickable->property(a.trailingMargin).toReal();
        if (contentSize <= 0 || contentSize + leading + trailing <= a.view)
            continue;
        const qreal offset = flickable->property(a.offset).toReal();
        const qreal origin = flickable->property(a.origin).toReal();
        const qreal wanted = revealOffset(a.start, a.extent, a.view, offset, keepAtEnd);
        const qreal clamped = std::clamp(wanted, origin - leading, origin + contentSize + trailing - a.view);
        if (clamped != offset)
            flickable->setProperty(a.offset, clamped);
    }
}

// The delegate of `view` that holds `item`, nullptr when none does.
QQuickItem *delegateOf(QQuickItem *view, QQuickItem *item)
{
    auto *content = view->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *i = item; i && i != view; i = i->parentItem()) {
        if (i->parentItem() == content)
            return i;
    }
    return nullptr;
}

enum class ViewPass { none, along, stop };

// Before an arrow is decided among the items that exist: a list or grid
// view around `current` scrolls the item the arrow reaches along its axis
// into view, which builds it (a view builds only what is near its
// viewport, and its next item may lie beyond; a mirrored row builds
// fewer ahead). `stop` when the arrow runs past the end of a row, `along` when
// it moves inside a view.
ViewPass prepareViewStep(QQuickItem *current, QQuickItem *top, NavDirection direction)
{
    for (QQuickItem *view = current->parentItem(); view && view != top; view = view->parentItem()) {
        const bool list = view->inherits("QQuickListView");
        if (!list && !view->inherits("QQuickGridView"))
            continue;
        QQuickItem *delegate = delegateOf(view, current);
        if (!delegate)
            continue;
        ViewShape shape = ViewShape::grid;
        int columns = 1;
        if (list) {
            shape = view->property("orientation").toInt() == Qt::Horizontal ? ViewShape::horizontalList
                                                                            : ViewShape::verticalList;
        } else {
            // A grid filled row by row: as many columns as whole cells fit.
            const qreal cell = view->property("cellWidth").toReal();
            if (view->property("flow").toInt() != 0 || cell <= 0)
                continue;
            columns = std::max(1, int(std::floor(view->width() / cell)));
        }
        const QPointF centre = delegate->mapToItem(view->property("contentItem").value<QQuickItem *>(),
                                                   QPointF(delegate->width() / 2, delegate->height() / 2));
        int index = -1;
        QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, centre.x()),
                                  Q_ARG(qreal, centre.y()));
        const bool rightToLeft = view->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
        const ViewStep step = viewStep(shape, columns, index, view->property("count").toInt(), direction, rightToLeft);
        if (step.kind == ViewStep::rowEnd)
            return ViewPass::stop;
        if (step.kind == ViewStep::outside)
            continue;
        // Where it stands: one item further in a list (items of one extent),
        // one cell in a grid. The view scrolls by the part of it (and its
        // focus ring) that lies outside; moving by a difference keeps the
        // focused delegate, which a repositioning of the view would hand to
        // another item.
        const bool vertical = isVertical(direction);
        const bool towardsStart = direction == NavDirection::up || direction == NavDirection::left;
        const qreal spacing = list ? view->property("spacing").toReal() : 0;
        const qreal extent = list ? (vertical ? delegate->height() : delegate->width()) + spacing
                                  : view->property(vertical ? "cellHeight" : "cellWidth").toReal();
        const QRectF at = delegate->mapRectToItem(view, QRectF(0, 0, delegate->width(), delegate->height()));
        const qreal start = (vertical ? at.top() : at.left()) + (towardsStart ? -extent : extent) - kRevealMargin;
        const qreal end = start + (vertical ? at.height() : at.width()) + 2 * kRevealMargin;
        const qreal size = vertical ? view->height() : view->width();
        const qreal shift = start < 0 ? start : end > size ? std::min(end - size, start) : 0;
        if (shift != 0) {
            const char *offset = vertical ? "contentY" : "contentX";
            view->setProperty(offset, view->property(offset).toReal() + shift);
            QMetaObject::invokeMethod(view, "forceLayout");
        }
        return ViewPass::along;
    }
    return ViewPass::none;
}

} // namespace

QRectF windowRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

std::vector<QQuickItem *> focusCandidates(QQuickItem *root, QQuickItem *excluded)
{
    std::vector<QQuickItem *> out;
    if (root)
        collect(root, excluded, out);
    return out;
}

FocusNavigator::FocusNavigator(QQuickWindow *window, std::function<QQuickItem *()> root,
                               std::function<bool()> rightToLeft, QObject *parent)
    : QObject(parent), window_(window), root_(std::move(root)), rtl_(std::move(rightToLeft))
{
    if (window_) {
        connect(window_, &QQuickWindow::activeFocusItemChanged, this, [this] {
            if (QQuickItem *c = focusedCandidate())
                lastCandidate_ = c;
        });
    }
}

QQuickItem *FocusNavigator::root() const
{
    QQuickItem *r = root_ ? root_() : nullptr;
    return r ? r : (window_ ? window_->contentItem() : nullptr);
}

bool FocusNavigator::isWithinSubtree(const QQuickItem *item, const QQuickItem *ancestor)
{
    if (!item || !ancestor)
        return false;
    for (const QQuickItem *i = item->parentItem(); i; i = i->parentItem()) {
        if (i == ancestor)
            return true;
    }
    return false;
}

bool FocusNavigator::isCandidate(const QQuickItem *item)
{
    return item && item->isVisible() && item->isEnabled() && item->activeFocusOnTab() && isUsableRect(windowRect(item));
}

QQuickItem *FocusNavigator::focusedCandidate() const
{
    for (QQuickItem *i = window_ ? window_->activeFocusItem() : nullptr; i; i = i->parentItem()) {
        if (isCandidate(i))
            return i;
    }
    return nullptr;
}

QQuickItem *FocusNavigator::nearestTo(QQuickItem *lost) const
{
    QQuickItem *top = root();
    if (!lost || !isWithinSubtree(lost, top))
        return nullptr;
    const QRectF at = windowRect(lost);
    // The innermost item around it that still shows a candidate: the focus
    // stays in the card or section it was in when that has anything left.
    for (QQuickItem *around = lost->parentItem(); around; around = around->parentItem()) {
        const auto candidates = focusCandidates(around);
        std::vector<QRectF> rects;
        for (QQuickItem *c : candidates)
            rects.push_back(windowRect(c));
        if (const auto nearest = nearestToRect(at, rects))
            return candidates[*nearest];
        if (around == top)
            break;
    }
    return nullptr;
}

void FocusNavigator::focusItem(QQuickItem *item, bool keepAtEnd)
{
    if (!item)
        return;
    item->forceActiveFocus(Qt::OtherFocusReason);
    revealInFlickables(item, keepAtEnd);
}

void FocusNavigator::revealInFlickables(QQuickItem *item, bool keepAtEnd)
{
    for (QQuickItem *i = item ? item->parentItem() : nullptr; i; i = i->parentItem()) {
        const NavAttached *nav = Nav::of(i);
        if (isFlickable(i) && (!nav || nav->reveal()))
            reveal(i, item, keepAtEnd);
    }
}

QQuickItem *FocusNavigator::findByLabel(const QString &label, QQuickItem *scope) const
{
    std::vector<QQuickItem *> stack{scope ? scope : root()};
    while (!stack.empty()) {
        QQuickItem *item = stack.back();
        stack.pop_back();
        if (!item)
            continue;
        if (const NavAttached *nav = Nav::of(item); nav && nav->label() == label && item != scope)
            return item;
        const auto children = item->childItems();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    return nullptr;
}

QQuickItem *FocusNavigator::scopeOf(QQuickItem *item, QQuickItem *root) const
{
    for (QQuickItem *i = item; i && i != root; i = i->parentItem()) {
        if (const NavAttached *nav = Nav::of(i); nav && nav->group())
            return i;
    }
    return root;
}

bool FocusNavigator::move(NavDirection direction)
{
    QQuickItem *top = root();
    if (!top)
        return false;
    QQuickItem *current = focusedCandidate();
    QQuickItem *held = window_ ? window_->activeFocusItem() : nullptr;
    if ((!current || !isWithinSubtree(current, top)) && lastCandidate_ && isWithinSubtree(lastCandidate_, top) &&
        held && (held == lastCandidate_ || isWithinSubtree(lastCandidate_, held))) {
        // The focused item went out of sight or was disabled, and the focus
        // stayed on it or fell to the group around it.
        return moveOut(lastCandidate_, scopeOf(lastCandidate_, top), direction, nullptr);
    }
    if (!current && held && isWithinSubtree(held, top) && held->isVisible() && isUsableRect(windowRect(held)) &&
        focusCandidates(held).empty()) {
        // An item that takes no focus by arrows holds it (a notice the page
        // focused): the arrow goes on from where it stands.
        return moveOut(held, scopeOf(held, top), direction, nullptr) || scrollOn(held, direction);
    }
    if (!current || !isWithinSubtree(current, top)) {
        // Nothing focused on this page yet: the element it opens on.
        QQuickItem *first = firstActionable(top, rtl_ && rtl_());
        if (!first)
            return false;
        focusItem(first, keepsAtEnd(direction));
        return true;
    }
    const ViewPass pass = prepareViewStep(current, top, direction);
    if (pass == ViewPass::stop)
        return false;
    QQuickItem *scope = scopeOf(current, top);
    // A view reuses its delegates for other items as it scrolls: the way
    // back is the item next to this one, not the delegate it came from.
    if (pass == ViewPass::along)
        history_[scope].clear();
    return moveOut(current, scope, direction, nullptr) || scrollOn(current, direction);
}

bool FocusNavigator::scrollOn(QQuickItem *current, NavDirection direction)
{
    const bool vertical = isVertical(direction);
    const bool towardsEnd = direction == NavDirection::down || direction == NavDirection::right;
    QQuickItem *top = root();
    for (QQuickItem *i = current->parentItem(); i && i != top->parentItem(); i = i->parentItem()) {
        const NavAttached *nav = Nav::of(i);
        if (!isFlickable(i) || (nav && !nav->reveal()))
            continue;
        const char *offsetName = vertical ? "contentY" : "contentX";
        const qreal offset = i->property(offsetName).toReal();
        const qreal origin = i->property(vertical ? "originY" : "originX").toReal();
        const qreal size = i->property(vertical ? "contentHeight" : "contentWidth").toReal();
        const qreal leading = i->property(vertical ? "topMargin" : "leftMargin").toReal();
        const qreal trailing = i->property(vertical ? "bottomMargin" : "rightMargin").toReal();
        const qreal view = vertical ? i->height() : i->width();
        const qreal beyond = towardsEnd ? origin + size + trailing - view - offset : offset - (origin - leading);
        if (size <= 0 || beyond <= 0)
            continue;
        const QRectF at = current->mapRectToItem(i, QRectF(0, 0, current->width(), current->height()));
        const qreal step = scrollOnStep(vertical ? at.top() : at.left(), vertical ? at.bottom() : at.right(), view,
                                        beyond, towardsEnd, kRevealMargin);
        if (step < 1)
            continue;
        i->setProperty(offsetName, offset + (towardsEnd ? step : -step));
        return true;
    }
    return false;
}

bool FocusNavigator::leave(QQuickItem *collection, QQuickItem *from, NavDirection direction)
{
    QQuickItem *top = root();
    if (!top || !collection || !from || !isWithinSubtree(collection, top))
        return false;
    return moveOut(from, scopeOf(collection->parentItem(), top), direction, collection);
}

bool FocusNavigator::moveOut(QQuickItem *current, QQuickItem *scope, NavDirection direction, QQuickItem *excluded)
{
    QQuickItem *top = root();
    const bool passes = beyond_.passes && beyond_.passes(direction);
    for (;;) {
        if (moveIn(current, scope, direction, excluded))
            return true;
        if (scope == top)
            return beyond_.enter && beyond_.enter(direction);
        const NavAttached *nav = Nav::of(scope);
        if (nav && nav->edge() == Nav::Stop && !passes)
            return false;
        excluded = scope;
        scope = scopeOf(scope->parentItem(), top);
    }
}

QQuickItem *FocusNavigator::entryFor(QQuickItem *target, QQuickItem *current, QQuickItem *scope)
{
    QQuickItem *landing = target;
    for (QQuickItem *i = target->parentItem(); i && i != scope; i = i->parentItem()) {
        const NavAttached *nav = Nav::of(i);
        QQuickItem *entry = nav ? nav->entry() : nullptr;
        if (!entry || current == i || isWithinSubtree(current, i))
            continue;
        if (isCandidate(entry) && isWithinSubtree(entry, i))
            landing = entry;
    }
    return landing;
}

bool FocusNavigator::moveIn(QQuickItem *current, QQuickItem *scope, NavDirection direction, QQuickItem *excluded)
{
    auto candidates = focusCandidates(scope, excluded);
    // A list or grid that moves between its own items is entered as a
    // whole: the buttons of its rows are reached from inside it only.
    std::erase_if(candidates, [&](QQuickItem *c) {
        for (QQuickItem *i = c->parentItem(); i && i != scope; i = i->parentItem()) {
            if (i->isFocusScope() && isCandidate(i))
                return i != current && !isWithinSubtree(current, i);
        }
        return false;
    });
    std::vector<QQuickItem *> passedItems;
    collectPassed(scope, excluded, !scope->isEnabled(), passedItems);
    auto &history = history_[scope];
    const NavAttached *nav = Nav::of(scope);
    const auto at = std::find(candidates.begin(), candidates.end(), current);

    // The way back holds only while the focus is where the last arrow put
    // it (or inside the list it put it on): a click or a program that moved
    // it since starts afresh.
    if (QQuickItem *landed = landed_.value(scope); landed != current && !(landed && isWithinSubtree(current, landed)))
        history.clear();
    if (auto back = history.takeReversal(direction)) {
        QQuickItem *to = back->data();
        // A row of a list the arrow left: the list, which focuses the row
        // it keeps.
        for (QQuickItem *i = to;
             i && i != scope && std::find(candidates.begin(), candidates.end(), to) == candidates.end();
             i = i->parentItem()) {
            if (i->isFocusScope() && isCandidate(i))
                to = i;
        }
        if (to && std::find(candidates.begin(), candidates.end(), to) != candidates.end()) {
            landed_.insert(scope, to);
            focusItem(to, keepsAtEnd(direction));
            return true;
        }
        history.clear();
    }

    if (nav && nav->policy() == Nav::Rows && isVertical(direction) && at != candidates.end()) {
        std::vector<QQuickItem *> scrollerItems;
        std::vector<NavScroller> scrollers;
        std::vector<RowsCandidate> rows;
        for (QQuickItem *c : candidates) {
            RowsCandidate rc{windowRect(c), {}};
            for (QQuickItem *i = c->parentItem(); i && i != scope->parentItem(); i = i->parentItem()) {
                if (!isFlickable(i))
                    continue;
                auto found = std::find(scrollerItems.begin(), scrollerItems.end(), i);
                if (found == scrollerItems.end()) {
                    scrollerItems.push_back(i);
                    const bool vertical = i->property("contentHeight").toReal() > i->height() ||
                                          i->property("contentWidth").toReal() <= i->width();
                    scrollers.push_back(
                        {windowRect(i), i->property("contentY").toReal() - i->property("originY").toReal(), vertical});
                    found = scrollerItems.end() - 1;
                }
                rc.scrollers.push_back(size_t(found - scrollerItems.begin()));
            }
            rows.push_back(std::move(rc));
        }
        const RowsChoice choice = rowsChoice(rows, scrollers, size_t(at - candidates.begin()),
                                             direction == NavDirection::down, rtl_ && rtl_());
        if (choice.kind != RowsChoice::standard) {
            if (choice.kind == RowsChoice::stay) {
                history.clear();
                return false;
            }
            // The reverse arrow comes back to this item, not to the one its
            // row starts with.
            QQuickItem *target = entryFor(candidates[choice.index], current, scope);
            history.record(direction, current);
            landed_.insert(scope, target);
            focusItem(target, keepsAtEnd(direction));
            return true;
        }
    }

    std::vector<QQuickItem *> others;
    std::vector<QRectF> rects;
    for (QQuickItem *c : candidates) {
        if (c == current)
            continue;
        others.push_back(c);
        rects.push_back(windowRect(c));
    }
    std::vector<QRectF> passed;
    for (QQuickItem *p : passedItems)
        passed.push_back(windowRect(p));
    const auto choice = directionalChoice(windowRect(current), direction, rects, passed);
    if (!choice)
        return false;
    QQuickItem *landing = entryFor(enteredAtFirst(others[*choice], current, scope, direction), current, scope);
    history.record(direction, current);
    landed_.insert(scope, landing);
    focusItem(landing, keepsAtEnd(direction));
    return true;
}

QQuickItem *FocusNavigator::enteredAtFirst(QQuickItem *chosen, QQuickItem *current, QQuickItem *scope,
                                           NavDirection direction) const
{
    if (isVertical(direction))
        return chosen;
    // The outermost group entered sideways that asks to be entered at its
    // first item.
    QQuickItem *entered = nullptr;
    for (QQuickItem *i = chosen->parentItem(); i && i != scope; i = i->parentItem()) {
        const NavAttached *nav = Nav::of(i);
        if (nav && nav->group() && nav->sideEntry() == Nav::First && !isWithinSubtree(current, i))
            entered = i;
    }
    if (!entered)
        return chosen;
    const auto candidates = focusCandidates(entered);
    std::vector<QRectF> rects;
    for (QQuickItem *c : candidates)
        rects.push_back(windowRect(c));
    const auto first = firstInReadingOrder(rects, rtl_ && rtl_());
    return first ? candidates[*first] : chosen;
}

bool FocusNavigator::hopFocusUp(QQuickItem *region, QQuickItem *stopSection)
{
    QQuickItem *focus = window_ ? window_->activeFocusItem() : nullptr;
    if (!region || !focus)
        return false;
    if (stopSection && (focus == stopSection || isWithinSubtree(focus, stopSection)))
        return false;
    if (!isWithinSubtree(focus, region))
        return false;
    move(NavDirection::up);
    return true;
}

void FocusNavigator::climbFocusUp(QQuickItem *region, QQuickItem *stopSection)
{
    climbStep(region, stopSection, 0, window_ ? window_->activeFocusItem() : nullptr);
}

void FocusNavigator::climbStep(QPointer<QQuickItem> region, QPointer<QQuickItem> stop, int steps,
                               QPointer<QQuickItem> last)
{
    if (steps >= kClimbLimit || !region || !hopFocusUp(region, stop)) {
        emit climbFinished();
        return;
    }
    QTimer::singleShot(0, this, [this, region, stop, steps, last] {
        QQuickItem *now = window_ ? window_->activeFocusItem() : nullptr;
        if (now == last) {
            emit climbFinished();
            return;
        }
        climbStep(region, stop, steps + 1, now);
    });
}

} // namespace torvel
