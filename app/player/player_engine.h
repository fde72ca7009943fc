#pragma once
// The one object between the player controller and the media backend: one
// published snapshot, failure kinds, live reconnects, the crash guard and the
// decoder step-down, and the stop when the application goes to the background.

#include "data/stream_login.h"
#include "frame/async/async_completer.h"
#include "frame/async/serial_gate.h"
#include "frame/timer_clock.h"
#include "player/crash_guard.h"
#include "player/engine_config.h"
#include "player/media_backend.h"
#include "player/player_settings.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>

namespace torvel {

struct PlayerEngineSnapshot {
    PlayerState state = PlayerState::idle;
    std::optional<PlayableMedia> media;
    Duration position{0};
    std::optional<Duration> duration;
    std::optional<PlayerFailure> failure;
    int reconnect = 0;
    std::optional<int> maxConnections;
    std::optional<int> videoWidth;
    std::optional<int> videoHeight;
    std::optional<bool> hasVideo;
    DecoderMode mode = DecoderMode::automatic;
    // The stream can only be read in order (a server without byte ranges):
    // its duration is the demuxer's guess from the size and the bit rate,
    // which can be minutes off; known once playback is confirmed.
    bool durationEstimated = false;
    bool operator==(const PlayerEngineSnapshot &) const = default;
    QString toString() const;
};
inline size_t qHash(const PlayerEngineSnapshot &v, size_t seed = 0)
{
    return value::hashFields(seed, v.state, v.media, v.position, v.duration, v.failure, v.reconnect, v.maxConnections,
                             v.videoWidth, v.videoHeight, v.hasVideo, v.mode, v.durationEstimated);
}

struct EngineNotice {
    enum class Type { decoderSteppedDown, stepDownOffered, performanceSuggested };
    Type type = Type::performanceSuggested;
    DecoderMode from = DecoderMode::automatic; // not used by performanceSuggested
    DecoderMode to = DecoderMode::automatic;
    bool operator==(const EngineNotice &o) const
    {
        return type == o.type && (type == Type::performanceSuggested || (from == o.from && to == o.to));
    }
    QString toString() const;
};
// A step notice hashes its seed word with its modes; every performance
// suggestion hashes alike, as they all compare equal.
inline size_t qHash(const EngineNotice &v, size_t seed = 0)
{
    switch (v.type) {
    case EngineNotice::Type::decoderSteppedDown:
        return value::hashFields(seed, QStringLiteral("steppedDown"), v.from, v.to);
    case EngineNotice::Type::stepDownOffered:
        return value::hashFields(seed, QStringLiteral("stepDownOffered"), v.from, v.to);
    case EngineNotice::Type::performanceSuggested: break;
    }
    return value::hashFields(seed, v.type);
}

enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

class PlayerEngine : public QObject {
    Q_OBJECT
public:
    // Without a clock the engine runs on the system clock.
    PlayerEngine(MediaBackend *backend, PlayerSettings *settings, PlayerDeviceFacts device,
                 std::shared_ptr<TimerClock> clock = {}, QObject *parent = nullptr);
    ~PlayerEngine() override;

    QCoro::Task<void> ensureStarted();
    // Never throws: headers that could change the request end this open in
    // the error state. libmpv gets `mediaAsPlayed` of the media and the
    // playlist's login (inline headers split off, the login put back); the
    // snapshots keep the media as given.
    QCoro::Task<EngineOpenResult> open(PlayableMedia media, std::optional<int> maxConnections = std::nullopt,
                                       std::optional<Duration> startAt = std::nullopt,
                                       std::optional<StreamLogin> login = std::nullopt);
    QCoro::Task<void> stop();
    QCoro::Task<void> pause();
    QCoro::Task<void> play();
    QCoro::Task<void> seek(Duration position);
    QCoro::Task<void> acceptStepDown();
    // Clears the decoder notice without changing the mode.
    void dismissNotice();
    QCoro::Task<void> dispose();

    const PlayerEngineSnapshot &snapshot() const { return snapshot_; }
    const std::optional<EngineNotice> &notice() const { return notice_; }
    DecoderMode mode() const { return mode_; }
    QStringList engineLog() const { return engineLog_; }
    MediaBackend *backend() const { return backend_; }
    bool isDisposed() const { return disposed_; }

    void setBackgroundStopHandler(std::function<QCoro::Task<void>()> handler)
    {
        backgroundStopHandler_ = std::move(handler);
    }
    void setOpenOptionsProvider(std::function<OptionList(const PlayableMedia &)> provider)
    {
        openOptionsProvider_ = std::move(provider);
    }

    void onLifecycle(AppLifecycle state);
    void setPictureInPicture(bool active);

signals:
    void snapshotChanged(const torvel::PlayerEngineSnapshot &snapshot);
    void noticeChanged(const std::optional<torvel::EngineNotice> &notice);
    // The open's start position could not be applied: the stream cannot be
    // sought, so it plays from its beginning. Once per open at most.
    void startPositionUnavailable(const torvel::PlayableMedia &media);

private:
    struct OpenRequest {
        int token = 0;
        PlayableMedia media;
        PlayableMedia played; // what libmpv opens
        std::optional<int> maxConnections;
        int retries = 0;
        bool limitRetried = false;
        std::optional<Duration> startAt;
    };
    struct AttemptLogEntry {
        qint64 timeMs;
        QString prefix;
        QString line;
    };
    struct PlaybackAttempt {
        std::shared_ptr<OpenRequest> request;
        int generation = 0;
        QList<AttemptLogEntry> log;
        bool finished = false, firstFrame = false, confirmed = false, playing = false, buffering = false,
             everPlayed = false, stepDownDue = false, stepDownOffered = false, performanceSuggested = false,
             inspected = false;
        std::optional<bool> hasVideo;
        std::optional<int> videoWidth, videoHeight;
        Duration lastPosition{0};
        int advances = 0;
        QList<qint64> dropSamples;
        std::unique_ptr<ClockTimer> startTimer;
        std::unique_ptr<ClockTimer> dropTimer;
        bool dropReading = false;
        void cancelTimers();
    };
    using RequestPtr = std::shared_ptr<OpenRequest>;
    using AttemptPtr = std::shared_ptr<PlaybackAttempt>;

