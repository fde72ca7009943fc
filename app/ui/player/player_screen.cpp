/*
 * Runs the player page: it turns the playback's news, keys and pointer moves into focus requests,
 * bar visibility, panels and calls back into the playback. start() collects the dependencies,
 * assembleParts() ties the parts to the shared facts, and then the page listens for snapshots, pin
 * changes and ended requests. lastState_, lastRequest_ and lastPinned_ hold what was handled
 * before, so that the handlers act on changes. Work that needs drawn items goes through later(),
 * which waits for a frame and is dropped once disposing() has ended the scope. Hook views built
 * from the current request are replaced when their builders change.
 */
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

const Provider<WindowChannel> &windowChannelProvider()
{
    static const Provider<WindowChannel> p("windowChannelProvider", [](ProviderRef &) {
        // The last owner's release only posts the deletion, so a channel let go from inside one of
        // its own signals outlives that call.
        return std::shared_ptr<WindowChannel>(new WindowChannel, [](WindowChannel *w) { w->deleteLater(); });
    });
    return p;
}

void leavePlayerPageOf(AppRouter &router, quint64 pageId)
{
    // A page with others above it is taken out from beneath them, since a pop would remove the top
    // page instead. Id 0 counts as the top page.
    if (pageId != 0 && pageId != router.topPageId()) {
        router.removeCoveredPage(pageId);
        return;
    }
    // With nothing below the player a pop is impossible, so the router goes home instead.
    if (router.canPop())
        router.pop();
    else
        router.go(QStringLiteral("/home"));
}

// ---- the screen ---------------------------------------------------------------------------

PlayerPage::PlayerPage(QObject *parent) : torvel::ScreenPage(parent) {}

// The teardown stops timers of this class: it runs before they go.
PlayerPage::~PlayerPage() { dispose(); }

// Reads the dependencies from the container and passes them to start(Deps), where the page really
// starts.
void PlayerPage::start()
{
    ProviderContainer *container = this->container();
    Deps d;
    d.playback = controllerPlayback(container->read(playerControllerProvider()));
    d.clock = container->read(engineClockProvider());
    d.window = container->read(windowChannelProvider());
    d.videoSlots = container->read(videoSlotRegistryProvider());
    d.subtitleStyle = container->read(subtitleStyleProvider());
    // Held weakly, so that these callbacks do not keep the store alive. Once it is gone they
    // answer with autoplay on and a step of 10 seconds. The settings are read at each call, so a
    // change counts at once.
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
    // The page number is read when the page leaves, not now; without one, 0 makes
    // leavePlayerPageOf() treat the page as the top one.
    d.leaveRoute = [this, router] {
        if (auto r = router.lock())
            leavePlayerPageOf(*r, pageNumber().value_or(0));
    };
    // The item can be gone by the time a call is asked for; the QPointer then gives a null window
    // rather than a dangling one.
    d.afterFrame = [page](std::function<void()> call) {
        afterWindowFrame(page ? page->window() : nullptr, std::move(call));
    };
    start(std::move(d));
}

void PlayerPage::later(std::function<void()> call)
{
    // The token is checked when the call runs, not when it is queued, so a call still waiting when
    // the page is disposed does nothing. Callers may therefore capture this.
    auto guarded = [alive = scope().token(), call = std::move(call)] {
        if (alive.alive())
            call();
    };
    // Without a frame callback the call waits for the next turn of the event loop; in neither
    // branch does this function run it directly.
    if (deps_.afterFrame)
        deps_.afterFrame(std::move(guarded));
    else
        QTimer::singleShot(0, std::move(guarded));
}

