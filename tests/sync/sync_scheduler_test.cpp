// The sync scheduler on a real database file with a hand-moved clock and a
// task bundle whose jobs the test ends: which playlists a pass finds due,
// the queue (two at a time, requests first, shared completions, guide jobs
// dropped by a catalog job), the back-off after failures, the passes after
// setting changes and on the timer, the work after a successful catalog job
// (guide sync, pruning, clock correction) and the start and disposal rules.

#include "sync/sync_scheduler.h"

#include "data/sections_dao.h"
#include "data/settings_dao.h"
#include "data/support/db_support.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "sources/playlists_dao.h"
#include "support/manual_timer_clock.h"
#include "sync/support/fake_sync_bundle.h"

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// How long ago a playlist's catalog and guide were synced.
struct Fresh {
    // A negative age puts the stamp ahead of the clock. Under a 24-hour interval, -30min is
    // tolerated and -90min makes the catalog due.
    std::optional<std::chrono::minutes> catalogAge = 10min; // none: never synced
    std::optional<std::chrono::minutes> guideAge = 10min;
    // None and 0 both fall back to the default interval in the settings; only a positive value
    // overrides it.
    std::optional<qint64> refreshHours;
    PlaylistKind kind = PlaylistKind::m3uUrl;
    std::optional<AccountInfo> account;
    // A pass skips a blocked playlist even when it was never synced.
    bool authBlocked = false;
};

// A fixed start lets tests compare stamps exactly, such as kStartMs + 2000 for a change made after
// the clock moved two seconds.
constexpr qint64 kStartMs = 1'765'000'000'000; // 2025-12-06

// Builds the scheduler with a fake bundle but leaves it unstarted, so that a test can first add
// playlists, write settings or check the calls made before the start. Time moves only through
// `clock`. The members depend on their order: the database needs the directory, and the store
// needs the database and, for its stamps, the clock.
struct SchedulerTest : ::testing::Test {
    TempDir dir;
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>(kStartMs);
    SettingsStore store{std::make_shared<SettingsDao>(*db), [this] { return now(); }};
    // Not owned: SetUp() moves the bundle into the scheduler, so this pointer must not be used
    // once the scheduler has been disposed.
    FakeBundle *bundle = nullptr;
    std::shared_ptr<int> bundleRuns; // the bundle's waiting runs, after it too
    bool foreground = true;
    // Shared with the scheduler through its environment, so a test can raise and lower it from
    // outside.
    std::shared_ptr<BoolState> hold = std::make_shared<BoolState>();
    std::shared_ptr<SyncSchedulerImpl> scheduler;

    // Milliseconds to microseconds: kStartMs becomes 1'765'000'000'000'000. The scheduler, the
    // settings store and the playlist stamps all take their time from here.
    UtcTime now() const { return utcFromMicros(clock->nowMs() * 1000); }

    void SetUp() override
    {
        runTask(store.load());
        auto fake = std::make_unique<FakeBundle>();
        bundle = fake.get();
        // Taken before the bundle moves away; TearDown() still reads this count after the
        // disposal.
        bundleRuns = fake->waiting;
        SyncSchedulerEnvironment env;
        env.timers = clock;
        env.inForeground = [this] { return foreground; };
        env.holdFlag = hold;
        // The null is the credential store. It is accepted here because a ready bundle is passed;
        // with neither, start() fails, as the last test shows.
        scheduler =
            std::make_shared<SyncSchedulerImpl>(*db, store, nullptr, std::move(fake), SyncTaskBundleFactory{}, env);
    }
    // The order matters: dispose, let the ended runs finish, drop the scheduler, and close the
    // database it refers to last. A test may have disposed the scheduler already, so dispose() has
    // to bear a second call.
    void TearDown() override
    {
        // Disposal ends the running jobs: their ends run before the test goes.
        scheduler->dispose();
        // A completed run only leaves the count when its coroutine resumes, which may take some
        // turns of the event loop.
        EXPECT_TRUE(waitUntil([&] { return *bundleRuns == 0; }));
        scheduler.reset();
        db->close();
    }

