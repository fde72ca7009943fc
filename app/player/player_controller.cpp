/*
 * Drives one player engine on behalf of the screens and publishes a snapshot made of the engine's
 * state and its own. open, stop, answerResume and reopenRebuilt wait for their turn on chain_,
 * while pause, seeking, tracks and volume act at once. current_ is the request in hand; engine
 * snapshots are compared with it before they count as its progress or its end. Since the
 * controller may be disposed during a wait, coroutines ask a scope token before they touch members
 * again. A check run after frames stops playback that nothing on screen shows any longer.
 */
#include "player/player_controller.h"

#include "data/value_support.h"
#include "frame/async/run_later.h"
#include "frame/log.h"
#include "player/open_options.h"
#include "player/player_log.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace torvel {

namespace {

// The shown position may lie up to 1.5 s from the seek target, on either side, and still count as
// arrived.
constexpr Duration kSeekTolerance = std::chrono::microseconds(1500000);
constexpr int kSeekMismatchLimit = 9; // the tenth far position clears the target
// openEngine drops a start at or below this, and retry carries a position over only when it lies
// above it.
constexpr Duration kMinimumStart = std::chrono::seconds(1);
constexpr std::chrono::milliseconds kSleepAnswerWait = std::chrono::seconds(60);
constexpr std::chrono::milliseconds kRebuildMerge{700};

// Idle, ended and error are left out. open relies on this to play an item afresh after it ended or
// failed, and onEngineSnapshot to know that the item really got going.
bool isActiveState(PlayerState s)
{
    return s == PlayerState::opening || s == PlayerState::buffering || s == PlayerState::playing ||
           s == PlayerState::paused;
}

template <typename T>
T setting(const SettingsStore *store, Setting<T> s, T fallback)
{
    return store ? readSettingOrFallback<T>(*store, s.descriptor(), fallback) : fallback;
}

std::optional<QSize> firstDisplaySize()
{
    // A program without a QGuiApplication has no screens to ask, so the size stays unknown.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return std::nullopt;
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return std::nullopt;
    return screens.first()->size();
}

// Turns an engine position into the one shown. A catch-up stream can start inside its programme,
// so its offset is added: 20 s in the engine with an offset of 600 s shows as 620 s. The result is
// not below zero.
Duration shownPosition(Duration enginePosition, const PlayableMedia &media)
{
    const Duration offset = media->catchupBase ? (*media->catchupBase)->offset : Duration(0);
    return std::max(enginePosition + offset, Duration(0));
}

// What the open of an item needs to know of its playlist; a lookup that fails
// counts as none.
struct PlaylistFacts {
    std::optional<int> maxConnections;
    QStringList secrets; // with the login's, masked whatever the secrets lookup gave
    std::optional<StreamLogin> login;
};

QCoro::Task<PlaylistFacts> playlistFactsFlow(PlayerController::MaxConnectionsLookup maxConnections,
                                             PlayerController::PlaylistSecretsLookup playlistSecrets,
                                             PlayerController::StreamLoginLookup streamLogin, PlayableMedia media)
{
    // The lookups run one after another, each in a try block of its own, so one that fails leaves
    // the answers of the others standing.
    PlaylistFacts facts;
    if (!media->drm && maxConnections) {
        try {
            auto lookup = maxConnections(media->playlistId);
            facts.maxConnections = co_await lookup;
        } catch (...) {
            facts.maxConnections.reset();
        }
    }
    if (playlistSecrets) {
        try {
            auto lookup = playlistSecrets(media->playlistId);
            facts.secrets = co_await lookup;
        } catch (...) {
            facts.secrets.clear(); // the pattern rules still apply
        }
    }
    if (streamLogin) {
        try {
            auto lookup = streamLogin(media->playlistId);
            facts.login = co_await lookup;
        } catch (...) {
            facts.login.reset(); // the address plays as it is
        }
    }
    if (facts.login)
        facts.secrets << facts.login->username << facts.login->password;
    co_return facts;
}

// Where the user stopped watching a film or an episode last time; none for
// an item that does not resume from history.
QCoro::Task<std::optional<HistoryEntry>> savedPlaceFlow(std::shared_ptr<HistoryRecorder> history, PlayableMedia media)
{
    std::optional<HistoryEntry> saved;
    // An item that brings its own resume position needs no lookup; resumeDecisionFor uses that
    // position instead of the history.
    if (isResumable(media) && !media->resumePosition && history) {
        auto lookup = history->lookup(media->playlistId, media->kind, media->itemKey.text());
        saved = co_await lookup;
    }
    co_return saved;
}

// Stores the audio output chosen; a store that fails keeps the choice for the
// session only (the next start reads the old one).
QCoro::Task<void> storeAudioOutputFlow(std::shared_ptr<SettingsStore> store, AudioOutput output)
{
    if (!store)
        co_return;
    try {
        co_await store->write(settings::audioOutput, output);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[engine] settings: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        logLine(QStringLiteral("[engine] settings: audioOutput not written"));
    }
}

// The rebuilt item of a catch-up seek; none when the hook failed (the
// failure is reported).
QCoro::Task<std::optional<PlayableMedia>>
seekRebuildFlow(std::function<QCoro::Task<std::optional<PlayableMedia>>(PlayableMedia, Duration)> hook,
                PlayableMedia from, Duration target)
{
    // The call and the wait are both inside the try, so a hook that throws at once and one whose
    // task fails later end in the same report.
    try {
        auto answer = hook(std::move(from), target);
        std::optional<PlayableMedia> rebuilt = co_await answer;
        co_return rebuilt;
    } catch (...) {
        reportPlaybackHookFailure(QStringLiteral("onSeekRebuild"), std::current_exception());
    }
    co_return std::nullopt;
}

// How the push of the player page ended: closed again, or failed.
struct PlayerPageEnd {
    std::exception_ptr failure; // none: the page has been closed
};

// Completes when the pushed player page has been closed again.
QCoro::Task<PlayerPageEnd> playerPageFlow(PlayerController::PlayerPageOpener opener)
{
    PlayerPageEnd end;
    try {
        auto page = opener();
        co_await page;
    } catch (...) {
        // The failure is handed back as a value, which lets followPlayerPage put its flags right
        // first and write the log line afterwards.
        end.failure = std::current_exception();
    }
    co_return end;
}

} // namespace

QString PlayerSnapshot::toString() const
{
    QString s = QStringLiteral("PlayerSnapshot(") + enumText(state) + QStringLiteral(", ") +
                (media ? value::text((*media)->title) : QStringLiteral("null")) + QStringLiteral(", ") +
                durationText(position) + QStringLiteral(" / ") +
                (duration ? durationText(*duration) : QStringLiteral("null"));
    if (fullScreen)
        s += QStringLiteral(", full screen");
    if (failure)
        s += QStringLiteral(", ") + failure->toString();
    return s + QLatin1Char(')');
}

