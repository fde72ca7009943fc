/*
 * Runs a libmpv core for the UI thread through asynchronous requests. startCore() makes the handle
 * on a pool thread; MpvPlayer takes it over, observes properties and has libmpv's wake-up post
 * drainEvents(), which turns waiting events into stored state and signals. Requests pass through
 * enqueue() and submitNext() one at a time: the reply event completes the waiting coroutine and
 * sends the next request. A hook stops an opened file before its tracks are chosen, so that one
 * with video but no sound can wait for allowVideo(). Handles let go are destroyed in turn on a
 * reaper thread, which startCore() waits for.
 */
#include "player/mpv_player.h"

#include "player/open_options.h"

#include <QMetaObject>
#include <QThreadPool>

#include <mpv/client.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace torvel {

namespace {

// One thread for the whole process that destroys handles in turn; it ends
// when the process does, after the handles still queued.
class MpvHandleReaper {
public:
    MpvHandleReaper() : thread_([this] { run(); }) {}
    ~MpvHandleReaper()
    {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock, so that run() cannot test its condition, miss the change and
            // then sleep through the notification.
            ending_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    void destroy(mpv_handle *handle)
    {
        {
            std::lock_guard lock(mutex_);
            handles_.push_back(handle);
        }
        cv_.notify_all();
    }
    // Blocks until every handle given so far is destroyed.
    void waitIdle()
    {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough: the handle being destroyed has already left it, and its
        // core may still be shutting down.
        idle_.wait(lock, [&] { return handles_.empty() && !destroying_; });
    }

private:
    void run()
    {
        for (;;) {
            mpv_handle *h = nullptr;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return ending_ || !handles_.empty(); });
                // Tests the queue and not `ending_`, so a shutdown with two handles left still
                // goes round twice before the thread returns.
                if (handles_.empty())
                    return;
                h = handles_.front();
                handles_.pop_front();
                // Set in the same locked step as the pop, so waitIdle() cannot find the queue
                // empty and the flag still false while a handle is on its way out.
                destroying_ = true;
            }
            // Outside the lock, since this can block until the core has shut down, and a UI thread
            // calling destroy() must not wait for that.
            mpv_destroy(h);
            {
                std::lock_guard lock(mutex_);
                destroying_ = false;
            }
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    bool destroying_ = false;
    std::deque<mpv_handle *> handles_;
    bool ending_ = false;
    // Declared last: members are initialised in this order, and run() uses the mutex, the queue
    // and the flags as soon as the thread starts.
    std::thread thread_;
};

// The thread starts with the first call. The language lets just one of several simultaneous first
// callers construct the static.
MpvHandleReaper &mpvHandleReaper()
{
    static MpvHandleReaper reaper;
    return reaper;
}

} // namespace

void destroyMpvHandle(mpv_handle *handle)
{
    if (handle)
        mpvHandleReaper().destroy(handle);
}

// Runs on whichever thread drops the last reference, the UI thread or a pool thread of
// continueHook(), so it only hands the handle over.
MpvCore::~MpvCore() { destroyMpvHandle(handle_); }

namespace {

// Ids that tell property changes apart in onPropertyChange(). They run from 1 to 13 and must stay
// below the fixed ids from 900 on.
enum ObserveId : uint64_t {
    obsPause = 1,
    obsTimePos,
    obsDuration,
    obsPausedForCache,
    obsCoreIdle,
    obsWidth,
    obsHeight,
    obsTrackList,
    obsEof,
    obsIdle,
    obsAid,
    obsSid,
    obsSubText,
};

// Replies outside the request queue (whose ids start at 1000).
constexpr uint64_t kPreloadedHookId = 900;
constexpr uint64_t kTrackListReadId = 901;

std::runtime_error mpvError(const QString &what, int code)
{
    return std::runtime_error((what + QStringLiteral(": ") + QString::fromUtf8(mpv_error_string(code))).toStdString());
}

// Gives the first entry with this key, or null when the node is no map or lacks the key. The
// result points into `map` and lives no longer than it does.
const mpv_node *mapValue(const mpv_node &map, const char *key)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i)
        if (qstrcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    return nullptr;
}