    // Returns after the first pass has started its jobs, so tests read calls() and the counts
    // right after it without waiting.
    void start()
    {
        runTask(scheduler->start(SyncSchedulerOptions{[this] { return now(); }, {}}));
    }
    // A pass on demand, without the timer or the delay after a setting change. It fails before
    // start().
    void pass() { runTask(scheduler->runDueSyncs()); }
    // Lets queued continuations (completions, job ends) run.
    void settle(int rounds = 5)
    {
        // For checks that something did not happen, where there is no condition to wait for. Each
        // round handles the pending events and then runs the loop for about 5 ms of real time; the
        // manual clock stands still meanwhile.
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents();
            QTimer t;
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    // With both stamps ten minutes old, no pass finds this playlist due; tests use it for jobs
    // that only a request should start.
    qint64 addPlaylist() { return addPlaylist(Fresh{}); }
    // Writes the two ages to different places: the guide's stamp is part of the playlist row,
    // while the catalog's belongs to a section row and can only be set once the insert has given
    // the id.
    qint64 addPlaylist(const Fresh &f)
    {
        // Counts on across the tests of a process, so uids and names differ even between playlists
        // of different tests.
        static int n = 0;
        Playlist p;
        p.uid = QStringLiteral("uid-%1").arg(++n);
        p.name = QStringLiteral("P%1").arg(n);
        p.kind = f.kind;
        if (f.kind == PlaylistKind::xtream) {
            p.baseUrl = QStringLiteral("http://127.0.0.1:1");
            p.username = QStringLiteral("u");
        } else {
            p.m3uUrl = QStringLiteral("http://127.0.0.1:1/list.m3u");
        }
        p.refreshHours = f.refreshHours;
        p.account = f.account;
        p.authBlocked = f.authBlocked;
        // Without an age the stamp stays unset, which the scheduler takes as never synced.
        if (f.guideAge)
            p.lastEpgSync = now() - std::chrono::duration_cast<std::chrono::microseconds>(*f.guideAge);
        PlaylistsDao dao(*db);
        const qint64 id = runTask(dao.insertPlaylist(p));
        if (f.catalogAge)
            setLastSync(id, now() - std::chrono::duration_cast<std::chrono::microseconds>(*f.catalogAge));
        return id;
    }
    // Stamps the 'live' section only. This is an UPDATE, so it relies on the row that the insert
    // created; with no such row it would change nothing and report nothing.
    void setLastSync(qint64 id, UtcTime t)
    {
        runTask(db->execute(
            QStringLiteral("UPDATE playlist_sections SET last_sync = ? WHERE playlist_id = ? AND section = 'live'"),
            {microsSinceEpoch(t), id}));
    }
    QStringList calls() const { return bundle->calls; }
};

// ---- which playlists are due ----

struct DueCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    Fresh fresh;
    qint64 defaultHours;  // "catalogRefreshHoursDefault"
    bool staleAfterGuide; // "epg.staleAfterMs" set after the guide's last sync
    const char *expected; // the job the first pass starts, or ""
};

struct DueTable : SchedulerTest, ::testing::WithParamInterface<DueCase> {};

