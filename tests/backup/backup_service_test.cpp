// The backup service over a real database file, settings store, credential
// store, parental controller and support folder, with a hand-moved
// monotonic clock: export, the preview and its lifetime, restore behind the
// PIN and a safety snapshot, undo, the guard, the container entry, and what
// failure messages and log lines may say.

#include "backup/backup_service.h"

#include "backup/backup_providers.h"
#include "backup/snapshot_store.h"
#include "backup/support/backup_fixture.h"
#include "backup/support/device_rows.h"
#include "data/database_providers.h"
#include "frame/app_folders.h"
#include "frame/credential_crypto.h"
#include "frame/device_profile.h"
#include "frame/log.h"
#include "frame/settings/settings_providers.h"
#include "frame/support/credential_fixture.h"
#include "frame/support/recording_sync_probe.h"
#include "parental/parental_controller.h"
#include "sources/m3u_store.h"
#include "sources/playlists_dao.h"
#include "support/file_mode.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <random>

using namespace torvel;
using namespace torvel::test;

namespace {

// 2025-03-09T12:00:00Z: the same local date from UTC-11 to UTC+11.
constexpr UtcTime kServiceNow = utcFromMicros(1'741'521'600'000'000LL);

// Takes the path by value so that the coroutine frame owns a copy. The lambdas that call it may be
// gone before the task is finished.
QCoro::Task<QString> serviceFolderAnswer(QString path) { co_return path; }

// The same seed gives the same bytes on each run. The loop writes whole words of 4 bytes into
// uninitialized memory, so the size has to be a multiple of 4: a size of 10 would fill 8 bytes and
// leave the last 2 undefined. The callers pass whole MiB.
QByteArray randomFileBytes(qsizetype size, unsigned seed)
{
    std::mt19937 engine(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i + 4 <= size; i += 4) {
        const quint32 v = engine();
        std::memcpy(bytes.data() + i, &v, 4);
    }
    return bytes;
}

// Reduces results with different value types to one type, so that a table of cases can hold
// exports, restores and undos side by side.
template <typename T>
std::optional<BackupFailure> failureOf(const BackupResult<T> &r)
{
    if (r.ok())
        return std::nullopt;
    return r.failure();
}

// Gives text for assertion messages. A success is handled first, so failure() is asked for only
// when there is one.
template <typename T>
QString failureText(const BackupResult<T> &r)
{
    return r.ok() ? QStringLiteral("ok") : r.failure().toString();
}

// Builds services over the fixture's database, settings and credential store, with both clocks
// under the test's hand. A test usually seeds the device, encodes a backup, opens it for a preview
// and restores that, then compares device() and snapshotFiles() with what they were before.
// Services keep a reference to the parental controller, so it is made before them and destroyed
// after them.
class BackupServiceTest : public CredentialFixture {
protected:
    TempDir support;
    // Monotonic microseconds, from which the age of a preview is taken. It is separate from now,
    // which dates exports and snapshots and ages the PIN: moving one leaves the other where it
    // was.
    qint64 elapsed = 0;
    UtcTime now = kServiceNow;
    std::unique_ptr<ParentalController> parental;
    // The front is the service that service() hands out. The pointers keep each service at its
    // address while others are added or the front is removed.
    std::deque<std::unique_ptr<BackupService>> services;

    void SetUp() override
    {
        // The controller reads now through the fixture on each call, so a test ages an accepted
        // PIN just by moving now forward.
        parental = std::make_unique<ParentalController>(
            settings(), db(), std::make_shared<const PinHasher>(1000, secureRandomBytes),
            [](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> { co_return false; },
            []() -> QCoro::Task<bool> { co_return false; }, [this] { return now; });
        ASSERT_TRUE(waitUntil([&] { return parental->isLoaded(); }));
        settleWatches();
    }
    void TearDown() override
    {
        // The order matters: the services refer to the controller and go first, then the answers
        // still under way are let in, and only then is the controller destroyed.
        services.clear();
        settleWatches();
        parental.reset();
    }
    // The controller's watches have their answers: a job queued after theirs has come back.
    void settleWatches()
    {
        for (int i = 0; i < 2; ++i)
            runTask(db().execute(QStringLiteral("SELECT 1")));
    }

    // Each call starts afresh: the seeded random source begins again and the uid counter is back
    // at new-0. The clocks are read through the fixture, so a change of now or elapsed reaches
    // services that were made earlier.
    BackupServiceConfig config()
    {
        BackupServiceConfig c;
        c.supportFolder = [path = support.path()] { return serviceFolderAnswer(path); };
        c.appInfo = [] { return testAppInfo(); };
        c.deviceName = QStringLiteral("Linux");
        c.clock = [this] { return now; };
        c.elapsedMicros = [this] { return elapsed; };
        c.random = seededRandom(7);
        // The export test reads this count back from the header of an encrypted file.
        c.exportIterations = kBackupMinIterations;
        c.snapshotIterations = kBackupMinIterations;
        c.newUid = [n = 0]() mutable { return QStringLiteral("new-%1").arg(n++); };
        return c;
    }
    // Adds a service beside those already made. If none exists yet, this one becomes the front and
    // is what service() returns from then on, so a test that needs the plain service as well has
    // to call service() first.
    BackupService &makeService(BackupServiceConfig c)
    {
        services.push_back(std::make_unique<BackupService>(db(), settings(), store(), *parental, std::move(c)));
        return *services.back();
    }
    // Makes the plain service on first use and returns the same one afterwards. Previews depend on
    // this, as a preview counts only with the service that opened it.
    BackupService &service()
    {
        if (services.empty())
            makeService(config());
        return *services.front();
    }

    QString playlistsFolder() const { return storedM3uFolder(support.path()); }
    QString snapshotFolder() const { return support.path() + QStringLiteral("/backups/snapshots"); }
    // Sorted by name, so tests can compare with a fixed list. A folder that does not exist yet
    // gives an empty list, the same as an empty folder.
    QStringList snapshotFiles() const { return QDir(snapshotFolder()).entryList(QDir::Files, QDir::Name); }

    // Writes a playlist row, its password, one favorite and one history row, and returns the row's
    // id. The row comes first because the favorite and the history entry refer to that id. The
    // server is the same for each playlist made here, so the user name is what tells two of them
    // apart by identity.
    qint64 addXtream(const QString &uid, const QString &user, const QString &password)
    {
        Playlist p;
        p.uid = uid;
        p.kind = PlaylistKind::xtream;
        p.name = QStringLiteral("Device ") + uid;
        p.baseUrl = QStringLiteral("http://127.0.0.1:8080");
        p.username = user;
        p.passwordRef = QStringLiteral("pw:") + uid;
        PlaylistsDao dao(db());
        const qint64 id = runTask(dao.insertPlaylist(p));
        // The row holds just the reference, such as pw:dev-a. The password itself lies in the
        // credential store under that name.
        runTask(store().write(*p.passwordRef, password));
        runTask(db().execute(QStringLiteral("INSERT INTO favorites (playlist_id, type, item_key, name, added_at) "
                                            "VALUES (?, 'live', 'x:1', 'One', 1700000000000000)"),
                             {id}));
        runTask(db().execute(QStringLiteral("INSERT INTO history (playlist_id, type, item_key, name, position_ms, "
                                            "watched_at) VALUES (?, 'movie', 'x:7', 'Film', 1200, 1700000000000001)"),
                             {id}));
        return id;
    }
    // Returns void because a failed ASSERT_TRUE leaves by a plain return. That ends this helper
    // and not the test that called it.
    void addStoredFile(const QString &uid, const QByteArray &bytes)
    {
        QDir().mkpath(playlistsFolder());
        // The file is put where a restore would put a playlist with this uid. A backup that
        // carries the same uid therefore writes over it.
        const QString path = restoredM3uPath(playlistsFolder(), uid);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closed before the row is inserted, so the buffered bytes are on disk by the time
        // something follows the row to the file.
        f.close();
        Playlist p;
        p.uid = uid;
        p.kind = PlaylistKind::m3uFile;
        p.name = QStringLiteral("File ") + uid;
        p.m3uFilePath = path;
        PlaylistsDao dao(db());
        runTask(dao.insertPlaylist(p));
    }
    // The device: two Xtream playlists with passwords, favorites and
    // history, the second one active, a stored M3U file, a changed setting.
    void seedDevice()
    {
        addXtream(QStringLiteral("dev-a"), QStringLiteral("alice"), QStringLiteral("device-secret-a"));
        const qint64 active =
            addXtream(QStringLiteral("dev-b"), QStringLiteral("bob"), QStringLiteral("device-secret-b"));
        PlaylistsDao dao(db());
        runTask(dao.setActivePlaylist(active));
        addStoredFile(QStringLiteral("dev-f"), "#EXTM3U\n#EXTINF:-1,Device file\nhttp://127.0.0.1:9/1.ts\n");
        // The backups made by otherBackup carry 60 for this setting, so a replace that restores
        // settings is visible in device().
        runTask(settings().write(settings::seekStepSec, qint64(30)));
    }

    // What a restore may change on the device, in a form that can be compared. Tests take one
    // before an operation and one after it to show that a failure left things alone or that an
    // undo brought them back.
    struct Device {
        std::map<QString, std::vector<QString>> rows;
        std::map<QString, std::string> settings;
        std::map<QString, std::optional<QString>> passwords;
        std::map<QString, QByteArray> files;
        // Every secret but the snapshot key, which stays once made.
        std::map<QString, QString> secrets;
        // Compares member by member, so a field added to the struct is checked by each test that
        // compares two devices.
        bool operator==(const Device &) const = default;
    };
    // Reads the current state anew on each call. The password part goes through the credential
    // store, so it must not be called while the fixture makes reads fail.
    Device device()
    {
        std::map<QString, QString> secrets = secure->entries;
        // Erased from the copy; the store keeps its key. Without this, a device before its first
        // replace would differ from the same device after the undo, since the key stays behind.
        secrets.erase(QString::fromUtf16(kSnapshotKeyName));
        return Device{carriedRows(db()), settingsOf(settings()), passwordsOf(db(), store()),
                      storedPlaylistFiles(support.path()), secrets};
    }

    // A backup of two Xtream playlists and one M3U file, as a plain file.
    static BackupData otherBackup(const QString &tag)
    {
        // The tag keeps the uids of two backups apart: "r" gives in-x-r, in-y-r and in-f-r. The
        // server's port is 8081 where the device's playlists use 8080, so neither uid nor identity
        // matches a seeded playlist and a merge adds all three.
        BackupData::Data d;
        for (const QString &uid : {QStringLiteral("in-x-") + tag, QStringLiteral("in-y-") + tag}) {
            BackupPlaylist::Data p;
            p.uid = uid;
            p.kind = PlaylistKind::xtream;
            p.name = QStringLiteral("Backup ") + uid;
            p.server = QStringLiteral("http://127.0.0.1:8081");
            p.username = QStringLiteral("user-") + uid;
            p.password = QStringLiteral("backup-secret-") + uid;
            d.playlists.append(BackupPlaylist(std::move(p)));
        }
        BackupPlaylist::Data f;
        f.uid = QStringLiteral("in-f-") + tag;
        f.kind = PlaylistKind::m3uFile;
        f.name = f.uid;
        f.m3uFile = BackupM3uFile(QStringLiteral("list.m3u"), "#EXTM3U\n#EXTINF:-1,Backup body\n");
        d.playlists.append(BackupPlaylist(std::move(f)));
        d.favorites.append(
            BackupFavorite({QStringLiteral("in-x-") + tag, Section::live, ItemKey::fromValidText(QStringLiteral("x:5")),
                            QStringLiteral("Five"), std::nullopt, utcFromMicros(1'700'000'000'000'000LL)}));
        JsonObject s;
        s["seekStepSec"] = 60;
        d.settings = BackupSettings(std::move(s));
        return BackupData(std::move(d));
    }
    // Encodes directly and not through a service, so no guard or preview is involved. The device
    // name differs from the one in config(), which lets the preview test see that the name comes
    // from the file. Without a password the file is plain. The creation time is the value of now
    // at the call.
    QByteArray fileOfBackup(const BackupData &data, std::optional<QString> password = std::nullopt)
    {
        return runTask(encodeBackup(
                           data, testAppInfo(), QStringLiteral("Salon"), kBackupMinIterations, [this] { return now; },
                           std::move(password), seededRandom(3)))
            .bytes;
    }
    // Opens through service(), so the preview it returns is refused by other services. Tests that
    // restore with a service of their own open the file there instead.
    RestorePreview previewOf(const QByteArray &file)
    {
        const BackupResult<RestorePreview> opened = runTask(service().openForRestore(file, std::nullopt));
        EXPECT_TRUE(opened.ok()) << failureText(opened).toStdString();
        return opened.value();
    }
    // Encodes, opens and restores in one go. Each call gets a fresh preview, so its lifetime plays
    // no part in the tests that use this.
    BackupResult<RestoreSummary> restore(const BackupData &data, RestoreMode mode)
    {
        return runTask(service().restore(previewOf(fileOfBackup(data)), mode, true));
    }
};

TEST_F(BackupServiceTest, ExportPasswordsCountCodePointsAndOnlyNoPasswordGivesAPlainFile)
{
    seedDevice();
    // Each of these characters takes two UTF-16 units, so six of them have size 12. The first 10
    // units are five characters: a check that counted units would accept them, one that counts
    // code points must not.
    const QString sixEmoji = QStringLiteral("\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605");
    ASSERT_EQ(sixEmoji.size(), 12);
    // Missing and empty passwords are different cases: no password asks for a plain file, while an
    // empty one is a password that is too short and must not quietly turn encryption off.
    const struct {
        const char *name;
        std::optional<QString> password;
        std::optional<BackupError> failure;
    } cases[] = {
        {"five code points", QStringLiteral("12345"), BackupError::passwordTooShort},
        {"five letters of two units each", sixEmoji.left(10), BackupError::passwordTooShort},
        {"empty", QString(), BackupError::passwordTooShort},
        {"six emoji", sixEmoji, std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    // Collected once before the exports. Each decoded file is compared with it, so the plain and
    // the encrypted export must carry the same content.
    const BackupData collected = runTask(collectBackup(db(), store(), settings())).data;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BackupResult<ExportResult> r = runTask(service().exportBackup(c.password));
        if (c.failure) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.failure(), (BackupFailure{*c.failure, std::nullopt}));
            continue;
        }
        ASSERT_TRUE(r.ok()) << failureText(r).toStdString();
        EXPECT_EQ(r.value().fileName, QStringLiteral("torvel-backup-2025-03-09.json"));
        EXPECT_EQ(r.value().encrypted, c.password.has_value());
        EXPECT_TRUE(r.value().warnings.isEmpty());
        const BackupHeader header = decodeBackupHeader(r.value().bytes).header;
        EXPECT_EQ(header.encrypted, c.password.has_value());
        // The iteration count belongs to deriving a key from a password, so a plain file has none.
        EXPECT_EQ(header.iterations, c.password ? std::optional<int>(kBackupMinIterations) : std::nullopt);
        EXPECT_EQ(header.device, QStringLiteral("Linux"));
        EXPECT_EQ(header.appVersion, QStringLiteral("1.4.2"));
        EXPECT_EQ(header.createdAt, kServiceNow);
        const DecodedBackup decoded = runTask(decodeBackup(r.value().bytes, c.password));
        EXPECT_EQ(decoded.data, collected);
    }
    // Padded month and day.
    now = utcFromMicros(1'704'196'800'000'000LL); // 2024-01-02T12:00:00Z
    // The same service is used again after now has moved. The name follows the clock at the time
    // of the call and not at the time the service was made.
    EXPECT_EQ(runTask(service().exportBackup(std::nullopt)).value().fileName,
              QStringLiteral("torvel-backup-2024-01-02.json"));
}

TEST_F(BackupServiceTest, ExportWarnsOfFilesLeftOutWhileCollectingFirstThenOfFilesTheEncoderDropped)
{
    // 7 and 8 MiB fit the 15 MiB the collection carries, 16 MiB does not;
    // in base64 the two kept ones pass the 20 MiB of a file, so the encoder
    // drops the larger.
    const qsizetype mib = 1024 * 1024;
    // 7 and 8 MiB make exactly 15, so the collection's limit includes its end. Base64 turns 3
    // bytes into 4, which makes 20 MiB of them before the surrounding JSON is counted, so both
    // cannot stay. The 7 MiB file alone takes a little over 9.
    addStoredFile(QStringLiteral("big"), randomFileBytes(16 * mib, 1));
    addStoredFile(QStringLiteral("eight"), randomFileBytes(8 * mib, 2));
    addStoredFile(QStringLiteral("seven"), randomFileBytes(7 * mib, 3));
    const BackupResult<ExportResult> r = runTask(service().exportBackup(std::nullopt), std::chrono::minutes(2));
    ASSERT_TRUE(r.ok()) << failureText(r).toStdString();
    // Comparing lists also checks the order: the file left out by the collection is named before
    // the one dropped by the encoder.
    EXPECT_EQ(r.value().warnings,
              (QList<BackupWarning>{{BackupWarningKind::m3uFileOmitted, QStringLiteral("big.m3u"), 1},
                                    {BackupWarningKind::m3uFileOmitted, QStringLiteral("eight.m3u"), 1}}));
    EXPECT_LE(r.value().bytes.size(), kBackupMaxFileBytes);
    const DecodedBackup decoded = runTask(decodeBackup(r.value().bytes, std::nullopt));
    QStringList carried;
    // Checks which file bodies travel. A playlist whose body was left out is simply passed over
    // here.
    for (const BackupPlaylist &p : decoded.data->playlists) {
        if (p->m3uFile)
            carried.append(p->uid);
    }
    EXPECT_EQ(carried, QStringList{QStringLiteral("seven")});
}

TEST_F(BackupServiceTest, ADatabaseFailureWhileCollectingIsStorageNamingTheStepAndTheType)
{
    seedDevice();
    // With the table gone, reading the history raises. The password below is long enough, so the
    // export gets past the password check and fails in the collection.
    runTask(db().execute(QStringLiteral("DROP TABLE history")));
    const BackupResult<ExportResult> r = runTask(service().exportBackup(QStringLiteral("long enough")));
    ASSERT_FALSE(r.ok());
    // The message is made of the step and the exception's type. The database's own text, which
    // could quote a statement, is not in it.
    EXPECT_EQ(r.failure(), (BackupFailure{BackupError::storage, QStringLiteral("collect: DatabaseError")}));
    EXPECT_FALSE(service().busy());
}

TEST_F(BackupServiceTest, PreviewCountsWhatTheFileHoldsAndWhatMatchesTheDevice)
{
    // Two device playlists for the two ways to match. The first shares its uid with an incoming
    // playlist whose server and user differ; the second shares server and user with one whose uid
    // differs.
    addXtream(QStringLiteral("same-uid"), QStringLiteral("carol"), QStringLiteral("x"));
    addXtream(QStringLiteral("dev-bob"), QStringLiteral("bob"), QStringLiteral("y"));
    BackupData::Data d;
    auto xtream = [](const char *uid, const char *server, const char *user) {
        BackupPlaylist::Data p;
        p.uid = QString::fromLatin1(uid);
        p.kind = PlaylistKind::xtream;
        p.name = p.uid;
        p.server = QString::fromLatin1(server);
        p.username = QString::fromLatin1(user);
        return BackupPlaylist(std::move(p));
    };
    d.playlists.append(xtream("same-uid", "http://127.0.0.1:9999", "someone-else")); // by uid
    d.playlists.append(xtream("inc-bob", "http://127.0.0.1:8080", "bob"));           // by identity
    d.playlists.append(xtream("new-x", "http://127.0.0.1:8080", "dave"));            // none
    BackupPlaylist::Data withFile;
    // Serves as a template for two playlists. It is copied into the first one and not moved, since
    // the same object is changed and used again for the one without a file.
    withFile.uid = QStringLiteral("with-file");
    withFile.kind = PlaylistKind::m3uFile;
    withFile.name = QStringLiteral("Avec fichier");
    withFile.m3uFile = BackupM3uFile(QStringLiteral("a.m3u"), "#EXTM3U\n");
    d.playlists.append(BackupPlaylist(withFile));
    withFile.uid = QStringLiteral("without-file");
    withFile.name = QStringLiteral("Sans fichier");
    withFile.m3uFile = std::nullopt;
    d.playlists.append(BackupPlaylist(withFile));
    // Two favorites against three history entries, so a preview that mixed up the two counts would
    // show.
    for (int i = 0; i < 2; ++i)
        d.favorites.append(BackupFavorite({QStringLiteral("new-x"), Section::live,
                                           ItemKey::fromValidText(QStringLiteral("x:%1").arg(i)), QString(),
                                           std::nullopt, utcFromMicros(1'700'000'000'000'000LL)}));
    for (int i = 0; i < 3; ++i)
        d.history.append(
            BackupHistory({QStringLiteral("new-x"), MediaKind::movie,
                           ItemKey::fromValidText(QStringLiteral("x:%1").arg(i)), std::nullopt, QString(), std::nullopt,
                           std::nullopt, std::nullopt, utcFromMicros(1'700'000'000'000'000LL + i), false}));
    d.parental = BackupParental(
        {false, QString(), true, {BackupLock({QStringLiteral("new-x"), Section::live, QStringLiteral("1"), {}})}});
    JsonObject carried;
    carried["seekStepSec"] = 60;
    d.settings = BackupSettings(std::move(carried));
    // Two damaged favorites that the reader skips.
    Json document = documentOf(fileOfBackup(BackupData(d)));
    // One favorite has no fields at all, the other names a playlist that is not in the file. Both
    // count as skipped and not as favorites, so the preview still shows 2 favorites beside 2
    // skipped.
    document["data"]["favorites"].push_back(Json::object());
    document["data"]["favorites"].push_back(Json::object({{"playlist", "nobody"}}));

    elapsed = 42;
    const BackupResult<RestorePreview> r = runTask(service().openForRestore(fileOf(document), std::nullopt));
    ASSERT_TRUE(r.ok()) << failureText(r).toStdString();
    const RestorePreview &p = r.value();
    EXPECT_EQ(p.createdAt, kServiceNow);
    EXPECT_EQ(p.appVersion, QStringLiteral("1.4.2"));
    EXPECT_EQ(p.device, QStringLiteral("Salon"));
    EXPECT_FALSE(p.encrypted);
    EXPECT_EQ(p.playlists, 5);
    EXPECT_EQ(p.matched, 2);
    EXPECT_EQ(p.favorites, 2);
    EXPECT_EQ(p.history, 3);
    EXPECT_TRUE(p.hasParental);
    EXPECT_TRUE(p.hasSettings);
    EXPECT_EQ(p.m3uFiles, 1);
    EXPECT_EQ(p.skipped, 2);
    // Skipped items share one warning that carries their number, while a playlist without its file
    // is named in a warning of its own.
    EXPECT_EQ(p.warnings,
              (QList<BackupWarning>{{BackupWarningKind::itemSkipped, std::nullopt, 2},
                                    {BackupWarningKind::m3uFileOmitted, QStringLiteral("Sans fichier"), 1}}));

    // Nothing of the kind: no lock, no PIN, no settings, no file playlists.
    BackupData::Data bare;
    bare.playlists.append(xtream("lonely", "http://127.0.0.1:7", "eve"));
    // The file is encrypted this time, so the preview's flag is seen in both states.
    const BackupResult<RestorePreview> plain = runTask(service().openForRestore(
        fileOfBackup(BackupData(bare), QStringLiteral("secret-42")), QStringLiteral("secret-42")));
    ASSERT_TRUE(plain.ok()) << failureText(plain).toStdString();
    EXPECT_TRUE(plain.value().encrypted);
    EXPECT_FALSE(plain.value().hasParental);
    EXPECT_EQ(plain.value().matched, 0);
    EXPECT_EQ(plain.value().skipped, 0);
    EXPECT_TRUE(plain.value().warnings.isEmpty());
}

TEST_F(BackupServiceTest, OpeningFailuresKeepTheCodecsKind)
{
    // One encrypted file serves two cases, so the missing and the wrong password differ in nothing
    // but the password.
    const QByteArray encrypted = fileOfBackup(otherBackup(QStringLiteral("c")), QStringLiteral("right-password"));
    // The last case is one byte over the limit and holds nothing but spaces. It is no backup
    // either, so the answer tooLarge shows that the size is looked at before the content.
    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<QString> password;
        BackupError kind;
    } cases[] = {
        {"no password", encrypted, std::nullopt, BackupError::needsPassword},
        {"wrong password", encrypted, QStringLiteral("wrong-password"), BackupError::wrongPasswordOrDamaged},
        {"not a backup", "{\"hello\": 1}", std::nullopt, BackupError::notABackup},
        {"too large", QByteArray(kBackupMaxFileBytes + 1, ' '), std::nullopt, BackupError::tooLarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BackupResult<RestorePreview> r = runTask(service().openForRestore(c.bytes, c.password));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.failure().kind, c.kind);
        // Failures that come from the codec carry the name of their kind as message, unlike busy
        // or previewExpired, which carry none.
        EXPECT_EQ(r.failure().message, enumText(c.kind));
    }
    EXPECT_FALSE(service().busy());
}

TEST_F(BackupServiceTest, APreviewLastsSixHundredSecondsInclusiveAndOnlyWithTheServiceThatMadeIt)
{
    const QByteArray file = fileOfBackup(otherBackup(QStringLiteral("t")));
    // Called for its effect: it makes the plain service the front one. Otherwise the service made
    // on the next line would be the front, and both names would stand for the same object.
    service();
    BackupService &other = makeService(config());
    const struct {
        const char *name;
        qint64 later;
        bool otherService;
        bool ok;
    } cases[] = {
        {"at once", 0, false, true},
        {"600 s", 600'000'000, false, true},
        {"600.000001 s", 600'000'001, false, false},
        {"another instance, at once", 0, true, false},
    };
    // The elapsed time adds up over the cases and is not set back. Each case opens its own preview
    // first, so its age is the case's own step: 600'000'000 microseconds still pass and one more
    // does not.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RestorePreview preview = previewOf(file);
        elapsed += c.later;
        BackupService &restoring = c.otherService ? other : service();
        const BackupResult<RestoreSummary> r = runTask(restoring.restore(preview, RestoreMode::merge, false));
        if (c.ok) {
            EXPECT_TRUE(r.ok()) << failureText(r).toStdString();
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.failure(), (BackupFailure{BackupError::previewExpired, std::nullopt}));
        }
    }
    // A service made later at the same place is no other than a new one.
    const RestorePreview preview = previewOf(file);
    // The service that opened the preview is destroyed before the new one is made, so the new one
    // may get the same address. Recognizing the owner by its address could then accept the old
    // preview. The elapsed time has not moved, so age cannot be the reason for the refusal.
    services.pop_front();
    makeService(config());
    EXPECT_EQ(runTask(services.back()->restore(preview, RestoreMode::merge, false)).failure().kind,
              BackupError::previewExpired);
}

TEST_F(BackupServiceTest, WithParentalControlOnARestoreAndAnUndoNeedTheRecentPin)
{
    seedDevice();
    runTask(parental->setPin(QStringLiteral("1234")));
    ASSERT_TRUE(parental->isActive());
    // Taken after the PIN is set, so what setting it stores is part of the state that the refused
    // restores must leave alone.
    const Device before = device();
    const BackupData backup = otherBackup(QStringLiteral("p"));
    // Both modes are tried, because a merge is held back by the PIN just like a replace.
    for (const RestoreMode mode : {RestoreMode::merge, RestoreMode::replace}) {
        const BackupResult<RestoreSummary> r = restore(backup, mode);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.failure(), (BackupFailure{BackupError::pinRequired, std::nullopt}));
    }
    EXPECT_TRUE(device() == before);
    // No snapshot is left by the refused replace, which would otherwise have taken one before
    // changing the device.
    EXPECT_TRUE(snapshotFiles().isEmpty());

    const PinCheckResult accepted =
        runTask(parental->verifyPin(QStringLiteral("1234"), std::nullopt, PinPurpose::restoreBackup));
    ASSERT_TRUE(std::holds_alternative<PinAccepted>(accepted));
    const BackupResult<RestoreSummary> replaced = restore(backup, RestoreMode::replace);
    ASSERT_TRUE(replaced.ok()) << failureText(replaced).toStdString();

    // 120 s later the PIN is needed again, even with a snapshot to undo.
    now += std::chrono::seconds(120);
    // The PIN ages by now, the wall clock of the fixture. Exactly 120 seconds is already too late,
    // whereas a preview is still good at exactly its limit.
    const BackupResult<RestoreSummary> undo = runTask(service().undoLastRestore());
    ASSERT_FALSE(undo.ok());
    EXPECT_EQ(undo.failure().kind, BackupError::pinRequired);
    // Asking what could be undone needs no PIN, and the refused undo has left its snapshot in
    // place.
    EXPECT_EQ(runTask(service().undoInfo()).value().has_value(), true);
}

TEST_F(BackupServiceTest, AMergeTakesNoSnapshot)
{
    seedDevice();
    const BackupResult<RestoreSummary> r = restore(otherBackup(QStringLiteral("m")), RestoreMode::merge);
    ASSERT_TRUE(r.ok()) << failureText(r).toStdString();
    EXPECT_EQ(r.value().mode, RestoreMode::merge);
    // The two Xtream playlists and the M3U playlist are all new to the device, so none is merged
    // into an existing one.
    EXPECT_EQ(r.value().playlistsAdded, 3);
    EXPECT_EQ(r.value().favoritesAdded, 1);
    EXPECT_EQ(r.value().snapshotId, std::nullopt);
    EXPECT_TRUE(snapshotFiles().isEmpty());
    EXPECT_EQ(runTask(service().undoInfo()).value(), std::nullopt);
}

TEST_F(BackupServiceTest, EachReplaceKeepsASnapshotThatUndoBringsBackNewestFirst)
{
    seedDevice();
    const Device original = device();

    // Each replace gets a time of its own. The undo information is later checked for the second
    // one's time, and the expected file list has the first snapshot's id sorting before the
    // second's.
    now = kServiceNow + std::chrono::seconds(1);
    const BackupResult<RestoreSummary> first = restore(otherBackup(QStringLiteral("1")), RestoreMode::replace);
    ASSERT_TRUE(first.ok()) << failureText(first).toStdString();
    ASSERT_TRUE(first.value().snapshotId);
    EXPECT_EQ(first.value().mode, RestoreMode::replace);
    EXPECT_EQ(first.value().playlistsAdded, 3);
    EXPECT_TRUE(first.value().settingsRestored);
    const Device afterFirst = device();
    // Makes sure that the replace changed something. Without this, the comparisons after the undos
    // could pass on a device that was never touched.
    EXPECT_FALSE(afterFirst == original);
    // The removed playlist's file stays while the snapshot names it.
    EXPECT_TRUE(QFile::exists(restoredM3uPath(playlistsFolder(), QStringLiteral("dev-f"))));

    now = kServiceNow + std::chrono::seconds(2);
    const BackupResult<RestoreSummary> second = restore(otherBackup(QStringLiteral("2")), RestoreMode::replace);
    ASSERT_TRUE(second.ok()) << failureText(second).toStdString();
    ASSERT_TRUE(second.value().snapshotId);
    EXPECT_NE(*second.value().snapshotId, *first.value().snapshotId);
    // A snapshot is a pair of files under one id, the backup itself and a small one beside it for
    // its details. Undoing has to remove both.
    EXPECT_EQ(snapshotFiles(), (QStringList{*first.value().snapshotId + QStringLiteral(".json"),
                                            *first.value().snapshotId + QStringLiteral(".meta.json"),
                                            *second.value().snapshotId + QStringLiteral(".json"),
                                            *second.value().snapshotId + QStringLiteral(".meta.json")}));

    const BackupResult<std::optional<UndoInfo>> info = runTask(service().undoInfo());
    ASSERT_TRUE(info.ok() && info.value());
    EXPECT_EQ(info.value()->createdAt, kServiceNow + std::chrono::seconds(2));
    // The size shown to the user is that of the backup file alone, without the details file.
    EXPECT_EQ(info.value()->bytes,
              QFileInfo(snapshotFolder() + u'/' + *second.value().snapshotId + QStringLiteral(".json")).size());

    // An undo is itself a replace but takes no snapshot. If it took one, the next undo would bring
    // back the state just left instead of going one step further back.
    const BackupResult<RestoreSummary> undoSecond = runTask(service().undoLastRestore());
    ASSERT_TRUE(undoSecond.ok()) << failureText(undoSecond).toStdString();
    EXPECT_EQ(undoSecond.value().mode, RestoreMode::replace);
    EXPECT_EQ(undoSecond.value().snapshotId, std::nullopt);
    // The newest snapshot holds the state between the two replaces, so the first undo leads there
    // and not to the original device.
    EXPECT_TRUE(device() == afterFirst);
    EXPECT_EQ(snapshotFiles(), (QStringList{*first.value().snapshotId + QStringLiteral(".json"),
                                            *first.value().snapshotId + QStringLiteral(".meta.json")}));

    const BackupResult<RestoreSummary> undoFirst = runTask(service().undoLastRestore());
    ASSERT_TRUE(undoFirst.ok()) << failureText(undoFirst).toStdString();
    // Compared field by field here, so that a failure says which part of the device did not come
    // back.
    const Device back = device();
    EXPECT_EQ(back.rows, original.rows);
    EXPECT_EQ(back.settings, original.settings);
    EXPECT_EQ(back.passwords, original.passwords);
    EXPECT_EQ(back.files, original.files);
    EXPECT_EQ(back.secrets, original.secrets);
    EXPECT_TRUE(snapshotFiles().isEmpty());
    // The playlist files of the backups' playlists went with the last snapshot naming them.
    EXPECT_EQ(storedPlaylistFiles(support.path()).size(), 1u);

    // With the snapshots used up, a further undo is an ordinary failure of its own kind and not a
    // storage error.
    const BackupResult<RestoreSummary> none = runTask(service().undoLastRestore());
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.failure(), (BackupFailure{BackupError::noSnapshot, std::nullopt}));
    EXPECT_EQ(runTask(service().undoInfo()).value(), std::nullopt);
}

// More than 15 MiB of playlist files: the snapshot leaves the largest out.
// The replace writes the backup's older copy over it; the undo brings the
// device's own file back all the same, and the copy kept for it goes with
// the snapshot.
TEST_F(BackupServiceTest, AnUndoBringsBackEveryPlaylistFileTheReplaceWroteOver)
{
    const QByteArray small = "#EXTM3U\n#EXTINF:-1,Small\nhttp://127.0.0.1:9/s.ts\n";
    // 16 MiB is past the 15 MiB that a collection carries, and the snapshot is made by collecting.
    // The small file fits beside it, so one file comes back from the snapshot and the other has to
    // come from the copy kept on the side.
    const QByteArray large = randomFileBytes(16 * 1024 * 1024, 11);
    addStoredFile(QStringLiteral("dev-small"), small);
    addStoredFile(QStringLiteral("dev-large"), large);
    const Device original = device();

    BackupData::Data older;
    // The backup uses the device's own uids. A stored file's path is made from its uid, so the
    // replace writes to the very files that the device already has.
    for (const QString &uid : {QStringLiteral("dev-small"), QStringLiteral("dev-large")}) {
        BackupPlaylist::Data p;
        p.uid = uid;
        p.kind = PlaylistKind::m3uFile;
        p.name = QStringLiteral("Older ") + uid;
        p.m3uFile = BackupM3uFile(uid + QStringLiteral(".m3u"), "#EXTM3U\n#EXTINF:-1,Older\n");
        older.playlists.append(BackupPlaylist(std::move(p)));
    }
    const BackupResult<RestoreSummary> replaced = restore(BackupData(std::move(older)), RestoreMode::replace);
    ASSERT_TRUE(replaced.ok()) << failureText(replaced).toStdString();
    // Kept now, because the snapshot is gone after the undo.
    const QString id = *replaced.value().snapshotId;
    const std::map<QString, QByteArray> afterReplace = storedPlaylistFiles(support.path());
    ASSERT_EQ(afterReplace.size(), 2u);
    for (const auto &[name, bytes] : afterReplace)
        EXPECT_EQ(bytes, QByteArray("#EXTM3U\n#EXTINF:-1,Older\n")) << name.toStdString();
    {
        // The snapshot itself could not hold the large file.
        const QByteArray snapshot =
            SnapshotStore(support.path(), store(), config().clock, config().random).readBytes(id);
        // A snapshot is an encrypted backup like any other, with the key from the credential store
        // as its password, so the normal decoder can open it.
        const DecodedBackup decoded =
            runTask(decodeBackup(snapshot, runTask(store().read(QString::fromUtf16(kSnapshotKeyName)))));
        for (const BackupPlaylist &p : decoded.data->playlists)
            EXPECT_EQ(p->m3uFile.has_value(), p->uid == QStringLiteral("dev-small")) << p->uid.toStdString();
    }

    const BackupResult<RestoreSummary> undone = runTask(service().undoLastRestore());
    ASSERT_TRUE(undone.ok()) << failureText(undone).toStdString();
    // Compared inside EXPECT_TRUE, so a failure does not print 16 MiB of bytes.
    EXPECT_TRUE(device().files == original.files) << "the device's own playlist files are back";
    EXPECT_TRUE(snapshotFiles().isEmpty()) << snapshotFiles().join(u' ').toStdString();
}

// Under umask 000 every folder that a backup saved on the device, a safety
// snapshot and a save through the dialog make is the user's alone and
// synced into its parent; the documents folder, made because it was
// missing, is the user's own folder and keeps the umask's mode.
TEST_F(BackupServiceTest, EveryFolderABackupASnapshotAndADialogSaveMakeIsTheUsersAloneWhateverTheUmask)
{
    // Stands in for the save dialog and answers at once with a path the test has chosen, without
    // showing anything.
    class ChosenPlace final : public BackupSaveDialog {
    public:
        QString path;
        QCoro::Task<std::optional<QUrl>> chooseLocation(BackupSaveRequest) override
        {
            const std::optional<QUrl> chosen = QUrl::fromLocalFile(path);
            co_return chosen;
        }
    };
    // The device is seeded without a stored file on purpose. addStoredFile makes the playlists
    // folder itself with a plain mkpath, and the test would then see that folder and not the one
    // the restore makes.
    addXtream(QStringLiteral("dev-a"), QStringLiteral("alice"), QStringLiteral("device-secret-a"));
    TempDir home;
    const QString documents = home.file(QStringLiteral("Documents"));
    auto dialog = std::make_shared<ChosenPlace>();
    dialog->path = documents + QStringLiteral("/Torvel Player/Backups/chosen.json");
    BackupFilePlatform platform;
    platform.saveDialog = dialog;
    platform.documentsFolder = [documents] { return std::optional<QString>(documents); };
    const SavedBackupsFolder folder(support.path(), writeFileAtomically, platform);

    // In place before the first save, so that the syncs of all folders made below are recorded.
    test::RecordingSyncProbe probe;
    {
        // With no bits masked, a folder made with default permissions ends up as 0777. One that is
        // meant to be private but relies on the umask would show up here. The block gives the old
        // mask back before the folders are examined.
        test::ScopedUmask umask(000);
        ASSERT_TRUE(folder.save("{}", QStringLiteral("torvel-backup-2025-03-09.json")));
        // Makes two of the folders: the snapshot's, as this is a replace, and the playlists folder
        // for the M3U file in the backup.
        const BackupResult<RestoreSummary> replaced = restore(otherBackup(QStringLiteral("m")), RestoreMode::replace);
        ASSERT_TRUE(replaced.ok()) << failureText(replaced).toStdString();
        EXPECT_EQ(runTask(folder.saveWithDialog("{}", QStringLiteral("x.json"), QStringLiteral("Save"))).status,
                  BackupSaveStatus::saved);
    }

    std::map<QString, mode_t> modes;
    for (const QString &root : {support.path(), home.path()}) {
        // Walks the whole tree, hidden folders included. The map below is compared as a whole, so
        // a folder left behind by mistake fails the test as well as one with the wrong mode.
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            modes[(root == home.path() ? QStringLiteral("home/") : QStringLiteral("support/")) +
                  QDir(root).relativeFilePath(path)] = test::modeOf(path);
        }
    }
    EXPECT_EQ(modes, (std::map<QString, mode_t>{
                         {QStringLiteral("home/Documents"), 0777},
                         {QStringLiteral("home/Documents/Torvel Player"), 0700},
                         {QStringLiteral("home/Documents/Torvel Player/Backups"), 0700},
                         {QStringLiteral("support/backups"), 0700},
                         {QStringLiteral("support/backups/exports"), 0700},
                         {QStringLiteral("support/backups/snapshots"), 0700},
                         {QStringLiteral("support/playlists"), 0700},
                     }));
    const std::vector<test::SyncEvent> syncs = probe.events();
    for (const auto &[name, mode] : modes) {
        // Turns the name back into a path: 5 characters are cut off for home/ and 8 for support/.
        // The first letter is enough to tell the two roots apart.
        const QString path = name.startsWith(u'h') ? home.file(name.mid(5)) : support.file(name.mid(8));
        // A new folder is an entry in its parent, so the parent has to be synced for the folder to
        // outlast a crash. This holds for the documents folder too, though its mode is left to the
        // umask.
        EXPECT_NE(std::find(syncs.begin(), syncs.end(), test::folderSync(QFileInfo(path).absolutePath())), syncs.end())
            << name.toStdString() << " is synced into its parent";
    }
}

TEST_F(BackupServiceTest, AReplaceThatFailsWhileOrAfterTakingItsSnapshotLeavesNoSnapshotAndTheDeviceAsItWas)
{
    seedDevice();
    const Device before = device();
    // The same error is raised at two places. As the writer it stops the snapshot itself; as
    // writeFlushed it stops the restore's playlist file, when the snapshot is already there and
    // has to be taken away again.
    const auto failingWrite = [](const QString &, const QByteArray &) { throw std::runtime_error("disk full"); };
    const struct {
        const char *name;
        std::function<void(BackupServiceConfig &)> breakIt;
        QString message;
    } cases[] = {
        {"the snapshot cannot be written", [&](BackupServiceConfig &c) { c.writer = failingWrite; },
         QStringLiteral("snapshot: runtime_error")},
        {"the run cannot stage its playlist file",
         [&](BackupServiceConfig &c) { c.restoreFiles.writeFlushed = failingWrite; },
         QStringLiteral("m3u file: runtime_error")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh configuration for each case, changed before the service is made from it, so one
        // case's fault does not carry over to the next.
        BackupServiceConfig broken = config();
        c.breakIt(broken);
        BackupService &s = makeService(std::move(broken));
        // Opened with the broken service itself, since a preview from another one would be refused
        // as expired before the fault was reached.
        const BackupResult<RestorePreview> opened =
            runTask(s.openForRestore(fileOfBackup(otherBackup(QStringLiteral("f"))), std::nullopt));
        ASSERT_TRUE(opened.ok());
        const BackupResult<RestoreSummary> r = runTask(s.restore(opened.value(), RestoreMode::replace, true));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.failure(), (BackupFailure{BackupError::storage, c.message}));
        EXPECT_TRUE(snapshotFiles().isEmpty());
        EXPECT_TRUE(device() == before);
        EXPECT_EQ(runTask(s.undoInfo()).value(), std::nullopt);
    }
}

// A keyring that cannot be read is no keyring without passwords: every
// operation that would carry, keep or overwrite a secret it cannot read
// fails as storage and changes nothing; an absent password stays absent.
TEST_F(BackupServiceTest, AKeyringThatCannotBeReadFailsTheOperationAndChangesNothing)
{
    seedDevice();
    // This also puts the passwords of in-x-r and in-y-r on the device, which the cases below then
    // cannot read.
    ASSERT_TRUE(restore(otherBackup(QStringLiteral("r")), RestoreMode::replace).ok()) << "a snapshot to undo";
    const QStringList snapshots = snapshotFiles();
    const Device before = device();
    const QByteArray file = fileOfBackup(otherBackup(QStringLiteral("t")));
    // The second field picks the secrets whose reads fail: pw: for the playlists' passwords,
    // backup: for the snapshot key. The message tells at which step the operation met the failure,
    // so a replace is tried with both and stops at its snapshot each time.
    const struct {
        const char *name;
        QString unreadable;
        std::function<std::optional<BackupFailure>()> run;
        QString message;
    } cases[] = {
        {"an export", QStringLiteral("pw:"),
         [&] { return failureOf(runTask(service().exportBackup(QStringLiteral("long enough")))); },
         QStringLiteral("collect: SecureStorageError")},
        {"a replace, whose snapshot cannot carry the passwords", QStringLiteral("pw:"),
         [&] { return failureOf(runTask(service().restore(previewOf(file), RestoreMode::replace, true))); },
         QStringLiteral("snapshot: SecureStorageError")},
        {"a replace, whose snapshot key cannot be read", QStringLiteral("backup:"),
         [&] { return failureOf(runTask(service().restore(previewOf(file), RestoreMode::replace, true))); },
         QStringLiteral("snapshot: SecureStorageError")},
        {"a merge, which remembers what it overwrites", QStringLiteral("pw:"),
         [&] { return failureOf(runTask(service().restore(previewOf(file), RestoreMode::merge, true))); },
         QStringLiteral("credentials: SecureStorageError")},
        {"an undo", QStringLiteral("backup:"), [&] { return failureOf(runTask(service().undoLastRestore())); },
         QStringLiteral("snapshot unreadable: SecureStorageError")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        secure->readsFailFor = c.unreadable;
        const std::optional<BackupFailure> failure = c.run();
        // Reset before the checks, because device() reads the passwords itself and would fail for
        // the same reason.
        secure->readsFailFor.reset();
        EXPECT_EQ(failure, (BackupFailure{BackupError::storage, c.message}));
        EXPECT_TRUE(device() == before);
        EXPECT_EQ(snapshotFiles(), snapshots);
        EXPECT_FALSE(service().busy());
    }
    // A password reference with nothing stored under it is carried without one.
    secure->entries.erase(QStringLiteral("pw:in-x-r"));
    // Reads work again here but one entry is missing. The export succeeds and carries that
    // playlist without a password, which a read that fails must never lead to.
    const BackupResult<ExportResult> exported = runTask(service().exportBackup(std::nullopt));
    ASSERT_TRUE(exported.ok()) << failureText(exported).toStdString();
    const DecodedBackup decoded = runTask(decodeBackup(exported.value().bytes, std::nullopt));
    std::map<QString, std::optional<QString>> carried;
    for (const BackupPlaylist &p : decoded.data->playlists)
        carried[p->uid] = p->password;
    EXPECT_EQ(carried.at(QStringLiteral("in-x-r")), std::nullopt);
    EXPECT_EQ(carried.at(QStringLiteral("in-y-r")), QStringLiteral("backup-secret-in-y-r"));
}

TEST_F(BackupServiceTest, UndoWithTheKeyGoneIsAnUnreadableSnapshotAndTouchesNothing)
{
    seedDevice();
    ASSERT_TRUE(restore(otherBackup(QStringLiteral("k")), RestoreMode::replace).ok());
    // Taken after the replace: the failed undo has to leave the restored state, not the original
    // one.
    const Device before = device();
    const QStringList files = snapshotFiles();
    // Removing the key is not the same as a keyring that cannot be read. The read succeeds and
    // finds nothing, so the failure names RestoreStorageException and not SecureStorageError.
    runTask(store().remove(QString::fromUtf16(kSnapshotKeyName)));
    const BackupResult<RestoreSummary> r = runTask(service().undoLastRestore());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure(),
              (BackupFailure{BackupError::storage, QStringLiteral("snapshot unreadable: RestoreStorageException")}));
    EXPECT_TRUE(device() == before);
    EXPECT_EQ(snapshotFiles(), files);
    // A key made now could not open the existing snapshot, which was encrypted with the one that
    // is gone.
    EXPECT_EQ(runTask(store().read(QString::fromUtf16(kSnapshotKeyName))), std::nullopt) << "no new key is made";
}

TEST_F(BackupServiceTest, OverlappingCallsRunOneAtATimeWhoeverMakesThem)
{
    seedDevice();
    // The preview is finished before the overlap begins, so the restore is the one operation under
    // way when the other two calls come in.
    const RestorePreview preview = previewOf(fileOfBackup(otherBackup(QStringLiteral("g"))));
    // The screen restores; while it runs, the LAN page asks for an export
    // and an undo: both answer at once without running.
    QCoro::Task<BackupResult<RestoreSummary>> restoring = service().restore(preview, RestoreMode::replace, true);
    // The restore has run up to its first wait and holds the flag, although nothing has been
    // awaited yet.
    EXPECT_TRUE(service().busy());
    QCoro::Task<BackupResult<ExportResult>> exporting = service().exportBackup(QStringLiteral("from the phone"));
    // Ready without an event loop having run: a refused call does not wait for the restore and
    // does not line up behind it.
    EXPECT_TRUE(exporting.isReady());
    QCoro::Task<BackupResult<RestoreSummary>> undoing = service().undoLastRestore();
    EXPECT_TRUE(undoing.isReady());
    const BackupFailure busy{BackupError::busy, std::nullopt};
    EXPECT_EQ(runTask(std::move(exporting)).failure(), busy);
    EXPECT_EQ(runTask(std::move(undoing)).failure(), busy);
    // The undo information is a read beside it.
    EXPECT_TRUE(runTask(service().undoInfo()).ok());

    // The restore goes on to its end undisturbed by the refused calls, and the flag is clear once
    // it is done.
    const BackupResult<RestoreSummary> restored = runTask(std::move(restoring));
    ASSERT_TRUE(restored.ok()) << failureText(restored).toStdString();
    EXPECT_FALSE(service().busy());
    const BackupResult<ExportResult> later = runTask(service().exportBackup(QStringLiteral("from the phone")));
    ASSERT_TRUE(later.ok()) << failureText(later).toStdString();
    EXPECT_TRUE(later.value().encrypted);
}

TEST_F(BackupServiceTest, ABodyThatRaisesClearsTheFlag)
{
    int runs = 0;
    // Throws in a coroutine, so the error is kept in the task and meets the guard when the task is
    // awaited. The co_return after the throw is never reached but is what makes the lambda a
    // coroutine.
    auto raising = [&runs]() -> QCoro::Task<BackupResult<int>> {
        ++runs;
        throw std::logic_error("secret detail");
        co_return 0;
    };
    const BackupResult<int> failed = runTask(service().runGuarded(raising));
    // Only the type's name is passed on. The text given to the exception stays out of the message.
    EXPECT_EQ(failed.failure(), (BackupFailure{BackupError::storage, QStringLiteral("logic_error")}));
    EXPECT_FALSE(service().busy());
    const BackupResult<int> next = runTask(service().runGuarded([&runs]() -> QCoro::Task<BackupResult<int>> {
        ++runs;
        co_return 7;
    }));
    EXPECT_EQ(next.value(), 7);
    // Both bodies have run, so the second call was not refused by a flag left over from the first.
    EXPECT_EQ(runs, 2);
}

TEST_F(BackupServiceTest, FailureMessagesAndLogLinesNameStepsAndTypesButNoSecret)
{
    // Begins before the device is seeded, so lines written while passwords are being stored are
    // searched as well.
    ScopedLogCapture log;
    seedDevice();
    QStringList messages;
    // Collects the message of a failure and passes over successes and failures without one. An
    // operation that unexpectedly succeeds is then missed by the count of 4 below.
    auto note = [&messages](const auto &result) {
        if (!result.ok() && result.failure().message)
            messages.append(*result.failure().message);
    };
    const QString exportPassword = QStringLiteral("export-password-0451");
    // A wrong password, a run that fails after its snapshot, an undo without
    // its key, a collection that fails.
    const QByteArray encrypted = fileOfBackup(otherBackup(QStringLiteral("s")), exportPassword);
    note(runTask(service().openForRestore(encrypted, QStringLiteral("wrong-password-0451"))));
    BackupServiceConfig failing = config();
    // The error's text quotes the body of the playlist file. If a message or a log line were made
    // from what(), the search for "Backup body" would find it.
    failing.restoreFiles.writeFlushed = [](const QString &, const QByteArray &) {
        throw std::runtime_error("cannot write #EXTINF:-1,Backup body");
    };
    BackupService &broken = makeService(std::move(failing));
    const BackupResult<RestorePreview> opened = runTask(broken.openForRestore(encrypted, exportPassword));
    ASSERT_TRUE(opened.ok());
    note(runTask(broken.restore(opened.value(), RestoreMode::replace, true)));
    ASSERT_TRUE(restore(otherBackup(QStringLiteral("u")), RestoreMode::replace).ok());
    // Read before it is removed, as the value is needed for the search at the end.
    const QString key = *runTask(store().read(QString::fromUtf16(kSnapshotKeyName)));
    runTask(store().remove(QString::fromUtf16(kSnapshotKeyName)));
    note(runTask(service().undoLastRestore()));
    runTask(db().execute(QStringLiteral("DROP TABLE favorites")));
    note(runTask(service().exportBackup(exportPassword)));

    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("wrongPasswordOrDamaged"), QStringLiteral("m3u file: runtime_error"),
                           QStringLiteral("snapshot unreadable: RestoreStorageException"),
                           QStringLiteral("collect: DatabaseError")}));
    const QStringList lines = log.lines();
    // At least one line for each of the four failures. More are allowed, since other operations
    // may write lines too.
    EXPECT_GE(lines.filter(QStringLiteral("[backup]")).size(), 4);
    // One sample of each sort of secret: the passwords typed for backups, the snapshot key, a
    // password from the device, one from a backup, and text from playlist files on both sides.
    const QStringList secrets{exportPassword,
                              QStringLiteral("wrong-password-0451"),
                              key,
                              QStringLiteral("device-secret-a"),
                              QStringLiteral("backup-secret-in-x-s"),
                              QStringLiteral("Backup body"),
                              QStringLiteral("Device file")};
    for (const QString &text : messages + lines) {
        for (const QString &secret : secrets)
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
}

TEST_F(BackupServiceTest, TheContainerHasOneServiceNamingThisDevice)
{
    auto unowned = [](auto &object) {
        using T = std::remove_reference_t<decltype(object)>;
        // The aliasing constructor with an empty owner gives a pointer that is not null but owns
        // nothing. The container can use the fixture's objects without deleting them, and they
        // have to outlive it.
        return std::shared_ptr<T>(std::shared_ptr<T>(), &object);
    };
    std::vector<ProviderOverride> overrides;
    overrides.push_back(catalogDatabaseProvider().overrideWithValue(unowned(db())));
    overrides.push_back(settingsStoreProvider().overrideWithValue(unowned(settings())));
    overrides.push_back(credentialStoreProvider().overrideWithValue(unowned(store())));
    overrides.push_back(deviceProfileProvider().overrideWithValue(
        std::make_shared<DeviceProfile>(DeviceProfile::desktopDefault(DevicePlatform::linux_))));
    overrides.push_back(
        applicationSupportDirectoryProvider().overrideWithValue(std::make_shared<std::function<QCoro::Task<QString>()>>(
            [path = support.path()] { return serviceFolderAnswer(path); })));
    ProviderContainer container(std::move(overrides));
    const std::shared_ptr<BackupService> service = container.read(backupServiceProvider());
    // Reading again must give the same object. Two services would have two guards, and neither
    // could refuse what overlaps with the other.
    EXPECT_EQ(container.read(backupServiceProvider()), service);
    const BackupResult<ExportResult> r = runTask(service->exportBackup(std::nullopt));
    ASSERT_TRUE(r.ok()) << failureText(r).toStdString();
    const BackupHeaderRead read = decodeBackupHeader(r.value().bytes);
    // The name comes from the device profile given above and not from the fixture's configuration,
    // which this service has not seen.
    EXPECT_EQ(read.header.device, QStringLiteral("Linux"));
    EXPECT_EQ(read.header.appName, QStringLiteral("Torvel Player"));
    EXPECT_EQ(read.header.appVersion, QStringLiteral("0.0.0"));
    EXPECT_EQ(read.header.appPlatform, QStringLiteral("linux"));
    // Disposed while the database and the stores of the fixture are still alive, since the
    // container holds plain borrowed pointers to them.
    container.dispose();
}

TEST(BackupAppInfo, IsThePackagesVersionWithoutItsBuildNumber)
{
    // The version ends before the plus sign and is trimmed. When nothing is left, as with two
    // spaces, it becomes 0.0.0, so a header always has a version.
    EXPECT_EQ(backupAppInfoOf(QStringLiteral("1.0.0+1")).version, QStringLiteral("1.0.0"));
    EXPECT_EQ(backupAppInfoOf(QStringLiteral(" 2.3.4 ")).version, QStringLiteral("2.3.4"));
    EXPECT_EQ(backupAppInfoOf(QStringLiteral("  ")).version, QStringLiteral("0.0.0"));
    EXPECT_EQ(backupAppInfoOf(QString()).platform, QStringLiteral("linux"));
    EXPECT_EQ(backupAppInfoOf(QString()).name, QStringLiteral("Torvel Player"));
}

TEST(BackupRandom, StaysBelowTheBoundAndReachesEveryValue)
{
    std::array<int, 3> seen{};
    // With 300 fair draws the chance of missing a given value is (2/3) to the power 300, far below
    // one in 10^50, so the check for each value does not fail by bad luck.
    for (int i = 0; i < 300; ++i) {
        const int v = secureBackupRandom(3);
        // Both bounds are asserted before the value is used as an index, so a draw out of range
        // ends the test and does not write outside the array.
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        ++seen[std::size_t(v)];
    }
    for (const int n : seen)
        EXPECT_GT(n, 0);
    // A bound of 1 leaves a single possible value, the smallest range there is.
    EXPECT_EQ(secureBackupRandom(1), 0);
}

} // namespace
