// The player controller over a real engine and libmpv, a real database file
// for settings and watch history, a hand-moved engine clock and frames that
// the test draws one by one.

#include "player/picture_in_picture.h"
#include "player/player_controller.h"

#include "data/catalog_reads.h"
#include "data/settings_dao.h"
#include "player/support/engine_harness.h"
#include "support/manual_timer_clock.h"

#include "data/support/db_support.h"
#include "frame/async/signal_wait.h"
#include "frame/log.h"
#include "frame/redact.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <set>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;
using S = PlayerState;

namespace {

// Must match the id of the playlist row that Rig and TrackerRig insert; the items and the history
// calls of this file refer to it.
constexpr qint64 P = 7;

// Counts the records that reach the real recorder.
class CountingRecorder : public HistoryRecorder {
public:
    using HistoryRecorder::HistoryRecorder;
    // The count goes up before the real recorder is awaited, so it tells how often a write was
    // asked for, whatever the recorder then answers. A test that expects 0 therefore proves that
    // no attempt was made.
    QCoro::Task<bool> recordProgress(PlayableMedia media, std::optional<Micros> duration, Micros position) override
    {
        ++progressWrites;
        co_return co_await HistoryRecorder::recordProgress(std::move(media), duration, position);
    }
    QCoro::Task<bool> recordLive(PlayableMedia media) override
    {
        ++liveWrites;
        co_return co_await HistoryRecorder::recordLive(std::move(media));
    }
    int progressWrites = 0;
    int liveWrites = 0;
};

// Counts calls rather than keeping a state, so a repeated request shows up as 2. Both tasks finish
// at once.
class FakeWakeLock : public ScreenWakeLock {
public:
    QCoro::Task<void> switchOn() override
    {
        ++ons;
        co_return;
    }
    QCoro::Task<void> switchOff() override
    {
        ++offs;
        co_return;
    }
    int ons = 0;
    int offs = 0;
};

// Everything the controller depends on, kept within reach of the test. The order of the members is
// part of the design: the clock comes before the engine harness that takes it, the database before
// the reader and the stores over it, and the controller last, so that it is destroyed first.
struct Rig {
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
    // The engine and the controller share this clock. Timers move only when a test advances it,
    // while libmpv itself plays in real time, which is why the tests mix advance() with
    // waitUntil().
    EngineHarness h{{}, clock};
    TempDatabase t;
    std::unique_ptr<CatalogDatabase> reader = openCatalogReader(*t.db);
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*t.db));
    // The repository gets a fixed time, so stored records do not depend on when the test runs.
    std::shared_ptr<HistoryRepository> history =
        std::make_shared<HistoryRepository>(*t.db, *reader, [] { return utcFromMicros(1'000'000); });
    std::shared_ptr<CountingRecorder> recorder = std::make_shared<CountingRecorder>([this] { return history; });
    std::shared_ptr<FakeWakeLock> wakeLock = std::make_shared<FakeWakeLock>();
    std::shared_ptr<VideoSlotRegistry> videoSlots = std::make_shared<VideoSlotRegistry>();
    std::shared_ptr<TransportActionSink> transport = std::make_shared<TransportActionSink>();
    std::shared_ptr<SubtitleStyleState> subtitleStyle = std::make_shared<SubtitleStyleState>();
    // Calls waiting for the next frame. Nothing runs them but frame().
    std::vector<std::function<void()>> frameQueue;
    // Counts the questions for the playlist's connection limit, so a test can show that an open
    // was refused or skipped before it got that far.
    int lookups = 0;
    // The playlist's user name and password as the secrets lookup answers.
    QStringList secrets;
    QList<qint64> secretLookups;
    // The player page: pushes are counted; closing completes the newest one.
    int pagePushes = 0;
    CompleterPtr pageClosed;
    std::unique_ptr<PlayerController> c;

    // A picture-in-picture service and the device's kind, when a test names them.
    explicit Rig(std::shared_ptr<PictureInPictureService> pip = nullptr, bool androidPhone = false)
    {
        runTask(t.db->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (7, 'p7', 'xtream')")));
        runTask(settings->load());
        PlayerController::Dependencies d;
        // The empty deleter leaves the engine with the harness. The controller therefore has to go
        // before the harness does, which the order of the members ensures.
        d.engine = std::shared_ptr<PlayerEngine>(h.engine.get(), [](PlayerEngine *) {});
        d.settings = settings;
        d.videoSlots = videoSlots;
        d.transport = transport;
        d.maxConnections = [this](qint64) -> QCoro::Task<std::optional<int>> {
            ++lookups;
            co_return 2;
        };
        d.playlistSecrets = [this](qint64 id) -> QCoro::Task<QStringList> {
            secretLookups << id;
            co_return secrets;
        };
        d.clock = clock;
        d.wakeLock = wakeLock;
        d.history = recorder;
        d.subtitleStyle = subtitleStyle;
        d.openPlayerPage = [this]() -> QCoro::Task<void> {
            ++pagePushes;
            // Each push gets a completer of its own. The local copy keeps this task waiting for
            // its own page even after a later push has replaced pageClosed.
            auto closed = pageClosed = makeCompleter();
            co_await awaitCompleter(closed);
        };
        d.afterNextFrame = [this](std::function<void()> call) { frameQueue.push_back(std::move(call)); };
        d.pictureInPicture = std::move(pip);
        d.androidPhone = androidPhone;
        c = std::make_unique<PlayerController>(std::move(d));
    }
    ~Rig()
    {
        // Runs also where the test has already disposed the controller, so a second dispose() has
        // to do no harm.
        if (c)
            c->dispose();
    }

    // Draws one frame: runs what waited for it.
    void frame()
    {
        // The queue is emptied before its calls run. What they queue in turn waits for the next
        // frame() and is not run in this one, so a test can count frames exactly.
        auto due = std::move(frameQueue);
        frameQueue.clear();
        for (auto &call : due)
            call();
    }

    PlayableMedia media(const QString &url, MediaKind kind = MediaKind::movie, const QString &key = "x:1") const
    {
        return PlayableMedia({.url = url,
                              .kind = kind,
                              .playlistId = P,
                              .itemKey = ItemKey::fromValidText(key),
                              .title = QStringLiteral("Item ") + key});
    }
    PlayableMedia with(const PlayableMedia &m, const std::function<void(PlayableMedia::Data &)> &change) const
    {
        // Works on a copy of the data, so the media passed in keeps its values and can serve as
        // the base of several variants.
        auto d = m.data();
        change(d);
        return PlayableMedia(d);
    }
    // The deadline is real time, independent of the manual clock, because the states come from a
    // real player.
    bool waitFor(S state, std::chrono::milliseconds deadline = 30s)
    {
        return waitUntil([&] { return c->snapshot().state == state; }, deadline);
    }
    void saveProgress(const QString &key, Duration position, std::optional<Duration> duration)
    {
        runTask(history->record(duration, std::nullopt, key, QStringLiteral("Saved"), P, position, std::nullopt,
                                MediaKind::movie));
    }
    std::optional<HistoryEntry> entry(const QString &key, MediaKind kind = MediaKind::movie)
    {
        return runTask(history->entry(P, kind, key));
    }
    QString property(const char *name)
    {
        // Reads the value back from the engine, not from the controller's own record. A property
        // without a value gives "(none)", which no text comparison here expects.
        return runTask(h.backend->getEngineProperty(QString::fromLatin1(name))).value_or(QStringLiteral("(none)"));
    }
};

// ---- resume ------------------------------------------------------------------------

