// Xtream catalog syncs against the fake provider over 127.0.0.1 on a real
// database file: the run on the test's thread for the download rules
// (fallback, spacing, request slots, commit order, failures, cancellation,
// login outcomes), and whole jobs in their sync worker (progress, shared
// jobs, a worker that dies, the preflight, quitting mid-sync).

#include "sync/catalog_sync_task.h"

#include "data/sections_dao.h"
#include "data/support/db_support.h"
#include "sources/playlists_dao.h"
#include "support/enum_table_checks.h"
#include "support/fake_provider.h"
#include "support/manual_timer_clock.h"
#include "support/test_http_server.h"
#include "sync/catalog_sync_run.h"
#include "sync/section_writer.h"

#include <QRegularExpression>
#include <QTimer>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// The provider's action names, used both to set a fault on a list and to count the requests for
// it.
const QString kLiveList = QStringLiteral("get_live_streams");
const QString kVodList = QStringLiteral("get_vod_streams");
const QString kSeriesList = QStringLiteral("get_series");

// Gives each test its own database file, its own provider and one stored playlist. Tests either
// drive a CatalogSyncRun directly through makeRun and runOnce, or a whole job through makeTask.
struct XtreamSyncTest : ::testing::Test {
    TempDatabase t;
    CatalogDatabase &db = *t.db;
    std::unique_ptr<FakeProvider> provider = std::make_unique<FakeProvider>();
    qint64 playlistId = 0;
    // What the task's secret reader finds, under "pw:" and the playlist's uid. Direct runs do not
    // look here: makeRun puts the password into the request itself.
    std::map<QString, QString> secrets{{QStringLiteral("pw:u1"), QStringLiteral("secret")}};
    // Filled by the sinks of makeRun only. A job from makeTask reports through the callback given
    // to runCatalogSync.
    std::vector<SyncProgress> runProgress;
    std::vector<SectionSyncReport> runReports;
    QStringList logLines;
    // Called for each line after it was added to logLines; a test may leave it empty.
    std::function<void(const QString &)> onLog;

    void SetUp() override { playlistId = addPlaylist(provider->baseUrl()); }

    // A further playlist needs a uid of its own, and a job for it finds no password until the test
    // adds one to secrets under that uid.
    qint64 addPlaylist(const QString &baseUrl, const QString &user = QStringLiteral("tester"),
                       const QString &uid = QStringLiteral("u1"))
    {
        Playlist p;
        p.uid = uid;
        p.name = QStringLiteral("Fake");
        p.kind = PlaylistKind::xtream;
        p.baseUrl = baseUrl;
        p.username = user;
        PlaylistsDao dao(db);
        return runTask(dao.insertPlaylist(p));
    }
    // Zero stands for the current playlistId. The row is read anew on each call, so the account
    // and the blocked flag written by a run are seen. The playlist must exist, as the optional is
    // dereferenced unchecked.
    Playlist playlist(qint64 id = 0)
    {
        PlaylistsDao dao(db);
        return *runTask(dao.getPlaylist(id ? id : playlistId));
    }
    qint64 scalar(const QString &sql, SqlArgs args = {})
    {
        return runOn(db, [sql, args](SqlConnection &c) { return c.scalar(sql, args).toInt(); });
    }
    SectionState state(Section s)
    {
        SectionsDao sections(db);
        return runTask(sections.readSectionState(playlistId, s));
    }
    qint64 visibleItems(Section s) { return state(s).items; }
    // No rows of a generation above the section's current one.
    bool nothingPending()
    {
        // Table and section names differ for movies: the rows are in "movies", the section is
        // called "movie".
        const std::pair<const char *, const char *> tables[] = {
            {"channels", "live"}, {"movies", "movie"}, {"series", "series"}};
        for (const auto &[table, section] : tables) {
            // With a current generation of 5, a row of generation 6 was written but never
            // committed and counts here; a row of generation 5 is shown and does not. The join
            // leaves out rows whose section row is gone.
            const qint64 n =
                scalar(QStringLiteral("SELECT COUNT(*) FROM %1 t JOIN playlist_sections s ON "
                                      "s.playlist_id = t.playlist_id AND s.section = ? WHERE t.gen > s.cur_gen")
                           .arg(QLatin1String(table)),
                       {QString::fromLatin1(section)});
            if (n > 0)
                return false;
        }
        return true;
    }

