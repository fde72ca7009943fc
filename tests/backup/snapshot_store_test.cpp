// Safety snapshots over a real folder, database file and credential store:
// sequence numbers, ids, the listing's checks, pruning with stray files, the
// key, a failing write, a snapshot of the device read back, and the clean-up
// of playlist files that only snapshots still name.

#include "backup/snapshot_store.h"

#include "backup/backup_codec.h"
#include "backup/backup_collect.h"
#include "backup/restore_plan.h"
#include "backup/support/backup_fixture.h"
#include "frame/support/credential_fixture.h"
#include "sources/m3u_store.h"
#include "sources/playlists_dao.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace torvel {
// Drives a SnapshotStore whose clock, random source and, where a test needs a failure, file writer
// are replaced, so ids and times can be foretold exactly. Stores made within one test share the
// fixture's temporary folder, credential store, clock and suffix queue, so a later one sees what
// an earlier one left. Tests either write through the store or put raw files into its folder, then
// compare the listing, the directory contents or the bytes read back. The last tests add playlists
// to the device database and check what a snapshot captures and which playlist files survive the
// clean-up.
inline void PrintTo(const SnapshotMeta &v, std::ostream *os) { *os << v.toString().toStdString(); }
} // namespace torvel

using namespace torvel;
using namespace torvel::test;

namespace {

class Snapshots : public CredentialFixture {
protected:
    TempDir support;
    UtcTime now = kBackupMicrosTime;
    // Suffixes handed out in turn; after the list runs out, counting on.
    QList<int> suffixes;
    // Counting starts at 256, above the small suffixes that tests queue or write into file names
    // by hand, so an automatic id does not collide with one of those.
    int nextSuffix = 0x100;