TEST(ResumeDecisionTest, ThirtySecondsNinetyFivePercentModesAndGivenStarts)
{
    using M = ResumeMode;
    struct Case {
        const char *name;
        bool fromStart;
        M mode;
        std::optional<Duration> start, saved, duration;
        ResumeDecision expected;
    };
    // The rows fix the order of the rules. Starting from the beginning beats a given start, and a
    // given start beats the saved place and the mode. A saved place counts only above 30 s and
    // below 95 % of a known duration: 94 of 100 minutes asks, 95 counts as finished, and 500
    // minutes without a duration still asks.
    const Case cases[] = {
        {"exactly 30 s", false, M::ask, {}, 30s, 100min, ResumeStartAt{}},
        {"31 s asks", false, M::ask, {}, 31s, 100min, ResumeAsk{31s}},
        {"always resumes", false, M::always, {}, 31s, 100min, ResumeStartAt{31s}},
        {"never resumes", false, M::never, {}, 31s, 100min, ResumeStartAt{}},
        {"95 of 100 min is finished", false, M::ask, {}, 95min, 100min, ResumeStartAt{}},
        {"94 of 100 min asks", false, M::ask, {}, 94min, 100min, ResumeAsk{94min}},
        {"past the end", false, M::ask, {}, 101min, 100min, ResumeStartAt{}},
        {"no duration: only the 30 s rule", false, M::ask, {}, 500min, {}, ResumeAsk{500min}},
        {"zero duration counts as unknown", false, M::ask, {}, 99min, 0s, ResumeAsk{99min}},
        {"a given start", false, M::never, 90s, {}, {}, ResumeStartAt{90s}},
        {"a negative start", false, M::never, -5s, {}, {}, ResumeStartAt{}},
        {"from the start", true, M::never, 90s, {}, {}, ResumeStartAt{}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decideResume(c.fromStart, c.mode, c.start, c.saved, c.duration), c.expected) << c.name;
}

TEST(PlayerControllerTest, SavedPositionsAskOrStartAsTheRulesSay)
{
    const auto &clips = SharedClips::get();
    Rig r;
    // The saved durations are far longer than the clips that get opened. The decision rests on the
    // saved figures, so 31 s of 100 minutes asks although the clip lasts only seconds.
    r.saveProgress("x:1", 31s, 100min);
    r.saveProgress("x:2", 95min, 100min);
    r.saveProgress("x:3", 94min, 100min);

    // 31 s: a prompt; the engine stays stopped.
    EXPECT_EQ(runTask(r.c->open(makePlayRequest(r.media(clips.audio10s, MediaKind::movie, "x:1")))),
              OpenResult::opened);
    ASSERT_TRUE(r.c->resumePrompt());
    EXPECT_EQ(*r.c->resumePrompt(), (ResumePrompt{31s, QStringLiteral("Item x:1")}));
    // The controller already shows the item as opening while the engine has been given nothing.
    // The task of open() has finished all the same; it does not wait for the answer.
    EXPECT_EQ(r.c->snapshot().state, S::opening);
    EXPECT_EQ(r.h.engine->snapshot().state, S::idle);
    EXPECT_EQ(r.c->snapshot().media.value()->url, clips.audio10s);
    runTask(r.c->seekTo(5s)); // nothing while the prompt waits
    EXPECT_EQ(r.c->snapshot().position, 0s);

    // 95 % is finished: plays from the start, no prompt.
    runTask(r.c->open(makePlayRequest(r.media(clips.audio3s, MediaKind::movie, "x:2"))));
    EXPECT_FALSE(r.c->resumePrompt());
    ASSERT_TRUE(r.waitFor(S::playing));
    EXPECT_LT(r.c->snapshot().position, 3s);

    // 94 %: a prompt again; answering "start over" plays from 0.
    runTask(r.c->open(makePlayRequest(r.media(clips.twoAudio3s, MediaKind::movie, "x:3"))));
    ASSERT_TRUE(r.c->resumePrompt());
    EXPECT_EQ(r.c->resumePrompt()->position, 94min);
    // false means starting over and true means resuming at the saved place. The 94 minutes of the
    // prompt must not reach the engine here.
    runTask(r.c->answerResume(false));
    EXPECT_FALSE(r.c->resumePrompt());
    ASSERT_TRUE(r.waitFor(S::playing));
    EXPECT_LT(r.c->snapshot().position, 3s);
}

TEST(PlayerControllerTest, GivenStartsAreHonouredAndCatchupAndLiveNeverAsk)
{
    const auto &clips = SharedClips::get();
    Rig r;
    // Every item of this test shares the key of this record, so each of them would ask if its own
    // start or kind did not prevent it.
    r.saveProgress("x:1", 31s, 100min);
    const auto movie = r.media(clips.audio10s, MediaKind::movie, "x:1");

    // An explicit start wins over the saved position, without a prompt.
    runTask(r.c->open(makePlayRequest(r.with(movie, [](auto &d) { d.resumePosition = 6s; }))));
    EXPECT_FALSE(r.c->resumePrompt());
    ASSERT_TRUE(waitUntil([&] { return r.c->snapshot().position >= 5s; }, 30s));

    // A negative one starts at 0.
    runTask(r.c->open(makePlayRequest(
        r.with(r.media(clips.audio3s, MediaKind::movie, "x:1"), [](auto &d) { d.resumePosition = -5s; }))));
    EXPECT_FALSE(r.c->resumePrompt());
    ASSERT_TRUE(r.waitFor(S::playing));
    EXPECT_LT(r.c->snapshot().position, 2s);

    // A catch-up programme of the same key, and a live channel, never ask.
    runTask(r.c->open(makePlayRequest(r.with(movie, [](auto &d) {
        d.kind = MediaKind::episode;
        d.catchupBase = CatchupBase({.programmeDuration = 10s});
    }))));
    EXPECT_FALSE(r.c->resumePrompt());
    runTask(r.c->open(makePlayRequest(r.media(clips.audio1s, MediaKind::live, "x:1"))));
    EXPECT_FALSE(r.c->resumePrompt());
}

TEST(PlayerControllerTest, AnAnswerAfterAnotherOpenDoesNothing)
{
    const auto &clips = SharedClips::get();
    Rig r;
    r.saveProgress("x:1", 31s, 100min);
    runTask(r.c->open(makePlayRequest(r.media(clips.audio10s, MediaKind::movie, "x:1"))));
    ASSERT_TRUE(r.c->resumePrompt());
    const auto other = makePlayRequest(r.media(clips.audio3s, MediaKind::movie, "x:9"));
    runTask(r.c->open(other));
    ASSERT_TRUE(r.waitFor(S::playing));
    // The prompt belonged to x:1. Had this answer been applied to the item now playing, its
    // 3-second clip would have been sent to 31 s.
    runTask(r.c->answerResume(true));
    EXPECT_EQ(r.c->currentRequest(), other);
    EXPECT_EQ(r.h.engine->snapshot().media.value()->url, clips.audio3s);
    EXPECT_LT(r.c->snapshot().position, 3s);
}

TEST(PlayerControllerTest, EachOpenTakesTheAspectOfItsKindAndTheSubtitleStyle)
{
    const auto &clips = SharedClips::get();
    Rig r;
    runTask(r.settings->write(settings::aspectLive, AspectMode::stretch));
    runTask(r.settings->write(settings::aspectVod, AspectMode::original));
    runTask(r.settings->write(settings::subSize, SubSize::xlarge));
    runTask(r.settings->write(settings::subBackground, SubBackground::solid));
    runTask(r.settings->write(settings::audioOutput, AudioOutput::stereo));
    struct Case {
        const char *name;
        MediaKind kind;
        bool catchup;
        AspectMode aspect;
        SubtitleFit fit;
    };
    // The aspect follows from whether the item is a catch-up programme as well as from its kind.
    // The second row is of kind live but has a catch-up base, so it takes the setting for films,
    // original, instead of stretch. The subtitle fit follows the aspect that was chosen.
    const Case cases[] = {
        {"live channel", MediaKind::live, false, AspectMode::stretch, SubtitleFit::fill},
        {"catch-up programme", MediaKind::live, true, AspectMode::original, SubtitleFit::scaleDown},
        {"movie", MediaKind::movie, false, AspectMode::original, SubtitleFit::scaleDown},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Numbering the keys x:1 to x:3 makes every case a different item. With the same address
        // and key, the next open could be answered as already playing and would not take its
        // presentation from the settings.
        const auto m = r.with(r.media(clips.audio1s, c.kind, QStringLiteral("x:%1").arg(++n)), [&](auto &d) {
            if (c.catchup)
                d.catchupBase = CatchupBase({.programmeDuration = 1s});
        });
        runTask(r.c->open(makePlayRequest(m)));
        EXPECT_EQ(r.c->aspect(), c.aspect) << c.name;
        EXPECT_EQ(r.subtitleStyle->value(), (SubtitleStyle{c.fit, SubSize::xlarge, SubBackground::solid})) << c.name;
        EXPECT_EQ(r.c->audioOutput(), AudioOutput::stereo) << c.name;
    }
}

// ---- opening --------------------------------------------------------------------------

TEST(PlayerControllerTest, TheSameItemIsAlreadyPlayingWithNewHooksAndItsPresentation)
{
    const auto &clips = SharedClips::get();
    Rig r;
    const auto first = makePlayRequest(r.media(clips.audio10s));
    runTask(r.c->open(first));
    ASSERT_TRUE(r.waitFor(S::playing));
    int left = 0;
    int page = 0;
    // The callback is the request to leave the page. Removing the host inside it plays the part of
    // a page that closes at once.
    r.videoSlots->addFullScreenHost(&page, [&] {
        ++left;
        r.videoSlots->removeFullScreenHost(&page);
    });
    // Marks taken before the second open. Engine snapshots from this index on, and any further
    // lookup, could only come from what follows.
    const auto engineSnapshots = r.h.snapshots.size();
    const int lookups = r.lookups;

    int nextOpened = 0;
    PlaybackHooks hooks;
    hooks.next = HookItem{QStringLiteral("Next"), std::nullopt, [&]() -> QCoro::Task<void> {
                              ++nextOpened;
                              co_return;
                          }};
    // A new request for the same address and key under another title. The title does not make it
    // another item, yet the new request has to replace the old one, because it brings the new
    // hooks.
    const auto again =
        makePlayRequest(r.with(r.media(clips.audio10s), [](auto &d) { d.title = QStringLiteral("Renamed"); }), hooks);
    EXPECT_EQ(runTask(r.c->open(again, PlayerPresentation::preview)), OpenResult::alreadyPlaying);
    EXPECT_EQ(r.c->currentRequest(), again);
    EXPECT_EQ(left, 1); // the preview presentation closed the page
    EXPECT_EQ(r.lookups, lookups);
    for (auto i = engineSnapshots; i < r.h.snapshots.size(); ++i)
        EXPECT_NE(r.h.snapshots[i].state, S::opening); // no engine open
    // The first request had no next hook, so a count of 1 proves that the action reached the hooks
    // of the second.
    r.transport->dispatch(TransportAction::next);
    EXPECT_EQ(nextOpened, 1);
}

TEST(PlayerControllerTest, ThreeQuickOpensAllCompleteAndOnlyTheNewestPendingOneRuns)
{
    const auto &clips = SharedClips::get();
    Rig r;
    // QCoro tasks start when they are called, so the three opens overlap before the event loop
    // runs. The first is under way, the second waits, and the third takes the place of the second.
    // The second task must still finish, and with opened, or its caller would wait for ever.
    auto a = r.c->open(makePlayRequest(r.media(clips.audio10s, MediaKind::movie, "x:1")));
    auto b = r.c->open(makePlayRequest(r.media(clips.audio1s, MediaKind::movie, "x:2")));
    auto c = r.c->open(makePlayRequest(r.media(clips.audio3s, MediaKind::movie, "x:3")));
    EXPECT_EQ(runTask(std::move(a)), OpenResult::opened);
    EXPECT_EQ(runTask(std::move(b)), OpenResult::opened);
    EXPECT_EQ(runTask(std::move(c)), OpenResult::opened);
    ASSERT_TRUE(r.waitFor(S::playing));
    EXPECT_EQ(r.c->snapshot().media.value()->url, clips.audio3s);
    // The middle clip must never have reached the engine, not even for a moment, so the whole list
    // of snapshots is searched and not just the last one.
    for (const auto &s : r.h.snapshots) {
        if (s.media) {
            EXPECT_NE(s.media.value()->url, clips.audio1s);
        }
    }
}

TEST(PlayerControllerTest, DrmItemsAreRefusedWithoutAnEndOrARecord)
{
    const auto &clips = SharedClips::get();
    Rig r;
    const auto drm = r.with(r.media(clips.audio3s, MediaKind::live, "x:5"), [](auto &d) { d.drm = true; });
    // The refusal comes before the connection limit is looked up, hence 0 lookups. The controller
    // shows the drm failure, and the later stop reports no ended request, since nothing ever
    // played.
    EXPECT_EQ(runTask(r.c->open(makePlayRequest(drm))), OpenResult::refusedDrm);
    ASSERT_TRUE(r.waitFor(S::error));
    EXPECT_EQ(r.c->snapshot().failure.value().kind, PlayerFailureKind::drm);
    EXPECT_EQ(r.lookups, 0);
    runTask(r.c->stop());
    EXPECT_EQ(r.c->endedRequest(), nullptr);
    EXPECT_EQ(r.recorder->liveWrites + r.recorder->progressWrites, 0);
    EXPECT_FALSE(r.entry("x:5", MediaKind::live));
}

// ---- seeking -----------------------------------------------------------------------------

TEST(PlayerControllerTest, SeeksClampToTheItemAndShowTheTargetUntilReached)
{
    const auto &clips = SharedClips::get();
    Rig r;
    runTask(r.c->open(makePlayRequest(r.media(clips.audio10s))));
    ASSERT_TRUE(r.waitFor(S::playing));
    // The upper limit of a seek is the duration, so the seeks have to wait until it is known.
    ASSERT_TRUE(waitUntil([&] { return r.c->snapshot().duration.has_value(); }));
    const Duration duration = *r.c->snapshot().duration;
    // Paused, so that the position stands still between a seek and the comparison after it.
    runTask(r.c->pause());
    ASSERT_TRUE(r.waitFor(S::paused));

    // The task is kept and the position read before it is run to its end. This shows that the
    // clamped target appears at once, not when the engine has caught up.
    auto seek = r.c->seekTo(-4s);
    EXPECT_EQ(r.c->snapshot().position, 0s); // shown at once
    runTask(std::move(seek));

    seek = r.c->seekTo(7s);
    EXPECT_EQ(r.c->snapshot().position, 7s);
    runTask(std::move(seek));
    // The engine reaches it: the shown position follows the engine again.
    ASSERT_TRUE(waitUntil([&] {
        const Duration p = r.h.engine->snapshot().position;
        return p >= 6s && p <= 8s;
    }));
    // Once the engine is near the target, the controller must show the engine's position again. A
    // leftover target would hide every later change.
    EXPECT_NEAR(double(r.c->snapshot().position.count()), double(r.h.engine->snapshot().position.count()), 1.0);

    seek = r.c->seekTo(duration + 50s);
    EXPECT_EQ(r.c->snapshot().position, duration);
    runTask(std::move(seek));
}

TEST(PlayerControllerTest, ASeekTargetThatTheEngineNeverReachesGivesWayAfterTenFarPositions)
{
    const auto &clips = SharedClips::get();
    Rig r;
    TestHttpServer server;
    server.route(QStringLiteral("/c.m4a"), TestResponse::file(clips.audio10s, "audio/mp4"));
    // A catch-up programme whose rebuilt stream begins past the target: the
    // engine plays it from its start, never near the target.
    PlaybackHooks hooks;
    // The rebuilt stream starts 20 s into the programme, so the shown position is 20 s plus that
    // of the engine. The target of 9 s is at least 11 s away from anything the engine can report.
    hooks.onSeekRebuild = [&](PlayableMedia current, Duration) -> QCoro::Task<std::optional<PlayableMedia>> {
        co_return r.with(current, [](auto &d) {
            d.url += QStringLiteral("?rebuilt");
            d.catchupBase = CatchupBase({.programmeDuration = 60s, .offset = 20s});
        });
    };
    runTask(
        r.c->open(makePlayRequest(r.with(r.media(server.urlText(QStringLiteral("/c.m4a")), MediaKind::episode, "x:6"),
                                         [](auto &d) { d.catchupBase = CatchupBase({.programmeDuration = 60s}); }),
                                  hooks)));
    ASSERT_TRUE(r.waitFor(S::playing));
    // The programme's length is shown, not the 10 s of the clip that is served for it.
    EXPECT_EQ(r.c->snapshot().duration, 60s);
    runTask(r.c->seekTo(9s));
    const std::size_t from = r.h.snapshots.size();
    EXPECT_EQ(r.c->snapshot().position, 9s);
    // A catch-up seek waits 700 ms for further seeks before it calls the rebuild hook.
    r.clock->advance(700ms);
    ASSERT_TRUE(waitUntil([&] { return r.c->snapshot().position >= 20s; }, 30s));
    // A set, since several snapshots may repeat one position. The target may give way only after
    // the engine has reported ten different ones.
    std::set<qint64> positions;
    for (std::size_t i = from; i < r.h.snapshots.size(); ++i)
        positions.insert(r.h.snapshots[i].position.count());
    EXPECT_GE(positions.size(), 10u);
}

// ---- tracks, volume and mute ---------------------------------------------------------------

PlayerTrack codecTrack(const char *id, PlayerTrackType type, const char *codec)
{
    PlayerTrack t;
    t.id = QString::fromLatin1(id);
    t.type = type;
    t.codec = QString::fromLatin1(codec);
    return t;
}

TEST(PlayerControllerTest, TrackChoicesSurviveEventsAndSubtitlesSetTheirVisibility)
{
    const auto &clips = SharedClips::get();
    Rig r;
    runTask(r.c->open(makePlayRequest(r.media(clips.twoAudio3s))));
    ASSERT_TRUE(waitUntil([&] { return r.c->tracks().audio.size() == 2; }, 30s));

    runTask(r.c->selectAudioTrack(QStringLiteral("2")));
    EXPECT_EQ(r.property("aid"), "2");
    // The player reports track 1 as current: the user's choice stays.
    BackendEvent e;
    e.type = BackendEvent::Type::tracks;
    e.generation = r.h.backend->generation();
    e.audioTracks = r.c->tracks().audio;
    e.subtitleTracks = {codecTrack("1", PlayerTrackType::subtitle, " HDMV_PGS_SUBTITLE "),
                        codecTrack("2", PlayerTrackType::subtitle, "subrip")};
    e.audioId = QStringLiteral("1");
    r.h.backend->send(e);
    EXPECT_EQ(r.c->tracks().selectedAudio, QStringLiteral("2"));
    EXPECT_EQ(r.c->tracks().subtitles.size(), 2);

    // An event of an older open changes nothing.
    const PlayerTracks before = r.c->tracks();
    BackendEvent old = e;
    // One generation back and with an empty subtitle list: had the report been applied, the two
    // subtitle tracks would be gone.
    old.generation -= 1;
    old.subtitleTracks.clear();
    r.h.backend->send(old);
    EXPECT_EQ(r.c->tracks(), before);

    // A bitmap subtitle is drawn by the player; the notice belongs to the
    // performance mode only, which this system runs as automatic.
    // (The clip itself has no subtitles: the player's own reports of the
    // choice, one or more, replace the lists above; once they are over, the
    // next report with them sets the visibility from the chosen track again.)
    int reports = 0;
    QObject::connect(r.h.backend.get(), &MediaBackend::event, r.c.get(), [&](const BackendEvent &event) {
        if (event.type == BackendEvent::Type::tracks)
            ++reports;
    });
    runTask(r.c->selectSubtitleTrack(QStringLiteral("1")));
    EXPECT_EQ(r.c->tracks().selectedSubtitle, QStringLiteral("1"));
    EXPECT_EQ(r.c->extraNotice(), std::nullopt);
    waitUntil([&] { return reports > 0; }, 1s);
    // Waits until a full 300 ms pass without a new report. The start value of -1 makes sure of at
    // least one round; if a report arrives during the wait, seen is out of date and the loop goes
    // round again.
    for (int seen = -1; seen != reports;) {
        seen = reports;
        waitUntil([] { return false; }, 300ms); // no further report of the player's own
    }
    // Sent again because the player's own reports have replaced the lists by now. The chosen track
    // has to be found in the new list for the visibility to be set from it.
    r.h.backend->send(e);
    EXPECT_EQ(r.c->tracks().selectedSubtitle, QStringLiteral("1"));
    EXPECT_TRUE(waitUntil([&] { return r.property("sub-visibility") == "yes"; }));
    // "no" is the id for no subtitles. It switches off the track as well as the visibility in the
    // engine.
    runTask(r.c->selectSubtitleTrack(QStringLiteral("no")));
    EXPECT_EQ(r.c->tracks().selectedSubtitle, QStringLiteral("no"));
    EXPECT_EQ(r.property("sid"), "no");
    EXPECT_EQ(r.property("sub-visibility"), "no");
}

TEST(PlayerControllerTest, VolumeIsClampedAndReappliedToEveryNewOpen)
{
    const auto &clips = SharedClips::get();
    Rig r;
    runTask(r.c->setVolume(40)); // no player yet: nothing changes
    runTask(r.c->toggleMute());
    EXPECT_EQ(r.c->volume(), 100);
    EXPECT_FALSE(r.c->muted());

    runTask(r.c->open(makePlayRequest(r.media(clips.audio10s))));
    ASSERT_TRUE(r.waitFor(S::playing));
    // The range is 0 to 100. Both ends are checked in the controller and in the engine, so that
    // the two cannot drift apart.
    runTask(r.c->setVolume(150));
    EXPECT_EQ(r.c->volume(), 100);
    EXPECT_EQ(r.property("volume").toDouble(), 100.0);
    runTask(r.c->setVolume(-5));
    EXPECT_EQ(r.c->volume(), 0);
    EXPECT_EQ(r.property("volume").toDouble(), 0.0);
    runTask(r.c->setVolume(40));
    runTask(r.c->toggleMute());

    // The player's own values are set back before the next open.
    runTask(r.h.backend->setEngineProperty(QStringLiteral("volume"), QStringLiteral("100")));
    runTask(r.h.backend->setEngineProperty(QStringLiteral("mute"), QStringLiteral("no")));
    runTask(r.c->open(makePlayRequest(r.media(clips.audio3s, MediaKind::movie, "x:2"))));
    ASSERT_TRUE(r.waitFor(S::playing));
    // The mute value is waited for, as it reaches the engine in the course of the open. The volume
    // is read after that.
    ASSERT_TRUE(waitUntil([&] { return r.property("mute") == "yes"; }));
    EXPECT_EQ(r.property("volume").toDouble(), 40.0);
    EXPECT_EQ(r.c->volume(), 40);
    EXPECT_TRUE(r.c->muted());
}

// A film of a server: with byte ranges, or one that refuses them (no
// Accept-Ranges, every Range ignored, the whole file with 200).
class FilmServer {
public:
    FilmServer(const QString &clip, bool ranges)
    {
        if (ranges) {
            server_.route(path(), TestResponse::file(clip, "video/mp2t"));
            return;
        }
        QFile file(clip);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // The clip is sent as the body of a plain 200 response, read whole into memory. A
        // constructor cannot use ASSERT, so a failed read is only noted above.
        server_.route(path(), TestResponse::text(200, file.readAll(), "video/mp2t"));
    }
    static QString path() { return QStringLiteral("/movie/u/p/1.ts"); }
    QString url() const { return server_.urlText(path()); }

private:
    TestHttpServer server_;
};

// A saved place of a film served over HTTP: a server that honours byte ranges
// lets playback start there; one that refuses them (no Accept-Ranges, every
// Range ignored, the whole file with 200) cannot, so the film plays from its
// beginning, the page says so once and the saved place is not overwritten by
// the early positions. (Sound only: without a picture to draw, playback is
// confirmed by its progress, and the start is applied then.)
TEST(PlayerControllerResumeTest, AStartTheStreamCannotTakeKeepsTheSavedPlaceAndSaysSo)
{
    TempDir dir;
    const QString clip = makeClip(dir.path(), QStringLiteral("film.ts"), {60, false, 1, QStringLiteral("ts")});
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        const char *name;
        bool ranges;
    };
    for (const Case &c : {Case{"byte ranges", true}, Case{"no byte ranges", false}}) {
        SCOPED_TRACE(c.name);
        const FilmServer server(clip, c.ranges);
        Rig r;
        // The saved place and the start asked for are both 40 s. The start is given in the item,
        // so no prompt comes up, and the record is what an early save would overwrite.
        r.saveProgress("x:1", 40s, 60s);
        int notices = 0;
        QObject::connect(r.c.get(), &PlayerController::extraNoticeChanged, [&] {
            // Counts the changes that lead to this notice, not its presence, so showing it twice
            // would be noticed.
            if (r.c->extraNotice() == PlayerExtraNotice::startPositionUnavailable)
                ++notices;
        });
        const auto film =
            r.with(r.media(server.url(), MediaKind::movie, "x:1"), [](auto &d) { d.resumePosition = 40s; });
        runTask(r.c->open(makePlayRequest(film)));
        ASSERT_TRUE(r.waitFor(S::playing)) << r.h.engine->engineLog().join('\n').toStdString();
        const auto log = [&] { return r.h.engine->engineLog().join('\n').toStdString(); };
        if (c.ranges) {
            // Playing from the beginning cannot get there in the time given.
            ASSERT_TRUE(waitUntil([&] { return r.h.engine->snapshot().position >= 41s; }, 30s)) << log();
            EXPECT_EQ(notices, 0);
            EXPECT_EQ(r.c->extraNotice(), std::nullopt);
            r.clock->advance(10s); // a save tick: the place reached is written
            // 41000 is above the 40000 stored before the open, so the wait cannot be satisfied by
            // the old record.
            ASSERT_TRUE(waitUntil([&] { return r.entry("x:1")->positionMs >= 41000; })) << log();
        } else {
            ASSERT_TRUE(waitUntil([&] { return notices == 1; }, 30s)) << log();
            EXPECT_EQ(r.c->extraNotice(), PlayerExtraNotice::startPositionUnavailable);
            ASSERT_TRUE(waitUntil([&] { return r.h.engine->snapshot().position >= 3s; }, 30s)) << log();
            EXPECT_LT(r.h.engine->snapshot().position, 30s); // from the beginning
            // Two save ticks and a stop are three occasions to write. The film is only a few
            // seconds in at that time, and a write would replace the 40 s, so the count has to
            // stay 0.
            r.clock->advance(10s);
            r.clock->advance(10s);
            runTask(r.c->stop());
            EXPECT_EQ(notices, 1);
            EXPECT_EQ(r.recorder->progressWrites, 0);
            EXPECT_EQ(r.entry("x:1")->positionMs, 40000);
        }
    }
}

