// The database worker and its clients: statements, transactions and
// savepoints, typed failures, table-update announcements and watch streams
// across clients and threads.

#include "data/catalog_reads.h"
#include "support/db_support.h"
#include "support/file_mode.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <atomic>
#include <future>
#include <thread>

using namespace torvel;
using namespace torvel::test;

namespace {

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The table sets announced to a client, in order.
struct Announcements {
    explicit Announcements(CatalogDatabase &db)
    {
        QObject::connect(&db, &CatalogDatabase::tablesUpdated, &context, [this](TableSet s) { sets.push_back(s); });
    }
    QObject context;
    std::vector<TableSet> sets;
};

// Waits until every notification caused so far has reached this client: a
// notification is posted before the result of the job that caused it.
void settle(CatalogDatabase &db)
{
    runTask(db.execute("SELECT 1"));
    QCoreApplication::processEvents();
}

void seedPlaylistWithCatalog(CatalogDatabase &db)
{
    runTask(db.transaction([](SqlConnection &c) {
        c.execute("INSERT INTO playlists (id, uid, kind) VALUES (1, 'a', 'xtream')");
        c.execute("INSERT INTO playlists (id, uid, kind) VALUES (2, 'b', 'xtream')");
        c.execute("INSERT INTO categories (id, playlist_id, section, ext_id) VALUES (10, 1, 'movie', 'c10')");
        c.execute("INSERT INTO movies (playlist_id, \"key\", gen, category_id) VALUES (1, 'x:1', 1, 10)");
        c.execute("INSERT INTO favorites (playlist_id, type, item_key, added_at) VALUES (1, 'live', 'x:1', 1)");
        c.execute("INSERT INTO favorites (playlist_id, type, item_key, added_at) VALUES (2, 'live', 'x:2', 1)");
    }));
}

} // namespace

TEST(TableUpdates, ExpansionFollowsTheForeignKeys)
{
    using K = UpdateKind;
    struct Case {
        const char *what;
        TableUpdate update;
        QStringList tables;
    };
    const Case cases[] = {
        {"playlist delete",
         {TableId::playlists, K::remove},
         {"playlists", "playlist_sections", "categories", "channels", "channel_categories", "movies", "series",
          "seasons", "episodes", "epg_map", "favorites", "history", "parental_locks", "search_items"}},
        {"playlist of no kind",
         {TableId::playlists, std::nullopt},
         {"playlists", "playlist_sections", "categories", "channels", "channel_categories", "movies", "series",
          "seasons", "episodes", "epg_map", "favorites", "history", "parental_locks", "search_items"}},
        {"playlist update", {TableId::playlists, K::update}, {"playlists"}},
        {"playlist insert", {TableId::playlists, K::insert}, {"playlists"}},
        {"category delete", {TableId::categories, K::remove}, {"categories", "channel_categories", "movies", "series"}},
        {"guide source delete",
         {TableId::epgSources, K::remove},
         {"epg_sources", "epg_channels", "epg_programmes", "epg_map"}},
        {"channel delete", {TableId::channels, K::remove}, {"channels", "channel_categories"}},
        {"full-text", {TableId::searchFts, K::insert}, {"search_fts"}},
    };
    for (const Case &c : cases) {
        const auto expanded = expandTableUpdates({c.update});
        EXPECT_EQ(sorted(tablesOf(expanded).names()), sorted(c.tables)) << c.what;
        for (size_t i = 0; i < expanded.size(); ++i)
            for (size_t j = i + 1; j < expanded.size(); ++j)
                EXPECT_FALSE(expanded[i] == expanded[j]) << c.what << ": each update once";
    }
    // A category delete reaches movies as an update, the memberships as a delete.
    const auto cat = expandTableUpdates({{TableId::categories, K::remove}});
    EXPECT_NE(std::find(cat.begin(), cat.end(), TableUpdate{TableId::movies, K::update}), cat.end());
    EXPECT_NE(std::find(cat.begin(), cat.end(), TableUpdate{TableId::channelCategories, K::remove}), cat.end());
}

TEST(CatalogDatabase, WritesAnnounceTheirTablesWithCascades)
{
    TempDatabase t;
    auto &db = *t.db;
    seedPlaylistWithCatalog(db);
    settle(db);
    Announcements seen(db);
    const struct {
        const char *sql;
        QStringList tables;
    } cases[] = {
        {"UPDATE playlists SET name = 'n' WHERE id = 1", {"playlists"}},
        {"DELETE FROM categories WHERE id = 10", {"categories", "channel_categories", "movies", "series"}},
        {"DELETE FROM playlists WHERE id = 1",
         {"playlists", "playlist_sections", "categories", "channels", "channel_categories", "movies", "series",
          "seasons", "episodes", "epg_map", "favorites", "history", "parental_locks", "search_items"}},
        {"INSERT INTO favorites (playlist_id, type, item_key, added_at) VALUES (2, 'live', 'x:3', 1) "
         "ON CONFLICT(playlist_id, type, item_key) DO UPDATE SET name = excluded.name",
         {"favorites"}},
    };
    for (const auto &c : cases) {
        seen.sets.clear();
        runTask(db.execute(QString::fromLatin1(c.sql)));
        settle(db);
        ASSERT_EQ(seen.sets.size(), 1u) << c.sql;
        EXPECT_EQ(sorted(seen.sets[0].names()), sorted(c.tables)) << c.sql;
    }
    // A statement that changed nothing announces nothing.
    seen.sets.clear();
    runTask(db.execute("DELETE FROM playlists WHERE id = 99"));
    runTask(db.execute("SELECT * FROM favorites"));
    settle(db);
    EXPECT_TRUE(seen.sets.empty());
    RawSqlite raw(t.path);
    EXPECT_EQ(raw.one("SELECT count(*) FROM favorites WHERE playlist_id = 1"), "0");

    // Change counts are the statement's own rows, not its cascades.
    EXPECT_EQ(raw.one("SELECT count(*) FROM favorites WHERE playlist_id = 2"), "2");
    EXPECT_EQ(runTask(db.execute("DELETE FROM playlists WHERE id = 2")).changes, 1);
    EXPECT_EQ(runTask(db.execute("PRAGMA foreign_keys")).changes, 0);
    EXPECT_EQ(runTask(db.execute("SELECT count(*) FROM favorites")).changes, 0);
}

