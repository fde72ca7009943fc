/*
 * Checks the playback backend, its command queue and the player wrapper by what they report,
 * mostly against a real libmpv core with null outputs. Commands are coroutines that runTask drives
 * to their end, while results arrive as events tagged with the generation of the open they belong
 * to, so the tests wait for events and then count them. The queue tests need no player: their
 * commands are steps that the test releases by hand. The last tests start a player without a
 * backend and look at the order and the failure texts of its requests.
 */
#include "player/engine_config.h"
#include "player/media_backend.h"
#include "player/mpv_player.h"
#include "player/support/engine_harness.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;

namespace {

using T = BackendEvent::Type;

// A backend whose events are recorded in order. Log lines are left out so that exact counts hold
// however much the core logs.
struct BackendHarness {
    BackendHarness()
    {
        // These are creation options, so they have to be in place before create(). The null audio
        // output lets clips play without a sound device.
        backend.setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
        QObject::connect(&backend, &MediaBackend::event, [this](const BackendEvent &e) {
            if (e.type != T::logLine)
                events.push_back(e);
        });
    }
    // Dispose has to finish before the members go: events is declared after backend and is
    // therefore destroyed first, while the connected lambda still appends to it.
    ~BackendHarness() { runTask(backend.dispose(), std::chrono::seconds(30)); }
    void create()
    {
        runTask(backend.create(buildPlayerEngineConfig({}),
                               buildDecoderConfig(DecoderMode::automatic, DevicePlatform::linux_, false)));
    }
    // Matches type and generation together, so a late event of an earlier open is not taken for
    // one of the current open. The first open has generation 1, the second 2.
    int count(T type, int generation) const
    {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const BackendEvent &e) { return e.type == type && e.generation == generation; }));
    }
    MediaBackend backend;
    std::vector<BackendEvent> events;
};

TEST(MediaBackendTest, OpenBeforeThePlayerExistsReportsIt)
{
    BackendHarness h;
    runTask(h.backend.open(QStringLiteral("/tmp/none.mp4"), {}, {}));
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].type, T::error);
    EXPECT_EQ(h.events[0].generation, 1);
    EXPECT_EQ(h.events[0].text, QStringLiteral("player not created"));
}

TEST(MediaBackendTest, AFailedOpenIsReportedOnceAndTheNextOpenPlays)
{
    const auto &clips = SharedClips::get();
    BackendHarness h;
    h.create();
    TempDir dir;
    runTask(h.backend.open(dir.file(QStringLiteral("missing.mp4")), {}, {}));
    // The open's task can end before the failure is known, so the error is waited for as an event.
    ASSERT_TRUE(waitUntil([&] { return h.count(T::error, 1) > 0; }, std::chrono::seconds(20)));
    runTask(h.backend.open(clips.audio1s, {}, {}));
    ASSERT_TRUE(waitUntil([&] { return h.count(T::completed, 2) > 0; }, std::chrono::seconds(20)));
    // Checked only after the second clip has completed, which gives a repeated error of the first
    // open time to show up in the count.
    EXPECT_EQ(h.count(T::error, 1), 1);
    EXPECT_EQ(h.count(T::error, 2), 0);
    EXPECT_EQ(h.count(T::completed, 1), 0);
    EXPECT_GT(h.count(T::position, 2), 0);
    EXPECT_GT(h.count(T::playing, 2), 0);
}

TEST(MediaBackendTest, PropertiesAreWrittenAndReadThroughTheWorker)
{
    const auto &clips = SharedClips::get();
    BackendHarness h;
    EXPECT_EQ(runTask(h.backend.getEngineProperty(QStringLiteral("volume"))), std::nullopt); // no player yet
    h.create();
    runTask(h.backend.open(clips.twoAudio3s, {}, {{QStringLiteral("aid"), QStringLiteral("2")}}));
    ASSERT_TRUE(waitUntil(
        [&] {
            // Searches the whole record, since track lists may be reported more than once during
            // loading and an early one need not be complete.
            for (const auto &e : h.events)
                if (e.type == T::tracks && e.audioTracks.size() == 2 && e.audioId == QStringLiteral("2"))
                    return true;
            return false;
        },
        std::chrono::seconds(20)));
    runTask(h.backend.setEngineProperty(QStringLiteral("volume"), QStringLiteral("40")));
    // The written "40" comes back as "40.000000": the text is the core's own formatting of a
    // floating-point property, not an echo of what was set.
    EXPECT_EQ(runTask(h.backend.getEngineProperty(QStringLiteral("volume"))), QStringLiteral("40.000000"));
    // Requests still in flight when the player goes away are answered, not lost.
    int answered = 0;
    // The lambda captures nothing and takes references as parameters, because parameters live in
    // the coroutine frame while the temporary closure is gone after this statement. QCoro tasks
    // start at once, so all five requests are made without waiting for an answer.
    for (int i = 0; i < 5; ++i)
        [](MediaBackend &b, int &n) -> QCoro::Task<void> {
            co_await b.getEngineProperty(QStringLiteral("time-pos"));
            ++n;
        }(h.backend, answered);
    runTask(h.backend.dispose());
    EXPECT_TRUE(waitUntil([&] { return answered == 5; }));
}

