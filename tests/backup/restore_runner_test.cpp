// A whole restore over a real database file, credential store, settings
// store and playlist files: the round trip of a replace, and failures in
// each stage that leave the device exactly as it was.

#include "backup/restore_runner.h"

#include "backup/backup_codec.h"
#include "backup/backup_collect.h"
#include "backup/support/backup_fixture.h"
#include "backup/support/device_rows.h"
#include "data/catalog_tables.h"
#include "frame/log.h"
#include "frame/support/credential_fixture.h"
#include "frame/support/qt_printers.h"
#include "sources/m3u_store.h"
#include "sources/playlists_dao.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace torvel;
using namespace torvel::test;

namespace {

// The device's support folder, one level inside a folder of the test's own,
// so that a name that climbs out of it lands where the test can look.
class SupportFolder {
public:
    // The support folder is a subfolder of the temporary one, so it has to be created before a
    // runner or a test writes into it.
    SupportFolder() { EXPECT_TRUE(QDir().mkpath(path())); }
    QString path() const { return outer_.file(QStringLiteral("support")); }
    QString outside(const QString &name) const { return outer_.file(name); }

private:
    TempDir outer_;
};

// Runs a RestoreRunner against the device that CredentialFixture supplies: database, settings
// store and credential store, with the stored passwords visible in secure->entries. The tests seed
// that device, run a restore and then look at rows, passwords, settings and files. Where nothing
// may change, they compare two snapshots taken with state().
class RestoreRun : public CredentialFixture {
protected:
    SupportFolder support;
    // The base class is constructed first, so db() can be used here.
    PlaylistsDao playlists{db()};
    int uids = 0;

