// The scheduler with its default task bundle against the fake provider over
// 127.0.0.1 on a real database file: the first pass refreshes an Xtream
// playlist in its sync worker, the guide sync that follows ends failed
// (there is no guide import to run) and is stamped, and the scheduler is
// idle afterwards.

#include "guide/sync_task_bundle.h"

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

TEST_F(ScheduledSync, APassRefreshesTheCatalogThenTriesTheGuide)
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
    EXPECT_TRUE(log.lines().join('\n').contains("guide import is not available"))
        << log.lines().join('\n').toStdString();
    // The failed guide is stamped: a pass right after queues nothing.
    runTask(scheduler->runDueSyncs());
    EXPECT_EQ(scheduler->runningCount(), 0);
    EXPECT_EQ(scheduler->queuedCount(), 0);
    scheduler->dispose();
}

} // namespace