// Takes the null of mapValue() as a missing value, so the two can be chained. An integer becomes
// its digits: a track id of 2 gives "2".
std::optional<QString> nodeText(const mpv_node *n)
{
    if (!n)
        return std::nullopt;
    if (n->format == MPV_FORMAT_STRING)
        return QString::fromUtf8(n->u.string);
    if (n->format == MPV_FORMAT_INT64)
        return QString::number(n->u.int64);
    return std::nullopt;
}

std::optional<int> nodeInt(const mpv_node *n)
{
    if (n && n->format == MPV_FORMAT_INT64)
        return int(n->u.int64);
    return std::nullopt;
}

} // namespace

MpvStartedCore MpvPlayer::startCore(const QList<std::pair<QString, QString>> &creationOptions)
{
    // FFmpeg's log goes to the first core of the process alone, and back to
    // stderr when that core ends: a core started while an earlier one is
    // still shutting down would never see the FFmpeg lines that tell one
    // failure from another. Cores are reaped first (this runs on a pool thread).
    mpvHandleReaper().waitIdle();
    MpvStartedCore started;
    mpv_handle *h = mpv_create();
    if (!h) {
        started.error = QStringLiteral("mpv_create failed");
        return started;
    }
    for (const auto &[name, value] : creationOptions) {
        // Comes before mpv_initialize() because some options count only at the start. A refused
        // option does not end the start: its name and reason are kept, and the remaining options
        // are still applied.
        const int r = mpv_set_option_string(h, name.toUtf8().constData(), value.toUtf8().constData());
        if (r < 0)
            started.rejected << name + QStringLiteral(" (") + QString::fromUtf8(mpv_error_string(r)) + QLatin1Char(')');
    }
    // Asked for before mpv_initialize(), so that warnings from the start itself are delivered too.
    mpv_request_log_messages(h, "warn");
    const int init = mpv_initialize(h);
    if (init < 0) {
        started.error = QStringLiteral("mpv_initialize: ") + QString::fromUtf8(mpv_error_string(init));
        // Destroyed right here, as no MpvCore owns the handle yet. Blocking is acceptable on the
        // pool thread, and the caller gets a null handle with the error.
        mpv_destroy(h);
        return started;
    }
    started.handle = h;
    return started;
}

