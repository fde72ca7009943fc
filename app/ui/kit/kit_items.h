#pragma once
// The painted pieces of the shared controls: the kit's line icons, the
// skeletons' shared animation clock and shimmer, and the radio's level bars.

#include "ui/kit/theme.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace torvel {

// A 24-unit line icon by name (the table of ui/kit/kit_icons.cpp), scaled to
// the item and drawn in `color`. Icons that mirror ("forward") follow
// `mirrored`. An unknown name draws nothing.
class KitIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY changed)
    Q_PROPERTY(bool known READ known NOTIFY changed)

public:
    explicit KitIcon(QQuickItem *parent = nullptr);
    QString name() const { return name_; }
    void setName(const QString &name);
    QColor color() const { return color_; }
    void setColor(const QColor &color);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool mirrored);
    bool known() const;
    void paint(QPainter *painter) override;

    static bool isKnown(const QString &name);

signals:
    void changed();

private:
    QString name_;
    QColor color_;
    bool mirrored_ = false;
};

// The animation of skeleton placeholders: a value from 0 to 1 every 1.4 s,
// repeated. Only the outermost clock of a subtree runs; a clock inside
// another follows the outer one, so nested placeholders shimmer in step.
// Under reduce motion no clock runs and `animated` is false. A clock that
// is not shown (itself or a parent hidden) holds its phase: a hidden
// skeleton neither repaints nor keeps the window drawing frames.
class SkeletonClock : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY stateChanged)
    Q_PROPERTY(qreal phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool animated READ animated NOTIFY stateChanged)
    Q_PROPERTY(bool ownsAnimation READ ownsAnimation NOTIFY stateChanged)
    Q_PROPERTY(torvel::SkeletonClock *outer READ outer NOTIFY stateChanged)

public:
    static constexpr int kPeriodMs = 1400;

    explicit SkeletonClock(QQuickItem *parent = nullptr);
    ~SkeletonClock() override;
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduceMotion);
    qreal phase() const;
    bool animated() const;
    bool ownsAnimation() const { return animation_ != nullptr; }
    // The phase moves now: the clock owns the animation and is shown.
    bool ticking() const;
    // Set only to a SkeletonClock (refresh()), cleared before that one's end.
    SkeletonClock *outer() const { return static_cast<SkeletonClock *>(outer_.data()); }

signals:
    void phaseChanged();
    void stateChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void refresh();
    void followVisibility();

    bool reduceMotion_ = false;
    // Held as an item: an inner clock's parent changes while the outer one
    // is destroyed (~QQuickItem orphans the children after ~SkeletonClock),
    // when it is compared here but is no SkeletonClock any more.
    QPointer<QQuickItem> outer_;
    QMetaObject::Connection outerPhase_;
    QMetaObject::Connection outerState_;
    std::unique_ptr<QVariantAnimation> animation_;
};

// Whether a skeleton placeholder shows inside `root`: a page that is still
// loading its content.
bool showsLoadingPlaceholder(const QQuickItem *root);

// A rounded box in the skeleton colour with the shimmer band of `phase`
// laid over it while `animated`; flat otherwise.
class ShimmerFill : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal phase READ phase WRITE setPhase NOTIFY changed)
    Q_PROPERTY(bool animated READ animated WRITE setAnimated NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY changed)

public:
    explicit ShimmerFill(QQuickItem *parent = nullptr);
    qreal phase() const { return phase_; }
    void setPhase(qreal phase);
    bool animated() const { return animated_; }
    void setAnimated(bool animated);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool mirrored);
    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    qreal phase_ = 0;
    bool animated_ = false;
    qreal radius_ = 0;
    bool mirrored_ = false;
};

// Five bars 6 wide and 2 apart, at most 32 high, bottom-aligned, that move
// over 1.2 s while `active` and motion is allowed; still at phase 0.1
// otherwise.
class LevelBarsPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY stateChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY stateChanged)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY stateChanged)
    Q_PROPERTY(bool running READ running NOTIFY stateChanged)
    Q_PROPERTY(qreal phase READ phase NOTIFY phaseChanged)

public:
    static constexpr int kPeriodMs = 1200;

    explicit LevelBarsPainter(QQuickItem *parent = nullptr);
    ~LevelBarsPainter() override;
    bool active() const { return active_; }
    void setActive(bool active);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduceMotion);
    // Right to left, the first bar stands at the right edge.
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool mirrored);
    bool running() const { return animation_ != nullptr; }
    qreal phase() const;
    void paint(QPainter *painter) override;

signals:
    void stateChanged();
    void phaseChanged();

private:
    void refresh();

    bool active_ = false;
    bool reduceMotion_ = false;
    bool mirrored_ = false;
    std::unique_ptr<QVariantAnimation> animation_;
};

} // namespace torvel