    QString playlistsFolder() const { return storedM3uFolder(support.path()); }
    // Each file operation in RestoreFiles can be swapped for one that fails, while the others keep
    // working on the real disk. The uid callback captures this fixture, and its counter runs on
    // across the runners of a test.
    RestoreRunner runner(RestoreFiles files = RestoreFiles::local())
    {
        return RestoreRunner(
            db(), settings(), store(), support.path(), [this] { return QStringLiteral("fresh-%1").arg(uids++); },
            std::move(files));
    }
    // For Xtream this stores just the reference "pw:<uid>". The password behind it has to be
    // written to the credential store separately, as seedDevice() does.
    qint64 addPlaylist(const QString &uid, PlaylistKind kind, std::optional<QString> file = {})
    {
        Playlist p;
        p.uid = uid;
        p.kind = kind;
        p.name = QStringLiteral("Device ") + uid;
        if (kind == PlaylistKind::xtream) {
            p.baseUrl = QStringLiteral("http://127.0.0.1:8080");
            p.username = QStringLiteral("user-") + uid;
            p.passwordRef = QStringLiteral("pw:") + uid;
        }
        p.m3uFilePath = std::move(file);
        return runTask(playlists.insertPlaylist(p));
    }
    // Uses the folder and the <uid>.m3u name that a restore uses too. The file is closed, and so
    // flushed, when f goes out of scope on return.
    QString writeStoredFile(const QString &uid, const QByteArray &bytes)
    {
        QDir().mkpath(playlistsFolder());
        const QString path = playlistsFolder() + u'/' + uid + QStringLiteral(".m3u");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Everything a restore may touch, to compare before and after.
    struct State {
        std::vector<PlaylistRow> playlists;
        std::vector<FavoriteRow> favorites;
        std::vector<HistoryRow> history;
        std::vector<ParentalLockRow> locks;
        std::vector<SettingRow> settingRows;
        std::map<QString, QString> secrets;
        std::map<QString, QByteArray> files;
        std::map<QString, std::optional<QString>> settingsMemory;
        // Compares member by member, so a field added to State is covered without further code,
        // provided state() fills it.
        bool operator==(const State &) const = default;
    };
    // The ORDER BY clauses matter: without them SQLite promises no row order, and two equal states
    // could compare as different.
    State state()
    {
        State s;
        s.playlists = runTask(db().select<PlaylistRow>(QStringLiteral("SELECT * FROM playlists ORDER BY id")));
        s.favorites = runTask(db().select<FavoriteRow>(QStringLiteral("SELECT * FROM favorites ORDER BY id")));
        s.history = runTask(db().select<HistoryRow>(QStringLiteral("SELECT * FROM history ORDER BY id")));
        s.locks = runTask(db().select<ParentalLockRow>(QStringLiteral("SELECT * FROM parental_locks ORDER BY rowid")));
        s.settingRows = runTask(db().select<SettingRow>(QStringLiteral("SELECT * FROM settings ORDER BY key")));
        s.secrets = secure->entries;
        // Walks the whole support folder rather than the known playlist files, so a file left
        // behind by a failed restore makes the snapshots differ as well.
        QDirIterator it(support.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            s.files[path] = f.readAll();
        }
        // The cached values are compared in addition to the stored rows, because a failed restore
        // has to leave both alone, not just the database.
        for (const SettingDescriptor *d : settingDescriptors())
            s.settingsMemory[d->key] = settings().cachedText(d->key);
        return s;
    }
    // The counts are chosen for the failure tests: two passwords and two files, so that the second
    // of each can fail after the first has gone through, and one lock, so that an insert into
    // parental_locks takes place.
    BackupData backup()
    {
        BackupData::Data d;
        auto xtream = [](const char *uid, const char *password) {
            BackupPlaylist::Data p;
            p.uid = QString::fromLatin1(uid);
            p.kind = PlaylistKind::xtream;
            p.name = QStringLiteral("Backup ") + p.uid;
            p.server = QStringLiteral("http://127.0.0.1:8080");
            p.username = QStringLiteral("user-") + p.uid;
            p.password = QString::fromLatin1(password);
            return BackupPlaylist(std::move(p));
        };
        auto file = [](const char *uid, const QByteArray &bytes) {
            BackupPlaylist::Data p;
            p.uid = QString::fromLatin1(uid);
            p.kind = PlaylistKind::m3uFile;
            p.name = p.uid;
            // Two steps up from a folder directly inside the support folder is the outer folder,
            // where support.outside("x") can look for a stray file.
            p.m3uFile = BackupM3uFile(QStringLiteral("../../x"), bytes);
            return BackupPlaylist(std::move(p));
        };
        // "old" is also on the device and so has its password rewritten; the other three are new
        // to it.
        d.playlists = {xtream("old", "backup-old"), xtream("x-a", "secret-a"), file("f-a", "#EXTM3U\n#A\n"),
                       file("f-b", "#EXTM3U\n#B\n")};
        d.parental = BackupParental(
            {false,
             QString(),
             true,
             {BackupLock({QStringLiteral("x-a"), Section::live, QStringLiteral("1"), QStringLiteral("N")})}});
        JsonObject s;
        // The device holds 30, so a test can tell whether the carried settings were applied.
        s["seekStepSec"] = 60;
        d.settings = BackupSettings(std::move(s));
        return BackupData(std::move(d));
    }
    // One playlist that the backup also has and one it lacks, each with a password, so that a
    // replace has something to rewrite and something to remove.
    void seedDevice()
    {
        addPlaylist(QStringLiteral("old"), PlaylistKind::xtream);
        runTask(store().write(QStringLiteral("pw:old"), QStringLiteral("old-secret")));
        addPlaylist(QStringLiteral("gone"), PlaylistKind::xtream);
        runTask(store().write(QStringLiteral("pw:gone"), QStringLiteral("gone-secret")));
        runTask(settings().write(settings::seekStepSec, qint64(30)));
    }
};

TEST_F(RestoreRun, ReplaceFromACollectedBackupIntoAnEmptyDeviceGivesEqualRowsPasswordsAndFiles)
{
    // The device: two Xtream playlists and a stored M3U file, categories
    // of three sections, a manual and an automatic guide link, shifted
    // guide sources, favorites, history, a lock and non-default settings.
    const auto add = [this](const QString &uid, PlaylistKind kind, qint64 sort) {
        Playlist p;
        p.uid = uid;
        p.kind = kind;
        // Non-Latin letters in the name check that text survives the encoding, the decoding and
        // the database unchanged.
        p.name = QStringLiteral("Liste ") + uid + QStringLiteral(" \u0642\u0646\u0648\u0627\u062a");
        if (kind == PlaylistKind::xtream) {
            p.baseUrl = QStringLiteral("http://127.0.0.1:8080");
            p.username = QStringLiteral("user-") + uid;
            p.passwordRef = QStringLiteral("pw:") + uid;
        }
        p.sort = sort;
        return p;
    };
    Playlist first = add(QStringLiteral("x1"), PlaylistKind::xtream, 0);
    // Optional fields are set on x1 and left unset on x2, so the comparison covers both cases.
    first.epgUrls = {QStringLiteral("http://127.0.0.1/extra.xml")};
    first.userAgent = QStringLiteral("Agent/2");
    first.refreshHours = 12;
    const qint64 x1 = runTask(playlists.insertPlaylist(first));
    runTask(playlists.setActivePlaylist(x1));
    const qint64 x2 = runTask(playlists.insertPlaylist(add(QStringLiteral("x2"), PlaylistKind::xtream, 1)));
    Playlist file = add(QStringLiteral("f1"), PlaylistKind::m3uFile, 2);
    const QByteArray fileBytes = binaryM3uBytes();
    file.m3uFilePath = writeStoredFile(QStringLiteral("f1"), fileBytes);
    runTask(playlists.insertPlaylist(file));
    // Stored under the same keys as the passwordRef of each playlist.
    runTask(store().write(QStringLiteral("pw:x1"), QStringLiteral("s3cret")));
    runTask(store().write(QStringLiteral("pw:x2"), QStringLiteral("other secret")));

    const auto sql = [this](const char *statement, SqlArgs args = {}) {
        runTask(db().execute(QString::fromLatin1(statement), std::move(args)));
    };
    constexpr qint64 t = 1'738'000'000'000'000LL;
    // The order and hidden values differ from row to row, so a restore that fell back to defaults
    // would show up in the comparison.
    sql("INSERT INTO categories (playlist_id, section, ext_id, name, user_order, hidden, first_seen_gen, "
        "last_seen_gen) VALUES (?, 'live', '1', 'News', 2, 0, 1, 1), (?, 'movie', '5', 'Films', 0, 1, 1, 1), "
        "(?, 'series', '9', 'Shows', 1, 0, 1, 1)",
        {x1, x1, x1});
    // The first two rows of a fresh table get the ids 1 and 2, which the links below refer to.
    sql("INSERT INTO epg_sources (url, shift_min) VALUES ('http://127.0.0.1/g.xml', 60), "
        "('http://127.0.0.1/h.xml', -30)");
    sql("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES "
        "(?, 'x:1', 1, 'news.fr', 0, 1), (?, 'x:2', 2, 'auto', 1, 0)",
        {x1, x1});
    sql("INSERT INTO favorites (playlist_id, type, item_key, name, added_at) VALUES (?, 'live', 'x:7', 'F', ?)",
        {x1, t});
    // The favorite above has no image and this one has, so both the NULL and the filled column
    // make the trip.
    sql("INSERT INTO favorites (playlist_id, type, item_key, name, image, added_at) "
        "VALUES (?, 'movie', 'x:8', 'G', 'http://127.0.0.1/g.png', ?)",
        {x2, t + 1});
    // A movie with a position and a length; the live entry below has neither.
    sql("INSERT INTO history (playlist_id, type, item_key, name, position_ms, duration_ms, watched_at) "
        "VALUES (?, 'movie', 'x:3', 'M', 1000, 5000, ?)",
        {x1, t + 2});
    sql("INSERT INTO history (playlist_id, type, item_key, name, watched_at) VALUES (?, 'live', 'x:4', 'L', ?)",
        {x2, t + 3});
    // The lock belongs to x2, for which no category row exists, so it has to travel on its own and
    // not as part of a category.
    sql("INSERT INTO parental_locks (playlist_id, section, category_ext_id, name) VALUES (?, 'movie', '5', 'Adult')",
        {x2});
    runTask(settings().write(settings::seekStepSec, qint64(30)));
    runTask(settings().write(settings::decoderMode, DecoderMode::software));
    // Taken after the seeding and before the collecting, so the comparison at the end covers the
    // collecting and the encoding as well.
    const State before = state();

    // The backup goes through its encoded bytes and back, so the restore sees what a file can
    // carry and not the collected object itself.
    const BackupCollection collected = runTask(collectBackup(db(), store(), settings()));
    const QByteArray backupFile =
        runTask(encodeBackup(collected.data, testAppInfo(), std::nullopt, kBackupMinIterations,
                             fixedClock(kBackupMillisTime), std::nullopt, seededRandom(2)))
            .bytes;
    const DecodedBackup decoded = runTask(decodeBackup(backupFile, std::nullopt));

    // Another device: its own database file, secrets and playlists folder.
    CredentialDevice empty;
    TempDir emptySupport;
    // The three uids are safe as file names, so they are expected to arrive unchanged; the rows
    // are compared with the originals below.
    RestoreRunner restore(*empty.db, empty.settings, empty.store, emptySupport.path(),
                          [this] { return QStringLiteral("fresh-%1").arg(uids++); });
    const RestoreCounts counts = runTask(restore.run(decoded.data, /*replace=*/true, /*includeSettings=*/true));
    EXPECT_EQ(counts.playlistsAdded, 3);
    EXPECT_TRUE(counts.settingsRestored);

    const auto rows = carriedRows(*empty.db);
    EXPECT_EQ(rows, carriedRows(db()));
    // The sizes guard against a hollow success: two empty results would also compare as equal.
    EXPECT_EQ(rows.at(QStringLiteral("categories")).size(), 3u);
    EXPECT_EQ(rows.at(QStringLiteral("guide links")).size(), 1u) << "the automatic link is not carried";
    // Both maps are read through each device's own database and store, so this also checks that
    // the restored playlists refer to their passwords correctly.
    EXPECT_EQ(passwordsOf(*empty.db, empty.store), passwordsOf(db(), store()));
    EXPECT_EQ(passwordsOf(*empty.db, empty.store).size(), 2u);
    EXPECT_EQ(settingsOf(empty.settings), settingsOf(settings()));
    EXPECT_EQ(empty.settings.read(settings::seekStepSec), 30);
    // empty.settings could hold the right values in memory alone. A second store that loads from
    // the database shows that they were written.
    SettingsStore reopened{std::make_shared<SettingsDao>(*empty.db)};
    runTask(reopened.load());
    EXPECT_EQ(settingsOf(reopened), settingsOf(settings())) << "the restored settings are stored";

    // The file is in the new device's playlists folder, byte for byte, and
    // nothing else was written there.
    const QString restoredPath = storedM3uFolder(emptySupport.path()) + QStringLiteral("/f1.m3u");
    const auto paths =
        runTask(empty.db->select<PlaylistRow>(QStringLiteral("SELECT * FROM playlists WHERE uid = 'f1'")));
    // Stops the test here if the row is absent, since front() on an empty vector is undefined.
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths.front().m3uFilePath, restoredPath);
    QFile restored(restoredPath);
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), fileBytes);
    QStringList written;
    // Hidden files are listed too, so a leftover whose name starts with a dot would be noticed.
    QDirIterator it(emptySupport.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        written.append(it.next());
    EXPECT_EQ(written, QStringList{restoredPath});

    // Collecting from the restored device gives the same backup again, which closes the circle and
    // would reveal a field that is read but not restored.
    EXPECT_EQ(runTask(collectBackup(*empty.db, empty.store, empty.settings)).data, collected.data);
    EXPECT_TRUE(state() == before) << "the first device is untouched";
}

