// The guide sync queue of the guide sync service on a real database file:
// one sync at a time for all playlists in request order, shared syncs of a
// playlist, a failing import that still lets the next one run, the real
// sync of a playlist that is gone; and the removal of guide sources no
// playlist uses.

#include "data/epg_dao.h"
#include "frame/log.h"
#include "guide/epg_sync_service.h"
#include "sources/playlists_dao.h"

#include "frame/support/settings_db_fixture.h"

#include <stdexcept>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

struct GuideQueue : SettingsDbFixture {
    EpgSyncService service{*db, store};
    QStringList started;
    std::map<qint64, CompleterPtr> gates;

    void SetUp() override
    {
        service.setSyncBody([this](qint64 id) -> QCoro::Task<EpgSyncResult> {
            started << QString::number(id);
            CompleterPtr gate = makeCompleter();
            gates[id] = gate;
            co_await awaitCompleter(gate);
            if (id == 13)
                throw std::runtime_error("import broke");
            EpgSyncResult r(id, SyncPhase::done, 0us);
            r.mappedChannels = id * 10;
            co_return r;
        });
    }
    void release(qint64 id)
    {
        ASSERT_TRUE(waitUntil([&] { return gates.contains(id); }));
        gates.at(id)->complete();
    }
};

TEST_F(GuideQueue, SyncsRunOneAtATimeInRequestOrderAndShareAPlaylistsSync)
{
    EpgSyncFuture seven = service.queueSync(7);
    EpgSyncFuture eight = service.queueSync(8);
    EXPECT_EQ(service.queueSync(7), seven);
    ASSERT_TRUE(waitUntil([&] { return started.size() == 1; }));
    EXPECT_EQ(started, QStringList{"7"});
    release(7);
    const EpgSyncResult r7 = runTask(awaitEpgSync(seven));
    EXPECT_EQ(r7.mappedChannels, 70);
    EXPECT_EQ(runTask(awaitEpgSync(seven)), r7) << "every sharer gets the result";
    ASSERT_TRUE(waitUntil([&] { return started.size() == 2; }));
    EXPECT_FALSE(eight->done->isDone());
    EXPECT_NE(service.queueSync(7), seven) << "an ended sync is not shared";
    release(8);
    EXPECT_EQ(runTask(awaitEpgSync(eight)).mappedChannels, 80);
}

TEST_F(GuideQueue, AFailingImportEndsFailedInternalAndTheNextOneRuns)
{
    EpgSyncFuture broken = service.queueSync(13);
    EpgSyncFuture next = service.queueSync(14);
    release(13);
    const EpgSyncResult r = runTask(awaitEpgSync(broken));
    EXPECT_EQ(r.phase, SyncPhase::failed);
    EXPECT_EQ(r.error, EpgSyncError::internal);
    release(14);
    EXPECT_EQ(runTask(awaitEpgSync(next)).phase, SyncPhase::done);
}

TEST(GuideQueueWithTheRealSync, APlaylistThatIsGoneTouchesNothing)
{
    TempDir dir;
    auto db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    SettingsStore store{std::make_shared<SettingsDao>(*db)};
    EpgSyncService service{*db, store};
    const EpgSyncResult r = runTask(awaitEpgSync(service.queueSync(3)));
    EXPECT_EQ(r.phase, SyncPhase::failed);
    EXPECT_EQ(r.error, EpgSyncError::playlistMissing);
    EXPECT_TRUE(r.sources.isEmpty());
    EpgDao epg(*db);
    EXPECT_TRUE(runTask(epg.listSources()).empty());
    db->close();
}

TEST_F(GuideQueue, UnusedGuideSourcesAreRemoved)
{
    Playlist p;
    p.uid = "u1";
    p.kind = PlaylistKind::m3uUrl;
    p.m3uUrl = "http://127.0.0.1:1/list.m3u";
    p.epgUrls = {"http://127.0.0.1:1/kept.xml"};
    PlaylistsDao playlists(*db);
    runTask(playlists.insertPlaylist(p));
    EpgDao epg(*db);
    runTask(epg.ensureSource("http://127.0.0.1:1/kept.xml"));
    runTask(epg.ensureSource("http://127.0.0.1:1/gone.xml"));
    EXPECT_EQ(runTask(service.removeUnusedEpgSources()), 1);
    std::vector<QString> left;
    for (const auto &s : runTask(epg.listSources()))
        left.push_back(s.url);
    EXPECT_EQ(left, std::vector<QString>{"http://127.0.0.1:1/kept.xml"});
}

// The service can go while the removal reads the playlists (the program's
// end drops it before the database, which then answers the reads still in
// flight): the removal ends with nothing removed and reads nothing of it.
TEST_F(GuideQueue, ARemovalWhoseServiceWentWhileItReadEndsWithNothingRemoved)
{
    EpgDao epg(*db);
    runTask(epg.ensureSource("http://127.0.0.1:1/gone.xml"));
    auto gone = std::make_unique<EpgSyncService>(*db, store);
    QCoro::Task<qint64> removal = gone->removeUnusedEpgSources();
    gone.reset();
    EXPECT_EQ(runTask(std::move(removal)), 0);
    EXPECT_EQ(runTask(epg.listSources()).size(), 1u);
}

} // namespace
