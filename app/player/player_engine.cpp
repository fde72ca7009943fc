#include "player/player_engine.h"

#include "player/playback_error_classifier.h"
#include "player/player_log.h"

#include "frame/log.h"

#include <QGuiApplication>

#include <array>

namespace torvel {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Lines kept of the engine's log, and of each attempt's log for the failure's classification.
constexpr int kLogLimit = 200;
// Characters of a failure message that a snapshot carries.
constexpr int kMessageLimit = 200;
// How long a step waits for a backend request before it goes on without the answer.
constexpr milliseconds kBriefWait{500};
// Time on the engine's clock after an open at which a start still without a
// picture is offered a lower decoder mode.
constexpr milliseconds kStartCheckDelay = seconds(8);
// Progress that confirms a start without a picture (no video track, radio).
constexpr Duration kConfirmWithoutPictureAt = seconds(2);
// The step-down offer waits for this much progress, seen advancing this often.
constexpr Duration kStepDownMinPosition = seconds(2);
constexpr int kStepDownMinAdvances = 2;
// A start position, and a position kept over a decoder change, must lie
// beyond this; earlier ones start from the beginning.
constexpr Duration kMinResumePosition = seconds(1);
// The player's log lines of this last stretch before a failure classify it.
constexpr qint64 kFailureLogWindowMs = 5000;
// A connection limit (HTTP 509) is retried once, after this delay.
constexpr milliseconds kConnectionLimitRetryDelay = seconds(2);
// A live stream lost for the network is opened again after each of these
// delays in turn, then fails.
constexpr std::array<milliseconds, 3> kReconnectDelays{seconds(1), seconds(2), seconds(4)};
// Time in the background (hidden or paused) before playback stops.
constexpr milliseconds kBackgroundStopDelay{600};
// Frame drops (Android) are sampled this often; this many samples in a row,
// each with more drops, at a picture taller than kFrameDropMinHeight suggest
// the performance mode.
constexpr milliseconds kFrameDropSampleInterval = seconds(5);
constexpr int kFrameDropSamples = 4;
constexpr int kFrameDropMinHeight = 1080;

} // namespace

QString cutMessage(const QString &text) { return text.left(kMessageLimit); }

