// The sync entries of the container: a request through the SyncTrigger
// starts the scheduler when no hook has yet, failures of the start and of the
// request are logged, the playlist service's requester reaches the same
// scheduler, the progress entry follows its feed (and so does the stream the
// search inputs count completions from), and disposing the
// container stops the scheduler and lets go of queued jobs.

#include "sync/sync_providers.h"

#include "data/database_providers.h"
#include "data/support/db_support.h"
#include "frame/app_clock.h"
#include "frame/log.h"
#include "frame/settings/settings_providers.h"
#include "frame/support/credential_fixture.h"
#include "frame/support/owned_coroutine.h"
#include "sources/playlists_dao.h"
#include "support/manual_timer_clock.h"
#include "sync/search_inputs.h"
#include "sync/support/fake_sync_bundle.h"

using namespace torvel;
using namespace torvel::test;

namespace {

// Collects the stream for as long as the returned frame lives: a progress
// stream never ends by itself, so the test ends it by dropping the frame.
OwnedCoroutine collectWhileHeld(QCoro::AsyncGenerator<SyncProgress> stream, std::vector<SyncProgress> &values)
{
    auto it = co_await stream.begin();
    while (it != stream.end()) {
        values.push_back(*it);
        co_await ++it;
    }
}

struct SyncEntries : CredentialFixture {
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
    FakeBundle *bundle = nullptr;
    std::shared_ptr<int> bundleRuns; // the bundle's waiting runs, after it too
    std::unique_ptr<ProviderContainer> container;
    ScopedLogCapture log;

    void build(bool withBundle = true)
    {
        auto factory = std::make_shared<SyncTaskBundleFactory>();
        if (withBundle)
            *factory = [this](CatalogDatabase &, SettingsStore &, CredentialStore &, const SyncSchedulerOptions &) {
                auto fake = std::make_unique<FakeBundle>();
                bundle = fake.get();
                bundleRuns = fake->waiting;
                return std::unique_ptr<SyncTaskBundle>(std::move(fake));
            };
        auto env = std::make_shared<SyncSchedulerEnvironment>();
        env->timers = clock;
        env->inForeground = [] { return true; };
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{catalogDatabaseProvider().overrideWithValue(
                                              std::shared_ptr<CatalogDatabase>(&db(), [](CatalogDatabase *) {})),
                                          credentialStoreProvider().overrideWithValue(
                                              std::shared_ptr<CredentialStore>(&store(), [](CredentialStore *) {})),
                                          settingsStoreProvider().overrideWithValue(
                                              std::shared_ptr<SettingsStore>(&settings(), [](SettingsStore *) {})),
                                          syncTaskBundleFactoryProvider().overrideWithValue(factory),
                                          syncSchedulerEnvironmentProvider().overrideWithValue(env)});
    }
    qint64 addPlaylist(bool synced)
    {
        static int n = 0;
        Playlist p;
        p.uid = QStringLiteral("u%1").arg(++n);
        p.kind = PlaylistKind::m3uUrl;
        p.m3uUrl = QStringLiteral("http://127.0.0.1:1/list.m3u");
        p.lastEpgSync = systemUtcNow();
        PlaylistsDao dao(db());
        const qint64 id = runTask(dao.insertPlaylist(p));
        if (synced)
            runTask(db().execute(QStringLiteral("UPDATE playlist_sections SET last_sync = ? WHERE playlist_id = ?"),
                                 {microsSinceEpoch(systemUtcNow()), id}));
        return id;
    }
    void TearDown() override
    {
        if (container)
            container->dispose();
        // Disposal ends the running jobs: their ends run before the test goes.
        if (bundleRuns) {
            EXPECT_TRUE(waitUntil([&] { return *bundleRuns == 0; }));
        }
    }
};

TEST_F(SyncEntries, ARequestBeforeTheHookStartsTheSchedulerAndQueuesTheJob)
{
    const qint64 id = addPlaylist(true);
    build();
    auto progress = container->read(syncProgressProvider(id));
    auto trigger = container->read(syncTriggerProvider());
    EXPECT_FALSE(container->exists(syncSchedulerStartupProvider())) << "the trigger alone starts nothing";
    trigger->requestSync(id);
    ASSERT_TRUE(waitUntil([&] { return bundle && bundle->catalogRuns.contains(id); }));
    EXPECT_TRUE(container->read(syncSchedulerStartupProvider())->finished());
    EXPECT_EQ(progress->latest().phase, SyncPhase::running);
    EXPECT_EQ(container->read(syncProgressProvider(id)).get(), progress.get());

    // The playlist service's requester reaches the same scheduler: a second
    // request joins the running job.
    (*container->read(requestPlaylistSyncProvider()))(id);
    runTask(container->read(syncSchedulerStartupProvider())->wait());
    EXPECT_EQ(bundle->calls, QStringList{QStringLiteral("catalog %1").arg(id)});
    EXPECT_TRUE(container->read(playlistServiceProvider()));
}

TEST_F(SyncEntries, TheProgressStreamStartsWithTheLatestValueAndLosesNoneOfABurst)
{
    build();
    auto feed = container->read(syncProgressProvider(7));
    feed->publish(SyncProgress{.playlistId = 7, .phase = SyncPhase::queued});
    std::vector<SyncProgress> values;
    const auto collecting = collectWhileHeld((*container->read(syncProgressSourceProvider()))(7), values);
    ASSERT_TRUE(waitUntil([&] { return values.size() == 1; }));
    // Published in one turn: every value reaches the stream, in order.
    feed->publish(SyncProgress{.playlistId = 7, .phase = SyncPhase::running});
    feed->publish(SyncProgress{.playlistId = 7, .phase = SyncPhase::done});
    feed->publish(SyncProgress{.playlistId = 7, .phase = SyncPhase::done});
    ASSERT_TRUE(waitUntil([&] { return values.size() == 4; }));
    std::vector<SyncPhase> phases;
    for (const SyncProgress &p : values)
        phases.push_back(p.phase);
    EXPECT_EQ(phases,
              (std::vector<SyncPhase>{SyncPhase::queued, SyncPhase::running, SyncPhase::done, SyncPhase::done}));
    EXPECT_FALSE(collecting.done());
}

TEST_F(SyncEntries, AFailedStartIsLoggedAndTheRequestTooButNothingRaises)
{
    const qint64 id = addPlaylist(true);
    build(false);
    container->read(syncTriggerProvider())->requestSync(id);
    ASSERT_TRUE(waitUntil([&] { return log.lines().join('\n').contains("Catalog refresh request failed: "); }));
    const QString lines = log.lines().join('\n');
    EXPECT_TRUE(lines.contains("Sync scheduler startup failed: ")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("Catalog refresh request failed: SyncSchedulerImpl: start() has not been called"))
        << lines.toStdString();
}

TEST_F(SyncEntries, DisposingTheContainerStopsTheSchedulerAndFinishesQueuedJobs)
{
    addPlaylist(false);
    build();
    runTask(container->read(syncSchedulerStartupProvider())->wait());
    auto scheduler = container->read(syncSchedulerProvider());
    ASSERT_EQ(bundle->catalogRuns.size(), 1u);
    // A third job waits behind two running ones.
    const qint64 b = addPlaylist(true);
    const qint64 c = addPlaylist(true);
    scheduler->requestCatalogSync(b);
    CompleterPtr queued = scheduler->requestCatalogSync(c);
    EXPECT_GT(clock->activeTimers(), 0);
    container->dispose();
    container.reset();
    EXPECT_TRUE(queued->isDone());
    EXPECT_EQ(clock->activeTimers(), 0);
}

} // namespace