// ---- progress ----------------------------------------------------------------------------------

// A film from a server without byte ranges is read in order: the player can
// only guess its length from the size and the bit rate, which can be minutes
// off. That guess is not stored as the film's length: the provider's is (and
// the player shows it), or none without one, until the end reached gives the
// real length. With byte ranges the player's own length is kept. (Sound
// only, as above.)
TEST(PlayerControllerProgressTest, AGuessedLengthIsNotStoredAsTheFilmsLength)
{
    TempDir dir;
    const QString clip = makeClip(dir.path(), QStringLiteral("film.ts"), {8, false, 1, QStringLiteral("ts")});
    ASSERT_FALSE(clip.isEmpty());
    struct Case {
        const char *name;
        bool ranges;
        std::optional<Duration> providerLength;
    };
    for (const Case &c :
         {Case{"no byte ranges, the provider's length", false, 8s},
          Case{"no byte ranges, no length", false, std::nullopt}, Case{"byte ranges", true, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        const FilmServer server(clip, c.ranges);
        Rig r;
        const auto log = [&] { return r.h.engine->engineLog().join('\n').toStdString(); };
        const auto film = r.with(r.media(server.url(), MediaKind::movie, "x:1"), [&](auto &d) {
            d.resumePosition = Micros(0);
            if (c.providerLength)
                d.durationHint = *c.providerLength;
        });
        runTask(r.c->open(makePlayRequest(film)));
        ASSERT_TRUE(r.waitFor(S::playing)) << log();
        ASSERT_TRUE(waitUntil([&] { return r.h.engine->snapshot().position >= 3s; }, 30s)) << log();
        // Without byte ranges the engine has to mark its duration as estimated. The recorder's
        // choice between that figure, the provider's and none depends on this mark.
        EXPECT_EQ(r.h.engine->snapshot().durationEstimated, !c.ranges);
        r.clock->advance(10s); // a save tick
        ASSERT_TRUE(waitUntil([&] { return r.entry("x:1").has_value(); })) << log();
        const std::optional<qint64> stored = r.entry("x:1")->durationMs;
        if (c.ranges) {
            ASSERT_TRUE(stored);
            // This length is measured from the stream, so 300 ms either way are allowed. The
            // provider's length below has to be stored exactly.
            EXPECT_NEAR(double(*stored), 8000.0, 300.0);
        } else if (c.providerLength) {
            EXPECT_EQ(stored, std::optional<qint64>(8000))
                << "the player's guess: "
                << (r.h.engine->snapshot().duration ? r.h.engine->snapshot().duration->count() : -1);
            EXPECT_EQ(r.c->snapshot().duration, std::optional<Duration>(8s)) << "the length shown";
        } else {
            // An entry without a duration is better than one with a guess: the 95 % rule would
            // otherwise take a film for finished at the wrong place.
            EXPECT_EQ(stored, std::nullopt);
        }
        // Played to its end: the end reached is the length.
        ASSERT_TRUE(r.waitFor(S::ended)) << log();
        ASSERT_TRUE(waitUntil([&] { return r.c->endedRequest() != nullptr; }));
        // The save tick above has stored a place near 3 s. Waiting for 7000 ms tells the record
        // made at the end from that one.
        ASSERT_TRUE(waitUntil([&] { return r.entry("x:1")->positionMs >= 7000; })) << log();
        const HistoryEntry end = *r.entry("x:1");
        ASSERT_TRUE(end.durationMs);
        // At the end the position is set to the duration itself. The two figures match exactly,
        // although the length found may be up to 500 ms away from 8000.
        EXPECT_EQ(end.positionMs, end.durationMs);
        EXPECT_NEAR(double(*end.durationMs), 8000.0, 500.0);
    }
}

TEST(PlayerControllerTest, AFilmWatchedToItsEndIsRecordedAtItsDuration)
{
    const auto &clips = SharedClips::get();
    Rig r;
    runTask(r.c->open(makePlayRequest(r.media(clips.audio3s, MediaKind::movie, "x:4"))));
    ASSERT_TRUE(r.waitFor(S::ended));
    ASSERT_TRUE(waitUntil([&] { return r.c->endedRequest() != nullptr; }));
    // Read as soon as endedRequest() is set and without another wait, so the record has to be in
    // the database by then.
    const auto e = r.entry("x:4");
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->durationMs);
    EXPECT_EQ(e->positionMs, e->durationMs);
    EXPECT_NEAR(double(*e->durationMs), 3000.0, 200.0);
}

TEST(PlayerControllerTest, LiveIsRecordedOnceAfterPlayingAndCatchupNever)
{
    const auto &clips = SharedClips::get();
    Rig r;
    TestHttpServer server;
    server.route(QStringLiteral("/live/1.m4a"), TestResponse::file(clips.audio3s, "audio/mp4"));
    runTask(r.c->open(makePlayRequest(r.media(server.urlText(QStringLiteral("/live/1.m4a")), MediaKind::live, "x:8"))));
    ASSERT_TRUE(r.waitFor(S::playing));
    // The entry is there while the channel still plays; a live record does not wait for the end.
    ASSERT_TRUE(waitUntil([&] { return r.entry("x:8", MediaKind::live).has_value(); }));
    // 30 s would be room for three save ticks of 10 s. A live channel must not be written again at
    // any of them.
    r.clock->advance(30s);
    ASSERT_TRUE(waitUntil([&] { return r.c->snapshot().state != S::playing; }, 30s));
    EXPECT_EQ(r.recorder->liveWrites, 1);

    runTask(r.c->open(makePlayRequest(r.with(r.media(clips.audio3s, MediaKind::episode, "x:9"), [](auto &d) {
        d.catchupBase = CatchupBase({.programmeDuration = 3s});
    }))));
    ASSERT_TRUE(r.waitFor(S::ended));
    r.clock->advance(30s);
    runTask(r.c->stop());
    // The programme has played to its end, passed several ticks and been stopped. None of these
    // may leave a record, even though the item's kind is episode.
    EXPECT_EQ(r.recorder->progressWrites, 0);
    EXPECT_FALSE(r.entry("x:9", MediaKind::episode));
}

TEST(PlayerControllerTest, AfterDisposalNothingIsRecordedAndTheScreenMaySleep)
{
    const auto &clips = SharedClips::get();
    Rig r;
    runTask(r.c->open(makePlayRequest(r.media(clips.audio10s, MediaKind::movie, "x:7"))));
    ASSERT_TRUE(r.waitFor(S::playing));
    EXPECT_EQ(r.wakeLock->ons, 1);
    r.c->dispose();
    EXPECT_EQ(r.wakeLock->offs, 1);
    // The task still finishes with opened, so a caller that comes too late is not left waiting. No
    // record and no wake lock follow from it.
    EXPECT_EQ(runTask(r.c->open(makePlayRequest(r.media(clips.audio3s)))), OpenResult::opened); // ignored
    r.clock->advance(30s);
    // The controller does not own the engine, so disposing the one does not stop the other. The
    // clock is advanced before and after this stop, to show that neither a tick nor the end of
    // playback causes a write.
    runTask(r.h.engine->stop()); // the engine itself plays on until stopped
    r.clock->advance(30s);
    EXPECT_EQ(r.recorder->progressWrites, 0);
    EXPECT_FALSE(r.entry("x:7"));
}

// The tracker alone, fed with the engine snapshots it would see.
struct TrackerRig {
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
    TempDatabase t;
    std::unique_ptr<CatalogDatabase> reader = openCatalogReader(*t.db);
    std::shared_ptr<HistoryRepository> history =
        std::make_shared<HistoryRepository>(*t.db, *reader, [] { return utcFromMicros(1'000'000); });
    std::shared_ptr<CountingRecorder> recorder = std::make_shared<CountingRecorder>([this] { return history; });
    WatchProgressTracker tracker{recorder, clock};
    PlayRequestPtr film = makePlayRequest(PlayableMedia(
        {.url = "f.mp4", .kind = MediaKind::movie, .playlistId = P, .itemKey = ItemKey::fromValidText("x:1")}));

    TrackerRig()
    {
        runTask(t.db->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (7, 'p7', 'xtream')")));
    }
    void see(S state, Duration position)
    {
        PlayerEngineSnapshot s;
        s.state = state;
        s.position = position;
        // A fixed 100 minutes, so the tests vary only the state and the position.
        s.duration = 100min;
        tracker.onEngineSnapshot(s);
    }
    std::optional<qint64> savedMs()
    {
        const auto e = runTask(history->entry(P, MediaKind::movie, QStringLiteral("x:1")));
        // No entry and an entry without a position both give nullopt.
        return e ? e->positionMs : std::nullopt;
    }
};

TEST(WatchProgressTrackerTest, NothingIsWrittenBeforeTheAskedStartIsReached)
{
    TrackerRig r;
    runTask(r.history->record(100min, std::nullopt, "x:1", "Film", P, 40min, std::nullopt, MediaKind::movie));
    // 40 minutes is the start asked for. Until the engine comes within 2 s of it, positions are
    // taken for the time before the jump: 39:57 is too early, while 39:58, tried in the second
    // half, counts as reached.
    r.tracker.begin(r.film, 40min);
    r.see(S::playing, 10s); // the engine still at the start
    r.clock->advance(10s);
    r.see(S::playing, 39min + 57s);
    r.clock->advance(10s);
    EXPECT_EQ(r.recorder->progressWrites, 0);
    // finish() writes the last position as a rule, but here the start was never reached. Writing
    // would replace the stored 40 minutes with 39:57.
    runTask(r.tracker.finish(false)); // stopped before the start: the saved 40 min stay
    EXPECT_EQ(r.savedMs(), 40 * 60000);

    r.tracker.begin(r.film, 40min);
    r.see(S::playing, 39min + 58s);
    r.clock->advance(10s);
    // 39 minutes and 58 seconds are 2398 s, so 2398000 ms replace the 2400000 stored before.
    ASSERT_TRUE(waitUntil([&] { return r.savedMs() == (39 * 60 + 58) * 1000; }));
}

TEST(WatchProgressTrackerTest, APauseIsWrittenOnceAndNothingAfterAReset)
{
    TrackerRig r;
    r.tracker.begin(r.film, std::nullopt);
    r.see(S::playing, 5s);
    r.see(S::paused, 6s);
    // Six save ticks pass during the pause. The first may write the 6 s; the others find the same
    // position and must not write again.
    for (int i = 0; i < 6; ++i)
        r.clock->advance(10s);
    ASSERT_TRUE(waitUntil([&] { return r.savedMs() == 6000; }));
    EXPECT_EQ(r.recorder->progressWrites, 1);

    r.see(S::playing, 20s);
    // The 20 s seen just before are still unsaved. A reset drops them, and neither the tick nor
    // finish() may bring them back.
    r.tracker.reset(); // as at the controller's disposal
    r.clock->advance(10s);
    runTask(r.tracker.finish(false));
    EXPECT_EQ(r.recorder->progressWrites, 1);
    EXPECT_EQ(r.savedMs(), 6000);
}

// ---- presence ---------------------------------------------------------------------------------------

TEST(PlayerControllerTest, ClosingThePageStopsAfterTwoFramesUnlessAPreviewSlotShowsTheVideo)
{
    const auto &clips = SharedClips::get();
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "active preview slot" : "nothing else shows it");
        Rig r;
        int page = 0, slot = 0;
        if (preview)
            r.videoSlots->setSlotActive(&slot, true);
        r.videoSlots->addFullScreenHost(&page, [] {});
        runTask(r.c->open(makePlayRequest(r.media(clips.audio10s, MediaKind::live))));
        ASSERT_TRUE(r.waitFor(S::playing));
        // Runs whatever the open has queued, so that the frames counted below begin with the
        // removal of the page.
        r.frame();
        r.videoSlots->removeFullScreenHost(&page); // the page was closed
        r.frame();
        // One frame is not enough to stop. The gap leaves time for another view to take the video
        // over; the second frame ends it if none has.
        EXPECT_NE(r.c->snapshot().state, S::idle);
        r.frame();
        r.frame();
        if (preview) {
            // A wait that cannot succeed is a plain pause in which events are handled. Without it,
            // a stop that had just been started could be missed.
            waitUntil([] { return false; }, 300ms); // time for a stop, were one started
            EXPECT_EQ(r.c->snapshot().state, S::playing);
        } else {
            ASSERT_TRUE(r.waitFor(S::idle));
            EXPECT_EQ(r.c->currentRequest(), nullptr);
        }
    }
}

