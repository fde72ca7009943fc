/*
 * Tracks how far a horizontal list stands from its start and turns that, with the row's width,
 * into the state of the page buttons. Scroll, metrics and window changes and the window's frames
 * lead to follow(), which recomputes and signals only a difference. Frames also record the
 * distance that restoreKept() puts back after the model is replaced or reset. page() and reveal()
 * each move a view through an animation made on first use, while activate() and longPress() turn
 * tile indexes into signals. Views are plain QQuickItems here, so their scroll metrics are read by
 * property name.
 */
#include "ui/home/home_row.h"

#include "frame/l10n/l10n_bridge.h"
#include "ui/focus/focus_collection.h"

#include <QAbstractItemModel>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace torvel {

HomeRowState::HomeRowState(QObject *parent) : QObject(parent) {}

HomeRowState::~HomeRowState()
{
    // The animations are children; they stop with this object. The view's
    // and the window's connections go with it too.
    disconnect(frameConnection_);
}

void HomeRowState::setTv(bool v)
{
    if (tv_ == v)
        return;
    tv_ = v;
    emit configChanged();
}

// The count is also the index of the See-all tile, so a new count moves that tile. The position is
// left alone: it comes from the view's own content width.
void HomeRowState::setItemCount(int v)
{
    if (itemCount_ == v)
        return;
    itemCount_ = v;
    emit configChanged();
}

void HomeRowState::setRowWidth(qreal v)
{
    if (rowWidth_ == v)
        return;
    rowWidth_ = v;
    emit configChanged();
    // The page buttons depend on this width, so they are worked out again even when the list
    // itself has not moved.
    follow();
}

void HomeRowState::setTileWidth(qreal v)
{
    if (tileWidth_ == v)
        return;
    tileWidth_ = v;
    emit configChanged();
}

void HomeRowState::setHasMenu(bool v)
{
    if (hasMenu_ == v)
        return;
    hasMenu_ = v;
    emit configChanged();
}

// Takes effect at the next move; an animation that already runs goes on to its end.
void HomeRowState::setReduceMotion(bool v)
{
    if (reduceMotion_ == v)
        return;
    reduceMotion_ = v;
    emit configChanged();
}

qreal HomeRowState::itemExtent() const { return tileWidth_ + kHomeRowTileGap; }

qreal HomeRowState::seeAllMaxWidth() const { return homeSeeAllMaxWidth(rowWidth_); }

// Stays false until the first page move creates the animation, and also when reduced motion sets
// the position directly.
bool HomeRowState::scrolling() const
{
    return pageAnimation_ && pageAnimation_->state() == QAbstractAnimation::Running;
}

bool HomeRowState::revealing() const
{
    return revealAnimation_ && revealAnimation_->state() == QAbstractAnimation::Running;
}

void HomeRowState::setView(QQuickItem *v)
{
    if (view_ == v)
        return;
    for (const auto &c : std::as_const(viewConnections_))
        disconnect(c);
    viewConnections_.clear();
    disconnect(frameConnection_);
    view_ = v;
    // The kept distance belongs to the old view; without this the new one would be scrolled to it
    // at its first model change.
    kept_ = 0;
    restoring_ = false;
    if (view_) {
        // The position follows every scroll and every change of the metrics.
        const QMetaObject *meta = view_->metaObject();
        for (const char *signal :
             {"contentXChanged()", "contentWidthChanged()", "originXChanged()", "widthChanged()",
              "effectiveLayoutDirectionChanged()", "leftMarginChanged()", "rightMarginChanged()"}) {
            const QByteArray notify = QByteArray("2") + signal; // what SIGNAL() makes of it
            // Signals the view does not have are passed over, so an item without a layout
            // direction, for example, still gets the other connections.
            if (meta->indexOfSignal(signal) >= 0)
                viewConnections_ << connect(view_, notify.constData(), this, SLOT(viewMoved()));
        }
        if (meta->indexOfSignal("modelChanged()") >= 0)
            viewConnections_ << connect(view_, SIGNAL(modelChanged()), this, SLOT(viewModelChanged()));
        // Frames come from the window, so the frame connection has to move with the view. In no
        // window there is no geometry either, and follow() then clears the position.
        viewConnections_ << connect(view_, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
            disconnect(frameConnection_);
            if (window)
                frameConnection_ = connect(window, &QQuickWindow::afterAnimating, this, &HomeRowState::frame);
            follow();
        });
        if (view_->window())
            frameConnection_ = connect(view_->window(), &QQuickWindow::afterAnimating, this, &HomeRowState::frame);
        watchModel();
    }
    emit configChanged();
    follow();
}

