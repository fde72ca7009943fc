#pragma once
// The parts of the player page that QML binds, each with its own signal:
// the controls, the toasts, the next-episode offer, the overlay and notices,
// the side panel, and the opener's pieces. The page's controller decides;
// after each change it hands every part its values again and a part
// notifies only when its own values changed, so a toast's tick re-evaluates
// only the toasts' bindings.

#include "frame/timer_clock.h"
#include "player/play_request.h"
#include "player/player_types.h"
#include "ui/player/player_overlays.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

// The bars of controls and what they tell about the shown item.
class PlayerControlsPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool passive READ passive NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    Q_PROPERTY(bool playbackDown READ playbackDown NOTIFY changed)
    Q_PROPERTY(bool hasMedia READ hasMedia NOTIFY changed)
    Q_PROPERTY(bool audioOnly READ audioOnly NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool plainLive READ plainLive NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString image READ image NOTIFY changed)
    Q_PROPERTY(int playlistId READ playlistId NOTIFY changed)
    // "On demand", "Replay", "Radio" or "" (no kind line), in the page's language.
    Q_PROPERTY(QString kindBadge READ kindBadge NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(bool hasLastChannel READ hasLastChannel NOTIFY changed)
    // The episodes panel can open (its button is drawn).
    Q_PROPERTY(bool hasEpisodes READ hasEpisodes NOTIFY changed)
    Q_PROPERTY(bool windowFullScreen READ windowFullScreen NOTIFY changed)
    Q_PROPERTY(qreal topInset READ topInset NOTIFY changed)
    Q_PROPERTY(qreal bottomInset READ bottomInset NOTIFY changed)
    // The information line goes under the title unless the audio-only screen shows it.
    Q_PROPERTY(bool infoInControls READ infoInControls NOTIFY changed)
    // Position and duration only change the seek bar's bindings.
    Q_PROPERTY(double positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY positionChanged)

public:
    struct Values {
        bool visible = true;
        bool passive = false;
        bool shown = false;
        bool pinned = false;
        bool playbackDown = true;
        bool hasMedia = false;
        bool audioOnly = false;
        bool playing = false;
        bool plainLive = false;
        QString title;
        QString image;
        qint64 playlistId = 0;
        QString kindBadge;
        bool hasPrevious = false;
        bool hasNext = false;
        bool hasLastChannel = false;
        bool hasEpisodes = false;
        bool windowFullScreen = false;
        qreal topInset = -1;
        qreal bottomInset = -1;
        bool infoInControls = false;
        bool operator==(const Values &) const = default;
    };
    using QObject::QObject;
    void show(Values values);
    void showPosition(qint64 positionMs, qint64 durationMs);

    bool visible() const { return v_.visible; }
    bool passive() const { return v_.passive; }
    bool shown() const { return v_.shown; }
    bool pinned() const { return v_.pinned; }
    bool playbackDown() const { return v_.playbackDown; }
    bool hasMedia() const { return v_.hasMedia; }
    bool audioOnly() const { return v_.audioOnly; }
    bool playing() const { return v_.playing; }
    bool plainLive() const { return v_.plainLive; }
    QString title() const { return v_.title; }
    QString image() const { return v_.image; }
    int playlistId() const { return int(v_.playlistId); }
    QString kindBadge() const { return v_.kindBadge; }
    bool hasPrevious() const { return v_.hasPrevious; }
    bool hasNext() const { return v_.hasNext; }
    bool hasLastChannel() const { return v_.hasLastChannel; }
    bool hasEpisodes() const { return v_.hasEpisodes; }
    bool windowFullScreen() const { return v_.windowFullScreen; }
    qreal topInset() const { return v_.topInset; }
    qreal bottomInset() const { return v_.bottomInset; }
    bool infoInControls() const { return v_.infoInControls; }
    double positionMs() const { return double(positionMs_); }
    double durationMs() const { return double(durationMs_); }

signals:
    void changed();
    void positionChanged();

private:
    Values v_;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
};

