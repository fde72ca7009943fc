#pragma once
// The state of the player page ("/player"): whether the controls show and
// when they hide, the open side panel, the key seek strip and the toasts,
// the next-episode offer and its countdown, the layered back action, the
// page's full-screen claim and how the page leaves its route. The picture
// is drawn by the player host beneath the pages; the page draws on top.
// Keys reach it through the page's pre-handler (mapKeyToPlayerAction).
// QML binds its parts (player_screen_parts.h), each on its own signal and
// following the playback's facts itself; the page assembles them and keeps
// the order of things: the focus, when the controls rise or hide, the
// panels' openings and what the keys and buttons do.

#include "frame/device_profile.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/timer_clock.h"
#include "player/player_controller.h"
#include "ui/kit/screen_page.h"
#include "ui/player/player_focus_area.h"
#include "ui/player/player_key_map.h"
#include "ui/player/player_options.h"
#include "ui/player/player_overlays.h"
#include "ui/player/player_screen_parts.h"
#include "ui/player/player_screen_playback.h"
#include "ui/player/player_texts.h"
#include "ui/player/window_channel.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class AppRouter;

const Provider<WindowChannel> &windowChannelProvider();

// Leaves the player page `pageId`: a page covered by another is taken out
// alone; the top page pops when something lies beneath, else "/home" shows.
void leavePlayerPageOf(AppRouter &router, quint64 pageId);

class PlayerPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_NAMED_ELEMENT(PlayerPage)
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    // The parts QML binds, each with its own signal (player_screen_parts.h);
    // their texts follow the page's language.
    Q_PROPERTY(torvel::PlayerBarsPart *bars READ barsPart CONSTANT)
    Q_PROPERTY(torvel::PlayerShownItemPart *shownItem READ shownItemPart CONSTANT)
    Q_PROPERTY(torvel::PlayerControlsLayoutPart *controlsLayout READ controlsLayoutPart CONSTANT)
    Q_PROPERTY(torvel::PlayerToastsPart *toasts READ toastsPart CONSTANT)
    Q_PROPERTY(torvel::PlayerAutoplayPart *autoplay READ autoplayPart CONSTANT)
    Q_PROPERTY(torvel::PlayerNoticesPart *notices READ noticesPart CONSTANT)
    Q_PROPERTY(torvel::PlayerPanelsPart *panels READ panelsPart CONSTANT)
    Q_PROPERTY(torvel::PlayerPiecesPart *pieces READ piecesPart CONSTANT)
