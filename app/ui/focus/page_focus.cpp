#include "ui/focus/page_focus.h"

#include "ui/focus/focus_navigator.h"
#include "ui/focus/nav_attached.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <vector>

namespace torvel {

namespace {

struct OpeningCandidates {
    std::vector<QQuickItem *> content;
    std::vector<QQuickItem *> chrome;
    // The shown items marked Nav.opens, in tree order, with the candidates
    // inside each.
    std::vector<std::pair<QQuickItem *, std::vector<QQuickItem *>>> marked;
};

bool navFlag(const QQuickItem *item, bool (NavAttached::*flag)() const)
{
    const NavAttached *nav = Nav::of(item);
    return nav && (nav->*flag)();
}

void gather(QQuickItem *item, bool chrome, std::vector<size_t> &openMarks, OpeningCandidates &out)
{
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        const bool inChrome = chrome || navFlag(child, &NavAttached::chrome);
        const bool mark = navFlag(child, &NavAttached::opens);
        if (mark) {
            openMarks.push_back(out.marked.size());
            out.marked.push_back({child, {}});
        }
        if (FocusNavigator::isCandidate(child)) {
            (inChrome ? out.chrome : out.content).push_back(child);
            for (size_t m : openMarks)
                out.marked[m].second.push_back(child);
        }
        gather(child, inChrome, openMarks, out);
        if (mark)
            openMarks.pop_back();
    }
}

OpeningCandidates openingCandidates(QQuickItem *page)
{
    OpeningCandidates out;
    std::vector<size_t> marks;
    if (page)
        gather(page, false, marks, out);
    return out;
}

QQuickItem *firstOf(const std::vector<QQuickItem *> &items, bool rightToLeft)
{
    std::vector<QRectF> rects;
    rects.reserve(items.size());
    for (QQuickItem *c : items)
        rects.push_back(windowRect(c));
    const auto first = firstInReadingOrder(rects, rightToLeft);
    return first ? items[*first] : nullptr;
}

QQuickItem *markedOf(const OpeningCandidates &c, bool rightToLeft)
{
    for (const auto &[mark, inside] : c.marked) {
        if (FocusNavigator::isCandidate(mark))
            return mark;
        if (QQuickItem *first = firstOf(inside, rightToLeft))
            return first;
    }
    return nullptr;
}

// The item that holds the focus of `scope`, followed down through the
// scopes it names, then the nearest item at or above it that takes the
// focus (`scope` itself excluded).
QQuickItem *scopedCandidate(QQuickItem *scope)
{
    QQuickItem *leaf = scope;
    for (int depth = 0; leaf && leaf->isFocusScope() && depth < 64; ++depth) {
        QQuickItem *next = leaf->scopedFocusItem();
        if (!next)
            break;
        leaf = next;
    }
    for (QQuickItem *i = leaf; i && i != scope; i = i->parentItem()) {
        if (FocusNavigator::isCandidate(i))
            return i;
    }
    return nullptr;
}

// Whether an item inside `item`, shown or not, is marked Nav.opens.
bool namesAnOpening(const QQuickItem *item)
{
    for (const QQuickItem *child : item->childItems()) {
        if (navFlag(child, &NavAttached::opens) || namesAnOpening(child))
            return true;
    }
    return false;
}

// Whether the page's own focus rests on an item that is to take it once
// it can: one that takes the focus by arrows but is not shown yet, or a
// list or grid without its rows yet.
bool ownFocusOnItsWay(QQuickItem *page)
{
    QQuickItem *leaf = page;
    for (int depth = 0; leaf && leaf->isFocusScope() && depth < 64; ++depth) {
        QQuickItem *next = leaf->scopedFocusItem();
        if (!next)
            break;
        leaf = next;
    }
    return leaf && leaf != page && (leaf->activeFocusOnTab() || leaf->property("collection").isValid());
}

// Whether `item` is a text field (a television's, read-only until
// activated, still takes a keyboard's typing): a page that opens on one
// takes the window's focus even from the rail, so that typing works.
bool typesInto(const QQuickItem *item)
{
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

} // namespace

QQuickItem *markedOpening(QQuickItem *page, bool rightToLeft) { return markedOf(openingCandidates(page), rightToLeft); }

QQuickItem *firstActionable(QQuickItem *page, bool rightToLeft)
{
    const OpeningCandidates c = openingCandidates(page);
    if (QQuickItem *marked = markedOf(c, rightToLeft))
        return marked;
    if (QQuickItem *content = firstOf(c.content, rightToLeft))
        return content;
    return firstOf(c.chrome, rightToLeft);
}

bool inPageChrome(const QQuickItem *item, const QQuickItem *page)
{
    for (const QQuickItem *i = item; i && i != page; i = i->parentItem()) {
        if (navFlag(i, &NavAttached::chrome))
            return true;
    }
    return false;
}

void focusWithinPage(QQuickItem *target, QQuickItem *page)
{
    if (!target || !page)
        return;
    // From the page down: each scope names the next one on the way.
    std::vector<QQuickItem *> way;
    for (QQuickItem *i = target->parentItem(); i && i != page; i = i->parentItem()) {
        if (i->isFocusScope())
            way.push_back(i);
    }
    for (auto it = way.rbegin(); it != way.rend(); ++it)
        (*it)->setFocus(true, Qt::OtherFocusReason);
    target->setFocus(true, Qt::OtherFocusReason);
}

PageFocus::PageFocus(Deps deps, QObject *parent) : QObject(parent), deps_(std::move(deps)) {}

void PageFocus::navigated(bool byKeys, bool back)
{
    const QQuickItem *focus = deps_.window ? deps_.window->activeFocusItem() : nullptr;
    next_ = Opening{.byKeys = byKeys,
                    .fromPage = focus && focus != deps_.window->contentItem() &&
                                !(deps_.focusInRegion && deps_.focusInRegion()),
                    .back = back};
}

void PageFocus::topMayHaveChanged(bool byKeys)
{
    QQuickItem *top = deps_.topPage ? deps_.topPage() : nullptr;
    if (top == page_)
        return;
    finish();
    page_ = top;
    // The page the router shows is not made yet: what the navigation found
    // waits for it.
    if (!top)
        return;
    // What the last navigation found (the focus on a page or in the rail);
    // a page shown without one (the first) keeps the window's focus where
    // it goes.
    const Opening opening = next_.value_or(Opening{.byKeys = byKeys, .fromPage = false});
    next_.reset();
    // A page shown again as the page above it went keeps the focus it had,
    // which comes back with it (the page stack's own).
    if (!opening.byKeys || opening.back)
        return;
    pending_ = true;
    takesWindowFocus_ = opening.fromPage;
    // Each frame the window draws while the page waits tries again.
    if (deps_.window)
        frames_ = connect(deps_.window, &QQuickWindow::frameSwapped, this, &PageFocus::schedule);
    schedule();
    if (deps_.window)
        deps_.window->update();
}

void PageFocus::userActed() { finish(); }

void PageFocus::finish()
{
    pending_ = false;
    namedFrames_ = 0;
    placedChrome_.clear();
    disconnect(frames_);
}

void PageFocus::schedule()
{
    if (scheduled_ || !pending_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        attempt();
    });
}