    // A run on the test's thread; `configure` may hook its sinks.
    std::unique_ptr<CatalogSyncRun> makeRun(std::function<void(CatalogSyncRun &)> onSection = {})
    {
        CatalogSyncRequest request{.playlist = playlist(), .password = QStringLiteral("secret")};
        // The section sink is needed to construct the run but has to reach the run itself. The
        // holder closes that circle: it is empty during construction and filled right after,
        // before run() can report anything. It does not own the run.
        auto holder = std::make_shared<CatalogSyncRun *>(nullptr);
        auto run = std::make_unique<CatalogSyncRun>(
            db, request, [this](const SyncProgress &p) { runProgress.push_back(p); },
            [this, holder, onSection](const SectionSyncReport &r) {
                // Stored before the hook is called, so a hook can tell from the size of runReports
                // which section was just committed.
                runReports.push_back(r);
                if (onSection)
                    onSection(**holder);
            },
            [this](const QString &line) {
                logLines << line;
                if (onLog)
                    onLog(line);
            });
        *holder = run.get();
        return run;
    }
    // Progress and reports start afresh with each run, while logLines keeps growing over the whole
    // test. The run is a local, so it lives until its task has finished.
    CatalogSyncResult runOnce(std::function<void(CatalogSyncRun &)> onSection = {})
    {
        runProgress.clear();
        runReports.clear();
        auto run = makeRun(std::move(onSection));
        return runTask(run->run(), 30s);
    }

    // Without a source of its own a test gets one that does not know the free space, and an
    // unknown amount passes the check. The result then does not depend on the disk of the machine.
    std::unique_ptr<CatalogSyncTask> makeTask(CatalogSyncTask::Options options = {}, FreeBytesSource free = {})
    {
        if (!free)
            free = []() -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; };
        // An absent key reads as no secret, which differs from a stored empty one; the preflight
        // test uses both.
        auto reader = [this](QString key) -> QCoro::Task<std::optional<QString>> {
            const auto it = secrets.find(key);
            if (it == secrets.end())
                co_return std::nullopt;
            const QString secret = it->second;
            co_return secret;
        };
        return std::make_unique<CatalogSyncTask>(db, reader, free, systemUtcNow, std::move(options));
    }

    // The categories of a section with "__uncategorized__" added at the end.
    void addUncategorized(const QString &action)
    {
        // Starts from the provider's own list, so the real categories remain and only the extra
        // entry is new.
        FakeJson list = FakeJson::parse(provider->listBody(action).toStdString());
        list.push_back({{"category_id", "__uncategorized__"}, {"category_name", "Uncategorized"}, {"parent_id", 0}});
        provider->setResponse(action, TestResponse::json(200, QByteArray::fromStdString(list.dump())));
    }
    int categoryCount(const QString &action)
    {
        return int(FakeJson::parse(provider->listBody(action).toStdString()).size());
    }
};

// A value without a fraction becomes -1, which no real fraction equals, so it shows up as a
// difference and is not skipped.
std::vector<double> fractions(const std::vector<SyncProgress> &values)
{
    std::vector<double> out;
    for (const SyncProgress &p : values)
        out.push_back(p.fraction.value_or(-1));
    return out;
}

} // namespace

TEST_F(XtreamSyncTest, FullSyncCommitsEverySectionInOrderWithItsFractions)
{
    const CatalogSyncResult result = runOnce();
    ASSERT_EQ(result.phase, SyncPhase::done) << result.toString().toStdString();
    EXPECT_FALSE(result.error);
    const FakeCatalogOptions &o = provider->catalog().options();
    EXPECT_EQ(visibleItems(Section::live), o.liveStreams);
    EXPECT_EQ(visibleItems(Section::movie), o.movies);
    EXPECT_EQ(visibleItems(Section::series), o.series);
    // Stops the test here if a report is missing, as the next lines index the vector.
    ASSERT_EQ(runReports.size(), 3u);
    EXPECT_EQ(runReports[0].section, Section::live);
    EXPECT_EQ(runReports[1].section, Section::movie);
    EXPECT_EQ(runReports[2].section, Section::series);
    for (const SectionSyncReport &r : runReports) {
        // One request means that the whole list was enough; a fallback would add one per category.
        EXPECT_EQ(r.requests, 1);
        EXPECT_FALSE(r.fallback);
    }
    // The last three values belong to the commits of live, movie and series; the first two come
    // before any section is visible.
    EXPECT_EQ(fractions(runProgress), (std::vector<double>{0.05, 0.1, 0.4, 0.7, 1.0}));
    EXPECT_EQ(runProgress.back().flipped, (std::set<Section>{Section::live, Section::movie, Section::series}));
    EXPECT_TRUE(nothingPending());
    // The account of the login is stored.
    EXPECT_TRUE(playlist().account && playlist().account->status == QStringLiteral("Active"));
    ASSERT_FALSE(logLines.isEmpty());
    // Anchored at both ends, so the closing line may hold nothing beyond the playlist id, the
    // phase, the section count and the time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^catalog %1: done, 3 sections, [0-9]+ms$").arg(playlistId))
                    .match(logLines.last())
                    .hasMatch())
        << logLines.last().toStdString();
    // The request lines are logged too, and the requests carry the password.
    for (const QString &line : logLines)
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
}

