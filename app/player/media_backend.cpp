/*
 * Runs one libmpv player with its video output and property worker, and turns their signals into
 * events stamped with a generation. open and stop pass through a queue that keeps one running and
 * one waiting command, while pause, play and seek go straight to the player. generation_ rises
 * when open is called and eventGeneration_ follows just before the load, so late signals keep the
 * number of the file they came from. Objects can vanish or be replaced during a wait, which is why
 * the coroutines hold QPointers and test them again.
 */
#include "player/media_backend.h"

#include "frame/private_files.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"

#include <QCoroFuture>
#include <QDir>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace torvel {

// Unset means that no definite choice is known. The two sides differ on purpose: an empty or "no"
// subtitle becomes "no", while the same audio value becomes unset. So "1" and an empty subtitle
// give "1" and "no"; "auto" is unset on both sides.
std::pair<std::optional<QString>, std::optional<QString>> normaliseTrackIds(const std::optional<QString> &audio,
                                                                            const std::optional<QString> &subtitle)
{
    std::optional<QString> a;
    if (audio && !audio->isEmpty() && *audio != QLatin1String("auto") && *audio != QLatin1String("no"))
        a.emplace(*audio);
    std::optional<QString> s;
    if (subtitle) {
        if (subtitle->isEmpty() || *subtitle == QLatin1String("no"))
            s.emplace(QStringLiteral("no"));
        else if (*subtitle != QLatin1String("auto"))
            s.emplace(*subtitle);
    }
    return {a, s};
}

QString playerCacheDir()
{
    // Qt gives an empty path when it can determine no cache location; a folder under the temporary
    // path is used then.
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/torvel-cache");
    const QString dir = base + QStringLiteral("/player");
    makePrivateFolder(dir);
    return dir;
}

OptionList playerCreationOptions(const PlayerEngineConfig &config)
{
    // The one size bounds both the data read ahead and the data kept behind, so 64 MiB allows up
    // to 128 MiB in all.
    const QString buffer = QString::number(config.bufferSize);
    // The player starts paused with a null output and no video track; create sets the real output
    // and a ready renderer lets the video in. mpv draws no subtitles itself, since their text is
    // passed to the video output.
    OptionList o{
        {QStringLiteral("idle"), QStringLiteral("yes")},
        {QStringLiteral("pause"), QStringLiteral("yes")},
        {QStringLiteral("keep-open"), QStringLiteral("yes")},
        {QStringLiteral("audio-display"), QStringLiteral("no")},
        {QStringLiteral("network-timeout"), QStringLiteral("5")},
        {QStringLiteral("scale"), QStringLiteral("bilinear")},
        {QStringLiteral("dscale"), QStringLiteral("bilinear")},
        {QStringLiteral("dither"), QStringLiteral("no")},
        {QStringLiteral("hr-seek-framedrop"), QStringLiteral("no")},
        {QStringLiteral("correct-downscaling"), QStringLiteral("no")},
        {QStringLiteral("linear-downscaling"), QStringLiteral("no")},
        {QStringLiteral("sigmoid-upscaling"), QStringLiteral("no")},
        {QStringLiteral("hdr-compute-peak"), QStringLiteral("no")},
        {QStringLiteral("cache"), QStringLiteral("yes")},
        {QStringLiteral("cache-on-disk"), QStringLiteral("yes")},
        {QStringLiteral("cache-dir"), playerCacheDir()},
        {QStringLiteral("hr-seek"), QStringLiteral("yes")},
        {QStringLiteral("subs-fallback"), QStringLiteral("yes")},
        {QStringLiteral("subs-with-matching-audio"), QStringLiteral("yes")},
        {QStringLiteral("osc"), QStringLiteral("no")},
        {QStringLiteral("osd-level"), QStringLiteral("0")},
        {QStringLiteral("title"), QStringLiteral("Torvel Player")},
        {QStringLiteral("demuxer-max-bytes"), buffer},
        {QStringLiteral("demuxer-max-back-bytes"), buffer},
        {QStringLiteral("vo"), QStringLiteral("null")},
        // Restrictive until an open of a local file widens it (see open).
        {QStringLiteral("demuxer-lavf-o"), protocolRestrictionFor(config.protocols, QString())},
        {QStringLiteral("sub-ass"), QStringLiteral("no")},
        {QStringLiteral("sub-visibility"), QStringLiteral("no")},
        {QStringLiteral("secondary-sub-visibility"), QStringLiteral("no")},
        {QStringLiteral("vid"), QStringLiteral("no")},
        // A sound device that cannot open leaves the file to play without
        // sound (libmpv's null output keeps the clock), rather than ending it
        // in an error where nothing else is left to play: a film before the
        // renderer lets its video in (see "vid").
        {QStringLiteral("audio-fallback-to-null"), QStringLiteral("yes")},
        // Nothing from outside runs inside the player: no user configuration,
        // no scripts, no address resolver hook, no key bindings.
        {QStringLiteral("config"), QStringLiteral("no")},
        {QStringLiteral("load-scripts"), QStringLiteral("no")},
        {QStringLiteral("ytdl"), QStringLiteral("no")},
        {QStringLiteral("load-stats-overlay"), QStringLiteral("no")},
        {QStringLiteral("load-osd-console"), QStringLiteral("no")},
        {QStringLiteral("load-auto-profiles"), QStringLiteral("no")},
        {QStringLiteral("input-default-bindings"), QStringLiteral("no")},
        {QStringLiteral("input-vo-keyboard"), QStringLiteral("no")},
    };
    return o;
}

