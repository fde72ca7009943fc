#include "player/support/engine_harness.h"
#include "support/manual_timer_clock.h"

#include "frame/log.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;

namespace {

using S = PlayerState;
using namespace std::chrono_literals;

TEST(PlayerEngineTest, AudioOnlyMoviePlaysToItsEndAndDisarmsTheGuard)
{
    const auto &clips = SharedClips::get();
    EngineHarness h;
    const auto result = runTask(h.engine->open(h.media(clips.audio3s)));
    EXPECT_EQ(result, EngineOpenResult::opened);
    ASSERT_TRUE(h.waitForState(S::ended)) << h.engine->snapshot().toString().toStdString();
    // At its end libmpv holds the last frame paused before it reports the end.
    auto sequence = h.stateSequence();
    if (sequence.size() == 4 && sequence[2] == S::paused)
        sequence.erase(sequence.begin() + 2);
    const std::vector<S> expected{S::opening, S::playing, S::ended};
    EXPECT_EQ(sequence, expected);
    const auto &last = h.engine->snapshot();
    EXPECT_EQ(last.hasVideo, false);
    EXPECT_EQ(last.media.value()->url, clips.audio3s);
    ASSERT_TRUE(last.duration.has_value());
    EXPECT_NEAR(double(last.duration->count()) / 1e6, 3.0, 0.2);
    EXPECT_EQ(last.failure, std::nullopt);
    // Confirmed by 2 s of progress without a picture: the guard is clear.
    EXPECT_EQ(h.settings.armedAtMs, 0);
    EXPECT_EQ(h.settings.failedStarts, 0);
    EXPECT_EQ(h.settings.guardMode, QString());
}

TEST(PlayerEngineTest, DrmItemsAreRefused)
{
    const auto &clips = SharedClips::get();
    EngineHarness h;
    auto d = h.media(clips.audio3s).data();
    d.drm = true;
    const PlayableMedia m(d);
    EXPECT_EQ(runTask(h.engine->open(m)), EngineOpenResult::refusedDrm);
    ASSERT_TRUE(h.waitForState(S::error));
    EXPECT_EQ(h.engine->snapshot().failure,
              (PlayerFailure{PlayerFailureKind::drm, QStringLiteral("DRM: not supported")}));
    EXPECT_FALSE(h.backend->hasPlayer());
}

// A live stream that ends is reconnected after 1, 2 and 4 s on the engine's
// clock, which the test moves by hand: the clip plays (in real time) while the
// clock stands still, so each reopen can only come from the reconnect timer.
TEST(PlayerEngineTest, LiveStreamThatEndsReconnectsAfterOneTwoAndFourSecondsThenFailsAsNetwork)
{
    const auto &clips = SharedClips::get();
    auto clock = std::make_shared<ManualTimerClock>();
    EngineHarness h({}, clock);
    std::vector<int> reconnects; // attempts in the order they were announced
    QObject::connect(h.engine.get(), &PlayerEngine::snapshotChanged, [&](const PlayerEngineSnapshot &s) {
        if (s.reconnect > 0 && (reconnects.empty() || reconnects.back() != s.reconnect)) {
            EXPECT_EQ(s.state, S::buffering);
            reconnects.push_back(s.reconnect);
        }
    });
    runTask(h.engine->open(h.media(clips.audio1s, MediaKind::live)));
    const std::chrono::milliseconds delays[] = {1000ms, 2000ms, 4000ms};
    for (size_t n = 0; n < std::size(delays); ++n) {
        SCOPED_TRACE("reconnect " + std::to_string(n + 1));
        ASSERT_TRUE(waitUntil([&] { return reconnects.size() == n + 1; }, 30s));
        const int opens = h.backend->generation();
        clock->advance(delays[n] - 1ms);
        // The event loop runs on a while: no reopen comes before its time.
        EXPECT_FALSE(waitUntil([&] { return h.backend->generation() != opens; }, 300ms));
        clock->advance(1ms);
        EXPECT_TRUE(waitUntil([&] { return h.backend->generation() == opens + 1; }, 10s));
    }
    ASSERT_TRUE(h.waitForState(S::error, 30s));
    EXPECT_EQ(reconnects, (std::vector<int>{1, 2, 3}));
    const auto &s = h.engine->snapshot();
    EXPECT_EQ(s.failure, (PlayerFailure{PlayerFailureKind::network, QStringLiteral("end of file")}));
    EXPECT_EQ(s.reconnect, 0);
}

// The same reconnect on the system clock.
TEST(PlayerEngineTest, LiveStreamThatEndsReconnectsOnTheSystemClock)
{
    const auto &clips = SharedClips::get();
    EngineHarness h;
    QElapsedTimer clock;
    clock.start();
    std::optional<qint64> announcedAt;
    QObject::connect(h.engine.get(), &PlayerEngine::snapshotChanged, [&](const PlayerEngineSnapshot &s) {
        if (s.reconnect == 1 && !announcedAt) {
            EXPECT_EQ(s.state, S::buffering);
            announcedAt = clock.elapsed();
        }
    });
    runTask(h.engine->open(h.media(clips.audio1s, MediaKind::live)));
    ASSERT_TRUE(waitUntil([&] { return announcedAt.has_value(); }, 30s));
    const int opens = h.backend->generation();
    ASSERT_TRUE(waitUntil([&] { return h.backend->generation() > opens; }, 10s));
    // No sooner than 1 s after it was announced (timers may fire up to 5 % early).
    EXPECT_GE(clock.elapsed() - *announcedAt, 950);
}

TEST(PlayerEngineTest, HeadersThatCouldSplitTheRequestEndThatOpenInAnError)
{
    const auto &clips = SharedClips::get();
    EngineHarness h;
    runTask(h.engine->open(h.media(clips.audio10s)));
    ASSERT_TRUE(h.waitForState(S::playing));
    auto badData = h.media(clips.audio1s).data();
    badData.headers = {{QStringLiteral("X-A\r\nX-Evil"), QStringLiteral("1")}};
    const PlayableMedia bad(badData);
    EXPECT_EQ(runTask(h.engine->open(bad)), EngineOpenResult::opened); // never thrown at the caller
    ASSERT_TRUE(h.waitForState(S::error));
    const auto s = h.engine->snapshot();
    EXPECT_EQ(s.media.value()->url, clips.audio1s);
    EXPECT_EQ(s.failure,
              (PlayerFailure{PlayerFailureKind::unknown, QStringLiteral("stream header refused: X-A  X-Evil")}));
    // The clip before it stopped; the next open plays.
    EXPECT_TRUE(waitUntil(
        [&] { return runTask(h.backend->getEngineProperty(QStringLiteral("idle-active"))) == QStringLiteral("yes"); },
        10s));
    runTask(h.engine->open(h.media(clips.audio1s)));
    ASSERT_TRUE(h.waitForState(S::ended));
}

TEST(PlayerEngineTest, MovieThatCannotOpenFailsAtOnceWithoutReconnects)
{
    EngineHarness h;
    TempDir dir;
    runTask(h.engine->open(h.media(dir.file(QStringLiteral("missing.mp4")))));
    ASSERT_TRUE(h.waitForState(S::error));
    for (const auto &s : h.snapshots)
        EXPECT_EQ(s.reconnect, 0);
    const auto failure = h.engine->snapshot().failure;
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->kind, PlayerFailureKind::drm);
    EXPECT_TRUE(failure->message.has_value());
    EXPECT_EQ(h.settings.armedAtMs, 0); // an orderly failure un-arms the guard
}