TEST_F(XtreamSyncTest, WholeListFailureFallsBackToCategoriesSpacedAndWithinTwoSlots)
{
    addUncategorized(QStringLiteral("get_live_categories"));
    // Only the request for the whole list fails. The requests with a category id are still
    // answered, which is what makes the fallback succeed.
    for (const QString &action : {kLiveList, kVodList, kSeriesList})
        provider->setWholeListFault(action, FakeFault::serverError);
    // The spacing waits on a clock that moves only while the run waits on
    // it, one step at a time: the gaps do not depend on the machine's speed.
    ManualTimerClock clock;
    constexpr auto kClockStep = 10ms;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        // Without an active timer the run is busy with the network or the database, and time
        // stands still. A slow answer therefore adds nothing to the measured gaps.
        if (clock.activeTimers() > 0)
            clock.advance(kClockStep);
    });
    mover.start(1ms);
    std::vector<qint64> categoryRequestsAt;
    onLog = [&](const QString &line) {
        // Request lines with a category id mark the moment a fallback request goes out. The whole
        // lists are left out, as they are not part of the spacing.
        if (line.startsWith(u"GET ") && line.contains(u"category_id="))
            categoryRequestsAt.push_back(clock.nowMs());
    };
    auto run = makeRun();
    // The clock lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // run is declared after the clock and is destroyed before it.
    run->setTimerClock(std::shared_ptr<TimerClock>(&clock, [](TimerClock *) {}));
    const CatalogSyncResult result = runTask(run->run(), 60s);
    mover.stop();
    ASSERT_EQ(result.phase, SyncPhase::done) << result.toString().toStdString();

    const FakeCatalogOptions &o = provider->catalog().options();
    EXPECT_EQ(visibleItems(Section::live), o.liveStreams);
    EXPECT_EQ(visibleItems(Section::movie), o.movies);
    EXPECT_EQ(visibleItems(Section::series), o.series);
    // "__uncategorized__" is not asked for on its own.
    EXPECT_EQ(result.sections.at(Section::live).requests, 1 + o.liveCategories);
    EXPECT_EQ(result.sections.at(Section::movie).requests, 1 + o.vodCategories);
    EXPECT_EQ(result.sections.at(Section::series).requests, 1 + o.seriesCategories);
    for (const auto &[s, r] : result.sections)
        EXPECT_TRUE(r.fallback);

    // Each per-category request went out a spacing after the one before, on
    // the run's clock, and not later than the clock's next step.
    ASSERT_EQ(int(categoryRequestsAt.size()), o.liveCategories + o.vodCategories + o.seriesCategories);
    // Starts at the second request, as the first has none before it.
    for (size_t i = 1; i < categoryRequestsAt.size(); ++i) {
        const qint64 gap = categoryRequestsAt[i] - categoryRequestsAt[i - 1];
        EXPECT_GE(gap, 200) << "request " << i;
        // With steps of 10 ms the gap has to lie from 200 to 209. A gap of 210 would mean that the
        // run let a step pass after its wait had ended.
        EXPECT_LT(gap, 200 + kClockStep.count()) << "request " << i;
    }
    // Spacing alone does not limit how many lists overlap; the two slots must hold during the
    // fallback as well.
    EXPECT_LE(provider->maxListsInFlight(), 2);
    EXPECT_TRUE(nothingPending());
}

// A compressed list whose stream ends early inside complete framing is a
// network failure: the whole list falls back to the categories; when those
// are cut too, the run fails and the shown channels stay.
TEST_F(XtreamSyncTest, ACompressedListCutInsideItsFramingNeverReplacesTheShownChannels)
{
    ASSERT_EQ(runOnce().phase, SyncPhase::done);
    const FakeCatalogOptions &o = provider->catalog().options();
    const qint64 shownGen = state(Section::live).cur;

    // Cuts the whole list only, so the categories can still replace it and the run ends well.
    provider->setWholeListFault(kLiveList, FakeFault::cutCompressed);
    CatalogSyncResult result = runOnce();
    ASSERT_EQ(result.phase, SyncPhase::done) << result.toString().toStdString();
    EXPECT_TRUE(result.sections.at(Section::live).fallback);
    EXPECT_EQ(visibleItems(Section::live), o.liveStreams);
    EXPECT_TRUE(nothingPending());

    provider->clearFaults();
    // A clean full run in between gives a newer generation to protect, so the check after the next
    // failure cannot be met by the generation from the start.
    ASSERT_EQ(runOnce().phase, SyncPhase::done);
    const qint64 keptGen = state(Section::live).cur;
    ASSERT_GT(keptGen, shownGen);
    // Unlike the fault before, this one also hits the requests by category, so the fallback has
    // nothing complete to commit.
    provider->setFault(kLiveList, FakeFault::cutCompressed);
    result = runOnce();
    EXPECT_EQ(result.phase, SyncPhase::failed);
    EXPECT_EQ(result.error, CatalogSyncError::network) << result.toString().toStdString();
    // The generation must be the very same. An equal number of items alone could also come from a
    // new commit.
    EXPECT_EQ(state(Section::live).cur, keptGen);
    EXPECT_EQ(visibleItems(Section::live), o.liveStreams);
    EXPECT_TRUE(nothingPending());
}

