#pragma once
// A screen's reserved video box: after each frame it tells the video slot
// registry where it is in the window, which part of it its ancestors leave
// visible, whether it is shown and whether its page is the top one. The
// player host moves the one video view into it. While playback has failed
// and the box holds the picture it tells why, in the player page's words.

#include "player/player_presence.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class L10nTexts;
class PlayerController;

class VideoSlotReporter : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal borderRadius READ borderRadius WRITE setBorderRadius NOTIFY borderRadiusChanged)
    // Playback has failed while this box holds the picture.
    Q_PROPERTY(bool playbackFailed READ playbackFailed NOTIFY failureChanged)
public:
    explicit VideoSlotReporter(QQuickItem *parent = nullptr);
    ~VideoSlotReporter() override;

    qreal borderRadius() const { return radius_; }
    void setBorderRadius(qreal radius);

    // The registry of the engine's container unless set first (tests).
    void setRegistry(VideoSlotRegistry *registry) { registry_ = registry; }
    // The entry this item reports now (its sequence left to the registry).
    VideoSlotRegistry::SlotEntry currentEntry() const;

    // `rect` in window coordinates cut by every clipping ancestor of `item`;
    // the empty rectangle at the origin when nothing is left.
    static QRectF visibleWindowRect(const QQuickItem *item, QRectF rect);

    // Opens the player page of the engine's container.
    Q_INVOKABLE void openPlayer();

    // The controller of the engine's container unless set first (tests).
    void setController(PlayerController *controller);
    bool playbackFailed() const { return failed_; }
    // What the player page says for the failure; empty while none stands.
    Q_INVOKABLE QString failureText(torvel::L10nTexts *texts) const;

signals:
    void borderRadiusChanged();
    void failureChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void report();
    void attach(QQuickWindow *window);
    void followFailure();
    void followController();

    QPointer<VideoSlotRegistry> registry_;
    QPointer<PlayerController> controller_;
    std::vector<QMetaObject::Connection> controllerHooks_;
    bool controllerSet_ = false;
    bool failed_ = false;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection frameHook_;
    qreal radius_ = 16;
};

} // namespace torvel