// Gives the range contentX may take, margins included. With origin 0, margins of 16, content 2000
// wide and a view 720 wide it runs from -16 to 1296. Content only 300 wide would put the maximum
// at -404; it is raised to -16, so the range is empty but never reversed.
std::optional<HomeRowState::Geometry> HomeRowState::geometry() const
{
    // Attached: shown in a window, laid out, with its extents.
    if (!view_ || !view_->window() || !(view_->width() > 0))
        return std::nullopt;
    const qreal width = view_->width();
    const qreal contentWidth = view_->property("contentWidth").toReal();
    if (!(contentWidth >= 0))
        return std::nullopt;
    const qreal originX = view_->property("originX").toReal();
    const qreal minimumX = originX - view_->property("leftMargin").toReal();
    const qreal maximumX = originX + contentWidth + view_->property("rightMargin").toReal() - width;
    const bool mirrored = view_->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
    return Geometry{view_->property("contentX").toReal(), minimumX, std::max(minimumX, maximumX), mirrored};
}

void HomeRowState::viewMoved() { follow(); }

void HomeRowState::follow()
{
    const auto g = geometry();
    std::optional<HomeRowPosition> position;
    if (g)
        position = homeRowPosition(g->contentX, g->minimumX, g->maximumX, g->mirrored);
    const HomePageButtons buttons =
        homePageButtons(rowWidth_, position ? std::optional<qreal>(position->offset) : std::nullopt,
                        position ? std::optional<qreal>(position->maximum) : std::nullopt);
    // This runs at every frame, so without the check the bindings would be evaluated again while
    // the list stands still.
    if (position == position_ && buttons == buttons_)
        return;
    position_ = position;
    buttons_ = buttons;
    emit positionChanged();
}

void HomeRowState::frame()
{
    follow();
    // The distance kept across new models is the one a frame showed, so a
    // model that resets the list between two frames does not change it.
    if (position_ && !restoring_)
        kept_ = position_->offset;
}

void HomeRowState::watchModel()
{
    for (const auto &c : std::as_const(modelConnections_))
        disconnect(c);
    modelConnections_.clear();
    // A model that is no QAbstractItemModel, such as a number, gives null here and has no resets
    // to watch; for it the position is restored only when the view's model property changes.
    auto *model = view_ ? qobject_cast<QAbstractItemModel *>(view_->property("model").value<QObject *>()) : nullptr;
    if (!model)
        return;
    // Until the restore, frame() must not record the distance, or the jump to the start during the
    // reset would replace the kept one.
    modelConnections_ << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { restoring_ = true; });
    modelConnections_ << connect(model, &QAbstractItemModel::modelReset, this, [this] {
        restoreKept();
        // The view may hear of the reset after this; once more after it.
        restoring_ = true;
        QTimer::singleShot(0, this, [this] { restoreKept(); });
    });
}

void HomeRowState::viewModelChanged()
{
    watchModel();
    // The view placed a new model at its start: back to the kept distance.
    restoreKept();
}

void HomeRowState::restoreKept()
{
    restoring_ = false;
    const auto g = geometry();
    if (!g)
        return;
    const HomeRowPosition now = homeRowPosition(g->contentX, g->minimumX, g->maximumX, g->mirrored);
    // A shorter list limits the distance: with 900 kept and a new maximum of 500 the list goes to
    // 500. kept_ itself stays 900 until a frame records the new offset, so the second restore
    // after a reset can still reach 900 if the content has grown by then.
    const qreal wanted = std::clamp(kept_, qreal(0), now.maximum);
    if (wanted != now.offset)
        view_->setProperty("contentX", homeRowContentX(wanted, g->minimumX, g->maximumX, g->mirrored));
    follow();
}

