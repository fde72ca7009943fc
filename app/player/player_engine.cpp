#include "player/player_engine.h"

#include "player/playback_error_classifier.h"
#include "player/player_log.h"

#include <QDateTime>
#include <QGuiApplication>

namespace torvel {

namespace {
constexpr int kLogLimit = 200;
constexpr auto kBrief = std::chrono::milliseconds(500);

QString durationText(Duration d)
{
    const qint64 us = d.count();
    const qint64 h = us / 3600000000LL, m = (us / 60000000LL) % 60, s = (us / 1000000LL) % 60, frac = us % 1000000LL;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'))
        .arg(frac, 6, 10, QLatin1Char('0'));
}

QString errorText(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

QString cutMessage(const QString &text) { return text.left(200); }

QString PlayerEngineSnapshot::toString() const
{
    return QStringLiteral("PlayerEngineSnapshot(%1, %2, %3, failure: %4, reconnect: %5, mode: %6)")
        .arg(playerStateName(state), media && media->title ? *media->title : QStringLiteral("null"),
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
                           std::shared_ptr<EngineClock> clock, QObject *parent)
    : QObject(parent), backend_(backend), settings_(settings), device_(device), clock_(std::move(clock)),
      stepGate_([this](std::exception_ptr e) { log(QStringLiteral("[engine] error: ") + errorText(e)); }),
      guardGate_([this](std::exception_ptr e) { log(QStringLiteral("[engine] crash guard: ") + errorText(e)); })
{
    if (!clock_)
        clock_ = systemEngineClock();
    retryTimer_ = clock_->createTimer();
    connect(retryTimer_.get(), &EngineTimer::timeout, this, [this] {
        RequestPtr r = retryRequest_;
        if (disposed_ || !r || r != request_)
            return;
        runSerial([this, r]() { return openStep(r); });
    });
    backgroundTimer_ = clock_->createTimer();
    connect(backgroundTimer_.get(), &EngineTimer::timeout, this, [this] {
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
            return []() -> QCoro::Task<void> { co_return; }();
        return action();
    });
}

CompleterPtr PlayerEngine::runGuardSerial(std::function<QCoro::Task<void>()> action)
{
    return guardGate_.run(std::move(action));
}

QCoro::Task<void> PlayerEngine::awaitBriefly(QCoro::Task<void> task)
{
    auto done = makeCompleter();
    [](QCoro::Task<void> t, CompleterPtr done, QPointer<PlayerEngine> self) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            if (self)
                self->log(QStringLiteral("[engine] error: ") + errorText(std::current_exception()));
        }
        done->complete();
    }(std::move(task), done, QPointer<PlayerEngine>(this));
    co_await awaitCompleter(done, kBrief);
}

void PlayerEngine::setState(PlayerState state, std::optional<PlayableMedia> media, std::optional<PlayerFailure> failure)
{
    state_ = state;
    media_ = std::move(media);
    failure_ = state == PlayerState::error ? std::move(failure) : std::nullopt;
    if (state == PlayerState::idle) {
        position_ = Duration(0);
        duration_.reset();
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

DecoderMode PlayerEngine::readMode()
{
    try {
        if (settings_)
            return normaliseDecoderMode(settings_->decoderMode(), device_.platform);
    } catch (...) {}
    return DecoderMode::automatic;
}

QCoro::Task<void> PlayerEngine::writeSetting(QCoro::Task<void> write)
{
    QPointer<PlayerEngine> self(this);
    try {
        co_await std::move(write);
    } catch (...) {
        if (self)
            log(QStringLiteral("[engine] settings: ") + errorText(std::current_exception()));
    }
}

// ---------------------------------------------------------------- start

QCoro::Task<void> PlayerEngine::ensureStarted()
{
    if (!started_) {
        started_ = makeCompleter();
        [](QPointer<PlayerEngine> self, CompleterPtr done) -> QCoro::Task<void> {
            try {
                if (self)
                    co_await self->start();
            } catch (...) {}
            done->complete();
        }(QPointer<PlayerEngine>(this), started_);
    }
    co_await awaitCompleter(started_);
}

QCoro::Task<void> PlayerEngine::start()
{
    QPointer<PlayerEngine> self(this);
    if (disposed_)
        co_return;
    backendConnection_ = connect(backend_, &MediaBackend::event, this, &PlayerEngine::onBackendEvent);
    auto checked = runGuardSerial([this] { return guardCheck(); });
    co_await awaitCompleter(checked);
    if (!self || disposed_)
        co_return;
    mode_ = readMode();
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
                                                 std::optional<Duration> startAt)
{
    // Refused before anything changes: the current playback goes on.
    checkStreamHeaders(media.headers);
    QPointer<PlayerEngine> self(this);
    co_await ensureStarted();
    if (!self || disposed_)
        co_return EngineOpenResult::opened;
    currentToken_ = ++openCounter_;
    const int token = currentToken_;
    cancelRetry();
    if (attempt_)
        attempt_->cancelTimers();
    if (media.drm) {
        request_.reset();
        runSerial([this, token, media]() -> QCoro::Task<void> {
            return [](QPointer<PlayerEngine> self, int token, PlayableMedia media) -> QCoro::Task<void> {
                if (!self || self->currentToken_ != token)
                    co_return;
                co_await self->teardownAttempt();
                if (!self)
                    co_return;
                if (self->backend_->hasPlayer())
                    co_await self->awaitBriefly(self->backend_->stop());
                if (!self)
                    co_return;
                self->setState(PlayerState::error, media,
                               PlayerFailure{PlayerFailureKind::drm, QStringLiteral("DRM: not supported")});
            }(QPointer<PlayerEngine>(this), token, media);
        });
        co_return EngineOpenResult::refusedDrm;
    }
    auto r = std::make_shared<OpenRequest>();
    r->token = token;
    r->media = std::move(media);
    r->maxConnections = maxConnections;
    if (startAt && *startAt > std::chrono::seconds(1))
        r->startAt = startAt;
    request_ = r;
    runSerial([this, r]() { return openStep(r); });
    co_return EngineOpenResult::opened;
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
                                  cutMessage(redactPlayerText(errorText(std::current_exception())))});
            co_return;
        }
        if (!self)
            co_return;
    }
    awaitBriefly(backend_->stop()); // not waited for: the open below overtakes it
    if (disposed_ || r != request_)
        co_return;
    const PlayerEngineConfig config = buildPlayerEngineConfig(device_);
    OptionList options = buildNetworkOptions(r->media, config.lowRam, r->maxConnections, config.protocols);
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
    setState(r->retries == 0 && !r->limitRetried ? PlayerState::opening : PlayerState::buffering, r->media,
             std::nullopt);
    {
        auto guardDone = runGuardSerial([this] { return guardArm(); });
        co_await awaitCompleter(guardDone);
    }
    if (!self || disposed_ || attempt_ != a)
        co_return;
    a->startTimer = clock_->createTimer();
    std::weak_ptr<PlaybackAttempt> weak = a;
    connect(a->startTimer.get(), &EngineTimer::timeout, this, [this, weak] {
        if (auto at = weak.lock()) {
            at->stepDownDue = true;
            checkStepDownOffer(at);
        }
    });
    a->startTimer->start(std::chrono::seconds(8));
    co_await awaitBriefly(backend_->open(r->media.url, r->media.headers, options));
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
        auto guardDone = runGuardSerial([this] { return guardUnarm(); });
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
    auto done = runSerial([this]() -> QCoro::Task<void> {
        return [](QPointer<PlayerEngine> self) -> QCoro::Task<void> {
            if (!self || self->request_)
                co_return;
            co_await self->teardownAttempt();
            if (!self)
                co_return;
            if (self->backend_->hasPlayer())
                co_await self->awaitBriefly(self->backend_->stop());
            if (!self || self->request_)
                co_return;
            self->setState(PlayerState::idle, std::nullopt, std::nullopt);
        }(QPointer<PlayerEngine>(this));
    });
    co_await awaitCompleter(done);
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
        const bool liveOnly = a->request->media.isLiveWithoutCatchup();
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
                    runGuard([this] { return guardUnarm(); });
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
        log(QStringLiteral("[engine] error: ") + errorText(std::current_exception()));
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
    if (!a->firstFrame && !a->confirmed && (a->hasVideo == false || a->request->media.isRadio) &&
        p >= std::chrono::seconds(2)) {
        a->confirmed = true;
        if (a->startTimer)
            a->startTimer->stop();
        runGuard([this] { return guardDisarm(); });
        confirmPlayback(a);
        applyStartPosition(a);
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
        runGuard([this] { return guardDisarm(); });
    }
    confirmPlayback(a);
    applyStartPosition(a);
}