namespace {
// A refused header name as a message may show it: control characters blank.
QString printableHeaderName(QString name)
{
    for (QChar &c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return name;
}
} // namespace

QString PlayerEngineSnapshot::toString() const
{
    return QStringLiteral("PlayerEngineSnapshot(%1, %2, %3, failure: %4, reconnect: %5, mode: %6)")
        .arg(playerStateName(state), media ? value::text((*media)->title) : QStringLiteral("null"),
             durationText(position), failure ? failure->toString() : QStringLiteral("null"), QString::number(reconnect),
             storedModeName(mode));
}

QString EngineNotice::toString() const
{
    switch (type) {
    case Type::decoderSteppedDown:
        return QStringLiteral("DecoderSteppedDown(%1 -> %2)").arg(storedModeName(from), storedModeName(to));
    case Type::stepDownOffered:
        return QStringLiteral("StepDownOffered(%1 -> %2)").arg(storedModeName(from), storedModeName(to));
    case Type::performanceSuggested: return QStringLiteral("PerformanceSuggested()");
    }
    return {};
}

// ---------------------------------------------------------------- engine

void PlayerEngine::PlaybackAttempt::cancelTimers()
{
    if (startTimer)
        startTimer->stop();
    if (dropTimer)
        dropTimer->stop();
}

PlayerEngine::PlayerEngine(MediaBackend *backend, PlayerSettings *settings, PlayerDeviceFacts device,
                           std::shared_ptr<TimerClock> clock, QObject *parent)
    : QObject(parent), backend_(backend), settings_(settings), device_(device), clock_(std::move(clock)),
      guard_(settings, device.platform, [this](std::exception_ptr e) { logSettingFailure(e); }),
      stepGate_([this](std::exception_ptr e) { log(QStringLiteral("[engine] error: ") + failureText(e)); }),
      guardGate_([this](std::exception_ptr e) { log(QStringLiteral("[engine] crash guard: ") + failureText(e)); })
{
    if (!clock_)
        clock_ = systemTimerClock();
    retryTimer_ = clock_->createTimer();
    connect(retryTimer_.get(), &ClockTimer::timeout, this, [this] {
        RequestPtr r = retryRequest_;
        if (disposed_ || !r || r != request_)
            return;
        runSerial([this, r]() { return openStep(r); });
    });
    backgroundTimer_ = clock_->createTimer();
    connect(backgroundTimer_.get(), &ClockTimer::timeout, this, [this] {
        if (!disposed_ && inBackground_ && !pictureInPicture_ && isActive())
            backgroundStop();
    });
    snapshot_.mode = mode_;
}

PlayerEngine::~PlayerEngine()
{
    disposed_ = true;
    if (attempt_)
        attempt_->cancelTimers();
}

void PlayerEngine::log(const QString &line)
{
    const QString redacted = redactPlayerText(line);
    engineLog_.append(redacted);
    while (engineLog_.size() > kLogLimit)
        engineLog_.removeFirst();
    if (redacted.startsWith(QLatin1String("[engine] ")))
        writePlayerLog(redacted);
}

CompleterPtr PlayerEngine::runSerial(std::function<QCoro::Task<void>()> action)
{
    QPointer<PlayerEngine> self(this);
    return stepGate_.run([self, action = std::move(action)]() -> QCoro::Task<void> {
        if (!self || self->disposed_)
            return noStep();
        return action();
    });
}

QCoro::Task<void> PlayerEngine::noStep() { co_return; }

CompleterPtr PlayerEngine::runGuard(std::function<QCoro::Task<void>()> action)
{
    return guardGate_.run(std::move(action));
}

QCoro::Task<void> PlayerEngine::awaitBriefly(QCoro::Task<void> task)
{
    auto done = makeCompleter();
    runAndComplete(std::move(task), done);
    co_await awaitCompleter(done, kBriefWait);
}

QCoro::Task<void> PlayerEngine::awaitBrieflyOnClock(QCoro::Task<void> task)
{
    auto done = makeCompleter();
    runAndComplete(std::move(task), done);
    // The clock outlives its timer, even when the engine ends first.
    const std::shared_ptr<TimerClock> clock = clock_;
    const std::unique_ptr<ClockTimer> deadline = clock->createTimer();
    QObject::connect(deadline.get(), &ClockTimer::timeout, [done] { done->complete(); });
    deadline->start(kBriefWait);
    co_await awaitCompleter(done);
}

QCoro::Task<void> PlayerEngine::runAndComplete(QCoro::Task<void> task, CompleterPtr done)
{
    QPointer<PlayerEngine> self(this);
    try {
        co_await std::move(task);
    } catch (...) {
        if (self)
            log(QStringLiteral("[engine] error: ") + failureText(std::current_exception()));
    }
    done->complete();
}

void PlayerEngine::setState(PlayerState state, std::optional<PlayableMedia> media, std::optional<PlayerFailure> failure)
{
    state_ = state;
    media_ = std::move(media);
    failure_ = state == PlayerState::error ? std::move(failure) : std::nullopt;
    if (state == PlayerState::idle) {
        position_ = Duration(0);
        duration_.reset();
        durationEstimated_ = false;
        reconnectAttempt_ = 0;
    }
    if (state == PlayerState::error)
        reconnectAttempt_ = 0;
    publishSnapshot();
}

void PlayerEngine::publishSnapshot()
{
    if (disposed_)
        return;
    PlayerEngineSnapshot s;
    s.state = state_;
    s.media = media_;
    s.position = position_;
    s.duration = duration_;
    s.durationEstimated = durationEstimated_;
    s.failure = failure_;
    s.reconnect = reconnectAttempt_;
    s.mode = mode_;
    if (state_ != PlayerState::idle) {
        if (request_)
            s.maxConnections = request_->maxConnections;
        if (attempt_) {
            s.videoWidth = attempt_->videoWidth;
            s.videoHeight = attempt_->videoHeight;
            s.hasVideo = attempt_->hasVideo;
        }
    }
    if (s == snapshot_)
        return;
    snapshot_ = s;
    emit snapshotChanged(snapshot_);
}

void PlayerEngine::postNotice(std::optional<EngineNotice> notice)
{
    if (disposed_ || notice == notice_)
        return;
    notice_ = notice;
    emit noticeChanged(notice_);
}

bool PlayerEngine::isActive() const
{
    return request_ && (state_ == PlayerState::opening || state_ == PlayerState::buffering ||
                        state_ == PlayerState::playing || state_ == PlayerState::paused);
}

QCoro::Task<void> PlayerEngine::writeSetting(QCoro::Task<void> write)
{
    QPointer<PlayerEngine> self(this);
    try {
        co_await std::move(write);
    } catch (...) {
        if (self)
            logSettingFailure(std::current_exception());
    }
}

void PlayerEngine::logSettingFailure(std::exception_ptr error)
{
    log(QStringLiteral("[engine] settings: ") + failureText(error));
}

// ---------------------------------------------------------------- start

QCoro::Task<void> PlayerEngine::ensureStarted()
{
    if (!started_) {
        started_ = makeCompleter();
        runStart(started_);
    }
    co_await awaitCompleter(started_);
}

QCoro::Task<void> PlayerEngine::runStart(CompleterPtr done)
{
    try {
        co_await start();
    } catch (...) {}
    done->complete();
}

QCoro::Task<void> PlayerEngine::start()
{
    QPointer<PlayerEngine> self(this);
    if (disposed_)
        co_return;
    backendConnection_ = connect(backend_, &MediaBackend::event, this, &PlayerEngine::onBackendEvent);
    auto checked = runGuard([this] { return checkCrashGuard(); });
    co_await awaitCompleter(checked);
    if (!self || disposed_)
        co_return;
    mode_ = readDecoderMode(settings_, device_.platform);
    publishSnapshot();
    if (settings_)
        settingConnection_ =
            connect(settings_, &PlayerSettings::decoderModeChanged, this, &PlayerEngine::onDecoderModeSetting);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        lifecycleConnection_ =
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
                switch (s) {
                case Qt::ApplicationActive: onLifecycle(AppLifecycle::resumed); break;
                case Qt::ApplicationInactive: onLifecycle(AppLifecycle::inactive); break;
                case Qt::ApplicationHidden: onLifecycle(AppLifecycle::hidden); break;
                case Qt::ApplicationSuspended: onLifecycle(AppLifecycle::paused); break;
                }
            });
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { onLifecycle(AppLifecycle::detached); });
    }
}

