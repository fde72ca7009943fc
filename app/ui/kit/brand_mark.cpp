/*
 * Paints the brand mark, the progress ring and the gradient box. The glyph is built once in design
 * units around (54, 54), and glyphTransform alone fits it to a canvas, so shadow and glyph stay
 * aligned at every size. paintMark serves both the QML item and the image function; it works in
 * canvas pixels for the tile and shadow and switches to design units for the glyph. The setters of
 * the ring and the gradient box share one path that ignores equal values.
 */
#include "ui/kit/brand_mark.h"

#include "ui/kit/shadow_images.h"
#include "ui/kit/theme_rules.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace torvel {

namespace {

constexpr qreal kCentre = 54;
// Canvas pixels, not design units: the corner radius does not grow with the tile as the glyph
// does.
constexpr qreal kTileRadius = 16;
constexpr qreal kGlyphShare = 0.82;
constexpr qreal kDesignSpan = 66;

// Degrees in the painter's convention (counter-clockwise on screen) of an
// angle measured clockwise on screen, in radians.
qreal screenDegrees(qreal clockwiseRadians) { return -clockwiseRadians * 180 / std::numbers::pi; }

// The arc starts 47 degrees clockwise from three o'clock and runs 266 degrees clockwise to 313,
// which leaves its opening centred on the right. The round caps reach into that opening. The
// result is an outline to be filled, so one brush can cover ring and triangle; simplified()
// removes overlaps within the stroke that could show up as holes in the fill.
QPainterPath ringOutline()
{
    constexpr qreal radius = 17.9;
    constexpr qreal start = 0.8203047484373349;
    constexpr qreal sweep = 4.642575810304916;
    const QRectF box(kCentre - radius, kCentre - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(box, screenDegrees(start));
    arc.arcTo(box, screenDegrees(start), screenDegrees(sweep));
    QPainterPathStroker stroker;
    stroker.setWidth(10.2);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(arc).simplified();
}

// The triangle with each corner cut and joined by an arc of 2.5.
QPainterPath roundedTriangle()
{
    constexpr qreal r = 2.5;
    const std::array<QPointF, 3> points{QPointF(-4.5, -10.2) + QPointF(kCentre, kCentre),
                                        QPointF(16.4, 0) + QPointF(kCentre, kCentre),
                                        QPointF(-4.5, 10.2) + QPointF(kCentre, kCentre)};
    struct Corner {
        QPointF entry, exit, centre;
    };
    std::array<Corner, 3> corners;
    // Each corner is cut at `entry`, on the side to the previous point, and at `exit`, on the side
    // to the next one, so the path can run through the corners in array order.
    for (size_t i = 0; i < 3; ++i) {
        const QPointF p = points[i];
        const QPointF a = points[(i + 2) % 3];
        const QPointF b = points[(i + 1) % 3];
        const QPointF u = (a - p) / std::hypot(a.x() - p.x(), a.y() - p.y());
        const QPointF v = (b - p) / std::hypot(b.x() - p.x(), b.y() - p.y());
        // Rounding can push the product just past 1, where acos would give not a number.
        const qreal theta = std::acos(std::clamp(QPointF::dotProduct(u, v), -1.0, 1.0));
        // Distance from the corner to the points where the circle touches both sides. At the right
        // tip half the angle is about 26 degrees, so the cut is 2.5 / tan 26 = 5.1 and the
        // circle's centre lies 2.5 / sin 26 = 5.7 inside the tip.
        const qreal t = r / std::tan(theta / 2);
        const QPointF bisector = (u + v) / std::hypot(u.x() + v.x(), u.y() + v.y());
        corners[i] = {p + u * t, p + v * t, p + bisector * (r / std::sin(theta / 2))};
    }
    QPainterPath path;
    // Starting where the last corner ends makes the first line the whole side between the last
    // corner and the first.
    path.moveTo(corners[2].exit);
    for (const Corner &c : corners) {
        path.lineTo(c.entry);
        const QRectF box(c.centre.x() - r, c.centre.y() - r, 2 * r, 2 * r);
        const qreal from = -std::atan2(c.entry.y() - c.centre.y(), c.entry.x() - c.centre.x()) * 180 / std::numbers::pi;
        const qreal to = -std::atan2(c.exit.y() - c.centre.y(), c.exit.x() - c.centre.x()) * 180 / std::numbers::pi;
        // Folds the difference into -180..180 so that the arc takes the short way round. At the
        // upper left corner the entry may come out as -180 and the exit as 64: the difference of
        // 244 becomes -116, a clockwise turn.
        qreal sweep = std::fmod(to - from, 360.0);
        if (sweep > 180)
            sweep -= 360;
        if (sweep < -180)
            sweep += 360;
        path.arcTo(box, from, sweep);
    }
    path.closeSubpath();
    return path;
}

QPainterPath statusDot()
{
    QPainterPath path;
    path.addEllipse(QPointF(74.5, 45.55), 2.7, 2.7);
    return path;
}

// Maps the design square onto a canvas of `size`.
QTransform glyphTransform(QSizeF size)
{
    const qreal s = std::min(size.width(), size.height());
    QTransform t;
    // The last call acts on a point first: move the design centre to the origin, scale, then move
    // to the canvas centre. On a canvas of 100 by 60 a unit becomes 60 * 0.82 / 66 = 0.75 pixels
    // and (54, 54) lands on (50, 30).
    t.translate(size.width() / 2, size.height() / 2);
    t.scale(s * kGlyphShare / kDesignSpan, s * kGlyphShare / kDesignSpan);
    t.translate(-kCentre, -kCentre);
    return t;
}

QLinearGradient linear(const GradientValue &value, const QPointF &from, const QPointF &to)
{
    QLinearGradient gradient(from, to);
    for (const GradientStopValue &stop : value.stops)
        gradient.setColorAt(stop.position, stop.color);
    return gradient;
}

// Draws in canvas pixels, so it must run before paintMark sets the glyph transform; otherwise the
// shadow would be scaled twice.
void paintGlyphShadow(QPainter &painter, QSize size, const QPainterPath &shape)
{
    const QTransform t = glyphTransform(size);
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        // The shift acts before the scaling, so the shadow falls one design unit, not one pixel.
        // On a 108 pixel tile that is 1.34 pixels, with a blur sigma of 2.
        p.setTransform(QTransform::fromTranslate(0, 1) * t);
        p.fillPath(shape, Qt::black);
    }
    const qreal sigma = 1.5 * t.m11();
    painter.drawImage(0, 0, tintedCoverage(blurredCoverage(mask, sigma), size, withAlpha(brand::ink, 0.16)));
}

void paintMark(QPainter &painter, QSize size, bool onSurface)
{
    const BrandGlyph &glyph = brandGlyph();
    const QRectF tile(0, 0, size.width(), size.height());
    // Limits the radius to half the shorter side: a tile of 24 pixels gets 12 and becomes a
    // circle.
    const qreal radius = std::min(kTileRadius, std::min(tile.width(), tile.height()) / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (onSurface)
        painter.setBrush(lightScheme().surfaceContainerLowest);
    else
        painter.setBrush(linear(brandGradient(), tile.topLeft(), tile.bottomRight()));
    painter.drawRoundedRect(tile, radius, radius);

    QPainterPath shape = glyph.ring;
    shape.addPath(glyph.triangle);
    if (!onSurface)
        paintGlyphShadow(painter, size, shape);
    // Combines with the transform already on the painter instead of replacing it. From here on
    // coordinates are design units, including the end points of the gradient below.
    painter.setTransform(glyphTransform(size), true);
    if (onSurface)
        painter.fillPath(shape, linear(brandGradient(), QPointF(8, 8), QPointF(100, 100)));
    else
        painter.fillPath(shape, brand::cream);
    painter.fillPath(glyph.dot, brand::green);
}

} // namespace

const BrandGlyph &brandGlyph()
{
    static const BrandGlyph glyph{ringOutline(), roundedTriangle(), statusDot()};
    return glyph;
}

QImage paintBrandMark(int size, bool onSurface)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new image's pixels are uninitialised, and the tile leaves those outside its rounded
    // corners untouched.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintMark(painter, image.size(), onSurface);
    return image;
}