TEST(MediaBackendTest, TrackIdsAreNormalised)
{
    struct Case {
        std::optional<QString> audio, sub, audioOut, subOut;
    };
    const std::optional<QString> none;
    // Each row is audio in, subtitles in, audio out, subtitles out. "auto" gives no id for either
    // kind, but "no" differs: audio becomes no id, while subtitles keep "no" as an explicit off.
    const Case cases[] = {
        {QStringLiteral("auto"), QStringLiteral("auto"), none, none},
        {QStringLiteral("no"), QStringLiteral("no"), none, QStringLiteral("no")},
        {QStringLiteral(""), QStringLiteral(""), none, QStringLiteral("no")},
        {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("3")},
        {none, none, none, none},
    };
    for (const auto &c : cases) {
        const auto [a, s] = normaliseTrackIds(c.audio, c.sub);
        EXPECT_EQ(a, c.audioOut);
        EXPECT_EQ(s, c.subOut);
    }
}

// Commands of the queue: each records when it runs and waits for the test to let it finish.
struct Step {
    // The step stays suspended until the test completes this, which puts the moment a command ends
    // in the test's hands.
    CompleterPtr release = makeCompleter();
    bool ran = false;
    bool finished = false;
};

std::function<QCoro::Task<void>()> stepAction(Step &s)
{
    // The inner lambda gets the step as a parameter, so the coroutine does not depend on the
    // closure that started it. It still refers to the step itself, which must outlive the command.
    return [&s]() -> QCoro::Task<void> {
        return [](Step &s) -> QCoro::Task<void> {
            s.ran = true;
            co_await awaitCompleter(s.release);
            s.finished = true;
        }(s);
    };
}

TEST(BackendCommandQueueTest, AWaitingCommandIsReplacedByTheNextOne)
{
    // The limit is far longer than the test takes, so the running command ends only by its release
    // and is not overtaken.
    BackendCommandQueue queue(std::chrono::seconds(60));
    Step running, stop, open;
    auto runningDone = queue.enqueue(stepAction(running));
    // No event loop has run yet: a command given to an idle queue starts inside enqueue.
    EXPECT_TRUE(running.ran);
    auto stopDone = queue.enqueue(stepAction(stop));
    auto openDone = queue.enqueue(stepAction(open));
    EXPECT_TRUE(stopDone->isDone()); // dropped: completes at once, never runs
    EXPECT_FALSE(stop.ran);
    EXPECT_FALSE(open.ran);
    running.release->complete();
    ASSERT_TRUE(waitUntil([&] { return open.ran; }));
    open.release->complete();
    ASSERT_TRUE(waitUntil([&] { return openDone->isDone(); }));
    EXPECT_TRUE(runningDone->isDone());
    EXPECT_FALSE(stop.ran);
}

TEST(BackendCommandQueueTest, AHangingCommandIsOvertaken)
{
    BackendCommandQueue queue(std::chrono::milliseconds(1200));
    Step hanging, next;
    queue.enqueue(stepAction(hanging));
    auto nextDone = queue.enqueue(stepAction(next));
    // Nothing has released the first step, so the next one can only start because the 1200 ms
    // limit ran out.
    ASSERT_TRUE(waitUntil([&] { return next.ran; }, std::chrono::seconds(10)));
    EXPECT_FALSE(hanging.finished);
    next.release->complete();
    // Being overtaken does not cancel a command. Its coroutine still refers to the step on this
    // stack, so it is released and waited for before the test returns.
    hanging.release->complete();
    ASSERT_TRUE(waitUntil([&] { return nextDone->isDone() && hanging.finished; }));
}