TEST_F(RestoreRun, ReplaceDeletesTheCredentialsOfRemovedPlaylistsOnly)
{
    seedDevice();
    const RestoreCounts counts = runTask(runner().run(backup(), /*replace=*/true, /*includeSettings=*/false));
    // "old" is cleared and written again, but since the backup carries the same uid it does not
    // count as removed. Were it listed here, its new password would be at risk of deletion.
    EXPECT_EQ(counts.removedUids, QSet<QString>{QStringLiteral("gone")});
    EXPECT_EQ(secure->entries.count(QStringLiteral("pw:gone")), 0u);
    EXPECT_EQ(secure->entries.at(QStringLiteral("pw:old")), u"backup-old"); // rewritten, kept
    EXPECT_EQ(secure->entries.at(QStringLiteral("pw:x-a")), u"secret-a");
    // The file's own name never becomes a path.
    QFile a(playlistsFolder() + QStringLiteral("/f-a.m3u"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("#EXTM3U\n#A\n"));
    EXPECT_FALSE(QFile::exists(support.outside(QStringLiteral("x"))));
    EXPECT_EQ(settings().read(settings::seekStepSec), 30); // settings not included
}

// Each fault strikes once part of the work is done, since undoing that part is what is being
// tested. Success means an exception naming the stage, and a device equal to the snapshot.
TEST_F(RestoreRun, AFailingStageLeavesTheDeviceAsItWas)
{
    enum class Fault { secondPassword, secondFile, lateStatement };
    const struct {
        const char *name;
        Fault fault;
        const char *message;
    } cases[] = {
        {"the second password write", Fault::secondPassword, "credentials: UnexpectedFault"},
        {"the second staged file", Fault::secondFile, "m3u file: runtime_error"},
        {"a statement late in the transaction", Fault::lateStatement, "transaction: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each starts by removing the playlists, trigger,
        // passwords and write fault of the one before. The fault has to be off before
        // seedDevice(), which writes passwords itself.
        runTask(db().execute(QStringLiteral("DELETE FROM playlists")));
        runTask(db().execute(QStringLiteral("DROP TRIGGER IF EXISTS fail_locks")));
        secure->entries.clear();
        secure->faultOnWrite = 0;
        seedDevice();
        RestoreFiles files = RestoreFiles::local();
        // Taken before the fault is set up, so the comparison is with the plain seeded device.
        const State before = state();
        switch (c.fault) {
        case Fault::secondPassword:
            // Seeding has written two passwords already. Resetting the count makes the 2 below
            // mean the second write of the restore.
            secure->writes = 0;
            secure->faultOnWrite = 2;
            break;
        case Fault::secondFile: {
            // The count sits behind a shared pointer because the function object is copied along
            // with RestoreFiles, and the copies have to share one count.
            auto written = std::make_shared<int>(0);
            // The capture copies the real function before the assignment replaces it, so the first
            // file is written as usual.
            files.writeFlushed = [written, write = files.writeFlushed](const QString &path, const QByteArray &bytes) {
                // Throws before anything of the second file is written, which leaves the first
                // staged file for the restore to clean up.
                if (++*written == 2)
                    throw std::runtime_error("disk full");
                write(path, bytes);
            };
            break;
        }
        case Fault::lateStatement:
            // RAISE(ABORT) undoes the failing statement but leaves the transaction open, so
            // getting rid of the rows written before it depends on the restore rolling back. The
            // seeded device has no locks, so the trigger first fires during the restore.
            runTask(db().execute(QStringLiteral("CREATE TRIGGER fail_locks BEFORE INSERT ON parental_locks "
                                                "BEGIN SELECT RAISE(ABORT, 'injected'); END")));
            break;
        }
        try {
            runTask(runner(files).run(backup(), /*replace=*/true, /*includeSettings=*/true));
            // Reached when the run returns normally; without it a fault that no longer strikes
            // would go unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const RestoreStorageException &e) {
            // The message consists of the stage and, in two of the cases, the type of the cause.
            // The cause's own text, "injected" or "disk full", has to stay out of it.
            EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.message))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(u"injected"));
            EXPECT_FALSE(e.message().contains(u"disk full"));
        }
        secure->faultOnWrite = 0;
        EXPECT_TRUE(state() == before);
        // The snapshot comparison would catch this file too; the separate check names the leftover
        // directly when it fails.
        EXPECT_FALSE(QFile::exists(playlistsFolder() + QStringLiteral("/f-a.m3u.restore-tmp")));
    }
}