TEST(PlayerControllerTest, AFullScreenOpenWaitsForItsPageAndAPreviewOpenClosesItOnArrival)
{
    const auto &clips = SharedClips::get();
    Rig r;
    int page = 0, left = 0;
    const auto showPage = [&] {
        // Stands for the page arriving. Its callback does what a closing page does: it counts,
        // takes the host out of the registry and completes the push that openPlayerPage waits for.
        r.videoSlots->addFullScreenHost(&page, [&] {
            ++left;
            r.videoSlots->removeFullScreenHost(&page);
            r.pageClosed->complete();
        });
    };
    runTask(
        r.c->open(makePlayRequest(r.media(clips.audio10s, MediaKind::live, "x:1")), PlayerPresentation::fullScreen));
    // The page has been pushed but not shown. open() returns all the same, since it does not wait
    // for the page to close.
    EXPECT_EQ(r.pagePushes, 1);
    ASSERT_TRUE(r.waitFor(S::playing));
    // Four frames, twice what ends playback after a page was closed. A page that is still to come
    // has to hold that rule back.
    for (int i = 0; i < 4; ++i)
        r.frame(); // the page is still on its way: nothing stops
    EXPECT_EQ(r.c->snapshot().state, S::playing);
    showPage();
    EXPECT_TRUE(r.c->snapshot().fullScreen);

    // Another channel for the preview: the page leaves, the preview slot shows it.
    int slot = 0;
    // Activated before the preview open, so that the video has a place to go when the page leaves.
    r.videoSlots->setSlotActive(&slot, true);
    runTask(r.c->open(makePlayRequest(r.media(clips.audio3s, MediaKind::live, "x:2")), PlayerPresentation::preview));
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(r.c->snapshot().fullScreen);

    // Full screen again, then preview while that page is still being pushed:
    // the page leaves as soon as it shows.
    runTask(
        r.c->open(makePlayRequest(r.media(clips.audio10s, MediaKind::live, "x:3")), PlayerPresentation::fullScreen));
    EXPECT_EQ(r.pagePushes, 2);
    // There is no host to call yet, so the wish to leave has to be kept. showPage() then registers
    // one, and its callback runs during that registration, which takes left from 1 to 2.
    runTask(r.c->leavePlayerPage());
    showPage();
    EXPECT_EQ(left, 2);
    EXPECT_FALSE(r.c->snapshot().fullScreen);
    r.frame();
    r.frame();
    EXPECT_NE(r.c->snapshot().state, S::idle); // the preview slot still shows it
}