void PlayerEngine::applyStartPosition(const AttemptPtr &a)
{
    if (auto at = a->request->startAt) {
        a->request->startAt.reset();
        backend_->seek(*at);
    }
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
        if (now - entry.timeMs > 5000)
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
            auto guardDone = runGuardSerial([this] { return guardUnarm(); });
            co_await awaitCompleter(guardDone);
        }
        if (!self || r != request_)
            co_return;
        if (!r->limitRetried) {
            r->limitRetried = true;
            setState(PlayerState::buffering, r->media, std::nullopt);
            scheduleRetry(r, std::chrono::seconds(2));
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
            auto guardDone = runGuardSerial([this] { return guardUnarm(); });
            co_await awaitCompleter(guardDone);
        }
        if (!self)
            co_return;
        {
            auto guardDone = runGuardSerial([this, m] { return guardCountFailedStart(m); });
            co_await awaitCompleter(guardDone);
        }
        if (!self)
            co_return;
        fail(r, PlayerFailure{PlayerFailureKind::decoder, detail});
        co_return;
    }
    if (!started) {
        auto guardDone = runGuardSerial([this] { return guardUnarm(); });
        co_await awaitCompleter(guardDone);
    }
    if (!self || r != request_)
        co_return;
    if (r->media.isLiveWithoutCatchup() && (kind == PlayerFailureKind::network || kind == PlayerFailureKind::unknown)) {
        if (r->retries < 3) {
            ++r->retries;
            reconnectAttempt_ = r->retries;
            setState(PlayerState::buffering, r->media, std::nullopt);
            scheduleRetry(r, std::chrono::seconds(1 << (r->retries - 1)));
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
    runSerial([this, r]() -> QCoro::Task<void> {
        return [](QPointer<PlayerEngine> self, RequestPtr r) -> QCoro::Task<void> {
            if (self && r == self->request_ && self->state_ == PlayerState::error && self->backend_->hasPlayer())
                co_await self->awaitBriefly(self->backend_->stop());
        }(QPointer<PlayerEngine>(this), r);
    });
}

// ---------------------------------------------------------------- step-down and frame drops

void PlayerEngine::checkStepDownOffer(const AttemptPtr &a)
{
    if (disposed_ || a != attempt_ || !a->stepDownDue || a->finished || a->firstFrame || a->stepDownOffered ||
        a->request->media.isRadio || a->hasVideo == false || a->advances < 2 ||
        a->lastPosition < std::chrono::seconds(2))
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
    connect(a->dropTimer.get(), &EngineTimer::timeout, this, [this, weak] {
        if (auto at = weak.lock())
            dropTick(at);
    });
    a->dropTimer->start(std::chrono::seconds(5));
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
    while (a->dropSamples.size() > 4)
        a->dropSamples.removeFirst();
    if (a->dropSamples.size() == 4 && a->videoHeight.value_or(0) > 1080 && mode_ != DecoderMode::performance) {
        a->performanceSuggested = true;
        if (a->dropTimer)
            a->dropTimer->stop();
        postNotice(EngineNotice{EngineNotice::Type::performanceSuggested, {}, {}});
    }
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
    if (wasActive && media_ && !media_->isLiveWithoutCatchup() && position_ > std::chrono::seconds(1))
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
                                         cutMessage(redactPlayerText(errorText(std::current_exception())))});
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
            backgroundTimer_->start(std::chrono::milliseconds(600));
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
        backgroundTimer_->start(std::chrono::milliseconds(600));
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
            log(QStringLiteral("[engine] background stop: ") + errorText(std::current_exception()));
    }
}

