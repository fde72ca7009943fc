// The playlist store on a real database file: order, section rows with every
// insert, the one-active rule and its watch, removal handing the flag on, and
// the allowed connection count.

#include "sources/playlists_dao.h"

#include "data/database_providers.h"
#include "sources/playlist_providers.h"

#include "data/support/db_support.h"

#include <QSignalSpy>

using namespace torvel;
using namespace torvel::test;

namespace {

Playlist playlist(const char *uid, qint64 sort, PlaylistKind kind = PlaylistKind::m3uUrl)
{
    Playlist p;
    p.uid = uid;
    p.kind = kind;
    p.name = QString("P ") + uid;
    p.sort = sort;
    if (kind == PlaylistKind::m3uUrl)
        p.m3uUrl = QString("http://host/") + uid + ".m3u";
    return p;
}

// Member order matters: db refers into t and dao is built on db, so t must come first. Each test
// gets a new fixture and therefore its own database.
struct Store : ::testing::Test {
    TempDatabase t;
    CatalogDatabase &db = *t.db;
    PlaylistsDao dao{db};

    // An error inside the insert comes out of runTask as an exception, which the failed-insert
    // test relies on.
    qint64 add(Playlist p) { return runTask(dao.insertPlaylist(std::move(p))); }
    // Keeps the order listPlaylists returned and does no sorting of its own, so comparing the
    // result checks the store's order.
    QList<qint64> ids()
    {
        QList<qint64> out;
        for (const Playlist &p : runTask(dao.listPlaylists()))
            out << p.id;
        return out;
    }
    // Active flags in id order, e.g. "0 1 0".
    QString flags()
    {
        // The inner SELECT fixes the row order before the flags are joined. group_concat over no
        // rows is NULL, and coalesce turns that into an empty text, so an empty table compares
        // equal to "".
        const SqlResult r = runTask(db.execute("SELECT coalesce(group_concat(is_active, ' '), '') FROM (SELECT "
                                               "is_active FROM playlists ORDER BY id)"));
        return r.rows.front().at(0).debugText();
    }
    qint64 scalar(const QString &sql, SqlArgs args = {})
    {
        // Both arguments are captured by copy, so the query does not depend on the caller's
        // objects.
        return runOn(db, [sql, args](SqlConnection &c) { return c.scalar(sql, args).toInt(); });
    }
    // Lets queued deliveries (watch values, table signals) arrive.
    void settle()
    {
        // Each round waits for a database call and then handles the events that are pending. The
        // second round is for work that the first round's deliveries set going, such as a watch
        // that queries again.
        runTask(db.execute("SELECT 1"));
        QCoreApplication::processEvents();
        runTask(db.execute("SELECT 1"));
        QCoreApplication::processEvents();
    }
};

TEST_F(Store, ListsBySortThenIdAndInsertsWithSections)
{
    const qint64 a = add(playlist("a", 0));
    const qint64 b = add(playlist("b", 1));
    const qint64 c = add(playlist("c", 0));
    const qint64 d = add(playlist("d", -1));
    // d comes first with sort -1, a and c share sort 0 and fall back to the lower id, and b with
    // sort 1 is last.
    EXPECT_EQ(ids(), (QList<qint64>{d, a, c, b}));
    for (qint64 id : {a, b, c, d}) {
        const SqlResult r = runTask(db.execute(
            "SELECT group_concat(section, ' ') FROM (SELECT section FROM playlist_sections WHERE playlist_id = ? "
            "ORDER BY rowid)",
            {id}));
        EXPECT_EQ(r.rows.front().at(0).debugText(), "live movie series");
    }
    const auto got = runTask(dao.getPlaylist(b));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->uid, "b");
    EXPECT_EQ(got->m3uUrl, "http://host/b.m3u");
    EXPECT_FALSE(runTask(dao.getPlaylist(999)));
}

