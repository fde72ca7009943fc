#pragma once
// The playback settings' subtitle preview: the subtitle style of the
// settings "subSize" and "subBackground" (medium and translucent until their
// watches deliver) handed to a SubtitleViewModel that shows the sample, and
// the picture-like backdrop behind it.

#include "frame/async/screen_scope.h"
#include "player/player_presence.h"

#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace torvel {

class SettingWatch;
class SubtitleViewModel;

class SubtitlePreviewStyle : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The view model that takes this style.
    Q_PROPERTY(torvel::SubtitleViewModel *target READ target WRITE setTarget NOTIFY targetChanged)
public:
    explicit SubtitlePreviewStyle(QObject *parent = nullptr);
    ~SubtitlePreviewStyle() override;

    void classBegin() override {}
    void componentComplete() override;

    SubtitleViewModel *target() const { return target_; }
    void setTarget(SubtitleViewModel *target);
    const SubtitleStyle &style() const { return state_.value(); }

signals:
    void targetChanged();

private:
    void readWatches();

    QPointer<SubtitleViewModel> target_;
    SubtitleStyleState state_;
    std::vector<std::shared_ptr<SettingWatch>> watches_;
    ScreenScope scope_;
};

// Black under a diagonal violet-to-blue tint with two soft glows, violet near
// the upper start corner and blue near the lower end corner, in a rounded
// box.
class SubtitlePreviewBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY mirroredChanged)
public:
    explicit SubtitlePreviewBackdrop(QQuickItem *parent = nullptr);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool mirrored);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    void paint(QPainter *painter) override;

signals:
    void mirroredChanged();

private:
    bool mirrored_ = false;
    qreal radius_ = 16;
};

} // namespace torvel