// ---------------------------------------------------------------- open and stop

QCoro::Task<EngineOpenResult> PlayerEngine::open(PlayableMedia media, std::optional<int> maxConnections,
                                                 std::optional<Duration> startAt, std::optional<StreamLogin> login)
{
    PlayableMedia played = mediaAsPlayed(media, login);
    std::optional<QString> refusedHeader;
    try {
        checkStreamHeaders(streamHeadersOf(played->headers));
    } catch (const InvalidStreamHeader &e) {
        refusedHeader = e.headerName;
    }
    QPointer<PlayerEngine> self(this);
    co_await ensureStarted();
    if (!self || disposed_)
        co_return EngineOpenResult::opened;
    currentToken_ = ++openCounter_;
    const int token = currentToken_;
    cancelRetry();
    if (attempt_)
        attempt_->cancelTimers();
    if (media->drm) {
        request_.reset();
        const PlayerFailure drm{PlayerFailureKind::drm, QStringLiteral("DRM: not supported")};
        runSerial([this, token, media, drm] { return refuse(token, media, drm); });
        co_return EngineOpenResult::refusedDrm;
    }
    if (refusedHeader) {
        // A header that could change the request: this open fails, it never throws.
        request_.reset();
        const PlayerFailure refused{PlayerFailureKind::unknown,
                                    cutMessage(redactPlayerText(QStringLiteral("stream header refused: ") +
                                                                printableHeaderName(*refusedHeader)))};
        runSerial([this, token, media, refused] { return refuse(token, media, refused); });
        co_return EngineOpenResult::opened;
    }
    auto r = std::make_shared<OpenRequest>();
    r->token = token;
    r->media = std::move(media);
    r->played = std::move(played);
    r->maxConnections = maxConnections;
    if (startAt && *startAt > kMinResumePosition)
        r->startAt = startAt;
    request_ = r;
    runSerial([this, r]() { return openStep(r); });
    co_return EngineOpenResult::opened;
}

// Ends the current attempt and stops the player; false when the engine went
// away meanwhile.
QCoro::Task<bool> PlayerEngine::endAttemptAndStop()
{
    QPointer<PlayerEngine> self(this);
    co_await teardownAttempt();
    if (!self)
        co_return false;
    if (backend_->hasPlayer())
        co_await awaitBriefly(backend_->stop());
    co_return !self.isNull();
}