TEST_F(Store, AFailedInsertWritesNothing)
{
    add(playlist("same", 0));
    // The two playlists differ in sort but share the uid, so the uid is what clashes.
    EXPECT_THROW(add(playlist("same", 1)), DatabaseError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM playlists"), 1);
    // The three rows are the first playlist's sections. Six would mean that the failed insert had
    // kept its own.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM playlist_sections"), 3);
}

TEST_F(Store, UpdatesAndSingleColumnWrites)
{
    Playlist p = playlist("a", 0);
    // Takes over the id the insert returned, so that the update finds the row and the whole-value
    // comparison below can hold.
    p.id = add(p);
    p.name = "Renamed";
    p.sort = 4;
    EXPECT_TRUE(runTask(dao.updatePlaylist(p)));
    EXPECT_EQ(runTask(dao.getPlaylist(p.id)), p);
    // An update of an id that has no row reports false and does not insert one.
    Playlist gone = p;
    gone.id = 77;
    EXPECT_FALSE(runTask(dao.updatePlaylist(gone)));

    // The value ends in 123456 microseconds, so rounding to milliseconds or seconds on the way to
    // the file would show.
    const UtcMicros when = UtcMicros(std::chrono::microseconds(1'700'000'000'123'456));
    // The single-column writes return the number of rows changed: 1 for a stored playlist, 0 for
    // an unknown id such as 77.
    EXPECT_EQ(runTask(dao.setLastEpgSync(p.id, when)), 1);
    EXPECT_EQ(runTask(dao.getPlaylist(p.id))->lastEpgSync, when);
    EXPECT_EQ(runTask(dao.setLastEpgSync(p.id, std::nullopt)), 1);
    EXPECT_FALSE(runTask(dao.getPlaylist(p.id))->lastEpgSync);
    EXPECT_EQ(runTask(dao.markAuthBlocked(p.id)), 1);
    EXPECT_TRUE(runTask(dao.getPlaylist(p.id))->authBlocked);
    EXPECT_EQ(runTask(dao.markAuthBlocked(77)), 0);
}

TEST_F(Store, OneActivePlaylistAndItsWatch)
{
    const qint64 a = add(playlist("a", 0));
    const qint64 b = add(playlist("b", 0));
    const qint64 c = add(playlist("c", 0));
    // Plain SQL goes around the dao to make a state with two active rows, "1 0 1". The watch
    // starts only afterwards, so its first value has to choose between a and c.
    runTask(db.execute("UPDATE playlists SET is_active = 1 WHERE id <> ?", {b}));
    auto log = startCollecting(dao.watchActivePlaylistId());
    settle();
    // Two rows marked active from outside: the lower id.
    EXPECT_EQ(log->values, (std::vector<std::optional<qint64>>{a}));

    runTask(dao.setActivePlaylist(b));
    // Both earlier flags are gone, not just the one the watch had reported.
    EXPECT_EQ(flags(), "0 1 0");
    settle();
    EXPECT_EQ(log->values, (std::vector<std::optional<qint64>>{a, b}));

    // An unknown id changes no row and announces nothing.
    QSignalSpy announced(&db, &CatalogDatabase::tablesUpdated);
    runTask(dao.setActivePlaylist(999));
    settle();
    // b must keep its flag. Clearing the old flag without first knowing that the new id exists
    // would leave "0 0 0".
    EXPECT_EQ(flags(), "0 1 0");
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(log->values.size(), 2u);

    // Setting the active one again re-runs the watch but emits nothing new.
    runTask(dao.setActivePlaylist(b));
    settle();
    EXPECT_EQ(log->values.size(), 2u);
    (void)c;
}

TEST_F(Store, RemovingHandsTheActiveFlagOnInListOrder)
{
    // In "then by id", rows 1 and 3 remain with equal sorts, so the lower id gets the flag: "1 0".
    // In "inactive removed", the active third row stays and nothing moves: "0 1". In "none
    // active", the remaining row is not promoted, because there was no flag to hand on.
    struct Case {
        const char *name;
        std::vector<qint64> sorts; // one playlist per entry, ids 1, 2, ...
        qint64 active;             // index of the active one, -1 for none
        qint64 removed;            // index to remove
        const char *flagsAfter;    // of the remaining rows in id order
    } cases[] = {
        // Playlists 4 (sort 0) and 2 (sort 1) remain: 4 becomes active.
        {"by sort", {5, 1, 9, 0}, 0, 0, "0 0 1"},     {"then by id", {0, 0, 0}, 1, 1, "1 0"},
        {"inactive removed", {0, 0, 0}, 2, 0, "0 1"}, {"the only one", {0}, 0, 0, ""},
        {"none active", {0, 0}, -1, 1, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The uids p0, p1 and so on repeat in every case, and a leftover row would make the insert
        // fail as a duplicate.
        runTask(db.execute("DELETE FROM playlists"));
        // Maps an index in the case to the real row id, so the cases do not depend on where the
        // ids start after the delete.
        std::vector<qint64> made;
        for (size_t i = 0; i < c.sorts.size(); ++i)
            made.push_back(add(playlist(QString("p%1").arg(i).toUtf8().constData(), c.sorts[i])));
        if (c.active >= 0)
            runTask(dao.setActivePlaylist(made[c.active]));
        const auto removed = runTask(dao.removePlaylistRecord(made[c.removed]));
        ASSERT_TRUE(removed);
        EXPECT_EQ(removed->id, made[c.removed]);
        // The returned record shows the playlist as it was before removal, including its active
        // flag.
        EXPECT_EQ(removed->isActive, c.active == c.removed);
        EXPECT_EQ(flags(), c.flagsAfter);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM playlist_sections WHERE playlist_id = ?", {made[c.removed]}), 0);
    }
    // The last case leaves one inactive row, so an unknown id must neither remove it nor make it
    // active.
    const QString before = flags();
    EXPECT_FALSE(runTask(dao.removePlaylistRecord(12345)));
    EXPECT_EQ(flags(), before);
}

TEST_F(Store, RemovingTheOnlyActivePlaylistStreamsNone)
{
    const qint64 a = add(playlist("a", 0));
    runTask(dao.setActivePlaylist(a));
    // The watch starts while a is active, so the log holds a first. Losing the last playlist must
    // then arrive as an empty value, not as silence.
    auto log = startCollecting(dao.watchActivePlaylistId());
    settle();
    runTask(dao.removePlaylistRecord(a));
    settle();
    EXPECT_EQ(log->values, (std::vector<std::optional<qint64>>{a, std::nullopt}));
}

TEST_F(Store, ActivePlaylistIdFollowsTheStore)
{
    const qint64 a = add(playlist("a", 0));
    const qint64 b = add(playlist("b", 1));
    // The container's entry over this database.
    ProviderContainer container(
        {catalogDatabaseProvider().overrideWithValue(std::shared_ptr<CatalogDatabase>(&db, [](CatalogDatabase *) {}))});
    ActivePlaylistId &active = *container.read(activePlaylistIdProvider());
    QSignalSpy changes(&active, &ActivePlaylistId::idChanged);
    settle();
    // known() is true while value() is empty: the store has answered, and the answer is that
    // nothing is active.
    EXPECT_TRUE(active.known());
    EXPECT_FALSE(active.value());
    EXPECT_TRUE(active.property("id").isNull());

    runTask(dao.setActivePlaylist(b));
    settle();
    EXPECT_EQ(active.value(), b);
    EXPECT_EQ(active.property("id").toLongLong(), b);
    // Only a remains, so it inherits the flag. The change goes straight from b to a; an empty
    // value in between would raise the count below to four.
    runTask(dao.removePlaylistRecord(b));
    settle();
    EXPECT_EQ(active.value(), a);
    EXPECT_EQ(changes.count(), 3); // none, b, a
}

TEST_F(Store, MaxConnectionsOfTheAccount)
{
    Playlist x = playlist("x", 0, PlaylistKind::xtream);
    x.baseUrl = "http://host:8080";
    x.username = "bob";
    x.account = AccountInfo{.maxConnections = 3};
    const qint64 xtream = add(x);
    Playlist noCount = playlist("y", 0, PlaylistKind::xtream);
    // Account details without a count, as opposed to the m3u playlist below, which has no account
    // at all. Both read as no limit known, and so does an id without a row.
    noCount.account = AccountInfo{};
    const qint64 withoutCount = add(noCount);
    const qint64 m3u = add(playlist("m", 0));
    EXPECT_EQ(runTask(maxConnectionsOf(dao, xtream)), 3);
    EXPECT_EQ(runTask(maxConnectionsOf(dao, withoutCount)), std::nullopt);
    EXPECT_EQ(runTask(maxConnectionsOf(dao, m3u)), std::nullopt);
    EXPECT_EQ(runTask(maxConnectionsOf(dao, 404)), std::nullopt);
    // Closing comes last because no later read on this database could succeed.
    db.close();
    EXPECT_EQ(runTask(maxConnectionsOf(dao, xtream)), std::nullopt); // a failed read reads as none
}

TEST_F(Store, SecretsOfAPlaylistForItsPlayback)
{
    Playlist x = playlist("x", 0, PlaylistKind::xtream);
    x.baseUrl = "http://host:8080";
    x.username = "alice";
    const qint64 xtream = add(x);
    Playlist ref = x;
    ref.uid = "r";
    // The stored reference wins over the key made from the uid: this playlist reads "vault:r",
    // while x without a reference reads "pw:x".
    ref.passwordRef = "vault:r";
    const qint64 withRef = add(ref);
    Playlist m = playlist("m", 0);
    m.username = "bob";
    const qint64 m3u = add(m);
    QStringList keysRead;
    // The key is taken by value because a coroutine may go on after the caller's argument is gone.
    // The captures live in the lambda object, so it has to outlast the tasks it makes.
    const auto reader = [&keysRead](QString key) -> QCoro::Task<std::optional<QString>> {
        keysRead << key;
        if (key == QStringLiteral("pw:x"))
            co_return QStringLiteral("hunter2");
        if (key == QStringLiteral("vault:r"))
            co_return QStringLiteral("s3cret");
        co_return std::nullopt;
    };
    EXPECT_EQ(runTask(playlistSecretsOf(dao, reader, xtream)), (QStringList{"alice", "hunter2"}));
    EXPECT_EQ(runTask(playlistSecretsOf(dao, reader, withRef)), (QStringList{"alice", "s3cret"}));
    EXPECT_EQ(runTask(playlistSecretsOf(dao, reader, m3u)), QStringList{"bob"}); // no password asked for
    EXPECT_EQ(runTask(playlistSecretsOf(dao, reader, 404)), QStringList());
    // Checked before the login calls below, which read the same keys again. No key for m appears,
    // so the m3u playlist caused no lookup.
    EXPECT_EQ(keysRead, (QStringList{"pw:x", "vault:r"}));
    const auto failing = [](QString) -> QCoro::Task<std::optional<QString>> {
        throw std::runtime_error("secret service gone");
        // Never reached, but co_return makes the lambda a coroutine, so the error is raised
        // through the task and not by the call itself.
        co_return std::nullopt;
    };
    // A failed read drops the user name too, so the list is empty and not half filled.
    EXPECT_EQ(runTask(playlistSecretsOf(dao, failing, xtream)), QStringList());

    // The login the address that plays gets back: server, user and password.
    const auto login = [&](const auto &read, qint64 id) {
        // A missing login becomes an empty list, so one comparison covers both outcomes.
        const std::optional<StreamLogin> l = runTask(streamLoginOf(dao, read, id));
        return l ? QStringList{l->server, l->username, l->password} : QStringList();
    };
    EXPECT_EQ(login(reader, xtream), (QStringList{"http://host:8080", "alice", "hunter2"}));
    EXPECT_EQ(login(reader, withRef), (QStringList{"http://host:8080", "alice", "s3cret"}));
    // m has a user name, yet an m3u playlist yields no login.
    EXPECT_EQ(login(reader, m3u), QStringList());
    EXPECT_EQ(login(reader, 404), QStringList());
    EXPECT_EQ(login(failing, xtream), QStringList());
    Playlist unsaved = x;
    unsaved.uid = "u"; // no password stored under its key
    // The key would be "pw:u", for which the reader has nothing. A login is all or nothing: server
    // and user alone are not returned.
    EXPECT_EQ(login(reader, add(unsaved)), QStringList());
}

TEST_F(Store, ImageClientKeyOfAPlaylist)
{
    Playlist custom = playlist("c", 0);
    custom.userAgent = QStringLiteral("Box/2");
    custom.allowBadCert = true;
    const qint64 withAgent = add(custom);
    const qint64 plain = add(playlist("p", 1));
    EXPECT_EQ(runTask(imageClientKeyOf(dao, withAgent)), (ImageClientKey{QStringLiteral("Box/2"), true}));
    // A playlist without special settings gives the default key. That differs from no value, which
    // after the removal below means that there is no such playlist.
    EXPECT_EQ(runTask(imageClientKeyOf(dao, plain)), ImageClientKey{});
    runTask(dao.removePlaylistRecord(withAgent));
    EXPECT_EQ(runTask(imageClientKeyOf(dao, withAgent)), std::nullopt);
}

} // namespace

// Store can still be used here, since names from an unnamed namespace are visible in the rest of
// the same source file.
TEST_F(Store, PlaylistByIdWatchDeliversItsOwnRowOnlyWhenItChanges)
{
    const qint64 a = add(playlist("a", 0));
    const qint64 b = add(playlist("b", 1));
    auto log = startCollecting(dao.playlistByIdWatch(a));
    // An unknown id delivers one empty value at the start. The later changes to other rows must
    // not repeat it, which the last check confirms.
    auto missing = startCollecting(dao.playlistByIdWatch(999));
    settle();
    ASSERT_EQ(log->values.size(), 1u);
    ASSERT_TRUE(log->values[0]);
    EXPECT_EQ(log->values[0]->name, "P a");
    EXPECT_EQ(missing->values, (std::vector<std::optional<Playlist>>{std::nullopt}));

    // Another row changes: the table ran again, the value is the same.
    Playlist other = *runTask(dao.getPlaylist(b));
    other.name = "Renamed b";
    ASSERT_TRUE(runTask(dao.updatePlaylist(other)));
    settle();
    EXPECT_EQ(log->values.size(), 1u);

    // Starts from the stored row, so only the name differs and the delivered value can be compared
    // as a whole.
    Playlist own = *runTask(dao.getPlaylist(a));
    own.name = "Renamed a";
    ASSERT_TRUE(runTask(dao.updatePlaylist(own)));
    settle();
    ASSERT_EQ(log->values.size(), 2u);
    EXPECT_EQ(log->values[1], std::optional<Playlist>(own));

    // The watch outlives its row: removal is delivered as an empty third value.
    runTask(dao.removePlaylistRecord(a));
    settle();
    ASSERT_EQ(log->values.size(), 3u);
    EXPECT_FALSE(log->values[2]);
    EXPECT_EQ(missing->values.size(), 1u);
}