TEST(CatalogDatabase, TransactionsNestThroughSavepoints)
{
    TempDatabase t;
    auto &db = *t.db;
    Announcements seen(db);
    const auto count = [&] { return runTask(db.execute("SELECT count(*) FROM playlists")).rows.at(0).at(0).toInt(); };

    // An inner step that fails is rolled back alone; the outer one commits.
    runTask(db.transaction([](SqlConnection &c) {
        c.execute("INSERT INTO playlists (uid, kind) VALUES ('a', 'xtream')");
        try {
            c.transaction([](SqlConnection &inner) {
                inner.execute("INSERT INTO playlists (uid, kind) VALUES ('b', 'xtream')");
                inner.execute("INSERT INTO playlists (uid, kind) VALUES ('a', 'xtream')"); // repeats uid a
            });
        } catch (const DatabaseError &) {}
        EXPECT_TRUE(c.inTransaction());
        c.transaction(
            [](SqlConnection &inner) { inner.execute("INSERT INTO playlists (uid, kind) VALUES ('c', 'xtream')"); });
    }));
    EXPECT_EQ(count(), 2);

    // A failure in the outer body rolls everything back, inner steps included,
    // and reaches the caller typed.
    try {
        runTask(db.transaction([](SqlConnection &c) {
            c.transaction(
                [](SqlConnection &inner) { inner.execute("INSERT INTO playlists (uid, kind) VALUES ('d', 'x')"); });
            c.execute("INSERT INTO playlists (uid, kind) VALUES ('e', 'x')");
            throw DatabaseError(DatabaseErrorKind::argument, "gen: use SectionsDao.beginGeneration");
        }));
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.kind(), DatabaseErrorKind::argument);
    }
    EXPECT_EQ(count(), 2);

    // A transaction that returns a value; nothing of the rolled back one was announced.
    seen.sets.clear();
    const qint64 id = runTask(db.transaction(
        [](SqlConnection &c) { return c.insert(PlaylistsCompanion::insert({.uid = "f", .kind = "m3u_url"})); }));
    EXPECT_GT(id, 0);
    settle(db);
    ASSERT_EQ(seen.sets.size(), 1u);
    EXPECT_EQ(seen.sets[0].names(), QStringList{"playlists"});
    EXPECT_EQ(count(), 3);
}

TEST(CatalogDatabase, RolledBackWorkIsNotAnnounced)
{
    TempDatabase t;
    auto &db = *t.db;
    t.ready();
    Announcements seen(db);
    EXPECT_THROW(runTask(db.transaction([](SqlConnection &c) {
                     c.execute("INSERT INTO playlists (uid, kind) VALUES ('a', 'xtream')");
                     c.execute("INSERT INTO playlists (uid, kind) VALUES ('a', 'xtream')");
                 })),
                 DatabaseError);
    // An inner rollback drops only the inner step's tables.
    runTask(db.transaction([](SqlConnection &c) {
        c.execute("INSERT INTO settings (\"key\", value_json) VALUES ('k', '1')");
        try {
            c.transaction([](SqlConnection &inner) {
                inner.execute("INSERT INTO epg_sources (url) VALUES ('http://g')");
                throw std::runtime_error("stop");
            });
        } catch (const std::runtime_error &) {}
    }));
    settle(db);
    ASSERT_EQ(seen.sets.size(), 1u);
    EXPECT_EQ(seen.sets[0].names(), QStringList{"settings"});
}

TEST(CatalogDatabase, BadStatementsFailTypedAndLoseNothing)
{
    TempDatabase t;
    auto &db = *t.db;
    runTask(db.execute("INSERT INTO playlists (uid, kind) VALUES ('a', 'xtream')"));
    const struct {
        const char *what;
        std::function<void()> call;
        DatabaseErrorKind kind;
    } cases[] = {
        {"syntax", [&] { runTask(db.execute("SELEC nonsense")); }, DatabaseErrorKind::sql},
        {"two statements", [&] { runTask(db.execute("SELECT 1; DELETE FROM playlists")); },
         DatabaseErrorKind::argument},
        {"too few values", [&] { runTask(db.execute("SELECT * FROM playlists WHERE id = ?")); },
         DatabaseErrorKind::argument},
        {"too many values",
         [&] {
             runTask(db.execute("SELECT 1", {1, 2}));
         },
         DatabaseErrorKind::argument},
        {"unknown table", [&] { runTask(db.execute("SELECT * FROM nowhere")); }, DatabaseErrorKind::sql},
        {"upsert on no column",
         [&] {
             runOn(db, [](SqlConnection &c) {
                 return c.upsert(SettingsCompanion::insert({.key = "k", .valueJson = "1"}), {"nope"});
             });
         },
         DatabaseErrorKind::argument},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << " succeeded";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
        }
    }
    // Bound text is data, never SQL.
    const QString hostile = "a'); DROP TABLE playlists; --";
    runTask(db.execute("INSERT INTO playlists (uid, kind) VALUES (?, 'xtream')", {hostile}));
    const auto rows = runTask(db.select<PlaylistRow>("SELECT * FROM playlists ORDER BY id"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].uid, hostile);
    // A job that leaves a raw transaction open is rolled back, and the worker goes on.
    runOn(db, [](SqlConnection &c) {
        c.execute("BEGIN");
        c.execute("DELETE FROM playlists");
    });
    EXPECT_EQ(runTask(db.select<PlaylistRow>("SELECT * FROM playlists")).size(), 2u);
}

