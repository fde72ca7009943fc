/*
 * Paints a track circle and, over it, an arc as long as the progress. A setter given the value
 * already held does nothing; otherwise it stores the value, emits the shared changed signal and
 * asks for a repaint, in which paint() reads the stored fields.
 */
#include "ui/player/player_ring.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace torvel {

PlayerRing::PlayerRing(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void PlayerRing::setProgress(qreal progress)
{
    // NaN and infinities become 0; a clamp alone would let NaN through.
    progress = std::isfinite(progress) ? std::clamp<qreal>(progress, 0, 1) : 0;
    // The comparison is relative and fails around 0, so both sides are shifted by 1.
    if (qFuzzyCompare(progress_ + 1, progress + 1))
        return;
    progress_ = progress;
    emit changed();
    update();
}

void PlayerRing::setStrokeWidth(qreal width)
{
    if (qFuzzyCompare(stroke_, width))
        return;
    stroke_ = width;
    emit changed();
    update();
}

void PlayerRing::setColor(const QColor &color)
{
    if (color_ == color)
        return;
    color_ = color;
    emit changed();
    update();
}

void PlayerRing::setTrackColor(const QColor &color)
{
    if (track_ == color)
        return;
    track_ = color;
    emit changed();
    update();
}

void PlayerRing::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (side <= stroke_)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Half a stroke inside the centred square: 100 by 60 with stroke 4 gives a box of 56 at (22,
    // 2).
    const QRectF box((width() - side) / 2 + stroke_ / 2, (height() - side) / 2 + stroke_ / 2, side - stroke_,
                     side - stroke_);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(track_, stroke_, Qt::SolidLine, Qt::RoundCap));
    painter->drawEllipse(box);
    if (progress_ <= 0)
        return;
    // The negative span runs clockwise: progress 0.25 gives -1440, a quarter turn.
    painter->setPen(QPen(color_, stroke_, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles are sixteenths of a degree, counter-clockwise from three o'clock.
    painter->drawArc(box, 90 * 16, -int(std::lround(progress_ * 360 * 16)));
}

} // namespace torvel