QCoro::Task<void> PlayerEngine::refuse(int token, PlayableMedia media, PlayerFailure failure)
{
    if (currentToken_ != token)
        co_return;
    const bool alive = co_await endAttemptAndStop();
    if (!alive)
        co_return;
    setState(PlayerState::error, media, failure);
}

QCoro::Task<void> PlayerEngine::openStep(RequestPtr r)
{
    QPointer<PlayerEngine> self(this);
    if (disposed_ || r != request_ || r->token != currentToken_)
        co_return;
    cancelRetry();
    co_await teardownAttempt();
    if (!self)
        co_return;
    if (!backend_->hasPlayer()) {
        try {
            co_await backend_->create(buildPlayerEngineConfig(device_),
                                      buildDecoderConfig(mode_, device_.platform, isLargeDisplay(device_)));
        } catch (...) {
            if (!self)
                co_return;
            fail(r, PlayerFailure{PlayerFailureKind::decoder,
                                  cutMessage(redactPlayerText(failureText(std::current_exception())))});
            co_return;
        }
        if (!self)
            co_return;
    }
    awaitBriefly(backend_->stop()); // not waited for: the open below overtakes it
    if (disposed_ || r != request_)
        co_return;
    const PlayerEngineConfig config = buildPlayerEngineConfig(device_);
    OptionList options = buildNetworkOptions(r->played, config.lowRam, r->maxConnections);
    if (openOptionsProvider_) {
        try {
            OptionList merged = options;
            for (const auto &[k, v] : openOptionsProvider_(r->media))
                setOption(merged, k, v);
            options = merged;
        } catch (...) {}
    }
    auto a = std::make_shared<PlaybackAttempt>();
    a->request = r;
    a->generation = backend_->generation() + 1;
    attempt_ = a;
    position_ = Duration(0);
    duration_.reset();
    durationEstimated_ = false;
    setState(r->retries == 0 && !r->limitRetried ? PlayerState::opening : PlayerState::buffering, r->media,
             std::nullopt);
    {
        auto guardDone = runGuard([this] { return guard_.arm(mode_, clock_->nowMs()); });
        co_await awaitCompleter(guardDone);
    }
    if (!self || disposed_ || attempt_ != a)
        co_return;
    a->startTimer = clock_->createTimer();
    std::weak_ptr<PlaybackAttempt> weak = a;
    connect(a->startTimer.get(), &ClockTimer::timeout, this, [this, weak] {
        if (auto at = weak.lock()) {
            at->stepDownDue = true;
            checkStepDownOffer(at);
        }
    });
    a->startTimer->start(kStartCheckDelay);
    co_await awaitBriefly(backend_->open(r->played->url, streamHeadersOf(r->played->headers), options));
}

QCoro::Task<void> PlayerEngine::teardownAttempt()
{
    AttemptPtr a = std::move(attempt_);
    attempt_.reset();
    if (!a)
        co_return;
    a->cancelTimers();
    a->finished = true;
    if (!a->firstFrame && !a->confirmed) {
        auto guardDone = runGuard([this] { return guard_.unarm(); });
        co_await awaitCompleter(guardDone);
    }
}

QCoro::Task<void> PlayerEngine::stop()
{
    if (disposed_)
        co_return;
    currentToken_ = ++openCounter_;
    request_.reset();
    cancelRetry();
    if (attempt_)
        attempt_->cancelTimers();
    auto done = runSerial([this] { return returnToIdle(); });
    co_await awaitCompleter(done);
}

QCoro::Task<void> PlayerEngine::returnToIdle()
{
    if (request_)
        co_return;
    const bool alive = co_await endAttemptAndStop();
    if (!alive || request_)
        co_return;
    setState(PlayerState::idle, std::nullopt, std::nullopt);
}

QCoro::Task<void> PlayerEngine::pause()
{
    if (!disposed_ && backend_->hasPlayer())
        co_await backend_->pause();
}

QCoro::Task<void> PlayerEngine::play()
{
    if (!disposed_ && backend_->hasPlayer())
        co_await backend_->play();
}

QCoro::Task<void> PlayerEngine::seek(Duration position)
{
    if (!disposed_ && backend_->hasPlayer())
        co_await backend_->seek(position);
}