TEST_F(XtreamSyncTest, ThirdListWaitsForAFreeSlot)
{
    // The lists have to overlap for the slots to matter; quick answers might never meet.
    provider->setListPace(3ms); // each list takes about 100 ms and more
    const CatalogSyncResult result = runOnce();
    ASSERT_EQ(result.phase, SyncPhase::done) << result.toString().toStdString();
    // Exactly two: fewer would mean the lists were fetched one by one, more that the third did not
    // wait.
    EXPECT_EQ(provider->maxListsInFlight(), 2);
}

TEST_F(XtreamSyncTest, EmptyFallbackKeepsShownChannelsAndCommitsAnEmptySection)
{
    // Empty before: the empty generation is committed.
    provider->setFault(kLiveList, FakeFault::emptyList);
    // The first sync of this playlist, so no channels are shown that an empty answer could wipe
    // out.
    CatalogSyncResult result = runOnce();
    ASSERT_EQ(result.phase, SyncPhase::done) << result.toString().toStdString();
    EXPECT_EQ(visibleItems(Section::live), 0);
    EXPECT_TRUE(result.sections.at(Section::live).fallback);
    // An empty whole list is not believed at once: each category is asked as well before the
    // section counts as empty.
    EXPECT_EQ(provider->apiRequestCount(kLiveList), 1 + provider->catalog().options().liveCategories);

    // Shown before: the run fails and the channels stay.
    provider->clearFaults();
    // Fills the live section, so that the same empty answer now meets shown channels.
    ASSERT_EQ(runOnce().phase, SyncPhase::done);
    const qint64 shownGen = state(Section::live).cur;
    provider->setFault(kLiveList, FakeFault::emptyList);
    result = runOnce();
    EXPECT_EQ(result.phase, SyncPhase::failed);
    EXPECT_EQ(result.error, CatalogSyncError::emptyResponse);
    // Live is committed first, so its failure also keeps movie and series from being committed.
    EXPECT_TRUE(result.sections.empty());
    EXPECT_EQ(state(Section::live).cur, shownGen);
    EXPECT_EQ(visibleItems(Section::live), provider->catalog().options().liveStreams);
    EXPECT_TRUE(nothingPending());

    // No categories and no items over shown channels: not an empty section.
    provider->setResponse(QStringLiteral("get_live_categories"), TestResponse::json(200, "[]"));
    // The empty list is still set for live, and without categories the fallback has nothing more
    // to ask. Two empty answers that agree are still no reason to drop shown channels.
    result = runOnce();
    EXPECT_EQ(result.error, CatalogSyncError::emptyResponse);
    EXPECT_EQ(visibleItems(Section::live), provider->catalog().options().liveStreams);
}

TEST_F(XtreamSyncTest, ClientErrorsOfTheWholeListFailWithoutFallback)
{
    struct Case {
        const char *name;
        std::function<void(FakeProvider &)> fault;
        CatalogSyncError error;
    };
    const Case cases[] = {
        {"404", [](FakeProvider &p) { p.setResponse(kLiveList, TestResponse::text(404, "gone")); },
         CatalogSyncError::httpStatus},
        {"429", [](FakeProvider &p) { p.setWholeListFault(kLiveList, FakeFault::rateLimited); },
         CatalogSyncError::rateLimited},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the fault of the one before, and with an empty request record,
        // so the count below belongs to this run alone.
        provider->clearFaults();
        provider->server().clearRequests();
        c.fault(*provider);
        const CatalogSyncResult result = runOnce();
        EXPECT_EQ(result.phase, SyncPhase::failed);
        EXPECT_EQ(result.error, c.error);
        // A fallback would have raised this count by the requests per category. An answer of 404
        // or 429 ends the run after the first.
        EXPECT_EQ(provider->apiRequestCount(kLiveList), 1);
        EXPECT_TRUE(result.sections.empty());
        EXPECT_TRUE(nothingPending());
    }
}