std::optional<PlayerTrack> selectedSubtitleTrack(const PlayerTracks &tracks)
{
    // The id "no" means that subtitles are switched off, so no track is looked for.
    if (!tracks.selectedSubtitle || *tracks.selectedSubtitle == QLatin1String("no"))
        return std::nullopt;
    for (const PlayerTrack &t : tracks.subtitles)
        if (t.id == *tracks.selectedSubtitle)
            return t;
    // A selected id that the list does not hold, for instance before the lists have arrived, also
    // gives none.
    return std::nullopt;
}

// Members are initialised in the order of their declaration, so clock_ has to be declared before
// tracker_, which is built with it. Without a clock the system one is used, and without a history
// a recorder that is disabled.
PlayerController::PlayerController(Dependencies deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)), engine_(deps_.engine),
      clock_(deps_.clock ? deps_.clock : systemTimerClock()),
      tracker_(deps_.history ? deps_.history : std::make_shared<DisabledHistoryRecorder>(), clock_)
{
    sleepTimer_ = std::make_unique<SleepTimer>(clock_, [this] { sleepExpired(); });
    sleepStopTimer_ = clock_->createTimer(false);
    // No answer in time counts as a no: playback stops and the player page is left.
    connect(sleepStopTimer_.get(), &ClockTimer::timeout, this, [this] { resolveSleepPrompt(false); });
    rebuildTimer_ = clock_->createTimer(false);
    connect(rebuildTimer_.get(), &ClockTimer::timeout, this, [this] { rebuild(); });
    if (!deps_.videoSlots)
        deps_.videoSlots = std::make_shared<VideoSlotRegistry>();
    // Must come after the registry default above, because the lambda copies the pointer to the
    // registry as it is now.
    if (!deps_.afterNextFrame)
        deps_.afterNextFrame = [registry = deps_.videoSlots](std::function<void()> call) {
            registry->afterNextFrame(std::move(call));
        };
    scope_.own(connect(engine_.get(), &PlayerEngine::snapshotChanged, this,
                       [this](const PlayerEngineSnapshot &s) { onEngineSnapshot(s); }));
    // The saved place stays as it is: the tracker waits for playback to reach
    // the asked start before it writes anything.
    scope_.own(connect(engine_.get(), &PlayerEngine::startPositionUnavailable, this, [this](const PlayableMedia &m) {
        if (!scope_.disposed() && current_ && current_->media == m)
            assign(extraNotice_, std::optional(PlayerExtraNotice::startPositionUnavailable),
                   &PlayerController::extraNoticeChanged);
    }));
    scope_.own(connect(deps_.videoSlots.get(), &VideoSlotRegistry::changed, this, [this] { presenceReaction(); }));
    if (deps_.pictureInPicture)
        scope_.own(connect(deps_.pictureInPicture.get(), &PictureInPictureService::activeChanged, this,
                           [this] { presenceReaction(); }));
    // The engine and the transport keep these hooks; they carry the token.
    const ScreenScope::Token alive = scope_.token();
    engine_->setBackgroundStopHandler([this, alive] { return stopVia(alive); });
    engine_->setOpenOptionsProvider(
        [this, alive](const PlayableMedia &media) { return alive.alive() ? buildOpenOptions(media) : OptionList{}; });
    // The token returned here is what dispose hands back to remove this handler again.
    if (deps_.transport)
        transportToken_ = deps_.transport->setHandler([this, alive](TransportAction a) {
            if (alive.alive())
                handleKeyAction(a);
        });
    scope_.own(
        connect(engine_->backend(), &MediaBackend::event, this, [this](const BackendEvent &e) { onBackendEvent(e); }));
    audioOutput_ = setting(deps_.settings.get(), settings::audioOutput, AudioOutput::normal);
    publishSnapshot();
}

// dispose may have run before; a second call returns at once.
PlayerController::~PlayerController() { dispose(); }

// ---- the chain ---------------------------------------------------------------

QCoro::Task<OpenResult> PlayerController::open(PlayRequestPtr request, PlayerPresentation presentation)
{
    // Lets an open that waited for its turn see that a newer one was asked for. If A and B are
    // opened while the chain is busy, they hold 1 and 2; A then finds the count at 2 and gives way
    // without touching the engine.
    const int generation = ++openGeneration_;
    // Kept in a member so that the wish survives an open that gives way. If a waiting open asks
    // for full screen and a newer one says keep, the newer item is still shown in full screen. The
    // open that goes ahead takes the wish and resets it to keep.
    if (presentation != PlayerPresentation::keep)
        pendingPresentation_ = presentation;
    const ScreenScope::Token alive = scope_.token();
    auto pass = co_await chain_.enter();
    if (!alive.alive() || generation != openGeneration_)
        co_return OpenResult::opened;
    const PlayerPresentation shown = std::exchange(pendingPresentation_, PlayerPresentation::keep);
    const PlayableMedia &media = request->media;

    // A standing resume question counts as active although the engine was stopped for it;
    // otherwise opening the same item again would ask anew.
    const bool active = isActiveState(engine_->snapshot().state) || promptRequest_ != nullptr;
    // The same stream is already in hand, so only the request object is exchanged and its new
    // hooks apply while playback goes on undisturbed.
    if (!media->drm && current_ && active && current_->sameMedia(media)) {
        current_ = request;
        // answerResume compares the two pointers, so the prompt has to follow current_ or its
        // answer would be dropped.
        if (promptRequest_)
            promptRequest_ = request;
        tracker_.takeOver(request);
        publishSnapshot();
        co_await applyPresentation(shown);
        co_return OpenResult::alreadyPlaying;
    }

    cancelRebuild();
    // Has to run while current_ still names the old item and before endReported_ is set for the
    // new one, since reportEnd reads both.
    co_await reportEnd(PlaybackEnd::stopped);
    if (!alive.alive())
        co_return OpenResult::opened;
    assign(endedRequest_, PlayRequestPtr(), &PlayerController::endedRequestChanged);
    current_ = request;
    clearSeekTarget();
    clearPrompt();
    // Until the engine has shown the new item in an active state, an ended or error snapshot is
    // not taken as its end.
    activeSeen_ = false;
    endReported_ = media->drm; // a DRM-marked item never reports an end
    applyOpenSettings(media);

    auto lookups = playlistFactsFlow(deps_.maxConnections, deps_.playlistSecrets, deps_.streamLogin, media);
    PlaylistFacts facts = co_await lookups;
    if (!alive.alive())
        co_return OpenResult::opened;
    // Kept as members because openEngine needs them again later, after a resume answer or a
    // catch-up rebuild, without asking the lookups a second time.
    maxConnections_ = facts.maxConnections;
    streamLogin_ = std::move(facts.login);
    // The outgoing scope is kept until the next open replaces it, so the old item's secrets are
    // still held while the new item starts.
    previousSecretScope_ = std::move(secretScope_);
    secretScope_ = std::make_unique<PlaybackSecretScope>(std::move(facts.secrets));
    // Set before the waits that follow. Otherwise presenceCheck could find an item whose page is
    // still to come, take it for abandoned and stop it.
    if (shown == PlayerPresentation::fullScreen)
        awaitingPlayerPage_ = true;

    OpenResult result = OpenResult::opened;
    // A DRM-marked item skips the history and the resume question; the engine's answer to the open
    // decides the result.
    if (media->drm) {
        co_await applyPresentation(shown);
        if (!alive.alive())
            co_return OpenResult::opened;
        result = co_await openEngine(request, std::nullopt);
    } else {
        auto lookup = savedPlaceFlow(deps_.history, media);
        const std::optional<HistoryEntry> saved = co_await lookup;
        if (!alive.alive())
            co_return OpenResult::opened;
        const ResumeDecision decision = resumeDecisionFor(media, saved);
        if (const auto *ask = std::get_if<ResumeAsk>(&decision)) {
            // Nothing plays while the question stands. publishSnapshot meanwhile shows the item as
            // opening, and answerResume later opens it in the engine.
            co_await engine_->stop();
            if (!alive.alive())
                co_return OpenResult::opened;
            promptRequest_ = request;
            assign(resumePrompt_, std::optional(ResumePrompt{ask->position, media->title}),
                   &PlayerController::resumePromptChanged);
            publishSnapshot();
            co_await applyPresentation(shown);
            if (alive.alive())
                presenceReaction();
            co_return OpenResult::opened;
        }
        co_await applyPresentation(shown);
        if (!alive.alive())
            co_return OpenResult::opened;
        result = co_await openEngine(request, std::get<ResumeStartAt>(decision).position);
    }
    if (alive.alive())
        presenceReaction();
    co_return result;
}