TEST(PlayerEngineTest, SecondOpenReplacesTheFirst)
{
    const auto &clips = SharedClips::get();
    EngineHarness h;
    runTask(h.engine->open(h.media(clips.audio10s)));
    runTask(h.engine->open(h.media(clips.audio1s)));
    ASSERT_TRUE(h.waitForState(S::ended));
    EXPECT_EQ(h.engine->snapshot().media.value()->url, clips.audio1s);
    for (const auto &s : h.snapshots)
        if (s.state == S::playing) {
            EXPECT_EQ(s.media.value()->url, clips.audio1s);
        }
}

TEST(PlayerEngineTest, StopReturnsToIdleAndKeepsTheFailedStartCount)
{
    const auto &clips = SharedClips::get();
    EngineHarness h;
    h.settings.failedStarts = 1;
    runTask(h.engine->open(h.media(clips.audio10s)));
    ASSERT_TRUE(waitUntil([&] { return h.settings.armedAtMs != 0; }));
    EXPECT_EQ(h.settings.guardMode, QStringLiteral("default"));
    runTask(h.engine->stop());
    ASSERT_TRUE(h.waitForState(S::idle));
    EXPECT_EQ(h.settings.armedAtMs, 0);
    EXPECT_EQ(h.settings.failedStarts, 1);
    EXPECT_EQ(h.engine->snapshot().media, std::nullopt);
    EXPECT_EQ(h.engine->snapshot().position, Duration(0));
}