public:
    using Panel = PlayerPanelsPart::Panel;

    struct Deps {
        std::shared_ptr<PlayerScreenPlayback> playback;
        std::shared_ptr<TimerClock> clock;
        std::shared_ptr<WindowChannel> window;
        std::shared_ptr<VideoSlotRegistry> videoSlots;
        // Told how high the controls reach while they show (the text
        // subtitles stand above them); optional.
        std::shared_ptr<SubtitleStyleState> subtitleStyle;
        // The settings "autoplayNext" and "seekStepSec"; none: true and 10.
        std::function<bool()> autoplayNext;
        std::function<qint64()> seekStepSec;
        FormFactor formFactor = FormFactor::desktop;
        std::function<void()> leaveRoute;
        // Runs the call after the next frame; none: on the next turn of the event loop.
        std::function<void(std::function<void()>)> afterFrame;
    };

    explicit PlayerPage(QObject *parent = nullptr);
    ~PlayerPage() override;

    // Starts the screen over the given services (QML: the container's, at
    // completion). dispose() ends timers, listening and the full-screen
    // claim; playback goes on.
    void start(Deps deps);

    // The key layer: a press or repeat (true when taken) and a release.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool repeat);
    Q_INVOKABLE void keyReleased(int key);
    bool onKey(const KeyInput &input);

    // Where the focus is, as the page reports it.
    Q_INVOKABLE void setFocusArea(torvel::PlayerFocusArea::Area area);

    Q_INVOKABLE void onBack();
    Q_INVOKABLE void revealControls(const QString &focusLabel = {});
    Q_INVOKABLE void hideControls();
    Q_INVOKABLE void restartHideTimer();
    Q_INVOKABLE void onVideoTap();
    Q_INVOKABLE void onPointerHover();
    Q_INVOKABLE void onSelect(bool elementFocused);
    Q_INVOKABLE void openPanelNamed(const QString &panel) { openPanel(PlayerPanelsPart::fromName(panel)); }
    void openPanel(Panel panel);
    Q_INVOKABLE bool canOpenPanel(const QString &panel) const;
    Q_INVOKABLE void closePanel();
    Q_INVOKABLE void leavePlayer();
    Q_INVOKABLE void toggleWindowFullScreen();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void openPrevious();
    Q_INVOKABLE void openNext();
    Q_INVOKABLE void openLastChannel();
    Q_INVOKABLE void playNextNow();
    Q_INVOKABLE void cancelAutoplay(bool refocus = false);
    // A button of the centred overlay ("retry", "back", "resume" ...).
    Q_INVOKABLE void runOverlayAction(const QString &action);
    // A button of a notice card ("player-notice" or "player-extra-notice").
    Q_INVOKABLE void runNoticeAction(const QString &key, const QString &action);
    void dismissDecoderNotice();
    // The seek bar: a tap or drag at `x` of a bar `width` wide.
    Q_INVOKABLE void seekToPointer(qreal x, qreal width);
    // The controls' bars report their heights (for the audio-only screen
    // and the text subtitles), and the window's margin below the page.
    Q_INVOKABLE void reportControlsHeights(qreal top, qreal bottom, qreal edge, qreal below = 0);

    // A text of the page by its id.
    static QString text(torvel::L10nTexts *texts, torvel::PlayerText id);
    // A control's label (`PlayerTexts.Back` in QML).
    Q_INVOKABLE static QString label(torvel::L10nTexts *texts, torvel::PlayerTexts::Label id)
    {
        return text(texts, static_cast<PlayerText>(id));
    }
    Q_INVOKABLE static QString positionText(qint64 ms);
    // The chip's "25%", "" when the duration is unknown.
    Q_INVOKABLE static QString percentText(qint64 positionMs, qint64 durationMs);
    Q_INVOKABLE static qreal seekFraction(qint64 positionMs, qint64 durationMs);
    Q_INVOKABLE static QString watchedText(torvel::L10nTexts *texts, qint64 positionMs, qint64 durationMs);
    Q_INVOKABLE static bool isNarrowLayout(qreal width) { return width < 600; }

    bool controlsVisible() const { return bars_.visible(); }
    bool controlsPassive() const { return bars_.passive(); }
    bool controlsShown() const { return bars_.shown(); }
    Panel openPanelKind() const { return panels_.open(); }
    QString openPanelName() const { return PlayerPanelsPart::name(panels_.open()); }
    bool autoplayOffered() const { return autoplayPart_.offered(); }
    int autoplayRemaining() const { return autoplayPart_.remaining(); }
    bool isPlaybackDown() const { return facts_.playbackDown(); }
    bool controlsPinned() const { return facts_.pinned(); }
    bool hasMedia() const { return facts_.shownMedia().has_value(); }
    bool audioOnly() const { return facts_.audioOnly(); }
    bool playing() const { return facts_.state() == PlayerState::playing; }
    bool plainLive() const { return facts_.plainLive(); }
    bool desktop() const { return deps_.formFactor == FormFactor::desktop; }
    bool windowFullScreen() const { return controlsLayout_.windowFullScreen(); }
    qint64 positionMs() const { return facts_.positionMs(); }
    bool keyboardNavigation() const { return keyboardNavigation_; }
    bool hideTimerActive() const { return bars_.hideTimerActive(); }
    bool isStarted() const { return deps_.playback != nullptr; }
    QUrl controlsInfoSource() const { return controlsInfo_.source; }
    QObject *controlsInfoModel() const { return controlsInfo_.model.get(); }
    // The information line goes under the title unless the audio-only screen shows it.
    bool controlsInfoInControls() const { return controlsInfo_.model && !audioOnly(); }
    QUrl auxiliarySource() const { return auxiliary_.source; }
    QObject *auxiliaryModel() const { return auxiliary_.model.get(); }
    QUrl channelsPanelSource() const { return channelsPanel_.source; }
    QUrl episodesPanelSource() const { return episodesPanel_.source; }
    QObject *episodesPanelModel() const { return episodesPanel_.model.get(); }
    QUrl overlaySource() const { return overlay_.source; }
    QObject *overlayModel() const { return overlay_.model.get(); }
    PlayerOverlayView overlay() const { return notices_.overlay(); }
    QVariantList overlayActions() const { return notices_.overlayActions(); }
    PlayerOverlayKind::Kind overlayKind() const { return notices_.overlay().kind; }
    PlayerNoticeView extraNoticeCard() const { return notices_.extraCard(); }
    PlayerNoticeView decoderNoticeCard() const { return notices_.decoderCard(); }
    PlayerBarsPart *barsPart() { return &bars_; }
    PlayerShownItemPart *shownItemPart() { return &shownItem_; }
    PlayerControlsLayoutPart *controlsLayoutPart() { return &controlsLayout_; }
    PlayerToastsPart *toastsPart() { return &toasts_; }
    PlayerAutoplayPart *autoplayPart() { return &autoplayPart_; }
    PlayerNoticesPart *noticesPart() { return &notices_; }
    PlayerPanelsPart *panelsPart() { return &panels_; }
    PlayerPiecesPart *piecesPart() { return &pieces_; }
    // For the options panel of this page.
    PlayerScreenPlayback *playback() const { return deps_.playback.get(); }
    PlayerOptionsPanel *optionsPanel() { return &optionsPanel_; }
    const std::shared_ptr<TimerClock> &clock() const { return deps_.clock; }
    // After the next frame, unless the page has gone by then.
    void runAfterFrame(std::function<void()> call) { later(std::move(call)); }