// ---------------------------------------------------------------- crash guard

QCoro::Task<void> PlayerEngine::guardArm()
{
    QPointer<PlayerSettings> s = settings_;
    if (!s)
        co_return;
    const qint64 now = std::max<qint64>(1, clock_->nowMs());
    const QString name = storedModeName(mode_);
    co_await writeSetting(s->writeCrashGuardArmedAtMs(now));
    if (s)
        co_await writeSetting(s->writeCrashGuardMode(name));
}

QCoro::Task<void> PlayerEngine::guardDisarm()
{
    QPointer<PlayerSettings> s = settings_;
    if (!s)
        co_return;
    qint64 armed = 0, count = 0;
    QString mode;
    try {
        armed = s->crashGuardArmedAtMs();
    } catch (...) {
        armed = 0;
    }
    try {
        count = s->crashGuardFailedStarts();
    } catch (...) {
        count = 0;
    }
    try {
        mode = s->crashGuardMode();
    } catch (...) {
        mode.clear();
    }
    if (armed != 0 && s)
        co_await writeSetting(s->writeCrashGuardArmedAtMs(0));
    if (count != 0 && s)
        co_await writeSetting(s->writeCrashGuardFailedStarts(0));
    if (!mode.isEmpty() && s)
        co_await writeSetting(s->writeCrashGuardMode(QString()));
}