QQuickItem *PageFocus::ownFocus(QQuickItem *page) const
{
    if (deps_.navigator) {
        if (QQuickItem *focused = deps_.navigator->focusedCandidate();
            focused && FocusNavigator::isWithinSubtree(focused, page))
            return focused;
    }
    QQuickItem *active = deps_.window ? deps_.window->activeFocusItem() : nullptr;
    if (active && (active == page || FocusNavigator::isWithinSubtree(active, page)))
        return nullptr;
    // The focus is elsewhere (the rail): the page's own focus, where the
    // arrow towards the page goes.
    return scopedCandidate(page);
}

void PageFocus::attempt()
{
    QQuickItem *page = page_;
    if (!pending_)
        return;
    if (!page || (deps_.topPage && deps_.topPage() != page)) {
        finish();
        return;
    }
    // Behind a popup, or not shown yet: the next frame tells.
    if (!page->isVisible() || (deps_.popupOpen && deps_.popupOpen()))
        return;
    const bool rtl = deps_.rightToLeft && deps_.rightToLeft();
    if (placedChrome_) {
        // The chrome holds it while the content is on its way (a list that
        // builds its rows after the frame that showed it), as long as
        // nothing else moved it.
        if (ownFocus(page) != placedChrome_ || ++chromeFrames_ > kWaitFrames) {
            finish();
            return;
        }
        const OpeningCandidates c = openingCandidates(page);
        QQuickItem *marked = markedOf(c, rtl);
        QQuickItem *target = marked ? marked : firstOf(c.content, rtl);
        if (target) {
            finish();
            place(target, page);
        }
        return;
    }
    // The page's own focus rests on an item that takes it: it stays, and
    // takes the window's focus when the page is to have it.
    if (QQuickItem *own = ownFocus(page)) {
        finish();
        if ((takesWindowFocus_ || typesInto(own)) && deps_.navigator && !own->hasActiveFocus())
            deps_.navigator->focusItem(own, false);
        return;
    }
    const OpeningCandidates c = openingCandidates(page);
    QQuickItem *target = markedOf(c, rtl);
    // While a placeholder shows, the content on its way comes first: what
    // the page opens on (when it names one), else anything of the content.
    // Once it stands, what it names may still be on its way (a list that
    // builds its rows after the frame that showed it): a few frames more.
    const bool stands = !deps_.stands || deps_.stands(page);
    const bool names = !target && (namesAnOpening(page) || ownFocusOnItsWay(page));
    if (!target && !stands && (c.content.empty() || names))
        return;
    if (names && stands && ++namedFrames_ <= kWaitFrames) {
        if (deps_.window)
            deps_.window->update();
        return;
    }
    if (!target)
        target = firstOf(c.content, rtl);
    if (target) {
        finish();
        place(target, page);
        return;
    }
    if (QQuickItem *chrome = firstOf(c.chrome, rtl)) {
        place(chrome, page);
        placedChrome_ = chrome;
        chromeFrames_ = 0;
    }
}

void PageFocus::place(QQuickItem *target, QQuickItem *page)
{
    if ((takesWindowFocus_ || typesInto(target)) && deps_.navigator)
        deps_.navigator->focusItem(target, false);
    else {
        focusWithinPage(target, page);
        FocusNavigator::revealInFlickables(target, false);
    }
}

} // namespace torvel
