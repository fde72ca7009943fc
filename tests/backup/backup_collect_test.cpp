// Collecting a backup from a real database file, credential store, settings
// store and files in a temporary folder.

#include "backup/backup_collect.h"

#include "backup/backup_codec.h"
#include "backup/support/backup_fixture.h"
#include "frame/support/credential_fixture.h"
#include "frame/support/qt_printers.h"
#include "sources/playlists_dao.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;

namespace {

// Runs collectBackup against a real database, credential store and settings store, and checks
// which rows, files and settings reach the returned BackupCollection. The BackupCollect fixture
// supplies the writers addPlaylist, writeFile and sql, and each test seeds its state with them
// before it calls collect(). M3U bytes come from files in a temporary folder or from a scripted
// BackupFileAccess. The last test also sends the collected data through encodeBackup and
// decodeBackup, to show that the reader accepts what the collector produced.
constexpr qint64 MiB = 1024 * 1024;
// Base for the time columns. Rows are placed at small offsets from it, so their order in time
// follows from the offsets alone.
constexpr qint64 kBaseMicros = 1'738'000'000'000'000LL;

class BackupCollect : public CredentialFixture {
protected:
    TempDir files;
    PlaylistsDao playlists{db()};

    // Fills in just what the kind needs: server and username for xtream, a link for m3uUrl, and
    // for other kinds nothing beyond the optional path. The returned row id is what the raw SQL
    // binds as playlist_id. Callers pass sort values that rise in insertion order, so playlists[i]
    // in the collection is the i-th playlist added.
    qint64 addPlaylist(const QString &uid, PlaylistKind kind, qint64 sort, std::optional<QString> filePath = {},
                       std::optional<QString> passwordRef = {})
    {
        Playlist p;
        p.uid = uid;
        p.kind = kind;
        p.name = QStringLiteral("Name of ") + uid;
        if (kind == PlaylistKind::xtream) {
            p.baseUrl = QStringLiteral("http://127.0.0.1:8080");
            p.username = QStringLiteral("user");
        } else if (kind == PlaylistKind::m3uUrl) {
            p.m3uUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
        }
        p.m3uFilePath = std::move(filePath);
        p.passwordRef = std::move(passwordRef);
        p.sort = sort;
        return runTask(playlists.insertPlaylist(p));
    }
    // The filler content does not matter, because the tests compare sizes and names. The file is
    // closed when f goes out of scope, so the full length is on disk before a collection looks at
    // it.
    QString writeFile(const QString &name, qint64 size)
    {
        const QString path = files.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'm'));
        return path;
    }
    // Raw SQL takes values such as the type 'film' as they are, so a test can store rows that the
    // collector has to reject.
    void sql(const char *statement, SqlArgs args) { runTask(db().execute(QString::fromLatin1(statement), args)); }
    BackupCollection collect(BackupFileAccess access = BackupFileAccess::local())
    {
        return runTask(collectBackup(db(), store(), settings(), std::move(access)), std::chrono::seconds(60));
    }
    // An empty optional means the playlist came without its file, which keeps a file that was left
    // out apart from a carried file of 0 bytes.
    static std::optional<qsizetype> fileSizeOf(const BackupData &data, qsizetype playlist)
    {
        const auto &file = data->playlists[playlist]->m3uFile;
        return file ? std::optional<qsizetype>(file->size()) : std::nullopt;
    }
};