TEST_F(XtreamSyncTest, AFailingLaterSectionKeepsWhatWasCommittedBefore)
{
    // Puts a generation into every section first, so the later checks can tell a kept section from
    // a replaced one.
    ASSERT_EQ(runOnce().phase, SyncPhase::done);
    const qint64 seriesGen = state(Section::series).cur;

    // The series list is redirected to a TLS server whose certificate is not trusted.
    TestHttpServer tls(TestHttpServer::Options{.tls = true});
    // The delay lets live and movie commit before the redirect is followed and fails. The run then
    // ends with two sections in its result.
    provider->setResponse(kSeriesList,
                          TestResponse::redirect(302, tls.urlText("/player_api.php").toUtf8()).withDelay(600ms));
    const qint64 liveGen = state(Section::live).cur;
    CatalogSyncResult result = runOnce();
    EXPECT_EQ(result.phase, SyncPhase::failed);
    EXPECT_EQ(result.error, CatalogSyncError::tls);
    EXPECT_EQ(result.sections.size(), 2u);
    // The failure does not roll back what was committed: live has moved on while series stays at
    // its old generation.
    EXPECT_GT(state(Section::live).cur, liveGen);
    EXPECT_EQ(state(Section::series).cur, seriesGen);
    EXPECT_EQ(visibleItems(Section::series), provider->catalog().options().series);
    EXPECT_TRUE(nothingPending());

    // Movies fail while series is still downloading: series is not committed.
    provider->clearFaults();
    // The delay leaves time to commit live. Series may be partly or wholly downloaded by then, but
    // the commit order puts movie before it, so the failed movie list holds it back.
    provider->setResponse(kVodList, TestResponse::text(404, "gone").withDelay(500ms));
    provider->setListPace(2ms);
    result = runOnce();
    EXPECT_EQ(result.error, CatalogSyncError::httpStatus);
    ASSERT_EQ(result.sections.size(), 1u);
    EXPECT_TRUE(result.sections.count(Section::live));
    // Still the generation of the first run, after two failed ones.
    EXPECT_EQ(state(Section::series).cur, seriesGen);
    EXPECT_TRUE(nothingPending());
}

TEST_F(XtreamSyncTest, CancellationDuringCategoriesAndAfterTheLastCommit)
{
    // Two seconds hold the run in its category phase, long enough for the cancellation to arrive
    // there.
    provider->setResponse(
        QStringLiteral("get_vod_categories"),
        TestResponse::json(200, provider->listBody(QStringLiteral("get_vod_categories"))).withDelay(2s));
    {
        auto run = makeRun();
        CatalogSyncRun *r = run.get();
        // Fires once runTask turns the event loop. It then waits in a nested loop until the
        // category request was sent, so the cancellation meets a request under way and not a run
        // that has yet to start.
        QTimer::singleShot(0, [this, r] {
            waitUntil([this] { return provider->apiRequestCount(QStringLiteral("get_vod_categories")) > 0; });
            r->cancel();
        });
        const CatalogSyncResult result = runTask(run->run(), 30s);
        EXPECT_EQ(result.phase, SyncPhase::cancelled);
        EXPECT_FALSE(result.error);
        EXPECT_TRUE(result.sections.empty());
        EXPECT_TRUE(nothingPending());
    }

    provider->clearFaults();
    const CatalogSyncResult result = runOnce([this](CatalogSyncRun &run) {
        // Cancels from within the report of the last section, when all three are already
        // committed.
        if (runReports.size() == 3)
            run.cancel();
    });
    // The phase follows the cancellation although no work was left, but the three sections stay in
    // the result and remain visible.
    EXPECT_EQ(result.phase, SyncPhase::cancelled);
    EXPECT_EQ(result.sections.size(), 3u);
    EXPECT_EQ(visibleItems(Section::series), provider->catalog().options().series);
    EXPECT_TRUE(nothingPending());
}

TEST_F(XtreamSyncTest, LoginOutcomes)
{
    provider->setFault(QString(), FakeFault::authRejected);
    CatalogSyncResult result = runOnce();
    EXPECT_EQ(result.error, CatalogSyncError::authRejected);
    // A rejected login is returned in the result and also stored with the playlist, which the next
    // line reads back.
    EXPECT_TRUE(result.authBlocked);
    EXPECT_TRUE(playlist().authBlocked);

    FakeProvider::Options expiredOptions;
    expiredOptions.accountStatus = QStringLiteral("Expired");
    FakeProvider expired(expiredOptions);
    // Moves playlistId to the new playlist, as runOnce and playlist() work on that one. The uid
    // differs from the one SetUp has already used.
    playlistId = addPlaylist(expired.baseUrl(), QStringLiteral("tester"), QStringLiteral("u2"));
    result = runOnce();
    EXPECT_EQ(result.error, CatalogSyncError::accountStatus);
    // The login itself was accepted, so an expired account does not block the playlist as a
    // rejected one does.
    EXPECT_FALSE(result.authBlocked);
    // The account is stored even though the sync fails, so its state can be read afterwards.
    ASSERT_TRUE(playlist().account);
    EXPECT_EQ(playlist().account->state(), AccountState::expired);
    // The run ends after the login, before it asks for the live list.
    EXPECT_EQ(expired.apiRequestCount(kLiveList), 0);

    // An address that is not HTTP counts as missing credentials and not as a network failure.
    playlistId = addPlaylist(QStringLiteral("ftp://127.0.0.1/"), QStringLiteral("tester"), QStringLiteral("u3"));
    result = runOnce();
    EXPECT_EQ(result.error, CatalogSyncError::credentialsMissing);
}

// Jobs in the sync worker.