// ---------------------------------------------------------------- command queue

BackendCommandQueue::BackendCommandQueue(std::chrono::milliseconds takeover, QObject *parent) : QObject(parent)
{
    // Runs only while one command waits behind another. With the backend's 1200 ms, a load that
    // hangs holds up the next command no longer than that after it was queued.
    takeover_.setSingleShot(true);
    takeover_.setInterval(takeover);
    connect(&takeover_, &QTimer::timeout, this, [this] {
        if (waiting_) {
            running_.reset(); // forgotten; it may still finish on its own
            startWaiting();
        }
    });
}

// Only the newest command waits: with A running and B waiting, adding C completes B without
// running it. The returned completer therefore says that the command is over, not that it ran or
// succeeded.
CompleterPtr BackendCommandQueue::enqueue(std::function<QCoro::Task<void>()> action)
{
    auto command = std::make_shared<Command>(Command{std::move(action), makeCompleter()});
    if (waiting_)
        waiting_->done->complete(); // dropped: never runs
    waiting_ = command;
    // The full time starts again for each new command: B queued at 0 ms and replaced by C at 1000
    // ms lets C take over at 2200 ms.
    takeover_.stop();
    if (!running_)
        startWaiting();
    else
        takeover_.start();
    return command->done;
}

// Leaves a running command alone and releases whoever awaits the waiting one, which would
// otherwise never be completed.
void BackendCommandQueue::clear()
{
    takeover_.stop();
    if (waiting_) {
        waiting_->done->complete();
        waiting_.reset();
    }
}

void BackendCommandQueue::startWaiting()
{
    // Emptied before the run, because the action starts at once and may itself queue another
    // command.
    auto next = std::move(waiting_);
    waiting_.reset();
    if (next)
        run(next);
}

// The command is held by value, so its action and completer outlive a takeover or the queue
// itself.
QCoro::Task<void> BackendCommandQueue::run(std::shared_ptr<Command> command)
{
    QPointer<BackendCommandQueue> self(this);
    running_ = command;
    try {
        // A failure is swallowed here, so that the completer is still completed and the next
        // command gets its turn. Actions report their own errors.
        co_await command->action();
    } catch (...) {}
    command->done->complete();
    if (!self)
        co_return;
    // After a takeover another command is the running one. A forgotten command that ends late must
    // neither clear it nor start the next beside it.
    if (running_ == command) {
        running_.reset();
        takeover_.stop();
        startWaiting();
    }
}

// ---------------------------------------------------------------- idle / eof watcher

IdleEofWatcher::IdleEofWatcher(MediaBackend *backend) : QObject(backend), backend_(backend)
{
    // Four checks a second while a watch is on; watch starts the timer and endWatch stops it.
    timer_.setInterval(250);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
}