// With both ways of moving the file blocked, the run still returns without throwing. The bytes
// stay under the .restore-tmp name and the log tells of it, so this is not treated as a failed
// restore.
TEST_F(RestoreRun, AFileThatCanBeNeitherRenamedNorCopiedStaysStaged)
{
    RestoreFiles files = RestoreFiles::local();
    files.rename = [](const QString &, const QString &) { return false; };
    files.copy = [](const QString &, const QString &) { return false; };
    // Has to exist before the run, since it is what collects the lines checked below.
    ScopedLogCapture log;
    runTask(runner(files).run(backup(), /*replace=*/true, /*includeSettings=*/false));
    EXPECT_TRUE(QFile::exists(playlistsFolder() + QStringLiteral("/f-a.m3u.restore-tmp")));
    EXPECT_FALSE(QFile::exists(playlistsFolder() + QStringLiteral("/f-a.m3u")));
    int lines = 0;
    for (const QString &line : log.lines()) {
        if (line.contains(u"left staged"))
            ++lines;
    }
    EXPECT_EQ(lines, 2); // f-a and f-b
}

// A rename needs no file descriptor; the sync of the folder after it opens
// the folder. With none left the rename lands and the sync fails: the file
// is in place, and the run says so rather than that it stayed staged.
TEST_F(RestoreRun, AFileRenamedIntoPlaceWhoseFolderCannotBeSyncedIsInPlace)
{
    RestoreFiles files = RestoreFiles::local();
    files.rename = [rename = files.rename](const QString &from, const QString &to) {
        // open() returns the lowest free descriptor, so this number tells where the free ones
        // begin. It is closed at once, as just the number is needed.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowest);
        rlimit old{};
        ::getrlimit(RLIMIT_NOFILE, &old);
        // Copying the old limits keeps the hard limit unchanged, so the soft one can be raised
        // again afterwards without special rights.
        rlimit none = old;
        // The limit is one more than the highest descriptor allowed. If 0 to 11 are in use, lowest
        // is 12, and a limit of 12 leaves no number for a new open(), while the files already open
        // keep working.
        none.rlim_cur = rlim_t(lowest);
        ::setrlimit(RLIMIT_NOFILE, &none);
        // The lowered limit holds just for this call, so the folder sync it has to upset takes
        // place inside the wrapped function. The old limit is back before anything else opens a
        // file.
        const bool moved = rename(from, to);
        ::setrlimit(RLIMIT_NOFILE, &old);
        return moved;
    };
    ScopedLogCapture log;
    runTask(runner(files).run(backup(), /*replace=*/true, /*includeSettings=*/false));
    // Both files are checked for content as well as for presence, as an empty target would satisfy
    // a mere existence check.
    for (const auto &[name, bytes] :
         {std::pair{"f-a", QByteArray("#EXTM3U\n#A\n")}, std::pair{"f-b", QByteArray("#EXTM3U\n#B\n")}}) {
        SCOPED_TRACE(name);
        const QString target = playlistsFolder() + u'/' + QLatin1String(name) + QStringLiteral(".m3u");
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
        EXPECT_FALSE(QFile::exists(target + QStringLiteral(".restore-tmp")));
    }
    EXPECT_TRUE(log.lines().filter(QStringLiteral("left staged")).isEmpty()) << log.lines().join(u'\n').toStdString();
    // One line per file, so the failed sync of f-a did not keep f-b from being put in place.
    EXPECT_EQ(log.lines().filter(QStringLiteral("could not be synced")).size(), 2);
}

} // namespace