// Video is left out until a renderer can show it (none here): a movie
// without sound waits for one instead of ending with nothing played, and a
// stop or the next open lets it go.
TEST(PlayerEngineTest, VideoOnlyMovieWaitsForARendererUntilAStopOrTheNextOpen)
{
    const auto &clips = SharedClips::get();
    ASSERT_FALSE(clips.videoOnly3s.isEmpty());
    EngineHarness h;
    for (const bool byStop : {true, false}) {
        SCOPED_TRACE(byStop ? "stop" : "next open");
        h.snapshots.clear();
        EXPECT_EQ(runTask(h.engine->open(h.media(clips.videoOnly3s))), EngineOpenResult::opened);
        ASSERT_TRUE(h.waitForState(S::opening));
        // Longer than the clip takes to open, or to end with nothing played.
        EXPECT_FALSE(waitUntil(
            [&] { return h.engine->snapshot().state != S::opening || h.engine->snapshot().reconnect != 0; }, 3s))
            << h.engine->snapshot().toString().toStdString() << h.engine->engineLog().join('\n').toStdString();
        EXPECT_EQ(h.engine->snapshot().failure, std::nullopt);
        if (byStop) {
            runTask(h.engine->stop());
            ASSERT_TRUE(h.waitForState(S::idle));
        }
        runTask(h.engine->open(h.media(clips.audio1s)));
        ASSERT_TRUE(h.waitForState(S::ended)) << h.engine->snapshot().toString().toStdString();
        EXPECT_EQ(h.engine->snapshot().media.value()->url, clips.audio1s);
        for (const auto &s : h.snapshots) {
            EXPECT_NE(s.state, S::error) << s.toString().toStdString();
            EXPECT_EQ(s.reconnect, 0);
        }
    }
}

// A sound device that cannot open (here the file output, into a folder that
// does not exist) leaves the film without sound, not without a picture: it
// plays to its end. Until a renderer is ready (none here) the film plays its
// sound alone, and a failed sound output would otherwise leave libmpv
// nothing to play.
TEST(PlayerEngineTest, MovieWhoseSoundOutputCannotOpenPlaysOnWithoutSound)
{
    const auto &clips = SharedClips::get();
    ASSERT_FALSE(clips.twoTracks5s.isEmpty());
    TempDir dir;
    EngineHarness h;
    h.backend->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("pcm")},
                                        {QStringLiteral("ao-pcm-file"), dir.file(QStringLiteral("none/sound.wav"))}});
    runTask(h.engine->open(h.media(clips.twoTracks5s)));
    ASSERT_TRUE(waitUntil(
        [&] { return h.engine->snapshot().state == S::ended || h.engine->snapshot().state == S::error; }, 120s));
    ASSERT_EQ(h.engine->snapshot().state, S::ended) << h.engine->snapshot().toString().toStdString() << '\n'
                                                    << h.engine->engineLog().join('\n').toStdString();
    for (const auto &s : h.snapshots)
        EXPECT_NE(s.state, S::error) << s.toString().toStdString();
    EXPECT_NEAR(double(h.engine->snapshot().position.count()) / 1e6, 5.0, 0.5);
    // The sound output did fail: the test is not passing on a working one.
    EXPECT_TRUE(h.engine->engineLog().join('\n').contains(QStringLiteral("sound.wav")))
        << h.engine->engineLog().join('\n').toStdString();
}

TEST(PlayerEngineTest, GoingToTheBackgroundStopsPlayback)
{
    const auto &clips = SharedClips::get();
    EngineHarness h;
    runTask(h.engine->open(h.media(clips.audio10s)));
    ASSERT_TRUE(h.waitForState(S::playing));
    h.engine->onLifecycle(AppLifecycle::hidden);
    ASSERT_TRUE(h.waitForState(S::idle));

    // With picture in picture active the background does not stop it.
    bool handlerRan = false;
    h.engine->setBackgroundStopHandler([&]() -> QCoro::Task<void> {
        handlerRan = true;
        return h.engine->stop();
    });
    h.engine->onLifecycle(AppLifecycle::resumed);
    runTask(h.engine->open(h.media(clips.audio10s)));
    ASSERT_TRUE(h.waitForState(S::playing));
    h.engine->setPictureInPicture(true);
    h.engine->onLifecycle(AppLifecycle::detached);
    EXPECT_FALSE(handlerRan);
    // Leaving picture in picture while still in the background stops it through the handler.
    h.engine->setPictureInPicture(false);
    ASSERT_TRUE(h.waitForState(S::idle));
    EXPECT_TRUE(handlerRan);
}