BrandMarkPainter::BrandMarkPainter(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void BrandMarkPainter::setNeutralTile(bool onSurface)
{
    if (neutralTile_ == onSurface)
        return;
    neutralTile_ = onSurface;
    emit neutralTileChanged();
    update();
}

void BrandMarkPainter::paint(QPainter *painter)
{
    // The shadow mask needs whole pixels, so the item's size is rounded; an item that rounds to
    // nothing is not painted.
    const QSize size = QSizeF(width(), height()).toSize();
    if (!size.isEmpty())
        paintMark(*painter, size, neutralTile_);
}

ProgressRing::ProgressRing(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void ProgressRing::setProgress(qreal progress)
{
    // Infinity also becomes 0 rather than 1. Not a number must not be stored: it never equals
    // itself, so every later assignment of it would count as a change.
    assignAndRepaint(this, progress_, std::isfinite(progress) ? std::clamp<qreal>(progress, 0, 1) : qreal(0));
}

void ProgressRing::setStrokeWidth(qreal width) { assignAndRepaint(this, stroke_, width); }

void ProgressRing::setColor(const QColor &color) { assignAndRepaint(this, color_, color); }

void ProgressRing::setTrackColor(const QColor &color) { assignAndRepaint(this, track_, color); }

void ProgressRing::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (side <= stroke_)
        return;
    // Inset by half the stroke on each side, because the pen is centred on the circle. An item of
    // 48 by 48 with a stroke of 6 gets a box of 42 at (3, 3).
    const QRectF box((width() - side + stroke_) / 2, (height() - side + stroke_) / 2, side - stroke_, side - stroke_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(track_, stroke_));
    painter->drawEllipse(box);
    // Leaves just the track at 0. Above it the negative span below runs clockwise: 0.25 gives
    // -1440 sixteenths, a quarter turn.
    if (progress_ <= 0)
        return;
    QPen pen(color_, stroke_);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    // Qt's angles are sixteenths of a degree, counter-clockwise from three o'clock.
    painter->drawArc(box, 90 * 16, int(std::lround(-progress_ * 360 * 16)));
}

GradientFill::GradientFill(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void GradientFill::setGradient(const ThemeGradient &gradient) { assignAndRepaint(this, gradient_, gradient); }

void GradientFill::setRadius(qreal radius) { assignAndRepaint(this, radius_, radius); }

void GradientFill::setMirrored(bool mirrored) { assignAndRepaint(this, mirrored_, mirrored); }

void GradientFill::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    const GradientValue &value = gradient_.value();
    // Turns a gradient point given as a fraction of the box into item coordinates. Mirrored, an x
    // of 0.2 in a box 200 wide lands at 160 instead of 40.
    const auto at = [&](QPointF f) {
        return QPointF(box.width() * (mirrored_ ? 1 - f.x() : f.x()), box.height() * f.y());
    };
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(linear(value, at(value.start), at(value.end)));
    painter->drawRoundedRect(box, radius_, radius_);
}

} // namespace torvel
