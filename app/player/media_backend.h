#pragma once
// Owns the libmpv player, its video output and its property access; turns the
// player's changes into events stamped with the open they belong to.

#include "frame/async/async_completer.h"
#include "frame/async/screen_scope.h"
#include "player/mpv_async_client.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "player/open_options.h"
#include "player/player_types.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace torvel {

struct BackendEvent {
    enum class Type {
        firstFrame,
        tracks,
        videoSize,
        logLine,
        error,
        completed,
        duration,
        position,
        buffering,
        playing
    };
    Type type = Type::error;
    int generation = 0;
    // tracks
    bool hasVideo = false;
    QList<PlayerTrack> audioTracks;
    QList<PlayerTrack> subtitleTracks;
    std::optional<QString> audioId;
    std::optional<QString> subtitleId;
    // video size
    int width = 0;
    int height = 0;
    // log line (text also carries the error message)
    QString prefix;
    QString level;
    QString text;
    // duration, position
    Duration time{0};
    // buffering, playing
    bool flag = false;
};

TORVEL_ENUM_TABLE(BackendEvent::Type, {firstFrame, u"FirstFrame"}, {tracks, u"Tracks"}, {videoSize, u"VideoSize"},
                  {logLine, u"LogLine"}, {error, u"Error"}, {completed, u"Completed"}, {duration, u"Duration"},
                  {position, u"Position"}, {buffering, u"Buffering"}, {playing, u"Playing"});

inline QString backendEventTypeName(BackendEvent::Type t) { return enumText(t); }

// Normalised current track ids: audio none for "", "auto", "no"; subtitle
// "no" for "" and "no", none for "auto".
std::pair<std::optional<QString>, std::optional<QString>> normaliseTrackIds(const std::optional<QString> &audio,
                                                                            const std::optional<QString> &subtitle);

// Keeps at most one command waiting; a running command that hangs longer than
// the takeover delay is overtaken by the waiting one.
class BackendCommandQueue : public QObject {
    Q_OBJECT
public:
    explicit BackendCommandQueue(std::chrono::milliseconds takeover, QObject *parent = nullptr);
    CompleterPtr enqueue(std::function<QCoro::Task<void>()> action);
    void clear();

private:
    struct Command {
        std::function<QCoro::Task<void>()> action;
        CompleterPtr done;
    };
    void startWaiting();
    QCoro::Task<void> run(std::shared_ptr<Command> command);

    std::shared_ptr<Command> running_;
    std::shared_ptr<Command> waiting_;
    QTimer takeover_;
    // The queue's life: a command that ends after it went touches nothing.
    ScreenScope scope_;
};

class MediaBackend;

// A player error counts only when the player really stopped within 15 s.
class IdleEofWatcher : public QObject {
    Q_OBJECT
public:
    explicit IdleEofWatcher(MediaBackend *backend);
    void watch(int generation, const QString &message);
    void endWatch();
    // Ends a watch of this generation and gives its message.
    std::optional<QString> takeWatch(int generation);
    void dispose();

private:
    struct Watch {
        int generation;
        QString message;
        QElapsedTimer age;
    };
    bool isCurrent(const std::shared_ptr<Watch> &w);
    QCoro::Task<void> poll();

    MediaBackend *backend_;
    std::shared_ptr<Watch> current_;
    QTimer timer_;
    bool busy_ = false;
    // Ended by dispose(): no watch starts and no read lands afterwards.
    ScreenScope scope_;
};

class MediaBackend : public QObject {
    Q_OBJECT
public:
    explicit MediaBackend(QObject *parent = nullptr);
    // Options added after the standard creation options of every player
    // (for example a different audio output).
    void setExtraCreationOptions(OptionList options) { extraOptions_ = std::move(options); }
    // Makes the property access of each new player; by default the worker
    // over libmpv's library file, none when that file cannot be found.
    using PropertyAccessMaker = std::function<std::unique_ptr<PropertyAccess>(QPointer<MpvPlayer>)>;
    void setPropertyAccessMaker(PropertyAccessMaker maker) { makePropertyAccess_ = std::move(maker); }
    ~MediaBackend() override;

    QCoro::Task<void> create(PlayerEngineConfig engine, DecoderConfig decoder);
    QCoro::Task<void> recreate(PlayerEngineConfig engine, DecoderConfig decoder);
    QCoro::Task<void> open(QString url, StreamHeaders headers, OptionList options);
    QCoro::Task<void> stop();
    QCoro::Task<void> pause();
    QCoro::Task<void> play();
    QCoro::Task<void> seek(Duration position);
    QCoro::Task<void> dispose();

    // False when the property was refused or the write got no answer.
    QCoro::Task<bool> setEngineProperty(QString name, QString value);
    QCoro::Task<std::optional<QString>> getEngineProperty(QString name);

    bool hasPlayer() const { return player_ != nullptr; }
    // The player's observed "idle-active" and "eof-reached" (false without a player).
    bool playerIdle() const { return player_ && player_->idleActive(); }
    bool playerAtEof() const { return player_ && player_->eofReached(); }
    bool isDisposed() const { return scope_.disposed(); }
    int generation() const { return generation_; }
    MpvVideoOutput *videoOutput() const { return videoOutput_; }
    PropertyAccess *propertyAccess() const { return propertyClient_.get(); }
    const DecoderConfig &decoderConfig() const { return decoderConfig_; }

    void emitError(const QString &message);
    void emitError(const QString &message, int generation);
    void send(BackendEvent event);

signals:
    void event(const torvel::BackendEvent &event);
    void videoOutputChanged(torvel::MpvVideoOutput *output);

private:
    QCoro::Task<void> teardown();
    void subscribe();
    QCoro::Task<void> readTracks();
    void checkFirstFrame();
    void awaitFirstFrame(int generation);
    void reportFirstFrame(int generation);
    BackendEvent stamped(BackendEvent::Type t) const;
    QCoro::Task<void> setPlayerProperty(QString name, QString value);
    template <typename... Args>
    QCoro::Task<void> runPlayerRequest(QCoro::Task<void> (MpvPlayer::*request)(Args...), Args... args);

    BackendCommandQueue queue_;
    IdleEofWatcher watcher_;
    QPointer<MpvPlayer> player_;
    std::unique_ptr<PropertyAccess> propertyClient_;
    QPointer<MpvVideoOutput> videoOutput_;
    DecoderConfig decoderConfig_;
    OptionList extraOptions_;
    PropertyAccessMaker makePropertyAccess_;
    QStringList protocols_; // of the configuration the player was created with
    CompleterPtr creating_; // set while a core is starting
    int generation_ = 0;
    int eventGeneration_ = 0;
    int openedGeneration_ = 0;
    int tracksReads_ = 0;
    bool firstFrameSent_ = false;
    bool firstFrameWaitStarted_ = false;
    // The backend's work, ended for good by dispose(): nothing is created or
    // opened and no event is sent afterwards, while its teardown finishes.
    ScreenScope scope_;
    // Its life, ended by its destructor: a step that outlives it touches
    // nothing of it.
    ScreenScope life_;
};

// Where the player keeps its on-disk demuxer cache (created when missing).
QString playerCacheDir();

// Creation options of the player, in the order they are applied.
OptionList playerCreationOptions(const PlayerEngineConfig &config);

} // namespace torvel
