#pragma once
// Moves the focus of one window with the arrow keys. The traversal root is
// the topmost open popup, else the top page; candidates are the visible,
// enabled items inside it that take focus by tab (activeFocusOnTab) and have
// a non-empty rectangle. The nearest Nav.group around the focused item is the
// scope: its policy chooses (the standard geometry with reversal, or rows for
// Up and Down), its edge says whether an arrow that finds nothing leaves for
// the enclosing group; a group entered by Left or Right from outside it lands
// on its first item when its entry says so. The chosen item is focused and scrolled into view in
// every Flickable around it. With nothing focused, the first arrow focuses
// the element the root opens on (firstActionable, page_focus.h), unless the
// focus fell from a candidate that went out of sight or was disabled: the
// arrow then goes on from where that one stood. An item that takes no focus
// by arrows but holds it (a notice a page focused) is where the next arrow
// starts. Disabled controls are passed over: an arrow reaches what lies
// beyond them in its line, and does not leave the line for what lies aside.
// An arrow that finds nothing to focus scrolls the content beyond the
// viewport into view (text below the last control), the focused item staying
// in view.

#include "ui/focus/focus_geometry.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace torvel {

class FocusNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the window's navigator is UiServices.keys.navigator")
public:
    // `root` gives the traversal root (nullptr: the window's content);
    // `rightToLeft` the writing direction of the screens.
    FocusNavigator(QQuickWindow *window, std::function<QQuickItem *()> root, std::function<bool()> rightToLeft,
                   QObject *parent = nullptr);

    // One arrow: true when the focus moved.
    bool move(NavDirection direction);
    Q_INVOKABLE bool moveUp() { return move(NavDirection::up); }
    Q_INVOKABLE bool moveDown() { return move(NavDirection::down); }
    Q_INVOKABLE bool moveLeft() { return move(NavDirection::left); }
    Q_INVOKABLE bool moveRight() { return move(NavDirection::right); }

    // Leaves `collection` (a focusable list or grid that moves between its
    // own items) from its item `from`: the direction's choice among the
    // candidates around it, the collection's own items left out, in the
    // group that holds it and then the enclosing ones. False (the focus
    // stays) when nothing lies that way.
    bool leave(QQuickItem *collection, QQuickItem *from, NavDirection direction);

    QQuickItem *root() const;
    // The focusable item that holds the active focus (the focused item or
    // its nearest candidate ancestor), nullptr when none does.
    QQuickItem *focusedCandidate() const;
    // Where the focus goes when `lost`, which held it, went out of sight:
    // the candidate nearest to where it stood, among those of the innermost
    // item around it that has any. nullptr when `lost` is not inside the
    // root or nothing there can take the focus.
    QQuickItem *nearestTo(QQuickItem *lost) const;
    // Scrolls `item` into view in every Flickable around it, without
    // animation: kept visible at the end, or at the start.
    static void revealInFlickables(QQuickItem *item, bool keepAtEnd);
    Q_INVOKABLE void revealItem(QQuickItem *item, bool keepAtEnd = false) { revealInFlickables(item, keepAtEnd); }
    // Focuses `item` and scrolls it into view (at the end or the start).
    Q_INVOKABLE void focusItem(QQuickItem *item, bool keepAtEnd = true);
    // The first item inside `scope` whose Nav.label is `label`.
    Q_INVOKABLE QQuickItem *findByLabel(const QString &label, QQuickItem *scope = nullptr) const;

    // Whether `ancestor` is one of the ancestors of `item` (not the item
    // itself).
    Q_INVOKABLE static bool isWithinSubtree(const QQuickItem *item, const QQuickItem *ancestor);
    // Whether `item` can take the focus by arrows.
    static bool isCandidate(const QQuickItem *item);

    // One step of the climb towards the top of `region`: stops when the
    // focus is inside `stopSection` (optional) or outside the region, else
    // moves the focus one step up. True when it moved.
    Q_INVOKABLE bool hopFocusUp(QQuickItem *region, QQuickItem *stopSection = nullptr);
    // Climbs one step per turn of the event loop, at most 30 steps, until a
    // step stops or leaves the focus where it was; `finished` follows.
    Q_INVOKABLE void climbFocusUp(QQuickItem *region, QQuickItem *stopSection = nullptr);
    static constexpr int kClimbLimit = 30;

    // What lies beyond the root's edge (the shell's rail beside the page):
    // `passes(direction)` lets an arrow that way go past the edges of groups
    // that stop (Nav.Stop) inside the root; `enter(direction)` is asked when
    // nothing inside the root lies that way, and takes the focus beyond the
    // edge when it returns true.
    struct BeyondRoot {
        std::function<bool(NavDirection)> passes;
        std::function<bool(NavDirection)> enter;
    };
    void setBeyondRoot(BeyondRoot beyond) { beyond_ = std::move(beyond); }

signals:
    void climbFinished();

private:
    QQuickItem *scopeOf(QQuickItem *item, QQuickItem *root) const;
    bool moveOut(QQuickItem *current, QQuickItem *scope, NavDirection direction, QQuickItem *excluded);
    bool moveIn(QQuickItem *current, QQuickItem *scope, NavDirection direction, QQuickItem *excluded);
    // The first item of a group with Nav.sideEntry First that an arrow
    // across enters at `chosen`; `chosen` otherwise.
    QQuickItem *enteredAtFirst(QQuickItem *chosen, QQuickItem *current, QQuickItem *scope,
                               NavDirection direction) const;
    // Nothing to focus that way: the innermost scrollable around `current`
    // that holds more that way shows it, the focused item staying in view.
    // True when one moved.
    bool scrollOn(QQuickItem *current, NavDirection direction);
    // Where an arrow from `current` that chose `target` lands: the entry of
    // the outermost item around the target (inside `scope`, not around
    // `current`) that names one (Nav.entry), else the target.
    static QQuickItem *entryFor(QQuickItem *target, QQuickItem *current, QQuickItem *scope);
    void climbStep(QPointer<QQuickItem> region, QPointer<QQuickItem> stop, int steps, QPointer<QQuickItem> last);

    QQuickWindow *window_;
    std::function<QQuickItem *()> root_;
    std::function<bool()> rtl_;
    QHash<const QQuickItem *, TraversalHistory<QPointer<QQuickItem>>> history_;
    // Where the last arrow of each scope put the focus.
    QHash<const QQuickItem *, QPointer<QQuickItem>> landed_;
    BeyondRoot beyond_;
    // The last candidate that held the focus: when it goes out of sight or
    // is disabled, Qt leaves the focus on it or on the group around it, and
    // the next arrow goes on from where it stood.
    QPointer<QQuickItem> lastCandidate_;
};

// The focusable items inside `root` in tree order; items inside `excluded`
// are left out.
std::vector<QQuickItem *> focusCandidates(QQuickItem *root, QQuickItem *excluded = nullptr);
// An item's rectangle in window coordinates.
QRectF windowRect(const QQuickItem *item);

} // namespace torvel