TEST_F(BackupCollect, M3uFilesSmallestFirstWithinTheBudget)
{
    // Files are taken from the smallest up while the total fits. In the first case 4 and 6 MiB
    // make 10, and the 10 MiB file would make 20, so it is omitted although it is listed first.
    // Two files of 8 MiB would make 16, so the second stays out, while 5 + 10 = 15 still fits.
    const struct {
        const char *name;
        QList<qint64> sizes; // -1: a deleted file
        QList<bool> carried;
        QStringList omitted;
    } cases[] = {
        {"10, 6 and 4 MiB", {10 * MiB, 6 * MiB, 4 * MiB}, {false, true, true}, {"f0.m3u"}},
        {"two of 8 MiB", {8 * MiB, 8 * MiB}, {true, false}, {"f1.m3u"}},
        {"a deleted file", {-1, MiB}, {false, true}, {"f0.m3u"}},
        {"exactly 15 MiB", {5 * MiB, 10 * MiB}, {true, true}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so rows of the previous case would shift the indexes used
        // below.
        runTask(db().execute(QStringLiteral("DELETE FROM playlists")));
        for (qsizetype i = 0; i < c.sizes.size(); ++i) {
            const QString name = QStringLiteral("f%1.m3u").arg(i);
            QString path = c.sizes[i] < 0 ? files.file(name) : writeFile(name, c.sizes[i]);
            // Earlier cases leave an f0.m3u in the same folder, so the file has to be removed for
            // the row to point at nothing.
            if (c.sizes[i] < 0)
                QFile::remove(path);
            addPlaylist(QStringLiteral("p%1").arg(i), PlaylistKind::m3uFile, i, path);
        }
        const BackupCollection collection = collect();
        EXPECT_EQ(collection.omitted, c.omitted);
        ASSERT_EQ(collection.data->playlists.size(), c.sizes.size());
        for (qsizetype i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(fileSizeOf(collection.data, i).has_value(), c.carried[i]) << i;
            if (c.carried[i]) {
                EXPECT_EQ(*fileSizeOf(collection.data, i), c.sizes[i]);
                EXPECT_EQ(collection.data->playlists[i]->m3uFile->name(), QStringLiteral("f%1.m3u").arg(i));
            }
        }
    }
}

TEST_F(BackupCollect, AFileThatGrewAfterItsSizeIsLeftOut)
{
    addPlaylist(QStringLiteral("a"), PlaylistKind::m3uFile, 0, QStringLiteral("/lists/a.m3u"));
    addPlaylist(QStringLiteral("b"), PlaylistKind::m3uFile, 1, QStringLiteral("/lists/b.m3u"));
    BackupFileAccess access;
    access.size = [](const QString &path) -> std::optional<qint64> {
        // By these sizes both files fit: 4 + 10 = 14 MiB. The bytes really read come to 4 + 12 =
        // 16 MiB, so the budget has to be checked again after reading. The paths need not exist,
        // since both callbacks answer from the path's ending.
        return path.endsWith(u"a.m3u") ? 4 * MiB : 10 * MiB;
    };
    access.read = [](const QString &path) -> std::optional<QByteArray> {
        // b grew by 2 MiB between the two looks.
        return QByteArray(path.endsWith(u"a.m3u") ? 4 * MiB : 12 * MiB, 'x');
    };
    const BackupCollection collection = collect(access);
    EXPECT_EQ(collection.omitted, QStringList{QStringLiteral("b.m3u")});
    EXPECT_EQ(fileSizeOf(collection.data, 0), 4 * MiB);
    EXPECT_EQ(fileSizeOf(collection.data, 1), std::nullopt);
}

TEST_F(BackupCollect, RowsChecksLimitsAndSettings)
{
    const qint64 x = addPlaylist(QStringLiteral("x1"), PlaylistKind::xtream, 0, std::nullopt, QStringLiteral("pw:x1"));
    const qint64 y = addPlaylist(QStringLiteral("x2"), PlaylistKind::xtream, 1, std::nullopt, QStringLiteral("pw:x2"));
    runTask(store().write(QStringLiteral("pw:x1"), QStringLiteral("secret-1")));
    // x2's reference has no secret behind it.

    // 600 history rows of x1, 3 of x2, interleaved in time.
    for (int i = 0; i < 600; ++i) {
        // Even offsets for x1 and odd ones for x2. The three x2 rows, at +1, +3 and +5, are older
        // than the 500 newest x1 rows, so a limit counted over both playlists together would lose
        // them.
        sql("INSERT INTO history (playlist_id, type, item_key, name, watched_at) VALUES (?, 'movie', ?, 'm', ?)",
            {x, QStringLiteral("x:%1").arg(i), kBaseMicros + i * 2});
    }
    for (int i = 0; i < 3; ++i) {
        sql("INSERT INTO history (playlist_id, type, item_key, name, watched_at, position_ms) "
            "VALUES (?, 'live', ?, 'l', ?, ?)",
            {y, QStringLiteral("x:%1").arg(i), kBaseMicros + i * 2 + 1, i == 0 ? -5 : 10});
    }
    sql("INSERT INTO history (playlist_id, type, item_key, name, watched_at) VALUES (?, 'film', 'x:1', 'bad', ?)",
        {y, kBaseMicros});

    sql("INSERT INTO epg_sources (url, shift_min) VALUES ('http://127.0.0.1/none.xml', 0)", {});
    // Second insert into the table, which is why the mappings below name it as source_id 2.
    sql("INSERT INTO epg_sources (url, shift_min) VALUES ('http://127.0.0.1/far.xml', 2000)", {});
    sql("INSERT INTO epg_sources (url, shift_min) VALUES ('http://127.0.0.1/back.xml', -90)", {});
    sql("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES (?, 'x:1', 2, 'a', 0, 1)",
        {x});
    // This row and the next each differ from the mapping above in one point that matters: a key
    // without the "x:" form, and manual set to 0. One mapping of the three is expected back.
    sql("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES (?, 'bad', 2, 'b', 0, 1)",
        {x});
    sql("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES (?, 'x:2', 2, 'c', 0, 0)",
        {x});

    sql("INSERT INTO favorites (playlist_id, type, item_key, name, added_at) VALUES (?, 'live', 'x:7', 'F', ?)",
        {x, kBaseMicros});
    sql("INSERT INTO favorites (playlist_id, type, item_key, name, added_at) VALUES (?, 'tv', 'x:8', 'G', ?)",
        {x, kBaseMicros});
    sql("INSERT INTO parental_locks (playlist_id, section, category_ext_id, name) VALUES (?, 'movie', '5', 'Adult')",
        {y});

    runTask(settings().write(settings::parentalEnabled, true)); // but no PIN
    runTask(settings().write(settings::seekStepSec, qint64(30)));
    runTask(settings().write(settings::decoderMode, DecoderMode::software));

    const BackupCollection collection = collect();
    const BackupData &data = collection.data;
    ASSERT_EQ(data->playlists.size(), 2);
    EXPECT_EQ(data->playlists[0]->password, u"secret-1");
    EXPECT_EQ(data->playlists[1]->password, std::nullopt);

    qsizetype ofX = 0, ofY = 0;
    // The conditional yields one of the two counters itself, not a copy, so += changes the right
    // one.
    for (const BackupHistory &h : data->history)
        (h->playlist == u"x1" ? ofX : ofY) += 1;
    EXPECT_EQ(ofX, 500);
    EXPECT_EQ(ofY, 3);
    EXPECT_EQ(data->history.first()->key.text(), u"x:599"); // newest first
    for (const BackupHistory &h : data->history) {
        // Both playlists have an item x:0, so the uid must match as well. The row stored with
        // position -5 is kept and loses just its position.
        if (h->playlist == u"x2" && h->key.text() == u"x:0") {
            EXPECT_EQ(h->positionMs, std::nullopt);
        }
    }

    // The source with shift 0 is left out. The shift of 2000 is brought down to 1440, and -90
    // passes unchanged.
    ASSERT_EQ(data->epgSources.size(), 2);
    EXPECT_EQ(data->epgSources[0]->url, u"http://127.0.0.1/far.xml");
    EXPECT_EQ(data->epgSources[0]->shiftMin, 1440);
    EXPECT_EQ(data->epgSources[1]->shiftMin, -90);
    ASSERT_EQ(data->playlists[0]->epgMap.size(), 1);
    EXPECT_EQ(data->playlists[0]->epgMap[0]->source, u"http://127.0.0.1/far.xml");
    ASSERT_EQ(data->favorites.size(), 1);
    EXPECT_EQ(data->favorites[0]->key.text(), u"x:7");
    ASSERT_EQ(data->parental->locks.size(), 1);
    EXPECT_EQ(data->parental->locks[0]->playlist, u"x2");
    // The setting was stored as true, but without a PIN the lock is collected as off.
    EXPECT_FALSE(data->parental->enabled);

    // This test writes three settings, yet 22 entries are expected, so the number has to follow
    // when a setting joins or leaves the backup.
    EXPECT_EQ(data->settings.size(), 22);
    EXPECT_EQ(*data->settings.find(QStringLiteral("seekStepSec")), Json(30));
    EXPECT_EQ(*data->settings.find(QStringLiteral("decoderMode")), Json("software"));
    EXPECT_EQ(data->settings.find(QStringLiteral("parental.enabled")), nullptr);

    // What was collected goes through the file unchanged.
    const EncodedBackup encoded =
        runTask(encodeBackup(data, testAppInfo(), std::nullopt, kBackupMinIterations, fixedClock(kBackupMillisTime),
                             QStringLiteral("password"), seededRandom(1)),
                std::chrono::seconds(60));
    // Equality with nothing skipped shows that the collector's adjusted values, such as the shift
    // of 1440, are ones the reader takes as they stand.
    const DecodedBackup decoded = runTask(decodeBackup(encoded.bytes, QStringLiteral("password")));
    EXPECT_EQ(decoded.data, data);
    EXPECT_EQ(decoded.skippedInvalid, 0);
    EXPECT_EQ(collection.toString(), u"BackupCollection(omitted: 0)");
}

} // namespace