namespace {

// Compared as text throughout; no PIN is checked against it here.
const QString kPin = QStringLiteral("pbkdf2-sha256$30000$c2FsdHNhbHQ$a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2U");

// Covers the planning of settings on its own: planRestoredSettings() is given a backup and the
// current settings, and the tests look at the rows it proposes. The rows are not applied, so the
// device's settings change just where the test writes or resets one itself.
class RestoreSettings : public CredentialFixture {
protected:
    // The backup has no playlists and no locks, so the result depends on the parental values and
    // the carried settings alone.
    static BackupData withParental(const QString &pinHash, bool enabled, bool autoLockAdult, JsonObject settings = {})
    {
        BackupData::Data d;
        d.parental = BackupParental({enabled, pinHash, autoLockAdult, {}});
        d.settings = BackupSettings(std::move(settings));
        return BackupData(std::move(d));
    }
    // Turns the plan into a map from setting key to JSON text, which makes the order of the rows
    // irrelevant. Strings keep their quotes, so a start screen reads "\"live\"" while a number
    // reads "60". A row without a value, which resets the setting, becomes nullopt.
    static std::map<QString, std::optional<QString>> rowsOf(const RestoreSettingsPlan &plan)
    {
        std::map<QString, std::optional<QString>> out;
        for (const RestoreSettingRow &row : plan.rows) {
            out[row.descriptor->key] =
                row.value ? std::optional<QString>(QString::fromStdString(enumNameOrSelf(*row.value).dump()))
                          : std::nullopt;
        }
        return out;
    }
};

TEST_F(RestoreSettings, ParentalRulesAndCarriedSettings)
{
    using Rows = std::map<QString, std::optional<QString>>;
    // The hash is a JSON string in the planned row, hence the quotes around it.
    const QString quoted = u'"' + kPin + u'"';
    // deviceRule on a device with a PIN: nothing of parental control changes.
    runTask(settings().write(settings::parentalPinHash, kPin));
    // The first flag is replace and the second is whether settings are included. Both are off
    // here, so any row would have to come from the parental rule.
    RestoreSettingsPlan plan = planRestoredSettings(withParental(QString(), false, false), settings(), false, false,
                                                    ParentalApply::deviceRule);
    EXPECT_FALSE(plan.parentalRestored);
    EXPECT_TRUE(plan.rows.isEmpty());
    // exact with a backup without a PIN: parental control off, PIN cleared.
    plan = planRestoredSettings(withParental(QString(), true, false), settings(), false, false, ParentalApply::exact);
    EXPECT_TRUE(plan.parentalRestored);
    EXPECT_EQ(rowsOf(plan), (Rows{{QStringLiteral("parental.pinHash"), std::nullopt},
                                  {QStringLiteral("parental.enabled"), QStringLiteral("false")},
                                  {QStringLiteral("parental.autoLockAdult"), QStringLiteral("false")}}));
    // deviceRule on a device without a PIN takes the backup's.
    runTask(settings().reset(settings::parentalPinHash));
    // With the device's PIN reset above, the same rule now takes all three parental values from
    // the backup.
    plan = planRestoredSettings(withParental(kPin, true, true), settings(), false, false, ParentalApply::deviceRule);
    EXPECT_EQ(rowsOf(plan), (Rows{{QStringLiteral("parental.pinHash"), quoted},
                                  {QStringLiteral("parental.enabled"), QStringLiteral("true")},
                                  {QStringLiteral("parental.autoLockAdult"), QStringLiteral("true")}}));

    // Carried settings: merge writes what the backup has; replace also
    // resets what it lacks.
    JsonObject carried;
    carried["seekStepSec"] = 60;
    carried["startScreen"] = "live";
    // A value the setting does not know is treated as if the backup lacked it: merge plans no row
    // for it, and replace plans a reset.
    carried["subSize"] = "huge"; // not a value of the setting
    plan = planRestoredSettings(withParental(QString(), false, true, carried), settings(), false, true,
                                ParentalApply::deviceRule);
    EXPECT_TRUE(plan.settingsRestored);
    // No parental rows either, although the backup has autoLockAdult on: neither side has a PIN,
    // so deviceRule leaves parental control alone.
    EXPECT_EQ(rowsOf(plan), (Rows{{QStringLiteral("startScreen"), QStringLiteral("\"live\"")},
                                  {QStringLiteral("seekStepSec"), QStringLiteral("60")}}));
    plan = planRestoredSettings(withParental(QString(), false, true, carried), settings(), true, true,
                                ParentalApply::deviceRule);
    const Rows replaced = rowsOf(plan);
    // Replace plans a row for settings the backup lacks too, so this number depends on how many
    // settings are restorable and moves when that set changes.
    EXPECT_EQ(replaced.size(), 22u);
    EXPECT_EQ(replaced.at(QStringLiteral("subSize")), std::nullopt);
    // An example of a setting that the backup does not mention at all, in contrast to subSize,
    // whose value was refused.
    EXPECT_EQ(replaced.at(QStringLiteral("locale")), std::nullopt);
    EXPECT_EQ(replaced.at(QStringLiteral("seekStepSec")), QStringLiteral("60"));
    plan = planRestoredSettings(withParental(QString(), false, true, carried), settings(), true, false,
                                ParentalApply::deviceRule);
    // Replace on its own does not reset settings: with the second flag off, even the valid
    // seekStepSec in the backup is ignored.
    EXPECT_FALSE(plan.settingsRestored);
    EXPECT_TRUE(plan.rows.isEmpty());
}

} // namespace