// The key seek strip (while the controls are hidden) and the volume and
// track toasts: each stands 1.5 s from its last raise; the track toast is
// drawn only while the volume toast is not. The controller raises them and
// decides what is drawn from what stands.
class PlayerToastsPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool seekStripVisible READ seekStripVisible NOTIFY changed)
    Q_PROPERTY(bool volumeVisible READ volumeVisible NOTIFY changed)
    // "volumeOff", "volumeDown" or "volumeUp".
    Q_PROPERTY(QString volumeIcon READ volumeIcon NOTIFY changed)
    // "Muted", or "Volume " and the isolated percentage; "" while hidden.
    Q_PROPERTY(QString volumeText READ volumeText NOTIFY changed)
    Q_PROPERTY(bool trackShown READ trackShown NOTIFY changed)
    // "audioTrack", "subtitles" or "subtitlesOff".
    Q_PROPERTY(QString trackIcon READ trackIcon NOTIFY changed)
    // The cycled track's label, or "Off"; "" while hidden.
    Q_PROPERTY(QString trackText READ trackText NOTIFY changed)

public:
    struct Values {
        bool seekStripVisible = false;
        bool volumeVisible = false;
        QString volumeIcon;
        QString volumeText;
        bool trackShown = false;
        QString trackIcon;
        QString trackText;
        bool operator==(const Values &) const = default;
    };
    // The cycled track and its list; none: subtitles switched off.
    struct Track {
        QString icon;
        std::optional<PlayerTrack> track;
        QList<PlayerTrack> list;
    };
    using QObject::QObject;
    // The timers run on `clock`; `ended` is called when a toast has gone.
    void start(TimerClock &clock, std::function<void()> ended);
    void stop();
    void raiseSeekStrip();
    void raiseVolume();
    void raiseTrack(Track track);
    bool seekStripStands() const { return seekStrip_; }
    bool volumeStands() const { return volume_; }
    const std::optional<Track> &track() const { return track_; }

    void show(Values values);

    bool seekStripVisible() const { return v_.seekStripVisible; }
    bool volumeVisible() const { return v_.volumeVisible; }
    QString volumeIcon() const { return v_.volumeIcon; }
    QString volumeText() const { return v_.volumeText; }
    bool trackShown() const { return v_.trackShown; }
    QString trackIcon() const { return v_.trackIcon; }
    QString trackText() const { return v_.trackText; }

signals:
    void changed();

private:
    Values v_;
    std::function<void()> ended_;
    bool seekStrip_ = false;
    bool volume_ = false;
    std::optional<Track> track_;
    std::unique_ptr<ClockTimer> seekStripTimer_;
    std::unique_ptr<ClockTimer> volumeTimer_;
    std::unique_ptr<ClockTimer> trackTimer_;
};

// The next-episode offer and its countdown of 10 ticks of 1 s.
class PlayerAutoplayPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool offered READ offered NOTIFY changed)
    // Seconds left; -1 when not counting down.
    Q_PROPERTY(int remaining READ remaining NOTIFY changed)

public:
    struct Values {
        bool offered = false;
        int remaining = -1;
        bool operator==(const Values &) const = default;
    };
    struct Offer {
        HookItem next;
        std::optional<int> remaining; // none: not counting down
    };
    using QObject::QObject;
    // The ticks run on `clock`: `ticked` after each, `due` at the end of the count.
    void start(TimerClock &clock, std::function<void()> ticked, std::function<void()> due);
    void stop();
    // Offers `next`, counting down when `countDown`.
    void offer(HookItem next, bool countDown);
    // Ends the offer (and its count); false when none stood.
    bool cancel();
    const std::optional<Offer> &current() const { return offer_; }

    void show(Values values);

    bool offered() const { return v_.offered; }
    int remaining() const { return v_.remaining; }

signals:
    void changed();

private:
    void tick();
    Values v_;
    std::optional<Offer> offer_;
    std::unique_ptr<ClockTimer> ticker_;
    std::function<void()> ticked_;
    std::function<void()> due_;
};