// Holds an error message back until the player proves to have stopped. If it plays on until the
// watch expires, the message is dropped. The first message of a generation is kept and later ones
// are ignored, so they do not prolong the watch.
void IdleEofWatcher::watch(int generation, const QString &message)
{
    if (disposed_ || (current_ && current_->generation == generation))
        return;
    endWatch();
    current_ = std::make_shared<Watch>(Watch{generation, message, {}});
    current_->age.start();
    timer_.start();
}

void IdleEofWatcher::endWatch()
{
    current_.reset();
    timer_.stop();
}

// Gives the message out once: the watch ends with it, so poll cannot report the same error again.
std::optional<QString> IdleEofWatcher::takeWatch(int generation)
{
    if (!current_ || current_->generation != generation)
        return std::nullopt;
    const QString m = current_->message;
    endWatch();
    return m;
}

void IdleEofWatcher::dispose()
{
    disposed_ = true;
    endWatch();
}

bool IdleEofWatcher::isCurrent(const std::shared_ptr<Watch> &w)
{
    if (disposed_ || !w || w != current_)
        return false;
    // Ends the watch as a side effect when a newer open has come or 15 seconds have passed.
    // Watches are compared by pointer above, so one replaced during a wait is recognised.
    if (w->generation != backend_->generation() || w->age.elapsed() >= 15000) {
        endWatch();
        return false;
    }
    return true;
}

QCoro::Task<void> IdleEofWatcher::poll()
{
    auto w = current_;
    // The timer goes on ticking while the two reads are pending; busy_ keeps a second poll from
    // starting beside them.
    if (!isCurrent(w) || busy_)
        co_return;
    QPointer<IdleEofWatcher> self(this);
    busy_ = true;
    try {
        const auto idle = co_await backend_->getEngineProperty(QStringLiteral("idle-active"));
        if (!self)
            co_return;
        const auto eof = co_await backend_->getEngineProperty(QStringLiteral("eof-reached"));
        if (!self)
            co_return;
        // A read that gets no answer (no property worker, or one that does
        // not answer) leaves the player's own observed state to tell.
        auto yes = [](const std::optional<QString> &v, bool observed) {
            return v ? v->toLower() == QLatin1String("yes") : observed;
        };
        // Tested again because the reads are waits, in which a completed signal or a new open may
        // have ended the watch.
        if (isCurrent(w) && (yes(idle, backend_->playerIdle()) || yes(eof, backend_->playerAtEof()))) {
            // Ended before sending, so a listener that reacts by opening again finds no old watch.
            // The local pointer keeps the message readable.
            endWatch();
            BackendEvent e;
            e.type = BackendEvent::Type::error;
            e.generation = w->generation;
            e.text = w->message;
            backend_->send(e);
        }
    } catch (...) {}
    if (self)
        busy_ = false;
}

// ---------------------------------------------------------------- backend

namespace {
// Wraps a value in a finished task. The source below can then stay a plain lambda, with no
// coroutine frame that depends on its captures.
QCoro::Task<PropertyHandle> readyHandle(PropertyHandle h) { co_return h; }

std::unique_ptr<PropertyAccess> libmpvPropertyAccess(QPointer<MpvPlayer> player)
{
    const auto library = findMpvLibrary();
    // Without the library there is no property client: writes then give false and reads give no
    // value.
    if (!library)
        return nullptr;
    // Called when a handle is needed, by which time the player may be gone; the handle is then
    // empty.
    auto source = [player]() {
        if (!player)
            return readyHandle({});
        return readyHandle({player->createWorkerHandle(), &MpvPlayer::releaseWorkerHandle});
    };
    return std::make_unique<PropertyAccess>(std::make_unique<AsyncPropertyClient>(source, *library));
}

// The protocol restriction is the load's own (see MpvPlayer::load): a write
// of it through the property worker could land late, after a later open.
OptionList withoutProtocolRestriction(OptionList options)
{
    // The prefix also catches the list forms of the option, such as demuxer-lavf-o-append.
    options.removeIf([](const auto &o) { return o.first.startsWith(QLatin1String("demuxer-lavf-o")); });
    return options;
}
} // namespace

MediaBackend::MediaBackend(QObject *parent)
    : QObject(parent), queue_(std::chrono::milliseconds(1200), this), watcher_(this)
{}