    // Both lambdas read the fixture at each call, so a test can change the time or the queue after
    // making the store and the next write sees it. The store must not outlive the fixture.
    SnapshotStore snapshots(SnapshotStore::Writer writer = writeFileAtomically)
    {
        return SnapshotStore(
            support.path(), store(), [this] { return now; },
            [this](int bound) {
                // Only a draw over the 65536 values of four hex digits uses the queue. A draw with
                // another bound gets the counter modulo that bound, which stays in range and uses
                // up no queued suffix.
                if (bound == 65536)
                    return suffixes.isEmpty() ? nextSuffix++ : suffixes.takeFirst();
                return int(nextSuffix++ % bound);
            },
            std::move(writer));
    }
    QString folder() const { return support.path() + QStringLiteral("/backups/snapshots"); }
    // Makes the folder itself, because tests call this before the store has written anything.
    // Writing to an existing name replaces its content. A failed assertion returns from here only,
    // and the calling test runs on.
    void put(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(folder());
        QFile f(folder() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Sorted by name, so a test can compare it with a sorted list. Subfolders are left out, and a
    // missing folder gives an empty list.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    static QList<qint64> seqs(const QList<SnapshotMeta> &list)
    {
        QList<qint64> out;
        for (const SnapshotMeta &m : list)
            out.append(m.seq);
        return out;
    }
    // With a file the playlist is of the file kind and has no address; without one it gets a local
    // address built from the uid.
    qint64 addPlaylist(const QString &uid, std::optional<QString> file = {})
    {
        Playlist p;
        p.uid = uid;
        p.kind = file ? PlaylistKind::m3uFile : PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Device ") + uid;
        if (!file)
            p.m3uUrl = QStringLiteral("http://127.0.0.1:8080/") + uid + QStringLiteral(".m3u");
        p.m3uFilePath = std::move(file);
        PlaylistsDao dao(db());
        return runTask(dao.insertPlaylist(p));
    }
    // Builds the path with the same functions the production code offers for restored files, so
    // the clean-up finds the file under its uid. The check is an EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    QString storedFile(const QString &uid)
    {
        const QString path = restoredM3uPath(storedM3uFolder(support.path()), uid);
        QDir().mkpath(storedM3uFolder(support.path()));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#EXTM3U\n");
        return path;
    }
};

TEST(SnapshotId, IsTheUtcTimeToTheMicrosecondAndFourHexDigits)
{
    EXPECT_EQ(snapshotIdOf(kBackupMicrosTime, 0xaf), QStringLiteral("20250131T180405123456Z-00af"));
    EXPECT_EQ(snapshotIdOf(utcFromMicros(0), 0xffff), QStringLiteral("19700101T000000000000Z-ffff"));
    EXPECT_TRUE(isSnapshotId(QStringLiteral("20250131T180405123456Z-00af")));
    // In order: upper case hex, a fraction one digit short, text before the id, text after it, and
    // nothing at all. The third and fourth show that the whole string must match.
    for (const char *bad : {"20250131T180405123456Z-00AF", "20250131T18040512345Z-00af", "x20250131T180405123456Z-00af",
                            "20250131T180405123456Z-00af.json", ""})
        EXPECT_FALSE(isSnapshotId(QString::fromLatin1(bad))) << bad;
}

TEST_F(Snapshots, SequenceStartsAtOneAndStaysAboveTheLargestAfterPruning)
{
    SnapshotStore s = snapshots();
    EXPECT_TRUE(s.list().isEmpty());
    const SnapshotMeta first = s.write("one", {QStringLiteral("a")});
    EXPECT_EQ(first.seq, 1);
    EXPECT_EQ(first.bytes, 3);
    EXPECT_EQ(first.createdAt, now);
    for (int i = 0; i < 4; ++i)
        s.write("more", {});
    // Five snapshots exist here, numbered 1 to 5. Pruning leaves 5, 4 and 3, and the next write
    // must get 6: numbering by count would give 4 and place the new snapshot below an older one.
    ASSERT_TRUE(s.prune());
    EXPECT_EQ(seqs(s.list()), (QList<qint64>{5, 4, 3}));
    EXPECT_EQ(s.write("next", {}).seq, 6);
    EXPECT_EQ(s.list().first().seq, 6);
    EXPECT_EQ(s.readBytes(s.list().first().id), QByteArray("next"));
    EXPECT_EQ(s.list().last().uids, QStringList());
    EXPECT_EQ(first.uids, QStringList{QStringLiteral("a")});
}

TEST_F(Snapshots, TwoInTheSameMicrosecondGetDifferentIds)
{
    // The first write takes 7. The second draws 7 twice, finds the id in use each time, and
    // settles on 9.
    suffixes = {7, 7, 7, 9};
    SnapshotStore s = snapshots();
    const SnapshotMeta a = s.write("a", {});
    const SnapshotMeta b = s.write("b", {});
    EXPECT_EQ(a.id, snapshotIdOf(now, 7));
    EXPECT_EQ(b.id, snapshotIdOf(now, 9));
    // A data file without its description also takes the id.
    suffixes = {3, 3, 4};
    put(snapshotIdOf(now, 3) + QStringLiteral(".json"), "orphan");
    EXPECT_EQ(s.write("c", {}).id, snapshotIdOf(now, 4));
    // The orphaned data file blocks its id but is not listed, so only a, b and c count.
    EXPECT_EQ(s.list().size(), 3);
}

TEST_F(Snapshots, PruneKeepsTheThreeNewestAndRemovesStrayFilesOfValidIds)
{
    SnapshotStore s = snapshots();
    QList<SnapshotMeta> made;
    for (int i = 0; i < 5; ++i) {
        // Each snapshot gets its own second, so the ids differ by time as well as by suffix.
        now += std::chrono::seconds(1);
        made.append(s.write("x", {}));
    }
    // A valid id one hour later than the newest snapshot: being newer does not save its files,
    // since no listed snapshot owns them.
    const QString strayId = snapshotIdOf(now + std::chrono::hours(1), 0x42);
    put(strayId + QStringLiteral(".json.tmp"), "half");
    put(strayId + QStringLiteral(".meta.json.tmp"), "half");
    put(strayId + QStringLiteral(".json"), "no description");
    // Neither of these names starts with a snapshot id, so pruning must leave them alone, even the
    // one that ends like a temporary file.
    put(QStringLiteral("notes.txt"), "foreign");
    put(QStringLiteral("notes.json.tmp"), "foreign");
    // Playlist files kept beside snapshots go with theirs.
    put(made[0].id + QStringLiteral(".dev-a.m3u"), "pruned with its snapshot");
    put(strayId + QStringLiteral(".dev-b.m3u"), "beside no snapshot");
    put(made[4].id + QStringLiteral(".dev-a.m3u"), "kept with its snapshot");

    const std::optional<SnapshotPrune> pruned = s.prune();
    ASSERT_TRUE(pruned);
    EXPECT_EQ(seqs(pruned->kept), (QList<qint64>{5, 4, 3}));
    EXPECT_EQ(seqs(pruned->deleted), (QList<qint64>{2, 1}));
    QStringList expected{QStringLiteral("notes.json.tmp"), QStringLiteral("notes.txt"),
                         made[4].id + QStringLiteral(".dev-a.m3u")};
    // Snapshots 3, 4 and 5 keep two files each, which with the three names above makes nine.
    for (int i = 2; i < 5; ++i)
        expected << made[i].id + QStringLiteral(".json") << made[i].id + QStringLiteral(".meta.json");
    expected.sort();
    EXPECT_EQ(files(), expected);
}

// A playlist file kept beside a snapshot holds what the file held when it
// was kept, whatever replaces the file afterwards, and goes with the snapshot.
TEST_F(Snapshots, APlaylistFileKeptBesideASnapshotStaysAsItWasAndGoesWithIt)
{
    SnapshotStore s = snapshots();
    const SnapshotMeta meta = s.write("x", {QStringLiteral("dev-a")});
    const QString file = storedFile(QStringLiteral("dev-a"));
    s.keepReplacedFile(meta.id, QStringLiteral("dev-a"), file);
    // The new content takes over the same path, so this would show up below if the kept file
    // merely pointed to that path.
    writeFileAtomically(file, "#EXTM3U\n#EXTINF:-1,Newer\n");
    const QHash<QString, QString> kept = s.replacedFiles(meta.id);
    ASSERT_EQ(kept.keys(), QStringList{QStringLiteral("dev-a")});
    QFile f(kept.value(QStringLiteral("dev-a")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("#EXTM3U\n"));
    // The uid becomes part of a file name, so one holding a path separator is refused before it
    // can lead out of the folder.
    EXPECT_THROW(s.keepReplacedFile(meta.id, QStringLiteral("../dev-a"), file), std::invalid_argument);
    s.remove(meta.id);
    EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();
}

TEST_F(Snapshots, ListingSkipsDescriptionsThatFailTheirChecks)
{
    SnapshotStore s = snapshots();
    // The uids are pasted in as raw JSON, so a case can supply something that is not a list.
    const auto meta = [](const QString &id, const QByteArray &uids) {
        return QByteArray(R"({"id":")") + id.toLatin1() + R"(","seq":4,"createdAt":"2025-01-31T18:04:05.123Z",)" +
               R"("bytes":5,"uids":)" + uids + "}";
    };
    struct Case {
        const char *what;
        QByteArray text; // the description of the id ...-0001, or empty to write none
        bool listed;
    };
    const QString id = snapshotIdOf(now, 1);
    QByteArray exactlyLimit = meta(id, R"(["a"])");
    // Trailing spaces are valid JSON, so this text and the one a byte longer differ only in size,
    // and the size limit alone decides between them.
    exactlyLimit.append(QByteArray(kSnapshotMetaMaxBytes - exactlyLimit.size(), ' '));
    const QByteArray overLimit = exactlyLimit + ' ';
    // Each rejected case breaks a single rule and leaves the rest valid. A number among the uids
    // does not reject the description; the end of the test shows that it is dropped from the list.
    const std::vector<Case> cases{
        {"valid", meta(id, R"(["a","b"])"), true},
        {"a number among the uids", meta(id, R"(["a",7,"b"])"), true},
        {"exactly 1 MiB", exactlyLimit, true},
        {"1 MiB + 1", overLimit, false},
        {"another id", meta(snapshotIdOf(now, 2), R"(["a"])"), false},
        {"not JSON", "{", false},
        {"uids no list", meta(id, R"("a")"), false},
        {"negative size", QByteArray(meta(id, "[]")).replace("\"bytes\":5", "\"bytes\":-1"), false},
        {"seq a text", QByteArray(meta(id, "[]")).replace("\"seq\":4", "\"seq\":\"4\""), false},
        {"bad date", QByteArray(meta(id, "[]")).replace("2025-01-31T", "2025-02-31T"), false},
    };
    for (const Case &c : cases) {
        // Starts each case with an empty folder, so no description from an earlier case can be
        // counted.
        QDir(folder()).removeRecursively();
        put(id + QStringLiteral(".json"), "bytes");
        put(id + QStringLiteral(".meta.json"), c.text);
        const QList<SnapshotMeta> listed = s.list();
        EXPECT_EQ(listed.size(), c.listed ? 1 : 0) << c.what;
        if (c.listed && !listed.isEmpty()) {
            EXPECT_EQ(listed.first().id, id);
            EXPECT_EQ(listed.first().seq, 4);
            // This is 2025-01-31 18:04:05.123 UTC in microseconds; the text has three fraction
            // digits, so the last three here are zero.
            EXPECT_EQ(listed.first().createdAt, utcFromMicros(1'738'346'645'123'000LL));
        }
    }
    // A description alone is not a snapshot. The same description is listed once its data file
    // appears beside it.
    QDir(folder()).removeRecursively();
    put(id + QStringLiteral(".meta.json"), meta(id, R"(["a",7,"b"])"));
    EXPECT_TRUE(s.list().isEmpty()) << "no data file";
    put(id + QStringLiteral(".json"), "bytes");
    EXPECT_EQ(s.list().first().uids, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(Snapshots, NewestFirstBySeqThenId)
{
    put(snapshotIdOf(now, 1) + QStringLiteral(".json"), "x");
    put(snapshotIdOf(now, 2) + QStringLiteral(".json"), "x");
    put(snapshotIdOf(now + std::chrono::seconds(9), 3) + QStringLiteral(".json"), "x");
    const auto meta = [](const QString &id, int seq) {
        return QByteArray(R"({"id":")") + id.toLatin1() + R"(","seq":)" + QByteArray::number(seq) +
               R"(,"createdAt":"2025-01-31T18:04:05Z","bytes":1,"uids":[]})";
    };
    put(snapshotIdOf(now, 1) + QStringLiteral(".meta.json"), meta(snapshotIdOf(now, 1), 2));
    put(snapshotIdOf(now, 2) + QStringLiteral(".meta.json"), meta(snapshotIdOf(now, 2), 2));
    put(snapshotIdOf(now + std::chrono::seconds(9), 3) + QStringLiteral(".meta.json"),
        meta(snapshotIdOf(now + std::chrono::seconds(9), 3), 1));
    QStringList ids;
    for (const SnapshotMeta &m : snapshots().list())
        ids << m.id;
    // Suffixes 1 and 2 share sequence number 2, so the larger id comes first. The third has the
    // latest time in its id but sequence number 1, and therefore comes last: the number outranks
    // the time.
    EXPECT_EQ(
        ids, (QStringList{snapshotIdOf(now, 2), snapshotIdOf(now, 1), snapshotIdOf(now + std::chrono::seconds(9), 3)}));
}

TEST_F(Snapshots, KeyIsMadeOnceAndNeverMadeWhenOnlyRead)
{
    SnapshotStore s = snapshots();
    // Passing false asks for an existing key only. With none stored it throws instead of making
    // one, since a fresh key could not open a snapshot encrypted under another.
    EXPECT_THROW(runTask(s.snapshotKey(false)), RestoreStorageException);
    const QString key = runTask(s.snapshotKey());
    // The length of 32 bytes in unpadded base64: ten groups of three bytes give 40 characters and
    // the last two bytes give 3.
    EXPECT_EQ(key.size(), 43);
    EXPECT_FALSE(key.contains(u'=') || key.contains(u'+') || key.contains(u'/'));
    EXPECT_EQ(runTask(store().read(QStringLiteral("backup:snapshotKey"))), key);
    EXPECT_EQ(runTask(s.snapshotKey()), key);
    EXPECT_EQ(runTask(s.snapshotKey(false)), key);
}

TEST_F(Snapshots, AFailingWriteLeavesNoFileOfTheNewId)
{
    for (const bool failDescription : {false, true}) {
        SnapshotStore s = snapshots([failDescription](const QString &path, const QByteArray &bytes) {
            writeFileAtomically(path, bytes);
            // With false the data file's write fails, with true the description's. The file is
            // written before the throw, so the store must remove finished files as well as
            // temporary ones.
            if (path.endsWith(QStringLiteral(".meta.json")) == failDescription) {
                // The file and a leftover temporary copy are both there.
                QFile::copy(path, path + QStringLiteral(".tmp"));
                throw std::runtime_error("disk full");
            }
        });
        EXPECT_THROW(s.write("bytes", {}), std::runtime_error) << failDescription;
        EXPECT_EQ(files(), QStringList()) << failDescription;
    }
}

TEST_F(Snapshots, TakeStoresTheDeviceDataEncryptedUnderTheKey)
{
    addPlaylist(QStringLiteral("p1"));
    addPlaylist(QStringLiteral("p2"));
    SnapshotStore s = snapshots();
    const SnapshotMeta meta = runTask(s.take(db(), settings(), testAppInfo(), QStringLiteral("Linux")));
    EXPECT_EQ(meta.uids, (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));
    ASSERT_EQ(s.list(), QList<SnapshotMeta>{meta});
    const QByteArray bytes = s.readBytes(meta.id);
    EXPECT_EQ(meta.bytes, bytes.size());
    EXPECT_EQ(decodeBackupHeader(bytes).header.iterations, kSnapshotIterations);
    EXPECT_THROW(runTask(decodeBackup(bytes, QStringLiteral("wrong password"))), BackupCodecException);
    const DecodedBackup decoded = runTask(decodeBackup(bytes, runTask(s.snapshotKey(false))));
    // Nothing on the device changed since the snapshot was taken, so collecting again must give
    // equal data.
    EXPECT_EQ(decoded.data, runTask(collectBackup(db(), store(), settings())).data);
    EXPECT_EQ(decoded.header.device, QStringLiteral("Linux"));
}

TEST_F(Snapshots, TakeFailsNamingOnlyTheErrorsType)
{
    SnapshotStore s = snapshots([](const QString &, const QByteArray &) { throw std::runtime_error("secret text"); });
    try {
        runTask(s.take(db(), settings(), testAppInfo(), std::nullopt));
        FAIL() << "no failure";
    } catch (const RestoreStorageException &e) {
        // A plain write lets the writer's own exception through, but take wraps it and passes on
        // only the type name, so the text of the error does not reach the message.
        EXPECT_EQ(e.message(), QStringLiteral("snapshot: runtime_error"));
    }
    EXPECT_EQ(files(), QStringList());
}

TEST_F(Snapshots, PlaylistFileStaysWhileAKeptSnapshotNamesItsUid)
{
    addPlaylist(QStringLiteral("kept"), storedFile(QStringLiteral("kept")));
    const QString removed = storedFile(QStringLiteral("gone"));
    const QString unnamed = storedFile(QStringLiteral("never"));
    // A playlist on the device whose file path is the stored file of a
    // candidate, written differently.
    const QString shared = storedFile(QStringLiteral("shared"));
    // The path matches the stored file only once the dot segment is resolved and letter case is
    // ignored.
    addPlaylist(QStringLiteral("other"), storedM3uFolder(support.path()) + QStringLiteral("/./SHARED.m3u"));
    SnapshotStore s = snapshots();
    // The content is no real backup, which shows that the clean-up goes by the uids in the
    // description.
    s.write("x", {QStringLiteral("gone")});
    // Of these only "never" loses its file: a snapshot names "gone", playlists on the device use
    // the files of "kept" and "shared", and the last is no usable uid and must not make the
    // clean-up fail.
    const QSet<QString> candidates{QStringLiteral("gone"), QStringLiteral("never"), QStringLiteral("kept"),
                                   QStringLiteral("shared"), QStringLiteral("../escape")};
    runTask(cleanupAfterRestore(s, db(), support.path(), candidates));
    EXPECT_TRUE(QFile::exists(removed));
    EXPECT_FALSE(QFile::exists(unnamed));
    EXPECT_TRUE(QFile::exists(restoredM3uPath(storedM3uFolder(support.path()), QStringLiteral("kept"))));
    EXPECT_TRUE(QFile::exists(shared));

    for (int i = 0; i < 3; ++i)
        s.write("y", {});
    // Three newer snapshots push out the one naming "gone". No candidates are passed, so its file
    // goes because the uids of pruned snapshots are considered too.
    runTask(cleanupAfterRestore(s, db(), support.path(), {}));
    EXPECT_FALSE(QFile::exists(removed));
    EXPECT_EQ(s.list().size(), 3);
}

} // namespace