QCoro::Task<void> PlayerEngine::dispose()
{
    if (disposed_)
        co_return;
    disposed_ = true;
    retryTimer_->stop();
    backgroundTimer_->stop();
    if (attempt_)
        attempt_->cancelTimers();
    attempt_.reset();
    request_.reset();
    disconnect(lifecycleConnection_);
    disconnect(backendConnection_);
    disconnect(settingConnection_);
    if (auto *app = QCoreApplication::instance())
        disconnect(app, nullptr, this, nullptr);
    try {
        co_await backend_->dispose();
    } catch (...) {}
}

// ---------------------------------------------------------------- events

void PlayerEngine::onBackendEvent(const BackendEvent &e)
{
    if (disposed_)
        return;
    try {
        AttemptPtr a = attempt_;
        if (e.type == BackendEvent::Type::logLine) {
            const QString line = redactPlayerText(QLatin1Char('[') + e.prefix + QStringLiteral("] ") + e.level +
                                                  QStringLiteral(": ") + e.text);
            log(line);
            if (a && e.generation == a->generation) {
                a->log.append({clock_->nowMs(), redactPlayerText(e.prefix), line});
                while (a->log.size() > kLogLimit)
                    a->log.removeFirst();
            }
            return;
        }
        if (!a || e.generation != a->generation || a->finished)
            return;
        const bool liveOnly = isLiveWithoutCatchup(a->request->media);
        switch (e.type) {
        case BackendEvent::Type::firstFrame: onFirstFrame(a); break;
        case BackendEvent::Type::tracks:
            a->hasVideo = e.hasVideo;
            publishSnapshot();
            break;
        case BackendEvent::Type::videoSize:
            a->videoWidth = e.width;
            a->videoHeight = e.height;
            publishSnapshot();
            break;
        case BackendEvent::Type::error: onPlaybackError(a, redactPlayerText(e.text)); break;
        case BackendEvent::Type::completed:
            if (liveOnly) {
                onPlaybackError(a, QStringLiteral("end of file"));
            } else {
                a->finished = true;
                a->cancelTimers();
                if (!a->firstFrame && !a->confirmed)
                    runGuard([this] { return guard_.unarm(); });
                setState(PlayerState::ended, a->request->media, std::nullopt);
            }
            break;
        case BackendEvent::Type::duration:
            if (!liveOnly) {
                duration_ = e.time;
                publishSnapshot();
            }
            break;
        case BackendEvent::Type::position: onPosition(a, e.time); break;
        case BackendEvent::Type::buffering:
            a->buffering = e.flag;
            deriveState(a);
            break;
        case BackendEvent::Type::playing:
            a->playing = e.flag;
            if (e.flag && !a->everPlayed) {
                a->everPlayed = true;
                startDropWatch(a);
            }
            deriveState(a);
            break;
        case BackendEvent::Type::logLine: break;
        }
    } catch (...) {
        log(QStringLiteral("[engine] error: ") + failureText(std::current_exception()));
    }
}

void PlayerEngine::deriveState(const AttemptPtr &a)
{
    if (a->finished)
        return;
    PlayerState s;
    if (a->buffering)
        s = PlayerState::buffering;
    else if (a->playing)
        s = PlayerState::playing;
    else if (a->everPlayed)
        s = PlayerState::paused;
    else
        s = state_ == PlayerState::buffering ? PlayerState::buffering : PlayerState::opening;
    setState(s, a->request->media, std::nullopt);
}

void PlayerEngine::onPosition(const AttemptPtr &a, Duration p)
{
    if (a->lastPosition < p)
        ++a->advances;
    a->lastPosition = p;
    position_ = p;
    if (!a->firstFrame && !a->confirmed && (a->hasVideo == false || a->request->media->isRadio) &&
        p >= kConfirmWithoutPictureAt) {
        a->confirmed = true;
        if (a->startTimer)
            a->startTimer->stop();
        runGuard([this] { return guard_.disarm(); });
        confirmPlayback(a);
        inspectStream(a);
    }
    if (a->stepDownDue)
        checkStepDownOffer(a);
    publishSnapshot();
}

void PlayerEngine::onFirstFrame(const AttemptPtr &a)
{
    if (a->firstFrame)
        return;
    a->firstFrame = true;
    if (a->startTimer)
        a->startTimer->stop();
    if (!a->confirmed) {
        a->confirmed = true;
        runGuard([this] { return guard_.disarm(); });
    }
    confirmPlayback(a);
    inspectStream(a);
}

