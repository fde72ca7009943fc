// The scheduler with its default task bundle against the fake provider over
// 127.0.0.1 on a real database file: the first pass refreshes an Xtream
// playlist in its sync worker, the guide sync that follows stores the
// provider's guide and links the live channels to it, both are stamped, and
// the scheduler is idle afterwards.

#include "guide/sync_task_bundle.h"

#include "data/epg_dao.h"
#include "data/sections_dao.h"
#include "frame/log.h"
#include "frame/support/credential_fixture.h"
#include "sources/playlists_dao.h"
#include "support/fake_provider.h"
#include "support/manual_timer_clock.h"

using namespace torvel;
using namespace torvel::test;

namespace {

struct ScheduledSync : CredentialFixture {};

TEST_F(ScheduledSync, APassRefreshesTheCatalogThenStoresTheGuide)
{
    FakeProvider provider;
    Playlist p;
    p.uid = QStringLiteral("u1");
    p.name = QStringLiteral("Fake");
    p.kind = PlaylistKind::xtream;
    p.baseUrl = provider.baseUrl();
    p.username = provider.options().username;
    p.passwordRef = passwordKey(p.uid);
    PlaylistsDao playlists(db());
    const qint64 id = runTask(playlists.insertPlaylist(p));
    runTask(store().write(*p.passwordRef, provider.options().password));

    ScopedLogCapture log;
    SyncSchedulerEnvironment env;
    env.timers = std::make_shared<ManualTimerClock>();
    auto scheduler =
        std::make_shared<SyncSchedulerImpl>(db(), settings(), &store(), nullptr, makeDefaultSyncTaskBundle, env);
    auto feed = scheduler->watchProgress(id);
    runTask(scheduler->start(SyncSchedulerOptions{
        systemUtcNow, [] { return []() -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; }(); }}));
    ASSERT_EQ(scheduler->runningCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return scheduler->runningCount() == 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(feed->latest().phase, SyncPhase::done);
    SectionsDao sections(db());
    EXPECT_TRUE(runTask(sections.readSectionState(id, Section::live)).lastSync.has_value());
    const auto playlist = runTask(playlists.getPlaylist(id));
    EXPECT_TRUE(playlist->lastEpgSync.has_value());
    EpgDao epg(db());
    const auto source = runTask(epg.sourceByUrl(provider.baseUrl() + "/xmltv.php?username=tester"));
    ASSERT_TRUE(source.has_value()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(source->curGen, 1);
    EXPECT_EQ(runTask(epg.storedChannels(source->id)).size(), provider.catalog().options().liveStreams);
    EXPECT_EQ(runTask(epg.currentXmlIds(source->id)).size(), provider.catalog().options().liveStreams);
    EXPECT_EQ(runTask(epg.mapEntries(id)).size(), size_t(provider.catalog().options().liveStreams));
    EXPECT_FALSE(log.lines().join('\n').contains(provider.options().password));
    // Both are stamped: a pass right after queues nothing.
    runTask(scheduler->runDueSyncs());
    EXPECT_EQ(scheduler->runningCount(), 0);
    EXPECT_EQ(scheduler->queuedCount(), 0);
    scheduler->dispose();
}

} // namespace
