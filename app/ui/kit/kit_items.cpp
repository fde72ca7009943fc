/*
 * Paints the icons, shimmer boxes and level bars of the shared controls, and runs the timers that
 * move them. Both animated types get an endless 0-to-1 loop from one helper and treat the
 * animation's existence as their state: a refresh step creates or drops it, then signals. Skeleton
 * clocks chain through the item tree, so an inner clock passes phase and state requests outward
 * and forwards the outer one's signals. The shimmer box owns no timer and draws whatever phase it
 * is given.
 */
#include "ui/kit/kit_items.h"

#include "ui/kit/brand_mark.h"
#include "ui/kit/kit_icons.h"
#include "ui/kit/kit_rules.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace torvel {

namespace {

// The loop is already running when it is returned, and the caller owns it: destroying the pointer
// ends the ticks. `receiver` is the connection's context, so `onTick` is not called after that
// object is gone.
std::unique_ptr<QVariantAnimation> makeLoop(int periodMs, QObject *receiver, const std::function<void()> &onTick)
{
    auto animation = std::make_unique<QVariantAnimation>();
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(periodMs);
    animation->setLoopCount(-1);
    QObject::connect(animation.get(), &QVariantAnimation::valueChanged, receiver, onTick);
    animation->start();
    return animation;
}

} // namespace

KitIcon::KitIcon(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void KitIcon::setName(const QString &name) { assignAndRepaint(this, name_, name); }

void KitIcon::setColor(const QColor &color) { assignAndRepaint(this, color_, color); }

void KitIcon::setMirrored(bool mirrored) { assignAndRepaint(this, mirrored_, mirrored); }

bool KitIcon::known() const { return isKnown(name_); }

bool KitIcon::isKnown(const QString &name) { return kitIconShape(name) != nullptr; }

void KitIcon::paint(QPainter *painter)
{
    const KitIconShape *shape = kitIconShape(name_);
    if (!shape || width() <= 0 || height() <= 0)
        return;
    // The largest centred square keeps the icon's proportions. In a 48 by 30 item the side is 30,
    // the shift 9 across and 0 down, and the scale 1.25.
    const qreal side = std::min(width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate((width() - side) / 2, (height() - side) / 2);
    painter->scale(side / 24, side / 24);
    // Both the icon and the item must ask for mirroring. The two steps together map x to 24 - x,
    // so a point at 5 lands at 19 and the icon stays within its square.
    if (shape->mirrored && mirrored_) {
        painter->translate(24, 0);
        painter->scale(-1, 1);
    }
    if (!shape->stroke.isEmpty()) {
        // The width is in icon units and grows with the scale above: 2 becomes 4 in a 48-unit
        // item.
        painter->setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(shape->stroke);
    }
    if (!shape->fill.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(color_);
        painter->drawPath(shape->fill);
    }
}

SkeletonClock::SkeletonClock(QQuickItem *parent) : QQuickItem(parent) {}

SkeletonClock::~SkeletonClock() = default;

// Searches depth first, and a hidden child rules out its whole subtree. A clock without area does
// not count itself, but its children are still searched. Whether the clock is animated plays no
// part, so placeholders count under reduce motion too.
bool showsLoadingPlaceholder(const QQuickItem *root)
{
    if (!root)
        return false;
    for (const QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (qobject_cast<const SkeletonClock *>(child) && child->width() > 0 && child->height() > 0)
            return true;
        if (showsLoadingPlaceholder(child))
            return true;
    }
    return false;
}

void SkeletonClock::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion_ == reduceMotion)
        return;
    reduceMotion_ = reduceMotion;
    refresh();
}

qreal SkeletonClock::phase() const
{
    if (const SkeletonClock *outer = this->outer())
        return outer->phase();
    return animation_ ? animation_->currentValue().toReal() : 0;
}

// With an outer clock, this one's own `reduceMotion` has no say: the answer comes from the
// outermost clock.
bool SkeletonClock::animated() const
{
    const SkeletonClock *outer = this->outer();
    return outer ? outer->animated() : animation_ != nullptr;
}

void SkeletonClock::componentComplete()
{
    // The base call comes first because refresh() starts an animation only once
    // isComponentComplete() is true.
    QQuickItem::componentComplete();
    refresh();
}

bool SkeletonClock::ticking() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

void SkeletonClock::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Parent changes before completion can be skipped, since componentComplete() looks up the
    // outer clock anyway.
    if (change == ItemParentHasChanged && isComponentComplete())
        refresh();
    else if (change == ItemVisibleHasChanged)
        followVisibility();
}

void SkeletonClock::followVisibility()
{
    if (!animation_)
        return;
    // Stopped where it stands rather than paused, and started again from
    // there: Qt stops its animation driver when the only animations left are
    // paused, then stops it a second time (and says so) when one of them
    // ends.
    const bool shown = isVisible();
    if (shown && animation_->state() == QAbstractAnimation::Stopped) {
        // start() rewinds a stopped animation to 0, so the time is read before it and put back
        // after. Stopped at 700 of 1400 ms, the phase resumes at 0.5.
        const int held = animation_->currentLoopTime();
        animation_->start();
        animation_->setCurrentTime(held);
    } else if (!shown && animation_->state() == QAbstractAnimation::Running) {
        animation_->stop();
    }
}