QCoro::Task<OpenResult> PlayerController::openEngine(PlayRequestPtr request, std::optional<Duration> start)
{
    // Very short starts are dropped and playback begins at the beginning. This also takes care of
    // negative values from reopenRebuilt: a target of 590 s in a stream whose offset is 600 s
    // gives -10 s.
    if (start && *start <= kMinimumStart)
        start.reset();
    // The tracker is told first, because snapshots of the new item can arrive while the engine is
    // still opening it.
    tracker_.begin(request, start);
    const ScreenScope::Token alive = scope_.token();
    const EngineOpenResult answer = co_await engine_->open(request->media, maxConnections_, start, streamLogin_);
    // Only the local answer is used here, as the members may no longer be touched.
    if (!alive.alive())
        co_return answer == EngineOpenResult::refusedDrm ? OpenResult::refusedDrm : OpenResult::opened;
    reapplyVolume();
    publishSnapshot();
    co_return answer == EngineOpenResult::refusedDrm ? OpenResult::refusedDrm : OpenResult::opened;
}

QCoro::Task<void> PlayerController::reportEnd(PlaybackEnd end)
{
    if (endReported_ || !current_)
        co_return;
    // Set before the wait, so a second call that comes during it, such as a stop right after a
    // failure, does not report the same end twice.
    endReported_ = true;
    const PlayRequestPtr request = current_;
    const ScreenScope::Token alive = scope_.token();
    co_await tracker_.finish(end == PlaybackEnd::completed);
    // Another item may have been opened while the tracker finished. endedRequest_ is set only if
    // the completed request is still the current one, so a late end cannot show up over the next
    // item.
    if (alive.alive() && end == PlaybackEnd::completed && current_ == request)
        assign(endedRequest_, request, &PlayerController::endedRequestChanged);
}

QCoro::Task<void> PlayerController::stop()
{
    // Done before waiting for the chain, so that no sleep or rebuild timer set earlier fires while
    // the stop waits for its turn.
    if (!scope_.disposed()) {
        sleepTimer_->cancel();
        clearSleepEnded();
        cancelRebuild();
    }
    const ScreenScope::Token alive = scope_.token();
    auto pass = co_await chain_.enter();
    if (!alive.alive())
        co_return;
    // Comes before current_ is cleared, because reportEnd does nothing without a current request.
    co_await reportEnd(PlaybackEnd::stopped);
    if (!alive.alive())
        co_return;
    assign(endedRequest_, PlayRequestPtr(), &PlayerController::endedRequestChanged);
    current_.reset();
    clearSeekTarget();
    clearPrompt();
    co_await engine_->stop();
    if (alive.alive())
        publishSnapshot();
}

QCoro::Task<void> PlayerController::answerResume(bool resume)
{
    const ScreenScope::Token alive = scope_.token();
    auto pass = co_await chain_.enter();
    // While this waited for its turn, another answer may have used up the question or another open
    // may have replaced the item. The answer is then dropped.
    if (!alive.alive() || !promptRequest_ || !resumePrompt_ || promptRequest_ != current_)
        co_return;
    // Both values are copied out first, because clearPrompt empties the members they come from.
    const PlayRequestPtr request = promptRequest_;
    const Duration position = resumePrompt_->position;
    clearPrompt();
    // Left empty when the user declines, which starts the item at the beginning.
    std::optional<Duration> start;
    if (resume)
        start = position;
    co_await openEngine(request, start);
    if (alive.alive())
        presenceReaction();
}

// ---- resume and per-open settings ----------------------------------------------

ResumeDecision PlayerController::resumeDecisionFor(const PlayableMedia &media,
                                                   const std::optional<HistoryEntry> &saved) const
{
    const bool resumable = isResumable(media);
    if (resumable && !media->resumePosition) {
        std::optional<Duration> position, duration;
        if (saved && saved->positionMs)
            position = std::chrono::milliseconds(*saved->positionMs);
        // A saved length below 1 ms says nothing, so the item's own length hint takes its place.
        if (saved && saved->durationMs && *saved->durationMs >= 1)
            duration = std::chrono::milliseconds(*saved->durationMs);
        else
            duration = media->durationHint;
        return decideResume(false, setting(deps_.settings.get(), settings::resumeMode, ResumeMode::ask), std::nullopt,
                            position, duration);
    }
    // An item that cannot resume, or that names its own position, is decided without the user's
    // resume setting and without the history.
    return decideResume(!resumable, ResumeMode::never, media->resumePosition, std::nullopt, std::nullopt);
}

void PlayerController::applyOpenSettings(const PlayableMedia &media)
{
    // Choices made by hand belong to one opened item, so tracks and speed start afresh and the
    // picture mode comes from the settings. Volume and mute are left alone and carry over.
    // reopenRebuilt does not pass through here, so a catch-up seek keeps the user's choices.
    audioOverride_.reset();
    subtitleOverride_.reset();
    lastSubtitleVisibility_.reset();
    assign(tracks_, PlayerTracks{}, &PlayerController::tracksChanged);
    assign(speed_, 1.0, &PlayerController::speedChanged);
    const auto aspectSetting = isLiveWithoutCatchup(media) ? settings::aspectLive : settings::aspectVod;
    assign(aspect_, setting(deps_.settings.get(), aspectSetting, AspectMode::fit), &PlayerController::aspectChanged);
    assign(audioOutput_, setting(deps_.settings.get(), settings::audioOutput, AudioOutput::normal),
           &PlayerController::audioOutputChanged);
    if (deps_.subtitleStyle)
        deps_.subtitleStyle->setValue(
            {subtitleFitFor(aspect_), setting(deps_.settings.get(), settings::subSize, SubSize::medium),
             setting(deps_.settings.get(), settings::subBackground, SubBackground::translucent)});
}