TEST(PlayerControllerTest, TheWakeLockIsAskedOnceOnPlayAndOnceOnPause)
{
    const auto &clips = SharedClips::get();
    Rig r;
    int page = 0;
    r.videoSlots->addFullScreenHost(&page, [] {});
    runTask(r.c->open(makePlayRequest(r.media(clips.audio10s))));
    ASSERT_TRUE(r.waitFor(S::playing));
    // Over a second of playback the engine reports many positions. None of them may ask for the
    // lock again.
    ASSERT_TRUE(waitUntil([&] { return r.c->snapshot().position >= 1s; }));
    EXPECT_EQ(r.wakeLock->ons, 1);
    EXPECT_EQ(r.wakeLock->offs, 0);
    runTask(r.c->pause());
    ASSERT_TRUE(r.waitFor(S::paused));
    EXPECT_EQ(r.wakeLock->ons, 1);
    EXPECT_EQ(r.wakeLock->offs, 1);
}

} // namespace

namespace {

TEST(PlaybackHooksTest, AFailingHookIsReportedOnceRedactedAndNeverReachesTheCaller)
{
    ScopedLogCapture log;
    // The body has no co_await or co_return, so this is an ordinary function and the exception
    // comes out of the call itself. The third hook is a coroutine that fails after a wait, when
    // callPlaybackHook has long returned. Both ways have to end in one report.
    const HookAction throwsAtOnce = []() -> QCoro::Task<void> {
        throw std::runtime_error("http://user:secret@h/live/user/secret/1.ts refused");
    };
    const HookAction failsLater = []() -> QCoro::Task<void> {
        // This hook never finishes, so it must neither block the caller nor appear among the
        // reports.
        co_await signalEmitted(QCoreApplication::instance(), &QObject::objectNameChanged); // never
    };
    const HookAction failsAfterAWait = []() -> QCoro::Task<void> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1);
        co_await signalEmitted(&timer, &QTimer::timeout);
        throw std::runtime_error("token=abc123 rejected");
    };
    EXPECT_NO_THROW(callPlaybackHook(throwsAtOnce, QStringLiteral("next.open")));
    EXPECT_NO_THROW(callPlaybackHook(failsLater, QStringLiteral("previous.open")));
    EXPECT_NO_THROW(callPlaybackHook(failsAfterAWait, QStringLiteral("onLastChannel")));
    // An empty hook counts as nothing to do and is not reported.
    EXPECT_NO_THROW(callPlaybackHook({}, QStringLiteral("onDigit")));
    ASSERT_TRUE(waitUntil([&] { return log.lines().filter(QStringLiteral("in PlaybackHooks.")).size() == 2; }));
    // The wait above ends at the second report. This pause gives a third one time to show up
    // before the lines are counted.
    waitUntil([] { return false; }, 100ms);
    const QStringList reports = log.lines().filter(QStringLiteral("in PlaybackHooks."));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("in PlaybackHooks.next.open: "))) << reports[0].toStdString();
    EXPECT_TRUE(reports[1].startsWith(QStringLiteral("in PlaybackHooks.onLastChannel: ")));
    EXPECT_FALSE(reports.join(' ').contains(QStringLiteral("secret")));
    EXPECT_FALSE(reports.join(' ').contains(QStringLiteral("abc123")));
}

// What a playlist's playback writes is masked with its user name and
// password, also where the pattern rules see nothing: an address of a shape
// they do not know, quoted by libmpv and by the failure, and a hook's failure
// text. The secrets of the stream before stay masked after the next open.
TEST(PlaybackSecretsTest, LinesAndFailuresOfAPlaylistsPlaybackNeverShowItsLogin)
{
    ScopedLogCapture log;
    TestHttpServer server; // every path answers 404
    Rig r;
    r.secrets = {QStringLiteral("alice"), QStringLiteral("hunter2")};
    const QString address = server.urlText(QStringLiteral("/get/alice/hunter2/clip.mkv"));
    // Guards the test itself: if the pattern rules masked this address, the checks below would
    // pass without the playlist's secrets.
    ASSERT_EQ(redactForLog(address), address); // a shape the pattern rules miss
    runTask(r.c->open(makePlayRequest(r.media(address))));
    ASSERT_TRUE(r.waitFor(S::error)) << r.c->snapshot().toString().toStdString();
    // One lookup, for the playlist of the item.
    EXPECT_EQ(r.secretLookups, QList<qint64>{P});
    const QString failure = r.c->snapshot().failure ? r.c->snapshot().failure->message.value_or(QString()) : QString();

    const HookAction refused = []() -> QCoro::Task<void> {
        throw std::runtime_error("Bad login for user alice pass hunter2");
        co_return;
    };
    callPlaybackHook(refused, QStringLiteral("next.open"));
    ASSERT_TRUE(waitUntil([&] { return !log.lines().filter(QStringLiteral("in PlaybackHooks.next.open")).isEmpty(); }));

    // Another playlist's item: the login of the one before is still masked.
    r.secrets = {QStringLiteral("carol")};
    const QString other = server.urlText(QStringLiteral("/get/carol/x/other.mkv"));
    runTask(r.c->open(makePlayRequest(r.media(other, MediaKind::movie, QStringLiteral("x:2")))));
    // The state is already error from the first item, so the address has to be checked too, or the
    // wait would end at once.
    ASSERT_TRUE(waitUntil([&] {
        const PlayerSnapshot &now = r.c->snapshot();
        return now.state == S::error && now.media && now.media.value()->url == other;
    }));
    // Stands for a line of the first stream that is written only after the second has been opened.
    writePlayerLog(QStringLiteral("[engine] late line of alice with hunter2"));

    const QString written = log.lines().join('\n') + '\n' + r.h.engine->engineLog().join('\n') + '\n' + failure;
    for (const char *secret : {"alice", "hunter2", "carol"})
        EXPECT_FALSE(written.contains(QString::fromLatin1(secret))) << secret << "\n" << written.toStdString();
    // The lines were written, masked.
    EXPECT_TRUE(written.contains(QStringLiteral("/get/***/***/clip.mkv"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("in PlaybackHooks.next.open: Bad login for user *** pass ***")));
    EXPECT_TRUE(written.contains(QStringLiteral("[engine] late line of *** with ***")));
}

TEST(PlaybackSecretsTest, TheSecretsAreMaskedAsTheyStandInAddressesToo)
{
    // The secrets are masked while this object lives, so it has to stay in place for the whole
    // loop.
    const PlaybackSecretScope scope({QStringLiteral("t\u00ebst/p@ss#q"), QStringLiteral("a b!")});
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"pw t\u00ebst/p@ss#q", "pw ***"},       {"http://h/get/t%C3%ABst%2Fp%40ss%23q/x", "http://h/get/***/x"},
        {"user=a%20b%21&next", "user=***&next"}, {"user=a+b%21&next", "user=***&next"},
        {"/get/a%20b!/x", "/get/***/x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(redactPlayerText(c.in), c.out) << c.in.toStdString();
}

TEST(PlaybackHooksTest, PiecesComeFromTheirBuildersAndAFailureGivesNone)
{
    ScopedLogCapture log;
    const HookViewBuilder builds = [](const PlayerScreenHandle &) {
        return HookView{QUrl(QStringLiteral("qrc:/Piece.qml")), std::make_unique<QObject>()};
    };
    const HookViewBuilder throws = [](const PlayerScreenHandle &) -> HookView {
        throw std::runtime_error("http://user:secret@h/x failed");
    };
    // A view without a model is treated as no view. It does not count as a failure, which is why a
    // single report is expected below, from the builder that throws.
    const HookViewBuilder noModel = [](const PlayerScreenHandle &) {
        return HookView{QUrl(QStringLiteral("qrc:/Piece.qml")), nullptr};
    };
    EXPECT_TRUE(buildHookView(builds, {}, QStringLiteral("auxiliaryBuilder")).model);
    EXPECT_FALSE(buildHookView(throws, {}, QStringLiteral("controlsInfoBuilder")).model);
    EXPECT_FALSE(buildHookView(noModel, {}, QStringLiteral("auxiliaryBuilder")).model);
    EXPECT_FALSE(buildHookView({}, {}, QStringLiteral("auxiliaryBuilder")).model);
    const QStringList reports = log.lines().filter(QStringLiteral("in PlaybackHooks."));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("in PlaybackHooks.controlsInfoBuilder: ")));
    EXPECT_FALSE(reports[0].contains(QStringLiteral("secret")));

    // Copies are the same builder; builders made apart never are.
    const HookViewBuilder copy = builds;
    EXPECT_EQ(copy, builds);
    EXPECT_NE(copy, noModel);
    EXPECT_EQ(HookViewBuilder(), HookViewBuilder());
    EXPECT_FALSE(HookViewBuilder());
}

} // namespace