MediaBackend::~MediaBackend()
{
    // Set first, so that nothing is sent while the parts go down.
    disposed_ = true;
    watcher_.dispose();
    // The output goes before the player, whose core it was given.
    if (videoOutput_) {
        videoOutput_->release();
        delete videoOutput_.data();
    }
    propertyClient_.reset(); // the worker ends on its own at the shutdown message
    delete player_.data();
}

BackendEvent MediaBackend::stamped(BackendEvent::Type t) const
{
    BackendEvent e;
    e.type = t;
    // Between a call of open and its load, signals still come from the file before. With
    // generation_ already at 5, they are stamped 4.
    e.generation = eventGeneration_;
    return e;
}

// The one way out for events: after disposal they are dropped here, so callers need no test of
// their own.
void MediaBackend::send(BackendEvent e)
{
    if (!disposed_)
        emit event(e);
}

void MediaBackend::emitError(const QString &message) { emitError(message, generation_); }

void MediaBackend::emitError(const QString &message, int generation)
{
    BackendEvent e;
    e.type = BackendEvent::Type::error;
    e.generation = generation;
    e.text = message;
    send(e);
}

QCoro::Task<void> MediaBackend::create(PlayerEngineConfig engine, DecoderConfig decoder)
{
    if (disposed_ || player_)
        co_return;
    QPointer<MediaBackend> self(this);
    if (creating_) {
        // One creation at a time: a second caller waits for the first.
        CompleterPtr pending = creating_;
        // The second caller's own configurations are not used; the first call's stand.
        co_await awaitCompleter(pending);
        co_return;
    }
    CompleterPtr creating = makeCompleter();
    creating_ = creating;
    // The core starts on a pool thread: its start may take a while.
    QFuture<MpvStartedCore> starting =
        QtConcurrent::run(&MpvPlayer::startCore, playerCreationOptions(engine) + extraOptions_);
    MpvStartedCore started = co_await starting;
    // Completed before any early return, so a second caller is released even when this backend is
    // gone.
    creating->complete();
    if (!self) {
        destroyMpvHandle(started.handle);
        co_return;
    }
    if (creating_ == creating)
        creating_.reset();
    // Disposal or another player may have come during the start. The new core has no owner yet, so
    // it must be destroyed here.
    if (disposed_ || player_) {
        destroyMpvHandle(started.handle);
        co_return;
    }
    auto *p = new MpvPlayer(std::move(started), this); // throws when libmpv could not start
    player_ = p;
    decoderConfig_ = decoder;
    firstFrameWaitStarted_ = false;
    protocols_ = engine.protocols;
    propertyClient_ = makePropertyAccess_ ? makePropertyAccess_(p) : libmpvPropertyAccess(p);
    subscribe();
    // Sent in order before anything else reaches the player; a refusal is
    // reported as a player error.
    setPlayerProperty(QStringLiteral("vo"), decoder.vo.value_or(QStringLiteral("libmpv")));
    setPlayerProperty(QStringLiteral("hwdec"), decoder.hwdec.isEmpty() ? QStringLiteral("auto") : decoder.hwdec);
    std::optional<QSize> size;
    // Both sides are needed; one alone leaves the output without a fixed size.
    if (decoder.width && decoder.height)
        size = QSize(*decoder.width, *decoder.height);
    auto *out = new MpvVideoOutput(p->core(), size, decoder.hw, this);
    videoOutput_ = out;
    // The signal tells only of changes, so the text already there is copied by hand.
    out->setSubtitleText(p->subtitleText());
    connect(p, &MpvPlayer::subtitleTextChanged, out, &MpvVideoOutput::setSubtitleText);
    // Video is decoded only once a renderer can show it: until then the
    // player plays the sound alone instead of failing on a missing surface,
    // and a file without sound waits for the renderer (MpvPlayer::allowVideo).
    QPointer<MpvPlayer> weak(p);
    connect(out, &MpvVideoOutput::rendererReadyChanged, this, [this, weak] {
        // Ignores an output whose player has since been replaced or torn down.
        if (!weak || weak != player_)
            return;
        runPlayerRequest(&MpvPlayer::allowVideo);
    });
    emit videoOutputChanged(out);
}

QCoro::Task<void> MediaBackend::setPlayerProperty(QString name, QString value)
{
    // Name and value are taken by value because the task can outlive the caller's arguments. A
    // failure ends as an error event, so the task need not be awaited.
    co_await runPlayerRequest(&MpvPlayer::setProperty, std::move(name), std::move(value));
}