signals:
    // The playback's facts or the open panel changed (and once at the start).
    void changed();
    void hookViewsChanged();
    void positionChanged();
    // The page moves the focus to the item of this label ("player-play",
    // "player-video", "player-options", "player-episodes",
    // "player-state-action", "player-panel").
    void focusRequested(const QString &label);

protected:
    // The application's services, read from the container.
    void start() override;
    void languageChanged() override { facts_.setTexts(texts()); }
    void disposing() override;

private:
    // A piece's model goes after the event loop's turn: its old view may
    // still be bound to it while the page replaces it.
    struct LaterDeleter {
        void operator()(QObject *model) const { model->deleteLater(); }
    };
    struct ShownHookView {
        HookViewBuilder builder;
        QUrl source;
        std::unique_ptr<QObject, LaterDeleter> model;
    };
    bool focusOnControls() const;
    bool focusOnNotice() const;
    bool controlsEngaged() const;
    void passiveReveal();
    void focusLater(const QString &label, std::function<bool()> condition = {});
    void focusInitial();
    void focusStateActionLater();
    void onSnapshot();
    // Builds the current request's pieces again when its builders differ from the shown ones.
    void refreshHookViews();
    // Moves the shown piece to `old` when it is built again.
    bool refreshHookView(ShownHookView &shown, ShownHookView &old, const HookViewBuilder &builder, const QString &name);
    // The parts take the shown pieces.
    void showPieces();
    // Builds the episodes panel's piece for an opening; lets it go at closing.
    void buildEpisodesPanel();
    void releaseEpisodesPanel();
    void onPinSourcesChanged();
    void onEndedRequest();
    void startAutoplayOffer(const PlayRequestPtr &request);
    void seekByKey(const KeyInput &input, int direction);
    void leavePlayerRoute();
    void later(std::function<void()> call);
    // Assembles the parts over the playback.
    void assembleParts();

    Deps deps_;
    PlayerFocusArea::Area focusArea_ = PlayerFocusArea::Area::None;
    bool keyboardNavigation_ = false;
    bool lastPinned_ = false;
    PlayerState lastState_ = PlayerState::idle;
    PlayRequestPtr lastRequest_;
    ShownHookView controlsInfo_;
    ShownHookView auxiliary_;
    ShownHookView channelsPanel_;
    ShownHookView episodesPanel_;
    ShownHookView overlay_;
    SeekRepeatTracker seekRepeat_;
    PlayerFacts facts_;
    PlayerBarsPart bars_;
    PlayerShownItemPart shownItem_;
    PlayerControlsLayoutPart controlsLayout_;
    PlayerToastsPart toasts_;
    PlayerAutoplayPart autoplayPart_;
    PlayerNoticesPart notices_;
    PlayerPanelsPart panels_;
    PlayerPiecesPart pieces_;
    PlayerOptionsPanel optionsPanel_;
};

} // namespace torvel
