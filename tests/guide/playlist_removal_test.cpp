// Removing a playlist leaves nothing of it: on a real database file with two
// playlists, A (active, Xtream, a stored password) and B, A's channels in two
// categories, films, series with episodes, favorites, history, a lock, guide
// links, a guide source of its own and one shared with B, and its search
// entries, the trigger's removal (jobs stopped first, the guide sources
// pruned once, the notice dismissed) leaves no row of A anywhere, and B as it
// was and active.

#include "data/search_dao.h"
#include "guide/epg_sync_service.h"
#include "sources/playlists_dao.h"
#include "sync/catalog_sync_job.h"
#include "sync/sync_providers.h"

#include "data/support/db_support.h"
#include "frame/support/credential_fixture.h"

namespace torvel {
namespace {

using test::runTask;

// A alone lists this address, so its epg_sources row is the one the prune has to delete.
const QString kOwnGuide = QStringLiteral("http://127.0.0.1:9/a-only.xml");
// B still lists this address once A is gone, so its row has to outlive the prune.
const QString kSharedGuide = QStringLiteral("http://127.0.0.1:9/shared.xml");

// Members are built in the order they are declared, and db and guide both refer into device, so
// device has to stay first.
struct RemovalFixture : ::testing::Test {
    test::CredentialDevice device;
    CatalogDatabase &db = *device.db;
    EpgSyncService guide{db, device.settings};
    // Shared with the trigger through its hooks, so the test can look into the same store after
    // the removal.
    std::shared_ptr<SyncNoticeStore> notices = std::make_shared<SyncNoticeStore>();
    // The hooks append here as they run, which makes the order of the calls as visible as their
    // number.
    QStringList hookCalls;
    qint64 a = 0;
    qint64 b = 0;
    QString aUid = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");

    void exec(const QString &sql, SqlArgs args = {}) { runTask(db.execute(sql, std::move(args))); }
    // Turns each row into one string, its cells joined by '|', so whole tables can be compared as
    // string lists. With a single selected column the line is just that cell, which is how
    // playlistTables gets plain table names.
    QStringList lines(const QString &sql, SqlArgs args = {})
    {
        QStringList out;
        for (const ResultRow &row : runTask(db.execute(sql, std::move(args))).rows) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i)
                cells << row.at(i).debugText();
            out << cells.join(u'|');
        }
        return out;
    }
    // Reads the first cell of the first row without a check, so the query has to return a row even
    // when nothing matches, as SELECT COUNT(*) does.
    qint64 count(const QString &sql, SqlArgs args = {})
    {
        return runTask(db.execute(sql, std::move(args))).rows.front().at(0).toInt();
    }

    // Returns the id of the new playlists row. An Xtream playlist refers to its password as "pw:"
    // plus its uid; SetUp stores the secret under that same name and the test looks for it there
    // after the removal.
    qint64 addPlaylist(const QString &uid, const QString &name, PlaylistKind kind, QStringList guides, bool active)
    {
        Playlist p;
        p.uid = uid;
        p.name = name;
        p.kind = kind;
        p.isActive = active;
        p.epgUrls = std::move(guides);
        if (kind == PlaylistKind::xtream) {
            p.baseUrl = QStringLiteral("http://127.0.0.1:9");
            p.username = QStringLiteral("user");
            p.passwordRef = QStringLiteral("pw:") + uid;
        } else {
            p.m3uUrl = QStringLiteral("http://127.0.0.1:9/") + uid + QStringLiteral(".m3u");
        }
        PlaylistsDao dao(db);
        return runTask(dao.insertPlaylist(p));
    }

