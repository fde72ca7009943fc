#pragma once
// The application root's player host: it owns the one video view and puts
// it where the video slot registry says. With a full-screen claim (the
// player page) the view fills the host beneath the pages; otherwise it moves
// into the newest active slot, whose page clips it; with neither it is
// hidden and draws nothing. The view is never created twice.

#include "player/mpv_video_item.h"
#include "player/player_presence.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class PlayerHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Where the view is: "fullScreen", "slot" or "hidden".
    Q_PROPERTY(QString placement READ placement NOTIFY placementChanged)
    Q_PROPERTY(torvel::MpvVideoItem *videoItem READ videoItem CONSTANT)
public:
    explicit PlayerHost(QQuickItem *parent = nullptr);

    QString placement() const { return placement_; }
    MpvVideoItem *videoItem() const { return video_; }

    // Tests give their own registry and output before the component completes.
    void setRegistry(VideoSlotRegistry *registry);
    void setVideoOutput(MpvVideoOutput *output);

signals:
    void placementChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void place();

    QPointer<VideoSlotRegistry> registry_;
    MpvVideoItem *video_ = nullptr;
    QPointer<QQuickItem> holder_;
    std::vector<QMetaObject::Connection> holderHooks_;
    QString placement_ = QStringLiteral("hidden");
};

} // namespace torvel
