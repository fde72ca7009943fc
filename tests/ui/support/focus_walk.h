#pragma once
// A walk by arrow keys over a whole page, from the focus it opens with:
// from each item reached, each arrow in turn; an item reached for the first
// time is walked from in its turn; then the reverse arrow must bring the
// focus back to the item the arrow left (an arrow that finds nothing leaves
// the focus where it is). A list or grid that moves between its own items
// answers for them: back in the row the arrow left (a row's buttons are
// left for the row above or below), back in the list an arrow left (it
// focuses the row it keeps), or, for an arrow into a list, a move inside it
// (it opens on the row it keeps), all count as coming back. At the end
// every item of the page that takes the focus must have been reached. An
// arrow out of the page (to the shell's rail) counts as a way out: its
// reverse must come back too.

#include "ui/focus/focus_navigator.h"
#include "ui/focus/key_dispatcher.h"

#include "support/key_script.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace torvel::test {

struct FocusWalk {
    // The page walked (its screen's root item).
    QQuickItem *page = nullptr;
    // The keys of items the walk never enters (a list's further rows, a
    // control that opens a page or changes the page's state on an arrow).
    std::function<bool(const QString &)> passOver;
    // At most this many items are walked from.
    int limit = 60;
};

struct FocusWalkResult {
    // The items reached, in the order first reached.
    QStringList reached;
    // One line per fault: an arrow whose reverse did not come back, an item
    // of the page that no arrow reached.
    QStringList faults;
};

namespace focus_walk_detail {

inline QString reverseOf(const QString &key)
{
    if (key == u"Down")
        return QStringLiteral("Up");
    if (key == u"Up")
        return QStringLiteral("Down");
    if (key == u"Left")
        return QStringLiteral("Right");
    return QStringLiteral("Left");
}

// The keys of the items inside `page` that take the focus, a list's own
// scope left out (its rows stand for it).
inline QStringList focusableKeys(QQuickItem *page)
{
    QStringList keys;
    for (QQuickItem *item : focusCandidates(page)) {
        if (item->isFocusScope())
            continue;
        QString key;
        for (QQuickItem *i = item; i && key.isEmpty(); i = i->parentItem())
            key = i->objectName();
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    }
    return keys;
}

// The row of a list or grid that holds `item` (the item itself for a row).
inline QQuickItem *cellOf(QQuickItem *item)
{
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        if (i->property("cellFocused").isValid())
            return i;
    }
    return nullptr;
}

// The list or grid that holds `item`: the focus scope around it that takes
// the focus itself and gives it to its rows.
inline QQuickItem *collectionOf(QQuickItem *item)
{
    for (QQuickItem *i = item ? item->parentItem() : nullptr; i; i = i->parentItem()) {
        if (i->isFocusScope() && FocusNavigator::isCandidate(i))
            return i;
    }
    return nullptr;
}

} // namespace focus_walk_detail

// The root item of the top page's screen.
inline QQuickItem *topScreen(UiHarness &ui)
{
    return qobject_cast<QQuickItem *>(servicesOf(ui)->pageScreen(ui.router().topPageId()));
}

// Opens what the keyed item opens as a user of the keys does: the focus on
// it, then Return (so the window's last input is a key).
inline bool openByKeys(UiHarness &ui, const QString &key)
{
    ui.settleWatches();
    QQuickItem *item = UiProbe(ui.window()).item(key);
    EXPECT_TRUE(item) << key.toStdString();
    if (!item)
        return false;
    item->forceActiveFocus();
    ui.settle();
    KeyScript(ui.window()).send(QStringLiteral("Return"));
    ui.settle();
    return true;
}

inline FocusWalkResult walkFocus(UiHarness &ui, const FocusWalk &walk)
{
    using namespace focus_walk_detail;
    KeyScript keys(ui.window());
    FocusWalkResult result;
    QSet<QString> walked;
    const auto focus = [&] { return UiProbe(ui.window()).focusKey(); };
    const auto insidePage = [&] {
        QQuickItem *f = ui.window()->activeFocusItem();
        return f && walk.page && (f == walk.page || FocusNavigator::isWithinSubtree(f, walk.page));
    };
    const auto press = [&](const QString &key) {
        keys.send(key);
        ui.settle();
    };
    // Puts the focus back on `key` (after a fault, or a way back that
    // ended elsewhere in its list), so that the walk goes on: a row's button
    // by way of its row, which its list then keeps; brought into view, as an
    // arrow brings it.
    const auto restore = [&](const QString &key) {
        FocusNavigator *navigator = servicesOf(ui)->keys()->navigator();
        if (QQuickItem *item = UiProbe(ui.window()).item(key)) {
            if (QQuickItem *cell = cellOf(item); cell && cell != item)
                navigator->focusItem(cell);
            navigator->focusItem(item);
        }
        ui.settle();
    };
    const auto itemOf = [&](const QString &key) { return UiProbe(ui.window()).item(key); };
    const auto cameBack = [&](const QString &at, const QString &to, const QString &back) {
        if (back == at)
            return true;
        QQuickItem *a = itemOf(at), *b = itemOf(to), *r = itemOf(back);
        QQuickItem *cell = cellOf(a);
        if (cell && cell == cellOf(r))
            return true;
        QQuickItem *list = collectionOf(a), *entered = collectionOf(b);
        if (list && entered != list && collectionOf(r) == list)
            return true;
        return entered && entered != list && collectionOf(r) == entered;
    };
    std::function<void(const QString &)> from = [&](const QString &at) {
        walked.insert(at);
        result.reached << at;
        for (const char *name : {"Down", "Right", "Up", "Left"}) {
            const QString arrow = QString::fromLatin1(name);
            press(arrow);
            const QString to = focus();
            if (to == at)
                continue;
            const bool out = !insidePage();
            // The way back first, while the arrow's own way is fresh.
            press(reverseOf(arrow));
            const QString back = focus();
            if (!cameBack(at, to, back))
                result.faults << QStringLiteral("%1 from %2 reaches %3%4, %5 then reaches %6")
                                     .arg(arrow, at, to, out ? QStringLiteral(" (out of the page)") : QString(),
                                          reverseOf(arrow), back);
            if (back != at)
                restore(at);
            if (out || walked.contains(to) || int(walked.size()) >= walk.limit || (walk.passOver && walk.passOver(to)))
                continue;
            // Then on from there.
            press(arrow);
            if (focus() == to)
                from(to);
            restore(at);
        }
    };
    const QString first = focus();
    if (first.isEmpty() || !insidePage()) {
        result.faults << QStringLiteral("the page opens with the focus on \"%1\", not on one of its items").arg(first);
        return result;
    }
    from(first);
    for (const QString &key : focusableKeys(walk.page)) {
        if (!walked.contains(key) && !(walk.passOver && walk.passOver(key)))
            result.faults << QStringLiteral("no arrow reaches %1").arg(key);
    }
    return result;
}

} // namespace torvel::test
