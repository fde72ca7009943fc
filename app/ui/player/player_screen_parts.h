#pragma once
// The parts of the player page that QML binds, each with its own signal:
// the controls' bars, the shown item, the controls' layout, the toasts, the
// next-episode offer, the overlay and notices, the side panel, and the
// opener's pieces. Each keeps what is its own (the bars' visibility and
// hide timer, the reported heights, the toasts', the notices' and the
// countdown's timers, the open panel), follows the facts it tells (PlayerFacts, given
// once when the page assembles it) and notifies only when what QML reads of
// it changed, so a toast's tick re-evaluates only the toasts' bindings.

#include "frame/timer_clock.h"
#include "player/play_request.h"
#include "player/player_types.h"
#include "ui/player/player_overlays.h"
#include "ui/player/player_screen_playback.h"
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
class L10nTexts;
class PlayerAutoplayPart;
class PlayerPanelsPart;
class PlayerPiecesPart;
class SubtitleStyleState;

// What the page's parts read of the playback: the shown item and its state,
// whether playback is down, whether a prompt or the next-episode offer pins
// the controls, and the page's language. `changed` follows any of them but a
// new position alone; `positionChanged` follows every snapshot.
class PlayerFacts : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Follows `playback` and the offer of `autoplay`; none: nothing plays.
    void follow(PlayerScreenPlayback *playback, const PlayerAutoplayPart *autoplay);
    // Hears no more news; the facts stay readable.
    void stop();
    void setTexts(L10nTexts *texts);

    PlayerScreenPlayback *playback() const { return playback_; }
    // Following a playback: the parts take its news.
    bool following() const { return playback_ && !stopped_; }
    // None until the page has texts.
    L10nTexts *texts() const { return texts_; }
    // The texts' localizations; English without texts.
    const AppLocalizations &l10n() const;
    const PlayerAutoplayPart *autoplay() const { return autoplay_; }
    // The snapshot's media, else the current request's.
    std::optional<PlayableMedia> shownMedia() const;
    PlayRequestPtr currentRequest() const { return playback_ ? playback_->currentRequest() : nullptr; }
    // The last request that was current, for the loading panel's title.
    const PlayRequestPtr &lastRequest() const { return lastRequest_; }
    PlayerState state() const;
    bool playbackDown() const;
    // A prompt or the next-episode offer stands over the controls.
    bool pinned() const;
    bool audioOnly() const;
    bool plainLive() const;
    qint64 positionMs() const;
    qint64 durationMs() const;

signals:
    void changed();
    void positionChanged();

private:
    void onSnapshot();
    // What the parts tell besides the position, as the last snapshot had it.
    struct ShownKey {
        std::optional<PlayableMedia> media;
        PlayRequestPtr request;
        std::optional<bool> hasVideo;
        PlayerState state = PlayerState::idle;
        bool operator==(const ShownKey &) const = default;
    };
    ShownKey shownKey() const;
    PlayerScreenPlayback *playback_ = nullptr;
    const PlayerAutoplayPart *autoplay_ = nullptr;
    QPointer<L10nTexts> texts_;
    bool stopped_ = false;
    ShownKey shown_;
    PlayRequestPtr lastRequest_;
    QList<QMetaObject::Connection> connections_;
};

// The bars of controls: whether they are up (and, raised by a pointer or a
// channel change alone, passive: drawn but not taking keys) and what they
// show of the playback and the side panel, which the part follows. Up,
// they hide 4 s after their last use while playback goes on with nothing
// over them, paused or ended; raised passively, also when paused or ended.
// It notifies only when a value QML reads changed.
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
    // The hide timer runs on `clock`.
    void follow(const PlayerFacts *facts, const PlayerPanelsPart *panels, TimerClock &clock);
    void stopHideTimer();
    // Starts the time to hide again while the bars may hide; else stops it.
    void armHideTimer();
    bool hideTimerActive() const { return hideTimer_ && hideTimer_->isActive(); }
    // Up and taking keys; false when they already were.
    bool reveal();
    // Up without taking keys, unless already up; false when they already were.
    bool revealPassively();
    // Down, with no time to hide running; false when they already were.
    bool hide();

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
    // Their time to hide ran out: the page hides them.
    void hideDue();
    // Their controls are about to stop taking the focus (the bars hide, or
    // stay up passively): sent before `changed`.
    void takingKeysEnds();

private:
    // No panel is open and nothing stands over the bars.
    bool nothingOver() const;
    // Playback goes on (not paused or ended) with nothing over the bars.
    bool autoHides() const;
    void refresh();
    void refreshPosition();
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
    const PlayerFacts *facts_ = nullptr;
    const PlayerPanelsPart *panels_ = nullptr;
    std::unique_ptr<ClockTimer> hideTimer_;
    bool visible_ = true;
    bool passive_ = false;
    Facts f_;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
};