TEST(BackendCommandQueueTest, ClearDropsTheWaitingCommand)
{
    BackendCommandQueue queue(std::chrono::seconds(60));
    Step running, waiting;
    queue.enqueue(stepAction(running));
    auto waitingDone = queue.enqueue(stepAction(waiting));
    queue.clear();
    EXPECT_TRUE(waitingDone->isDone());
    // Clearing leaves the running command alone; it ends by its own release, and only then is it
    // certain that nothing followed it.
    running.release->complete();
    ASSERT_TRUE(waitUntil([&] { return running.finished; }));
    EXPECT_FALSE(waiting.ran);
}

TEST(MediaBackendTest, CreationOptionsKeepOutsideCodeOut)
{
    const auto o = playerCreationOptions(buildPlayerEngineConfig({}));
    EXPECT_EQ(optionValue(o, "ytdl"), "no");
    EXPECT_EQ(optionValue(o, "load-scripts"), "no");
    EXPECT_EQ(optionValue(o, "config"), "no");
    EXPECT_EQ(optionValue(o, "vo"), "null");
    EXPECT_EQ(optionValue(o, "vid"), "no");
    // 64 * 1024 * 1024 bytes, that is 64 MiB.
    EXPECT_EQ(optionValue(o, "demuxer-max-bytes"), "67108864");
    // No local files until an open of a local file allows them.
    EXPECT_EQ(optionValue(o, "demuxer-lavf-o"),
              "seg_max_retry=5,strict=experimental,"
              "protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto,rtmp,rtsp]");
}

} // namespace

namespace {

// A started player of its own, without a backend.
std::unique_ptr<MpvPlayer> startPlayer()
{
    auto options = playerCreationOptions(buildPlayerEngineConfig({}));
    options.append({QStringLiteral("ao"), QStringLiteral("null")});
    return std::make_unique<MpvPlayer>(MpvPlayer::startCore(options));
}

// Turns a failed task into its message so that tests can compare texts. Exceptions not derived
// from std::runtime_error pass through.
std::string failureOf(QCoro::Task<void> task)
{
    try {
        runTask(std::move(task));
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

TEST(MpvPlayerTest, RequestsAnswerThroughTheEventLoopWithTypedFailures)
{
    const auto &clips = SharedClips::get();
    auto player = startPlayer();
    // Refusals name the request and libmpv's reason.
    EXPECT_EQ(failureOf(player->setProperty(QStringLiteral("no-such-property"), QStringLiteral("1"))),
              "no-such-property: property not found");
    // rfind with start 0 is a prefix test; the rest of the message is libmpv's wording and is left
    // open.
    EXPECT_EQ(failureOf(player->seek(std::chrono::seconds(1))).rfind("seek: ", 0), 0u); // nothing loaded
    // A protocol restriction that libmpv does not take: nothing is loaded.
    try {
        runTask(player->load(clips.audio3s, {}, QStringLiteral("a")));
        ADD_FAILURE() << "loaded without its restriction";
    } catch (const ProtocolRestrictionError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("protocol restriction not applied: demuxer-lavf-o: ", 0), 0u) << e.what();
    }
    // Here the timeout is the good outcome: the full 1.5 seconds pass without a track appearing.
    EXPECT_FALSE(waitUntil([&] { return !player->audioTracks().isEmpty(); }, std::chrono::milliseconds(1500)));
    // Requests made one after another reach the core in that order.
    auto volume = player->setProperty(QStringLiteral("volume"), QStringLiteral("30"));
    auto load = player->load(clips.audio3s, {{QStringLiteral("X-Test"), QStringLiteral("1")}},
                             protocolRestrictionFor(buildPlayerEngineConfig({}).protocols, clips.audio3s));
    runTask(std::move(volume));
    runTask(std::move(load));
    ASSERT_TRUE(waitUntil([&] { return player->audioTracks().size() == 1; }, std::chrono::seconds(20)));
    runTask(player->stop());
    EXPECT_EQ(player->queuedRequests(), 0);
}

TEST(MpvPlayerTest, RequestsPendingWhenThePlayerGoesAwayFailAsClosed)
{
    auto player = startPlayer();
    std::vector<std::string> failures;
    for (int i = 0; i < 4; ++i)
        [](QCoro::Task<void> t, std::vector<std::string> &out) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
                out.push_back("answered");
            } catch (const std::runtime_error &e) {
                out.push_back(e.what());
            }
        }(player->setPaused(true), failures);
    EXPECT_GE(player->queuedRequests(), 1);
    // No event loop runs between the requests and this reset, so no answer is delivered in between
    // and all four coroutines must end with the closing error.
    player.reset(); // the core ends on its own thread
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 4; }));
    for (const auto &f : failures)
        EXPECT_EQ(f, "pause: player closed");
}
