#pragma once
// The parts of the player page that QML binds, each with its own signal:
// the controls' bars, the shown item, the controls' layout, the toasts, the
// next-episode offer, the overlay and notices, the side panel, and the
// opener's pieces. Each keeps what is its own (the bars' visibility, the
// reported heights, the toasts' and the countdown's timers, the open panel)
// and notifies only when what QML reads of it changed, so a toast's tick
// re-evaluates only the toasts' bindings. What comes from the playback the
// page hands the parts that tell it.

#include "frame/timer_clock.h"
#include "player/play_request.h"
#include "player/player_types.h"
#include "ui/player/player_overlays.h"
#include "ui/player/window_channel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class AppLocalizations;

// The bars of controls: whether they are up (and, raised by a pointer or a
// channel change alone, passive: drawn but not taking keys) and what they
// show of the playback. The part keeps the bars' visibility; the page hands
// it the playback's facts. It notifies only when a value QML reads changed.
class PlayerBarsPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool passive READ passive NOTIFY changed)
    // Up, with something to control and nothing standing over them.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    Q_PROPERTY(bool playbackDown READ playbackDown NOTIFY changed)
    Q_PROPERTY(bool hasMedia READ hasMedia NOTIFY changed)
    Q_PROPERTY(bool audioOnly READ audioOnly NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool plainLive READ plainLive NOTIFY changed)
    // Position and duration only change the seek bar's bindings.
    Q_PROPERTY(double positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY positionChanged)

public:
    // What the playback tells the bars.
    struct Facts {
        bool pinned = false;
        bool playbackDown = true;
        bool hasMedia = false;
        bool audioOnly = false;
        bool playing = false;
        bool plainLive = false;
        bool panelOpen = false;
        bool operator==(const Facts &) const = default;
    };
    using QObject::QObject;
    // Up and taking keys; false when they already were.
    bool reveal();
    // Up without taking keys, unless already up; false when they already were.
    bool revealPassively();
    // Down; false when they already were.
    bool hide();
    void showFacts(Facts facts);
    void showPosition(qint64 positionMs, qint64 durationMs);

    bool visible() const { return visible_; }
    bool passive() const { return passive_; }
    bool shown() const { return visible_ && f_.hasMedia && !f_.playbackDown && !f_.pinned && !f_.panelOpen; }
    // Up and taking keys.
    bool engaged() const { return visible_ && !passive_; }
    bool pinned() const { return f_.pinned; }
    bool playbackDown() const { return f_.playbackDown; }
    bool hasMedia() const { return f_.hasMedia; }
    bool audioOnly() const { return f_.audioOnly; }
    bool playing() const { return f_.playing; }
    bool plainLive() const { return f_.plainLive; }
    double positionMs() const { return double(positionMs_); }
    double durationMs() const { return double(durationMs_); }

signals:
    void changed();
    void positionChanged();

private:
    struct Shown {
        bool visible, passive, shown;
        Facts facts;
        bool operator==(const Shown &) const = default;
    };
    Shown current() const
    {
        Facts exposed = f_;
        exposed.panelOpen = false;
        return {visible_, passive_, shown(), exposed};
    }
    // Runs `change`, then notifies when a value QML reads differs.
    template <typename Change>
    bool update(Change change);
    bool visible_ = true;
    bool passive_ = false;
    Facts f_;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
};

// The shown item as the controls tell it: its title, image and kind line,
// and the items and panel its hooks lead to. The page hands it the media,
// the request and what the page draws of it; the part decides what it says.
class PlayerShownItemPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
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
    // The information line goes under the title unless the audio-only screen shows it.
    Q_PROPERTY(bool infoInControls READ infoInControls NOTIFY changed)

public:
    struct Source {
        std::optional<PlayableMedia> media;
        PlayRequestPtr request;
        bool audioOnly = false;
        // The opener gave an information line.
        bool hasInfo = false;
    };
    using QObject::QObject;
    // In the language `l`; none: no texts yet, no kind line.
    void show(const Source &source, const AppLocalizations *l);

    QString title() const { return v_.title; }
    QString image() const { return v_.image; }
    int playlistId() const { return int(v_.playlistId); }
    QString kindBadge() const { return v_.kindBadge; }
    bool hasPrevious() const { return v_.hasPrevious; }
    bool hasNext() const { return v_.hasNext; }
    bool hasLastChannel() const { return v_.hasLastChannel; }
    bool hasEpisodes() const { return v_.hasEpisodes; }
    bool infoInControls() const { return v_.infoInControls; }

signals:
    void changed();

private:
    struct Values {
        QString title;
        QString image;
        qint64 playlistId = 0;
        QString kindBadge;
        bool hasPrevious = false;
        bool hasNext = false;
        bool hasLastChannel = false;
        bool hasEpisodes = false;
        bool infoInControls = false;
        bool operator==(const Values &) const = default;
    };
    Values v_;
};

// Where the controls' bars stand: the insets their heights leave (for the
// audio-only screen), how high they reach above the window's bottom (for
// the text subtitles) and whether the window fills the screen.
class PlayerControlsLayoutPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool windowFullScreen READ windowFullScreen NOTIFY changed)
    // -1 until the bars report their heights.
    Q_PROPERTY(qreal topInset READ topInset NOTIFY changed)
    Q_PROPERTY(qreal bottomInset READ bottomInset NOTIFY changed)

public:
    using QObject::QObject;
    // Follows the window's full-screen state.
    void follow(WindowChannel *window);
    // The bars' heights, the page's edge and the window's margin below the
    // page; false when nothing changed.
    bool report(qreal top, qreal bottom, qreal edge, qreal below);

    bool windowFullScreen() const { return window_ && window_->fullScreen(); }
    qreal topInset() const { return topInset_.value_or(-1); }
    qreal bottomInset() const { return bottomInset_.value_or(-1); }
    // The bottom bar's top, above the window's bottom.
    qreal reach() const { return reach_; }

signals:
    void changed();

private:
    QPointer<WindowChannel> window_;
    std::optional<qreal> topInset_;
    std::optional<qreal> bottomInset_;
    qreal reach_ = 0;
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

// The next-episode offer and its countdown of 10 ticks of 1 s. The part
// keeps the offer and notifies when it comes, ticks or goes.
class PlayerAutoplayPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool offered READ offered NOTIFY changed)
    // Seconds left; -1 when not counting down.
    Q_PROPERTY(int remaining READ remaining NOTIFY changed)

public:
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

    bool offered() const { return offer_.has_value(); }
    int remaining() const { return offer_ && offer_->remaining ? *offer_->remaining : -1; }

signals:
    void changed();

private:
    void tick();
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

// The side panel that is open, at most one at a time.
class PlayerPanelsPart : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player page")
    Q_PROPERTY(Panel open READ open NOTIFY changed)

public:
    enum class Panel { None, Channels, Episodes, Options };
    Q_ENUM(Panel)
    using QObject::QObject;
    // Opens `panel` (none: closes); false when it already was so.
    bool setOpen(Panel panel);
    Panel open() const { return open_; }
    bool anyOpen() const { return open_ != Panel::None; }
    // "none", "channels", "episodes" or "options", and back.
    static QString name(Panel panel);
    static Panel fromName(const QString &name);

signals:
    void changed();

private:
    Panel open_ = Panel::None;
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