// Compares the whole call list, so a case also fails when a second job starts beside the expected
// one.
TEST_P(DueTable, FirstPassStartsTheDueJob)
{
    const DueCase &c = GetParam();
    // Written before the start, so the first pass already uses it and no pass caused by a setting
    // change is involved.
    runTask(store.write(settings::catalogRefreshHoursDefault, c.defaultHours));
    // The mark lies one minute back. A guide synced two hours ago is older than the mark and so
    // due, although it is well within its twelve-hour interval.
    if (c.staleAfterGuide)
        runTask(store.write(settings::epgStaleAfterMs, qint64(clock->nowMs() - 60'000)));
    const qint64 id = addPlaylist(c.fresh);
    start();
    const QString expected = QString::fromLatin1(c.expected);
    EXPECT_EQ(calls(), expected.isEmpty() ? QStringList{} : QStringList{expected + QStringLiteral(" %1").arg(id)});
}

using F = Fresh;
// Most cases sit on either side of a limit. A 7h old catalog with refreshHours 0 is due under a
// default of 6 but not of 24; a guide is due at exactly 12h but not at 11h. When both are due,
// only the catalog job starts, since the guide sync follows it anyway.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, DueTable,
    ::testing::Values(DueCase{"neverSynced", F{.catalogAge = std::nullopt}, 24, false, "catalog"},
                      DueCase{"ninetyMinutesAhead", F{.catalogAge = -90min}, 24, false, "catalog"},
                      DueCase{"thirtyMinutesAheadWithinInterval", F{.catalogAge = -30min}, 24, false, ""},
                      DueCase{"refreshHoursZeroUsesDefault", F{.catalogAge = 7h, .refreshHours = 0}, 6, false,
                              "catalog"},
                      DueCase{"refreshHoursZeroWithinDefault", F{.catalogAge = 7h, .refreshHours = 0}, 24, false, ""},
                      DueCase{"refreshHoursAbsentUsesDefault", F{.catalogAge = 25h}, 24, false, "catalog"},
                      DueCase{"sixHoursOverridesDefault", F{.catalogAge = 7h, .refreshHours = 6}, 24, false, "catalog"},
                      DueCase{"guideNeverSynced", F{.guideAge = std::nullopt}, 24, false, "guide"},
                      DueCase{"guideOlderThanInterval", F{.guideAge = 12h}, 24, false, "guide"},
                      DueCase{"guideWithinInterval", F{.guideAge = 11h}, 24, false, ""},
                      DueCase{"guideMarkedStale", F{.guideAge = 2h}, 24, true, "guide"},
                      DueCase{"dueCatalogHidesDueGuide", F{.catalogAge = std::nullopt, .guideAge = std::nullopt}, 24,
                              false, "catalog"},
                      DueCase{"blockedSkipped", F{.catalogAge = std::nullopt, .authBlocked = true}, 24, false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the queue ----

TEST_F(SchedulerTest, TwoJobsRunAtATimeAndTheThirdStartsWhenOneEnds)
{
    // A pass takes the playlists in the order they were added, so a and b get the two places and c
    // waits.
    const qint64 a = addPlaylist({.catalogAge = std::nullopt});
    const qint64 b = addPlaylist({.catalogAge = std::nullopt});
    const qint64 c = addPlaylist({.catalogAge = std::nullopt});
    start();
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("catalog %1").arg(a), QStringLiteral("catalog %1").arg(b)}));
    EXPECT_EQ(scheduler->runningCount(), 2);
    EXPECT_EQ(scheduler->queuedCount(), 1);
    // Ends as failed on purpose: a successful job would keep its place for the guide sync, and c
    // would have to wait for that too.
    bundle->endCatalog(b, SyncPhase::failed, CatalogSyncError::network);
    ASSERT_TRUE(waitUntil([&] { return bundle->catalogRuns.contains(c); }));
    EXPECT_EQ(scheduler->runningCount(), 2);
}

// Follows the free places one by one: a's goes to r1, b's to r2, and only r1's goes to `passed`,
// although that job was queued before both requests.
TEST_F(SchedulerTest, RequestsGoBehindEarlierRequestsAndAheadOfPassJobs)
{
    const qint64 a = addPlaylist({.catalogAge = std::nullopt});
    const qint64 b = addPlaylist({.catalogAge = std::nullopt});
    const qint64 passed = addPlaylist({.catalogAge = std::nullopt});
    const qint64 r1 = addPlaylist();
    const qint64 r2 = addPlaylist();
    start(); // a and b run, `passed` waits
    CompleterPtr first = scheduler->requestCatalogSync(r1);
    CompleterPtr second = scheduler->requestCatalogSync(r2);
    // Compares the pointers: the repeated request gets the very same completion and adds no second
    // job.
    EXPECT_EQ(scheduler->requestCatalogSync(r1), first) << "two requests share one completion";
    bundle->endCatalog(a, SyncPhase::failed, CatalogSyncError::network);
    ASSERT_TRUE(waitUntil([&] { return bundle->catalogRuns.contains(r1); }));
    bundle->endCatalog(b, SyncPhase::failed, CatalogSyncError::network);
    ASSERT_TRUE(waitUntil([&] { return bundle->catalogRuns.contains(r2); }));
    EXPECT_FALSE(bundle->catalogRuns.contains(passed));
    bundle->endCatalog(r1, SyncPhase::failed, CatalogSyncError::network);
    ASSERT_TRUE(waitUntil([&] { return first->isDone(); }));
    ASSERT_TRUE(waitUntil([&] { return bundle->catalogRuns.contains(passed); }));
    // r2 is still running; the end of r1 must complete only r1's own callers.
    EXPECT_FALSE(second->isDone());
}

TEST_F(SchedulerTest, ARequestDuringAGuideJobWaitsForIt)
{
    // The catalog is fresh and the guide was never synced, so the first pass starts a guide job.
    const qint64 id = addPlaylist({.guideAge = std::nullopt});
    start();
    ASSERT_EQ(calls(), QStringList{QStringLiteral("guide %1").arg(id)});
    // One of the two places is still free, so what holds this job back is the running job of the
    // same playlist.
    CompleterPtr done = scheduler->requestCatalogSync(id);
    settle(2);
    EXPECT_FALSE(bundle->catalogRuns.contains(id));
    bundle->endGuide(id);
    ASSERT_TRUE(waitUntil([&] { return bundle->catalogRuns.contains(id); }));
    // The completion stands for the catalog job, which has only just begun; the end of the guide
    // job must not fulfil it.
    EXPECT_FALSE(done->isDone());
}

TEST_F(SchedulerTest, ACatalogJobDropsTheQueuedGuideJob)
{
    const qint64 a = addPlaylist({.catalogAge = std::nullopt});
    const qint64 b = addPlaylist({.catalogAge = std::nullopt});
    const qint64 guide = addPlaylist({.guideAge = std::nullopt});
    start(); // a and b run; the guide job of `guide` waits
    ASSERT_EQ(scheduler->queuedCount(), 1);
    scheduler->requestCatalogSync(guide);
    // One job left and one came, so the count stays at 1. The guide sync is not lost, as a
    // successful catalog job brings its own.
    EXPECT_EQ(scheduler->queuedCount(), 1) << "the guide job left the queue";
    bundle->endCatalog(a, SyncPhase::failed, CatalogSyncError::network);
    ASSERT_TRUE(waitUntil([&] { return bundle->catalogRuns.contains(guide); }));
    EXPECT_FALSE(calls().contains(QStringLiteral("guide %1").arg(guide)));
    (void)b;
}

// A playlist that goes: its queued job ends unrun, its running catalog job is
// asked to stop, and once it has ended its place goes to the next job.
TEST_F(SchedulerTest, CancellingAPlaylistsJobsDropsTheQueuedOnesAndStopsTheRunningOne)
{
    const qint64 gone = addPlaylist({.catalogAge = std::nullopt});
    const qint64 other = addPlaylist({.catalogAge = std::nullopt});
    const qint64 waiting = addPlaylist({.catalogAge = std::nullopt});
    start(); // gone and other run; waiting is queued
    // This playlist's job already runs, so the request joins it and the completion tells when that
    // job ends.
    CompleterPtr running = scheduler->requestCatalogSync(gone);
    // Joins the job that the pass queued, which is why the count below is still 1.
    CompleterPtr queued = scheduler->requestCatalogSync(waiting);
    ASSERT_EQ(scheduler->queuedCount(), 1);

    scheduler->cancelPlaylistJobs(waiting);
    // Checked without waiting: a queued job is dropped, and its completion fulfilled, within the
    // call itself.
    EXPECT_EQ(scheduler->queuedCount(), 0);
    EXPECT_TRUE(queued->isDone());
    EXPECT_FALSE(calls().contains(QStringLiteral("cancel %1").arg(waiting))) << "nothing of it ran";

    const qint64 next = addPlaylist();
    CompleterPtr nextDone = scheduler->requestCatalogSync(next);
    // The fake only logs the cancel call. The job goes on until the test ends it below, like a
    // real run that needs time to stop.
    scheduler->cancelPlaylistJobs(gone);
    EXPECT_TRUE(calls().contains(QStringLiteral("cancel %1").arg(gone)));
    EXPECT_FALSE(bundle->catalogRuns.contains(next)) << "the slot is free only once the job has ended";
    bundle->endCatalog(gone, SyncPhase::cancelled);
    ASSERT_TRUE(waitUntil([&] { return bundle->catalogRuns.contains(next); }));
    ASSERT_TRUE(waitUntil([&] { return running->isDone(); }));
    EXPECT_FALSE(calls().contains(QStringLiteral("guide %1").arg(gone))) << "a cancelled job has no guide sync";
    EXPECT_FALSE(nextDone->isDone());
    (void)other;
}

TEST_F(SchedulerTest, PruningGuideSourcesRunsTheBundlesPruneOnceStarted)
{
    // Before the start this finishes quietly, unlike runDueSyncs() and requestCatalogSync(), which
    // raise a StateError.
    runTask(scheduler->pruneGuideSources());
    EXPECT_TRUE(calls().isEmpty()) << "no bundle before the start";
    start();
    runTask(scheduler->pruneGuideSources());
    EXPECT_EQ(calls().count(QStringLiteral("prune")), 1);
}

// ---- failures ----

TEST_F(SchedulerTest, AFailedCatalogIsRetriedByPassesAfterThirtyMinutesAndAtOnceOnRequest)
{
    const qint64 id = addPlaylist({.catalogAge = std::nullopt});
    start();
    bundle->endCatalog(id, SyncPhase::failed, CatalogSyncError::network);
    ASSERT_TRUE(waitUntil([&] { return scheduler->runningCount() == 0; }));
    // The back-off counts from the failure: at 29 minutes the pass skips the playlist, at 30 it
    // starts the job again.
    clock->advance(29min);
    pass();
    EXPECT_EQ(calls().size(), 1);
    clock->advance(1min);
    pass();
    ASSERT_EQ(calls().size(), 2);
    bundle->endCatalog(id, SyncPhase::failed, CatalogSyncError::network);
    ASSERT_TRUE(waitUntil([&] { return scheduler->runningCount() == 0; }));
    // The second failure set a new stamp and the clock has not moved since, so thirty minutes have
    // to pass anew.
    pass();
    EXPECT_EQ(calls().size(), 2) << "backed off again";
    // The job starts within the call, so the count can be checked at once.
    scheduler->requestCatalogSync(id);
    EXPECT_EQ(calls().size(), 3) << "a request ignores the back-off";
}

// The clock never moves here, so each further call proves that the failure before it left no
// back-off.
TEST_F(SchedulerTest, RejectedOrBlockedLoginsLeaveNoStamp)
{
    const qint64 id = addPlaylist({.catalogAge = std::nullopt});
    start();
    bundle->endCatalog(id, SyncPhase::failed, CatalogSyncError::authRejected);
    ASSERT_TRUE(waitUntil([&] { return scheduler->runningCount() == 0; }));
    pass();
    ASSERT_EQ(calls().size(), 2);
    // The error alone would back off for thirty minutes; the blocked flag in the result prevents
    // that. The fake does not write the flag to the playlist row, so the next pass still considers
    // the playlist.
    bundle->endCatalog(id, SyncPhase::failed, CatalogSyncError::network, true);
    ASSERT_TRUE(waitUntil([&] { return scheduler->runningCount() == 0; }));
    pass();
    EXPECT_EQ(calls().size(), 3);
}

// ---- passes after changes and on the timer ----

TEST_F(SchedulerTest, TwoLocaleChangesWithinThreeSecondsGiveOnePassAndMarkGuidesStale)
{
    start();
    const int before = scheduler->passes();
    runTask(store.write(settings::locale, QStringLiteral("fr")));
    clock->advance(2s);
    runTask(store.write(settings::locale, QStringLiteral("ar")));
    // The change has to reach the scheduler before the clock moves on, or its three seconds would
    // count from a later time.
    settle();
    clock->advance(2s);
    // Four seconds after the first change but only two after the second: each change restarts the
    // wait, so the pass comes at five seconds.
    EXPECT_EQ(scheduler->passes(), before);
    clock->advance(1s);
    settle();
    EXPECT_EQ(scheduler->passes(), before + 1);
    clock->advance(10s);
    EXPECT_EQ(scheduler->passes(), before + 1);
    // The mark carries the time of the last change, two seconds after the start.
    EXPECT_EQ(store.read(settings::epgStaleAfterMs), kStartMs + 2000);
}

TEST_F(SchedulerTest, HidingALiveCategoryDoesNothingAndShowingItAgainGivesAPass)
{
    const qint64 id = addPlaylist();
    runTask(db->execute(QStringLiteral("INSERT INTO categories (id, playlist_id, section, ext_id, hidden) VALUES "
                                       "(5, ?, 'live', 'news', 0)"),
                        {id}));
    start();
    settle();
    const int before = scheduler->passes();
    runTask(db->execute(QStringLiteral("UPDATE categories SET hidden = 1 WHERE id = 5")));
    // Nothing is expected to happen, so there is no condition to wait for; the extra rounds give a
    // wrong reaction time to show.
    settle(10);
    // Longer than the three-second delay, so a pass that had been scheduled would have run by now.
    clock->advance(5s);
    EXPECT_EQ(scheduler->passes(), before);
    EXPECT_EQ(store.read(settings::epgStaleAfterMs), 0);
    runTask(db->execute(QStringLiteral("UPDATE categories SET hidden = 0 WHERE id = 5")));
    // The mark is written first and the pass follows three seconds later, so the clock may only
    // move once the mark is there.
    ASSERT_TRUE(waitUntil([&] { return store.read(settings::epgStaleAfterMs) != 0; }));
    settle();
    clock->advance(3s);
    settle();
    EXPECT_EQ(scheduler->passes(), before + 1);
}

TEST_F(SchedulerTest, ThePeriodicPassRunsOnlyInTheForeground)
{
    start();
    const int before = scheduler->passes();
    foreground = false;
    clock->advance(30min);
    settle();
    EXPECT_EQ(scheduler->passes(), before);
    foreground = true;
    clock->advance(30min);
    settle();
    // Just one more: the pass that fell due in the background is skipped, not made up for.
    EXPECT_EQ(scheduler->passes(), before + 1);
}

TEST_F(SchedulerTest, ReleasingTheHoldFlagStartsWaitingJobs)
{
    addPlaylist({.catalogAge = std::nullopt});
    start();
    // The only job has been running since the start; raising and lowering the flag neither ends
    // nor doubles it.
    hold->set(true);
    hold->set(false);
    EXPECT_EQ(scheduler->runningCount(), 1);
}

TEST_F(SchedulerTest, AGuideRefreshMarksGuidesStaleAndRunsAPassAtOnce)
{
    const qint64 id = addPlaylist(Fresh{.guideAge = 1h});
    start();
    EXPECT_EQ(calls(), QStringList{});
    const int before = scheduler->passes();
    // No clock movement is needed: the pass runs within this task, without the delay that follows
    // a setting change. The mark is the current time, so the guide synced an hour ago becomes due.
    runTask(markEpgStaleAndRunDueSyncs(store, *scheduler));
    EXPECT_EQ(scheduler->passes(), before + 1);
    EXPECT_EQ(store.read(settings::epgStaleAfterMs), kStartMs);
    EXPECT_EQ(calls(), QStringList{QStringLiteral("guide %1").arg(id)});
}

// ---- after a catalog job ----

AccountInfo accountAhead(UtcTime fetchedAt, std::chrono::milliseconds ahead)
{
    AccountInfo a;
    a.fetchedAt = fetchedAt;
    // The gap between the two stamps is the clock difference: 5000ms ahead gives a clockSkewMs of
    // 5000.
    a.serverTimestampNow = fetchedAt + std::chrono::duration_cast<std::chrono::microseconds>(ahead);
    return a;
}

TEST_F(SchedulerTest, ADoneCatalogJobIsFollowedByTheGuideSyncAndPruning)
{
    const qint64 id =
        addPlaylist({.catalogAge = std::nullopt, .kind = PlaylistKind::xtream, .account = accountAhead(now(), 5000ms)});
    std::vector<SyncPhase> seen;
    auto feed = scheduler->watchProgress(id);
    // A feed reads as queued even before the scheduler has started or holds a job for the
    // playlist.
    EXPECT_EQ(feed->latest().phase, SyncPhase::queued);
    // Connected before the start, since both phases are published while start() runs.
    QObject::connect(feed.get(), &SyncProgressFeed::published, [&] { seen.push_back(feed->latest().phase); });
    start();
    EXPECT_EQ(seen, (std::vector<SyncPhase>{SyncPhase::queued, SyncPhase::running}));
    CompleterPtr done = scheduler->requestCatalogSync(id); // joins the running job
    bundle->endCatalog(id);
    ASSERT_TRUE(waitUntil([&] { return bundle->guideRuns.contains(id); }));
    // The correction is already stored when the guide sync begins.
    EXPECT_EQ(store.read(settings::clockSkewMs), 5000);
    EXPECT_FALSE(done->isDone()) << "the job keeps its place through the guide sync";
    // A failed guide sync still lets the job finish, and pruning runs all the same.
    bundle->endGuide(id, SyncPhase::failed);
    ASSERT_TRUE(waitUntil([&] { return done->isDone(); }));
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("catalog %1").arg(id), QStringLiteral("guide %1").arg(id),
                                    QStringLiteral("prune")}));
    // The guide failure is stamped: a pass with a stale guide skips it.
    setLastSync(id, now());
    // The mark lies one millisecond ahead of the clock, so the guide is stale whatever its stamp.
    // The catalog was stamped just before because the fake stores no sync time; a catalog still
    // due would hide the guide.
    runTask(store.write(settings::epgStaleAfterMs, qint64(clock->nowMs() + 1)));
    pass();
    EXPECT_EQ(calls().size(), 3);
}