QCoro::Task<void> MediaBackend::recreate(PlayerEngineConfig engine, DecoderConfig decoder)
{
    if (disposed_)
        co_return;
    QPointer<MediaBackend> self(this);
    // Must come first: create does nothing while a player exists.
    co_await teardown();
    if (!self)
        co_return;
    co_await create(std::move(engine), std::move(decoder));
}

void MediaBackend::subscribe()
{
    MpvPlayer *p = player_;
    connect(p, &MpvPlayer::playingChanged, this, [this](bool v) {
        auto e = stamped(BackendEvent::Type::playing);
        e.flag = v;
        send(e);
    });
    connect(p, &MpvPlayer::bufferingChanged, this, [this](bool v) {
        auto e = stamped(BackendEvent::Type::buffering);
        e.flag = v;
        send(e);
    });
    connect(p, &MpvPlayer::positionChanged, this, [this](Duration d) {
        auto e = stamped(BackendEvent::Type::position);
        e.time = d;
        send(e);
    });
    connect(p, &MpvPlayer::durationChanged, this, [this](Duration d) {
        auto e = stamped(BackendEvent::Type::duration);
        e.time = d;
        send(e);
    });
    // A size event carries both sides: the changed one from the signal, the other as the player
    // has it now.
    connect(p, &MpvPlayer::widthChanged, this, [this, p](int w) {
        auto e = stamped(BackendEvent::Type::videoSize);
        e.width = w;
        e.height = p->videoHeight();
        send(e);
    });
    connect(p, &MpvPlayer::heightChanged, this, [this, p](int h) {
        auto e = stamped(BackendEvent::Type::videoSize);
        e.width = p->videoWidth();
        e.height = h;
        send(e);
        // Only the height leads here, as it is the side that checkFirstFrame tests.
        checkFirstFrame();
    });
    connect(p, &MpvPlayer::logMessage, this, [this](const QString &prefix, const QString &level, const QString &text) {
        auto e = stamped(BackendEvent::Type::logLine);
        e.prefix = prefix;
        e.level = level;
        e.text = text;
        send(e);
    });
    // Not sent at once: a message alone does not show that playback has ended, so the watcher
    // decides.
    connect(p, &MpvPlayer::errorMessage, this,
            [this](const QString &message) { watcher_.watch(eventGeneration_, message); });
    connect(p, &MpvPlayer::completedChanged, this, [this](bool done) {
        if (!done)
            return;
        // The file ended with a message still held, so the error is sent before the completion.
        if (const auto pending = watcher_.takeWatch(eventGeneration_)) {
            auto e = stamped(BackendEvent::Type::error);
            e.text = *pending;
            send(e);
        }
        send(stamped(BackendEvent::Type::completed));
    });
    connect(p, &MpvPlayer::tracksChanged, this, [this] { readTracks(); });
    connect(p, &MpvPlayer::trackSelectionChanged, this, [this] { readTracks(); });
}

QCoro::Task<void> MediaBackend::readTracks()
{
    QPointer<MediaBackend> self(this);
    const int g = eventGeneration_;
    // Track signals can come in quick succession and their reads overlap. With reads 3 and 4 under
    // way, only 4 may send, so an older answer does not overwrite a newer one.
    const int n = ++tracksReads_;
    QPointer<MpvPlayer> p = player_;
    std::optional<QString> audio, sub;
    // Without a client both ids stay unset, but the event still goes out with the track lists.
    if (propertyClient_) {
        audio = co_await getEngineProperty(QStringLiteral("current-tracks/audio/id"));
        if (!self)
            co_return;
        sub = co_await getEngineProperty(QStringLiteral("current-tracks/sub/id"));
        if (!self)
            co_return;
    }
    // Both reads are waits: the file, the player or the newest read may have changed meanwhile,
    // and the ids would then belong to something else.
    if (disposed_ || g != eventGeneration_ || !p || p != player_ || n != tracksReads_)
        co_return;
    const auto [a, s] = normaliseTrackIds(audio, sub);
    auto e = stamped(BackendEvent::Type::tracks);
    e.hasVideo = p->hasVideoTrack();
    e.audioTracks = p->audioTracks();
    e.subtitleTracks = p->subtitleTracks();
    e.audioId = a;
    e.subtitleId = s;
    send(e);
}