MpvPlayer::MpvPlayer(MpvStartedCore started, QObject *parent) : QObject(parent)
{
    if (!started.handle)
        throw std::runtime_error(started.error.isEmpty() ? "mpv_create failed" : started.error.toStdString());
    mpv_handle *h = started.handle;
    // From here the handle has an owner: if something below throws, `core_` is still destroyed and
    // lets the handle go, although ~MpvPlayer() does not run.
    core_ = std::make_shared<MpvCore>(h);

    // libmpv also sends a first change event for each observed property, so the starting values of
    // the members are replaced without waiting for a real change.
    mpv_observe_property(h, obsPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, obsTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, obsDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, obsPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, obsCoreIdle, "core-idle", MPV_FORMAT_FLAG);
    mpv_observe_property(h, obsWidth, "video-params/w", MPV_FORMAT_INT64);
    mpv_observe_property(h, obsHeight, "video-params/h", MPV_FORMAT_INT64);
    mpv_observe_property(h, obsTrackList, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(h, obsEof, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, obsIdle, "idle-active", MPV_FORMAT_FLAG);
    mpv_observe_property(h, obsAid, "aid", MPV_FORMAT_STRING);
    mpv_observe_property(h, obsSid, "sid", MPV_FORMAT_STRING);
    // The current text subtitle, formatting stripped; libmpv keeps it up to
    // date while its own subtitle drawing is off.
    mpv_observe_property(h, obsSubText, "sub-text", MPV_FORMAT_STRING);
    // Every opened file stops here before its tracks are chosen (see allowVideo).
    mpv_hook_add(h, kPreloadedHookId, "on_preloaded", 0);

    // Called on libmpv's threads: only posts to the UI thread.
    wakeTarget_ = std::make_shared<QPointer<MpvPlayer>>(this);
    mpv_set_wakeup_callback(
        h,
        [](void *ctx) {
            auto *target = static_cast<QPointer<MpvPlayer> *>(ctx);
            if (MpvPlayer *p = target->data())
                QMetaObject::invokeMethod(p, &MpvPlayer::drainEvents, Qt::QueuedConnection);
        },
        wakeTarget_.get());
    // Events that arrived before the callback was set are read now.
    QMetaObject::invokeMethod(this, &MpvPlayer::drainEvents, Qt::QueuedConnection);
    if (!started.rejected.isEmpty()) {
        const QStringList copy = started.rejected;
        // Queued because nobody can be connected to logMessage before the constructor returns. By
        // then `started` is gone, hence the copy.
        QMetaObject::invokeMethod(
            this,
            [this, copy] {
                for (const QString &r : copy)
                    emit logMessage(QStringLiteral("torvel"), QStringLiteral("warn"),
                                    QStringLiteral("option skipped: ") + r);
            },
            Qt::QueuedConnection);
    }
}

MpvPlayer::~MpvPlayer()
{
    if (core_) {
        mpv_set_wakeup_callback(core_->handle(), nullptr, nullptr);
        const char *cmd[] = {"stop", nullptr};
        // The core can outlive the player while a renderer or the worker's handle keeps it, so
        // playback is ended explicitly. Reply id 0 belongs to no request, as those start at 1000.
        mpv_command_async(core_->handle(), 0, cmd);
        releaseHeldFile(); // after the stop: the held file ends unplayed
    }
    // Whoever still waits for an answer hears that the player is gone.
    auto inFlight = std::move(inFlight_);
    auto queued = std::move(queued_);
    // A text in place of an error number is the mark that awaitReply() turns into an exception,
    // such as "seek: player closed".
    if (inFlight)
        inFlight->reply->complete(QStringLiteral("player closed"));
    for (const auto &r : queued)
        r->reply->complete(QStringLiteral("player closed"));
}

// The new handle is a client of its own with its own event queue. It keeps the core running until
// it is released as well.
quintptr MpvPlayer::createWorkerHandle()
{
    return reinterpret_cast<quintptr>(mpv_create_client(core_->handle(), "torvel-props"));
}

// Static, so that the worker can let its handle go after the player has been destroyed.
void MpvPlayer::releaseWorkerHandle(quintptr handle)
{
    if (handle)
        destroyMpvHandle(reinterpret_cast<mpv_handle *>(handle));
}

// ---------------------------------------------------------------- requests

namespace {

// Waits for the answer of one request. Resumed from the event loop, never
// inside the reply's delivery, so the player may be gone by then: nothing of
// it is touched here.
QCoro::Task<void> awaitReply(CompleterPtr reply, QString what)
{
    co_await awaitCompleter(reply);
    const QVariant v = reply->value();
    // The type tells the two outcomes apart: a text means the player went first, a number is
    // libmpv's code, where only negative values are errors.
    if (v.typeId() == QMetaType::QString)
        throw std::runtime_error((what + QStringLiteral(": ") + v.toString()).toStdString());
    if (v.toInt() < 0)
        throw mpvError(what, v.toInt());
}

} // namespace

// With nothing in flight the request is sent before this returns; otherwise `submit` runs later
// from onReply(). It must therefore own all the data it uses.
CompleterPtr MpvPlayer::enqueue(Submit submit)
{
    auto r = std::make_shared<Request>(Request{std::move(submit), makeCompleter()});
    queued_.push_back(r);
    if (!inFlight_)
        submitNext();
    return r->reply;
}

void MpvPlayer::submitNext()
{
    // Goes on past requests that cannot even be sent. With A, B and C queued and A refused, A
    // completes with its code, B takes the next id and is in flight, and C waits for B's reply.
    while (!inFlight_ && !queued_.empty() && core_) {
        auto r = queued_.front();
        queued_.pop_front();
        const uint64_t id = nextReplyId_++;
        const int sent = r->submit(core_->handle(), id);
        if (sent < 0) {
            r->reply->complete(sent);
            continue;
        }
        inFlight_ = r;
        inFlightId_ = id;
    }
}

void MpvPlayer::onReply(uint64_t id, int error)
{
    if (!inFlight_ || id != inFlightId_)
        return;
    // Cleared before submitNext(), which sends nothing while a request is in flight.
    auto r = std::move(inFlight_);
    inFlight_.reset();
    r->reply->complete(error);
    submitNext();
}

QCoro::Task<void> MpvPlayer::setProperty(QString name, QString value)
{
    // Converted up front and captured by value, since the request may be sent long after this
    // call.
    const QByteArray n = name.toUtf8(), v = value.toUtf8();
    auto reply = enqueue([n, v](mpv_handle *h, uint64_t id) {
        // MPV_FORMAT_STRING expects the address of a char pointer, not the text itself. libmpv
        // copies the text before the call returns.
        const char *text = v.constData();
        return mpv_set_property_async(h, id, n.constData(), MPV_FORMAT_STRING, &text);
    });
    co_await awaitReply(reply, name);
}

QCoro::Task<void> MpvPlayer::load(QString url, StreamHeaders headers, QString protocolRestriction)
{
    checkStreamHeaders(headers);
    const ScreenScope::Token alive = scope_.token();
    try {
        co_await setProperty(QStringLiteral("demuxer-lavf-o"), protocolRestriction);
    } catch (const std::exception &e) {
        const std::string reason = e.what();
        // Not awaited, because C++ allows no co_await inside a handler. The QCoro task starts at
        // once, so the stop is already queued when the error is thrown.
        if (alive.alive())
            stop(); // whatever played before must not go on in its place
        throw ProtocolRestrictionError(reason);
    }
    if (!alive.alive())
        throw std::runtime_error("loadfile: player closed");
    // Every header is one list entry: no joining, so a value cannot split.
    QList<QByteArray> lines;
    for (const auto &[name, value] : headers) {
        // Lower case serves the comparison only, so "User-Agent" and "user-agent" are both left
        // out. The line keeps the caller's spelling: "X-Id" with value "a,b" becomes the single
        // entry "X-Id: a,b".
        const QString n = name.trimmed().toLower();
        if (n == QLatin1String("user-agent") || n == QLatin1String("referer") || n == QLatin1String("referrer"))
            continue; // sent through their own options
        lines << (name.trimmed() + QStringLiteral(": ") + value).toUtf8();
    }
    // Sent even when `lines` is empty: the empty list clears the headers of the previous open.
    auto headersSet = enqueue([lines](mpv_handle *h, uint64_t id) {
        std::vector<mpv_node> items(size_t(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            items[size_t(i)].format = MPV_FORMAT_STRING;
            items[size_t(i)].u.string = const_cast<char *>(lines[i].constData());
        }
        mpv_node_list list{};
        list.num = int(items.size());
        list.values = items.data();
        mpv_node node{};
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = &list;
        return mpv_set_property_async(h, id, "http-header-fields", MPV_FORMAT_NODE, &node); // copied by libmpv
    });
    co_await awaitReply(headersSet, QStringLiteral("http-header-fields"));
    if (!alive.alive())
        throw std::runtime_error("loadfile: player closed");
    // The size of the previous file is not the size of this one: a first
    // frame is recognised only once the new file reports its own.
    width_ = 0;
    // Both are reset without a signal. If the new file is 1920 wide like the last one,
    // setVideoWidth(1920) compares with 0 and still emits widthChanged.
    height_ = 0;
    const QByteArray u = url.toUtf8();
    auto loaded = enqueue([u](mpv_handle *h, uint64_t id) {
        const char *cmd[] = {"loadfile", u.constData(), "replace", nullptr};
        return mpv_command_async(h, id, cmd);
    });
    // Queued before the load is awaited, so no other request can come between the two. If loadfile
    // is refused, its exception leaves load(), but this request is still sent.
    auto resumed = enqueue([](mpv_handle *h, uint64_t id) {
        int flag = 0;
        return mpv_set_property_async(h, id, "pause", MPV_FORMAT_FLAG, &flag);
    });
    co_await awaitReply(loaded, QStringLiteral("loadfile"));
    // The new file has replaced a held one, which now ends unplayed.
    if (alive.alive())
        releaseHeldFile();
    co_await awaitReply(resumed, QStringLiteral("pause"));
}

QCoro::Task<void> MpvPlayer::stop()
{
    auto reply = enqueue([](mpv_handle *h, uint64_t id) {
        const char *cmd[] = {"stop", nullptr};
        return mpv_command_async(h, id, cmd);
    });
    const ScreenScope::Token alive = scope_.token();
    // Throws when the stop is refused, and a held file then stays held. The release comes after
    // the answer, so the file ends instead of going on to choose its tracks.
    co_await awaitReply(reply, QStringLiteral("stop"));
    if (alive.alive())
        releaseHeldFile();
}

QCoro::Task<void> MpvPlayer::allowVideo()
{
    // Set before the wait, so a file that reaches its hook meanwhile is not held: onPreloaded()
    // and onTrackListRead() both test it.
    videoAllowed_ = true;
    const ScreenScope::Token alive = scope_.token();
    std::exception_ptr failed;
    try {
        co_await setProperty(QStringLiteral("vid"), QStringLiteral("auto"));
    } catch (...) {
        // Kept until after the release: leaving at once would let the core go on waiting in the
        // hook of a held file.
        failed = std::current_exception();
    }
    // After the track choice is widened: the held file chooses its video.
    if (alive.alive())
        releaseHeldFile();
    if (failed)
        std::rethrow_exception(failed);
}

void MpvPlayer::onPreloaded(uint64_t hookId)
{
    if (videoAllowed_) {
        continueHook(hookId);
        return;
    }
    // The file's tracks decide whether it waits: read asynchronously, the
    // core waits in the hook meanwhile.
    preloadedHook_ = hookId;
    if (mpv_get_property_async(core_->handle(), kTrackListReadId, "track-list", MPV_FORMAT_NODE) < 0) {
        // No reply will come for a read that was not sent, so the hook is forgotten and continued
        // here; otherwise the core would wait in it.
        preloadedHook_ = 0;
        continueHook(hookId);
    }
}

void MpvPlayer::onTrackListRead(int error, const mpv_event_property *property)
{
    // Zero means that releaseHeldFile() has already continued this hook while the track list was
    // being read.
    const uint64_t hookId = std::exchange(preloadedHook_, 0);
    if (!hookId)
        return;
    // Stays empty when the read failed. hasVideo is then false and the file goes on instead of
    // being held.
    MpvTracks tracks;
    if (error >= 0 && property && property->format == MPV_FORMAT_NODE && property->data)
        tracks = tracksFromMpvNode(*static_cast<const mpv_node *>(property->data));
    // With sound the file plays it alone until video is allowed; with video
    // alone it waits, since nothing would be left to play.
    if (!videoAllowed_ && tracks.hasVideo && tracks.audio.isEmpty()) {
        // Subtitles do not count as something to play: video with two subtitle tracks is held,
        // video with one audio track goes on. The hook stays open until releaseHeldFile() runs.
        heldHook_ = hookId;
        return;
    }
    continueHook(hookId);
}

void MpvPlayer::releaseHeldFile()
{
    // Each id is exchanged for 0, which continueHook() ignores, so a second call cannot continue
    // the same hook again.
    continueHook(std::exchange(heldHook_, 0));
    continueHook(std::exchange(preloadedHook_, 0));
}

void MpvPlayer::continueHook(uint64_t hookId)
{
    if (!hookId || !core_)
        return;
    // Continuing takes the core's lock: off the UI thread, as every wait on
    // the core is.
    std::shared_ptr<MpvCore> core = core_;
    // The captured `core` keeps the handle valid until the call has run, even if the player is
    // destroyed meanwhile.
    QThreadPool::globalInstance()->start([core, hookId] { mpv_hook_continue(core->handle(), hookId); });
}

QCoro::Task<void> MpvPlayer::setPaused(bool paused)
{
    auto reply = enqueue([paused](mpv_handle *h, uint64_t id) {
        // MPV_FORMAT_FLAG is read through an int pointer, so the address of a bool would not do.
        int flag = paused ? 1 : 0;
        return mpv_set_property_async(h, id, "pause", MPV_FORMAT_FLAG, &flag);
    });
    co_await awaitReply(reply, QStringLiteral("pause"));
}

QCoro::Task<void> MpvPlayer::seek(Duration position)
{
    // libmpv takes seconds while `position` counts microseconds: 90500000 becomes "90.500".
    // QByteArray::number() writes a point in every locale.
    const QByteArray target = QByteArray::number(double(position.count()) / 1e6, 'f', 3);
    auto reply = enqueue([target](mpv_handle *h, uint64_t id) {
        const char *cmd[] = {"seek", target.constData(), "absolute", nullptr};
        return mpv_command_async(h, id, cmd);
    });
    co_await awaitReply(reply, QStringLiteral("seek"));
}

void MpvPlayer::derivePlayback()
{
    const bool buffering = pausedForCache_;
    // With pause off, the core not idle and the cache filling, this gives buffering and not
    // playing. Since both results are compared with the stored ones, a change of one input that
    // alters neither emits nothing.
    const bool playing = !pause_ && !coreIdle_ && !buffering;
    if (buffering != buffering_) {
        buffering_ = buffering;
        emit bufferingChanged(buffering);
    }
    if (playing != playing_) {
        playing_ = playing;
        emit playingChanged(playing);
    }
}

// ---------------------------------------------------------------- events

MpvTracks tracksFromMpvNode(const mpv_node &trackList)
{
    MpvTracks tracks;
    if (trackList.format != MPV_FORMAT_NODE_ARRAY)
        return tracks;
    for (int i = 0; i < trackList.u.list->num; ++i) {
        const mpv_node &e = trackList.u.list->values[i];
        const auto type = nodeText(mapValue(e, "type"));
        const auto id = nodeText(mapValue(e, "id"));
        if (!type || !id || *id == QLatin1String("auto") || *id == QLatin1String("no"))
            continue;
        // A cover picture in an audio file is listed as "video" too and sets this flag; such a
        // file is not held, because it has sound.
        if (*type == QLatin1String("video")) {
            tracks.hasVideo = true;
            continue;
        }
        PlayerTrack t;
        t.id = *id;
        if (*type == QLatin1String("audio"))
            t.type = PlayerTrackType::audio;
        else if (*type == QLatin1String("sub"))
            t.type = PlayerTrackType::subtitle;
        else
            continue;
        t.title = nodeText(mapValue(e, "title"));
        t.language = nodeText(mapValue(e, "lang"));
        t.codec = nodeText(mapValue(e, "codec"));
        if (t.type == PlayerTrackType::audio) {
            t.channels = nodeInt(mapValue(e, "demux-channel-count"));
            if (!t.channels)
                t.channels = nodeInt(mapValue(e, "audio-channels"));
        }
        const mpv_node *def = mapValue(e, "default");
        t.isDefault = def && def->format == MPV_FORMAT_FLAG && def->u.flag;
        (t.type == PlayerTrackType::audio ? tracks.audio : tracks.subtitles).append(t);
    }
    return tracks;
}

namespace {

// The values of observed properties; none when the property has no value
// (libmpv then sends MPV_FORMAT_NONE).
std::optional<bool> flagValue(const mpv_event_property &p)
{
    // `format` decides what `data` points to, so it is tested before the cast. The other readers
    // here do the same.
    if (p.format != MPV_FORMAT_FLAG)
        return std::nullopt;
    return *static_cast<const int *>(p.data) != 0;
}

std::optional<int> intValue(const mpv_event_property &p)
{
    if (p.format != MPV_FORMAT_INT64)
        return std::nullopt;
    return int(*static_cast<const int64_t *>(p.data));
}

std::optional<QString> textValue(const mpv_event_property &p)
{
    // `data` points to a char pointer, so both the outer and the inner pointer are tested before
    // the text is read.
    if (p.format != MPV_FORMAT_STRING || !p.data || !*static_cast<char *const *>(p.data))
        return std::nullopt;
    return QString::fromUtf8(*static_cast<char *const *>(p.data));
}

std::optional<Duration> timeValue(const mpv_event_property &p)
{
    if (p.format != MPV_FORMAT_DOUBLE)
        return std::nullopt;
    // Seconds become whole microseconds with the rest cut off: 12.5 gives 12500000.
    return Duration(qint64(*static_cast<const double *>(p.data) * 1e6));
}

} // namespace

// Reads every event that has arrived. The player may be destroyed by what a
// signal's receiver does: nothing of it is touched after that.
void MpvPlayer::drainEvents()
{
    const ScreenScope::Token alive = scope_.token();
    while (alive.alive() && core_) {
        // A timeout of 0 returns at once, with MPV_EVENT_NONE when nothing is left. The loop must
        // empty the queue, as one wake-up can stand for several events. An event is valid only
        // until the next call, so onEvent() copies what it keeps.
        mpv_event *ev = mpv_wait_event(core_->handle(), 0);
        if (!ev || ev->event_id == MPV_EVENT_NONE)
            break;
        onEvent(*ev);
    }
}

void MpvPlayer::onEvent(const mpv_event &ev)
{
    switch (ev.event_id) {
    case MPV_EVENT_LOG_MESSAGE: onLogMessage(*static_cast<const mpv_event_log_message *>(ev.data)); break;
    case MPV_EVENT_COMMAND_REPLY:
    // Commands and property writes draw their ids from the same counter, so one handler serves
    // both.
    case MPV_EVENT_SET_PROPERTY_REPLY: onReply(ev.reply_userdata, ev.error); break;
    case MPV_EVENT_END_FILE: onEndFile(*static_cast<const mpv_event_end_file *>(ev.data)); break;
    case MPV_EVENT_HOOK:
        if (ev.reply_userdata == kPreloadedHookId)
            onPreloaded(static_cast<const mpv_event_hook *>(ev.data)->id);
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        if (ev.reply_userdata == kTrackListReadId)
            onTrackListRead(ev.error, static_cast<const mpv_event_property *>(ev.data));
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        onPropertyChange(ev.reply_userdata, *static_cast<const mpv_event_property *>(ev.data));
        break;
    default: break;
    }
}

void MpvPlayer::onLogMessage(const mpv_event_log_message &m)
{
    emit logMessage(QString::fromUtf8(m.prefix), QString::fromUtf8(m.level), QString::fromUtf8(m.text).trimmed());
}

void MpvPlayer::onEndFile(const mpv_event_end_file &e)
{
    // Other ends, such as a stop or a replacement by the next file, are not errors and pass
    // silently; the natural end shows through "eof-reached".
    if (e.reason == MPV_END_FILE_REASON_ERROR)
        emit errorMessage(QString::fromUtf8(mpv_error_string(e.error)));
}

void MpvPlayer::onPropertyChange(uint64_t id, const mpv_event_property &p)
{
    switch (id) {
    case obsPause:
        // Without a value the property counts as paused, and "core-idle" below as idle, so an
        // unknown state is not reported as playing.
        pause_ = flagValue(p).value_or(true);
        derivePlayback();
        break;
    case obsPausedForCache:
        pausedForCache_ = flagValue(p).value_or(false);
        derivePlayback();
        break;
    case obsCoreIdle:
        coreIdle_ = flagValue(p).value_or(true);
        derivePlayback();
        break;
    case obsTimePos:
        // Without a value no signal is sent, so receivers keep the last position they were given.
        if (const auto t = timeValue(p))
            emit positionChanged(*t);
        break;
    case obsDuration:
        if (const auto t = timeValue(p))
            emit durationChanged(*t);
        break;
    // A size without a value becomes 0, as for a file with sound alone.
    case obsWidth: setVideoWidth(intValue(p).value_or(0)); break;
    case obsHeight: setVideoHeight(intValue(p).value_or(0)); break;
    case obsEof: setCompleted(flagValue(p).value_or(false)); break;
    case obsTrackList:
        // A list without a value clears the tracks, so those of the previous file do not linger.
        setTracks(p.format == MPV_FORMAT_NODE ? tracksFromMpvNode(*static_cast<const mpv_node *>(p.data))
                                              : MpvTracks{});
        break;
    case obsAid:
    case obsSid: emit trackSelectionChanged(); break;
    case obsSubText: setSubtitleText(textValue(p).value_or(QString())); break;
    case obsIdle: idle_ = flagValue(p).value_or(false); break;
    default: break;
    }
}

void MpvPlayer::setVideoWidth(int width)
{
    if (width == width_)
        return;
    // Stored before the signal, so that a receiver calling videoWidth() reads the new value. The
    // signal comes last because a receiver may destroy the player.
    width_ = width;
    emit widthChanged(width);
}

void MpvPlayer::setVideoHeight(int height)
{
    if (height == height_)
        return;
    height_ = height;
    emit heightChanged(height);
}

void MpvPlayer::setCompleted(bool completed)
{
    if (completed == eof_)
        return;
    eof_ = completed;
    emit completedChanged(completed);
}

void MpvPlayer::setSubtitleText(const QString &text)
{
    // A property without a value arrives here as an empty text, so the end of a cue is signalled
    // once and further empty values are not.
    if (text == subtitleText_)
        return;
    subtitleText_ = text;
    emit subtitleTextChanged(text);
}

void MpvPlayer::setTracks(MpvTracks tracks)
{
    // Not compared with the old list: tracksChanged is emitted for each "track-list" event, even
    // when the tracks are equal.
    tracks_ = std::move(tracks);
    emit tracksChanged();
}

} // namespace torvel
