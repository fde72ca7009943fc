// The sync status of a playlist on a real database file: the oldest last
// sync of its sections, none while one was never synced or without rows,
// followed as the sections change; and the feed the screens read.

#include "sync/sync_status.h"

#include "data/support/db_support.h"
#include "sources/playlists_dao.h"

using namespace torvel;
using namespace torvel::test;

namespace {

// Microseconds since the Unix epoch, the unit of last_sync: 1,765,015,200 seconds times 1,000,000.
constexpr qint64 kTen = 1'765'015'200'000'000; // 2025-12-06T10:00:00Z
constexpr qint64 kMinute = 60'000'000;

struct SyncStatusTest : ::testing::Test {
    TempDatabase t;
    // Refers into t, so t has to stay declared above it.
    CatalogDatabase &db = *t.db;
    qint64 id = 0;

    void SetUp() override
    {
        Playlist p;
        p.uid = "u1";
        p.kind = PlaylistKind::m3uUrl;
        p.m3uUrl = "http://127.0.0.1:1/list.m3u";
        PlaylistsDao dao(db);
        id = runTask(dao.insertPlaylist(p));
    }
    // Only updates, so the section row must already exist; inserting the playlist in SetUp
    // provides it. No value writes NULL, which means never synced.
    void setLastSync(const char *section, std::optional<qint64> micros)
    {
        runTask(db.execute("UPDATE playlist_sections SET last_sync = ? WHERE playlist_id = ? AND section = ?",
                           {micros ? SqlValue(*micros) : SqlValue(), id, QString::fromLatin1(section)}));
    }
};

TEST_F(SyncStatusTest, TheOldestSectionSyncOnlyWhenEverySectionWasSynced)
{
    auto log = startCollecting(watchSyncStatus(db, id));
    // The first value has to arrive before anything is written, or the never synced state could be
    // missed.
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    EXPECT_EQ(log->values.back().catalogUpdatedAt, std::nullopt) << "never synced";
    setLastSync("live", kTen);
    setLastSync("series", kTen + 5 * kMinute);
    ASSERT_TRUE(waitUntil([&] { return log->values.size() >= 1; }));
    EXPECT_EQ(log->values.back().catalogUpdatedAt, std::nullopt) << "the movie section was never synced";
    // The last missing section gets a later time than live. Of 10:00, 10:02 and 10:05 the oldest
    // is live's 10:00, so the status must show kTen.
    setLastSync("movie", kTen + 2 * kMinute);
    // Waits for the content, not for a number of values, as several updates may arrive as one.
    ASSERT_TRUE(waitUntil([&] { return log->values.back().catalogUpdatedAt.has_value(); }));
    EXPECT_EQ(log->values.back().catalogUpdatedAt, utcFromMicros(kTen));

    PlaylistSyncStatusFeed feed(db, id);
    ASSERT_TRUE(waitUntil([&] { return feed.known(); }));
    EXPECT_EQ(feed.latest().catalogUpdatedAt, utcFromMicros(kTen));
}

TEST_F(SyncStatusTest, APlaylistWithoutSectionRowsHasNone)
{
    // The test database holds one playlist, so this id matches no section rows.
    auto log = startCollecting(watchSyncStatus(db, id + 100));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    EXPECT_EQ(log->values.back().catalogUpdatedAt, std::nullopt);
}

} // namespace
