#pragma once
// A libmpv player on the UI thread: creation options applied one by one,
// observed properties turned into Qt signals, loads with request headers.
// Every request to the core is asynchronous: the UI thread never waits on
// libmpv, whose core may itself be waiting for the video renderer (and the
// renderer for the UI thread).

#include "frame/async/async_completer.h"
#include "frame/async/screen_scope.h"
#include "player/player_types.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

struct mpv_handle;
struct mpv_node;
struct mpv_event;
struct mpv_event_log_message;
struct mpv_event_end_file;
struct mpv_event_property;

namespace torvel {

// An open whose protocol restriction ("demuxer-lavf-o") libmpv did not take:
// nothing of that open was loaded.
struct ProtocolRestrictionError : std::runtime_error {
    explicit ProtocolRestrictionError(const std::string &reason)
        : std::runtime_error("protocol restriction not applied: " + reason)
    {}
};

// Destroys a libmpv handle on a thread of its own: destroying the last handle
// of a core waits until the core has shut down.
void destroyMpvHandle(mpv_handle *handle);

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

// A started core before it has a player: made on any thread.
struct MpvStartedCore {
    mpv_handle *handle = nullptr; // none: `error` tells why
    QStringList rejected;         // options libmpv refused, with the reason
    QString error;
};

// The tracks of a track list as the player offers them.
struct MpvTracks {
    QList<PlayerTrack> audio;     // in the list's order
    QList<PlayerTrack> subtitles; // in the list's order
    bool hasVideo = false;
    bool operator==(const MpvTracks &) const = default;
};

// The tracks of libmpv's "track-list" node: an array of maps. An entry counts
// only with a text "type" and an "id" (text or integer) other than "auto" and
// "no"; a video entry only says that there is video, and entries of other
// types than audio and "sub" are left out. Title, language ("lang") and codec
// are texts or integers; an audio track's channels come from
// "demux-channel-count", else "audio-channels" (integers); "default" is a
// flag. Fields of other types count as missing.
MpvTracks tracksFromMpvNode(const mpv_node &trackList);

class MpvPlayer : public QObject {
    Q_OBJECT
public:
    // Creates and initialises a core with the options applied one by one.
    // Blocks for the core's start: run it off the UI thread.
    static MpvStartedCore startCore(const QList<std::pair<QString, QString>> &creationOptions);

    // Takes over a started core (never blocks). Options that libmpv refused
    // are reported through logMessage.
    explicit MpvPlayer(MpvStartedCore started, QObject *parent = nullptr);
    ~MpvPlayer() override;

    std::shared_ptr<MpvCore> core() const { return core_; }
    // A second client handle of the same core for the property worker;
    // 0 when libmpv refuses one.
    quintptr createWorkerHandle();
    static void releaseWorkerHandle(quintptr handle);

    // Requests reach the core one after another, in the order they were
    // made. Each task ends with the core's answer and throws
    // std::runtime_error ("<what>: <reason>") when libmpv refuses it or the
    // player is destroyed first.
    QCoro::Task<void> setProperty(QString name, QString value);
    // Loads with the headers and the protocol restriction of this open: the
    // restriction reaches the core before the load, and when libmpv refuses
    // it the load is not sent, playback stops and ProtocolRestrictionError
    // is thrown.
    QCoro::Task<void> load(QString url, StreamHeaders headers, QString protocolRestriction);
    QCoro::Task<void> stop();
    QCoro::Task<void> setPaused(bool paused);
    QCoro::Task<void> seek(Duration position);
    // Lets video be decoded from now on ("vid" back to "auto") and lets a
    // file held for it go on. Until then a file with video and no sound is
    // held after it opened, before its tracks are chosen: with its video
    // left out it would have nothing to play and end in an error.
    QCoro::Task<void> allowVideo();
    int queuedRequests() const { return int(queued_.size()) + (inFlight_ ? 1 : 0); }

    int videoWidth() const { return width_; }
    int videoHeight() const { return height_; }
    const QList<PlayerTrack> &audioTracks() const { return tracks_.audio; }
    const QList<PlayerTrack> &subtitleTracks() const { return tracks_.subtitles; }
    bool hasVideoTrack() const { return tracks_.hasVideo; }
    // The observed "idle-active" and "eof-reached".
    bool idleActive() const { return idle_; }
    bool eofReached() const { return eof_; }
    // The text subtitle shown now (empty between cues, for picture
    // subtitles and without a subtitle track).
    const QString &subtitleText() const { return subtitleText_; }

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
    void subtitleTextChanged(const QString &text);

private:
    // Sends one asynchronous request (returns libmpv's error code when it
    // cannot even be sent).
    using Submit = std::function<int(mpv_handle *, uint64_t replyId)>;
    struct Request {
        Submit submit;
        CompleterPtr reply; // completes with libmpv's error code, or the closed marker
    };
    CompleterPtr enqueue(Submit submit);
    void submitNext();
    void onReply(uint64_t id, int error);
    // The event drain: every event that has arrived, one step per kind.
    void drainEvents();
    void onEvent(const mpv_event &event);
    void onLogMessage(const mpv_event_log_message &message);
    void onEndFile(const mpv_event_end_file &end);
    void onPreloaded(uint64_t hookId);
    void onTrackListRead(int error, const mpv_event_property *property);
    // Lets a file held before its track choice go on (none: nothing to do).
    void continueHook(uint64_t hookId);
    void releaseHeldFile();
    void onPropertyChange(uint64_t id, const mpv_event_property &property);
    void derivePlayback();
    void setVideoWidth(int width);
    void setVideoHeight(int height);
    void setCompleted(bool completed);
    void setTracks(MpvTracks tracks);
    void setSubtitleText(const QString &text);

    std::shared_ptr<MpvCore> core_;
    // What libmpv's threads wake: they post to it, and the destructor takes
    // the wake-up away before anything of the player goes. It stays a
    // pointer for those threads; the scope below is the UI thread's.
    std::shared_ptr<QPointer<MpvPlayer>> wakeTarget_;
    std::deque<std::shared_ptr<Request>> queued_;
    std::shared_ptr<Request> inFlight_;
    uint64_t inFlightId_ = 0;
    uint64_t nextReplyId_ = 1000; // below: the observed properties
    bool pause_ = true, pausedForCache_ = false, coreIdle_ = true, eof_ = false, idle_ = false;
    bool playing_ = false, buffering_ = false;
    int width_ = 0, height_ = 0;
    MpvTracks tracks_;
    QString subtitleText_;
    bool videoAllowed_ = false;
    uint64_t preloadedHook_ = 0; // the hook waiting for its track list
    uint64_t heldHook_ = 0;      // the hook held until video is allowed
    // The player's life: a request answered after it went, or an event
    // whose receiver destroyed it, touches nothing of it.
    ScreenScope scope_;
};

} // namespace torvel