void PlayerPage::assembleParts()
{
    // The facts are set up before the bars, the shown item, the toasts and the notices, which all
    // follow them. Connections owned by the scope end with it in disposing().
    PlayerScreenPlayback *p = deps_.playback.get();
    TimerClock &clock = *deps_.clock;
    autoplayPart_.start(clock, [this] {
        if (!disposed())
            playNextNow();
    });
    facts_.setTexts(texts());
    facts_.follow(p, &autoplayPart_);
    bars_.follow(&facts_, &panels_, clock);
    scope().own(connect(&bars_, &PlayerBarsPart::hideDue, this, &PlayerPage::hideControls));
    // Bars that stop taking keys for any reason (the playback ends, a
    // prompt stands over them) hand a focus they hold to the video first.
    scope().own(connect(&bars_, &PlayerBarsPart::takingKeysEnds, this, [this] {
        if (focusOnControls())
            emit focusRequested(QStringLiteral("player-video"));
    }));
    shownItem_.follow(&facts_, &pieces_);
    controlsLayout_.follow(deps_.window.get(), &bars_, deps_.subtitleStyle);
    toasts_.follow(&facts_, &bars_, clock);
    notices_.follow(&facts_, clock);
    // A decoder's offer takes the focus once drawn, while it stands.
    scope().own(connect(&notices_, &PlayerNoticesPart::decoderOfferCame, this, [this, p] {
        // The notice is captured as it is now: if another has replaced it by the next frame, or a
        // panel has opened, this request is dropped.
        focusLater(QStringLiteral("player-notice-action"), [this, p, notice = p->decoderNotice()] {
            return p->decoderNotice() == notice && !panels_.anyOpen();
        });
    }));
    scope().own(connect(&facts_, &PlayerFacts::changed, this, &PlayerPage::changed));
    scope().own(connect(&facts_, &PlayerFacts::positionChanged, this, &PlayerPage::positionChanged));
    scope().own(connect(&panels_, &PlayerPanelsPart::changed, this, &PlayerPage::changed));
}

void PlayerPage::start(Deps deps)
{
    // A second start, a start after disposal and a start without a playback change nothing.
    // Further down the playback and the clock are used without null checks.
    if (isStarted() || disposed() || !deps.playback)
        return;
    deps_ = std::move(deps);
    if (!deps_.clock)
        deps_.clock = systemTimerClock();
    assembleParts();

    PlayerScreenPlayback *p = deps_.playback.get();
    // Taken before the connections, so that the first snapshot news is compared with the state the
    // page started in.
    lastRequest_ = p->currentRequest();
    lastState_ = p->snapshot().state;
    scope().own(connect(p, &PlayerScreenPlayback::snapshotChanged, this, &PlayerPage::onSnapshot));
    scope().own(connect(p, &PlayerScreenPlayback::pinSourcesChanged, this, &PlayerPage::onPinSourcesChanged));
    scope().own(connect(p, &PlayerScreenPlayback::endedRequestChanged, this, &PlayerPage::onEndedRequest));
    // The starting point for onPinSourcesChanged(): a prompt that already stands is not taken for
    // a new one, and focusInitial() sees to its focus.
    lastPinned_ = controlsPinned();
    refreshHookViews();
    focusInitial();
    // The focus is asked for again after the frame, when the items to take it have been drawn. The
    // full screen host is registered here too, and disposing() takes it back.
    later([this] {
        if (deps_.videoSlots && !deps_.videoSlots->isDisposed())
            deps_.videoSlots->addFullScreenHost(this, [this] { leavePlayerRoute(); });
        focusInitial();
        bars_.armHideTimer();
    });
    emit changed();
}