// The shown item as the controls tell it: its title, image and kind line,
// and the items and panel its hooks lead to. It follows the shown media,
// the request, the audio-only screen and the opener's information line.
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
    using QObject::QObject;
    void follow(const PlayerFacts *facts, const PlayerPiecesPart *pieces);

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
    void refresh();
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
    const PlayerFacts *facts_ = nullptr;
    const PlayerPiecesPart *pieces_ = nullptr;
    Values v_;
};

// Where the controls' bars stand: the insets their heights leave (for the
// audio-only screen), how high they reach above the window's bottom (for
// the text subtitles, which it tells while the bars are shown) and whether
// the window fills the screen.
class PlayerControlsLayoutPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool windowFullScreen READ windowFullScreen NOTIFY changed)
    // -1 until the bars report their heights.
    Q_PROPERTY(qreal topInset READ topInset NOTIFY changed)
    Q_PROPERTY(qreal bottomInset READ bottomInset NOTIFY changed)

public:
    using QObject::QObject;
    // Follows the window's full-screen state and the bars; tells `subtitles`
    // (optional) how high the shown bars reach. None: follows nothing and
    // tells the subtitles nothing stands.
    void follow(WindowChannel *window, const PlayerBarsPart *bars, std::shared_ptr<SubtitleStyleState> subtitles);
    // The bars' heights, the page's edge and the window's margin below the page.
    void report(qreal top, qreal bottom, qreal edge, qreal below);

    bool windowFullScreen() const { return window_ && window_->fullScreen(); }
    qreal topInset() const { return topInset_.value_or(-1); }
    qreal bottomInset() const { return bottomInset_.value_or(-1); }
    // The bottom bar's top, above the window's bottom.
    qreal reach() const { return reach_; }

signals:
    void changed();

private:
    void tellReach();
    QPointer<WindowChannel> window_;
    const PlayerBarsPart *bars_ = nullptr;
    std::shared_ptr<SubtitleStyleState> subtitles_;
    QList<QMetaObject::Connection> connections_;
    std::optional<qreal> topInset_;
    std::optional<qreal> bottomInset_;
    qreal reach_ = 0;
};

// The key seek strip (while the controls are hidden) and the volume and
// track toasts: each stands 1.5 s from its last raise; the track toast is
// drawn only while the volume toast is not. The part runs the keys that
// raise them and follows the volume, the shown media and the bars.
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
    // The timers run on `clock`.
    void follow(const PlayerFacts *facts, const PlayerBarsPart *bars, TimerClock &clock);
    void stop();
    void raiseSeekStrip();
    // Mutes or unmutes, or steps the volume by `step`, and raises the volume toast.
    void toggleMute();
    void stepVolume(int step);
    // Selects the next audio track, or the next subtitle track (after the
    // last: none), and raises the track toast.
    void cycleAudio();
    void cycleSubtitles();

    bool seekStripVisible() const { return v_.seekStripVisible; }
    bool volumeVisible() const { return v_.volumeVisible; }
    QString volumeIcon() const { return v_.volumeIcon; }
    QString volumeText() const { return v_.volumeText; }
    bool trackShown() const { return v_.trackShown; }
    QString trackIcon() const { return v_.trackIcon; }
    QString trackText() const { return v_.trackText; }
    // The toasts' texts in the language of `texts`; "" without texts.
    QString volumeTextIn(const L10nTexts *texts) const;
    QString trackTextIn(const L10nTexts *texts) const;

signals:
    void changed();

private:
    void raiseVolume();
    void raiseTrack(Track track);
    void refresh();
    const PlayerFacts *facts_ = nullptr;
    const PlayerBarsPart *bars_ = nullptr;
    Values v_;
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
    // The ticks run on `clock`; `due` is called at the end of the count.
    void start(TimerClock &clock, std::function<void()> due);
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
    std::function<void()> due_;
};

// The centred overlay (the prompt when one stands, else the state's) and
// the two notice cards, with their lifetimes: a notice stands 8 s, a
// decoder's offer until answered. Each notifies only when it changed, so
// that the buttons drawn from the actions stay (and keep the focus) while a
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
    // The lifetimes run on `clock`.
    void follow(const PlayerFacts *facts, TimerClock &clock);
    void stop();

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
    // A decoder's offer came: it takes the focus once drawn.
    void decoderOfferCame();

private:
    void refresh();
    void onExtraNotice();
    void onDecoderNotice();
    PlayerStateOverlay currentOverlay(const AppLocalizations &l) const;
    const PlayerFacts *facts_ = nullptr;
    PlayerOverlayView overlay_;
    QVariantList actions_;
    PlayerNoticeView extra_;
    PlayerNoticeView decoder_;
    std::optional<EngineNotice> shownDecoderNotice_;
    std::unique_ptr<ClockTimer> extraTimer_;
    std::unique_ptr<ClockTimer> decoderTimer_;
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
