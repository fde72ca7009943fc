/*
 * Feeds the subtitle preview from the stored settings and paints the backdrop behind it. Once QML
 * has completed the style object, it subscribes to the two setting watches; a change in either
 * rebuilds the whole style and stores it in the state shared with the target view model. The
 * backdrop is independent of that: its setters request a repaint, and paint() derives all
 * positions from the current size.
 */
#include "ui/settings/subtitle_preview.h"

#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "ui/kit/theme_rules.h"
#include "ui/kit/ui_services.h"
#include "ui/player/subtitle_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace torvel {

SubtitlePreviewStyle::SubtitlePreviewStyle(QObject *parent) : QObject(parent) {}

// Disposes the scope in the destructor body, while the state and the watches its connections use
// still exist.
SubtitlePreviewStyle::~SubtitlePreviewStyle() { scope_.dispose(); }

// Without a container nothing is watched and the state keeps its initial style.
void SubtitlePreviewStyle::componentComplete()
{
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container)
        return;
    for (const SettingDescriptor *descriptor :
         {&settings::subSize.descriptor(), &settings::subBackground.descriptor()}) {
        // A setting whose watch cannot be read is skipped, and the other one is still followed.
        try {
            std::shared_ptr<SettingWatch> watch = container->read(settingStreamProvider(*descriptor));
            scope_.own(QObject::connect(watch.get(), &SettingWatch::valueChanged, this, [this] { readWatches(); }));
            watches_.push_back(std::move(watch));
        } catch (const std::exception &) {}
    }
    readWatches();
}

// Starts from the default style, so a setting without a watch keeps its default. The variant's
// type decides which field is filled, not the position in watches_.
void SubtitlePreviewStyle::readWatches()
{
    SubtitleStyle style;
    for (const auto &watch : watches_) {
        if (const auto *size = std::get_if<SubSize>(&watch->value()))
            style.size = *size;
        if (const auto *background = std::get_if<SubBackground>(&watch->value()))
            style.background = *background;
    }
    state_.setValue(style);
}

void SubtitlePreviewStyle::setTarget(SubtitleViewModel *target)
{
    if (target == target_)
        return;
    target_ = target;
    // The target receives a pointer to the member state, which readWatches() updates in place; the
    // target may thus be set before or after completion.
    if (target_)
        target_->setStyleState(&state_);
    emit targetChanged();
}

SubtitlePreviewBackdrop::SubtitlePreviewBackdrop(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SubtitlePreviewBackdrop::setMirrored(bool mirrored)
{
    if (mirrored == mirrored_)
        return;
    mirrored_ = mirrored;
    emit mirroredChanged();
    update();
}

void SubtitlePreviewBackdrop::setRadius(qreal radius)
{
    if (radius == radius_)
        return;
    radius_ = radius;
    // The radius property shares this notify signal, so bindings on mirrored are evaluated again
    // too.
    emit mirroredChanged();
    update();
}

void SubtitlePreviewBackdrop::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, radius_, radius_);
    painter->setClipPath(shape);
    painter->fillRect(box, Qt::black);
    const qreal startX = mirrored_ ? box.right() : box.left();
    const qreal endX = mirrored_ ? box.left() : box.right();
    QLinearGradient tint(QPointF(startX, box.top()), QPointF(endX, box.bottom()));
    tint.setColorAt(0, withAlpha(brand::violet, 0.35));
    tint.setColorAt(1, withAlpha(brand::blue, 0.30));
    painter->fillRect(box, tint);
    // For a 400 x 200 box the glow radius is 120 and the centres are (72, 40) and (328, 160);
    // mirrored, they become (328, 40) and (72, 160).
    const qreal glow = std::min(box.width(), box.height()) * 0.6;
    const auto drawGlow = [&](QPointF centre, const QColor &colour) {
        QRadialGradient g(centre, glow);
        g.setColorAt(0, withAlpha(colour, 0.45));
        g.setColorAt(1, withAlpha(colour, 0));
        // Filling the whole box is harmless: beyond the radius the gradient continues with its
        // last colour, which is fully transparent.
        painter->fillRect(box, g);
    };
    drawGlow(QPointF(startX + (mirrored_ ? -1 : 1) * box.width() * 0.18, box.top() + box.height() * 0.2),
             brand::violet);
    drawGlow(QPointF(endX - (mirrored_ ? -1 : 1) * box.width() * 0.18, box.bottom() - box.height() * 0.2), brand::blue);
}

} // namespace torvel
