/*
 * Runs a real player engine and backend for tests, with generated clips and recorded events,
 * snapshots and notices. The build and destroy steps frame each engine's life, and a restart joins
 * them while keeping the settings, as a new program start would. Clips are shared by all
 * harnesses, so tests must not change them.
 */
#include "player/support/engine_harness.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>

namespace torvel::test {

const SharedClips &SharedClips::get()
{
    static TempDir *dir = new TempDir; // lives for the whole program
    // Made once, on first use. The values in braces are the length in seconds, whether there is
    // video, and the number of audio tracks.
    static const SharedClips clips = [] {
        SharedClips c;
        c.audio3s = makeClip(dir->path(), QStringLiteral("audio3.m4a"), {3, false, 1});
        c.audio1s = makeClip(dir->path(), QStringLiteral("audio1.m4a"), {1, false, 1});
        c.audio10s = makeClip(dir->path(), QStringLiteral("audio10.m4a"), {10, false, 1});
        c.twoTracks5s = makeClip(dir->path(), QStringLiteral("two_tracks.mp4"), {5, true, 2});
        c.twoAudio3s = makeClip(dir->path(), QStringLiteral("two_audio.m4a"), {3, false, 2});
        c.videoOnly3s = makeClip(dir->path(), QStringLiteral("video_only.mp4"), {3, true, 0});
        return c;
    }();
    return clips;
}

EngineHarness::EngineHarness(PlayerDeviceFacts device, std::shared_ptr<TimerClock> clock)
    : device_(device), clock_(std::move(clock))
{
    build();
}

EngineHarness::~EngineHarness() { destroy(); }

void EngineHarness::build()
{
    backend = std::make_unique<MediaBackend>();
    // Lets tests run without a sound device; set before the engine gets the backend.
    backend->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
    QObject::connect(backend.get(), &MediaBackend::event, [this](const BackendEvent &e) { events.push_back(e); });
    engine = std::make_unique<PlayerEngine>(backend.get(), &settings, device_, clock_);
    QObject::connect(engine.get(), &PlayerEngine::snapshotChanged,
                     [this](const PlayerEngineSnapshot &s) { snapshots.push_back(s); });
    QObject::connect(engine.get(), &PlayerEngine::noticeChanged,
                     [this](const std::optional<EngineNotice> &n) { notices.push_back(n); });
}

void EngineHarness::destroy()
{
    if (engine)
        runTask(engine->dispose(), std::chrono::seconds(30));
    // The engine holds a plain pointer to the backend, so it goes first.
    engine.reset();
    backend.reset();
    // The player's unanswered requests hear that it is gone from the event
    // loop, and the steps waiting on them end after: let every such wake run
    // while the test still lives.
    auto *dispatcher = QAbstractEventDispatcher::instance();
    // Deferred deletions are sent explicitly because processEvents alone may leave them queued.
    // The 1000 turns bound the loop if events keep coming.
    for (int turn = 0; dispatcher && turn < 1000; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            break;
    }
}

void EngineHarness::restart()
{
    // Clear the records only after this, since disposal can still add to them.
    destroy();
    snapshots.clear();
    notices.clear();
    events.clear();
    build();
}

PlayableMedia EngineHarness::media(const QString &url, MediaKind kind) const
{
    const QString title = QDir(url).dirName();
    return PlayableMedia(
        {.url = url, .kind = kind, .itemKey = ItemKey::fromValidText(QStringLiteral("u:") + title), .title = title});
}

bool EngineHarness::waitForState(PlayerState state, std::chrono::milliseconds deadline)
{
    return waitUntil([&] { return engine->snapshot().state == state; }, deadline);
}

// Merges neighbouring repeats only: playing, playing, paused, playing gives playing, paused,
// playing.
std::vector<PlayerState> EngineHarness::stateSequence() const
{
    std::vector<PlayerState> out;
    for (const auto &s : snapshots)
        if (out.empty() || out.back() != s.state)
            out.push_back(s.state);
    return out;
}

} // namespace torvel::test