// The centred overlay (the prompt when one stands, else the state's) and
// the two notice cards. Each notifies only when it changed, so that the
// buttons drawn from the actions stay (and keep the focus) while a
// countdown runs.
class PlayerNoticesPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(torvel::PlayerOverlayView overlay READ overlay NOTIFY overlayChanged)
    // PlayerActionView values.
    Q_PROPERTY(QVariantList overlayActions READ overlayActions NOTIFY overlayActionsChanged)
    Q_PROPERTY(bool extraShown READ extraShown NOTIFY changed)
    Q_PROPERTY(bool decoderShown READ decoderShown NOTIFY changed)
    Q_PROPERTY(torvel::PlayerNoticeView extraCard READ extraCard NOTIFY changed)
    Q_PROPERTY(torvel::PlayerNoticeView decoderCard READ decoderCard NOTIFY changed)

public:
    using QObject::QObject;
    void showOverlay(PlayerOverlayView overlay, QVariantList actions);
    void showNotices(PlayerNoticeView extra, PlayerNoticeView decoder);

    PlayerOverlayView overlay() const { return overlay_; }
    QVariantList overlayActions() const { return actions_; }
    bool extraShown() const { return extra_.shown(); }
    bool decoderShown() const { return decoder_.shown(); }
    PlayerNoticeView extraCard() const { return extra_; }
    PlayerNoticeView decoderCard() const { return decoder_; }

signals:
    void overlayChanged();
    void overlayActionsChanged();
    void changed();

private:
    PlayerOverlayView overlay_;
    QVariantList actions_;
    PlayerNoticeView extra_;
    PlayerNoticeView decoder_;
};

// The side panel that is open.
class PlayerPanelsPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // "none", "channels", "episodes" or "options".
    Q_PROPERTY(QString open READ open NOTIFY changed)

public:
    using QObject::QObject;
    void show(const QString &open);
    QString open() const { return open_; }

signals:
    void changed();

private:
    QString open_ = QStringLiteral("none");
};

// The opener's pieces (PlaybackHooks builders): the information line (under
// the title, or on the audio-only screen), the item at the end of the action
// row, the content of the channels panel, the content of the episodes panel
// (while it is open) and the layer over the page; an empty source and no
// model without a piece.
class PlayerPiecesPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QUrl infoSource READ infoSource NOTIFY changed)
    Q_PROPERTY(QObject *infoModel READ infoModel NOTIFY changed)
    Q_PROPERTY(QUrl auxiliarySource READ auxiliarySource NOTIFY changed)
    Q_PROPERTY(QObject *auxiliaryModel READ auxiliaryModel NOTIFY changed)
    Q_PROPERTY(QUrl channelsSource READ channelsSource NOTIFY changed)
    Q_PROPERTY(QObject *channelsModel READ channelsModel NOTIFY changed)
    Q_PROPERTY(QUrl episodesSource READ episodesSource NOTIFY changed)
    Q_PROPERTY(QObject *episodesModel READ episodesModel NOTIFY changed)
    Q_PROPERTY(QUrl overlaySource READ overlaySource NOTIFY changed)
    Q_PROPERTY(QObject *overlayModel READ overlayModel NOTIFY changed)

public:
    struct Piece {
        QUrl source;
        QObject *model = nullptr;
        bool operator==(const Piece &) const = default;
    };
    struct Values {
        Piece info, auxiliary, channels, overlay, episodes;
        bool operator==(const Values &) const = default;
    };
    using QObject::QObject;
    void show(Values values);

    QUrl infoSource() const { return v_.info.source; }
    QObject *infoModel() const { return v_.info.model; }
    QUrl auxiliarySource() const { return v_.auxiliary.source; }
    QObject *auxiliaryModel() const { return v_.auxiliary.model; }
    QUrl channelsSource() const { return v_.channels.source; }
    QObject *channelsModel() const { return v_.channels.model; }
    QUrl episodesSource() const { return v_.episodes.source; }
    QObject *episodesModel() const { return v_.episodes.model; }
    QUrl overlaySource() const { return v_.overlay.source; }
    QObject *overlayModel() const { return v_.overlay.model; }

signals:
    void changed();

private:
    Values v_;
};

} // namespace torvel