// ---- sleep timer ------------------------------------------------------------------------

namespace {

TEST(SleepTimerTest, MinutesLeftAreRoundedUpNeverZeroAndZeroSwitchesOff)
{
    auto clock = std::make_shared<ManualTimerClock>();
    int expiries = 0;
    SleepTimer timer(clock, [&] { ++expiries; });
    std::vector<int> shown;
    // Collects every value that was published, including those between the steps below, so that a
    // 0 shown just before the expiry would be found.
    QObject::connect(&timer, &SleepTimer::stateChanged, [&] {
        if (timer.state().minutesLeft)
            shown.push_back(*timer.state().minutesLeft);
    });

    timer.start(30);
    ASSERT_EQ(timer.state().minutesLeft, 30);
    EXPECT_EQ(timer.state().minutes, 30);
    EXPECT_EQ(timer.state().endsAt, QDateTime::fromMSecsSinceEpoch(clock->nowMs() + 30 * 60000, Qt::UTC));
    // 1800 s less 61 s leaves 1739 s, or 28.98 minutes, which is shown as 29. After another 28 min
    // 15 s, 44 s are left and shown as 1. The last 43 s and 1 s bring the total to the full 1800
    // s.
    clock->advance(61s);
    EXPECT_EQ(timer.state().minutesLeft, 29);
    clock->advance(28min + 15s); // 44 s left
    EXPECT_EQ(timer.state().minutesLeft, 1);
    clock->advance(43s);
    EXPECT_EQ(timer.state().minutesLeft, 1);
    EXPECT_EQ(expiries, 0);
    // The timer ends at the exact second, once, and its state is off from then on.
    clock->advance(1s);
    EXPECT_EQ(expiries, 1);
    EXPECT_TRUE(timer.state().isOff());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), 0);
    EXPECT_EQ(shown.back(), 1);

    // 0 switches a running timer off; nothing expires later.
    timer.start(5);
    EXPECT_FALSE(timer.state().isOff());
    timer.start(0);
    EXPECT_TRUE(timer.state().isOff());
    clock->advance(10min);
    EXPECT_EQ(expiries, 1);
    // Switching off has to cancel the timers themselves. One that kept running would still wake
    // the program.
    EXPECT_EQ(clock->activeTimers(), 0);

    // After disposal nothing starts or expires.
    timer.start(1);
    timer.dispose();
    // A start after disposal is accepted without effect. The 2 minutes below cover both this timer
    // and the one that was running at disposal.
    timer.start(1);
    clock->advance(2min);
    EXPECT_EQ(expiries, 1);
}

// A rig whose items come from the test server over HTTP.
struct ServedRig : Rig {
    TestHttpServer server;
    ServedRig()
    {
        server.route(QStringLiteral("/film.m4a"), TestResponse::file(SharedClips::get().audio10s, "audio/mp4"));
        server.route(QStringLiteral("/live.m4a"), TestResponse::file(SharedClips::get().audio10s, "audio/mp4"));
    }
    PlayableMedia film() const { return media(server.urlText(QStringLiteral("/film.m4a")), MediaKind::movie, "x:1"); }
    PlayableMedia live() const { return media(server.urlText(QStringLiteral("/live.m4a")), MediaKind::live, "x:2"); }
    // A programme replayed from its catch-up archive, starting at offset.
    PlayableMedia replay(Duration offset, const QString &query = {}) const
    {
        // The query gives a rebuilt stream an address of its own while the server still answers
        // with the same clip. The kind is live; the catch-up base is what makes it a replay. The
        // programme lasts 60 minutes against 10 s of clip, so targets far beyond the clip are
        // valid.
        return with(media(server.urlText(QStringLiteral("/film.m4a") + query), MediaKind::live, "x:3"),
                    [offset](auto &d) {
                        d.catchupBase = CatchupBase({.programmeStartUtc = utcFromMicros(1'000'000),
                                                     .programmeDuration = 60min,
                                                     .offset = std::chrono::duration_cast<Micros>(offset)});
                    });
    }
    bool sleepOff() const { return c->sleepTimer()->state().isOff(); }
};

TEST(PlayerControllerSleepTest, AFilmPausesAtTheEndThenStopsAndLeavesThePageWithoutAnAnswer)
{
    ServedRig r;
    int page = 0, left = 0;
    r.videoSlots->addFullScreenHost(&page, [&] {
        ++left;
        r.videoSlots->removeFullScreenHost(&page);
    });
    runTask(r.c->open(makePlayRequest(r.film())));
    ASSERT_TRUE(r.waitFor(S::playing));
    r.c->setSleepTimer(1);
    EXPECT_EQ(r.c->sleepTimer()->state().minutesLeft, 1);
    // The minute ends in two effects: the timer is off, and sleepEnded() stays true as the open
    // question to the viewer. The film is paused meanwhile.
    r.clock->advance(60s);
    EXPECT_TRUE(r.sleepOff());
    EXPECT_TRUE(r.c->sleepEnded());
    ASSERT_TRUE(r.waitFor(S::paused));

    // Answering no-one: 60 s later playback stops and the page goes.
    r.clock->advance(59s);
    EXPECT_TRUE(r.c->sleepEnded());
    EXPECT_EQ(r.c->snapshot().state, S::paused);
    r.clock->advance(1s);
    EXPECT_FALSE(r.c->sleepEnded());
    ASSERT_TRUE(r.waitFor(S::idle));
    EXPECT_EQ(r.c->currentRequest(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return left == 1; }));
}

TEST(PlayerControllerSleepTest, GoingOnResumesTheFilmAndLateOrEarlyAnswersDoNothing)
{
    ServedRig r;
    runTask(r.c->open(makePlayRequest(r.film())));
    ASSERT_TRUE(r.waitFor(S::playing));
    // No question is open, so even the answer that would stop playback has no effect.
    runTask(r.c->resolveSleepPrompt(false)); // not ended: nothing
    EXPECT_EQ(r.c->snapshot().state, S::playing);

    r.c->setSleepTimer(1);
    r.clock->advance(60s);
    ASSERT_TRUE(r.waitFor(S::paused));
    // true goes on and false stops. Going on has to cancel the 60 s limit as well, or the film
    // would stop a minute later.
    runTask(r.c->resolveSleepPrompt(true));
    EXPECT_FALSE(r.c->sleepEnded());
    ASSERT_TRUE(r.waitFor(S::playing));
    r.clock->advance(60s); // the stop timer was cancelled
    runTask(r.c->resolveSleepPrompt(false));
    EXPECT_EQ(r.c->snapshot().state, S::playing);
    EXPECT_NE(r.c->currentRequest(), nullptr);
}

TEST(PlayerControllerSleepTest, ALiveChannelKeepsPlayingAndNothingLoadedOnlyEmptiesTheState)
{
    ServedRig r;
    // Nothing loaded: the state empties, nothing else.
    r.c->setSleepTimer(1);
    r.clock->advance(60s);
    EXPECT_TRUE(r.sleepOff());
    EXPECT_FALSE(r.c->sleepEnded());

    runTask(r.c->open(makePlayRequest(r.live())));
    ASSERT_TRUE(r.waitFor(S::playing));
    r.c->setSleepTimer(1);
    r.clock->advance(60s);
    EXPECT_TRUE(r.c->sleepEnded());
    // A pause would be sent to the engine and take effect later, so the state is checked after
    // some time has passed.
    waitUntil([] { return false; }, 300ms); // time for a pause, were one sent
    EXPECT_EQ(r.c->snapshot().state, S::playing);
    runTask(r.c->resolveSleepPrompt(true));
    EXPECT_FALSE(r.c->sleepEnded());
    EXPECT_EQ(r.c->snapshot().state, S::playing);
}

TEST(PlayerControllerSleepTest, StopSwitchesTheTimerOffAndAnotherOpenDoesNot)
{
    ServedRig r;
    runTask(r.c->open(makePlayRequest(r.film())));
    r.c->setSleepTimer(5);
    // The timer belongs to the evening, not to the item, so changing from the film to the channel
    // leaves all 5 minutes in place.
    runTask(r.c->open(makePlayRequest(r.live())));
    EXPECT_EQ(r.c->sleepTimer()->state().minutesLeft, 5);
    r.c->setSleepTimer(0);
    EXPECT_TRUE(r.sleepOff());
    r.c->setSleepTimer(5);
    runTask(r.c->stop());
    EXPECT_TRUE(r.sleepOff());
    // One minute more than the timer had left. After the stop it must not run out and raise the
    // question.
    r.clock->advance(6min);
    EXPECT_FALSE(r.c->sleepEnded());
}