    // A current catalog of generation 1 whose names all start with `word`.
    void seedCatalog(qint64 id, const QString &word, qint64 guideSource)
    {
        const SqlArgs pid{id};
        // This is an UPDATE, so it relies on the playlist's section rows being there once
        // insertPlaylist has run; on a playlist without them it would change nothing.
        exec("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = ?", pid);
        exec("INSERT INTO categories (playlist_id, section, ext_id, name) VALUES (?, 'live', 'news', 'News'), "
             "(?, 'live', 'sport', 'Sport'), (?, 'movie', 'films', 'Films'), (?, 'series', 'shows', 'Shows')",
             {id, id, id, id});
        // The keys ch1 to ch3 are the same in both playlists; only playlist_id tells them apart. A
        // delete that matched on the key alone would take B's rows too and show up in the
        // comparison.
        for (int i = 1; i <= 3; ++i) {
            const QString name = word + QStringLiteral(" channel %1").arg(i);
            exec("INSERT INTO channels (playlist_id, key, name, name_norm, url, gen) VALUES (?, ?, ?, ?, 'u', 1)",
                 {id, QStringLiteral("ch%1").arg(i), name, name.toLower()});
        }
        // The join pairs every channel with 'news' and only ch3 with 'sport' as well: 3 + 1 = 4
        // links for each playlist, so 8 with both seeded.
        exec("INSERT INTO channel_categories (channel_id, category_id, gen, position) SELECT c.id, g.id, 1, 0 FROM "
             "channels c JOIN categories g ON g.playlist_id = c.playlist_id AND g.section = 'live' WHERE "
             "c.playlist_id = ? AND (g.ext_id = 'news' OR c.key = 'ch3')",
             pid);
        const QString film = word + QStringLiteral(" film");
        exec("INSERT INTO movies (playlist_id, key, name, name_norm, gen) VALUES (?, 'm1', ?, ?, 1)",
             {id, film, film.toLower()});
        const QString show = word + QStringLiteral(" show");
        exec("INSERT INTO series (playlist_id, key, name, name_norm, gen) VALUES (?, 's1', ?, ?, 1)",
             {id, show, show.toLower()});
        exec("INSERT INTO seasons (playlist_id, series_key, number) VALUES (?, 's1', 1)", pid);
        exec("INSERT INTO episodes (playlist_id, series_key, key, season, episode) VALUES (?, 's1', 'e1', 1, 1), "
             "(?, 's1', 'e2', 1, 2)",
             {id, id});
        exec("INSERT INTO favorites (playlist_id, type, item_key, added_at) VALUES (?, 'live', 'ch1', 1)", pid);
        exec("INSERT INTO history (playlist_id, type, item_key, watched_at) VALUES (?, 'movie', 'm1', 1)", pid);
        exec("INSERT INTO parental_locks (playlist_id, section, category_ext_id) VALUES (?, 'live', 'sport')", pid);
        // SetUp passes source 1, A's own guide, for A and source 2, the shared one, for B, so B's
        // link must still have its source after the prune.
        exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (?, 'ch1', ?, 'x', 1)",
             {id, guideSource});
        // The search entries are made last, section by section, when the channels, films and
        // series they are read from are already stored.
        SearchDao search(db);
        for (Section s : {Section::live, Section::movie, Section::series})
            runTask(search.updateSection(id, s));
    }

    // The guide sources go in first: in the still empty table they get the ids 1 and 2, which the
    // seedCatalog calls below pass as plain numbers.
    void SetUp() override
    {
        exec("INSERT INTO epg_sources (url) VALUES (?), (?)", {kOwnGuide, kSharedGuide});
        a = addPlaylist(aUid, QStringLiteral("Alpha"), PlaylistKind::xtream, {kOwnGuide, kSharedGuide}, true);
        b = addPlaylist(QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002"), QStringLiteral("Beta"),
                        PlaylistKind::m3uUrl, {kSharedGuide}, false);
        seedCatalog(a, QStringLiteral("Zephyr"), 1);
        seedCatalog(b, QStringLiteral("Borealis"), 2);
        // The password is written through the store and also straight into the fallback, because
        // the removal has to clear both places and the test looks into each.
        runTask(device.store.write(QStringLiteral("pw:") + aUid, QStringLiteral("secret")));
        runTask(device.fallback->write(QStringLiteral("pw:") + aUid, QStringLiteral("secret")));
        notices->post(a, {QStringLiteral("Old category")});
    }

    // Builds the trigger under test with hooks that log their calls. The hooks hold `this`, so the
    // trigger must not outlive the fixture.
    SyncTrigger trigger()
    {
        SyncTrigger::RemovalHooks hooks;
        hooks.cancelJobs = [this](qint64 id) { hookCalls << QStringLiteral("cancel %1").arg(id); };
        // The call is logged before the prune starts, so hookCalls shows that it was asked for
        // even if the work itself failed. The prune is the real one of EpgSyncService, which lets
        // the test check epg_sources afterwards.
        hooks.pruneGuideSources = [this]() -> QCoro::Task<void> {
            hookCalls << QStringLiteral("prune");
            auto prune = guide.removeUnusedEpgSources();
            co_await prune;
        };
        hooks.notices = notices;
        return SyncTrigger(
            db, device.store, [dir = device.dir.path()]() -> QCoro::Task<QString> { co_return dir; }, [](qint64) {},
            std::move(hooks));
    }

    // Every row of B in every table with a playlist_id column.
    std::map<QString, QStringList> rowsOf(qint64 id)
    {
        std::map<QString, QStringList> out;
        // The table list comes from the schema, so a new table with a playlist_id column is
        // covered without a change here. A table name cannot be a bound parameter, hence the text
        // replacement. Ordering by rowid keeps two snapshots comparable.
        for (const QString &table : playlistTables())
            out[table] =
                lines(QStringLiteral("SELECT * FROM %1 WHERE playlist_id = ? ORDER BY rowid").arg(table), {id});
        // These links are found through their channel, since the playlist is known only from the
        // channels row.
        out[QStringLiteral("channel_categories")] =
            lines("SELECT cc.* FROM channel_categories cc JOIN channels c ON c.id = cc.channel_id WHERE "
                  "c.playlist_id = ? ORDER BY cc.channel_id, cc.category_id",
                  {id});
        // The playlist's own row is found by id, not by playlist_id, so the loop above does not
        // reach it.
        out[QStringLiteral("playlists")] = lines("SELECT * FROM playlists WHERE id = ?", {id});
        return out;
    }
    QStringList playlistTables()
    {
        return lines("SELECT m.name FROM sqlite_master m JOIN pragma_table_info(m.name) p WHERE m.type = 'table' AND "
                     "p.name = 'playlist_id' ORDER BY m.name");
    }
    // Counts the index entries that hold the word. Each playlist starts with five: three channels,
    // one film and one show.
    qint64 matches(const QString &word)
    {
        return count("SELECT COUNT(*) FROM search_fts WHERE search_fts MATCH ?", {word});
    }
};

