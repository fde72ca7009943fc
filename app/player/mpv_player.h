#pragma once
// A libmpv player on the UI thread: creation options applied one by one,
// observed properties turned into Qt signals, loads with request headers.

#include "player/player_types.h"

#include <QObject>
#include <QPointer>

#include <memory>

struct mpv_handle;

namespace torvel {

// Owns the main libmpv handle. Whoever still needs the core (the player, a
// video renderer) holds it; the handle is let go when the last one does.
class MpvCore {
public:
    explicit MpvCore(mpv_handle *handle) : handle_(handle) {}
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;
    mpv_handle *handle() const { return handle_; }

private:
    mpv_handle *handle_;
};

class MpvPlayer : public QObject {
    Q_OBJECT
public:
    // Throws std::runtime_error when libmpv cannot create or start a player.
    // Options libmpv rejects are skipped and reported through logMessage.
    explicit MpvPlayer(const QList<std::pair<QString, QString>> &creationOptions, QObject *parent = nullptr);
    ~MpvPlayer() override;

    std::shared_ptr<MpvCore> core() const { return core_; }
    // A second client handle of the same core for the property worker;
    // 0 when libmpv refuses one.
    quintptr createWorkerHandle();
    static void releaseWorkerHandle(quintptr handle);

    // Throws std::runtime_error when libmpv refuses an option or a command.
    void setOption(const QString &name, const QString &value);
    void load(const QString &url, const StreamHeaders &headers);
    void stop();
    void setPaused(bool paused);
    void seek(Duration position);

    int videoWidth() const { return width_; }
    int videoHeight() const { return height_; }
    const QList<PlayerTrack> &audioTracks() const { return audio_; }
    const QList<PlayerTrack> &subtitleTracks() const { return subtitles_; }
    bool hasVideoTrack() const { return hasVideoTrack_; }

signals:
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void positionChanged(torvel::Duration position);
    void durationChanged(torvel::Duration duration);
    void widthChanged(int width);
    void heightChanged(int height);
    void logMessage(const QString &prefix, const QString &level, const QString &text);
    void errorMessage(const QString &message);
    void completedChanged(bool completed);
    void tracksChanged();
    void trackSelectionChanged();

private:
    void drainEvents();
    void derivePlayback();

    std::shared_ptr<MpvCore> core_;
    std::shared_ptr<QPointer<MpvPlayer>> wakeTarget_;
    bool pause_ = true, pausedForCache_ = false, coreIdle_ = true, eof_ = false;
    bool playing_ = false, buffering_ = false;
    int width_ = 0, height_ = 0;
    QList<PlayerTrack> audio_, subtitles_;
    bool hasVideoTrack_ = false;
};

} // namespace torvel