// Called through the provider given to the engine in the constructor, when the engine wants the
// options for an open.
OptionList PlayerController::buildOpenOptions(const PlayableMedia &media)
{
    OpenOptionInputs in;
    // open and reopenRebuilt set current_ before they call the engine, so for them this holds. It
    // tells that the overrides and track lists handed over here belong to the media being opened.
    in.sameItem = current_ && current_->sameMedia(media);
    in.audioOverride = audioOverride_;
    in.subtitleOverride = subtitleOverride_;
    in.currentSubtitles = tracks_.subtitles;
    in.speed = speed_;
    in.aspect = aspect_;
    const SettingsStore *store = deps_.settings.get();
    in.audioLang = setting(store, settings::audioLang, QString());
    in.subLang = setting(store, settings::subLang, QString());
    in.subsDefaultOn = setting(store, settings::subsDefaultOn, false);
    in.audioOutput = setting(store, settings::audioOutput, AudioOutput::normal);
    in.firstDisplay = firstDisplaySize();
    // The namespace is needed: inside the class the plain name finds this member function, not the
    // free one.
    OptionList options = torvel::buildOpenOptions(media, in);
    // What this open sends is what the player now shows.
    lastSubtitleVisibility_ = optionValue(options, QStringLiteral("sub-visibility"));
    return options;
}

void PlayerController::clearSeekTarget()
{
    seekTarget_.reset();
    seekMismatches_ = 0;
}

void PlayerController::clearPrompt()
{
    promptRequest_.reset();
    assign(resumePrompt_, std::optional<ResumePrompt>(), &PlayerController::resumePromptChanged);
}

// ---- operations that act at once -----------------------------------------------

QCoro::Task<void> PlayerController::play()
{
    if (!scope_.disposed())
        co_await engine_->play();
}

QCoro::Task<void> PlayerController::pause()
{
    if (!scope_.disposed())
        co_await engine_->pause();
}

QCoro::Task<void> PlayerController::togglePlayPause()
{
    // Asks the engine itself, since snapshot_ says opening while a resume question is up.
    if (engine_->snapshot().state == PlayerState::playing)
        co_await pause();
    else
        co_await play();
}

void PlayerController::handleKeyAction(TransportAction action)
{
    if (scope_.disposed() || !current_)
        return;
    const qint64 stepSec = setting(deps_.settings.get(), settings::seekStepSec, qint64(10));
    const Duration step = std::chrono::seconds(stepSec);
    switch (action) {
    // A QCoro task starts running when it is called, and letting go of the returned object does
    // not stop it. The actions below therefore run on their own, and stop still waits for its turn
    // on the chain.
    case TransportAction::playPause: togglePlayPause(); break;
    case TransportAction::play: play(); break;
    case TransportAction::pause: pause(); break;
    case TransportAction::stop: stop(); break;
    case TransportAction::next:
        if (current_->hooks.next)
            callPlaybackHook(current_->hooks.next->open, QStringLiteral("next.open"));
        break;
    case TransportAction::previous:
        if (current_->hooks.previous)
            callPlaybackHook(current_->hooks.previous->open, QStringLiteral("previous.open"));
        break;
    case TransportAction::fastForward: seekBy(step); break;
    case TransportAction::rewind: seekBy(-step); break;
    }
}

QCoro::Task<void> PlayerController::seekBy(Duration amount)
{
    // Counts from the target still being sought, so quick presses add up: three steps of 10 s from
    // 100 s aim at 110, 120 and 130 s even while the engine still reports 100 s.
    const Duration from = seekTarget_ ? *seekTarget_ : snapshot_.position;
    co_await seekTo(from + amount);
}

QCoro::Task<void> PlayerController::seekTo(Duration target)
{
    if (scope_.disposed() || !current_ || isLiveWithoutCatchup(current_->media) || (promptRequest_ && resumePrompt_))
        co_return;
    // The target is kept between zero and the known length: with 3600 s, a wish for 3605 s becomes
    // 3600 s. With no length known, or a length of zero, only the lower bound applies.
    target = std::max(target, Duration(0));
    if (snapshot_.duration && snapshot_.duration->count() > 0 && *snapshot_.duration < target)
        target = *snapshot_.duration;
    // Published before the stream moves, so the shown position jumps at once. The target then
    // covers the engine's position until onEngineSnapshot clears it.
    seekTarget_ = target;
    seekMismatches_ = 0;
    publishSnapshot();
    if (current_->media->catchupBase)
        scheduleRebuild(target); // a catch-up stream is rebuilt around the target
    else
        co_await engine_->seek(target);
}

void PlayerController::replaceHooks(PlaybackHooks hooks)
{
    if (!current_)
        return;
    // Noted before current_ is replaced. Requests are const, so new hooks need a new object, and a
    // standing prompt has to point to that same object for answerResume to accept it.
    const bool prompt = promptRequest_ == current_;
    current_ = makePlayRequest(current_->media, std::move(hooks));
    if (prompt)
        promptRequest_ = current_;
    tracker_.takeOver(current_);
    publishSnapshot();
}

// ---- sleep timer ---------------------------------------------------------------------

void PlayerController::setSleepTimer(int minutes)
{
    if (scope_.disposed())
        return;
    // A new timer also withdraws a sleep prompt that is still up, together with the timer that
    // would stop playback for lack of an answer.
    clearSleepEnded();
    sleepTimer_->start(minutes);
}

void PlayerController::clearSleepEnded()
{
    sleepStopTimer_->stop();
    assign(sleepEnded_, false, &PlayerController::sleepEndedChanged);
}

void PlayerController::sleepExpired()
{
    if (scope_.disposed() || !current_)
        return;
    if (!isLiveWithoutCatchup(current_->media))
        pause(); // runs on its own; a live stream goes on playing
    assign(sleepEnded_, true, &PlayerController::sleepEndedChanged);
    sleepStopTimer_->start(kSleepAnswerWait);
}

QCoro::Task<void> PlayerController::resolveSleepPrompt(bool continueWatching)
{
    // The user's answer and the timer both end here. Whichever comes first clears sleepEnded_, and
    // the other then returns without effect.
    if (scope_.disposed() || !sleepEnded_)
        co_return;
    clearSleepEnded();
    if (continueWatching) {
        // A live stream was not paused when the sleep timer ran out, so it needs no restart.
        if (current_ && !isLiveWithoutCatchup(current_->media))
            co_await play();
        co_return;
    }
    const ScreenScope::Token alive = scope_.token();
    co_await stop();
    if (alive.alive())
        co_await leavePlayerPage();
}

// ---- catch-up seek rebuild ---------------------------------------------------------

void PlayerController::scheduleRebuild(Duration target)
{
    rebuildTarget_ = target;
    rebuildTimer_->start(kRebuildMerge); // restarts: the last seek of a burst wins
}

void PlayerController::cancelRebuild()
{
    // A rebuild already running finishes and then finds the item changed.
    rebuildTimer_->stop();
    rebuildTarget_.reset();
    rebuildAgain_ = false;
}