TEST(CatalogDatabase, WatchDeliversChangesAndSkipsEqualResults)
{
    TempDatabase t;
    auto &db = *t.db;
    seedPlaylistWithCatalog(db);
    std::atomic<int> runs{0};
    auto log =
        startCollecting(db.watch<std::vector<FavoriteRow>>(TableSet{TableId::favorites}, [&runs](SqlConnection &c) {
            ++runs;
            return c.select<FavoriteRow>("SELECT * FROM favorites WHERE playlist_id = ? ORDER BY added_at, id", {1});
        }));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    EXPECT_EQ(log->values[0].size(), 1u);

    // A write to another playlist's favorites re-runs the query but delivers nothing.
    runTask(db.execute("INSERT INTO favorites (playlist_id, type, item_key, added_at) VALUES (2, 'movie', 'x:9', 2)"));
    ASSERT_TRUE(waitUntil([&] { return runs == 2; }));
    settle(db);
    EXPECT_EQ(log->values.size(), 1u);

    // A write to an unwatched table does not re-run it.
    runTask(db.execute("INSERT INTO settings (\"key\", value_json) VALUES ('a', '1')"));
    settle(db);
    settle(db);
    EXPECT_EQ(runs, 2);

    // Renaming a playlist re-runs only watches of playlists.
    runTask(db.execute("UPDATE playlists SET name = 'x' WHERE id = 1"));
    settle(db);
    settle(db);
    EXPECT_EQ(runs, 2);

    // Deleting the playlist reaches favorites through the cascade.
    runTask(db.execute("DELETE FROM playlists WHERE id = 1"));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 2; }));
    EXPECT_TRUE(log->values[1].empty());
    EXPECT_FALSE(log->ended);

    db.close();
    ASSERT_TRUE(waitUntil([&] { return log->ended; }));
    EXPECT_FALSE(log->error);
    EXPECT_THROW(runTask(db.execute("SELECT 1")), DatabaseError);
}

TEST(CatalogDatabase, BurstFromAnotherClientCausesOneRunAndTheLatestState)
{
    TempDatabase t;
    auto &db = *t.db;
    runTask(db.execute("INSERT INTO playlists (id, uid, kind) VALUES (1, 'a', 'xtream')"));
    std::atomic<int> runs{0};
    const QString visible = "SELECT * FROM channels WHERE playlist_id = 1 AND gen = 1 ORDER BY id";
    auto log = startCollecting(db.watch<std::vector<ChannelRow>>(TableSet{TableId::channels}, [&](SqlConnection &c) {
        ++runs;
        return c.select<ChannelRow>(visible);
    }));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    EXPECT_TRUE(log->values[0].empty());
    const int before = runs;

    OtherThreadClient sync(db.worker());
    // A sync writing a pending generation: 40 notifications, no visible change.
    std::vector<QString> pending;
    for (int i = 0; i < 40; ++i)
        pending.push_back(
            QStringLiteral("INSERT INTO channels (playlist_id, \"key\", url, gen) VALUES (1, 'x:%1', 'u', 2)").arg(i));
    sync.executeAll(pending);
    ASSERT_TRUE(waitUntil([&] { return runs == before + 1; }));
    settle(db);
    settle(db);
    EXPECT_EQ(runs, before + 1) << "the queued burst caused one run";
    EXPECT_EQ(log->values.size(), 1u) << "an equal result is not delivered again";

    // A burst of visible writes: one run, whose result is the latest state.
    std::vector<QString> visibleWrites;
    for (int i = 0; i < 25; ++i)
        visibleWrites.push_back(
            QStringLiteral("INSERT INTO channels (playlist_id, \"key\", url, gen) VALUES (1, 'x:%1', 'u', 1)").arg(i));
    sync.executeAll(visibleWrites);
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 2; }));
    settle(db);
    EXPECT_EQ(runs, before + 2);
    EXPECT_EQ(log->values[1].size(), 25u);
    EXPECT_EQ(log->values[1].back().key, "x:24");
}

TEST(CatalogDatabase, SlowConsumerStillGetsTheLatestState)
{
    TempDatabase t;
    auto consume = [](CatalogDatabase *db) -> QCoro::Task<QStringList> {
        QStringList seen;
        auto gen = db->watchQuery(TableSet{TableId::settings}, "SELECT value_json FROM settings WHERE \"key\" = 'k'");
        auto it = co_await gen.begin();
        seen << QString::number((*it).rows.size());
        // Five writes while this consumer does not pull.
        for (int v = 1; v <= 5; ++v) {
            auto write = db->run([v](SqlConnection &c) {
                return c.upsert(SettingsCompanion::insert({.key = "k", .valueJson = QString::number(v)}), {"key"});
            });
            co_await std::move(write);
        }
        co_await ++it;
        seen << (*it).rows.at(0).at(0).toText();
        co_return seen;
    };
    EXPECT_EQ(runTask(consume(t.db.get())), QStringList({"0", "5"}));
}

TEST(CatalogDatabase, FailingWatchQueryEndsTheStreamWithTheError)
{
    TempDatabase t;
    auto log = startCollecting(t.db->watchQuery(TableSet{TableId::settings}, "SELECT * FROM missing_table"));
    ASSERT_TRUE(waitUntil([&] { return log->ended; }));
    ASSERT_TRUE(log->error);
    EXPECT_THROW(std::rethrow_exception(log->error), DatabaseError);
}

TEST(CatalogDatabase, ClientsShareOneWorkerAndEachClosesOnlyItself)
{
    TempDatabase t;
    auto &db = *t.db;
    t.ready();
    auto client = std::make_unique<CatalogDatabase>(db.worker());
    Announcements seen(db);
    runTask(client->execute("INSERT INTO settings (\"key\", value_json) VALUES ('a', '1')"));
    settle(db);
    ASSERT_EQ(seen.sets.size(), 1u) << "a write of one client reaches the others";
    auto log = startCollecting(client->watchQuery(TableSet{TableId::settings}, "SELECT count(*) FROM settings"));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    client->close();
    ASSERT_TRUE(waitUntil([&] { return log->ended; }));
    EXPECT_EQ(runTask(db.execute("SELECT count(*) FROM settings")).rows.at(0).at(0).toInt(), 1);
    client.reset();
    runTask(db.execute("INSERT INTO settings (\"key\", value_json) VALUES ('b', '1')"));
}

TEST(CatalogDatabase, SizeIsPageCountTimesPageSizeAndVacuumRuns)
{
    TempDatabase t;
    auto &db = *t.db;
    const qint64 size = runTask(db.databaseSizeBytes());
    const auto pages = runTask(db.execute("PRAGMA page_count")).rows.at(0).at(0).toInt();
    const auto pageSize = runTask(db.execute("PRAGMA page_size")).rows.at(0).at(0).toInt();
    EXPECT_EQ(size, pages * pageSize);
    EXPECT_GT(size, 0);
    runTask(db.incrementalVacuum());
}