QCoro::Task<void> PlayerEngine::guardUnarm()
{
    QPointer<PlayerSettings> s = settings_;
    if (!s)
        co_return;
    qint64 armed = 0;
    try {
        armed = s->crashGuardArmedAtMs();
    } catch (...) {
        armed = 0;
    }
    if (armed != 0)
        co_await writeSetting(s->writeCrashGuardArmedAtMs(0));
}

QCoro::Task<void> PlayerEngine::guardCheck()
{
    QPointer<PlayerSettings> s = settings_;
    QPointer<PlayerEngine> self(this);
    if (!s)
        co_return;
    qint64 armed = 0;
    try {
        armed = s->crashGuardArmedAtMs();
    } catch (...) {
        armed = 0;
    }
    if (armed == 0)
        co_return;
    QString stored;
    try {
        stored = s->crashGuardMode();
    } catch (...) {
        stored.clear();
    }
    const DecoderMode current = readMode();
    co_await writeSetting(s->writeCrashGuardArmedAtMs(0));
    if (!self || !s)
        co_return;
    if (!stored.isEmpty() && stored != storedModeName(current)) {
        co_await writeSetting(s->writeCrashGuardFailedStarts(0));
        if (s)
            co_await writeSetting(s->writeCrashGuardMode(QString()));
        co_return;
    }
    co_await guardCountFailedStart(current);
}

QCoro::Task<void> PlayerEngine::guardCountFailedStart(DecoderMode m)
{
    QPointer<PlayerSettings> s = settings_;
    QPointer<PlayerEngine> self(this);
    if (!s)
        co_return;
    qint64 count = 0;
    try {
        count = std::max<qint64>(0, s->crashGuardFailedStarts());
    } catch (...) {
        count = 0;
    }
    if (count == 0) {
        co_await writeSetting(s->writeCrashGuardFailedStarts(1));
        co_return;
    }
    co_await writeSetting(s->writeCrashGuardFailedStarts(0));
    if (!s)
        co_return;
    co_await writeSetting(s->writeCrashGuardMode(QString()));
    if (!self || !s)
        co_return;
    if (const auto target = stepDownTarget(m, device_.platform)) {
        const DecoderMode t = *target;
        co_await writeSetting(s->writeDecoderMode(t));
        if (self)
            postNotice(EngineNotice{EngineNotice::Type::decoderSteppedDown, m, t});
    }
}

} // namespace torvel