QCoro::Task<void> PlayerController::rebuild()
{
    const ScreenScope::Token alive = scope_.token();
    for (;;) {
        if (!alive.alive())
            co_return;
        // Only one rebuild runs at a time. When the timer fires during one, its target stays in
        // rebuildTarget_ and the running loop is asked for another round. A seek to 900 s during
        // the rebuild for 300 s is thus served next, from the stream then playing.
        if (rebuilding_) {
            rebuildAgain_ = true;
            co_return;
        }
        const PlayRequestPtr request = current_;
        const std::optional<Duration> target = rebuildTarget_;
        if (!request || !target || !request->media->catchupBase)
            co_return;
        // Emptied before the wait, so a value found here afterwards comes from a newer seek.
        rebuildTarget_.reset();
        const auto hook = request->hooks.onSeekRebuild;
        // Without a hook the stream cannot be rebuilt, so the target is given up and the shown
        // position falls back to the engine's.
        if (!hook) {
            clearSeekTarget();
            publishSnapshot();
            co_return;
        }
        rebuilding_ = true;
        const PlayableMedia from = request->media;
        auto answer = seekRebuildFlow(hook, from, *target);
        const std::optional<PlayableMedia> rebuilt = co_await answer;
        if (!alive.alive())
            co_return;
        // An exception is held back until rebuilding_ has been reset. If it left the function
        // earlier, the flag would stay set and every later rebuild would return without doing
        // anything.
        std::exception_ptr escaped;
        try {
            // An answer for an item that is no longer playing is dropped.
            if (current_ && current_->media == from) {
                // An answer without a catch-up window is no use either, as reopenRebuilt needs its
                // offset to work out the start.
                if (rebuilt && (*rebuilt)->catchupBase) {
                    co_await reopenRebuilt(from, *rebuilt, *target);
                } else {
                    clearSeekTarget();
                    assign(extraNotice_, std::optional(PlayerExtraNotice::seekFailed),
                           &PlayerController::extraNoticeChanged);
                    publishSnapshot();
                }
            }
        } catch (...) {
            escaped = std::current_exception();
        }
        // reopenRebuilt waits too, so the controller may have been disposed since the last check.
        if (!alive.alive())
            co_return;
        rebuilding_ = false;
        bool again = false;
        if (rebuildAgain_) {
            rebuildAgain_ = false;
            again = rebuildTarget_.has_value();
        }
        if (escaped)
            writePlayerLog(QStringLiteral("[engine] seek rebuild: ") + failureText(escaped));
        if (!again)
            co_return;
    }
}

QCoro::Task<void> PlayerController::reopenRebuilt(PlayableMedia from, PlayableMedia rebuilt, Duration target)
{
    const ScreenScope::Token alive = scope_.token();
    auto pass = co_await chain_.enter();
    // An open or a stop may have had its turn on the chain first. The rebuilt stream is then no
    // longer wanted.
    if (!alive.alive() || !current_ || !(current_->media == from))
        co_return;
    // The replaced request reports no end: the same programme goes on.
    const PlayRequestPtr request = makePlayRequest(rebuilt, current_->hooks);
    current_ = request;
    // Reset so that an ended or error state left from the replaced stream is not taken for the end
    // of the new one.
    activeSeen_ = false;
    // The target counts from the start of the programme, the engine from the start of the stream.
    // A target of 1800 s in a stream with an offset of 1790 s starts at 10 s.
    const Duration start = target - (*rebuilt->catchupBase)->offset;
    co_await openEngine(request, start); // 1 s or less starts at the beginning
}

// ---- tracks, volume and mute -----------------------------------------------------

