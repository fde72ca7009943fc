#pragma once
// The views live TV adds to the player page through its playback hooks:
// the now/next line under the title (number pill, now and next lines, the
// programme's bar), the buttons at the end of the action row (favorite
// heart, last channel, the channel's programme list), the channels side
// panel and the layer of notices and the typed number over the page. Each
// model follows the live controller that built the hooks; its file in the
// module draws it (PlayerNowNextOverlay.qml, PlayerLiveActions.qml,
// PlayerChannelsPanel.qml, LivePlayerOverlay.qml).

#include "frame/l10n/l10n_bridge.h"
#include "player/play_request.h"
#include "ui/live/live_tv_controller.h"

#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class AppLocalizations;
class WatchListModelBase;

// The notice's text: "DRM: not supported", "Added to My favorites",
// "Removed from My favorites" or "No channel " and the number with ","
// separators (0 without a number).
QString liveToastText(const AppLocalizations &l10n, const LiveToast &toast);
// The typed digits joined by spaces, " _" after them while fewer than 5.
QString numberEntryText(const QList<int> &digits);
// How far the programme has run at `now`: whole seconds since its start,
// kept within its length, over its length; 0 for a programme without length.
double programmeProgress(const Programme &programme, UtcTime now);

// The channels side panel: the controller's visible list, starting on the
// row of the playing channel (the first row when it is not in the list).
class PlayerChannelsPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live hooks")
    Q_MOC_INCLUDE("ui/focus/watch_list_model.h")
    Q_PROPERTY(torvel::WatchListModelBase *channels READ channels CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int initialIndex READ initialIndex NOTIFY changed)
    Q_PROPERTY(int playlistId READ playlistId CONSTANT)
public:
    PlayerChannelsPanelModel(LiveTvController *controller, PlayerScreenHandle handle);

    WatchListModelBase *channels() const;
    int count() const;
    int initialIndex() const;
    int playlistId() const { return playlistId_; }
    // "Channels".
    Q_INVOKABLE static QString title(torvel::L10nTexts *texts);
    // "No channels", "1 channel", "n channels" in the language's plural forms.
    Q_INVOKABLE QString countText(torvel::L10nTexts *texts) const;
    // Restarts the controls' timer, plays the row's channel in place and
    // closes the panel once that went without error.
    Q_INVOKABLE void activate(int row);
    // Restarts the controls' timer and toggles the row's favorite.
    Q_INVOKABLE void toggleFavorite(int row);

signals:
    void changed();

private:
    LiveControllerRef controller_;
    PlayerScreenHandle handle_;
    int playlistId_ = 0;
};

// The now/next line: the loader's now/next when it is the playing channel's,
// else the controller's merged now/next of that channel.
class PlayerNowNextModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live hooks")
    Q_PROPERTY(bool hasNumber READ hasNumber NOTIFY changed)
    Q_PROPERTY(QString numberText READ numberText NOTIFY changed)
    Q_PROPERTY(bool hasNow READ hasNow NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(QString nowTitle READ nowTitle NOTIFY changed)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
public:
    explicit PlayerNowNextModel(LiveTvController *controller, QTimeZone zone = QTimeZone::systemTimeZone());
    ~PlayerNowNextModel() override;

    NowNext shown() const;
    bool hasNumber() const { return number().has_value(); }
    QString numberText() const;
    bool hasNow() const { return shown().now.has_value(); }
    bool hasNext() const { return hasNow() && shown().next.has_value(); }
    // The titles in first-strong isolates.
    QString nowTitle() const;
    QString nextTitle() const;
    double progress() const;
    // The programmes' local start times, by "clock24h".
    Q_INVOKABLE QString nowStart(torvel::L10nTexts *texts) const;
    Q_INVOKABLE QString nextStart(torvel::L10nTexts *texts) const;

signals:
    void changed();

private:
    std::optional<qint64> number() const;
    QString startOf(const std::optional<Programme> &programme, L10nTexts *texts) const;
    void armMinute();

    LiveControllerRef controller_;
    QTimeZone zone_;
    std::unique_ptr<KeyTimer> minute_;
};

// The buttons at the end of the action row: the heart (only for a channel
// the controller knows), last channel (dimmed without a previous channel)
// and the channel's programme list.
class PlayerLiveActionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live hooks")
    Q_PROPERTY(bool hasHeart READ hasHeart NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(bool canSwap READ canSwap NOTIFY changed)
public:
    PlayerLiveActionsModel(LiveTvController *controller, PlayerScreenHandle handle);

    bool hasHeart() const { return channel().has_value(); }
    bool favorite() const;
    bool canSwap() const;
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void lastChannel();
    Q_INVOKABLE void openGuide();

signals:
    void changed();

private:
    std::optional<Channel> channel() const;

    LiveControllerRef controller_;
    PlayerScreenHandle handle_;
};

// The layer over the page: the newest notice at the top centre, the typed
// number at the top end.
class LivePlayerOverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live hooks")
    Q_PROPERTY(int toastId READ toastId NOTIFY changed)
    Q_PROPERTY(bool typing READ typing NOTIFY changed)
    Q_PROPERTY(QString typedText READ typedText NOTIFY changed)
public:
    explicit LivePlayerOverlayModel(LiveTvController *controller);

    // The newest notice's id; 0 without one.
    int toastId() const;
    Q_INVOKABLE QString toastText(torvel::L10nTexts *texts) const;
    bool typing() const;
    // numberEntryText in a left-to-right isolate.
    QString typedText() const;

signals:
    void changed();

private:
    LiveControllerRef controller_;
};

// The views' builders for the controller, and their files.
HookViewBuilder liveNowNextBuilder(LiveTvController *controller);
HookViewBuilder liveActionsBuilder(LiveTvController *controller);
HookViewBuilder liveChannelsPanelBuilder(LiveTvController *controller);
HookViewBuilder liveOverlayBuilder(LiveTvController *controller);

} // namespace torvel
