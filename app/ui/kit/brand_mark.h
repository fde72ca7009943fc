#pragma once
// The brand mark's tile with its glyph (an open ring, a play triangle and a
// status dot), the progress ring and the gradient box. Both paint in C++; the glyph's paths
// are built once for the whole process.

#include "ui/kit/theme.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// Sets `member` to `value`, then announces the change and repaints `item`,
// when they differ.
template <typename Item, typename T>
void assignAndRepaint(Item *item, T &member, const T &value)
{
    if (member == value)
        return;
    member = value;
    emit item->changed();
    item->update();
}

// The glyph in its design square of 108 units centred on (54, 54).
struct BrandGlyph {
    QPainterPath ring;     // the stroked open ring, as an outline
    QPainterPath triangle; // the play triangle with rounded corners
    QPainterPath dot;      // the status dot
};
const BrandGlyph &brandGlyph();

// The tile and glyph of the brand mark. The glyph's 66 design units take
// 82 % of the shortest side. On the brand gradient (neutralTile false) the
// glyph is cream over a soft ink shadow; on the neutral tile it is filled
// with the brand gradient. The status dot is green in both.
class BrandMarkPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool neutralTile READ neutralTile WRITE setNeutralTile NOTIFY neutralTileChanged)

public:
    explicit BrandMarkPainter(QQuickItem *parent = nullptr);
    bool neutralTile() const { return neutralTile_; }
    void setNeutralTile(bool onSurface);
    void paint(QPainter *painter) override;

signals:
    void neutralTileChanged();

private:
    bool neutralTile_ = false;
};

// Paints the tile and glyph into a square of `size` pixels.
QImage paintBrandMark(int size, bool onSurface);

// A track circle with an arc of progress from 12 o'clock, clockwise, in the
// centred square of the item; the stroke lies inside it.
class ProgressRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)

public:
    explicit ProgressRing(QQuickItem *parent = nullptr);
    qreal progress() const { return progress_; }
    // Clamped to 0..1; not a number is 0.
    void setProgress(qreal progress);
    qreal strokeWidth() const { return stroke_; }
    void setStrokeWidth(qreal width);
    QColor color() const { return color_; }
    void setColor(const QColor &color);
    QColor trackColor() const { return track_; }
    void setTrackColor(const QColor &color);
    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    qreal progress_ = 0;
    qreal stroke_ = 6;
    QColor color_;
    QColor track_;
};

// A rounded box filled with a theme gradient. Mirrored, the line from start
// to end is flipped across the box's vertical middle.
class GradientFill : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::ThemeGradient gradient READ gradient WRITE setGradient NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY changed)

public:
    explicit GradientFill(QQuickItem *parent = nullptr);
    ThemeGradient gradient() const { return gradient_; }
    void setGradient(const ThemeGradient &gradient);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool mirrored);
    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    ThemeGradient gradient_;
    qreal radius_ = 0;
    bool mirrored_ = false;
};

} // namespace torvel