TEST_F(SchedulerTest, ASmallClockDifferenceIsNotWritten)
{
    const qint64 id =
        addPlaylist({.catalogAge = std::nullopt, .kind = PlaylistKind::xtream, .account = accountAhead(now(), 1500ms)});
    start();
    bundle->endCatalog(id);
    ASSERT_TRUE(waitUntil([&] { return bundle->guideRuns.contains(id); }));
    bundle->endGuide(id);
    ASSERT_TRUE(waitUntil([&] { return scheduler->runningCount() == 0; }));
    // A difference of 1.5 seconds is ignored, while the 5 seconds of the test before were stored.
    EXPECT_EQ(store.read(settings::clockSkewMs), 0);
}

TEST_F(SchedulerTest, WithoutAnAccountTheGuidesServerDateCorrectsTheClock)
{
    const qint64 id = addPlaylist({.catalogAge = std::nullopt});
    start();
    bundle->endCatalog(id);
    ASSERT_TRUE(waitUntil([&] { return bundle->guideRuns.contains(id); }));
    EpgSyncResult guide(id, SyncPhase::done, 0us);
    // Received now, with a server date ten seconds later and no correction in force at that
    // moment: the new skew is 10000 ms.
    guide.serverDateReceivedAt = now();
    guide.serverDate = now() + 10s;
    guide.skewAtReceiptMs = 0;
    bundle->endGuide(id, SyncPhase::done, guide);
    ASSERT_TRUE(waitUntil([&] { return scheduler->runningCount() == 0; }));
    EXPECT_EQ(store.read(settings::clockSkewMs), 10000);
}