TEST(CatalogDatabase, JobObserverSeesEachJobWithItsSlowestStatementUntilCleared)
{
    TempDatabase t;
    auto &db = *t.db;
    t.ready();
    std::mutex mutex;
    std::vector<DatabaseJobTrace> traces;
    db.worker()->setJobObserver([&](const DatabaseJobTrace &trace) {
        std::lock_guard lock(mutex);
        traces.push_back(trace);
    });
    const auto seen = [&] {
        std::lock_guard lock(mutex);
        return traces;
    };

    runTask(db.transaction([](SqlConnection &c) {
        c.execute("SELECT 1");
        c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                  "SELECT count(*) FROM n");
        c.execute("INSERT INTO playlists (uid, kind) VALUES ('a', 'xtream')");
    }));
    runTask(db.run([](SqlConnection &) {}));
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_TRUE(seen()[0].slowestSql.startsWith("WITH RECURSIVE")) << seen()[0].slowestSql.toStdString();
    EXPECT_GT(seen()[0].slowestTime.count(), 0);
    EXPECT_LE(seen()[0].start, seen()[0].end);
    EXPECT_LE(seen()[0].end, seen()[1].start);
    // A job that ran no statement names none.
    EXPECT_TRUE(seen()[1].slowestSql.isEmpty());

    db.worker()->setJobObserver({});
    runTask(db.execute("SELECT 1"));
    EXPECT_EQ(seen().size(), 2u);
}

namespace {

// A clock the test moves by hand, and a grouping that never commits on its
// own for idleness, so that only the rules under test end a shared transaction.
struct ManualGrouping {
    std::shared_ptr<std::atomic<qint64>> millis = std::make_shared<std::atomic<qint64>>(0);
    BatchGrouping grouping() const
    {
        return BatchGrouping{
            .work = std::chrono::milliseconds(250), .idle = std::chrono::hours(1), .clock = [m = millis] {
                return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m->load()));
            }};
    }
    void advance(qint64 ms) { *millis += ms; }
};

// A batch that writes one setting; `during` runs inside it.
QCoro::Task<void> batchInsert(CatalogDatabase &db, qint64 key, QString name, bool giveUp = false,
                              std::function<void()> during = {})
{
    auto task = db.run(
        [name, giveUp, during](SqlConnection &c) {
            c.transaction([&](SqlConnection &t) {
                t.execute("INSERT INTO settings (\"key\", value_json) VALUES (?, 'v')", {name});
                if (during)
                    during();
                if (giveUp) // what SQLite does by itself after a full disk or an I/O error
                    sqlite3_exec(t.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            });
        },
        JobGroup{JobGroupRole::batch, key});
    co_await std::move(task);
}

QCoro::Task<void> groupJob(CatalogDatabase &db, JobGroupRole role, qint64 key)
{
    auto task = db.run([](SqlConnection &c) { c.execute("SELECT 1"); }, JobGroup{role, key});
    co_await std::move(task);
}

QString committedSettings(const QString &path)
{
    RawSqlite raw(path);
    return raw.lines("SELECT \"key\" FROM settings WHERE value_json = 'v' ORDER BY \"key\"").join(',');
}

} // namespace