TEST_F(XtreamSyncTest, JobInItsWorkerSharedByTwoCallers)
{
    auto task = makeTask();
    std::vector<SyncProgress> first, second;
    std::optional<CatalogSyncResult> a, b;
    // The coroutine refers to the captures of this lambda, so the lambda has to outlive its task.
    // Both stay in scope until the wait below has seen both results.
    auto one = [&]() -> QCoro::Task<void> {
        a = co_await task->runCatalogSync(playlistId, [&](const SyncProgress &p) { first.push_back(p); });
    };
    auto two = [&]() -> QCoro::Task<void> {
        b = co_await task->runCatalogSync(playlistId, [&](const SyncProgress &p) { second.push_back(p); });
    };
    // Both calls are made before the event loop runs again, so the second finds the job of the
    // first and joins it.
    QCoro::Task<void> t1 = one();
    QCoro::Task<void> t2 = two();
    ASSERT_TRUE(waitUntil([&] { return a && b; }, 30s));
    EXPECT_EQ(*a, *b) << a->toString().toStdString() << " vs " << b->toString().toStdString();
    EXPECT_EQ(a->phase, SyncPhase::done) << a->toString().toStdString();
    EXPECT_EQ(a->sections.size(), 3u);
    // A single login request shows that a single sync served both callers.
    EXPECT_EQ(provider->apiRequestCount(QString()), 1);
    // A finished job is dropped, so a later call starts a new sync.
    EXPECT_FALSE(task->hasJob(playlistId));

    // Queued first; then running from 0.0; each newly visible section at
    // once; the final value done at 1.0.
    ASSERT_GE(first.size(), 5u);
    EXPECT_EQ(first.front().phase, SyncPhase::queued);
    EXPECT_EQ(first[1].phase, SyncPhase::running);
    EXPECT_EQ(first[1].fraction, 0.0);
    // How many values arrive between two commits depends on timing, so only those where the number
    // of visible sections grows are compared. The expected pairs read: one section at 0.4, two at
    // 0.7, three at 1.0.
    std::vector<std::pair<size_t, double>> flips;
    for (size_t i = 2; i < first.size(); ++i)
        if (first[i].flipped.size() != first[i - 1].flipped.size())
            flips.push_back({first[i].flipped.size(), first[i].fraction.value_or(-1)});
    EXPECT_EQ(flips, (std::vector<std::pair<size_t, double>>{{1, 0.4}, {2, 0.7}, {3, 1.0}}));
    EXPECT_EQ(first.back().phase, SyncPhase::done);
    EXPECT_EQ(first.back().fraction, 1.0);
    EXPECT_EQ(second.back(), first.back());
    EXPECT_EQ(visibleItems(Section::live), provider->catalog().options().liveStreams);
}

namespace {

// A worker that commits live, begins movie and then fails; or one that
// sends a full result and then fails.
QCoro::Task<void> dyingWorker(SyncWorkerStart start, bool resultFirst)
{
    // Opens a connection of its own from the start data; the fixture's database belongs to the
    // test's thread.
    CatalogDatabase database(start.connection);
    const SyncMessageSink reply = start.replyPort;
    // Progress goes nowhere, but the section reports are sent on. They are how the job learns what
    // was committed before the worker failed.
    CatalogSyncRun run(database, start.request, {}, [reply](const SectionSyncReport &r) { reply(r); });
    if (resultFirst) {
        CatalogSyncResult result = co_await run.run();
        // Closed before the result is sent, so the worker no longer holds the file when the job
        // acts on it.
        database.close();
        reply(result);
        throw std::runtime_error("failed after the result");
    }
    co_await run.loadCategoriesBefore();
    auto live = co_await openSectionWriter(run, Section::live, QList<Category>());
    CatalogItem one = Channel({.key = parseItemKey("x:1"), .name = "One", .url = "http://h/1"});
    co_await live->add(std::move(one));
    co_await live->flush();
    // Makes the one channel visible and sends the report for live. From here on the section has to
    // survive the failure.
    co_await run.commitSection(*live, 1);
    auto movie = co_await openSectionWriter(run, Section::movie, QList<Category>());
    CatalogItem two = Movie({.key = parseItemKey("x:2"), .name = "Two"});
    co_await movie->add(std::move(two));
    // Written but never committed: the movie row now sits in a pending generation, which somebody
    // other than this worker has to remove.
    co_await movie->flush();
    database.close();
    throw std::runtime_error("worker failure");
}

} // namespace