void MediaBackend::checkFirstFrame()
{
    // Two things must hold, in either order: the load has returned and the height is known. That
    // is why both open and the height signal call this. An openedGeneration_ of 0 matches no file.
    if (openedGeneration_ != 0 && openedGeneration_ == generation_ && !firstFrameSent_ && player_ &&
        player_->videoHeight() > 0)
        reportFirstFrame(openedGeneration_);
}

void MediaBackend::awaitFirstFrame(int g)
{
    // Waits for a drawn frame once per player, as create resets the flag. Later opens on the same
    // player rely on checkFirstFrame.
    if (firstFrameWaitStarted_ || !videoOutput_)
        return;
    firstFrameWaitStarted_ = true;
    MpvVideoOutput *out = videoOutput_;
    if (out->firstFrameRendered()) {
        reportFirstFrame(g);
        return;
    }
    // Shared so that the handler can cut its own connection; otherwise each later frame signal
    // would call it with an old generation.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(out, &MpvVideoOutput::firstFrame, this, [this, g, conn] {
        disconnect(*conn);
        reportFirstFrame(g);
    });
}

void MediaBackend::reportFirstFrame(int g)
{
    // The drawn frame and the known height can both lead here. The first one reports; a second, or
    // one for an older open, is dropped.
    if (g != generation_ || firstFrameSent_)
        return;
    firstFrameSent_ = true;
    openedGeneration_ = 0;
    BackendEvent e;
    e.type = BackendEvent::Type::firstFrame;
    e.generation = g;
    send(e);
}

QCoro::Task<void> MediaBackend::open(QString url, StreamHeaders headers, OptionList options)
{
    // Raised before anything else, so that work still under way for earlier opens finds itself
    // outdated, and so that the error below carries the new number.
    const int g = ++generation_;
    watcher_.endWatch();
    openedGeneration_ = 0;
    firstFrameSent_ = false;
    if (!player_ || disposed_) {
        emitError(QStringLiteral("player not created"));
        co_return;
    }
    QPointer<MediaBackend> self(this);
    QPointer<MpvPlayer> p = player_;
    const QString restriction = protocolRestrictionFor(protocols_, url);
    options = withoutProtocolRestriction(std::move(options));
    auto done = queue_.enqueue([self, p, g, url, headers, options, restriction]() -> QCoro::Task<void> {
        // The inner lambda captures nothing: parameters are copied into the coroutine's frame,
        // while captures would live only as long as the closure.
        return [](QPointer<MediaBackend> self, QPointer<MpvPlayer> p, int g, QString url, StreamHeaders headers,
                  OptionList options, QString restriction) -> QCoro::Task<void> {
            // The command may have waited in the queue, and a newer open or a new player makes it
            // pointless.
            if (!self || self->disposed_ || !p || p != self->player_ || g != self->generation_)
                co_return;
            // The options go in before the load, so that the file opens with them. This is a wait,
            // hence the same test again after it.
            if (self->propertyClient_)
                co_await self->propertyClient_->set(options, std::chrono::seconds(2));
            if (!self || self->disposed_ || !p || p != self->player_ || g != self->generation_)
                co_return;
            // From here on signals count for the new file. It must precede the load, which can
            // signal before it returns.
            self->eventGeneration_ = g;
            // Without this, a frame of the file before would pass for the first one of this file.
            if (self->videoOutput_)
                self->videoOutput_->resetFirstFrame();
            self->awaitFirstFrame(g);
            try {
                co_await p->load(url, headers, restriction);
            } catch (const std::exception &e) {
                if (!self || !p || p != self->player_)
                    co_return;
                // Carries this open's own number even if a newer one has begun, so a listener can
                // tell them apart.
                self->emitError(QString::fromUtf8(e.what()), g);
            }
            if (self && p && g == self->generation_ && p == self->player_) {
                self->openedGeneration_ = g;
                self->checkFirstFrame();
            }
        }(self, p, g, url, headers, options, restriction);
    });
    // Also returns when the command was dropped or cleared, so the return does not say that the
    // file is open.
    co_await awaitCompleter(done);
}