TEST(CatalogDatabase, BatchesShareATransactionUntilAnotherJobOrTheirShareOfWork)
{
    TempDatabase t;
    t.ready();
    ManualGrouping manual;
    t.db->worker()->setBatchGrouping(manual.grouping());
    Announcements seen(*t.db);

    runTask(batchInsert(*t.db, 1, "a"));
    runTask(batchInsert(*t.db, 2, "b"));
    EXPECT_EQ(committedSettings(t.path), "") << "batches wait for their shared commit";
    EXPECT_EQ(t.db->worker()->batchCommits(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.sets.empty()) << "their tables are announced at the commit";

    // Any other job commits them first and sees them committed.
    const bool inTransaction = runOn(*t.db, [](SqlConnection &c) { return c.holdsTransaction(); });
    EXPECT_FALSE(inTransaction);
    EXPECT_EQ(committedSettings(t.path), "a,b");
    EXPECT_EQ(t.db->worker()->batchCommits(), 1);
    settle(*t.db);
    ASSERT_FALSE(seen.sets.empty());
    EXPECT_TRUE(seen.sets[0].names().contains("settings"));

    // A transaction that has done its share of work commits after its batch.
    runTask(batchInsert(*t.db, 1, "c"));
    manual.advance(249);
    runTask(batchInsert(*t.db, 1, "d", false, [&] { manual.advance(1); }));
    runTask(batchInsert(*t.db, 1, "e")); // begins the next
    EXPECT_EQ(t.db->worker()->batchCommits(), 2);
    EXPECT_EQ(committedSettings(t.path), "a,b,c,d");
    // So does one whose share ran out while it waited for its next batch.
    manual.advance(250);
    runTask(batchInsert(*t.db, 1, "f"));
    EXPECT_EQ(committedSettings(t.path), "a,b,c,d,e");

    // Closing commits what is still open.
    t.db->close();
    EXPECT_EQ(committedSettings(t.path), "a,b,c,d,e,f");
}

TEST(CatalogDatabase, AScreenJobLetsTheBatchesQueuedBeforeItGoOnForAWhileThenCommitsThem)
{
    // While "a" holds the worker, b and c (queued before the screen's job)
    // and d (after it) wait. The screen's job lets b and c go first while it
    // has waited less than the hold; once the hold is over it goes next.
    struct Case {
        const char *name;
        qint64 advanceDuringB;
        std::vector<std::string> order;
        QString committedAtScreen;
    };
    const Case cases[] = {
        {"within the hold", 29, {"a", "b", "c", "screen", "d"}, "a,b,c"},
        {"the hold over", 30, {"a", "b", "screen", "c", "d"}, "a,b"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TempDatabase t;
        t.ready();
        ManualGrouping manual;
        BatchGrouping grouping = manual.grouping();
        grouping.hold = std::chrono::milliseconds(30);
        t.db->worker()->setBatchGrouping(grouping);
        auto order = std::make_shared<std::vector<std::string>>();
        std::promise<void> started, release;
        std::shared_future<void> released = release.get_future().share();
        const auto note = [order](std::string name) { return [order, name] { order->push_back(name); }; };

        QCoro::Task<void> a = batchInsert(*t.db, 1, "a", false, [&, released] {
            order->push_back("a");
            started.set_value();
            released.wait();
        });
        started.get_future().get();
        QCoro::Task<void> b = batchInsert(*t.db, 1, "b", false, [&, n = note("b")] {
            n();
            manual.advance(k.advanceDuringB);
        });
        QCoro::Task<void> c = batchInsert(*t.db, 1, "c", false, note("c"));
        QString committedAtScreen;
        const QString path = t.path;
        QCoro::Task<bool> screen = t.db->run([&, n = note("screen")](SqlConnection &conn) {
            n();
            committedAtScreen = committedSettings(path);
            return conn.holdsTransaction();
        });
        QCoro::Task<void> d = batchInsert(*t.db, 1, "d", false, note("d"));
        release.set_value();
        runTask(std::move(a));
        runTask(std::move(b));
        runTask(std::move(c));
        EXPECT_FALSE(runTask(std::move(screen))) << "it runs outside the shared transaction";
        runTask(std::move(d));
        EXPECT_EQ(*order, k.order);
        EXPECT_EQ(committedAtScreen, k.committedAtScreen) << "the batches before it are committed first";
        t.db->close();
        EXPECT_EQ(committedSettings(path), "a,b,c,d");
    }
}

TEST(CatalogDatabase, ALostSharedTransactionFailsItsKeysUntilSealedOrOpened)
{
    TempDatabase t;
    t.ready();
    ManualGrouping manual;
    t.db->worker()->setBatchGrouping(manual.grouping());
    const auto fails = [&](QCoro::Task<void> task) {
        try {
            runTask(std::move(task));
        } catch (const DatabaseError &e) {
            return e.kind() == DatabaseErrorKind::state;
        }
        return false;
    };

    runTask(batchInsert(*t.db, 1, "a"));
    runTask(batchInsert(*t.db, 2, "b"));
    EXPECT_ANY_THROW(runTask(batchInsert(*t.db, 2, "c", true)));
    EXPECT_EQ(committedSettings(t.path), "");
    EXPECT_TRUE(fails(batchInsert(*t.db, 1, "d"))) << "key 1 lost its batch a";
    EXPECT_TRUE(fails(batchInsert(*t.db, 2, "e")));
    runTask(batchInsert(*t.db, 3, "f")); // another key is not touched
    EXPECT_TRUE(fails(groupJob(*t.db, JobGroupRole::seal, 1))) << "its flip must not show a part";
    runTask(groupJob(*t.db, JobGroupRole::seal, 1)); // the loss was reported once
    runTask(batchInsert(*t.db, 1, "g"));
    runTask(groupJob(*t.db, JobGroupRole::open, 2)); // a new generation of key 2
    runTask(batchInsert(*t.db, 2, "h"));
    runTask(groupJob(*t.db, JobGroupRole::seal, 2));
    EXPECT_EQ(committedSettings(t.path), "f,g,h");
}

TEST(CatalogDatabase, BackgroundWorkRunsOnePartAtATimeBetweenJobs)
{
    TempDatabase t;
    t.ready();
    DatabaseWorker &worker = *t.db->worker();
    worker.setBackgroundEnabled(false);
    auto parts = std::make_shared<std::atomic<int>>(0);
    auto seenByJob = std::make_shared<std::atomic<int>>(-1);
    std::promise<void> jobRan;
    worker.postBackground([&worker, parts, seenByJob, &jobRan](SqlConnection &c) {
        c.execute("INSERT INTO settings (\"key\", value_json) VALUES (?, 'v')", {QString("part%1").arg(*parts)});
        if (++*parts == 2) // a job that comes meanwhile goes before the next part
            worker.post(DatabaseJob{[parts, seenByJob, &jobRan](SqlConnection &) -> std::function<void()> {
                                        *seenByJob = parts->load();
                                        jobRan.set_value();
                                        return {};
                                    },
                                    [](std::exception_ptr) {}});
        return *parts < 4;
    });
    EXPECT_TRUE(worker.hasBackgroundWork());
    runTask(t.db->execute("SELECT 1"));
    EXPECT_EQ(parts->load(), 0) << "held back";
    worker.setBackgroundEnabled(true);
    jobRan.get_future().get();
    EXPECT_EQ(seenByJob->load(), 2);
    finishBackgroundWork(*t.db);
    EXPECT_EQ(parts->load(), 4);
    EXPECT_FALSE(worker.hasBackgroundWork());
    EXPECT_EQ(committedSettings(t.path), "part0,part1,part2,part3");
}

TEST(CatalogDatabase, AJobThatDoesNotYieldGoesBeforeTheWaitingOnesThatDo)
{
    TempDatabase t;
    t.ready();
    DatabaseWorker &worker = *t.db->worker();
    auto order = std::make_shared<std::vector<std::string>>();
    auto done = std::make_shared<std::promise<void>>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const auto post = [&](std::string name, JobGroup group) {
        worker.post(DatabaseJob{[order, done, name, released](SqlConnection &) -> std::function<void()> {
                                    released.wait();
                                    order->push_back(name);
                                    if (name == "last")
                                        done->set_value();
                                    return {};
                                },
                                [](std::exception_ptr) {}, group});
    };
    // The first job holds the worker while the rest queue up behind it.
    post("running", {});
    post("batch", JobGroup{JobGroupRole::batch, 1});
    post("sync", kYieldingJob);
    post("seal", JobGroup{JobGroupRole::seal, 1});
    post("screen 1", {});
    post("screen 2", {});
    post("last", kYieldingJob);
    release.set_value();
    done->get_future().get();
    EXPECT_EQ(*order, (std::vector<std::string>{"running", "screen 1", "screen 2", "batch", "sync", "seal", "last"}));
}

TEST(CatalogDatabase, TheLogIsCopiedIntoTheFileBesideTheWriter)
{
    TempDatabase t;
    t.ready();
    // Enough rows to make the log pass its checkpoint length (16,384 pages).
    runOn(*t.db, [](SqlConnection &c) {
        c.execute("CREATE TABLE filler (x BLOB)");
        c.transaction([](SqlConnection &tx) {
            for (int i = 0; i < 17000; ++i)
                tx.execute("INSERT INTO filler VALUES (zeroblob(4000))");
        });
    });
    DatabaseWorker &worker = *t.db->worker();
    // The checkpoint runs on its own thread: wait for it, not for a time.
    for (int i = 0; i < 6000 && worker.checkpoints() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(worker.checkpoints(), 1);
    EXPECT_GT(QFileInfo(t.path).size(), 17000LL * 4000) << "the rows reached the file itself";
}

namespace {
// The length of a database file's write-ahead log file (0 while it has none).
qint64 logFileSize(const QString &databaseFile) { return QFileInfo(databaseFile + QStringLiteral("-wal")).size(); }
} // namespace

// The program closes the screens' reader, then the writer; only the last
// connection to close removes the log, and with it the old frames of what
// was deleted. A repository may still hold the reader's client then.
TEST(CatalogDatabase, ClosingTheReaderThenTheWriterRemovesTheLog)
{
    TempDatabase t;
    t.ready();
    std::shared_ptr<CatalogDatabase> reader = openCatalogReader(*t.db);
    const std::shared_ptr<CatalogDatabase> heldByARepository = reader;
    runTask(t.db->execute("INSERT INTO settings (\"key\", value_json) VALUES ('login', '\"someone\"')"));
    EXPECT_EQ(
        runTask(reader->execute("SELECT count(*) FROM settings WHERE \"key\" = 'login'")).rows.at(0).at(0).toInt(), 1);
    runTask(t.db->execute("DELETE FROM settings WHERE \"key\" = 'login'"));
    ASSERT_GT(logFileSize(t.path), 0) << "the frames are in the log";
    reader->close();
    t.db->close();
    EXPECT_FALSE(QFileInfo::exists(t.path + QStringLiteral("-wal")));
}

namespace {
// Commits a hundred rows of 3 kB, far past a log limit of 8 pages.
void writeALongLog(CatalogDatabase &db)
{
    db.worker()->setLogLimits(LogLimits{.checkpointPages = 8, .restartPages = 48});
    runOn(db, [](SqlConnection &c) {
        c.execute("CREATE TABLE filler (x BLOB)");
        c.transaction([](SqlConnection &tx) {
            for (int i = 0; i < 100; ++i)
                tx.execute("INSERT INTO filler VALUES (randomblob(3000))");
        });
    });
}
} // namespace

// The log file keeps its length while writes come one after another (it is
// written over from its start); once nothing is left to do, a log that grew
// long is copied into the file and its file cut to nothing, with every row
// still there.
TEST(CatalogDatabase, AnIdleWorkerCutsALongLogFileToNothing)
{
    TempDatabase t;
    t.ready();
    writeALongLog(*t.db);
    // The cut runs on the checkpoint thread once the worker waits for work:
    // wait for it, not for a time.
    for (int i = 0; i < 6000 && logFileSize(t.path) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(logFileSize(t.path), 0);
    EXPECT_EQ(runOn(*t.db, [](SqlConnection &c) { return c.scalar("SELECT COUNT(*) FROM filler").toInt(); }), 100);
    t.db->close();
    EXPECT_EQ(RawSqlite(t.path).one("SELECT COUNT(*) FROM filler"), "100");
}

// A pause between a sync's batches is no end of work: cutting the log then
// would hold every write back while the whole log is copied, and make the
// next commits grow its file again. The cut waits until nothing has come
// for the grouping's idle time (an hour here).
TEST(CatalogDatabase, AShortPauseLeavesTheLogFileItsLength)
{
    TempDatabase t;
    t.ready();
    ManualGrouping manual;
    t.db->worker()->setBatchGrouping(manual.grouping());
    writeALongLog(*t.db);
    const qint64 length = logFileSize(t.path);
    ASSERT_GT(length, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(logFileSize(t.path), length);
    runOn(*t.db, [](SqlConnection &c) { c.execute("INSERT INTO filler VALUES (1)"); });
    EXPECT_EQ(logFileSize(t.path), length) << "the next commit writes over the log from its start";
}

// A search begun on the reader right after a sync's last commit keeps its
// snapshot of the log while the idle worker cuts it, and a screen's write
// reads, then writes (a playlist switch) meanwhile. The log is never started
// afresh under the screen's open transaction: its write would find the log
// changed since its read and be refused as "database is locked". The cut
// waits for the reader without holding the writers back, and cuts the log
// once the reader has let it go.
TEST(CatalogDatabase, AScreenWriteGoesOnWhileTheIdleCutWaitsForAReader)
{
    TempDatabase t;
    t.ready();
    std::unique_ptr<CatalogDatabase> reader = openCatalogReader(*t.db);
    DatabaseWorker &worker = *t.db->worker();
    // The worker rests for an hour until the reader holds its snapshot.
    ManualGrouping manual;
    worker.setBatchGrouping(manual.grouping());
    writeALongLog(*t.db);
    for (int i = 0; i < 60'000 && worker.logRestarts() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(worker.logRestarts(), 1);
    worker.setLogLimits(LogLimits{.checkpointPages = 8, .restartPages = 1 << 20});
    runOn(*t.db, [](SqlConnection &c) { c.execute("INSERT INTO filler VALUES (randomblob(3000))"); });

    std::promise<void> reading, release;
    std::shared_future<void> released = release.get_future().share();
    reader->worker()->post(DatabaseJob{[&reading, released](SqlConnection &c) -> std::function<void()> {
                                           c.execute("BEGIN");
                                           c.scalar("SELECT COUNT(*) FROM filler");
                                           reading.set_value();
                                           released.wait();
                                           c.execute("COMMIT");
                                           return {};
                                       },
                                       [](std::exception_ptr) { ADD_FAILURE() << "the read failed"; }});
    reading.get_future().wait();
    BatchGrouping shortRest;
    shortRest.idle = std::chrono::milliseconds(1);
    worker.setBatchGrouping(shortRest);
    runOn(*t.db, [](SqlConnection &) {}); // the worker's rest starts afresh
    for (int i = 0; i < 60'000 && worker.logCutTries() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(worker.logCutTries(), 0);
    EXPECT_GT(logFileSize(t.path), 0) << "the reader holds the log";

    EXPECT_NO_THROW(runOn(*t.db, [&](SqlConnection &c) {
        c.transaction([&](SqlConnection &tx) {
            tx.scalar("SELECT COUNT(*) FROM settings");
            release.set_value();
            // Whatever the worker cuts, it cuts before or after this job.
            for (int i = 0; i < 2000 && logFileSize(t.path) > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_GT(logFileSize(t.path), 0) << "the log was cut under an open transaction";
            tx.execute("INSERT INTO settings (\"key\", value_json) VALUES ('volume', '40')");
        });
    }));
    for (int i = 0; i < 6000 && logFileSize(t.path) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(logFileSize(t.path), 0);
    reader->close();
    t.db->close();
    RawSqlite raw(t.path);
    EXPECT_EQ(raw.one("SELECT COUNT(*) FROM filler"), "101");
    EXPECT_EQ(raw.one("SELECT value_json FROM settings WHERE \"key\" = 'volume'"), "40");
}

TEST(CatalogDatabase, TheLogStaysShortWhileGroupedBatchesCommitBesideAReader)
{
    TempDatabase t;
    t.ready();
    DatabaseWorker &worker = *t.db->worker();
    constexpr int kRestartPages = 48;
    worker.setLogLimits(LogLimits{.checkpointPages = 8, .restartPages = kRestartPages});
    ManualGrouping manual;
    worker.setBatchGrouping(manual.grouping());
    runOn(*t.db, [](SqlConnection &c) { c.execute("CREATE TABLE filler (batch INTEGER, x BLOB)"); });
    // A commit leaves the log at most one group's frames past the limit; a
    // group here writes a few pages, so twice the limit is a safe bound. The
    // batches write thirty times that in all.
    const qint64 pageSize = RawSqlite(t.path).one("PRAGMA page_size").toLongLong();
    const qint64 bound = 32 + 2 * kRestartPages * (pageSize + 24);
    constexpr int kBatches = 1000, kRowsPerBatch = 4, kBatchesPerGroup = 5;

    // A reader at work all the time, one short snapshot after another, and a
    // watch on the log file's length beside it.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(t.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_busy_timeout(db, 10'000);
        while (!stop)
            if (sqlite3_exec(db, "BEGIN; SELECT COUNT(*), TOTAL(LENGTH(x)) FROM filler; COMMIT;", nullptr, nullptr,
                             nullptr) == SQLITE_OK)
                ++reads;
        sqlite3_close_v2(db);
    });
    std::atomic<qint64> watchedPeak{0};
    std::thread watch([&] {
        while (!stop) {
            watchedPeak = std::max(watchedPeak.load(), logFileSize(t.path));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    while (reads == 0)
        std::this_thread::yield();

    // The batches queue up at once, like a sync's; every group's last batch
    // posts a screen job, which must run before the next batch, whether the
    // log is being started afresh then or not.
    struct Run {
        std::vector<std::string> order; // worker thread only until done
        qint64 peakSeenByBatches = 0;
        std::promise<void> done;
    };
    auto run = std::make_shared<Run>();
    for (int b = 0; b < kBatches; ++b) {
        worker.post(DatabaseJob{
            [&worker, &manual, &t, run, b](SqlConnection &c) -> std::function<void()> {
                run->peakSeenByBatches = std::max(run->peakSeenByBatches, logFileSize(t.path));
                run->order.push_back("batch " + std::to_string(b));
                c.transaction([&](SqlConnection &tx) {
                    for (int r = 0; r < kRowsPerBatch; ++r)
                        tx.execute("INSERT INTO filler VALUES (?, randomblob(1500))", {b});
                });
                manual.advance(250 / kBatchesPerGroup); // the group commits after its last batch
                if (b % kBatchesPerGroup == kBatchesPerGroup - 1)
                    worker.post(DatabaseJob{[run, b](SqlConnection &s) -> std::function<void()> {
                                                s.execute("INSERT INTO settings (\"key\", value_json) VALUES (?, 'v')",
                                                          {QString::number(b)});
                                                run->order.push_back("screen " + std::to_string(b));
                                                return {};
                                            },
                                            [](std::exception_ptr) { ADD_FAILURE() << "the screen job failed"; }});
                if (b == kBatches - 1)
                    run->done.set_value();
                return {};
            },
            [](std::exception_ptr) { ADD_FAILURE() << "a batch failed"; }, JobGroup{JobGroupRole::batch, 1}});
    }
    run->done.get_future().get();
    const qint64 filler =
        runOn(*t.db, [](SqlConnection &c) { return c.scalar("SELECT COUNT(*) FROM filler").toInt(); });
    stop = true;
    reader.join();
    watch.join();

    EXPECT_LE(run->peakSeenByBatches, bound);
    EXPECT_LE(watchedPeak.load(), bound);
    EXPECT_GE(worker.logRestarts(), 5);
    EXPECT_EQ(filler, kBatches * kRowsPerBatch);
    int screenJobs = 0;
    for (size_t i = 0; i < run->order.size(); ++i)
        if (run->order[i].starts_with("screen ")) {
            ++screenJobs;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(run->order[i].substr(7), run->order[i - 1].substr(6)) << "it ran right after its batch";
        }
    EXPECT_EQ(screenJobs, kBatches / kBatchesPerGroup);

    // Nothing was lost on the way into the file.
    t.db->close();
    RawSqlite raw(t.path);
    EXPECT_EQ(raw.one("SELECT COUNT(*), COUNT(DISTINCT batch) FROM filler"),
              QString("%1|%2").arg(kBatches * kRowsPerBatch).arg(kBatches));
    EXPECT_EQ(raw.one("SELECT COUNT(*) FROM settings WHERE value_json = 'v'"), QString::number(screenJobs));
}

namespace {
// Awaits one job of `db`; `marker` lives in the frame and goes with it.
QCoro::Task<void> awaitOneJobOf(CatalogDatabase &db, std::shared_ptr<int> marker,
                                std::shared_ptr<std::optional<DatabaseErrorKind>> failure)
{
    try {
        auto task = db.execute(QStringLiteral("SELECT 1"));
        co_await task;
    } catch (const DatabaseError &e) {
        *failure = e.kind();
    }
    *marker = 1;
}
} // namespace

// A client that goes away, closed first or not, with its watches waiting for
// a change, their wake-up queued or their run still on a busy worker, leaves
// no coroutine suspended: each stream ends, each job's waiter fails closed,
// and their frames (which hold the logs) are gone at once, without an event
// loop turn.
TEST(CatalogDatabase, AClientThatGoesAwayResumesEveryWaiterItHeld)
{
    enum class Ending { destroy, closeThenDestroy };
    const struct {
        const char *name;
        bool ownWorker;
        bool workerBusy; // the watch's first run and the job wait behind a held job
        Ending ending;
    } cases[] = {
        {"owning, waiting for a change, destroyed", true, false, Ending::destroy},
        {"owning, closed, its wake-up queued, destroyed", true, false, Ending::closeThenDestroy},
        {"sharing, waiting for a change, closed then destroyed", false, false, Ending::closeThenDestroy},
        {"sharing, its run on a busy worker, destroyed", false, true, Ending::destroy},
        {"sharing, its run on a busy worker, closed then destroyed", false, true, Ending::closeThenDestroy},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase t;
        t.ready();
        std::unique_ptr<CatalogDatabase> owned =
            c.ownWorker ? std::move(t.db) : std::make_unique<CatalogDatabase>(t.db->worker());
        CatalogDatabase *client = owned.get();
        std::promise<void> release;
        std::optional<QCoro::Task<int>> held;
        if (c.workerBusy) {
            auto gate = release.get_future().share();
            held.emplace(t.db->run([gate](SqlConnection &) {
                gate.wait();
                return 1;
            }));
        }
        auto log = startCollecting(client->watchQuery(TableSet{TableId::settings}, "SELECT count(*) FROM settings"));
        auto marker = std::make_shared<int>(0);
        auto failure = std::make_shared<std::optional<DatabaseErrorKind>>();
        awaitOneJobOf(*client, marker, failure);
        if (!c.workerBusy) {
            ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1 && *marker == 1; }));
            ASSERT_TRUE(waitUntil([&] { return client->watchesSettled(); }));
        }
        EXPECT_GT(log.use_count(), 1) << "the stream's consumer is suspended";
        if (c.ending == Ending::closeThenDestroy)
            client->close();
        owned.reset();
        EXPECT_TRUE(log->ended);
        EXPECT_FALSE(log->error) << "a closing ends the stream, it does not fail it";
        EXPECT_EQ(log.use_count(), 1) << "the consumer's frame is gone";
        EXPECT_EQ(*marker, 1);
        EXPECT_EQ(marker.use_count(), 1) << "the job's waiter is gone";
        if (c.workerBusy) {
            EXPECT_EQ(*failure, DatabaseErrorKind::closed);
            release.set_value();
            EXPECT_EQ(runTask(std::move(*held)), 1) << "the worker goes on for its other clients";
        } else {
            EXPECT_EQ(*failure, std::nullopt);
        }
        if (t.db) {
            EXPECT_EQ(runTask(t.db->execute("SELECT count(*) FROM settings")).rows.at(0).at(0).toInt(), 0);
        }
    }
}

TEST(CatalogDatabase, AnInterruptibleJobIsCutOffByAScreenJobPostedWhileItRuns)
{
    struct Case {
        const char *name;
        JobGroup running;
        JobGroup posted;
        bool cut;
    };
    const Case cases[] = {
        {"interruptible, a screen's job comes", kInterruptibleJob, {}, true},
        {"interruptible, another sync job comes", kInterruptibleJob, kYieldingJob, false},
        {"yielding only, a screen's job comes", kYieldingJob, {}, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TempDatabase t;
        t.ready();
        runTask(t.db->execute("CREATE TABLE n (i INTEGER)"));
        DatabaseWorker &worker = *t.db->worker();
        auto order = std::make_shared<std::vector<std::string>>();
        const int code = runTask(t.db->run(
            [&worker, order, posted = k.posted](SqlConnection &c) {
                worker.post(DatabaseJob{[order](SqlConnection &) -> std::function<void()> {
                                            order->push_back("posted");
                                            return {};
                                        },
                                        [](std::exception_ptr) {}, posted});
                try {
                    c.transaction([](SqlConnection &tx) {
                        tx.execute("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 200000) "
                                   "INSERT INTO n SELECT i FROM k");
                    });
                } catch (const DatabaseError &e) {
                    order->push_back("running cut");
                    return e.sqliteCode();
                }
                order->push_back("running done");
                return 0;
            },
            k.running));
        runTask(t.db->run([](SqlConnection &) {}, kYieldingJob)); // after the posted one
        EXPECT_EQ(code, k.cut ? SQLITE_INTERRUPT : 0);
        EXPECT_EQ(*order, (std::vector<std::string>{k.cut ? "running cut" : "running done", "posted"}));
        EXPECT_EQ(runOn(*t.db, [](SqlConnection &c) { return c.scalar("SELECT COUNT(*) FROM n").toInt(); }),
                  k.cut ? 0 : 200000)
            << "a cut job's transaction is rolled back whole";
        // The connection is whole again: the same statement goes through
        // when nothing waits.
        runTask(t.db->run(
            [](SqlConnection &c) { c.execute("INSERT INTO n SELECT i FROM (SELECT 1 AS i UNION ALL SELECT 2)"); },
            kInterruptibleJob));
        EXPECT_EQ(runOn(*t.db, [](SqlConnection &c) { return c.scalar("SELECT COUNT(*) FROM n").toInt(); }),
                  (k.cut ? 0 : 200000) + 2);
    }
}

// The catalog holds the user's history and logins: the file, its log and
// its shared memory are the user's alone whatever the umask, on a new file
// as on one an earlier version left readable by everyone.
TEST(CatalogDatabase, TheFileItsLogAndItsSharedMemoryAreTheUsersAlone)
{
    ScopedUmask umask(022);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an existing file" : "a new file");
        TempDir dir;
        const QString folder = dir.file(QStringLiteral("Torvel Player"));
        const QString path = folder + QStringLiteral("/torvel.sqlite");
        if (existing) {
            {
                auto first = CatalogDatabase::open(path);
                runTask(first->execute(QStringLiteral("CREATE TABLE kept (x)")));
                first->close();
            }
            ::chmod(QFile::encodeName(folder).constData(), 0755);
            ::chmod(QFile::encodeName(path).constData(), 0644);
        }
        auto db = CatalogDatabase::open(path);
        runTask(db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS kept (x)")));
        runTask(db->execute(QStringLiteral("INSERT INTO kept VALUES (1)")));
        ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
        ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-shm")));
        EXPECT_EQ(modeOf(folder), mode_t(0700));
        for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
            EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
        db->close();
    }
}