void SkeletonClock::refresh()
{
    // Takes the nearest enclosing clock, not the outermost; that one follows its own outer clock
    // in turn.
    SkeletonClock *outer = nullptr;
    for (QQuickItem *item = parentItem(); item && !outer; item = item->parentItem())
        outer = qobject_cast<SkeletonClock *>(item);
    if (outer != outer_) {
        // The old links must go before new ones are made, or this clock would keep forwarding
        // signals of a clock it no longer follows.
        disconnect(outerPhase_);
        disconnect(outerState_);
        outer_ = outer;
        if (outer) {
            outerPhase_ = connect(outer, &SkeletonClock::phaseChanged, this, &SkeletonClock::phaseChanged);
            outerState_ = connect(outer, &SkeletonClock::stateChanged, this, &SkeletonClock::stateChanged);
        }
    }
    const bool wanted = !outer_ && !reduceMotion_ && isComponentComplete();
    // The animation stays as it is, but `outer` or `reduceMotion` may have changed, so the state
    // is still announced.
    if (wanted == (animation_ != nullptr)) {
        emit stateChanged();
        return;
    }
    if (wanted) {
        animation_ = makeLoop(kPeriodMs, this, [this] { emit phaseChanged(); });
        // makeLoop() has already started the animation; for a hidden clock this stops it at once.
        followVisibility();
    } else {
        animation_.reset();
    }
    emit stateChanged();
    emit phaseChanged();
}

ShimmerFill::ShimmerFill(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ShimmerFill::setPhase(qreal phase) { assignAndRepaint(this, phase_, phase); }

void ShimmerFill::setAnimated(bool animated) { assignAndRepaint(this, animated_, animated); }

void ShimmerFill::setRadius(qreal radius) { assignAndRepaint(this, radius_, radius); }

void ShimmerFill::setMirrored(bool mirrored) { assignAndRepaint(this, mirrored_, mirrored); }

void ShimmerFill::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    const ColorScheme &scheme = lightScheme();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Keeps the corners within half the shorter side: a radius of 16 in a 100 by 20 box becomes
    // 10.
    const qreal r = std::min({radius_, box.width() / 2, box.height() / 2});
    if (!animated_) {
        painter->setBrush(scheme.surfaceContainerHigh);
        painter->drawRoundedRect(box, r, r);
        return;
    }
    const GradientValue value = shimmerGradient(phase_, mirrored_, scheme);
    // The gradient's ends are fractions of the box, so a start x of 0.25 in a box 200 wide lies at
    // 50.
    QLinearGradient gradient(QPointF(value.start.x() * box.width(), value.start.y() * box.height()),
                             QPointF(value.end.x() * box.width(), value.end.y() * box.height()));
    for (const GradientStopValue &stop : value.stops)
        gradient.setColorAt(stop.position, stop.color);
    gradient.setSpread(QGradient::PadSpread);
    painter->setBrush(gradient);
    painter->drawRoundedRect(box, r, r);
}

LevelBarsPainter::LevelBarsPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Five bars and four gaps give a width of 38.
    setImplicitSize(5 * 6 + 4 * 2, 32);
}

LevelBarsPainter::~LevelBarsPainter() = default;

void LevelBarsPainter::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    refresh();
}

void LevelBarsPainter::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion_ == reduceMotion)
        return;
    reduceMotion_ = reduceMotion;
    refresh();
}

void LevelBarsPainter::setMirrored(bool mirrored)
{
    if (mirrored_ == mirrored)
        return;
    mirrored_ = mirrored;
    update();
    emit stateChanged();
}

qreal LevelBarsPainter::phase() const
{
    return animation_ ? animation_->currentValue().toReal() : kLevelBarsStillPhase;
}

void LevelBarsPainter::refresh()
{
    const bool wanted = active_ && !reduceMotion_;
    if (wanted == (animation_ != nullptr))
        return;
    if (wanted) {
        animation_ = makeLoop(kPeriodMs, this, [this] {
            update();
            emit phaseChanged();
        });
    } else {
        animation_.reset();
    }
    // Needed when the loop is dropped: no tick follows to repaint the bars at their still phase.
    update();
    emit stateChanged();
    emit phaseChanged();
}

void LevelBarsPainter::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brand::accent);
    const qreal t = phase();
    const qreal bottom = std::min<qreal>(height(), 32);
    for (int j = 0; j < 5; ++j) {
        const qreal h = levelBarHeight(j, t);
        // Each bar and its gap take 8. At width 38 the first bar starts at 0 and the last at 32;
        // mirrored, the first starts at 32 and the last at 0.
        const qreal x = mirrored_ ? width() - j * 8 - 6 : j * 8;
        const QRectF bar(x, bottom - h, 6, h);
        painter->drawRoundedRect(bar, 3, 3);
    }
}

} // namespace torvel
