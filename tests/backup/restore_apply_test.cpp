// The database half of a restore over a real database file: merge fills
// only what the device lacks, replace clears and writes the backup's rows.

#include "backup/restore_apply.h"

#include "backup/support/backup_fixture.h"
#include "data/catalog_database.h"
#include "data/catalog_tables.h"
#include "data/sql_connection.h"
#include "frame/support/qt_printers.h"
#include "sources/playlists_dao.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;

namespace {

// Builds a restore plan from a backup held in memory, applies its rows to a temporary SQLite file
// in one transaction, and checks both the returned counts and the rows left behind. Both tests
// seed the device first, through the DAO and raw SQL, because apply() lists the device's playlists
// once and hands that list to the planner and to the row step alike. Times are microseconds,
// offset from one base so that older and newer entries are easy to tell apart.
constexpr qint64 kT = 1'738'000'000'000'000LL;

// The name starts with "Backup " where addDevicePlaylist() uses "Device ", so a row's name shows
// which side wrote it. For the same uid both build the same URL.
BackupPlaylist backupPlaylist(const QString &uid, qint64 sort, bool active = false)
{
    BackupPlaylist::Data d;
    d.uid = uid;
    d.kind = PlaylistKind::m3uUrl;
    d.name = QStringLiteral("Backup ") + uid;
    d.url = QStringLiteral("http://127.0.0.1:9/") + uid + QStringLiteral(".m3u");
    d.sort = sort;
    d.active = active;
    return BackupPlaylist(std::move(d));
}

class RestoreApply : public ::testing::Test {
protected:
    // The order of these members matters: the database opens its file inside dir, and playlists
    // refers to *db. Destruction runs in reverse, so the database object goes before the folder
    // object.
    TempDir dir;
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    PlaylistsDao playlists{*db};