QCoro::Task<void> MediaBackend::stop()
{
    watcher_.endWatch();
    openedGeneration_ = 0;
    if (!player_)
        co_return;
    QPointer<MediaBackend> self(this);
    QPointer<MpvPlayer> p = player_;
    // Queued like an open: it replaces an open that still waits and comes after a running load,
    // unless that is taken over. The generation is not raised.
    auto done = queue_.enqueue([self, p]() -> QCoro::Task<void> {
        return [](QPointer<MediaBackend> self, QPointer<MpvPlayer> p) -> QCoro::Task<void> {
            if (!self || !p || p != self->player_)
                co_return;
            // Taken when the command runs, not when stop was called.
            const int g = self->generation_;
            try {
                co_await p->stop();
            } catch (const std::exception &e) {
                if (self && p && p == self->player_)
                    self->emitError(QString::fromUtf8(e.what()), g);
            }
        }(self, p);
    });
    co_await awaitCompleter(done);
}

QCoro::Task<void> MediaBackend::pause() { co_await runPlayerRequest(&MpvPlayer::setPaused, true); }

QCoro::Task<void> MediaBackend::play() { co_await runPlayerRequest(&MpvPlayer::setPaused, false); }

QCoro::Task<void> MediaBackend::seek(Duration position) { co_await runPlayerRequest(&MpvPlayer::seek, position); }

// Runs a player request at once, outside the queue, so it can overtake an open that still waits.
// Without a player it does nothing and reports nothing.
template <typename... Args>
QCoro::Task<void> MediaBackend::runPlayerRequest(QCoro::Task<void> (MpvPlayer::*request)(Args...), Args... args)
{
    QPointer<MediaBackend> self(this);
    QPointer<MpvPlayer> p = player_;
    if (!p)
        co_return;
    const int g = generation_;
    try {
        co_await (p->*request)(std::move(args)...);
    } catch (const std::exception &e) {
        // The error belongs to the open it was made for.
        if (self && p && p == self->player_)
            self->emitError(QString::fromUtf8(e.what()), g);
    }
}

QCoro::Task<void> MediaBackend::teardown()
{
    QPointer<MediaBackend> self(this);
    watcher_.endWatch();
    // Drops a waiting open, so that it does not start during the teardown and its caller is
    // released.
    queue_.clear();
    openedGeneration_ = 0;
    if (videoOutput_) {
        MpvVideoOutput *out = videoOutput_;
        // Listeners are told to let go of the output before it is released, and deleteLater keeps
        // the object valid for calls still on the stack.
        videoOutput_ = nullptr;
        emit videoOutputChanged(nullptr);
        out->release();
        out->deleteLater();
    }
    MpvPlayer *old = player_;
    // Signals raised while the player shuts down would otherwise go out as events.
    if (old)
        disconnect(old, nullptr, this, nullptr);
    // Player and client leave their members before the wait, so a call made meanwhile finds
    // neither and does nothing.
    player_ = nullptr;
    std::unique_ptr<PropertyAccess> access = std::move(propertyClient_);
    if (access) {
        // Closed before the player is deleted, because the worker's handles are made from that
        // player.
        co_await access->close();
        access.reset();
    }
    // The backend is the player's parent, so if it went during the wait, the player went with it
    // and must not be deleted again.
    if (!self)
        co_return;
    try {
        delete old; // lets go of the core; a renderer still drawing frees its context first
    } catch (const std::exception &e) {
        emitError(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> MediaBackend::dispose()
{
    if (disposed_)
        co_return;
    // Set before the teardown, so an error there is not sent. A second call returns at once,
    // without waiting for the first.
    disposed_ = true;
    watcher_.dispose();
    co_await teardown();
}

QCoro::Task<bool> MediaBackend::setEngineProperty(QString name, QString value)
{
    if (!propertyClient_)
        co_return false;
    QList<std::pair<QString, QString>> values;
    values.append(std::make_pair(name, value));
    co_return co_await propertyClient_->set(std::move(values));
}

QCoro::Task<std::optional<QString>> MediaBackend::getEngineProperty(QString name)
{
    // No value means no answer: the watcher then falls back on the player's observed state, and
    // readTracks leaves the id unset.
    if (!propertyClient_)
        co_return std::nullopt;
    co_return co_await propertyClient_->get(name);
}

} // namespace torvel