// Makes the animation in `slot` at the first call and reuses it afterwards. It is stopped before
// it is handed out, since the target of a running animation cannot be changed.
QPropertyAnimation *HomeRowState::animation(QPropertyAnimation *&slot, int ms)
{
    if (!slot) {
        slot = new QPropertyAnimation(this);
        slot->setEasingCurve(scrollEaseOut());
        connect(slot, &QAbstractAnimation::stateChanged, this, &HomeRowState::scrollingChanged);
    }
    slot->stop();
    slot->setDuration(ms);
    return slot;
}

void HomeRowState::page(int direction)
{
    const auto g = geometry();
    if (!g || (direction != -1 && direction != 1))
        return;
    // The page is counted from where the list stands now, so a press during a move starts from the
    // point reached, not from the earlier target. The target is a distance from the start;
    // homeRowContentX() turns it back into a contentX for either layout direction.
    const HomeRowPosition now = homeRowPosition(g->contentX, g->minimumX, g->maximumX, g->mirrored);
    const qreal extent = itemExtent();
    const qreal target = homePageTarget(now.offset, now.maximum, extent, direction, homePageStep(rowWidth_, extent));
    const qreal contentX = homeRowContentX(target, g->minimumX, g->maximumX, g->mirrored);
    // Fetched even for reduced motion, because this stops a running move that would otherwise
    // overwrite the contentX set below.
    QPropertyAnimation *move = animation(pageAnimation_, kHomePageScrollMs);
    if (reduceMotion_) {
        view_->setProperty("contentX", contentX);
        return;
    }
    move->setTargetObject(view_);
    move->setPropertyName("contentX");
    move->setStartValue(g->contentX);
    move->setEndValue(contentX);
    move->start();
}

// With 12 items, 0 to 11 open a tile and 12 is See all; -1 and 13 do nothing. In an empty row
// index 0 is See all.
void HomeRowState::activate(int index)
{
    if (index >= 0 && index < itemCount_)
        emit openRequested(index);
    else if (index == itemCount_)
        emit seeAllRequested();
}

// The See-all tile lies outside the range, so holding it asks for no menu.
void HomeRowState::longPress(int index)
{
    if (hasMenu_ && index >= 0 && index < itemCount_)
        emit menuRequested(index);
}

void HomeRowState::reveal(QQuickItem *row)
{
    if (!row)
        return;
    QQuickItem *page = row->parentItem();
    for (; page; page = page->parentItem()) {
        // Requiring content taller than the view passes over flickables that cannot scroll
        // vertically, such as a horizontal list around the row.
        if (page->inherits("QQuickFlickable") && page->property("contentHeight").toReal() > page->height())
            break;
    }
    if (!page)
        return;
    auto *content = page->property("contentItem").value<QQuickItem *>();
    if (!content)
        return;
    // Measured in the content item's coordinates, the same ones contentY counts in, so the result
    // does not depend on the current scroll.
    const QRectF r = row->mapRectToItem(content, QRectF(0, 0, row->width(), row->height()));
    const qreal originY = page->property("originY").toReal();
    const qreal minimum = originY - page->property("topMargin").toReal();
    const qreal maximum =
        originY + page->property("contentHeight").toReal() + page->property("bottomMargin").toReal() - page->height();
    const qreal offset = page->property("contentY").toReal();
    const auto target = keepVisibleAtEndOffset(r.bottom(), page->height(), offset, minimum, maximum);
    // Returning before animation() is called lets a reveal that is already running finish.
    if (!target)
        return;
    QPropertyAnimation *move = animation(revealAnimation_, kHomeRowRevealMs);
    if (reduceMotion_) {
        page->setProperty("contentY", *target);
        return;
    }
    move->setTargetObject(page);
    move->setPropertyName("contentY");
    move->setStartValue(offset);
    move->setEndValue(*target);
    move->start();
}

void HomeRowState::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit textsChanged();
}

} // namespace torvel