TEST(PlayerEngineTest, FailedSettingWritesAreLoggedAndPlaybackGoesOn)
{
    const auto &clips = SharedClips::get();
    ScopedLogCapture capture;
    EngineHarness h;
    h.settings.failWrites = true;
    runTask(h.engine->open(h.media(clips.audio1s)));
    ASSERT_TRUE(h.waitForState(S::ended));
    const QString expected = QStringLiteral("[engine] settings: setting crashGuard.armedAtMs does not accept it");
    EXPECT_TRUE(h.engine->engineLog().contains(expected)) << h.engine->engineLog().join('\n').toStdString();
    EXPECT_TRUE(capture.lines().contains(expected));
}

TEST(PlayerEngineTest, DecoderModeChangeRecreatesThePlayerAndResumes)
{
    const auto &clips = SharedClips::get();
    EngineHarness h;
    runTask(h.engine->open(h.media(clips.audio10s)));
    ASSERT_TRUE(
        waitUntil([&] { return h.engine->snapshot().position > std::chrono::seconds(3); }, std::chrono::seconds(30)));
    const int generationBefore = h.backend->generation();
    runTask(h.settings.writeDecoderMode(DecoderMode::software));
    EXPECT_EQ(h.engine->mode(), DecoderMode::software);
    ASSERT_TRUE(waitUntil(
        [&] {
            return h.backend->generation() > generationBefore && h.engine->snapshot().state == S::playing &&
                   h.engine->snapshot().position > std::chrono::milliseconds(3500);
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(h.backend->decoderConfig().hwdec, QStringLiteral("no"));
    EXPECT_EQ(h.engine->snapshot().mode, DecoderMode::software);
}

// The crash guard across engine runs (a run that died during a start leaves the guard armed).
TEST(CrashGuardTest, SecondKilledStartStepsTheDecoderDown)
{
    struct Case {
        DecoderMode mode;
        QString storedMode;
        qint64 countBefore;
        qint64 countAfter;
        DecoderMode modeAfter;
        std::optional<EngineNotice> notice;
    };
    const EngineNotice down{EngineNotice::Type::decoderSteppedDown, DecoderMode::automatic, DecoderMode::software};
    const Case cases[] = {
        {DecoderMode::automatic, "default", 0, 1, DecoderMode::automatic, std::nullopt},
        {DecoderMode::automatic, "default", 1, 0, DecoderMode::software, down},
        {DecoderMode::software, "software", 1, 0, DecoderMode::software, std::nullopt},
        // The user changed the mode since the guard was armed: no count.
        {DecoderMode::automatic, "software", 1, 0, DecoderMode::automatic, std::nullopt},
        // A stored performance mode counts as automatic here.
        {DecoderMode::performance, "default", 1, 0, DecoderMode::software, down},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.storedMode.toStdString() + " " + std::to_string(c.countBefore));
        EngineHarness h;
        h.settings.mode = c.mode;
        h.settings.armedAtMs = 1765000000000;
        h.settings.guardMode = c.storedMode;
        h.settings.failedStarts = c.countBefore;
        h.restart(); // the next run finds the guard armed
        runTask(h.engine->ensureStarted());
        EXPECT_EQ(h.settings.armedAtMs, 0);
        EXPECT_EQ(h.settings.failedStarts, c.countAfter);
        EXPECT_EQ(h.settings.mode, c.modeAfter);
        EXPECT_EQ(h.engine->notice(), c.notice);
        EXPECT_EQ(h.engine->mode(), normaliseDecoderMode(c.modeAfter, DevicePlatform::linux_));
    }
}

TEST(CrashGuardTest, TwoKilledStartsInARow)
{
    EngineHarness h;
    for (int run = 0; run < 2; ++run) {
        h.settings.armedAtMs = 1765000000000 + run; // the run died during a start
        h.settings.guardMode = storedModeName(h.settings.mode);
        h.restart();
        runTask(h.engine->ensureStarted());
    }
    EXPECT_EQ(h.settings.mode, DecoderMode::software);
    EXPECT_EQ(h.settings.failedStarts, 0);
    EXPECT_EQ(h.engine->notice(),
              (EngineNotice{EngineNotice::Type::decoderSteppedDown, DecoderMode::automatic, DecoderMode::software}));
    EXPECT_EQ(h.engine->snapshot().mode, DecoderMode::software);
}

TEST(CrashGuardTest, AcceptingAStepDownWritesTheLowerModeAndClearsTheNotice)
{
    EngineHarness h;
    runTask(h.engine->ensureStarted());
    runTask(h.engine->acceptStepDown());
    EXPECT_EQ(h.settings.mode, DecoderMode::software);
    EXPECT_EQ(h.engine->mode(), DecoderMode::software);
    const int writes = h.settings.writes;
    runTask(h.engine->acceptStepDown()); // nothing below software
    EXPECT_EQ(h.settings.writes, writes);
    EXPECT_EQ(h.engine->notice(), std::nullopt);
}

} // namespace