QCoro::Task<bool> PlayerController::writeProperty(QString name, QString value)
{
    // False stands for a refused write, an exception and a backend without property access alike,
    // so callers have a single failure case to handle.
    MediaBackend *backend = engine_->backend();
    if (backend == nullptr || backend->propertyAccess() == nullptr)
        co_return false;
    try {
        co_return co_await backend->setEngineProperty(std::move(name), std::move(value));
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> PlayerController::readProperty(QString name)
{
    MediaBackend *backend = engine_->backend();
    if (backend == nullptr || backend->propertyAccess() == nullptr)
        co_return std::nullopt;
    try {
        co_return co_await backend->getEngineProperty(std::move(name));
    } catch (...) {
        // A failed read gives none, and callers then leave what they show unchanged.
        co_return std::nullopt;
    }
}

QCoro::Task<void> PlayerController::selectAudioTrack(QString id)
{
    if (scope_.disposed() || !current_ || !engine_->backend()->hasPlayer())
        co_return;
    // The choice is remembered as an override, so a track list that arrives later does not turn it
    // back, and it is handed over again when the item is reopened. The lists show it before the
    // engine has answered.
    audioOverride_ = id;
    PlayerTracks t = tracks_;
    t.selectedAudio = id;
    assign(tracks_, std::move(t), &PlayerController::tracksChanged);
    const ScreenScope::Token alive = scope_.token();
    auto write = writeProperty(QStringLiteral("aid"), id);
    if (co_await write || !alive.alive())
        co_return;
    // Refused: the lists show the track the engine kept.
    const auto kept = co_await readProperty(QStringLiteral("aid"));
    // If the user picked another track during the waits, the override no longer equals this id.
    // The newer choice stands and the value read back is dropped.
    if (!alive.alive() || !kept || audioOverride_ != id)
        co_return;
    audioOverride_ = *kept;
    PlayerTracks back = tracks_;
    back.selectedAudio = *kept;
    assign(tracks_, std::move(back), &PlayerController::tracksChanged);
}

QCoro::Task<void> PlayerController::selectSubtitleTrack(QString id)
{
    if (scope_.disposed() || !current_ || !engine_->backend()->hasPlayer())
        co_return;
    subtitleOverride_ = id;
    PlayerTracks t = tracks_;
    t.selectedSubtitle = id;
    // The visibility follows the track just chosen, from these lists.
    const auto track = selectedSubtitleTrack(t);
    // sub-visibility switches the engine's own subtitle drawing: on for bitmap tracks, off for
    // text tracks and when none is selected.
    const bool bitmap = track && isBitmapSubtitleCodec(track->codec);
    const QString visibility = bitmap ? QStringLiteral("yes") : QStringLiteral("no");
    assign(tracks_, std::move(t), &PlayerController::tracksChanged);
    const ScreenScope::Token alive = scope_.token();
    auto write = writeProperty(QStringLiteral("sid"), id);
    // After a refusal the engine keeps its old track, so the lists go back to it and the
    // visibility is left as it was.
    if (!co_await write && alive.alive()) {
        const auto kept = co_await readProperty(QStringLiteral("sid"));
        if (!alive.alive() || !kept || subtitleOverride_ != id)
            co_return;
        subtitleOverride_ = *kept;
        PlayerTracks back = tracks_;
        back.selectedSubtitle = *kept;
        assign(tracks_, std::move(back), &PlayerController::tracksChanged);
        co_return;
    }
    if (!alive.alive())
        co_return;
    lastSubtitleVisibility_ = visibility; // written always after a choice
    // The track is selected all the same; the notice only tells the user about bitmap subtitles in
    // performance mode.
    if (bitmap && engine_->mode() == DecoderMode::performance)
        assign(extraNotice_, std::optional(PlayerExtraNotice::bitmapSubsInPerformance),
               &PlayerController::extraNoticeChanged);
    co_await writeProperty(QStringLiteral("sub-visibility"), visibility);
}

QCoro::Task<void> PlayerController::setVolume(int value)
{
    if (scope_.disposed() || !engine_->backend()->hasPlayer())
        co_return;
    // The step methods rely on this bound: volumeUp at 98 asks for 103 and sets 100.
    value = std::clamp(value, 0, 100);
    assign(volume_, value, &PlayerController::volumeChanged);
    co_await writeProperty(QStringLiteral("volume"), QString::number(value));
}

QCoro::Task<void> PlayerController::toggleMute()
{
    if (scope_.disposed() || !engine_->backend()->hasPlayer())
        co_return;
    assign(muted_, !muted_, &PlayerController::mutedChanged);
    co_await writeProperty(QStringLiteral("mute"), muted_ ? QStringLiteral("yes") : QStringLiteral("no"));
}

QCoro::Task<void> PlayerController::volumeUp() { return setVolume(volume_ + 5); }

QCoro::Task<void> PlayerController::volumeDown() { return setVolume(volume_ - 5); }

QCoro::Task<void> PlayerController::setAudioOutput(AudioOutput output)
{
    if (scope_.disposed())
        co_return;
    assign(audioOutput_, output, &PlayerController::audioOutputChanged);
    const ScreenScope::Token alive = scope_.token();
    // Stored before the engine is told, so the choice does not depend on a running player:
    // buildOpenOptions reads it from the settings at the next open.
    auto stored = storeAudioOutputFlow(deps_.settings, output);
    co_await stored;
    if (!alive.alive() || !engine_->backend()->hasPlayer())
        co_return;
    co_await writeProperty(QStringLiteral("audio-channels"),
                           output == AudioOutput::stereo ? QStringLiteral("stereo") : QStringLiteral("auto-safe"));
}

QCoro::Task<void> PlayerController::setAspectMode(AspectMode mode)
{
    if (scope_.disposed())
        co_return;
    showAspect(mode);
    if (!engine_->backend()->hasPlayer())
        co_return;
    const ScreenScope::Token alive = scope_.token();
    OptionList writes = pictureFitOptions(mode);
    writes.append({QStringLiteral("video-aspect-override"), videoAspectOverride(mode, firstDisplaySize())});
    bool refused = false;
    for (const auto &[name, value] : writes) {
        // The write stands to the left of the "or", so it runs even when an earlier one was
        // refused; the other way round, one refusal would skip all remaining writes.
        refused = !co_await writeProperty(name, value) || refused;
        if (!alive.alive())
            co_return;
    }
    if (!refused)
        co_return;
    // Refused: the panel shows how the engine lays the picture out now.
    PictureFitValues shown;
    // Each property is paired with the field it fills, and pictureModeOf then works out a mode
    // from the four values together.
    for (auto [name, field] :
         {std::pair{u"keepaspect", &PictureFitValues::keepAspect}, std::pair{u"panscan", &PictureFitValues::panscan},
          std::pair{u"video-unscaled", &PictureFitValues::unscaled},
          std::pair{u"video-aspect-override", &PictureFitValues::aspectOverride}}) {
        shown.*field = co_await readProperty(QString::fromUtf16(name));
        if (!alive.alive())
            co_return;
    }
    const std::optional<AspectMode> engineMode = pictureModeOf(shown);
    // The shown mode stays when the values fit no known mode or when the user has chosen another
    // one meanwhile.
    if (!engineMode || aspect_ != mode)
        co_return;
    showAspect(*engineMode);
}

void PlayerController::showAspect(AspectMode mode)
{
    assign(aspect_, mode, &PlayerController::aspectChanged);
    if (!deps_.subtitleStyle)
        return;
    // Read, changed and written back whole, so the size and the background of the subtitles are
    // kept.
    SubtitleStyle style = deps_.subtitleStyle->value();
    style.fit = subtitleFitFor(mode);
    deps_.subtitleStyle->setValue(style);
}

QCoro::Task<void> PlayerController::setSpeed(double speed)
{
    // The finite check must come before the clamp: comparisons with NaN are false, so std::clamp
    // would hand NaN on unchanged.
    if (scope_.disposed() || !current_ || isLiveWithoutCatchup(current_->media) || !std::isfinite(speed))
        co_return;
    speed = std::clamp(speed, 0.25, 4.0);
    assign(speed_, speed, &PlayerController::speedChanged);
    if (!engine_->backend()->hasPlayer())
        co_return;
    const ScreenScope::Token alive = scope_.token();
    auto write = writeProperty(QStringLiteral("speed"), formatSpeed(speed));
    if (co_await write || !alive.alive())
        co_return;
    const auto kept = co_await readProperty(QStringLiteral("speed"));
    // Comparing the doubles exactly is right here, as speed_ was set from this very value; a
    // difference means that a newer choice was made.
    if (!alive.alive() || !kept || speed_ != speed)
        co_return;
    bool ok = false;
    const double engineSpeed = kept->toDouble(&ok);
    // The engine answers with text. If it does not read as a finite number, the speed chosen stays
    // on show.
    if (ok && std::isfinite(engineSpeed))
        assign(speed_, engineSpeed, &PlayerController::speedChanged);
}

QCoro::Task<void> PlayerController::retry()
{
    if (scope_.disposed() || !current_)
        co_return;
    PlayableMedia media = current_->media;
    // A film or an episode goes on from where it stopped, even past its own
    // resume position: that one is older than what was just watched.
    const Duration at = snapshot_.position;
    // An item with a resume position of 600 s that stopped at 1500 s is opened again with 1500 s,
    // and since it then carries a position, savedPlaceFlow skips the history. DRM-marked and
    // catch-up items go back in unchanged.
    if (!media->drm && !media->catchupBase && (media->kind == MediaKind::movie || media->kind == MediaKind::episode) &&
        at > kMinimumStart)
        media = copyWith(media, {.resumePosition = std::optional<Micros>(at)});
    co_await open(makePlayRequest(std::move(media), current_->hooks));
}

void PlayerController::clearExtraNotice()
{
    if (scope_.disposed())
        return;
    assign(extraNotice_, std::optional<PlayerExtraNotice>(), &PlayerController::extraNoticeChanged);
}

QCoro::Task<void> PlayerController::applyDecoderModeChange()
{
    if (scope_.disposed())
        co_return;
    co_await engine_->acceptStepDown();
}

QCoro::Task<StreamStats> PlayerController::readStreamStats()
{
    StreamProperties properties;
    const ScreenScope::Token alive = scope_.token();
    // Without an item or a player the map stays empty, and the statistics rest on the engine's
    // decoder mode and picture size. A property that cannot be read goes in as none.
    if (!scope_.disposed() && current_ && engine_->backend()->hasPlayer()) {
        for (const QString &name : streamInfoProperties()) {
            auto read = readProperty(name);
            std::optional<QString> value = co_await read;
            if (!alive.alive())
                co_return StreamStats{};
            properties.insert(name, std::move(value));
        }
    }
    const DecoderMode mode = engine_->mode();
    const PlayerEngineSnapshot s = engine_->snapshot();
    co_return parseStreamStats(properties, mode, s.videoHeight, s.videoWidth);
}

void PlayerController::onBackendEvent(const BackendEvent &event)
{
    // Only track lists of the present backend generation count; a late list from an earlier one
    // would overwrite the tracks now shown.
    if (scope_.disposed() || event.type != BackendEvent::Type::tracks ||
        event.generation != engine_->backend()->generation())
        return;
    PlayerTracks t;
    t.audio = event.audioTracks;
    t.subtitles = event.subtitleTracks;
    // The user's choice comes first, then the id in the event, then the one shown before. An event
    // without an id therefore does not clear the selection.
    t.selectedAudio = audioOverride_ ? audioOverride_ : event.audioId ? event.audioId : tracks_.selectedAudio;
    t.selectedSubtitle = subtitleOverride_  ? subtitleOverride_
                         : event.subtitleId ? event.subtitleId
                                            : tracks_.selectedSubtitle;
    assign(tracks_, std::move(t), &PlayerController::tracksChanged);
    subtitleVisibilityStep();
}

void PlayerController::subtitleVisibilityStep()
{
    if (!engine_->backend()->hasPlayer())
        return;
    const auto track = selectedSubtitleTrack(tracks_);
    const QString text = track && isBitmapSubtitleCodec(track->codec) ? QStringLiteral("yes") : QStringLiteral("no");
    // Track lists can come more than once, so the property is written only when its value changes.
    // buildOpenOptions sets the first value to compare with.
    if (lastSubtitleVisibility_ == text)
        return;
    lastSubtitleVisibility_ = text;
    writeProperty(QStringLiteral("sub-visibility"), text); // runs on its own
}

void PlayerController::reapplyVolume()
{
    MediaBackend *backend = engine_->backend();
    // Called with every engine snapshot, but it acts once for each backend generation, as a new
    // player does not know the volume chosen earlier. A volume of 100 and sound on are taken as
    // the starting values and not sent.
    if (backend == nullptr || !backend->hasPlayer() || backend->generation() == volumeGeneration_)
        return;
    volumeGeneration_ = backend->generation();
    if (volume_ != 100)
        writeProperty(QStringLiteral("volume"), QString::number(volume_)); // runs on its own
    if (muted_)
        writeProperty(QStringLiteral("mute"), QStringLiteral("yes"));
}

// ---- snapshots --------------------------------------------------------------------

bool PlayerController::isOurs(const PlayerEngineSnapshot &s) const
{
    // Compares streams and not request objects: the engine knows only the media, and replaceHooks
    // may have exchanged the request meanwhile.
    return current_ && s.media && current_->sameMedia(*s.media);
}

void PlayerController::onEngineSnapshot(const PlayerEngineSnapshot &s)
{
    if (scope_.disposed())
        return;
    reapplyVolume();
    const bool ours = isOurs(s);
    // Only a position that has moved is judged. Snapshots sent for other reasons would otherwise
    // use up the mismatch count before the seek had a chance to land.
    if (s.position != lastEnginePosition_) {
        lastEnginePosition_ = s.position;
        // A pending or running rebuild keeps the target until the new stream plays.
        const bool rebuildPending = rebuildTimer_->isActive() || rebuilding_;
        if (seekTarget_ && current_ && !rebuildPending) {
            const Duration shown = shownPosition(s.position, current_->media);
            // For a target of 600 s, a shown 598.6 s is 1.4 s away and counts as arrived, while
            // 100 s counts as a mismatch. The limit on mismatches keeps a seek that never lands
            // from holding the shown position for good.
            const Duration gap = shown > *seekTarget_ ? shown - *seekTarget_ : *seekTarget_ - shown;
            if (gap <= kSeekTolerance || ++seekMismatches_ > kSeekMismatchLimit)
                clearSeekTarget();
        }
    }
    if (ours)
        tracker_.onEngineSnapshot(s);
    if (ours && isActiveState(s.state))
        activeSeen_ = true;
    publishSnapshot();
    // Without activeSeen_, an ended or error state left from the run before could be reported as
    // the end of the item just opened.
    if (ours && activeSeen_ && (s.state == PlayerState::ended || s.state == PlayerState::error)) {
        clearSeekTarget();
        reportEnd(s.state == PlayerState::ended ? PlaybackEnd::completed : PlaybackEnd::failed); // runs on its own
    }
}

void PlayerController::publishSnapshot()
{
    if (scope_.disposed())
        return;
    const PlayerEngineSnapshot &e = engine_->snapshot();
    PlayerSnapshot s;
    s.fullScreen = deps_.videoSlots->hasFullScreenHost();
    // The engine is stopped during the question, so its state is not used here; the item shows as
    // opening, with its length hint.
    if (promptRequest_ && resumePrompt_) {
        s.state = PlayerState::opening;
        s.media = promptRequest_->media;
        s.duration = promptRequest_->media->durationHint;
    } else {
        s.state = e.state;
        // In idle the snapshot names no item. Otherwise current_ goes first, because open sets it
        // before the engine has been given the new item.
        if (e.state != PlayerState::idle)
            s.media = current_ ? std::optional(current_->media) : e.media;
        if (seekTarget_)
            s.position = *seekTarget_;
        else if (s.media)
            s.position = shownPosition(e.position, *s.media);
        if (s.media) {
            const PlayableMedia &m = *s.media;
            // A catch-up item shows the length of its programme, which matches the position with
            // the offset added. Items that are neither catch-up nor film nor episode get no
            // length.
            if (m->catchupBase)
                s.duration = (*m->catchupBase)->programmeDuration;
            else if (m->kind == MediaKind::movie || m->kind == MediaKind::episode)
                // The provider's length is better than the player's guess of one.
                s.duration = e.durationEstimated && m->durationHint ? m->durationHint : e.duration;
        }
        if (e.state == PlayerState::error)
            s.failure = e.failure;
    }
    assign(snapshot_, std::move(s), &PlayerController::snapshotChanged);
    keepAwakeStep();
}

void PlayerController::keepAwakeStep()
{
    const PlayerState st = snapshot_.state;
    // A paused item does not hold the screen awake.
    const bool on = st == PlayerState::opening || st == PlayerState::buffering || st == PlayerState::playing;
    if (on == keepAwakeOn_)
        return;
    keepAwakeOn_ = on;
    if (!deps_.wakeLock)
        return;
    auto lock = deps_.wakeLock;
    // Lock and flag are parameters, not captures: parameters are copied into the coroutine's
    // frame, while captures would vanish with the lambda object at the end of this statement,
    // possibly before the task is done.
    [](std::shared_ptr<ScreenWakeLock> lock, bool on) -> QCoro::Task<void> {
        try {
            if (on)
                co_await lock->switchOn();
            else
                co_await lock->switchOff();
        } catch (...) {
            // The screen may dim; playback goes on.
        }
    }(lock, on);
}

// ---- presence -------------------------------------------------------------------------

void PlayerController::presenceReaction()
{
    if (scope_.disposed())
        return;
    if (deps_.videoSlots->hasFullScreenHost()) {
        // The page has arrived, so it is no longer waited for. If leaving was asked for while the
        // push was still under way, there was no page to close then, and it is closed now.
        awaitingPlayerPage_ = false;
        pagePushInFlight_ = false;
        if (leavePending_) {
            leavePending_ = false;
            deps_.videoSlots->leaveNewestFullScreenHost();
        }
    }
    publishSnapshot();
    schedulePresenceCheck();
}

void PlayerController::schedulePresenceCheck()
{
    // One check at a time is enough; further changes before the next frame are seen by the one
    // already waiting.
    if (scope_.disposed() || presenceCheckScheduled_)
        return;
    presenceCheckScheduled_ = true;
    const ScreenScope::Token alive = scope_.token();
    deps_.afterNextFrame([this, alive] {
        if (alive.alive())
            presenceCheck();
    });
}

void PlayerController::presenceCheck()
{
    presenceCheckScheduled_ = false;
    if (scope_.disposed())
        return;
    const bool pip = deps_.pictureInPicture && deps_.pictureInPicture->isActive();
    // Playback is abandoned when no page is expected, neither a full-screen host nor an active
    // slot nor picture-in-picture shows it, and something is still loaded.
    const bool orphaned = !awaitingPlayerPage_ && !deps_.videoSlots->hasFullScreenHost() &&
                          !deps_.videoSlots->hasActiveSlot() && !pip && snapshot_.state != PlayerState::idle;
    if (!orphaned) {
        orphanSeenOnce_ = false;
        return;
    }
    // Two checks in a row must agree before playback stops. When the video moves from one page to
    // another, there may be a moment without any host, and a single check would stop it there.
    if (!orphanSeenOnce_) {
        orphanSeenOnce_ = true;
        schedulePresenceCheck();
        return;
    }
    orphanSeenOnce_ = false;
    stop(); // runs on the chain
}

QCoro::Task<void> PlayerController::leavePlayerPage()
{
    if (scope_.disposed())
        co_return;
    awaitingPlayerPage_ = false;
    // A page already there is closed at once. One still being pushed cannot be closed yet, so the
    // wish is noted for presenceReaction.
    if (deps_.videoSlots->hasFullScreenHost())
        deps_.videoSlots->leaveNewestFullScreenHost();
    else if (pagePushInFlight_)
        leavePending_ = true;
    presenceReaction();
}

QCoro::Task<void> PlayerController::openPlayerRoute()
{
    // Asking for the page again takes back an earlier wish to leave it.
    leavePending_ = false;
    if (scope_.disposed() || deps_.videoSlots->hasFullScreenHost()) {
        awaitingPlayerPage_ = false;
        co_return;
    }
    // A push is already on its way and will bring the page; a second one would stack another on
    // top.
    if (awaitingPlayerPage_ && pagePushInFlight_)
        co_return;
    awaitingPlayerPage_ = true;
    pagePushInFlight_ = true;
    const int count = ++pagePushCount_;
    // Both flags are taken back when there is nothing to open the page with. If
    // awaitingPlayerPage_ stayed set, presenceCheck would no longer stop abandoned playback.
    if (!deps_.openPlayerPage) {
        pagePushInFlight_ = false;
        awaitingPlayerPage_ = false;
        co_return;
    }
    // The push completes when the page has been closed again; until then
    // the open goes on.
    followPlayerPage(count); // runs on its own
}

QCoro::Task<void> PlayerController::followPlayerPage(int pushCount)
{
    const ScreenScope::Token alive = scope_.token();
    auto page = playerPageFlow(deps_.openPlayerPage);
    const PlayerPageEnd end = co_await page;
    const std::exception_ptr failure = end.failure;
    if (!failure) {
        if (alive.alive())
            pagePushCompleted(pushCount);
        co_return;
    }
    if (alive.alive()) {
        pagePushInFlight_ = false;
        awaitingPlayerPage_ = false;
        // No page will come now, so the presence check decides whether anything else still shows
        // the item.
        presenceReaction();
    }
    // Logged even when the controller is gone, as the line needs no member.
    writePlayerLog(QStringLiteral("[engine] player page: ") + redactPlayerText(failureText(failure)));
}

QCoro::Task<void> PlayerController::stopVia(ScreenScope::Token alive)
{
    // The engine's handler may call this late. The token, passed by value, is asked before any
    // member is used.
    if (alive.alive())
        co_await stop();
}

void PlayerController::pagePushCompleted(int pushCount)
{
    // If push 1 reports its closing after push 2 has begun, the count is 2 and the report is
    // ignored, so the flags of push 2 stay set.
    if (scope_.disposed() || pushCount != pagePushCount_)
        return;
    pagePushInFlight_ = false;
    leavePending_ = false;
    awaitingPlayerPage_ = false;
    presenceReaction();
}

QCoro::Task<void> PlayerController::applyPresentation(PlayerPresentation presentation)
{
    switch (presentation) {
    case PlayerPresentation::fullScreen: co_await openPlayerRoute(); break;
    case PlayerPresentation::preview: co_await leavePlayerPage(); break;
    case PlayerPresentation::keep: break;
    }
}

// ---- the end ---------------------------------------------------------------------------

void PlayerController::dispose()
{
    if (scope_.disposed())
        return;
    // Goes first, so that the tokens are dead and the connections cut before the parts are taken
    // down and no callback meets a half-dismantled controller.
    scope_.dispose(); // the connections too
    if (engine_) {
        engine_->setBackgroundStopHandler({}); // the engine stops on its own again
        engine_->setOpenOptionsProvider({});
    }
    if (deps_.transport)
        deps_.transport->clearHandler(transportToken_);
    tracker_.reset();
    sleepTimer_->dispose();
    sleepStopTimer_->stop();
    rebuildTimer_->stop();
    // The lock must be given back here: after disposal publishSnapshot returns at once, so
    // keepAwakeStep no longer runs. The task holds the lock by its own pointer and can finish
    // after the controller is gone.
    if (keepAwakeOn_ && deps_.wakeLock) {
        keepAwakeOn_ = false;
        [](std::shared_ptr<ScreenWakeLock> lock) -> QCoro::Task<void> {
            try {
                co_await lock->switchOff();
            } catch (...) {}
        }(deps_.wakeLock);
    }
}

QCoro::Task<bool> PlayerController::isPictureInPictureAvailable()
{
    if (!deps_.androidPhone || scope_.disposed() || !deps_.pictureInPicture)
        co_return false;
    // The service outlives this controller's wait.
    std::shared_ptr<PictureInPictureService> service = deps_.pictureInPicture;
    try {
        auto supported = service->isSupported();
        const bool answer = co_await supported;
        co_return answer;
    } catch (...) {
        // A failed query counts as not available, so the caller has no exception to handle.
        co_return false;
    }
}

} // namespace torvel