TEST(SleepTimerTest, MinutesLeftAtTheEdgesAndANewTimerReplacesTheOld)
{
    auto clock = std::make_shared<ManualTimerClock>();
    int expiries = 0;
    SleepTimer timer(clock, [&] { ++expiries; });
    timer.start(15);
    struct Edge {
        std::chrono::milliseconds left;
        int shown;
    };
    // Published at these times left: rounded up by whole seconds, never 0.
    std::chrono::milliseconds elapsed{0};
    // Fractions of a second are dropped and the minutes are then rounded up: 899.5 s gives 899 s
    // and so 15, and 60.9 s gives 60 s and so 1, while 61 s already gives 2.
    for (const Edge e : {Edge{14min + 59s + 500ms, 15}, Edge{61s, 2}, Edge{60s + 900ms, 1}, Edge{1s, 1}}) {
        // Advances by the difference to the step before: first 0.5 s, then 838.5 s to get to 61 s
        // left.
        clock->advance(15min - e.left - elapsed);
        elapsed = 15min - e.left;
        // Called by hand, because the timer's own tick need not fall on these moments.
        timer.publish();
        EXPECT_EQ(timer.state().minutesLeft, e.shown) << e.left.count() << " ms left";
    }
    EXPECT_EQ(timer.state().minutes, 15);

    // A 30-minute timer cancels the first: one end timer and one tick run,
    // and the first one's end passes without an expiry.
    timer.start(30);
    EXPECT_EQ(clock->activeTimers(), 2);
    EXPECT_EQ(timer.state().minutesLeft, 30);
    // The first timer had 1 s left when it was replaced, so these 2 s go past its end. Together
    // with the 29 min 58 s below they make the 30 minutes of the new one.
    clock->advance(2s);
    EXPECT_EQ(expiries, 0);
    clock->advance(29min + 58s);
    EXPECT_EQ(expiries, 1);
}

// ---- option operations --------------------------------------------------------------------

TEST(PlayerControllerOptionsTest, SpeedAspectOutputAndVolumeStepsShowAtOnceAndReachTheEngine)
{
    ServedRig r;
    // Without an item the speed is not even remembered; it stays 1.
    r.c->setSpeed(2); // nothing is playing: ignored
    EXPECT_EQ(r.c->speed(), 1.0);
    runTask(r.c->open(makePlayRequest(r.film())));
    ASSERT_TRUE(r.waitFor(S::playing));

    struct SpeedCase {
        double asked;
        double set;
        const char *engine;
    };
    // The range is 0.25 to 4, so 8 becomes 4 and 0.1 becomes 0.25. The engine's text is compared
    // as a whole, which shows that the limited value was sent and not the one asked for.
    for (const SpeedCase c :
         {SpeedCase{8, 4, "4.000000"}, SpeedCase{0.1, 0.25, "0.250000"}, SpeedCase{1.25, 1.25, "1.250000"}}) {
        auto task = r.c->setSpeed(c.asked);
        EXPECT_EQ(r.c->speed(), c.set); // before the engine has it
        runTask(std::move(task));
        EXPECT_EQ(r.property("speed"), QString::fromLatin1(c.engine));
    }
    // NaN compares false with both limits and would slip through a plain clamp, so it has to be
    // refused, leaving the speed at 1.25.
    runTask(r.c->setSpeed(std::nan("")));
    EXPECT_EQ(r.c->speed(), 1.25);

    runTask(r.c->setAudioOutput(AudioOutput::stereo));
    EXPECT_EQ(r.c->audioOutput(), AudioOutput::stereo);
    // The audio output is written to the settings as well as to the engine, so it lasts beyond the
    // current item.
    EXPECT_EQ(r.settings->read(settings::audioOutput), AudioOutput::stereo);
    EXPECT_EQ(r.property("audio-channels"), u"stereo");
    runTask(r.c->setAudioOutput(AudioOutput::normal));
    EXPECT_EQ(r.property("audio-channels"), u"auto-safe");
    EXPECT_EQ(r.settings->read(settings::audioOutput), AudioOutput::normal);

    runTask(r.c->setAspectMode(AspectMode::stretch));
    EXPECT_EQ(r.c->aspect(), AspectMode::stretch);
    EXPECT_GT(r.property("video-aspect-override").toDouble(), 0.1);
    runTask(r.c->setAspectMode(AspectMode::fill));
    EXPECT_EQ(r.c->aspect(), AspectMode::fill);
    // A value of -1 means no override in mpv, so the shape left over from stretch has been taken
    // back.
    EXPECT_EQ(r.property("video-aspect-override").toDouble(), -1.0);
    // Each mode lays the picture out in the engine, read back from it, and
    // the view's fit goes with it.
    struct FitCase {
        AspectMode mode;
        SubtitleFit fit;
    };
    for (const FitCase f :
         {FitCase{AspectMode::original, SubtitleFit::scaleDown}, FitCase{AspectMode::fill, SubtitleFit::cover},
          FitCase{AspectMode::stretch, SubtitleFit::fill}, FitCase{AspectMode::fit, SubtitleFit::contain}}) {
        auto task = r.c->setAspectMode(f.mode);
        EXPECT_EQ(r.subtitleStyle->value().fit, f.fit); // before the engine has it
        runTask(std::move(task));
        // Four properties make up one picture mode. Turning them back into a mode shows that the
        // new mode also reset what the one before had set.
        EXPECT_EQ(pictureModeOf({r.property("keepaspect"), r.property("panscan"), r.property("video-unscaled"),
                                 r.property("video-aspect-override")}),
                  f.mode);
        EXPECT_EQ(r.c->aspect(), f.mode);
    }
    // The item's picture size is not stored.
    EXPECT_EQ(r.settings->read(settings::aspectVod), AspectMode::fit);

    runTask(r.c->setVolume(98));
    // A step from 98 has to stop at 100, and a step down from 3 has to stop at 0.
    runTask(r.c->volumeUp());
    EXPECT_EQ(r.c->volume(), 100);
    runTask(r.c->setVolume(3));
    runTask(r.c->volumeDown());
    EXPECT_EQ(r.c->volume(), 0);
    EXPECT_EQ(r.property("volume"), u"0.000000");

    // The next open starts over at normal speed and the stored picture size,
    // in the engine as well.
    runTask(r.c->setAspectMode(AspectMode::stretch));
    runTask(r.settings->write(settings::aspectLive, AspectMode::original));
    runTask(r.c->open(makePlayRequest(r.live())));
    EXPECT_EQ(r.c->speed(), 1.0);
    EXPECT_EQ(r.c->aspect(), AspectMode::original);
    ASSERT_TRUE(r.waitFor(S::playing)); // the open's options reach the engine before its file
    EXPECT_EQ(pictureModeOf({r.property("keepaspect"), r.property("panscan"), r.property("video-unscaled"),
                             r.property("video-aspect-override")}),
              AspectMode::original);
    runTask(r.c->setSpeed(2)); // a live channel without catch-up keeps its speed
    EXPECT_EQ(r.c->speed(), 1.0);
}

TEST(PlayerControllerOptionsTest, RetryGoesOnFromWhereAFilmStoppedAndALiveChannelFromItsEdge)
{
    ServedRig r;
    runTask(r.c->retry()); // nothing current: nothing
    EXPECT_EQ(r.c->currentRequest(), nullptr);

    PlaybackHooks hooks;
    hooks.onLastChannel = []() -> QCoro::Task<void> { co_return; };
    runTask(r.c->open(makePlayRequest(r.with(r.film(), [](auto &d) { d.resumePosition = Micros(1'000'000); }), hooks)));
    ASSERT_TRUE(r.waitFor(S::playing));
    runTask(r.c->seekTo(4s));
    ASSERT_TRUE(waitUntil([&] { return r.c->snapshot().position >= 4s; }));
    // Taken just before the retry. The new start may be a little later, as the film plays on until
    // the retry reads its position, hence the 2 s of room.
    const Duration at = r.c->snapshot().position;
    runTask(r.c->retry());
    const PlayRequestPtr again = r.c->currentRequest();
    ASSERT_NE(again, nullptr);
    // Its own resume position (1 s) gives way to where it stopped.
    ASSERT_TRUE(again->media->resumePosition);
    EXPECT_GE(*again->media->resumePosition, at);
    EXPECT_LT(*again->media->resumePosition, at + 2s);
    // A retry builds a new request. Without its hooks the screen would lose actions such as the
    // last channel.
    EXPECT_TRUE(bool(again->hooks.onLastChannel)); // the same hooks
    ASSERT_TRUE(r.waitFor(S::playing));
    EXPECT_GE(r.c->snapshot().position, at - 500ms);

    runTask(r.c->open(makePlayRequest(r.live())));
    ASSERT_TRUE(r.waitFor(S::playing));
    // Lets the channel get some way in, so that there is a position that a retry could wrongly
    // carry over.
    ASSERT_TRUE(waitUntil([&] { return r.c->snapshot().position > 1500ms; }));
    runTask(r.c->retry());
    EXPECT_FALSE(r.c->currentRequest()->media->resumePosition);
}

TEST(PlayerControllerOptionsTest, StreamStatsAreReadFromThePlayingEngine)
{
    ServedRig r;
    // Without an item the answer is an empty set of figures, not a failure.
    EXPECT_EQ(runTask(r.c->readStreamStats()), StreamStats{}); // nothing plays
    runTask(r.c->open(makePlayRequest(r.film())));
    ASSERT_TRUE(r.waitFor(S::playing));
    const StreamStats s = runTask(r.c->readStreamStats());
    EXPECT_EQ(s.audioCodec, u"AAC");
    EXPECT_EQ(s.audioChannels, 1);
    EXPECT_EQ(s.videoCodec, std::nullopt); // an audio clip
    EXPECT_EQ(s.decoderMode, r.h.engine->mode());
}

// ---- catch-up seek rebuild ------------------------------------------------------------------

// The replay's rebuild hook: every call is recorded; each answer waits
// until the test gives it.
struct RebuildHook {
    struct Call {
        PlayableMedia current;
        Duration target;
        qint64 atMs;
        // Every call has its own completer, so a test decides in which order and when calls are
        // answered.
        CompleterPtr answer = makeCompleter();
    };
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
    std::function<std::optional<PlayableMedia>(const Call &)> result;
    bool throws = false;

    PlaybackHooks hooks(const std::shared_ptr<ManualTimerClock> &clock)
    {
        PlaybackHooks h;
        h.onSeekRebuild = [this, clock](PlayableMedia current,
                                        Duration target) -> QCoro::Task<std::optional<PlayableMedia>> {
            calls->push_back({current, target, clock->nowMs()});
            // The completer and the index are copied out before the wait. A later call may enlarge
            // the vector and move its entries, after which a reference to this one would be
            // invalid.
            const CompleterPtr answer = calls->back().answer;
            const std::size_t index = calls->size() - 1;
            co_await awaitCompleter(answer);
            if (throws)
                throw std::runtime_error("http://user:secret@h/timeshift/user/secret/1.ts gone");
            // Without a result function the hook answers none, which stands for a replay that
            // cannot be rebuilt.
            co_return result ? result((*calls)[index]) : std::nullopt;
        };
        return h;
    }
    void answer(std::size_t i) { (*calls)[i].answer->complete(); }
};