QCoro::Task<void> PlayerEngine::inspectStream(AttemptPtr a)
{
    if (a->inspected)
        co_return;
    a->inspected = true;
    const std::optional<Duration> at = a->request->startAt;
    a->request->startAt.reset();
    const bool live = isLiveWithoutCatchup(a->request->media);
    if (!at && live)
        co_return; // a live channel has neither a start nor a duration
    // A stream that the player cannot seek, or only inside what its cache
    // already holds (a server without byte ranges), is read in order: its
    // duration is only guessed, and a start cannot be sent further on (the
    // seek would be dropped, or land wherever the download has got to).
    // When the player does not answer, the stream counts as seekable.
    QPointer<PlayerEngine> self(this);
    const std::optional<QString> seekable = co_await backend_->getEngineProperty(QStringLiteral("seekable"));
    if (!self || a->finished || a != attempt_)
        co_return;
    const std::optional<QString> partly = co_await backend_->getEngineProperty(QStringLiteral("partially-seekable"));
    if (!self || a->finished || a != attempt_)
        co_return;
    const bool inOrderOnly = seekable == QLatin1String("no") || partly == QLatin1String("yes");
    if (!live && inOrderOnly != durationEstimated_) {
        durationEstimated_ = inOrderOnly;
        if (inOrderOnly)
            log(QStringLiteral("[engine] the stream is read in order: its duration is an estimate"));
        publishSnapshot();
    }
    if (!at)
        co_return;
    if (!inOrderOnly) {
        backend_->seek(*at); // runs on its own
        co_return;
    }
    log(QStringLiteral("[engine] the stream cannot be sought: it plays from its beginning"));
    emit startPositionUnavailable(a->request->media);
}

void PlayerEngine::confirmPlayback(const AttemptPtr &a)
{
    a->log.clear();
    a->request->retries = 0;
    if (reconnectAttempt_ != 0) {
        reconnectAttempt_ = 0;
        publishSnapshot();
    }
}

// ---------------------------------------------------------------- failures

QCoro::Task<void> PlayerEngine::onPlaybackError(AttemptPtr a, QString message)
{
    if (a->finished)
        co_return;
    QPointer<PlayerEngine> self(this);
    a->finished = true;
    a->cancelTimers();
    const bool started = a->firstFrame ? true : a->confirmed;
    const qint64 now = clock_->nowMs();
    QStringList playerLines, decoderLines;
    for (const AttemptLogEntry &entry : a->log) {
        if (now - entry.timeMs > kFailureLogWindowMs)
            continue;
        const QString p = entry.prefix.toLower();
        if (p == QLatin1String("ffmpeg/video") || p == QLatin1String("ffmpeg/audio") ||
            p == QLatin1String("ffmpeg/demuxer"))
            decoderLines << entry.line;
        else
            playerLines << entry.line;
    }
    const PlayerFailureKind kind = classifyPlaybackError(message, playerLines, decoderLines);
    const std::optional<QString> detail =
        message.isEmpty() ? std::nullopt : std::optional<QString>(cutMessage(message));
    RequestPtr r = a->request;
    if (r != request_)
        co_return;
    log(QStringLiteral("[engine] playback failed (%1): %2").arg(playerFailureKindName(kind), message));

    if (kind == PlayerFailureKind::connectionLimit) {
        if (!started) {
            auto guardDone = runGuard([this] { return guard_.unarm(); });
            co_await awaitCompleter(guardDone);
        }
        if (!self || r != request_)
            co_return;
        if (!r->limitRetried) {
            r->limitRetried = true;
            setState(PlayerState::buffering, r->media, std::nullopt);
            scheduleRetry(r, kConnectionLimitRetryDelay);
            co_return;
        }
        std::optional<QString> text;
        if (r->maxConnections && *r->maxConnections >= 1)
            text = QStringLiteral("%1 of %1 in use").arg(*r->maxConnections);
        fail(r, PlayerFailure{PlayerFailureKind::connectionLimit, text});
        co_return;
    }
    if (kind == PlayerFailureKind::decoder && !started) {
        const DecoderMode m = mode_;
        {
            auto guardDone = runGuard([this] { return guard_.unarm(); });
            co_await awaitCompleter(guardDone);
        }
        if (!self)
            co_return;
        {
            auto guardDone = runGuard([this, m] { return countFailedStart(m); });
            co_await awaitCompleter(guardDone);
        }
        if (!self)
            co_return;
        fail(r, PlayerFailure{PlayerFailureKind::decoder, detail});
        co_return;
    }
    if (!started) {
        auto guardDone = runGuard([this] { return guard_.unarm(); });
        co_await awaitCompleter(guardDone);
    }
    if (!self || r != request_)
        co_return;
    if (isLiveWithoutCatchup(r->media) && (kind == PlayerFailureKind::network || kind == PlayerFailureKind::unknown)) {
        if (r->retries < int(kReconnectDelays.size())) {
            ++r->retries;
            reconnectAttempt_ = r->retries;
            setState(PlayerState::buffering, r->media, std::nullopt);
            scheduleRetry(r, kReconnectDelays[size_t(r->retries - 1)]);
            co_return;
        }
        fail(r, PlayerFailure{PlayerFailureKind::network, detail});
        co_return;
    }
    fail(r, PlayerFailure{kind, detail});
}