void PlayerPage::disposing()
{
    // Ends the connections and the alive token that later calls check.
    scope().dispose();
    // A page that never started has no parts to stop and no host to remove.
    if (!isStarted())
        return;
    // The parts hear no more news.
    facts_.stop();
    // The claim goes after the frame, so the host keeps the picture while the page goes.
    if (auto videoSlots = deps_.videoSlots) {
        // The page may be destroyed before the timer fires, so its address serves only as a key.
        // The registry is the timer's context, which drops the call if the registry goes first.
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
    bars_.stopHideTimer();
    toasts_.stop();
    notices_.stop();
    autoplayPart_.stop();
    controlsLayout_.follow(nullptr, nullptr, nullptr);
    // Full screen belongs to the player, so the window does not stay in it after the page has
    // gone.
    if (deps_.window && deps_.window->fullScreen())
        deps_.window->setFullScreen(false);
}

// ---- focus --------------------------------------------------------------------------------

void PlayerPage::setFocusArea(PlayerFocusArea::Area area) { focusArea_ = area; }

// The bars' own areas only: the video, a panel and a notice do not count.
bool PlayerPage::focusOnControls() const
{
    using A = PlayerFocusArea::Area;
    return focusArea_ == A::Play || focusArea_ == A::Options || focusArea_ == A::Seek || focusArea_ == A::Controls;
}

bool PlayerPage::focusOnNotice() const { return focusArea_ == PlayerFocusArea::Area::Notice; }

// Wider than focusOnControls(): a standing prompt, a playback that is down or a focused notice
// also engages the controls. onKey() uses it for Tab and passes it to the key mapping.
bool PlayerPage::controlsEngaged() const
{
    return bars_.engaged() || isPlaybackDown() || controlsPinned() || focusOnNotice();
}

// The condition is evaluated after the frame, just before the request, because the state can
// change between asking and drawing. An empty condition means the focus is asked for regardless.
void PlayerPage::focusLater(const QString &label, std::function<bool()> condition)
{
    later([this, label, condition = std::move(condition)] {
        if (!condition || condition())
            emit focusRequested(label);
    });
}

void PlayerPage::focusInitial()
{
    // What needs an answer comes first, then the play button if the bars show, and last the video.
    if (isPlaybackDown() || controlsPinned())
        emit focusRequested(QStringLiteral("player-state-action"));
    else if (bars_.visible())
        emit focusRequested(QStringLiteral("player-play"));
    else
        emit focusRequested(QStringLiteral("player-video"));
}

// By the next frame the prompt may be answered or a panel open, so both are checked again before
// the focus moves.
void PlayerPage::focusStateActionLater()
{
    focusLater(QStringLiteral("player-state-action"),
               [this] { return (isPlaybackDown() || controlsPinned()) && !panels_.anyOpen(); });
}

// ---- controls visibility ------------------------------------------------------------------

void PlayerPage::hideControls()
{
    if (disposed() || !isStarted() || !bars_.visible())
        return;
    // The video takes the focus from the controls, from nowhere and from a
    // panel just closed: the control a closing panel hands the focus to
    // takes it only after the next frame, and not once the controls hide.
    if (focusOnControls() || focusArea_ == PlayerFocusArea::Area::None ||
        (focusArea_ == PlayerFocusArea::Area::Panel && !panels_.anyOpen()))
        emit focusRequested(QStringLiteral("player-video"));
    // Until keyboard navigation starts again, onKey() reports the controls as not focused, even if
    // an area still holds the focus.
    keyboardNavigation_ = false;
    // Last, so that the video has been offered the focus while the bars still stand.
    bars_.hide();
}

// Shows the bars and starts their timer anew. An empty label leaves the focus where it is; a named
// control gets it after the frame, if the bars are still visible then.
void PlayerPage::revealControls(const QString &focusLabel)
{
    if (disposed() || !isStarted())
        return;
    bars_.reveal();
    bars_.armHideTimer();
    if (!focusLabel.isEmpty())
        focusLater(focusLabel, [this] { return bars_.visible(); });
}

void PlayerPage::restartHideTimer()
{
    if (bars_.visible())
        bars_.armHideTimer();
}

// Shows the bars without anyone having asked, as after a change of live channel. It keeps away
// while a panel, a prompt or a failure has the screen.
void PlayerPage::passiveReveal()
{
    if (panels_.anyOpen() || isPlaybackDown() || controlsPinned())
        return;
    bars_.revealPassively();
    bars_.armHideTimer();
}

void PlayerPage::onVideoTap()
{
    // Bars revealed passively count as hidden here: the first tap reveals them in full, and only
    // the next one hides them.
    if (!bars_.visible() || bars_.passive())
        revealControls();
    else
        hideControls();
}

void PlayerPage::onPointerHover()
{
    // Moving the pointer ends keyboard navigation, so the next key is mapped as if no control had
    // the focus.
    keyboardNavigation_ = false;
    if (!bars_.visible() || bars_.passive())
        revealControls();
    else
        restartHideTimer();
}

void PlayerPage::onSelect(bool elementFocused)
{
    // The focused element handles the key itself; all that remains is to keep the bars from hiding
    // meanwhile.
    if (elementFocused) {
        restartHideTimer();
        return;
    }
    // Select opens the channels if the request offers them, else it brings up the bars with the
    // play button focused.
    if (!canOpenPanel(QStringLiteral("channels")))
        revealControls(QStringLiteral("player-play"));
    else
        openPanel(Panel::Channels);
}

void PlayerPage::reportControlsHeights(qreal top, qreal bottom, qreal edge, qreal below)
{
    controlsLayout_.report(top, bottom, edge, below);
}

// ---- panels -------------------------------------------------------------------------------

bool PlayerPage::canOpenPanel(const QString &panel) const
{
    // The options need nothing from the request. The other panels exist only if the current
    // request's hooks carry a builder for them.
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

void PlayerPage::openPanel(Panel panel)
{
    // One panel at a time: an open one has to be closed first. The options pass canOpenPanel()
    // without a request, so the request is checked here as well.
    if (disposed() || !isStarted() || panels_.anyOpen() || panel == Panel::None ||
        !canOpenPanel(PlayerPanelsPart::name(panel)) || !deps_.playback->currentRequest())
        return;
    // The panel takes the focus before the bars hide as it opens: a bar's
    // button that kept it would hold it unseen (Qt refuses to make it
    // unfocusable, and the bars' end drops it to the page); its first row
    // takes it after the frame.
    emit focusRequested(QStringLiteral("player-panel"));
    bars_.hide();
    panels_.setOpen(panel);
    // The episodes view is built on opening and released on closing, unlike the channels view,
    // which refreshHookViews() keeps ready.
    if (panel == Panel::Episodes)
        buildEpisodesPanel();
    focusLater(QStringLiteral("player-panel"), [this] { return panels_.anyOpen(); });
}

void PlayerPage::closePanel()
{
    if (!panels_.anyOpen())
        return;
    // Read before the panel closes, as it decides which control gets the focus back: the options
    // or episodes button, and the play button after the channels.
    const Panel open = panels_.open();
    const QString target = open == Panel::Options    ? QStringLiteral("player-options")
                           : open == Panel::Episodes ? QStringLiteral("player-episodes")
                                                     : QStringLiteral("player-play");
    // The panel is marked closed before its episodes model is released.
    panels_.setOpen(Panel::None);
    optionsPanel_.backToMain();
    releaseEpisodesPanel();
    // With a prompt standing or the playback down the bars are not revealed; the state's action
    // gets the focus instead.
    if (!isPlaybackDown() && !controlsPinned())
        revealControls(target);
    else
        focusStateActionLater();
}

// ---- the controller's news ----------------------------------------------------------------

void PlayerPage::onSnapshot()
{
    if (disposed())
        return;
    // Runs before the check for an unchanged state, because a new request can bring other hooks
    // while the state stays the same.
    refreshHookViews();
    // lastRequest_ is replaced only by a real request, so after a gap without one the new media is
    // still compared with what played before. Moving to a different live channel without catch-up
    // shows the bars passively.
    if (const PlayRequestPtr current = deps_.playback->currentRequest()) {
        if (lastRequest_ && isLiveWithoutCatchup(current->media) && !lastRequest_->sameMedia(current->media))
            passiveReveal();
        lastRequest_ = current;
    }
    const PlayerState now = deps_.playback->snapshot().state;
    // Everything below answers a change of state; other snapshot news, such as a new position,
    // must not touch the focus or the timer.
    if (now == lastState_)
        return;
    const PlayerState before = lastState_;
    lastState_ = now;
    // The offer of the next episode holds only while the playback is ended; if it starts again by
    // any route, the countdown must not run on.
    if (autoplayOffered() && now != PlayerState::ended)
        cancelAutoplay();
    if (isPlaybackDown()) {
        bars_.stopHideTimer();
        focusStateActionLater();
    } else if (controlsPinned()) {
        // A prompt came with the move (the resume question after nothing played): its action takes the focus.
        bars_.stopHideTimer();
        focusStateActionLater();
    } else if (now == PlayerState::paused) {
        // revealControls() arms the hide timer, so it is stopped afterwards; in the other order
        // the bars would hide during the pause.
        revealControls();
        bars_.stopHideTimer();
    } else if ((before == PlayerState::error || before == PlayerState::idle) && !panels_.anyOpen()) {
        // After an error or idle state the action that held the focus goes away, so the play
        // button takes over.
        revealControls(QStringLiteral("player-play"));
    } else {
        bars_.armHideTimer();
    }
}

// Compares each shown view with the builder in the current request's hooks and rebuilds those that
// differ. Without a request the hooks are empty, which clears the views.
void PlayerPage::refreshHookViews()
{
    const PlayRequestPtr request = deps_.playback->currentRequest();
    const PlaybackHooks hooks = request ? request->hooks : PlaybackHooks{};
    // The old models go after the page has let their views go.
    ShownHookView oldInfo;
    ShownHookView oldAuxiliary;
    ShownHookView oldPanel;
    ShownHookView oldOverlay;
    // Each result has its own variable: joined directly with ||, the first change would keep the
    // remaining views from being refreshed.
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

void PlayerPage::showPieces()
{
    // The parts take the new pieces while the old models still stand.
    pieces_.show({{controlsInfo_.source, controlsInfo_.model.get()},
                  {auxiliary_.source, auxiliary_.model.get()},
                  {channelsPanel_.source, channelsPanel_.model.get()},
                  {overlay_.source, overlay_.model.get()},
                  {episodesPanel_.source, episodesPanel_.model.get()}});
    // Tells the page to switch views. The callers that replaced models hold the old ones in
    // locals, which are destroyed when they return.
    emit hookViewsChanged();
}

void PlayerPage::buildEpisodesPanel()
{
    const PlayRequestPtr request = deps_.playback->currentRequest();
    ShownHookView old;
    // Cleared first, so that refreshHookView() compares against an empty builder and builds the
    // panel anew even for the same request.
    episodesPanel_ = {};
    refreshHookView(episodesPanel_, old, request ? request->hooks.episodesPanelBuilder : HookViewBuilder{},
                    QStringLiteral("episodesPanelBuilder"));
    showPieces();
}

void PlayerPage::releaseEpisodesPanel()
{
    // Nothing was built, so the pieces stay as they are and no signal goes out. Closing the
    // options or the channels usually ends here.
    if (!episodesPanel_.model && !episodesPanel_.builder)
        return;
    // The model goes after the page has let its view go.
    episodesPanel_ = {};
    showPieces();
}

bool PlayerPage::refreshHookView(ShownHookView &shown, ShownHookView &old, const HookViewBuilder &builder,
                                 const QString &name)
{
    // The same builder keeps its view and model, so frequent snapshots do not rebuild what is on
    // screen. True is returned only after a replacement.
    if (shown.builder == builder)
        return false;
    // The old view moves to the caller, who decides when its model dies; destroying it here would
    // pull it from under a view still drawn.
    old = std::move(shown);
    // A hook's view may keep the handle longer than the page lives; after disposal both of its
    // calls do nothing.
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
    // A parentless object handed to QML can be claimed by the engine's garbage collector. The
    // model belongs to the C++ side, so that is ruled out explicitly.
    if (view.model)
        QQmlEngine::setObjectOwnership(view.model.get(), QQmlEngine::CppOwnership);
    // release() gives up the pointer without destroying the model, and the shown entry owns it
    // from here.
    shown = {builder, view.source, {view.model.release(), {}}};
    return true;
}

void PlayerPage::onPinSourcesChanged()
{
    if (disposed())
        return;
    // Only the edges matter. When a pin comes, the timer stops, an open panel closes and the
    // prompt's action gets the focus; when it goes, the bars return with the play button, unless
    // the playback is down.
    const bool pinned = controlsPinned();
    if (pinned && !lastPinned_) {
        bars_.stopHideTimer();
        if (panels_.setOpen(Panel::None)) {
            optionsPanel_.backToMain();
            releaseEpisodesPanel();
        }
        focusStateActionLater();
    } else if (!pinned && lastPinned_ && !isPlaybackDown()) {
        revealControls(QStringLiteral("player-play"));
    }
    lastPinned_ = pinned;
}

void PlayerPage::onEndedRequest()
{
    if (disposed())
        return;
    const PlayRequestPtr ended = deps_.playback->endedRequest();
    // An offer needs an ended episode whose hooks name a next one, and the playback must still be
    // ended.
    if (ended && ended->media->kind == MediaKind::episode && ended->hooks.next &&
        deps_.playback->snapshot().state == PlayerState::ended)
        startAutoplayOffer(ended);
}

// ---- next episode -------------------------------------------------------------------------

void PlayerPage::startAutoplayOffer(const PlayRequestPtr &request)
{
    if (!request->hooks.next)
        return;
    const bool autoplayNext = deps_.autoplayNext ? deps_.autoplayNext() : true;
    autoplayPart_.offer(*request->hooks.next, autoplayNext);
    // The offer counts as a pin already dealt with, so the next pin news does not run the steps
    // for a new one again.
    lastPinned_ = true;
    bars_.stopHideTimer();
    focusStateActionLater();
}

void PlayerPage::playNextNow()
{
    if (!autoplayPart_.current())
        return;
    // Copied, because cancelAutoplay() ends the offer this item is read from. The offer goes
    // before the hook opens the next episode, so it cannot fire a second time.
    const HookItem next = autoplayPart_.current()->next;
    cancelAutoplay();
    callPlaybackHook(next.open, QStringLiteral("next.open"));
}

void PlayerPage::cancelAutoplay(bool refocus)
{
    // Without an offer nothing is touched, so callers need not check first.
    if (!autoplayPart_.cancel())
        return;
    // Set by hand, since the offer's end is handled here; another pin may still stand.
    lastPinned_ = controlsPinned();
    // onBack() asks for this so that the focus lands on the play button; when playback moves on,
    // onSnapshot() places the focus itself.
    if (refocus)
        revealControls(QStringLiteral("player-play"));
}

// ---- back and leaving ---------------------------------------------------------------------

void PlayerPage::onBack()
{
    // Each press undoes one layer, the innermost first: a page within the options, the panel, a
    // prompt, the window's full screen, then the bars. Only when none of these is left does the
    // page leave, so the order of the checks is the behaviour.
    if (disposed() || !isStarted())
        return;
    if (panels_.open() == Panel::Options && optionsPanel_.closePage())
        return;
    if (panels_.anyOpen()) {
        closePanel();
        return;
    }
    // No prompt is shown while the playback is down, so the three prompt checks are skipped and
    // Back goes on towards leaving.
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
    // Bars revealed passively were not asked for, so Back leaves at once instead of spending a
    // press on hiding them.
    if (down || !bars_.visible() || bars_.passive()) {
        leavePlayer();
        return;
    }
    hideControls();
}

// Ends full screen and tells the playback to leave. Taking the page off the router is left to
// leavePlayerRoute(), the callback registered with the full screen host.
void PlayerPage::leavePlayer()
{
    if (disposed() || !isStarted())
        return;
    if (windowFullScreen())
        deps_.window->setFullScreen(false);
    deps_.playback->leavePlayerPage();
}

void PlayerPage::leavePlayerRoute()
{
    if (deps_.leaveRoute)
        deps_.leaveRoute();
}

void PlayerPage::toggleWindowFullScreen()
{
    // The window is null until the page starts, so this also covers a call that comes too early.
    if (!deps_.window)
        return;
    deps_.window->setFullScreen(!deps_.window->fullScreen());
    restartHideTimer();
}

// ---- actions ------------------------------------------------------------------------------

void PlayerPage::togglePlayPause()
{
    if (!isStarted())
        return;
    deps_.playback->togglePlayPause();
    restartHideTimer();
}

void PlayerPage::openPrevious()
{
    const PlayRequestPtr r = isStarted() ? deps_.playback->currentRequest() : nullptr;
    if (r && r->hooks.previous)
        callPlaybackHook(r->hooks.previous->open, QStringLiteral("previous.open"));
}

void PlayerPage::openNext()
{
    const PlayRequestPtr r = isStarted() ? deps_.playback->currentRequest() : nullptr;
    if (r && r->hooks.next)
        callPlaybackHook(r->hooks.next->open, QStringLiteral("next.open"));
}

void PlayerPage::openLastChannel()
{
    const PlayRequestPtr r = isStarted() ? deps_.playback->currentRequest() : nullptr;
    if (r && r->hooks.onLastChannel)
        callPlaybackHook(r->hooks.onLastChannel, QStringLiteral("onLastChannel"));
}

// Seeks to the place of the pointer along a bar of the given width. Without a known, positive
// duration there is nothing to seek in.
void PlayerPage::seekToPointer(qreal x, qreal width)
{
    if (!isStarted() || width <= 0)
        return;
    const auto duration = deps_.playback->snapshot().duration;
    if (!duration || duration->count() <= 0)
        return;
    emit focusRequested(QStringLiteral("player-seek"));
    restartHideTimer();
    // A drag can run past either end of the bar, hence the clamp. With x 300 on a width of 1200
    // the fraction is 0.25, and a duration count of 3600000 gives 900000.
    const double fraction = std::clamp(x / width, 0.0, 1.0);
    deps_.playback->seekTo(Duration(std::llround(double(duration->count()) * fraction)));
}

// ---- keys ---------------------------------------------------------------------------------

bool PlayerPage::handleKey(int key, int modifiers, bool repeat)
{
    return onKey({.key = key,
                  .physical = 0,
                  .phase = repeat ? KeyPhase::repeat : KeyPhase::down,
                  .modifiers = Qt::KeyboardModifiers(modifiers)});
}

void PlayerPage::keyReleased(int key) { onKey({.key = key, .physical = 0, .phase = KeyPhase::up, .modifiers = {}}); }

// Returns whether the key was used up; false lets it travel on, for instance to move the focus or
// to reach an open panel.
bool PlayerPage::onKey(const KeyInput &input)
{
    if (disposed() || !isStarted())
        return false;
    if (input.phase == KeyPhase::up) {
        // Letting go of a seek key ends the run of repeats, so the next press starts from the
        // first step again. Releases are not consumed.
        if (isSeekKey(input.key))
            seekRepeat_.reset();
        return false;
    }
    // Done before the situation is built, so this same Tab already counts as keyboard navigation.
    if (desktop() && input.key == Qt::Key_Tab && controlsEngaged())
        keyboardNavigation_ = true;
    const bool pinnedOrDown = isPlaybackDown() || controlsPinned();
    const PlayerKeySituation situation{
        .panelOpen = panels_.anyOpen(),
        .formFactor = deps_.formFactor,
        .controlsFocused = keyboardNavigation_ && (focusOnControls() || pinnedOrDown || focusOnNotice()),
        .controlsEngaged = controlsEngaged(),
        .seekFocused = focusArea_ == PlayerFocusArea::Area::Seek,
    };
    const PlayerKeyAction action = mapKeyToPlayerAction(input, situation);
    const PlayRequestPtr request = deps_.playback->currentRequest();
    using C = PlayerKeyCommand;
    switch (action.command) {
    // A key without a command still shows that someone is there, so the bars stay longer.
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
            // The hook is copied into the call, so the call does not depend on the request staying
            // current while it runs.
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
        // Away from the desktop there is no window to toggle, so the same key leaves the player.
        if (desktop())
            toggleWindowFullScreen();
        else
            leavePlayer();
        return true;
    case C::toggleMute: toasts_.toggleMute(); return true;
    // Only the sign of the amount counts; the volume moves by 5 either way.
    case C::volume: toasts_.stepVolume(action.amount < 1 ? -5 : 5); return true;
    case C::left:
    case C::right:
    case C::up:
    // The arrows are left unconsumed so that they can move the focus, while the bars' timer starts
    // over.
    case C::down: restartHideTimer(); return false;
    case C::cycleSubtitles: toasts_.cycleSubtitles(); return true;
    case C::cycleAudio: toasts_.cycleAudio(); return true;
    }
    return false;
}

void PlayerPage::seekByKey(const KeyInput &input, int direction)
{
    const auto media = facts_.shownMedia();
    if (!media)
        return;
    // Live media without catch-up cannot be sought, so the key only brings up the bars if they are
    // hidden.
    if (isLiveWithoutCatchup(*media)) {
        if (!bars_.visible())
            revealControls(QStringLiteral("player-play"));
        return;
    }
    const qint64 stepSec = deps_.seekStepSec ? deps_.seekStepSec() : 10;
    // The step comes from the setting and from how long the key has been repeating, and the
    // direction adds the sign: a 10-second step to the left seeks by -10 seconds.
    const std::chrono::seconds delta = seekRepeat_.stepFor(input, std::chrono::seconds(stepSec));
    deps_.playback->seekBy(direction < 0 ? -Duration(delta) : Duration(delta));
    // Seeking with hidden bars raises only the seek strip, so the picture stays free.
    if (!bars_.visible())
        toasts_.raiseSeekStrip();
    else
        restartHideTimer();
}

// ---- texts --------------------------------------------------------------------------------

QString PlayerPage::text(L10nTexts *texts, PlayerText id)
{
    return texts ? playerText(texts->localizations(), id) : QString();
}

QString PlayerPage::positionText(qint64 ms)
{
    // Whole seconds, rounded down, with negatives as 0. 3725000 ms is 3725 seconds and gives
    // 1:02:05; 65000 ms gives 1:05.
    const qint64 total = std::max<qint64>(0, ms / 1000);
    const qint64 h = total / 3600, m = (total / 60) % 60, s = total % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

qreal PlayerPage::seekFraction(qint64 positionMs, qint64 durationMs)
{
    // An unknown duration reads as no progress, which also avoids a division by zero. A position
    // past the end counts as 1.
    if (durationMs <= 0)
        return 0;
    return std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
}

QString PlayerPage::percentText(qint64 positionMs, qint64 durationMs)
{
    // Empty rather than 0%, so that a caller can tell an unknown duration from the very start.
    if (durationMs <= 0)
        return {};
    // Rounded to the nearest: 754000 of 3600000 is 0.209 and gives 21.
    const int percent = int(std::lround(seekFraction(positionMs, durationMs) * 100));
    // Left-to-right isolate around the number and its sign.
    return QStringLiteral("\u2066%1%\u2069").arg(percent);
}

QString PlayerPage::watchedText(L10nTexts *texts, qint64 positionMs, qint64 durationMs)
{
    QString percent = percentText(positionMs, durationMs);
    // The sentence needs a number, so an unknown duration reads as 0% here.
    if (percent.isEmpty())
        percent = QStringLiteral("\u20660%\u2069");
    // Without localizations the bare percentage stands in for the sentence.
    if (!texts)
        return percent;
    return playerText(texts->localizations(), PlayerText::watched, percent);
}

} // namespace torvel
