#pragma once
// The player's round progress ring: a track circle and an arc from the top,
// clockwise, with round ends, for the countdown of the next episode and the
// loading spinner.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class PlayerRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)

public:
    explicit PlayerRing(QQuickItem *parent = nullptr);
    qreal progress() const { return progress_; }
    // Clamped to 0..1.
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
    qreal stroke_ = 4;
    QColor color_ = QColor(0x8C, 0xFF, 0xC1);
    QColor track_ = QColor::fromRgbF(1, 1, 1, 0.26f);
};

} // namespace torvel
