#pragma once
// The live screen's channel list: a watch list model over the controller's
// visible list (each new list is compared with the one on show, so a list
// that keeps its rows moves none of them). The now/next and guide icon
// roles are read from the controller; when its window's data change, only
// the rows of that window are reported changed.

#include "ui/focus/watch_list_model.h"
#include "ui/live/live_tv_controller.h"

#include <QPointer>

namespace torvel {

class LiveChannelModel : public WatchListModel<LiveChannel> {
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        NumberRole, // none without a number
        LogoRole,
        RadioRole,
        DrmRole,
        FavoriteRole,
        LockedRole,
        NowTitleRole, // none without a programme on air
        NowStartRole, // milliseconds since 1970 (UTC)
        NowStopRole,
        NextTitleRole,
        NextStartRole,
        NextStopRole,
        GuideIconRole,
        NumberTextRole, // the badge: "," separators, left to right; "" without a number above 0
        PlaylistIdRole,
        CatchupDaysRole, // 0 when the channel shows no catch-up badge
    };

    explicit LiveChannelModel(LiveTvController *controller, QObject *parent = nullptr);

    // The roles that follow the now/next window.
    static const QList<int> &windowRoles();

    // What wakes the model's stream when the controller's list changes.
    struct Feed;

private:
    LiveChannelModel(LiveTvController *controller, std::shared_ptr<Feed> feed, QObject *parent);
    void windowDataChanged();
    void marksChanged();

    QPointer<LiveTvController> controller_;
};

} // namespace torvel