void PlayerEngine::scheduleRetry(const RequestPtr &request, std::chrono::milliseconds delay)
{
    retryRequest_ = request;
    retryTimer_->start(delay);
}

void PlayerEngine::cancelRetry()
{
    retryTimer_->stop();
    retryRequest_.reset();
}

void PlayerEngine::fail(const RequestPtr &r, PlayerFailure failure)
{
    if (r != request_)
        return;
    cancelRetry();
    setState(PlayerState::error, r->media, failure);
    runSerial([this, r] { return stopAfterFailure(r); });
}

QCoro::Task<void> PlayerEngine::stopAfterFailure(RequestPtr r)
{
    if (r == request_ && state_ == PlayerState::error && backend_->hasPlayer())
        co_await awaitBrieflyOnClock(backend_->stop());
}

// ---------------------------------------------------------------- step-down and frame drops

void PlayerEngine::checkStepDownOffer(const AttemptPtr &a)
{
    if (disposed_ || a != attempt_ || !a->stepDownDue || a->finished || a->firstFrame || a->stepDownOffered ||
        a->request->media->isRadio || a->hasVideo == false || a->advances < kStepDownMinAdvances ||
        a->lastPosition < kStepDownMinPosition)
        return;
    const auto target = stepDownTarget(mode_, device_.platform);
    if (!target)
        return;
    a->stepDownOffered = true;
    postNotice(EngineNotice{EngineNotice::Type::stepDownOffered, mode_, *target});
}

void PlayerEngine::startDropWatch(const AttemptPtr &a)
{
    if (device_.platform != DevicePlatform::android || a->dropTimer)
        return;
    a->dropTimer = clock_->createTimer(true);
    std::weak_ptr<PlaybackAttempt> weak = a;
    connect(a->dropTimer.get(), &ClockTimer::timeout, this, [this, weak] {
        if (auto at = weak.lock())
            dropTick(at);
    });
    a->dropTimer->start(kFrameDropSampleInterval);
}

QCoro::Task<void> PlayerEngine::dropTick(AttemptPtr a)
{
    if (disposed_ || a != attempt_ || a->finished || a->performanceSuggested) {
        if (a->dropTimer)
            a->dropTimer->stop();
        co_return;
    }
    if (a->dropReading)
        co_return;
    QPointer<PlayerEngine> self(this);
    a->dropReading = true;
    std::optional<qint64> value;
    const auto text = co_await backend_->getEngineProperty(QStringLiteral("frame-drop-count"));
    a->dropReading = false;
    if (!self)
        co_return;
    if (text) {
        bool ok = false;
        const qint64 v = text->trimmed().toLongLong(&ok);
        if (ok)
            value = v;
    }
    onFrameDrops(a, value);
}

void PlayerEngine::onFrameDrops(const AttemptPtr &a, std::optional<qint64> value)
{
    if (a != attempt_ || a->finished || a->performanceSuggested)
        return;
    if (!value || *value < 0) {
        a->dropSamples.clear();
        return;
    }
    if (!a->dropSamples.isEmpty() && a->dropSamples.last() >= *value)
        a->dropSamples.clear();
    a->dropSamples.append(*value);
    while (a->dropSamples.size() > kFrameDropSamples)
        a->dropSamples.removeFirst();
    if (a->dropSamples.size() == kFrameDropSamples && a->videoHeight.value_or(0) > kFrameDropMinHeight &&
        mode_ != DecoderMode::performance) {
        a->performanceSuggested = true;
        if (a->dropTimer)
            a->dropTimer->stop();
        postNotice(EngineNotice{EngineNotice::Type::performanceSuggested, {}, {}});
    }
}