TEST(PlayerControllerRebuildTest, QuickSeeksMergeIntoOneRebuildThatReopensAtTheTarget)
{
    RebuildHook hook;
    ServedRig r;
    // The new stream begins 3 s before the target.
    hook.result = [&](const RebuildHook::Call &call) {
        // The target in the query gives each rebuilt stream a different address, so that a second
        // rebuild is not taken for the item already playing.
        return r.replay(call.target - 3s, QStringLiteral("?at=") + QString::number(call.target.count()));
    };
    const auto first = makePlayRequest(r.replay(0s), hook.hooks(r.clock));
    runTask(r.c->open(first));
    ASSERT_TRUE(r.waitFor(S::playing));

    const qint64 start = r.clock->nowMs();
    // Each seek starts the 700 ms wait again. The last one comes at 400 ms, so the hook is due at
    // 1100 ms: at 1099 it must not have been called, and 1 ms later it gets the last target only.
    runTask(r.c->seekTo(10min));
    r.clock->advance(200ms);
    runTask(r.c->seekTo(20min));
    r.clock->advance(200ms);
    runTask(r.c->seekTo(30min));
    r.clock->advance(699ms);
    EXPECT_TRUE(hook.calls->empty());
    EXPECT_EQ(r.c->snapshot().position, 30min); // engine positions do not clear a pending target
    r.clock->advance(1ms);
    ASSERT_EQ(hook.calls->size(), 1u);
    EXPECT_EQ((*hook.calls)[0].target, 30min);
    EXPECT_EQ((*hook.calls)[0].atMs - start, 1100);
    EXPECT_EQ((*hook.calls)[0].current, first->media);

    // A seek while the hook works runs once it has finished.
    runTask(r.c->seekTo(40min));
    r.clock->advance(700ms);
    EXPECT_EQ(hook.calls->size(), 1u);
    EXPECT_EQ(r.c->snapshot().position, 40min);
    hook.answer(0);
    ASSERT_TRUE(waitUntil([&] { return hook.calls->size() == 2; }));
    EXPECT_EQ((*hook.calls)[1].target, 40min);
    // The second call gets the stream made by the first, which begins at 27 minutes, and not the
    // one that was opened at the start.
    EXPECT_EQ((*hook.calls)[1].current->catchupBase.value()->offset, 30min - 3s);
    hook.answer(1);
    ASSERT_TRUE(waitUntil([&] {
        const auto &m = r.c->currentRequest()->media;
        return m->catchupBase.value()->offset == 40min - 3s;
    }));
    EXPECT_NE(r.c->currentRequest(), first);
    // Its start is 3 s in: the engine is moved there, the snapshot settles at the target.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Playing from 0 takes 2.5 s to get to 2.5 s. Reaching it within the same time, open
            // included, proves a jump. With the stream's offset of 37 minutes, 3 s in is the
            // target of 40 minutes.
            const auto &e = r.h.engine->snapshot();
            return e.media && r.c->currentRequest()->sameMedia(*e.media) && e.position >= 2500ms;
        },
        2500ms));
    ASSERT_TRUE(waitUntil([&] {
        const Duration p = r.c->snapshot().position;
        return p >= 40min - 1s && p <= 40min + 2s && r.c->snapshot().state == S::playing;
    }));
    EXPECT_EQ(hook.calls->size(), 2u);
    // A rebuild changes the request but is not an end of playback. Reporting one would make the
    // screens act as if the programme were over.
    EXPECT_EQ(r.c->endedRequest(), nullptr); // no end for the replaced requests
    EXPECT_EQ(r.recorder->progressWrites, 0);
}

TEST(PlayerControllerRebuildTest, AStreamBeginningHalfASecondBeforeTheTargetStartsFromItsBeginning)
{
    RebuildHook hook;
    ServedRig r;
    // The stream begins at 4:59.5 for a target of 5:00. A jump of half a second is not worth a
    // seek in the engine, in contrast to the 3 s of the test before.
    hook.result = [&](const RebuildHook::Call &call) { return r.replay(call.target - 500ms, QStringLiteral("?b=1")); };
    runTask(r.c->open(makePlayRequest(r.replay(0s), hook.hooks(r.clock))));
    ASSERT_TRUE(r.waitFor(S::playing));
    runTask(r.c->seekTo(5min));
    r.clock->advance(700ms);
    ASSERT_EQ(hook.calls->size(), 1u);
    hook.answer(0);
    ASSERT_TRUE(waitUntil([&] { return r.c->currentRequest()->media->catchupBase.value()->offset == 5min - 500ms; }));
    const auto newStreamPlaying = [&] {
        const auto &e = r.h.engine->snapshot();
        // The old stream is playing as well, so the state alone is not enough; the engine's media
        // has to be that of the new request.
        return e.media && r.c->currentRequest()->sameMedia(*e.media) && e.state == S::playing;
    };
    // The position the new stream starts playing at, taken when the engine
    // says so rather than whenever a poll comes round.
    std::optional<Duration> startedAt;
    QElapsedTimer elapsed;
    const auto noteStart = [&] {
        if (!startedAt && newStreamPlaying()) {
            startedAt = r.h.engine->snapshot().position;
            elapsed.start();
        }
    };
    // Declared after everything the slot uses and so destroyed first, which ends the connection
    // before those variables go.
    QObject context;
    QObject::connect(r.h.engine.get(), &PlayerEngine::snapshotChanged, &context, noteStart);
    // The engine may have begun before the connection was made. Without this call no further
    // change of state might come to note the start.
    noteStart();
    ASSERT_TRUE(waitUntil([&] { return startedAt.has_value(); }));
    // No start was asked: the engine plays on from 0 in real time rather
    // than jumping half a second ahead.
    const Duration first = *startedAt;
    // One second of media should take about one second of real time. 750 ms is the lower limit,
    // with room for coarse position reports; a jump ahead would take less.
    ASSERT_TRUE(waitUntil([&] { return r.h.engine->snapshot().position >= first + 1s; }));
    EXPECT_LT(first, 400ms);
    EXPECT_GE(elapsed.elapsed(), 750);
}

TEST(PlayerControllerRebuildTest, NoAnswerOrAFailureShowsSeekFailedAndTheEnginePositionAgain)
{
    struct Case {
        const char *name;
        bool throws;
        int reports;
    };
    for (const Case &c : {Case{"answers none", false, 0}, Case{"throws", true, 1}}) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture log;
        RebuildHook hook;
        ServedRig r;
        // Both cases look the same to the viewer. They differ in the log: no answer is an ordinary
        // outcome, while an exception is reported once, with the login in its address masked.
        hook.throws = c.throws;
        runTask(r.c->open(makePlayRequest(r.replay(0s), hook.hooks(r.clock))));
        ASSERT_TRUE(r.waitFor(S::playing));
        runTask(r.c->seekTo(30min));
        r.clock->advance(700ms);
        ASSERT_EQ(hook.calls->size(), 1u);
        EXPECT_EQ(r.c->snapshot().position, 30min);
        hook.answer(0);
        ASSERT_TRUE(waitUntil([&] { return r.c->extraNotice() == PlayerExtraNotice::seekFailed; }));
        // The target of 30 minutes was shown while the hook worked. After the failure the position
        // has to fall back to the few seconds really played, and the old stream goes on.
        EXPECT_LT(r.c->snapshot().position, 1min);
        EXPECT_EQ(r.c->snapshot().state, S::playing);
        waitUntil([] { return false; }, 100ms);
        const QStringList reports = log.lines().filter(QStringLiteral("in PlaybackHooks.onSeekRebuild: "));
        EXPECT_EQ(reports.size(), c.reports);
        EXPECT_FALSE(reports.join(' ').contains(QStringLiteral("secret")));
    }
}

TEST(PlayerControllerRebuildTest, AnotherOpenOrAStopCancelsAPendingRebuildAndDropsARunningOne)
{
    RebuildHook hook;
    ServedRig r;
    hook.result = [&](const RebuildHook::Call &call) { return r.replay(call.target, QStringLiteral("?c=1")); };
    const auto replay = makePlayRequest(r.replay(0s), hook.hooks(r.clock));

    // Pending: stop and open cancel it.
    runTask(r.c->open(replay));
    runTask(r.c->seekTo(10min));
    runTask(r.c->stop());
    runTask(r.c->open(replay));
    runTask(r.c->seekTo(10min));
    runTask(r.c->open(makePlayRequest(r.film())));
    // 1 s is more than the 700 ms, so a rebuild that had not been cancelled would have called the
    // hook by now.
    r.clock->advance(1s);
    EXPECT_TRUE(hook.calls->empty());

    // Running: the answer for the replaced item is dropped.
    runTask(r.c->open(replay));
    ASSERT_TRUE(r.waitFor(S::playing));
    runTask(r.c->seekTo(10min));
    r.clock->advance(700ms);
    ASSERT_EQ(hook.calls->size(), 1u);
    const auto channel = makePlayRequest(r.live());
    runTask(r.c->open(channel));
    ASSERT_TRUE(r.waitFor(S::playing));
    // The replay has been replaced by the channel while the hook was at work. The late answer must
    // neither reopen the replay nor show seekFailed over the channel.
    hook.answer(0);
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(r.c->currentRequest(), channel);
    EXPECT_EQ(r.c->snapshot().state, S::playing);
    // The engine is checked as well as the controller: a stream opened by the late answer would
    // show up here first.
    ASSERT_TRUE(r.h.engine->snapshot().media);
    EXPECT_TRUE(channel->sameMedia(*r.h.engine->snapshot().media));
    EXPECT_FALSE(r.c->extraNotice());
}

} // namespace

namespace {

// The platform's side of "torvel/pip": counts the calls and answers each
// "isSupported" with `reply` (none: an error or no handler).
class PipQueryChannel : public PipMethodChannel {
public:
    std::optional<QVariant> reply;
    int calls = 0;
    // Answers inside the call, so the result is there without waiting for a platform. Every method
    // is counted whatever its name, so a count of 0 means that the platform was not spoken to at
    // all.
    void invoke(const QString &, const QVariant &, std::function<void(std::optional<QVariant>)> answer) override
    {
        ++calls;
        answer(reply);
    }
    void setCallHandler(std::function<void(const QString &, const QVariant &)>) override {}
};

} // namespace

TEST(PlayerControllerTest, PictureInPictureIsAskedOnlyOnAnAndroidPhoneAndNeverAfterDispose)
{
    struct Case {
        const char *name;
        bool androidPhone;
        std::optional<QVariant> reply;
        bool disposed;
        bool available;
        int calls;
    };
    // Only a true boolean counts as yes; the text "true" does not, and neither does a missing
    // reply. In the first and the last row the platform would say yes, so their 0 calls show that
    // the phone check and the disposal come before the question.
    const Case cases[] = {
        {"not a phone, though the platform would say yes", false, QVariant(true), false, false, 0},
        {"a phone that supports it", true, QVariant(true), false, true, 1},
        {"a phone that answers false", true, QVariant(false), false, false, 1},
        {"a phone that answers a text", true, QVariant(QStringLiteral("true")), false, false, 1},
        {"a phone without a handler", true, std::nullopt, false, false, 1},
        {"a phone after dispose", true, QVariant(true), true, false, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto channel = std::make_shared<PipQueryChannel>();
        channel->reply = k.reply;
        Rig r(std::make_shared<ChannelPictureInPicture>(channel), k.androidPhone);
        if (k.disposed)
            r.c->dispose();
        EXPECT_EQ(runTask(r.c->isPictureInPictureAvailable()), k.available);
        EXPECT_EQ(channel->calls, k.calls);
    }
    // Without a service of its own the phone answers false too.
    Rig none(nullptr, true);
    EXPECT_FALSE(runTask(none.c->isPictureInPictureAvailable()));
}