TEST_F(XtreamSyncTest, WorkerThatDiesAndWorkerThatFailsAfterItsResult)
{
    {
        auto task = makeTask({.workerEntry = [](SyncWorkerStart s) { return dyingWorker(std::move(s), false); }});
        const CatalogSyncResult result = runTask(task->runCatalogSync(playlistId, {}), 30s);
        EXPECT_EQ(result.phase, SyncPhase::failed);
        EXPECT_EQ(result.error, CatalogSyncError::internal);
        // The result is put together from the reports that arrived before the failure, so it names
        // live and not the movie section that was begun.
        ASSERT_EQ(result.sections.size(), 1u);
        EXPECT_TRUE(result.sections.count(Section::live));
        EXPECT_EQ(visibleItems(Section::live), 1);
        EXPECT_TRUE(nothingPending());
        // The flushed movie is deleted, not just hidden behind the current generation.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM movies"), 0);
    }
    {
        auto task = makeTask({.workerEntry = [](SyncWorkerStart s) { return dyingWorker(std::move(s), true); }});
        const CatalogSyncResult result = runTask(task->runCatalogSync(playlistId, {}), 30s);
        // Once a result has arrived it stands; the exception after it does not turn the job into a
        // failed one.
        EXPECT_EQ(result.phase, SyncPhase::done) << result.toString().toStdString();
        EXPECT_EQ(result.sections.size(), 3u);
    }
}

TEST_F(XtreamSyncTest, PreflightRefusals)
{
    // Free space: database size + 64 MiB.
    constexpr qint64 MiB = 1024 * 1024;
    auto free = [](std::optional<qint64> v) -> FreeBytesSource {
        return [v]() -> QCoro::Task<std::optional<qint64>> { co_return v; };
    };
    // The co_return is never reached, but without it the lambda would be no coroutine and would
    // throw when called instead of when awaited.
    FreeBytesSource failing = []() -> QCoro::Task<std::optional<qint64>> {
        throw std::runtime_error("statfs");
        co_return std::nullopt;
    };
    // The need is 100 + 64 = 164 MiB, so 150 is refused. The next line shows that exactly 164 is
    // enough.
    EXPECT_EQ(runTask(checkFreeSpace(100 * MiB, free(150 * MiB))), (FreeSpaceCheck{false, 150 * MiB, 164 * MiB}));
    EXPECT_TRUE(runTask(checkFreeSpace(100 * MiB, free(164 * MiB))).ok);
    // An unknown amount, and in the next line a source that throws, let the sync go on: only a
    // known lack of space refuses it.
    EXPECT_TRUE(runTask(checkFreeSpace(100 * MiB, free(std::nullopt))).ok);
    EXPECT_TRUE(runTask(checkFreeSpace(100 * MiB, failing)).ok);
    // Negative sizes count as zero. The database of -5 leaves the need at 64 MiB, and the free -1
    // is reported as 0.
    EXPECT_EQ(runTask(checkFreeSpace(-5, free(-1))), (FreeSpaceCheck{false, 0, 64 * MiB}));

    {
        auto task = makeTask({}, free(1));
        EXPECT_EQ(runTask(task->runCatalogSync(playlistId, {})).error, CatalogSyncError::noSpace);
    }
    struct Case {
        const char *name;
        QString user;
        std::optional<QString> password;
        CatalogSyncError error;
    };
    const Case cases[] = {
        {"blank user", QStringLiteral("   "), QStringLiteral("secret"), CatalogSyncError::credentialsMissing},
        {"empty password", QStringLiteral("tester"), QString(""), CatalogSyncError::credentialsMissing},
        {"no password", QStringLiteral("tester"), std::nullopt, CatalogSyncError::credentialsMissing},
    };
    int n = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString uid = QStringLiteral("c%1").arg(++n);
        const qint64 id = addPlaylist(provider->baseUrl(), c.user, uid);
        // Without a password nothing is stored at all, so the reader finds no entry, whereas the
        // empty password is stored and found.
        if (c.password)
            secrets[QStringLiteral("pw:") + uid] = *c.password;
        auto task = makeTask();
        const CatalogSyncResult result = runTask(task->runCatalogSync(id, {}));
        EXPECT_EQ(result.phase, SyncPhase::failed);
        EXPECT_EQ(result.error, c.error);
    }
    auto task = makeTask();
    EXPECT_EQ(runTask(task->runCatalogSync(9999, {})).error, CatalogSyncError::playlistMissing);
    // Covers all the refusals above: each one was decided before anything was sent to the
    // provider.
    EXPECT_EQ(provider->apiRequestCount(), 0);
}

TEST_F(XtreamSyncTest, QuittingMidSyncCancelsAndJoinsTheWorker)
{
    // Slow lists keep the sync busy, so that the task goes away in the middle of a download.
    provider->setListPace(20ms);
    auto task = makeTask();
    // Starts the job without awaiting it. The shared state is held here so that its outcome can be
    // read after the task is gone.
    std::shared_ptr<CatalogSyncJobState> job = task->jobFor(playlistId);
    ASSERT_TRUE(waitUntil([&] { return provider->listsInFlight() > 0; }, 20s));
    EXPECT_EQ(task->runningWorkers(), 1);
    task.reset(); // cancels the worker and waits for its thread
    ASSERT_TRUE(waitUntil([&] { return job->isComplete(); }, 10s));
    // A job whose task was destroyed still completes with a result, so no caller is left waiting.
    const CatalogSyncResult result = runTask(job->result());
    EXPECT_EQ(result.phase, SyncPhase::cancelled);
    EXPECT_TRUE(nothingPending());
}