void PlayerEngine::dismissNotice()
{
    if (!disposed_)
        postNotice(std::nullopt);
}

QCoro::Task<void> PlayerEngine::acceptStepDown()
{
    const auto target = stepDownTarget(mode_, device_.platform);
    if (disposed_)
        co_return;
    postNotice(std::nullopt);
    if (target && settings_) {
        QPointer<PlayerSettings> s = settings_;
        const DecoderMode t = *target;
        if (s)
            co_await writeSetting(s->writeDecoderMode(t));
    }
}

void PlayerEngine::onDecoderModeSetting(DecoderMode value)
{
    if (disposed_)
        return;
    value = normaliseDecoderMode(value, device_.platform);
    if (value == mode_)
        return;
    mode_ = value;
    publishSnapshot();
    runSerial([this, value]() { return applyDecoderMode(value); });
}

QCoro::Task<void> PlayerEngine::applyDecoderMode(DecoderMode value)
{
    if (!backend_->hasPlayer() || value != mode_)
        co_return;
    QPointer<PlayerEngine> self(this);
    cancelRetry();
    const bool wasActive = isActive();
    std::optional<Duration> resumeAt;
    if (wasActive && media_ && !isLiveWithoutCatchup(*media_) && position_ > kMinResumePosition)
        resumeAt = position_;
    co_await teardownAttempt();
    if (!self)
        co_return;
    try {
        co_await backend_->recreate(buildPlayerEngineConfig(device_),
                                    buildDecoderConfig(value, device_.platform, isLargeDisplay(device_)));
    } catch (...) {
        if (!self)
            co_return;
        if (request_)
            fail(request_, PlayerFailure{PlayerFailureKind::decoder,
                                         cutMessage(redactPlayerText(failureText(std::current_exception())))});
        co_return;
    }
    if (!self || !wasActive)
        co_return;
    RequestPtr r = request_;
    if (!r)
        co_return;
    r->startAt = resumeAt;
    r->retries = 0;
    r->limitRetried = false;
    co_await openStep(r);
}

// ---------------------------------------------------------------- background

void PlayerEngine::onLifecycle(AppLifecycle s)
{
    if (disposed_)
        return;
    switch (s) {
    case AppLifecycle::hidden:
    case AppLifecycle::paused:
        inBackground_ = true;
        if (isActive() && !backgroundTimer_->isActive())
            backgroundTimer_->start(kBackgroundStopDelay);
        break;
    case AppLifecycle::resumed:
    case AppLifecycle::inactive:
        inBackground_ = false;
        backgroundTimer_->stop();
        break;
    case AppLifecycle::detached:
        inBackground_ = true;
        backgroundTimer_->stop();
        if (isActive() && !pictureInPicture_)
            backgroundStop();
        break;
    }
}

void PlayerEngine::setPictureInPicture(bool active)
{
    const bool was = pictureInPicture_;
    pictureInPicture_ = active;
    if (was && !active && inBackground_ && !disposed_ && isActive() && !backgroundTimer_->isActive())
        backgroundTimer_->start(kBackgroundStopDelay);
}

QCoro::Task<void> PlayerEngine::backgroundStop()
{
    QPointer<PlayerEngine> self(this);
    try {
        if (backgroundStopHandler_)
            co_await backgroundStopHandler_();
        else
            co_await stop();
    } catch (...) {
        if (self)
            log(QStringLiteral("[engine] background stop: ") + failureText(std::current_exception()));
    }
}

// ---------------------------------------------------------------- crash guard

QCoro::Task<void> PlayerEngine::checkCrashGuard()
{
    QPointer<PlayerEngine> self(this);
    const auto stepDown = co_await guard_.check();
    if (self && stepDown)
        postNotice(EngineNotice{EngineNotice::Type::decoderSteppedDown, stepDown->from, stepDown->to});
}

QCoro::Task<void> PlayerEngine::countFailedStart(DecoderMode mode)
{
    QPointer<PlayerEngine> self(this);
    const auto stepDown = co_await guard_.countFailedStart(mode);
    if (self && stepDown)
        postNotice(EngineNotice{EngineNotice::Type::decoderSteppedDown, stepDown->from, stepDown->to});
}

} // namespace torvel
