#include "ui/player/player_screen.h"

#include "frame/l10n/l10n.h"
#include "frame/settings/settings_providers.h"
#include "player/player_providers.h"
#include "player/track_labels.h"
#include "ui/kit/ui_services.h"
#include "ui/player/player_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cmath>

namespace torvel {

using namespace std::chrono_literals;

namespace {

constexpr auto kHideAfter = 4s;

// The player controller as the page sees it.
class ControllerPlayback : public PlayerScreenPlayback {
public:
    explicit ControllerPlayback(std::shared_ptr<PlayerController> c) : c_(std::move(c))
    {
        connect(c_.get(), &PlayerController::snapshotChanged, this, &PlayerScreenPlayback::snapshotChanged);
        connect(c_.get(), &PlayerController::resumePromptChanged, this, &PlayerScreenPlayback::pinSourcesChanged);
        connect(c_.get(), &PlayerController::sleepEndedChanged, this, &PlayerScreenPlayback::pinSourcesChanged);
        connect(c_.get(), &PlayerController::endedRequestChanged, this, &PlayerScreenPlayback::endedRequestChanged);
        connect(c_.get(), &PlayerController::volumeChanged, this, &PlayerScreenPlayback::volumeChanged);
        connect(c_.get(), &PlayerController::mutedChanged, this, &PlayerScreenPlayback::volumeChanged);
        if (auto *engine = c_->engine())
            connect(engine, &PlayerEngine::snapshotChanged, this,
                    [this, last = std::optional<std::optional<bool>>()](const PlayerEngineSnapshot &s) mutable {
                        if (last && *last == s.hasVideo)
                            return;
                        last = s.hasVideo;
                        emit snapshotChanged();
                    });
        connectExtras();
    }
    void connectExtras()
    {
        PlayerController *c = c_.get();
        for (auto signal : {&PlayerController::tracksChanged, &PlayerController::speedChanged,
                            &PlayerController::aspectChanged, &PlayerController::audioOutputChanged})
            connect(c, signal, this, &PlayerScreenPlayback::optionsChanged);
        if (SleepTimer *timer = c->sleepTimer())
            connect(timer, &SleepTimer::stateChanged, this, &PlayerScreenPlayback::optionsChanged);
        connect(c, &PlayerController::extraNoticeChanged, this, &PlayerScreenPlayback::extraNoticeChanged);
        if (PlayerEngine *engine = c->engine()) {
            connect(engine, &PlayerEngine::noticeChanged, this, &PlayerScreenPlayback::decoderNoticeChanged);
            connect(engine, &PlayerEngine::snapshotChanged, this,
                    [this, last = std::optional<EngineFacts>()](const PlayerEngineSnapshot &s) mutable {
                        const EngineFacts now{s.reconnect, s.maxConnections, s.videoWidth, s.videoHeight, s.mode};
                        if (last && *last == now)
                            return;
                        last = now;
                        emit engineChanged();
                    });
        }
    }
    PlayerSnapshot snapshot() const override { return c_->snapshot(); }
    PlayRequestPtr currentRequest() const override { return c_->currentRequest(); }
    std::optional<bool> hasVideo() const override
    {
        return c_->engine() ? c_->engine()->snapshot().hasVideo : std::nullopt;
    }
    int volume() const override { return c_->volume(); }
    bool muted() const override { return c_->muted(); }
    bool resumePromptStands() const override { return c_->resumePrompt().has_value(); }
    bool sleepPaused() const override { return c_->sleepEnded(); }
    PlayerTracks tracks() const override { return c_->tracks(); }
    PlayRequestPtr endedRequest() const override { return c_->endedRequest(); }
    void togglePlayPause() override { c_->togglePlayPause(); }
    void play() override { c_->play(); }
    void pause() override { c_->pause(); }
    void stopAndLeave() override
    {
        [](std::shared_ptr<PlayerController> c) -> QCoro::Task<void> {
            co_await c->stop();
            co_await c->leavePlayerPage();
        }(c_);
    }
    void seekBy(Duration amount) override { c_->seekBy(amount); }
    void seekTo(Duration target) override { c_->seekTo(target); }
    void setVolume(int value) override { c_->setVolume(value); }
    void toggleMute() override { c_->toggleMute(); }
    void selectAudioTrack(const QString &id) override { c_->selectAudioTrack(id); }
    void selectSubtitleTrack(const QString &id) override { c_->selectSubtitleTrack(id); }
    void keepWatchingAfterSleep() override { c_->resolveSleepPrompt(true); }
    void leavePlayerPage() override { c_->leavePlayerPage(); }
    std::optional<ResumePrompt> resumePrompt() const override { return c_->resumePrompt(); }
    std::optional<PlayerExtraNotice> extraNotice() const override { return c_->extraNotice(); }
    std::optional<EngineNotice> decoderNotice() const override
    {
        return c_->engine() ? c_->engine()->notice() : std::nullopt;
    }
    PlayerEngineSnapshot engineSnapshot() const override
    {
        return c_->engine() ? c_->engine()->snapshot() : PlayerEngineSnapshot{};
    }
    double speed() const override { return c_->speed(); }
    AspectMode aspect() const override { return c_->aspect(); }
    AudioOutput audioOutput() const override { return c_->audioOutput(); }
    SleepTimerState sleepState() const override
    {
        return c_->sleepTimer() ? c_->sleepTimer()->state() : SleepTimerState{};
    }
    void answerResume(bool resume) override { c_->answerResume(resume); }
    void stopAfterSleep() override { c_->resolveSleepPrompt(false); }
    void retry() override { c_->retry(); }
    void clearExtraNotice() override { c_->clearExtraNotice(); }
    void applyDecoderModeChange() override { c_->applyDecoderModeChange(); }
    void dismissDecoderNotice() override
    {
        if (c_->engine())
            c_->engine()->dismissNotice();
    }
    void setSpeed(double speed) override { c_->setSpeed(speed); }
    void setAspectMode(AspectMode mode) override { c_->setAspectMode(mode); }
    void setAudioOutput(AudioOutput output) override { c_->setAudioOutput(output); }
    void setSleepTimer(int minutes) override { c_->setSleepTimer(minutes); }
    QCoro::Task<StreamStats> readStreamStats() override { return c_->readStreamStats(); }

private:
    struct EngineFacts {
        int reconnect = 0;
        std::optional<int> maxConnections, width, height;
        DecoderMode mode = DecoderMode::automatic;
        bool operator==(const EngineFacts &) const = default;
    };
    std::shared_ptr<PlayerController> c_;
};

} // namespace

QCoro::Task<StreamStats> PlayerScreenPlayback::readStreamStats()
{
    const PlayerEngineSnapshot s = engineSnapshot();
    co_return parseStreamStats({}, s.mode, s.videoHeight, s.videoWidth);
}

std::shared_ptr<PlayerScreenPlayback> controllerPlayback(std::shared_ptr<PlayerController> controller)
{
    return std::shared_ptr<PlayerScreenPlayback>(new ControllerPlayback(std::move(controller)),
                                                 [](PlayerScreenPlayback *p) { p->deleteLater(); });
}

const Provider<WindowChannel> &windowChannelProvider()
{
    static const Provider<WindowChannel> p("windowChannelProvider", [](ProviderRef &) {
        return std::shared_ptr<WindowChannel>(new WindowChannel, [](WindowChannel *w) { w->deleteLater(); });
    });
    return p;
}

void leavePlayerPageOf(AppRouter &router, quint64 pageId)
{
    if (pageId != 0 && pageId != router.topPageId()) {
        router.removeCoveredPage(pageId);
        return;
    }
    if (router.canPop())
        router.pop();
    else
        router.go(QStringLiteral("/home"));
}

// ---- the screen ---------------------------------------------------------------------------

PlayerScreen::PlayerScreen(QObject *parent) : torvel::ScreenPage(parent) {}

// The teardown stops timers of this class: it runs before they go.
PlayerScreen::~PlayerScreen() { dispose(); }

void PlayerScreen::start()
{
    ProviderContainer *container = this->container();
    Deps d;
    d.playback = controllerPlayback(container->read(playerControllerProvider()));
    d.clock = container->read(engineClockProvider());
    d.window = container->read(windowChannelProvider());
    d.videoSlots = container->read(videoSlotRegistryProvider());
    d.subtitleStyle = container->read(subtitleStyleProvider());
    std::weak_ptr<SettingsStore> store = container->read(settingsStoreProvider());
    d.autoplayNext = [store] {
        auto s = store.lock();
        return s ? s->read(settings::autoplayNext) : true;
    };
    d.seekStepSec = [store] {
        auto s = store.lock();
        return s ? s->read(settings::seekStepSec) : qint64(10);
    };
    d.formFactor = *container->read(formFactorProvider());
    QPointer<QQuickItem> page = qobject_cast<QQuickItem *>(parent());
    std::weak_ptr<AppRouter> router = container->read(appRouterProvider());
    d.leaveRoute = [this, router] {
        if (auto r = router.lock())
            leavePlayerPageOf(*r, pageNumber().value_or(0));
    };
    d.afterFrame = [page](std::function<void()> call) {
        afterWindowFrame(page ? page->window() : nullptr, std::move(call));
    };
    start(std::move(d));
}

void PlayerScreen::later(std::function<void()> call)
{
    auto guarded = [alive = scope().token(), call = std::move(call)] {
        if (alive.alive())
            call();
    };
    if (deps_.afterFrame)
        deps_.afterFrame(std::move(guarded));
    else
        QTimer::singleShot(0, std::move(guarded));
}

std::unique_ptr<ClockTimer> PlayerScreen::makeTimer(bool periodic, void (PlayerScreen::*onTimeout)())
{
    auto timer = deps_.clock->createTimer(periodic);
    connect(timer.get(), &ClockTimer::timeout, this, [this, onTimeout] {
        if (!disposed())
            (this->*onTimeout)();
    });
    return timer;
}

void PlayerScreen::start(Deps deps)
{
    if (isStarted() || disposed() || !deps.playback)
        return;
    deps_ = std::move(deps);
    if (!deps_.clock)
        deps_.clock = systemTimerClock();
    hideTimer_ = makeTimer(false, &PlayerScreen::hideTimerFired);
    toasts_.start(*deps_.clock, [this] {
        if (!disposed())
            emit changed();
    });
    autoplayPart_.start(
        *deps_.clock,
        [this] {
            if (!disposed())
                emit changed();
        },
        [this] {
            if (!disposed())
                playNextNow();
        });
    startNotices();

    PlayerScreenPlayback *p = deps_.playback.get();
    lastRequest_ = p->currentRequest();
    lastState_ = p->snapshot().state;
    shownKey_ = {p->snapshot().media, lastRequest_, p->hasVideo()};
    scope().own(connect(p, &PlayerScreenPlayback::snapshotChanged, this, &PlayerScreen::onSnapshot));
    scope().own(connect(p, &PlayerScreenPlayback::pinSourcesChanged, this, &PlayerScreen::onPinSourcesChanged));
    scope().own(connect(p, &PlayerScreenPlayback::endedRequestChanged, this, &PlayerScreen::onEndedRequest));
    scope().own(connect(p, &PlayerScreenPlayback::volumeChanged, this, &PlayerScreen::changed));
    controlsLayout_.follow(deps_.window.get());
    if (deps_.window)
        scope().own(connect(deps_.window.get(), &WindowChannel::fullScreenChanged, this, &PlayerScreen::changed));
    lastPinned_ = controlsPinned();
    refreshHookViews();
    focusInitial();
    later([this] {
        if (deps_.videoSlots && !deps_.videoSlots->isDisposed())
            deps_.videoSlots->addFullScreenHost(this, [this] { leavePlayerRoute(); });
        focusInitial();
        armHideTimer();
    });
    emit changed();
}

void PlayerScreen::disposing()
{
    // Ends the connections and the alive token that later calls check.
    scope().dispose();
    if (!isStarted())
        return;
    // The claim goes after the frame, so the host keeps the picture while the page goes.
    if (auto videoSlots = deps_.videoSlots) {
        const void *owner = this;
        QTimer::singleShot(0, videoSlots.get(), [videoSlots, owner] {
            if (!videoSlots->isDisposed())
                videoSlots->removeFullScreenHost(owner);
        });
    }
    controlsInfo_ = {};
    auxiliary_ = {};
    channelsPanel_ = {};
    episodesPanel_ = {};
    overlay_ = {};
    pieces_.show({});
    emit hookViewsChanged();
    for (auto *t : {hideTimer_.get(), extraNoticeTimer_.get(), decoderNoticeTimer_.get()})
        t->stop();
    toasts_.stop();
    autoplayPart_.stop();
    controlsLayout_.follow(nullptr);
    if (deps_.subtitleStyle)
        deps_.subtitleStyle->setControlsReach(0);
    if (deps_.window && deps_.window->fullScreen())
        deps_.window->setFullScreen(false);
}

// ---- what is shown ------------------------------------------------------------------------

std::optional<PlayableMedia> PlayerScreen::shownMedia() const
{
    if (!isStarted())
        return std::nullopt;
    const PlayerSnapshot s = deps_.playback->snapshot();
    if (s.media)
        return s.media;
    if (const PlayRequestPtr r = deps_.playback->currentRequest())
        return r->media;
    return std::nullopt;
}

PlayerState PlayerScreen::state() const { return isStarted() ? deps_.playback->snapshot().state : PlayerState::idle; }

bool PlayerScreen::isPlaybackDown() const
{
    if (!isStarted())
        return true;
    const PlayerSnapshot s = deps_.playback->snapshot();
    return s.state == PlayerState::error || (s.state == PlayerState::idle && !s.media);
}

bool PlayerScreen::controlsPinned() const
{
    if (!isStarted() || isPlaybackDown())
        return false;
    return autoplayOffered() || deps_.playback->resumePromptStands() || deps_.playback->sleepPaused();
}

bool PlayerScreen::shouldAutoHide() const
{
    const PlayerState s = state();
    return !panels_.anyOpen() && !isPlaybackDown() && !controlsPinned() && s != PlayerState::paused &&
           s != PlayerState::ended;
}

bool PlayerScreen::controlsShown() const
{
    return bars_.visible() && hasMedia() && !isPlaybackDown() && !controlsPinned() && !panels_.anyOpen();
}

bool PlayerScreen::audioOnly() const
{
    const auto media = shownMedia();
    if (!media || isPlaybackDown() || controlsPinned())
        return false;
    return (*media)->isRadio || deps_.playback->hasVideo() == std::optional(false);
}

bool PlayerScreen::playing() const { return state() == PlayerState::playing; }

bool PlayerScreen::plainLive() const
{
    const auto media = shownMedia();
    return media && isLiveWithoutCatchup(*media);
}

bool PlayerScreen::seekStripShown() const
{
    const auto media = shownMedia();
    return toasts_.seekStripStands() && !controlsShown() && media && !isLiveWithoutCatchup(*media);
}

int PlayerScreen::volume() const { return isStarted() ? deps_.playback->volume() : 0; }

qint64 PlayerScreen::positionMs() const
{
    return isStarted()
               ? std::chrono::duration_cast<std::chrono::milliseconds>(deps_.playback->snapshot().position).count()
               : 0;
}

qint64 PlayerScreen::durationMs() const
{
    if (!isStarted())
        return 0;
    const auto d = deps_.playback->snapshot().duration;
    return d ? std::chrono::duration_cast<std::chrono::milliseconds>(*d).count() : 0;
}

bool PlayerScreen::hideTimerActive() const { return hideTimer_ && hideTimer_->isActive(); }

// ---- focus --------------------------------------------------------------------------------

void PlayerScreen::setFocusArea(const QString &area) { focusArea_ = area; }

bool PlayerScreen::focusOnControls() const
{
    return focusArea_ == u"play" || focusArea_ == u"options" || focusArea_ == u"seek" || focusArea_ == u"controls";
}

bool PlayerScreen::focusOnNotice() const { return focusArea_ == u"notice"; }

bool PlayerScreen::controlsEngaged() const
{
    return bars_.engaged() || isPlaybackDown() || controlsPinned() || focusOnNotice();
}

void PlayerScreen::focusLater(const QString &label, std::function<bool()> condition)
{
    later([this, label, condition = std::move(condition)] {
        if (!condition || condition())
            emit focusRequested(label);
    });
}

void PlayerScreen::focusInitial()
{
    if (isPlaybackDown() || controlsPinned())
        emit focusRequested(QStringLiteral("player-state-action"));
    else if (bars_.visible())
        emit focusRequested(QStringLiteral("player-play"));
    else
        emit focusRequested(QStringLiteral("player-video"));
}

void PlayerScreen::focusStateActionLater()
{
    focusLater(QStringLiteral("player-state-action"),
               [this] { return (isPlaybackDown() || controlsPinned()) && !panels_.anyOpen(); });
}

// ---- controls visibility ------------------------------------------------------------------

void PlayerScreen::armHideTimer()
{
    if (disposed() || !isStarted())
        return;
    hideTimer_->stop();
    if (!bars_.visible())
        return;
    if (shouldAutoHide() || (bars_.passive() && !panels_.anyOpen() && !isPlaybackDown() && !controlsPinned()))
        hideTimer_->start(kHideAfter);
}

void PlayerScreen::hideTimerFired()
{
    if (shouldAutoHide() || bars_.passive())
        hideControls();
}

void PlayerScreen::hideControls()
{
    if (disposed() || !isStarted() || !bars_.visible())
        return;
    if (focusOnControls() || focusArea_.isEmpty())
        emit focusRequested(QStringLiteral("player-video"));
    hideTimer_->stop();
    keyboardNavigation_ = false;
    if (bars_.hide())
        emit changed();
}

void PlayerScreen::revealControls(const QString &focusLabel)
{
    if (disposed() || !isStarted())
        return;
    if (bars_.reveal())
        emit changed();
    armHideTimer();
    if (!focusLabel.isEmpty())
        focusLater(focusLabel, [this] { return bars_.visible(); });
}

void PlayerScreen::restartHideTimer()
{
    if (bars_.visible())
        armHideTimer();
}

void PlayerScreen::passiveReveal()
{
    if (panels_.anyOpen() || isPlaybackDown() || controlsPinned())
        return;
    if (bars_.revealPassively())
        emit changed();
    armHideTimer();
}

void PlayerScreen::onVideoTap()
{
    if (!bars_.visible() || bars_.passive())
        revealControls();
    else
        hideControls();
}

void PlayerScreen::onPointerHover()
{
    keyboardNavigation_ = false;
    if (!bars_.visible() || bars_.passive())
        revealControls();
    else
        restartHideTimer();
}

void PlayerScreen::onSelect(bool elementFocused)
{
    if (elementFocused) {
        restartHideTimer();
        return;
    }
    if (!canOpenPanel(QStringLiteral("channels")))
        revealControls(QStringLiteral("player-play"));
    else
        openPanel(Panel::Channels);
}

void PlayerScreen::reportControlsHeights(qreal top, qreal bottom, qreal edge, qreal below)
{
    if (controlsLayout_.report(top, bottom, edge, below))
        emit changed();
}

// ---- panels -------------------------------------------------------------------------------

bool PlayerScreen::canOpenPanel(const QString &panel) const
{
    const Panel kind = PlayerPanelsPart::fromName(panel);
    if (kind == Panel::Options)
        return true;
    if (kind == Panel::None || !isStarted())
        return false;
    const PlayRequestPtr request = deps_.playback->currentRequest();
    if (!request)
        return false;
    return kind == Panel::Channels ? bool(request->hooks.channelsPanelBuilder)
                                   : bool(request->hooks.episodesPanelBuilder);
}

void PlayerScreen::openPanel(Panel panel)
{
    if (disposed() || !isStarted() || panels_.anyOpen() || panel == Panel::None ||
        !canOpenPanel(PlayerPanelsPart::name(panel)) || !deps_.playback->currentRequest())
        return;
    hideTimer_->stop();
    panels_.setOpen(panel);
    bars_.hide();
    if (panel == Panel::Episodes)
        buildEpisodesPanel();
    emit changed();
    focusLater(QStringLiteral("player-panel"), [this] { return panels_.anyOpen(); });
}

void PlayerScreen::closePanel()
{
    if (!panels_.anyOpen())
        return;
    const Panel open = panels_.open();
    const QString target = open == Panel::Options    ? QStringLiteral("player-options")
                           : open == Panel::Episodes ? QStringLiteral("player-episodes")
                                                     : QStringLiteral("player-play");
    panels_.setOpen(Panel::None);
    optionsPanel_.backToMain();
    releaseEpisodesPanel();
    emit changed();
    if (!isPlaybackDown() && !controlsPinned())
        revealControls(target);
    else
        focusStateActionLater();
}

// ---- the controller's news ----------------------------------------------------------------

void PlayerScreen::onSnapshot()
{
    if (disposed())
        return;
    bars_.showPosition(positionMs(), durationMs());
    emit positionChanged();
    refreshHookViews();
    if (const PlayRequestPtr current = deps_.playback->currentRequest()) {
        if (lastRequest_ && isLiveWithoutCatchup(current->media) && !lastRequest_->sameMedia(current->media))
            passiveReveal();
        lastRequest_ = current;
    }
    const PlayerSnapshot snapshot = deps_.playback->snapshot();
    const PlayerState now = snapshot.state;
    if (now == lastState_) {
        // A new position alone reaches only the seek bar's bindings.
        ShownKey key{snapshot.media, deps_.playback->currentRequest(), deps_.playback->hasVideo()};
        if (!(key == shownKey_)) {
            shownKey_ = std::move(key);
            emit changed();
        }
        return;
    }
    shownKey_ = {snapshot.media, deps_.playback->currentRequest(), deps_.playback->hasVideo()};
    const PlayerState before = lastState_;
    lastState_ = now;
    if (autoplayOffered() && now != PlayerState::ended)
        cancelAutoplay();
    if (isPlaybackDown()) {
        hideTimer_->stop();
        focusStateActionLater();
        emit changed();
    } else if (controlsPinned()) {
        // A prompt came with the move (the resume question after nothing played): its action takes the focus.
        hideTimer_->stop();
        focusStateActionLater();
    } else if (now == PlayerState::paused) {
        revealControls();
        hideTimer_->stop();
    } else if ((before == PlayerState::error || before == PlayerState::idle) && !panels_.anyOpen()) {
        revealControls(QStringLiteral("player-play"));
    } else {
        armHideTimer();
    }
    emit changed();
}

void PlayerScreen::refreshHookViews()
{
    const PlayRequestPtr request = deps_.playback->currentRequest();
    const PlaybackHooks hooks = request ? request->hooks : PlaybackHooks{};
    // The old models go after the page has let their views go.
    ShownHookView oldInfo;
    ShownHookView oldAuxiliary;
    ShownHookView oldPanel;
    ShownHookView oldOverlay;
    const bool info =
        refreshHookView(controlsInfo_, oldInfo, hooks.controlsInfoBuilder, QStringLiteral("controlsInfoBuilder"));
    const bool auxiliary =
        refreshHookView(auxiliary_, oldAuxiliary, hooks.auxiliaryBuilder, QStringLiteral("auxiliaryBuilder"));
    const bool panel =
        refreshHookView(channelsPanel_, oldPanel, hooks.channelsPanelBuilder, QStringLiteral("channelsPanelBuilder"));
    const bool overlay = refreshHookView(overlay_, oldOverlay, hooks.overlayBuilder, QStringLiteral("overlayBuilder"));
    // An episodes panel of other hooks closes: its piece belongs to the hooks it was built from.
    if (panels_.open() == Panel::Episodes && !(episodesPanel_.builder == hooks.episodesPanelBuilder))
        closePanel();
    if (info || auxiliary || panel || overlay)
        showPieces();
}

void PlayerScreen::showPieces()
{
    // The parts take the new pieces while the old models still stand.
    pieces_.show({{controlsInfo_.source, controlsInfo_.model.get()},
                  {auxiliary_.source, auxiliary_.model.get()},
                  {channelsPanel_.source, channelsPanel_.model.get()},
                  {overlay_.source, overlay_.model.get()},
                  {episodesPanel_.source, episodesPanel_.model.get()}});
    emit hookViewsChanged();
    emit changed();
}

void PlayerScreen::buildEpisodesPanel()
{
    const PlayRequestPtr request = deps_.playback->currentRequest();
    ShownHookView old;
    episodesPanel_ = {};
    refreshHookView(episodesPanel_, old, request ? request->hooks.episodesPanelBuilder : HookViewBuilder{},
                    QStringLiteral("episodesPanelBuilder"));
    showPieces();
}

void PlayerScreen::releaseEpisodesPanel()
{
    if (!episodesPanel_.model && !episodesPanel_.builder)
        return;
    // The model goes after the page has let its view go.
    episodesPanel_ = {};
    showPieces();
}

bool PlayerScreen::refreshHookView(ShownHookView &shown, ShownHookView &old, const HookViewBuilder &builder,
                                   const QString &name)
{
    if (shown.builder == builder)
        return false;
    old = std::move(shown);
    const ScreenScope::Token alive = scope().token();
    const PlayerScreenHandle handle{.closePanel =
                                        [this, alive] {
                                            if (alive.alive())
                                                closePanel();
                                        },
                                    .restartHideTimer =
                                        [this, alive] {
                                            if (alive.alive())
                                                restartHideTimer();
                                        }};
    HookView view = buildHookView(builder, handle, name);
    if (view.model)
        QQmlEngine::setObjectOwnership(view.model.get(), QQmlEngine::CppOwnership);
    shown = {builder, view.source, {view.model.release(), {}}};
    return true;
}

void PlayerScreen::onPinSourcesChanged()
{
    if (disposed())
        return;
    const bool pinned = controlsPinned();
    emit changed();
    if (pinned && !lastPinned_) {
        hideTimer_->stop();
        if (panels_.setOpen(Panel::None)) {
            optionsPanel_.backToMain();
            releaseEpisodesPanel();
            emit changed();
        }
        focusStateActionLater();
    } else if (!pinned && lastPinned_ && !isPlaybackDown()) {
        revealControls(QStringLiteral("player-play"));
    }
    lastPinned_ = pinned;
}

void PlayerScreen::onEndedRequest()
{
    if (disposed())
        return;
    const PlayRequestPtr ended = deps_.playback->endedRequest();
    if (ended && ended->media->kind == MediaKind::episode && ended->hooks.next &&
        deps_.playback->snapshot().state == PlayerState::ended)
        startAutoplayOffer(ended);
}

// ---- next episode -------------------------------------------------------------------------

void PlayerScreen::startAutoplayOffer(const PlayRequestPtr &request)
{
    if (!request->hooks.next)
        return;
    const bool autoplayNext = deps_.autoplayNext ? deps_.autoplayNext() : true;
    autoplayPart_.offer(*request->hooks.next, autoplayNext);
    emit changed();
    lastPinned_ = true;
    hideTimer_->stop();
    focusStateActionLater();
}

void PlayerScreen::playNextNow()
{
    if (!autoplayPart_.current())
        return;
    const HookItem next = autoplayPart_.current()->next;
    cancelAutoplay();
    callPlaybackHook(next.open, QStringLiteral("next.open"));
}

void PlayerScreen::cancelAutoplay(bool refocus)
{
    if (!autoplayPart_.cancel())
        return;
    emit changed();
    lastPinned_ = controlsPinned();
    if (refocus)
        revealControls(QStringLiteral("player-play"));
}

// ---- back and leaving ---------------------------------------------------------------------

void PlayerScreen::onBack()
{
    if (disposed() || !isStarted())
        return;
    if (panels_.open() == Panel::Options && optionsPanel_.closePage())
        return;
    if (panels_.anyOpen()) {
        closePanel();
        return;
    }
    const bool down = isPlaybackDown();
    if (!down && deps_.playback->resumePromptStands()) {
        deps_.playback->stopAndLeave();
        return;
    }
    if (!down && deps_.playback->sleepPaused()) {
        deps_.playback->keepWatchingAfterSleep();
        return;
    }
    if (!down && autoplayOffered()) {
        cancelAutoplay(true);
        return;
    }
    if (desktop() && windowFullScreen()) {
        deps_.window->setFullScreen(false);
        restartHideTimer();
        return;
    }
    if (down || !bars_.visible() || bars_.passive()) {
        leavePlayer();
        return;
    }
    hideControls();
}

void PlayerScreen::leavePlayer()
{
    if (disposed() || !isStarted())
        return;
    if (windowFullScreen())
        deps_.window->setFullScreen(false);
    deps_.playback->leavePlayerPage();
}

void PlayerScreen::leavePlayerRoute()
{
    if (deps_.leaveRoute)
        deps_.leaveRoute();
}

void PlayerScreen::toggleWindowFullScreen()
{
    if (!deps_.window)
        return;
    deps_.window->setFullScreen(!deps_.window->fullScreen());
    restartHideTimer();
}

// ---- actions ------------------------------------------------------------------------------

void PlayerScreen::togglePlayPause()
{
    if (!isStarted())
        return;
    deps_.playback->togglePlayPause();
    restartHideTimer();
}

void PlayerScreen::openPrevious()
{
    const PlayRequestPtr r = isStarted() ? deps_.playback->currentRequest() : nullptr;
    if (r && r->hooks.previous)
        callPlaybackHook(r->hooks.previous->open, QStringLiteral("previous.open"));
}

void PlayerScreen::openNext()
{
    const PlayRequestPtr r = isStarted() ? deps_.playback->currentRequest() : nullptr;
    if (r && r->hooks.next)
        callPlaybackHook(r->hooks.next->open, QStringLiteral("next.open"));
}

void PlayerScreen::openLastChannel()
{
    const PlayRequestPtr r = isStarted() ? deps_.playback->currentRequest() : nullptr;
    if (r && r->hooks.onLastChannel)
        callPlaybackHook(r->hooks.onLastChannel, QStringLiteral("onLastChannel"));
}

void PlayerScreen::seekToPointer(qreal x, qreal width)
{
    if (!isStarted() || width <= 0)
        return;
    const auto duration = deps_.playback->snapshot().duration;
    if (!duration || duration->count() <= 0)
        return;
    emit focusRequested(QStringLiteral("player-seek"));
    restartHideTimer();
    const double fraction = std::clamp(x / width, 0.0, 1.0);
    deps_.playback->seekTo(Duration(std::llround(double(duration->count()) * fraction)));
}

// ---- keys ---------------------------------------------------------------------------------

bool PlayerScreen::handleKey(int key, int modifiers, bool repeat)
{
    return onKey({.key = key,
                  .physical = 0,
                  .phase = repeat ? KeyPhase::repeat : KeyPhase::down,
                  .modifiers = Qt::KeyboardModifiers(modifiers)});
}

void PlayerScreen::keyReleased(int key) { onKey({.key = key, .physical = 0, .phase = KeyPhase::up, .modifiers = {}}); }

bool PlayerScreen::onKey(const KeyInput &input)
{
    if (disposed() || !isStarted())
        return false;
    if (input.phase == KeyPhase::up) {
        if (isSeekKey(input.key))
            seekRepeat_.reset();
        return false;
    }
    if (desktop() && input.key == Qt::Key_Tab && controlsEngaged())
        keyboardNavigation_ = true;
    const bool pinnedOrDown = isPlaybackDown() || controlsPinned();
    const PlayerKeySituation situation{
        .panelOpen = panels_.anyOpen(),
        .formFactor = deps_.formFactor,
        .controlsFocused = keyboardNavigation_ && (focusOnControls() || pinnedOrDown || focusOnNotice()),
        .controlsEngaged = controlsEngaged(),
        .seekFocused = focusArea_ == u"seek",
    };
    const PlayerKeyAction action = mapKeyToPlayerAction(input, situation);
    const PlayRequestPtr request = deps_.playback->currentRequest();
    using C = PlayerKeyCommand;
    switch (action.command) {
    case C::none: restartHideTimer(); return false;
    case C::panel: return false;
    case C::back: onBack(); return true;
    case C::togglePlayPause: togglePlayPause(); return true;
    case C::play:
        deps_.playback->play();
        restartHideTimer();
        return true;
    case C::pause: deps_.playback->pause(); return true;
    case C::stop: deps_.playback->stopAndLeave(); return true;
    case C::seek: seekByKey(input, action.amount); return true;
    case C::channelStep:
        if (request && request->hooks.onChannelStep) {
            const auto step = request->hooks.onChannelStep;
            const int amount = action.amount;
            callPlaybackHook([step, amount] { return step(amount); }, QStringLiteral("onChannelStep"));
        } else if (!bars_.visible() && (input.key == Qt::Key_Up || input.key == Qt::Key_Down)) {
            revealControls(QStringLiteral("player-play"));
        }
        return true;
    case C::next: openNext(); return true;
    case C::previous: openPrevious(); return true;
    case C::digit:
        if (request && request->hooks.onDigit) {
            const auto onDigit = request->hooks.onDigit;
            const int digit = action.amount;
            callPlaybackHook([onDigit, digit] { return onDigit(digit); }, QStringLiteral("onDigit"));
        }
        return true;
    case C::lastChannel: openLastChannel(); return true;
    case C::options: openPanel(Panel::Options); return true;
    case C::toggleFullScreen:
        if (desktop())
            toggleWindowFullScreen();
        else
            leavePlayer();
        return true;
    case C::toggleMute:
        deps_.playback->toggleMute();
        showVolumeToast();
        return true;
    case C::volume:
        deps_.playback->setVolume(deps_.playback->volume() + (action.amount < 1 ? -5 : 5));
        showVolumeToast();
        return true;
    case C::left:
    case C::right:
    case C::up:
    case C::down: restartHideTimer(); return false;
    case C::cycleSubtitles: cycleSubtitles(); return true;
    case C::cycleAudio: cycleAudio(); return true;
    }
    return false;
}

void PlayerScreen::seekByKey(const KeyInput &input, int direction)
{
    const auto media = shownMedia();
    if (!media)
        return;
    if (isLiveWithoutCatchup(*media)) {
        if (!bars_.visible())
            revealControls(QStringLiteral("player-play"));
        return;
    }
    const qint64 stepSec = deps_.seekStepSec ? deps_.seekStepSec() : 10;
    const std::chrono::seconds delta = seekRepeat_.stepFor(input, std::chrono::seconds(stepSec));
    deps_.playback->seekBy(direction < 0 ? -Duration(delta) : Duration(delta));
    if (!bars_.visible()) {
        toasts_.raiseSeekStrip();
        emit changed();
    } else {
        restartHideTimer();
    }
}

void PlayerScreen::showVolumeToast()
{
    toasts_.raiseVolume();
    emit changed();
}

void PlayerScreen::showTrackToast(PlayerToastsPart::Track toast)
{
    toasts_.raiseTrack(std::move(toast));
    emit changed();
}

QString PlayerScreen::volumeToastIcon() const
{
    const int v = volume();
    if (!isStarted() || deps_.playback->muted() || v <= 0)
        return QStringLiteral("volumeOff");
    return v < 50 ? QStringLiteral("volumeDown") : QStringLiteral("volumeUp");
}

QString PlayerScreen::volumeToastText(L10nTexts *texts) const
{
    if (!texts || !isStarted())
        return {};
    const AppLocalizations &l = texts->localizations();
    if (deps_.playback->muted())
        return playerText(l, PlayerText::muted);
    return playerText(l, PlayerText::volume, isolateLtr(QString::number(volume()) + u'%'));
}

QString PlayerScreen::trackToastText(L10nTexts *texts) const
{
    const auto &toast = toasts_.track();
    if (!texts || !toast)
        return {};
    const AppLocalizations &l = texts->localizations();
    if (!toast->track)
        return playerText(l, PlayerText::subtitlesOff);
    return trackLabelInList(*toast->track, toast->list, l);
}

void PlayerScreen::cycleAudio()
{
    const PlayerTracks tracks = deps_.playback->tracks();
    if (!deps_.playback->currentRequest() || tracks.audio.isEmpty())
        return;
    qsizetype index = -1;
    for (qsizetype i = 0; i < tracks.audio.size(); ++i)
        if (tracks.selectedAudio && tracks.audio[i].id == *tracks.selectedAudio)
            index = i;
    const PlayerTrack &next = tracks.audio[(index + 1) % tracks.audio.size()];
    if (tracks.audio.size() > 1 || index < 0)
        deps_.playback->selectAudioTrack(next.id);
    showTrackToast({QStringLiteral("audioTrack"), next, tracks.audio});
}

void PlayerScreen::cycleSubtitles()
{
    if (!deps_.playback->currentRequest())
        return;
    // Off, the first track, the second, ..., the last, off again.
    const PlayerTracks tracks = deps_.playback->tracks();
    const std::optional<PlayerTrack> selected = selectedSubtitleTrack(tracks);
    const qsizetype index = selected ? tracks.subtitles.indexOf(*selected) : -1;
    if (index + 1 < tracks.subtitles.size()) {
        const PlayerTrack &next = tracks.subtitles[index + 1];
        deps_.playback->selectSubtitleTrack(next.id);
        showTrackToast({QStringLiteral("subtitles"), next, tracks.subtitles});
    } else {
        deps_.playback->selectSubtitleTrack(QStringLiteral("no"));
        showTrackToast({QStringLiteral("subtitlesOff"), std::nullopt, {}});
    }
}

// ---- texts --------------------------------------------------------------------------------

QString PlayerScreen::text(L10nTexts *texts, PlayerText id)
{
    return texts ? playerText(texts->localizations(), id) : QString();
}

QString PlayerScreen::positionText(qint64 ms)
{
    const qint64 total = std::max<qint64>(0, ms / 1000);
    const qint64 h = total / 3600, m = (total / 60) % 60, s = total % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

qreal PlayerScreen::seekFraction(qint64 positionMs, qint64 durationMs)
{
    if (durationMs <= 0)
        return 0;
    return std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
}

QString PlayerScreen::percentText(qint64 positionMs, qint64 durationMs)
{
    if (durationMs <= 0)
        return {};
    const int percent = int(std::lround(seekFraction(positionMs, durationMs) * 100));
    // Left-to-right isolate around the number and its sign.
    return QStringLiteral("\u2066%1%\u2069").arg(percent);
}

QString PlayerScreen::watchedText(L10nTexts *texts, qint64 positionMs, qint64 durationMs)
{
    QString percent = percentText(positionMs, durationMs);
    if (percent.isEmpty())
        percent = QStringLiteral("\u20660%\u2069");
    if (!texts)
        return percent;
    return playerText(texts->localizations(), PlayerText::watched, percent);
}

} // namespace torvel