    // Returns the new row's id, which the raw statements then bind as playlist_id.
    qint64 addDevicePlaylist(const QString &uid, qint64 sort)
    {
        Playlist p;
        p.uid = uid;
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Device ") + uid;
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/") + uid + QStringLiteral(".m3u");
        p.sort = sort;
        return runTask(playlists.insertPlaylist(p));
    }
    void sql(const char *statement, SqlArgs args = {}) { runTask(db->execute(QString::fromLatin1(statement), args)); }
    // Reads the single value of a query, not just a COUNT: the tests also fetch user_order,
    // shift_min and watched_at with it. The return type is 64 bits wide because kT + 100 does not
    // fit in 32.
    qint64 count(const char *statement, SqlArgs args = {})
    {
        return runTask(db->run(
            [s = QString::fromLatin1(statement), args](SqlConnection &c) { return c.scalar(s, args).toInt(); }));
    }
    // Plans first and writes second: the planning coroutine is run to its end before the
    // transaction opens, so the transaction holds just the row work. The callbacks describe a
    // device with no stored passwords and no playlist files, which keeps these tests on the
    // database alone.
    RestoreApplyResult apply(const BackupData &data, bool replace)
    {
        RestoreApplyInput input;
        input.data = data;
        input.existing = runTask(playlists.listPlaylists());
        input.replace = replace;
        RestorePlanContext context;
        context.existing = input.existing;
        context.replace = replace;
        context.playlistsFolder = dir.file(QStringLiteral("playlists"));
        context.readSecret = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        context.fileExists = [](const QString &) { return false; };
        context.newUid = [] { return newUuidV4(); };
        input.plan = runTask(buildRestorePlan(data->playlists, context));
        return runTask(db->transaction([input](SqlConnection &c) { return applyRestoreRows(c, input); }));
    }
    std::vector<PlaylistRow> playlistRows()
    {
        // The id breaks ties between equal sorts, so the tests can address rows by index.
        return runTask(db->select<PlaylistRow>(QStringLiteral("SELECT * FROM playlists ORDER BY sort, id")));
    }
};

TEST_F(RestoreApply, MergeAddsWithoutOverwriting)
{
    // Sort 3 is the highest on the device, so playlists added by the merge are numbered from 4.
    const qint64 a = addDevicePlaylist(QStringLiteral("a"), 3);
    runTask(playlists.setActivePlaylist(a));
    sql("INSERT INTO favorites (playlist_id, type, item_key, name, added_at) VALUES (?, 'live', 'x:1', 'F', ?)",
        {a, kT});
    sql("INSERT INTO history (playlist_id, type, item_key, name, watched_at) VALUES (?, 'movie', 'x:1', 'device', ?)",
        {a, kT + 100});
    sql("INSERT INTO categories (playlist_id, section, ext_id, name, user_order, hidden) "
        "VALUES (?, 'live', '10', 'News', 5, 1)",
        {a});
    // The links below name source_id 1, which relies on this being the first row of a fresh table.
    sql("INSERT INTO epg_sources (url, shift_min) VALUES ('http://127.0.0.1/g.xml', 30)");
    sql("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES (?, 'x:1', 1, 'dev', 0, 1)",
        {a});
    // An automatic link (manual 0), unlike the one on x:1. The backup's manual link for x:2 may
    // take its place, while the device's manual link for x:1 has to stay.
    sql("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES (?, 'x:2', 1, 'auto', 1, 0)",
        {a});

    BackupData::Data d;
    BackupPlaylist::Data same = backupPlaylist(QStringLiteral("a"), 0, true).data();
    // The device's "a" has no guide URLs and no user agent, so merge fills in these two although
    // it leaves the name alone.
    same.epgUrls = {QStringLiteral("http://127.0.0.1/g.xml")};
    same.userAgent = QStringLiteral("Agent/1");
    same.categories = {BackupCategory({Section::live, QStringLiteral("10"), QStringLiteral("News"), 0, false}),
                       BackupCategory({Section::live, QStringLiteral("11"), QStringLiteral("Sport"), 1, true})};
    // h.xml is neither among the device's sources nor in the backup's epgSources, yet the manual
    // link that names it still has to arrive.
    same.epgMap = {BackupEpgMapping({ItemKey::fromValidText(QStringLiteral("x:1")),
                                     QStringLiteral("http://127.0.0.1/g.xml"), QStringLiteral("backup")}),
                   BackupEpgMapping({ItemKey::fromValidText(QStringLiteral("x:2")),
                                     QStringLiteral("http://127.0.0.1/h.xml"), QStringLiteral("manual")})};
    // Merge follows neither the active flags nor the sorts given here: "a" stays active because
    // the device says so, and n1 and n2, both with sort 0, are placed after the device's last
    // playlist.
    d.playlists = {BackupPlaylist(same), backupPlaylist(QStringLiteral("n1"), 0, true),
                   backupPlaylist(QStringLiteral("n2"), 0)};
    auto favorite = [](const char *uid, const char *key) {
        return BackupFavorite({QString::fromLatin1(uid), Section::live,
                               ItemKey::fromValidText(QString::fromLatin1(key)), QStringLiteral("F"), std::nullopt,
                               utcFromMicros(kT)});
    };
    // Five entries give two new rows: a's x:1 is already on the device, a's x:3 counts once
    // although it comes twice, n1's x:1 is new because the playlist differs, and "gone" names a
    // playlist that is not in the backup.
    d.favorites = {favorite("a", "x:1"), favorite("a", "x:3"), favorite("a", "x:3"), favorite("n1", "x:1"),
                   favorite("gone", "x:1")};
    auto history = [](const char *uid, const char *key, qint64 at) {
        return BackupHistory({QString::fromLatin1(uid), MediaKind::movie,
                              ItemKey::fromValidText(QString::fromLatin1(key)), std::nullopt, QStringLiteral("backup"),
                              std::nullopt, 5, 10, utcFromMicros(at), false});
    };
    // The device watched x:1 at kT + 100, later than the backup's kT + 50, so its row stays. It
    // has no x:2, so that one is added.
    d.history = {history("a", "x:1", kT + 50), history("a", "x:2", kT)};
    d.epgSources = {BackupEpgSource({QStringLiteral("http://127.0.0.1/g.xml"), -60}),
                    BackupEpgSource({QStringLiteral("http://127.0.0.1/new.xml"), 15})};
    d.parental = BackupParental(
        {false,
         QString(),
         true,
         {BackupLock({QStringLiteral("a"), Section::movie, QStringLiteral("7"), QStringLiteral("Adult")})}});

    const RestoreApplyResult result = apply(BackupData(d), /*replace=*/false);
    EXPECT_EQ(result.counts.playlistsAdded, 2);
    EXPECT_EQ(result.counts.playlistsMatched, 1);
    EXPECT_EQ(result.counts.favoritesAdded, 2);  // x:3 once, and n1's
    EXPECT_EQ(result.counts.historyRestored, 1); // the device's x:1 is newer
    EXPECT_TRUE(result.counts.removedUids.isEmpty());

    const auto rows = playlistRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].uid, u"a");
    EXPECT_EQ(rows[0].name, u"Device a"); // never overwritten
    EXPECT_TRUE(rows[0].isActive);        // the device's active playlist stays
    EXPECT_EQ(rows[0].userAgent, u"Agent/1");
    EXPECT_EQ(rows[0].epgUrls, u"[\"http://127.0.0.1/g.xml\"]");
    EXPECT_EQ(rows[1].uid, u"n1");
    // The device's highest sort plus one, 3 + 1; n2 follows with 5, in the backup's order.
    EXPECT_EQ(rows[1].sort, 4);
    EXPECT_FALSE(rows[1].isActive);
    EXPECT_EQ(rows[2].sort, 5);

    EXPECT_EQ(count("SELECT user_order FROM categories WHERE playlist_id = ? AND ext_id = '10'", {a}), 5);
    EXPECT_EQ(count("SELECT hidden FROM categories WHERE playlist_id = ? AND ext_id = '10'", {a}), 1);
    // A category the device lacked is inserted with first_seen_gen 1 and last_seen_gen 0.
    EXPECT_EQ(count("SELECT first_seen_gen FROM categories WHERE playlist_id = ? AND ext_id = '11'", {a}), 1);
    EXPECT_EQ(count("SELECT last_seen_gen FROM categories WHERE playlist_id = ? AND ext_id = '11'", {a}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM epg_map WHERE playlist_id = ? AND xml_id = 'dev' AND manual = 1", {a}), 1);
    // Still one row for x:2: the manual link replaces the automatic one rather than joining it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM epg_map WHERE playlist_id = ? AND channel_key = 'x:2'", {a}), 1);
    EXPECT_EQ(count("SELECT manual FROM epg_map WHERE playlist_id = ? AND channel_key = 'x:2'", {a}), 1);
    EXPECT_EQ(count("SELECT shift_min FROM epg_sources WHERE url = 'http://127.0.0.1/g.xml'"), 30); // merge leaves it
    EXPECT_EQ(count("SELECT shift_min FROM epg_sources WHERE url = 'http://127.0.0.1/new.xml'"), 15);
    EXPECT_EQ(count("SELECT watched_at FROM history WHERE playlist_id = ? AND item_key = 'x:1'", {a}), kT + 100);
    EXPECT_EQ(count("SELECT COUNT(*) FROM parental_locks WHERE playlist_id = ?", {a}), 1);
}

TEST_F(RestoreApply, ReplaceClearsAndKeepsTheBackupsSorts)
{
    const qint64 old = addDevicePlaylist(QStringLiteral("old"), 0);
    runTask(playlists.setActivePlaylist(old));
    sql("INSERT INTO favorites (playlist_id, type, item_key, name, added_at) VALUES (?, 'live', 'x:1', 'F', ?)",
        {old, kT});
    sql("INSERT INTO epg_sources (url, shift_min) VALUES ('http://127.0.0.1/g.xml', 30)");

    BackupData::Data d;
    // Listed out of order on purpose: replace stores the sorts 7, 2 and 1 as they are, so reading
    // by sort gives p1, p2, p7.
    d.playlists = {backupPlaylist(QStringLiteral("p7"), 7), backupPlaylist(QStringLiteral("p2"), 2, true),
                   backupPlaylist(QStringLiteral("p1"), 1)};
    // 600 history entries of p7: 500 remain, the newest.
    for (int i = 0; i < 600; ++i) {
        // Live entries with a position of 5 and a duration of 10, to show that replace stores
        // neither for live: both columns end up NULL.
        d.history.append(
            BackupHistory({QStringLiteral("p7"), MediaKind::live, ItemKey::fromValidText(QStringLiteral("x:%1").arg(i)),
                           std::nullopt, QStringLiteral("h"), std::nullopt, 5, 10, utcFromMicros(kT + i), false}));
    }
    // A shift of 2000 minutes is beyond one day and is stored as 1440, the limit.
    d.epgSources = {BackupEpgSource({QStringLiteral("http://127.0.0.1/g.xml"), 2000})};

    const RestoreApplyResult result = apply(BackupData(d), /*replace=*/true);
    EXPECT_EQ(result.counts.playlistsAdded, 3);
    EXPECT_EQ(result.counts.removedUids, QSet<QString>{QStringLiteral("old")});
    EXPECT_EQ(result.counts.historyRestored, 500);
    const auto rows = playlistRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].uid, u"p1");
    EXPECT_EQ(rows[0].sort, 1);
    EXPECT_EQ(rows[1].uid, u"p2");
    EXPECT_TRUE(rows[1].isActive); // the first flagged one
    EXPECT_EQ(rows[2].sort, 7);
    EXPECT_EQ(count("SELECT COUNT(*) FROM favorites"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM history"), 500);
    // Entries run from kT to kT + 599. Dropping the oldest 100 leaves kT + 100 as the minimum,
    // which proves that the newest were kept and not merely 500 of them.
    EXPECT_EQ(count("SELECT MIN(watched_at) FROM history"), kT + 100);
    EXPECT_EQ(count("SELECT COUNT(*) FROM history WHERE position_ms IS NOT NULL OR duration_ms IS NOT NULL"), 0);
    EXPECT_EQ(count("SELECT shift_min FROM epg_sources WHERE url = 'http://127.0.0.1/g.xml'"), 1440);

    // Without a flagged playlist, the smallest sort becomes active.
    BackupData::Data unflagged;
    // q3 and q4 tie on sort 3, and q3 comes first in the backup, so it is the one made active.
    unflagged.playlists = {backupPlaylist(QStringLiteral("q9"), 9), backupPlaylist(QStringLiteral("q3"), 3),
                           backupPlaylist(QStringLiteral("q4"), 3)};
    // Runs on the device the first replace left behind, so p1, p2 and p7 are cleared here.
    apply(BackupData(unflagged), /*replace=*/true);
    const auto again = playlistRows();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].uid, u"q3");
    EXPECT_TRUE(again[0].isActive);
    EXPECT_EQ(count("SELECT COUNT(*) FROM playlists WHERE is_active = 1"), 1);
}

} // namespace