    QCoro::Task<void> start();
    // Runs start() and completes `done` when it has ended.
    QCoro::Task<void> runStart(CompleterPtr done);
    void log(const QString &line);
    // Steps of playback, one at a time; skipped once the engine is disposed.
    CompleterPtr runSerial(std::function<QCoro::Task<void>()> action);
    static QCoro::Task<void> noStep();
    // Crash-guard operations, one at a time.
    CompleterPtr runGuard(std::function<QCoro::Task<void>()> action);
    // Waits for the task, but no longer than a brief while; it runs on.
    QCoro::Task<void> awaitBriefly(QCoro::Task<void> task);
    // The same, the brief while measured on the engine's clock.
    QCoro::Task<void> awaitBrieflyOnClock(QCoro::Task<void> task);
    // Runs the task to its end, logs its failure and completes `done`.
    QCoro::Task<void> runAndComplete(QCoro::Task<void> task, CompleterPtr done);
    void setState(PlayerState state, std::optional<PlayableMedia> media, std::optional<PlayerFailure> failure);
    void publishSnapshot();
    void postNotice(std::optional<EngineNotice> notice);
    bool isActive() const;
    QCoro::Task<void> writeSetting(QCoro::Task<void> write);
    void logSettingFailure(std::exception_ptr error);

    QCoro::Task<void> openStep(RequestPtr request);
    // The step of an open refused for DRM: stops what plays and shows the failure.
    QCoro::Task<void> refuse(int token, PlayableMedia media, PlayerFailure failure);
    // The step of stop(): ends the attempt and the player's playback, then idles.
    QCoro::Task<void> returnToIdle();
    QCoro::Task<void> teardownAttempt();
    QCoro::Task<bool> endAttemptAndStop();
    void onBackendEvent(const BackendEvent &event);
    void deriveState(const AttemptPtr &a);
    void onPosition(const AttemptPtr &a, Duration p);
    void onFirstFrame(const AttemptPtr &a);
    QCoro::Task<void> inspectStream(AttemptPtr a);
    void confirmPlayback(const AttemptPtr &a);
    QCoro::Task<void> onPlaybackError(AttemptPtr a, QString message);
    void scheduleRetry(const RequestPtr &request, std::chrono::milliseconds delay);
    void cancelRetry();
    void fail(const RequestPtr &request, PlayerFailure failure);
    // The step after a failure: stops the player unless another open came first.
    QCoro::Task<void> stopAfterFailure(RequestPtr request);
    void checkStepDownOffer(const AttemptPtr &a);
    void startDropWatch(const AttemptPtr &a);
    QCoro::Task<void> dropTick(AttemptPtr a);
    void onFrameDrops(const AttemptPtr &a, std::optional<qint64> value);
    void onDecoderModeSetting(DecoderMode value);
    QCoro::Task<void> applyDecoderMode(DecoderMode value);
    QCoro::Task<void> backgroundStop();

    // Crash-guard operations that may step the decoder down and say so.
    QCoro::Task<void> checkCrashGuard();
    QCoro::Task<void> countFailedStart(DecoderMode mode);

    MediaBackend *backend_;
    QPointer<PlayerSettings> settings_;
    PlayerDeviceFacts device_;
    std::shared_ptr<TimerClock> clock_;
    bool pictureInPicture_ = false;
    DecoderMode mode_ = DecoderMode::automatic;
    PlayerEngineSnapshot snapshot_;
    std::optional<EngineNotice> notice_;
    QStringList engineLog_;
    CompleterPtr started_;
    CrashGuard guard_;
    SerialGate stepGate_;  // playback changes, one at a time
    SerialGate guardGate_; // crash-guard setting writes, one at a time
    QMetaObject::Connection backendConnection_, settingConnection_, lifecycleConnection_;
    bool disposed_ = false;
    int openCounter_ = 0;
    int currentToken_ = 0;
    RequestPtr request_;
    AttemptPtr attempt_;
    std::unique_ptr<ClockTimer> retryTimer_;
    RequestPtr retryRequest_;
    std::unique_ptr<ClockTimer> backgroundTimer_;
    bool inBackground_ = false;
    PlayerState state_ = PlayerState::idle;
    std::optional<PlayableMedia> media_;
    Duration position_{0};
    std::optional<Duration> duration_;
    bool durationEstimated_ = false;
    std::optional<PlayerFailure> failure_;
    int reconnectAttempt_ = 0;
    std::function<QCoro::Task<void>()> backgroundStopHandler_;
    std::function<OptionList(const PlayableMedia &)> openOptionsProvider_;
};

QString cutMessage(const QString &text); // first 200 characters

} // namespace torvel
