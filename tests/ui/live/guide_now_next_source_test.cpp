// The focused-channel loader over the guide's reader on a real database
// file: a channel with a programme on now is published from the imported
// guide, a missing playlist as unavailable, and a disposed loader publishes
// nothing.

#include "ui/live/guide_now_next_source.h"

#include "data/settings_dao.h"
#include "data/support/db_support.h"
#include "frame/settings/settings_store.h"
#include "sources/xtream_client_pool.h"
#include "support/manual_timer_clock.h"
#include "ui/support/manual_key_timers.h"

using namespace torvel;
using namespace torvel::test;

namespace {

// 2024-05-01 20:45 UTC.
constexpr qint64 k2045 = 1'714'596'300'000'000;
// In microseconds, like the stored start and stop times.
constexpr qint64 kMinute = 60'000'000;

// The order of the members matters: each is built from those above it, and the loader, declared
// last, is destroyed first, while its source and timers still exist.
struct GuideSourceLoader : DatabaseFixture {
    SettingsStore settings{std::make_shared<SettingsDao>(db)};
    std::shared_ptr<XtreamClientPool> pool = std::make_shared<XtreamClientPool>(
        [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        [] { return QDateTime::currentDateTimeUtc(); });
    // The reader's clock is fixed at 20:45, so what is on now does not depend on when the test
    // runs.
    std::shared_ptr<FocusedNowNextReader> reader = std::make_shared<FocusedNowNextReader>(
        db, pool, settings, [] { return utcFromMicros(k2045); }, std::make_shared<ManualTimerClock>());
    std::shared_ptr<GuideNowNextSource> source = std::make_shared<GuideNowNextSource>(reader);
    ManualKeyTimers timers;
    NowNextLoader loader{source, timers.factory()};

    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'm3u_url')");
        exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (1, 'http://g/1', 1, 1)");
        // "On now" runs 20:30 to 21:00 and "Later" 21:00 to 22:00, around the fixed clock. Their
        // gen is the cur_gen of the source above.
        exec("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title) VALUES "
             "(1, 'g', 1, ?, ?, 'On now'), (1, 'g', 1, ?, ?, 'Later')",
             {k2045 - 15 * kMinute, k2045 + 15 * kMinute, k2045 + 15 * kMinute, k2045 + 75 * kMinute});
        // Only the key x:1 is linked to the guide; x:2 stays without a link for the second case.
        exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (1, 'x:1', 1, 'g', 1)");
    }
    static Channel channel(const char *key) { return Channel({.key = parseItemKey(key), .name = "C"}); }
    // Fires the debounce by hand, then waits for the read. The wait ends on any status but
    // loading, so it relies on the new selection having replaced the previous result with loading.
    // On a timeout the loading value is returned and the caller's check fails.
    FocusedEpg settle()
    {
        timers.advance(NowNextLoader::debounceMs);
        waitUntil([&] { return loader.value().status != FocusedEpgStatus::loading; }, std::chrono::seconds(5));
        return loader.value();
    }
};

TEST_F(GuideSourceLoader, PublishesTheImportedGuideAndUnavailableWithoutAPlaylist)
{
    loader.select(1, channel("x:1"));
    FocusedEpg got = settle();
    EXPECT_EQ(got.status, FocusedEpgStatus::ready);
    EXPECT_EQ(got.origin, EpgOrigin::xmltv);
    // Stops the test here if a level is missing, since the lines below dereference each of them.
    ASSERT_TRUE(got.nowNext && got.nowNext->now && got.nowNext->next);
    EXPECT_EQ((*got.nowNext->now)->title, "On now");
    EXPECT_EQ((*got.nowNext->next)->title, "Later");

    loader.select(1, channel("x:2")); // no link on an M3U playlist: an empty pair
    got = settle();
    EXPECT_EQ(got.status, FocusedEpgStatus::ready);
    EXPECT_EQ(got.nowNext, NowNext{});

    // The key is the linked one again, so only the absent playlist 7 can make the difference.
    loader.select(7, channel("x:1"));
    got = settle();
    EXPECT_EQ(got.status, FocusedEpgStatus::unavailable);
    // Shows that the result belongs to this selection and is not left over from playlist 1.
    EXPECT_EQ(got.playlistId, 7);
}

TEST_F(GuideSourceLoader, ADisposedLoaderPublishesNothing)
{
    loader.select(1, channel("x:1"));
    timers.advance(NowNextLoader::debounceMs); // the read runs
    // The debounce has already fired, so this covers a read under way, not one that was still
    // waiting to start.
    loader.dispose();
    source->dispose();
    QCoreApplication::processEvents();
    // The condition is never true: the wait just gives a late result 200 ms to arrive. Checking at
    // once could pass merely because the read had not finished.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(loader.value().status, FocusedEpgStatus::loading);
    EXPECT_EQ(reader->cachedCount(), 0);
}

} // namespace