TEST_F(RemovalFixture, RemovingThePlaylistLeavesNoRowOfItAndLeavesTheOtherAsItWas)
{
    // The fixture holds what the removal must take.
    ASSERT_GE(playlistTables().size(), 12);
    ASSERT_EQ(matches(QStringLiteral("zephyr")), 5);
    ASSERT_EQ(count("SELECT COUNT(*) FROM channel_categories"), 8);
    // B's state is taken before the removal; the comparison at the end needs it as it was.
    const std::map<QString, QStringList> before = rowsOf(b);

    SyncTrigger removal = trigger();
    EXPECT_TRUE(runTask(removal.removePlaylist(a)));

    // Comparing the whole list checks order, number and argument together: a second prune, or a
    // cancel with B's id, would make it differ.
    EXPECT_EQ(hookCalls, (QStringList{QStringLiteral("cancel %1").arg(a), QStringLiteral("prune")}));
    for (const QString &table : playlistTables())
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE playlist_id = ?").arg(table), {a}), 0)
            << table.toStdString();
    // A link whose channel is gone gets NULL from the LEFT JOIN, and NULL IS NOT b is true, so
    // orphans are counted too. With <> the comparison would give NULL and such rows would slip
    // through.
    EXPECT_EQ(count("SELECT COUNT(*) FROM channel_categories cc LEFT JOIN channels c ON c.id = cc.channel_id WHERE "
                    "c.playlist_id IS NOT ?",
                    {b}),
              0);
    EXPECT_EQ(matches(QStringLiteral("zephyr")), 0) << "the index kept names of the removed playlist";
    EXPECT_EQ(matches(QStringLiteral("borealis")), 5);
    EXPECT_TRUE(runTask(db.run([](SqlConnection &c) { return SearchDao::indexMatchesRows(c); })));
    // arg() replaces only %1; the last % stays as the LIKE wildcard. With id 1 the pattern is
    // search.visibleRun.1.%, and the dot after the id keeps keys of a playlist 10 out.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM settings WHERE key LIKE ?", {QStringLiteral("search.visibleRun.%1.%").arg(a)}), 0);

    EXPECT_EQ(device.secure->entries.count(QStringLiteral("pw:") + aUid), 0u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM credential_fallback WHERE ref = ?", {QStringLiteral("pw:") + aUid}), 0);
    EXPECT_EQ(lines("SELECT url FROM epg_sources ORDER BY id"), QStringList{kSharedGuide});
    EXPECT_FALSE(notices->notice(a).has_value());

    std::map<QString, QStringList> after = rowsOf(b);
    // B took the active flag; nothing else of it changed.
    ASSERT_EQ(after[QStringLiteral("playlists")].size(), 1);
    // B was inserted as inactive, so a true value here can only come from the removal handing the
    // flag over.
    EXPECT_TRUE(runTask(PlaylistsDao(db).getPlaylist(b))->isActive);
    // The playlists row leaves both maps because its active flag differs from the snapshot by
    // design; everything left must be equal line by line.
    after.erase(QStringLiteral("playlists"));
    std::map<QString, QStringList> expected = before;
    expected.erase(QStringLiteral("playlists"));
    EXPECT_EQ(after, expected);
}

// The extra row goes straight into search_items, so the index has no entry for it. Afterwards
// 'borealis' must match 5 + 1 = 6 times: dropping only A's entries would leave 5, so the sixth
// match shows that the index was filled again from the rows.
TEST_F(RemovalFixture, AnIndexOutOfStepIsRebuiltRatherThanDamaged)
{
    // An entry the index lacks: removing entries one by one could corrupt it.
    exec("INSERT INTO search_items (playlist_id, type, item_id, name_fold) VALUES (?, 'live', 999, 'borealis extra')",
         {b});
    SyncTrigger removal = trigger();
    EXPECT_TRUE(runTask(removal.removePlaylist(a)));
    EXPECT_EQ(matches(QStringLiteral("zephyr")), 0);
    EXPECT_EQ(matches(QStringLiteral("borealis")), 6);
    EXPECT_TRUE(runTask(db.run([](SqlConnection &c) { return SearchDao::indexMatchesRows(c); })));
}

} // namespace
} // namespace torvel
