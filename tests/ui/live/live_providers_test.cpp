// The live screens' container entries over a real database file: a live
// channel linked to an imported guide shows its now/next and guide icon in
// the channel list, the focused channel's pair comes from the guide, and a
// new link shows at once.

#include "ui/live/live_providers.h"

#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "data/settings_dao.h"
#include "data/support/db_support.h"
#include "frame/app_clock.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "ui/live/live_channel_model.h"
#include "ui/support/live_fakes.h"

using namespace torvel;
using namespace torvel::test;

namespace {

// 2024-05-01 20:45 UTC.
constexpr qint64 kProvidersAt2045 = 1'714'596'300'000'000;
// In microseconds, as the guide rows hold their times; the model answers in milliseconds, so the
// test divides by 1000.
constexpr qint64 kProvidersMinute = 60'000'000;
constexpr qint64 kPlaylistId = 1;
using R = LiveChannelModel::Role;

// The declaration order matters: db opens a file inside dir, and the settings store is built on
// *db, so each follows what it uses. Destruction runs in reverse, so the directory outlives the
// database handle.
struct LiveContainer : ::testing::Test {
    TempDir dir;
    std::shared_ptr<CatalogDatabase> db{CatalogDatabase::open(dir.file("torvel.sqlite"))};
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(
        std::make_shared<SettingsDao>(*db), [] { return utcFromMicros(kProvidersAt2045); });
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<LiveTvController> c;

    void exec(const QString &sql, SqlArgs args = {}) { runTask(db->execute(sql, std::move(args))); }
    // from and to are minutes counted from 20:45 and may be negative: -15 and 15 store 20:30 to
    // 21:00. The row carries gen 1, the cur_gen that SetUp gives source 1.
    void programme(const char *xml, qint64 from, qint64 to, const char *title)
    {
        exec("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title) VALUES "
             "(1, ?, 1, ?, ?, ?)",
             {QString(xml), kProvidersAt2045 + from * kProvidersMinute, kProvidersAt2045 + to * kProvidersMinute,
              QString(title)});
    }
    void link(const char *key, const char *xml)
    {
        exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (?, ?, 1, ?, 1)",
             {kPlaylistId, QString(key), QString(xml)});
    }

    void SetUp() override
    {
        runTask(settings->load());
        exec("INSERT INTO playlists (id, uid, kind) VALUES (?, 'p1', 'm3u_url')", {kPlaylistId});
        // The UPDATE below changes rows that exist already, so the sections must be made first. It
        // sets their generation to 1, the one the category and channel rows carry.
        runTask(SectionsDao(*db).ensureSections(kPlaylistId));
        exec("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = ?", {kPlaylistId});
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, name, first_seen_gen, last_seen_gen) VALUES "
             "(1, ?, 'live', 'news', 'News', 1, 1)",
             {kPlaylistId});
        exec("INSERT INTO channels (id, playlist_id, key, name, name_norm, url, gen) VALUES "
             "(1, ?, 'x:1', 'One', 'one', 'http://127.0.0.1:9/1.ts', 1), "
             "(2, ?, 'x:2', 'Two', 'two', 'http://127.0.0.1:9/2.ts', 1)",
             {kPlaylistId, kPlaylistId});
        exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm) VALUES "
             "(1, 1, 1, 0, 'one'), (2, 1, 1, 1, 'two')");
        exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (1, 'http://g/1', 1, 1)");
        exec("INSERT INTO epg_channels (source_id, xml_id, icon) VALUES (1, 'one', 'http://i/one.png')");
        // One runs 20:30 to 21:00 and then to 22:00, Two from 20:15 to 21:15. Two has a current
        // programme from the start but no link, so adding the link is all the last step of the
        // test needs.
        programme("one", -15, 15, "On now");
        programme("one", 15, 75, "Later");
        programme("two", -30, 30, "Two now");
        link("x:1", "one");

        // Built last, once the settings are loaded and the rows are in. The time source stays at
        // 20:45, so "On now" cannot run out while the test waits.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            catalogDatabaseProvider().overrideWithValue(db),
            settingsStoreProvider().overrideWithValue(settings),
            nowSourceProvider().overrideWithValue(
                std::make_shared<TimeSource>([] { return utcFromMicros(kProvidersAt2045); })),
            // The player is not what this test looks at.
            livePlayerProvider().overrideWithValue(std::make_shared<FakeLivePlayer>()),
        });
    }
    void TearDown() override
    {
        // c is null when a test stops before making it. The controller goes before the container
        // its services came from, and the database closes after both.
        if (c)
            c->dispose();
        c.reset();
        settle();
        container->dispose();
        container.reset();
        db->close();
    }
    QVariant at(int row, int role) { return c->channelModel()->data(c->channelModel()->index(row), role); }
};

TEST_F(LiveContainer, ALinkedChannelShowsItsNowNextFromTheImportedGuide)
{
    c = std::make_unique<LiveTvController>(kPlaylistId, liveTvServicesFor(*container, kPlaylistId));
    c->start();
    LiveChannelModel *model = c->channelModel();
    ASSERT_TRUE(waitUntil([&] { return c->isReady() && model->count() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return at(0, R::NowTitleRole).toString() == "On now"; }));
    EXPECT_EQ(at(0, R::NextTitleRole).toString(), "Later");
    // The current programme starts at 20:30, which is 1714595400000 ms; the next one stops at
    // 22:00, which is 1714600800000 ms.
    EXPECT_EQ(at(0, R::NowStartRole).toLongLong(), (kProvidersAt2045 - 15 * kProvidersMinute) / 1000);
    EXPECT_EQ(at(0, R::NextStopRole).toLongLong(), (kProvidersAt2045 + 75 * kProvidersMinute) / 1000);
    ASSERT_TRUE(waitUntil([&] { return at(0, R::GuideIconRole).toString() == "http://i/one.png"; }));
    // "Two now" is running at 20:45, so the empty roles show that a programme is not matched to a
    // channel without a row in epg_map.
    EXPECT_FALSE(at(1, R::NowTitleRole).isValid()) << "x:2 has no guide link";
    EXPECT_FALSE(at(1, R::GuideIconRole).isValid());

    // The focus rests on the first row: the shared loader reads it from the guide.
    c->focusChannel(c->channels()[0]);
    const auto loader = container->read(nowNextLoaderProvider());
    ASSERT_TRUE(waitUntil([&] { return loader->value().status == FocusedEpgStatus::ready; }));
    EXPECT_EQ(loader->value().channelKey, "x:1");
    EXPECT_EQ(loader->value().origin, EpgOrigin::xmltv);
    // Two levels may be empty, the pair and the programme inside it; both are checked before the
    // double dereference below.
    ASSERT_TRUE(loader->value().nowNext && loader->value().nowNext->now);
    EXPECT_EQ((*loader->value().nowNext->now)->title, "On now");

    // A new link (the guide-mapping screen's write) reaches the open list.
    link("x:2", "two");
    // Nothing is restarted here: the open list has to pick up the new row by itself.
    ASSERT_TRUE(waitUntil([&] { return at(1, R::NowTitleRole).toString() == "Two now"; }));
    EXPECT_EQ(at(0, R::NowTitleRole).toString(), "On now");
}

} // namespace
