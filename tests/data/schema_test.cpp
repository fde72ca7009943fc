// The file that the database creates: schema, pragmas, versions, recovery of a
// half-made file, and the constraints that the schema enforces.

#include "support/db_support.h"

#include "frame/log.h"

#include <QFile>

using namespace torvel;
using namespace torvel::test;

namespace {

QString pragma(CatalogDatabase &db, const char *name)
{
    const SqlResult r = runTask(db.execute(QStringLiteral("PRAGMA %1").arg(QLatin1String(name))));
    return r.rows.at(0).at(0).toText();
}

} // namespace

TEST(CatalogSchema, NewFileMatchesGoldenSchemaAndPragmas)
{
    TempDatabase t;
    t.ready();
    expectGoldenSchema(t.path);
    EXPECT_EQ(pragma(*t.db, "user_version"), "1");
    // SQLite reports these settings as numbers: auto_vacuum 2 is incremental, synchronous 1 is
    // normal and temp_store 2 is memory.
    EXPECT_EQ(pragma(*t.db, "auto_vacuum"), "2");
    EXPECT_EQ(pragma(*t.db, "journal_mode"), "wal");
    EXPECT_EQ(pragma(*t.db, "foreign_keys"), "1");
    EXPECT_EQ(pragma(*t.db, "synchronous"), "1");
    EXPECT_EQ(pragma(*t.db, "temp_store"), "2");

    RawSqlite raw(t.path);
    // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have a NULL sql column, so this
    // counts only those made by a CREATE INDEX statement.
    EXPECT_EQ(raw.one("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), "40");
    // The full-text table and its shadow tables share the prefix search_fts, and SQLite's own
    // tables, such as the one behind AUTOINCREMENT, start with sqlite_. Without both filters the
    // count would exceed the 19 ordinary tables. Together with the 40 indexes above they make the
    // 59 entities checked in the next test.
    EXPECT_EQ(raw.one("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                      "AND name NOT LIKE 'search_fts%'"),
              "19");
}

TEST(CatalogSchema, CreationStatementsHaveTheirExactForm)
{
    // Written out by hand from the table description, character for character.
    EXPECT_EQ(
        PlaylistSectionRow::info().createSql(),
        "CREATE TABLE IF NOT EXISTS \"playlist_sections\" (\"playlist_id\" INTEGER NOT NULL REFERENCES playlists (id) "
        "ON DELETE CASCADE, \"section\" TEXT NOT NULL, \"cur_gen\" INTEGER NOT NULL DEFAULT 0, \"max_gen\" INTEGER NOT "
        "NULL DEFAULT 0, \"last_sync\" INTEGER NULL, \"item_count\" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY "
        "(\"playlist_id\", \"section\"));");
    // This statement is checked in three pieces: its start, a run of columns with a boolean and a
    // real default, and its end.
    const QString playlists = PlaylistRow::info().createSql();
    EXPECT_TRUE(
        playlists.startsWith("CREATE TABLE IF NOT EXISTS \"playlists\" (\"id\" INTEGER NOT NULL PRIMARY KEY "
                             "AUTOINCREMENT, \"uid\" TEXT NOT NULL UNIQUE, \"kind\" TEXT NOT NULL, \"name\" TEXT "
                             "NOT NULL DEFAULT '', \"base_url\" TEXT NULL, "))
        << playlists.toStdString();
    // A boolean column carries its own CHECK for 0 and 1, since SQLite would otherwise store any
    // integer there. The constraint test below relies on it.
    EXPECT_TRUE(
        playlists.contains("\"allow_bad_cert\" INTEGER NOT NULL DEFAULT 0 CHECK (\"allow_bad_cert\" IN (0, 1)), "
                           "\"live_format\" TEXT NOT NULL DEFAULT 'ts', \"catchup_correction_h\" REAL NOT NULL "
                           "DEFAULT 0.0, "));
    EXPECT_TRUE(playlists.endsWith("\"last_epg_sync\" INTEGER NULL);")) << "no table key after an auto-increment key";

    // Position matters in this list: tables fill places 0 to 18 and indexes 19 to 58, so that an
    // index never comes before its table. The test of cut-off creation below runs the list from
    // the front and depends on that order.
    const auto entities = schemaEntities();
    ASSERT_EQ(entities.size(), 59u);
    EXPECT_EQ(entityName(entities[0]), "playlists");
    EXPECT_EQ(entityName(entities[18]), "credential_fallback");
    EXPECT_EQ(entityName(entities[19]), "categories_pl_section_ext");
    EXPECT_EQ(entityName(entities[58]), "search_items_pl_type");
    // The column name key is quoted because KEY is a word of SQL. Unlike the table statements, the
    // index statements have no IF NOT EXISTS, so running one twice on the same file fails.
    EXPECT_EQ(entityCreateSql(entities[21]),
              "CREATE UNIQUE INDEX channels_pl_gen_key ON channels (playlist_id, gen, \"key\")");
    EXPECT_EQ(entityCreateSql(entities[52]),
              "CREATE INDEX episodes_pl_series_order ON episodes (playlist_id, series_key, season, episode)");

    // The comparison includes the order, so a unique index that is added or moved in
    // catalogIndexes() has to be placed at the same position here.
    QStringList unique;
    for (const IndexDef &i : catalogIndexes())
        if (i.unique)
            unique << QString::fromLatin1(i.name);
    EXPECT_EQ(unique, QStringList({"categories_pl_section_ext", "channels_pl_gen_key", "movies_pl_gen_key",
                                   "series_pl_gen_key", "seasons_pl_series_number", "episodes_pl_series_key",
                                   "favorites_pl_type_key", "history_pl_type_key"}));
}

TEST(CatalogSchema, FileOfAnotherVersionIsRefusedAndLeftUnchanged)
{
    // The accepted version is 1, so these are the next one, a distant one and a negative one. Zero
    // is not among them because a file whose version was never set reports 0, and such a file is
    // completed instead, as the next test shows.
    for (int version : {2, 7, -1}) {
        TempDir dir;
        const QString path = dir.file("torvel.sqlite");
        {
            // The raw connection lives only in this block, so it is gone before the bytes are read
            // for the later comparison.
            RawSqlite raw(path);
            raw.exec("CREATE TABLE keep (a INTEGER)");
            raw.exec("INSERT INTO keep VALUES (42)");
            raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        // Opening stands outside the try block: it returns normally even for a refused file, and
        // the refusal reaches the caller with the first statement.
        auto db = CatalogDatabase::open(path);
        try {
            runTask(db->execute("SELECT 1"));
            ADD_FAILURE() << "version " << version << " was accepted";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.kind(), DatabaseErrorKind::schemaVersion);
            EXPECT_TRUE(e.message().contains("without an upgrade strategy")) << e.what();
        }
        // Every waiting statement fails the same way.
        EXPECT_THROW(runTask(db->select<PlaylistRow>("SELECT * FROM playlists")), DatabaseError);
        // The database is released before the file is read again, so that anything written while
        // closing would show up in the comparison too.
        db.reset();

        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "version " << version;
        RawSqlite raw(path);
        EXPECT_EQ(raw.one("PRAGMA user_version"), QString::number(version));
        EXPECT_EQ(raw.lines("SELECT name FROM sqlite_master"), QStringList{"keep"});
    }
}

TEST(CatalogSchema, FileWhoseCreationWasCutOffOpens)
{
    // Cut-off points: after some tables, after all tables and some indexes,
    // and after everything but the full-text table and the version.
    for (int made : {5, 30, 59}) {
        TempDir dir;
        const QString path = dir.file("torvel.sqlite");
        {
            RawSqlite raw(path);
            // This has to come before the first table, because SQLite does not turn auto-vacuum on
            // in a file that already has tables unless it is vacuumed. The version is left unset
            // and so stays 0.
            raw.exec("PRAGMA auto_vacuum = INCREMENTAL");
            const auto entities = schemaEntities();
            for (int i = 0; i < made; ++i)
                raw.exec(entityCreateSql(entities[size_t(i)]));
        }
        {
            // Opening must cope with entities that are already there. With 30 made, blindly
            // repeating the list would fail at place 19, the first index, as its statement has no
            // IF NOT EXISTS.
            auto db = CatalogDatabase::open(path);
            // Waiting for a real insert makes sure that creation has finished before the block
            // closes the database, and shows that the completed file accepts rows.
            runTask(db->execute("INSERT INTO playlists (uid, kind) VALUES ('a', 'xtream')"));
        }
        expectGoldenSchema(path);
        RawSqlite raw(path);
        EXPECT_EQ(raw.one("PRAGMA user_version"), "1") << made;
        EXPECT_EQ(raw.one("SELECT uid FROM playlists"), "a");
    }
}

TEST(CatalogSchema, ExistingFileIsOpenedWithoutCreatingAnything)
{
    TempDir dir;
    const QString path = dir.file("torvel.sqlite");
    {
        auto db = CatalogDatabase::open(path);
        runTask(db->execute("INSERT INTO playlists (uid, kind) VALUES ('a', 'xtream')"));
    }
    // The schema is read between the two openings, so the comparison at the end covers only what
    // the second opening did.
    const QStringList first = schemaLines(path);
    {
        auto db = CatalogDatabase::open(path);
        // Foreign key enforcement is not stored in the file and must be turned on again by each
        // connection, whereas WAL mode is stored and survives closing.
        EXPECT_EQ(pragma(*db, "foreign_keys"), "1");
        EXPECT_EQ(pragma(*db, "journal_mode"), "wal");
        const auto rows = runTask(db->select<PlaylistRow>("SELECT * FROM playlists"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].uid, "a");
    }
    EXPECT_EQ(schemaLines(path), first);
}

TEST(CatalogSchema, FolderIsCreatedAndUnusablePathFailsTyped)
{
    TempDir dir;
    // Neither a nor b exists yet, so two folder levels have to be made.
    const QString nested = dir.file("a/b/torvel.sqlite");
    {
        auto db = CatalogDatabase::open(nested);
        runTask(db->execute("SELECT 1"));
    }
    EXPECT_TRUE(QFile::exists(nested));

    // A plain file where the folder should be.
    QFile blocker(dir.file("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The capture has to start before the database is opened, otherwise the failure could be
    // logged before anyone listens.
    ScopedLogCapture log;
    auto db = CatalogDatabase::open(dir.file("blocked/torvel.sqlite"));
    try {
        runTask(db->execute("SELECT 1"));
        ADD_FAILURE() << "opened below a file";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.kind(), DatabaseErrorKind::open);
    }
    // The failure is logged once, although it is also thrown to the caller. The size is asserted
    // because the next check reads the first line.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("[db] opening the catalog database failed: "))
        << log.lines()[0].toStdString();
}

// SQLite's temporary directory is one global for the process and should not change while
// connections are in use. Both databases must be ready before the count is read, or the second one
// might not have reached that point.
TEST(CatalogSchema, TemporaryDirectoryIsSetOncePerProcess)
{
    TempDatabase a;
    TempDatabase b;
    a.ready();
    b.ready();
    EXPECT_EQ(sqliteTemporaryDirectoryAssignments(), 1);
}

TEST(CatalogSchema, ConstraintsRefuseBadRows)
{
    TempDatabase t;
    auto &db = *t.db;
    runTask(db.execute("INSERT INTO playlists (uid, kind) VALUES ('p1', 'xtream')"));
    struct Case {
        const char *what;
        const char *sql;
        int code;
    };
    // The codes are SQLite's extended ones, which name the constraint that refused the row. The
    // plain constraint code would not tell a broken CHECK from a duplicate.
    const Case cases[] = {
        {"same uid", "INSERT INTO playlists (uid, kind) VALUES ('p1', 'm3u_url')", SQLITE_CONSTRAINT_UNIQUE},
        {"boolean 2", "INSERT INTO playlists (uid, kind, is_active) VALUES ('p2', 'xtream', 2)",
         SQLITE_CONSTRAINT_CHECK},
        {"boolean 2 on update", "UPDATE playlists SET auth_blocked = 2", SQLITE_CONSTRAINT_CHECK},
        {"missing playlist", "INSERT INTO playlist_sections (playlist_id, section) VALUES (99, 'live')",
         SQLITE_CONSTRAINT_FOREIGNKEY},
        {"same channel key and gen", "INSERT INTO channels (playlist_id, \"key\", url, gen) VALUES (1, 'x:1', 'u', 3)",
         SQLITE_CONSTRAINT_UNIQUE},
        {"same favorite", "INSERT INTO favorites (playlist_id, type, item_key, added_at) VALUES (1, 'live', 'x:1', 5)",
         SQLITE_CONSTRAINT_UNIQUE},
        {"movie drm 2", "INSERT INTO movies (playlist_id, \"key\", gen, drm) VALUES (1, 'x:9', 1, 2)",
         SQLITE_CONSTRAINT_CHECK},
    };
    // These rows are what the duplicate cases collide with. The same key is accepted for
    // generations 3 and 4 because the unique index covers playlist, generation and key together.
    // Playlist 1 is the row inserted above, the first in a new file.
    runTask(db.execute("INSERT INTO channels (playlist_id, \"key\", url, gen) VALUES (1, 'x:1', 'u', 3)"));
    runTask(db.execute("INSERT INTO channels (playlist_id, \"key\", url, gen) VALUES (1, 'x:1', 'u', 4)"));
    runTask(db.execute("INSERT INTO favorites (playlist_id, type, item_key, added_at) VALUES (1, 'live', 'x:1', 5)"));
    // A refused statement changes nothing, so the cases do not affect one another. The count of
    // two channels at the end confirms this for that table.
    for (const Case &c : cases) {
        try {
            runTask(db.execute(QString::fromLatin1(c.sql)));
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.kind(), DatabaseErrorKind::sql) << c.what;
            EXPECT_EQ(e.sqliteCode(), c.code) << c.what << ": " << e.what();
        }
    }
    // With its conflict target named, the repeated favorite updates instead.
    runTask(db.execute(
        "INSERT INTO favorites (playlist_id, type, item_key, name, added_at) VALUES (1, 'live', 'x:1', 'n', 9) "
        "ON CONFLICT(playlist_id, type, item_key) DO UPDATE SET name = excluded.name"));
    RawSqlite raw(t.path);
    // Only name is in the SET list, so the row takes the new name n but keeps its first added_at:
    // 5, not the 9 of the second insert.
    EXPECT_EQ(raw.one("SELECT name || '|' || added_at FROM favorites"), "n|5");
    EXPECT_EQ(raw.one("SELECT count(*) FROM channels"), "2");
}

TEST(CatalogSchema, DefaultsOfAPlaylistInsertedWithItsRequiredValues)
{
    TempDatabase t;
    const qint64 id = runTask(t.db->insert(PlaylistsCompanion::insert({.uid = "u1", .kind = "xtream"})));
    const auto row = runTask(t.db->select<PlaylistRow>("SELECT * FROM playlists WHERE id = ?", {id})).at(0);
    // Nullable columns such as base_url are not named here. They keep the member defaults of the
    // struct, which the row read back has to equal.
    const PlaylistRow expected{.id = id,
                               .uid = "u1",
                               .kind = "xtream",
                               .name = "",
                               .epgUrls = "[]",
                               .headerEpgUrls = "[]",
                               .allowBadCert = false,
                               .liveFormat = "ts",
                               .catchupCorrectionH = 0.0,
                               .catchupStyle = "path",
                               .encoding = "utf8",
                               .sort = 0,
                               .isActive = false,
                               .authBlocked = false};
    EXPECT_EQ(row, expected) << row.toString().toStdString();
}

TEST(CatalogSchema, FullTextFindsAccentedNamesAndSkipsRowsOfDeletedPlaylists)
{
    TempDatabase t;
    auto &db = *t.db;
    // The rebuild comes last because it fills the full-text index from the rows that are in
    // search_items at that moment.
    runTask(db.transaction([](SqlConnection &c) {
        c.execute("INSERT INTO playlists (uid, kind) VALUES ('a', 'xtream')");
        c.execute("INSERT INTO playlists (uid, kind) VALUES ('b', 'xtream')");
        c.execute(
            "INSERT INTO search_items (playlist_id, type, item_id, name_fold) VALUES (1, 'movie', 10, 'amélie poulain')");
        c.execute("INSERT INTO search_items (playlist_id, type, item_id, name_fold) VALUES (2, 'movie', 11, 'amelie')");
        c.execute("INSERT INTO search_fts(search_fts) VALUES ('rebuild')");
    }));
    // The index is joined to its rows by rowid, and the playlist is filtered on the row. FTS5's
    // rank is lower for a better hit, so ascending order puts the best first, and the id settles
    // ties.
    const QString query =
        "SELECT s.id, s.playlist_id, s.type, s.item_id, s.category_id, s.name_fold FROM search_fts "
        "JOIN search_items s ON s.id = search_fts.rowid WHERE search_fts MATCH ? AND s.playlist_id = ? "
        "ORDER BY rank, s.id LIMIT ?";
    // The unaccented prefix has to find the accented stored name, which requires the tokenizer to
    // drop accents. The amelie of playlist 2 matches as well and is kept out only by the playlist
    // condition.
    auto hits = runTask(db.select<SearchItemRow>(query, {"amel*", 1, 10}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].nameFold, "amélie poulain");
    EXPECT_EQ(hits[0].categoryId, std::nullopt);

    // No rebuild follows the delete. The join still gives nothing, because an index entry whose
    // search_items row has gone with its playlist has nothing to join to.
    runTask(db.execute("DELETE FROM playlists WHERE id = 2"));
    EXPECT_TRUE(runTask(db.select<SearchItemRow>(query, {"amelie", 2, 10})).empty());
}