// A removal stops the playlist's job first: its lists are dropped, it ends
// cancelled (not failed on the rows that vanished meanwhile), it posts no
// notice and leaves nothing of the playlist behind; in both runners.
TEST_F(XtreamSyncTest, AJobAskedToStopWhileItsPlaylistGoesEndsCancelled)
{
    int round = 0;
    for (CatalogSyncRunner runner : {CatalogSyncRunner::isolate, CatalogSyncRunner::inlined}) {
        SCOPED_TRACE(toString(runner).toStdString());
        provider->setListPace(20ms);
        auto task = makeTask({.runner = runner});
        // The notice store is shared by the whole process, so the test compares against the number
        // from before the job and not against zero.
        const qint64 sequence = SyncNoticeStore::instance().sequence();
        std::shared_ptr<CatalogSyncJobState> job = task->jobFor(playlistId);
        ASSERT_TRUE(waitUntil([&] { return provider->listsInFlight() > 0; }, 20s));
        EXPECT_EQ(job->latest().phase, SyncPhase::running);

        // Only asks the job to stop and does not wait for it. The playlist is then removed while
        // the job may still be winding down, which is the overlap under test.
        task->cancelJob(playlistId);
        PlaylistsDao dao(db);
        ASSERT_TRUE(runTask(dao.removePlaylistRecord(playlistId)).has_value());
        ASSERT_TRUE(waitUntil([&] { return job->isComplete(); }, 20s));
        const CatalogSyncResult result = runTask(job->result());
        EXPECT_EQ(result.phase, SyncPhase::cancelled) << result.toString().toStdString();
        EXPECT_FALSE(result.error.has_value());
        // Completion alone is not enough: the downloads have to be dropped too, or the provider
        // would go on sending to nobody.
        EXPECT_TRUE(waitUntil([&] { return provider->listsInFlight() == 0; }, 20s)) << "a list is still sent";
        EXPECT_FALSE(task->hasJob(playlistId));
        EXPECT_EQ(SyncNoticeStore::instance().sequence(), sequence);
        // Counts by playlist id in each table. nothingPending would not do here, as it joins over
        // the section rows, and those are gone as well.
        for (const char *table : {"channels", "movies", "series", "categories", "playlist_sections", "search_items"})
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE playlist_id = ?").arg(QLatin1String(table)),
                             {playlistId}),
                      0)
                << table;
        // The next round needs a new playlist, as this one was removed. It gets a fresh uid and a
        // password under that uid, or the preflight would refuse it.
        const QString uid = QStringLiteral("again%1").arg(++round);
        secrets[QStringLiteral("pw:") + uid] = QStringLiteral("secret");
        playlistId = addPlaylist(provider->baseUrl(), QStringLiteral("tester"), uid);
    }
}

TEST_F(XtreamSyncTest, InlineRunnerRunsTheSameSyncOnTheCallersThread)
{
    expectCompleteEnumTable(CatalogSyncRunner::inlined, "CatalogSyncRunner");
    auto task = makeTask({.runner = CatalogSyncRunner::inlined});
    // The result has to match that of a worker: done, with three sections, and their rows visible
    // through the fixture's own connection.
    const CatalogSyncResult result = runTask(task->runCatalogSync(playlistId, {}), 30s);
    EXPECT_EQ(result.phase, SyncPhase::done) << result.toString().toStdString();
    EXPECT_EQ(result.sections.size(), 3u);
    EXPECT_EQ(task->runningWorkers(), 0);
    EXPECT_EQ(visibleItems(Section::movie), provider->catalog().options().movies);
}

TEST_F(XtreamSyncTest, M3uLinkRunsThroughTheSameJobInItsWorker)
{
    Playlist p;
    p.uid = QStringLiteral("m1");
    p.name = QStringLiteral("Link");
    p.kind = PlaylistKind::m3uUrl;
    // The link carries the login itself, so this playlist needs neither a user name nor an entry
    // in secrets.
    p.m3uUrl = provider->server().urlText(QStringLiteral("/get.php?username=tester&password=secret"));
    PlaylistsDao dao(db);
    // From here on visibleItems reads the sections of the link playlist and not those of the one
    // from SetUp.
    playlistId = runTask(dao.insertPlaylist(p));
    auto task = makeTask();
    const CatalogSyncResult result = runTask(task->runCatalogSync(playlistId, {}), 30s);
    EXPECT_EQ(result.phase, SyncPhase::done) << result.toString().toStdString();
    EXPECT_EQ(visibleItems(Section::live), provider->catalog().options().liveStreams);
    EXPECT_EQ(visibleItems(Section::movie), provider->catalog().options().movies);
    // Everything came from the one M3U file: the sync made no request to the player API, not even
    // a login.
    EXPECT_EQ(provider->apiRequestCount(), 0);
}