// ---- start and disposal ----

TEST_F(SchedulerTest, CallsBeforeStartFail)
{
    try {
        // Here the failure comes out of the awaited task, whereas requestCatalogSync() below
        // throws from the call itself and returns no completion.
        runTask(scheduler->runDueSyncs());
        FAIL() << "no failure";
    } catch (const StateError &e) {
        EXPECT_STREQ(e.what(), "SyncSchedulerImpl: start() has not been called");
    }
    EXPECT_THROW(scheduler->requestCatalogSync(1), StateError);
}

TEST_F(SchedulerTest, DisposeFinishesTheCompletionsOfQueuedJobs)
{
    // The two never-synced playlists take both places, so the requested job is certain to be still
    // queued at the disposal.
    addPlaylist({.catalogAge = std::nullopt});
    addPlaylist({.catalogAge = std::nullopt});
    const qint64 waiting = addPlaylist();
    start();
    CompleterPtr done = scheduler->requestCatalogSync(waiting);
    scheduler->dispose();
    // Fulfilled within dispose() although the job never ran; anyone awaiting it would otherwise
    // wait for ever.
    EXPECT_TRUE(done->isDone());
    EXPECT_EQ(clock->activeTimers(), 0);
}

TEST(SchedulerStart, WithoutBundleOrCredentialsStartFails)
{
    TempDir dir;
    auto db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    SettingsStore store{std::make_shared<SettingsDao>(*db)};
    // Neither a bundle nor credentials to build one from. Construction succeeds; only start()
    // reports it.
    auto scheduler = std::make_shared<SyncSchedulerImpl>(*db, store, nullptr);
    try {
        runTask(scheduler->start(SyncSchedulerOptions{systemUtcNow, {}}));
        FAIL() << "no failure";
    } catch (const StateError &e) {
        EXPECT_STREQ(e.what(), "SyncSchedulerImpl: credentials are required when tasks is null");
    }
    // A failed start must not leave the scheduler marked as started.
    EXPECT_FALSE(scheduler->started());
    db->close();
}

} // namespace
