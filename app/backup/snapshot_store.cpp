/*
 * Writes, lists, reads and prunes the snapshot folder, and after a restore deletes stored playlist
 * files that are no longer needed. take() obtains the key, collects and encodes the data, then
 * passes the bytes to a copy of the store on a pool thread, where write() chooses the sequence
 * number and id and writes the two files. There is no separate index: list() rebuilds the picture
 * from the descriptions on disk, and write() and prune() both start from its result.
 * cleanupAfterRestore() has to prune first, because the lists of kept and deleted snapshots decide
 * which playlist files may go.
 */
#include "backup/snapshot_store.h"

#include "backup/backup_collect.h"
#include "backup/restore_plan.h"
#include "backup/restore_runner.h"
#include "frame/async/pool_run.h"
#include "frame/credential_store.h"
#include "frame/file_replace.h"
#include "sources/m3u_store.h"
#include "sources/playlists_dao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace torvel {

namespace {

// A description's name ends with this suffix too, so the code compares whole names built with it
// and does not test for the ending alone.
const QString kSnapshotDataSuffix = QStringLiteral(".json");
const QString kSnapshotMetaSuffix = QStringLiteral(".meta.json");
// Added to the complete final name. The clean-up in write() and the sweep in prune() find
// unfinished files by it, so it has to stay the ending that the writer uses.
const QString kSnapshotTmpSuffix = QStringLiteral(".tmp");
const QString kKeptFileSuffix = QStringLiteral(".m3u");

// The uid of a playlist file kept beside the snapshot `id` ("<id>.<uid>.m3u"),
// or none for any other name.
std::optional<QString> keptFileUid(const QString &name, const QString &id)
{
    const QString prefix = id + u'.';
    if (!name.startsWith(prefix) || !name.endsWith(kKeptFileSuffix))
        return std::nullopt;
    // With the id "20250131T180405123456Z-00af" the prefix has 28 characters. The name that
    // continues with "ab12.m3u" has 36, so 36 - 28 - 4 = 4 characters are taken: "ab12".
    const QString uid = name.mid(prefix.size(), name.size() - prefix.size() - kKeptFileSuffix.size());
    // The same check that keepReplacedFile() makes before it creates such a file, so a name that
    // could not have come from there is not taken for a kept file.
    if (!isSafeFileName(uid))
        return std::nullopt;
    return uid;
}

// "2025-01-31T18:04:05.123456Z": to the microsecond, so that a listed
// description equals the one written.
QString snapshotIsoText(UtcTime t)
{
    using namespace std::chrono;
    // Rounds down, not towards zero, so the remainder below is 0 to 999999 even before 1970: half
    // a second before the epoch gives second -1 and 500000 microseconds.
    const auto seconds = floor<std::chrono::seconds>(t);
    const QDateTime whole = QDateTime::fromSecsSinceEpoch(seconds.time_since_epoch().count(), Qt::UTC);
    // The fraction is padded to six digits, as 1234 microseconds must read ".001234" and not
    // ".1234".
    return whole.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) +
           QStringLiteral("%1Z").arg(qint64((t - seconds).count()), 6, 10, QChar(u'0'));
}

// Gives none for a description that lacks a member or has one of the wrong type. Presence and type
// are tested before any value is read, so that most damaged files are refused without an
// exception.
std::optional<SnapshotMeta> snapshotMetaOfJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const Json *id = jsonMember(json, "id");
    const Json *seq = jsonMember(json, "seq");
    const Json *createdAt = jsonMember(json, "createdAt");
    const Json *bytes = jsonMember(json, "bytes");
    const Json *uids = jsonMember(json, "uids");
    if (!id || !id->is_string() || !seq || !seq->is_number_integer() || !createdAt || !createdAt->is_string() ||
        !bytes || !bytes->is_number_integer() || !uids || !uids->is_array())
        return std::nullopt;
    SnapshotMeta meta;
    meta.id = QString::fromStdString(id->get<std::string>());
    // The id becomes part of file paths later, so a text of any other form ends the reading here.
    if (!isSnapshotId(meta.id))
        return std::nullopt;
    meta.seq = seq->get<qint64>();
    const std::optional<UtcTime> created = tryParseUtcTime(QString::fromStdString(createdAt->get<std::string>()));
    if (!created)
        return std::nullopt;
    meta.createdAt = *created;
    meta.bytes = bytes->get<qint64>();
    if (meta.bytes < 0)
        return std::nullopt;
    // An entry that is not a string is passed over; the rest of the description still counts.
    for (const Json &u : *uids)
        if (u.is_string())
            meta.uids.append(QString::fromStdString(u.get<std::string>()));
    return meta;
}

// The counterpart of snapshotMetaOfJson(): names and types must match what that function requires,
// or a snapshot written here would not be listed again.
QByteArray snapshotMetaText(const SnapshotMeta &meta)
{
    Json json = Json::object();
    json["id"] = meta.id.toStdString();
    json["seq"] = meta.seq;
    json["createdAt"] = snapshotIsoText(meta.createdAt).toStdString();
    json["bytes"] = meta.bytes;
    Json uids = Json::array();
    for (const QString &u : meta.uids)
        uids.push_back(u.toStdString());
    json["uids"] = std::move(uids);
    return QByteArray::fromStdString(json.dump());
}

// Orders by seq and not by createdAt, so a device clock that was set back between two snapshots
// does not change which one is newer. The id only settles equal seq values, which keeps the order
// definite.
bool snapshotNewestFirst(const SnapshotMeta &a, const SnapshotMeta &b)
{
    if (a.seq != b.seq)
        return a.seq > b.seq;
    return a.id > b.id;
}

// A form for comparing paths, not for opening them: links are resolved and case is dropped, so two
// spellings of one file come out equal.
QString canonicalLowerPath(const QString &path)
{
    const QFileInfo info(path);
    QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist; the cleaned absolute path
    // stands in, so that such a path can still be compared.
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    return canonical.toLower();
}

} // namespace

QString SnapshotMeta::toString() const { return QStringLiteral("SnapshotMeta(%1, seq: %2)").arg(id).arg(seq); }

// 2025-01-31 18:04:05.123456 with the suffix 175 gives "20250131T180405123456Z-00af". Every field
// has a fixed width, so ids sort as text in the order of their times.
QString snapshotIdOf(UtcTime time, int suffix)
{
    using namespace std::chrono;
    const auto days = floor<std::chrono::days>(time);
    const year_month_day ymd{days};
    const hh_mm_ss<microseconds> clock{time - days};
    // Keeps the year at four digits; a longer or negative one would give an id that isSnapshotId()
    // refuses.
    const int year = std::clamp(int(ymd.year()), 0, 9999);
    return QStringLiteral("%1%2%3T%4%5%6%7Z-%8")
        .arg(year, 4, 10, QChar(u'0'))
        .arg(unsigned(ymd.month()), 2, 10, QChar(u'0'))
        .arg(unsigned(ymd.day()), 2, 10, QChar(u'0'))
        .arg(clock.hours().count(), 2, 10, QChar(u'0'))
        .arg(clock.minutes().count(), 2, 10, QChar(u'0'))
        .arg(qint64(clock.seconds().count()), 2, 10, QChar(u'0'))
        .arg(qint64(clock.subseconds().count()), 6, 10, QChar(u'0'))
        .arg(suffix & 0xffff, 4, 16, QChar(u'0'));
}

// Guards the methods that take an id from outside before they touch a file. The pattern has no dot
// and no path separator, so an id can be joined to a file name and cut off again at the first dot.
// Capital hex digits are refused, as snapshotIdOf() writes small ones.
bool isSnapshotId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{8}T[0-9]{12}Z-[0-9a-f]{4}$"));
    return pattern.match(text).hasMatch();
}

// The credential store is held by reference and shared by every copy of this object, so it must
// outlive them all, including the copies given to the pool.
SnapshotStore::SnapshotStore(QString supportFolder, CredentialStore &credentials, TimeSource clock, BackupRandom random,
                             Writer writer)
    : supportFolder_(std::move(supportFolder)), credentials_(credentials), clock_(std::move(clock)),
      random_(std::move(random)), writer_(std::move(writer))
{}

QString SnapshotStore::directory() const { return QDir(supportFolder_).filePath(QStringLiteral("backups/snapshots")); }

QCoro::Task<QString> SnapshotStore::snapshotKey(bool create)
{
    const QString name = QString::fromUtf16(kSnapshotKeyName);
    QCoro::Task<std::optional<QString>> reading = credentials_.readChecked(name);
    const std::optional<QString> kept = co_await reading;
    // An empty stored text counts as no key.
    if (kept && !kept->isEmpty())
        co_return *kept;
    if (!create)
        throw RestoreStorageException(QStringLiteral("snapshot key missing"));
    // The bytes may start uninitialised because the loop below overwrites every one of them.
    QByteArray raw(32, Qt::Uninitialized);
    for (char &b : raw)
        b = char(random_(256));
    // 32 bytes are 256 bits, at 6 bits a character 43 characters once the padding is left out.
    const QString key =
        QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The key is returned only after it has been stored. If the write raises, no snapshot is made
    // with a key that would be lost afterwards.
    QCoro::Task<void> writing = credentials_.write(name, key);
    co_await writing;
    co_return key;
}

QCoro::Task<SnapshotMeta> SnapshotStore::take(CatalogDatabase &db, const SettingsStore &settings, BackupAppInfo app,
                                              std::optional<QString> device, int iterations, BackupFileAccess files)
{
    try {
        // The key comes first, so a credential store that fails ends the call before any data is
        // collected.
        QCoro::Task<QString> keying = snapshotKey(true);
        const QString key = co_await keying;
        QCoro::Task<BackupCollection> collecting = collectBackup(db, credentials_, settings, std::move(files));
        BackupCollection collection = co_await collecting;
        QStringList uids;
        // The uids are copied out here because collection.data is moved into the encoder next.
        for (const BackupPlaylist &p : collection.data->playlists)
            uids.append(p->uid);
        QCoro::Task<EncodedBackup> encoding = encodeBackup(std::move(collection.data), std::move(app),
                                                           std::move(device), iterations, clock_, key, random_);
        const EncodedBackup encoded = co_await encoding;
        // The store's copy owns what the pool thread touches.
        auto writing =
            runOnPool([copy = *this, bytes = encoded.bytes, uids]() mutable { return copy.write(bytes, uids); });
        // Waiting here brings an error of the file work on the pool into the catch below.
        const SnapshotMeta meta = co_await writing;
        co_return meta;
    } catch (...) {
        // A RestoreStorageException from inside is wrapped as well, so callers meet one form of
        // error whatever step failed.
        throw RestoreStorageException(QStringLiteral("snapshot: ") + exceptionTypeName(std::current_exception()));
    }
}

// Runs on a pool thread when called by take(). It uses the folder, clock, random source and
// writer, but not the credential store.
SnapshotMeta SnapshotStore::write(const QByteArray &bytes, const QStringList &uids)
{
    const QList<SnapshotMeta> existing = list();
    SnapshotMeta meta;
    meta.seq = 1;
    QSet<QString> ids;
    for (const SnapshotMeta &m : existing) {
        // One more than the highest seq listed, whatever gaps there are: 4, 5 and 7 give 8, and an
        // empty folder gives 1.
        meta.seq = std::max(meta.seq, m.seq + 1);
        ids.insert(m.id);
    }
    const QDir dir(directory());
    // Read once, so that the id and createdAt describe the same moment.
    const UtcTime now = clock_();
    do {
        // Only the suffix changes from one try to the next. The file test also catches a backup
        // whose description is missing or unreadable, which list() does not report.
        meta.id = snapshotIdOf(now, random_(65536));
    } while (ids.contains(meta.id) || QFileInfo::exists(dir.filePath(meta.id + kSnapshotDataSuffix)));
    meta.createdAt = now;
    meta.bytes = bytes.size();
    meta.uids = uids;

    const QString dataPath = dir.filePath(meta.id + kSnapshotDataSuffix);
    const QString metaPath = dir.filePath(meta.id + kSnapshotMetaSuffix);
    try {
        makeFoldersSynced(directory());
        // An interruption between the two writes leaves a backup without a description, which
        // list() ignores and prune() later deletes.
        writer_(dataPath, bytes);
        writer_(metaPath, snapshotMetaText(meta));
    } catch (...) {
        // Both the final and the temporary names are tried, since the failure may have come at any
        // step; removing a file that is not there does nothing.
        for (const QString &path : {dataPath + kSnapshotTmpSuffix, dataPath, metaPath + kSnapshotTmpSuffix, metaPath})
            QFile::remove(path);
        throw;
    }
    return meta;
}

QList<SnapshotMeta> SnapshotStore::list() const
{
    QList<SnapshotMeta> out;
    const QDir dir(directory());
    // Before the first snapshot the folder may be missing, which means an empty list and not an
    // error.
    if (!dir.exists())
        return out;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : files) {
        const QString name = info.fileName();
        // The size is tested before the file is opened, so an oversized file costs no reading.
        if (!name.endsWith(kSnapshotMetaSuffix) || info.size() > kSnapshotMetaMaxBytes)
            continue;
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // One byte more than the limit is asked for, so a file that grew after the size test is
        // noticed and not cut short.
        const QByteArray text = f.read(kSnapshotMetaMaxBytes + 1);
        if (text.size() > kSnapshotMetaMaxBytes)
            continue;
        const std::optional<Json> json = tryJsonDecodeBytes(text);
        if (!json)
            continue;
        std::optional<SnapshotMeta> meta;
        try {
            meta = snapshotMetaOfJson(*json);
        } catch (const std::exception &) {
            // One bad description is skipped so that it does not hide the other snapshots.
            continue;
        }
        // The id inside must match the file's own name, so a description copied under another name
        // does not list the same snapshot twice. A description without its backup is left out too.
        if (!meta || meta->id + kSnapshotMetaSuffix != name ||
            !QFileInfo(dir.filePath(meta->id + kSnapshotDataSuffix)).isFile())
            continue;
        out.append(std::move(*meta));
    }
    // prune() keeps snapshots by their index in this list, so it depends on this order.
    std::sort(out.begin(), out.end(), snapshotNewestFirst);
    return out;
}

QByteArray SnapshotStore::readBytes(const QString &id) const
{
    QFile f(QDir(directory()).filePath(id + kSnapshotDataSuffix));
    // The id is tested before open() is tried, so a text that is not an id opens nothing.
    if (!isSnapshotId(id) || !f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open the snapshot");
    QByteArray bytes = f.readAll();
    // readAll() does not throw; without this test a read that broke off would pass for a complete
    // backup.
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error("cannot read the snapshot");
    return bytes;
}

void SnapshotStore::remove(const QString &id) const
{
    if (!isSnapshotId(id))
        return;
    const QDir dir(directory());
    // The description goes first: if the rest does not happen, the snapshot is already unlisted,
    // and prune() can clear what is left.
    QFile::remove(dir.filePath(id + kSnapshotMetaSuffix));
    QFile::remove(dir.filePath(id + kSnapshotDataSuffix));
    for (const QString &path : replacedFiles(id))
        QFile::remove(path);
}

void SnapshotStore::keepReplacedFile(const QString &id, const QString &uid, const QString &path) const
{
    // Raises where remove() just returns: the caller is about to write over the file and must
    // learn that nothing was kept.
    if (!isSnapshotId(id) || !isSafeFileName(uid))
        throw std::invalid_argument("keepReplacedFile: not a snapshot id and a playlist uid");
    linkOrCopySynced(path, QDir(directory()).filePath(id + u'.' + uid + kKeptFileSuffix));
}

QHash<QString, QString> SnapshotStore::replacedFiles(const QString &id) const
{
    QHash<QString, QString> files;
    if (!isSnapshotId(id))
        return files;
    const QDir dir(directory());
    // The wildcard is a first sieve; keptFileUid() then decides and extracts the uid.
    const QFileInfoList entries =
        dir.entryInfoList({id + QStringLiteral(".*") + kKeptFileSuffix}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &info : entries)
        if (const std::optional<QString> uid = keptFileUid(info.fileName(), id))
            files.insert(*uid, info.filePath());
    return files;
}

std::optional<SnapshotPrune> SnapshotStore::prune() const
{
    try {
        SnapshotPrune result;
        const QList<SnapshotMeta> all = list();
        QSet<QString> keptIds;
        // The list is newest first, so of five snapshots the indices 0 to 2 stay and 3 and 4 go.
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (i < kSnapshotsKept) {
                result.kept.append(all[i]);
                keptIds.insert(all[i].id);
            } else {
                remove(all[i].id);
                result.deleted.append(all[i]);
            }
        }
        const QDir dir(directory());
        // The second pass works from file names and not from descriptions, so it also reaches what
        // list() leaves out.
        if (dir.exists()) {
            const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QFileInfo &info : files) {
                const QString name = info.fileName();
                // The text before the first dot: "20250131T180405123456Z-00af.meta.json" gives the
                // id. Files whose names do not begin with an id are left alone.
                const QString stem = name.section(u'.', 0, 0);
                if (!isSnapshotId(stem))
                    continue;
                const bool part = name == stem + kSnapshotDataSuffix || name == stem + kSnapshotMetaSuffix ||
                                  keptFileUid(name, stem).has_value();
                // Temporary files go even when their id is kept, and so does a backup still
                // waiting for its description. For that reason this must not run while a write()
                // is under way.
                if (name.endsWith(kSnapshotTmpSuffix) || (part && !keptIds.contains(stem)))
                    QFile::remove(info.filePath());
            }
        }
        return result;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// db is used after the first wait, so it must live until the task ends. The store is copied before
// that.
QCoro::Task<void> cleanupAfterRestore(SnapshotStore &store, CatalogDatabase &db, QString supportFolder,
                                      QSet<QString> candidates)
{
    try {
        auto pruning = runOnPool([copy = store] { return copy.prune(); });
        const std::optional<SnapshotPrune> pruned = co_await pruning;
        // Without the list of kept snapshots it is unknown which uids they name, so nothing more
        // is deleted.
        if (!pruned)
            co_return;
        QSet<QString> protectedUids;
        for (const SnapshotMeta &m : pruned->kept)
            for (const QString &u : m.uids)
                protectedUids.insert(u.toLower());
        // Kept in their own spelling because the file path is built from it; only the comparisons
        // use lower case.
        for (const SnapshotMeta &m : pruned->deleted)
            for (const QString &u : m.uids)
                candidates.insert(u);
        PlaylistsDao dao(db);
        QCoro::Task<QList<Playlist>> reading = dao.listPlaylists();
        const QList<Playlist> playlists = co_await reading;
        QSet<QString> deviceUids;
        QStringList filePaths;
        for (const Playlist &p : playlists) {
            deviceUids.insert(p.uid.toLower());
            if (p.m3uFilePath && !p.m3uFilePath->isEmpty())
                filePaths.append(*p.m3uFilePath);
        }
        // Resolving paths touches the file system, so it is done on the pool with a copy of the
        // list.
        auto canonicalising = runOnPool([filePaths] {
            QSet<QString> paths;
            for (const QString &path : filePaths)
                paths.insert(canonicalLowerPath(path));
            return paths;
        });
        const QSet<QString> usedFiles = co_await canonicalising;
        QStringList unneeded;
        for (const QString &uid : std::as_const(candidates)) {
            const QString lower = uid.toLower();
            // If the candidates are "A1" and "B2" and the device has a playlist "a1", only "B2"
            // can go on, provided that no kept snapshot names it.
            if (isSafeFileName(uid) && !deviceUids.contains(lower) && !protectedUids.contains(lower))
                unneeded.append(uid);
        }
        auto removing = runOnPool([folder = storedM3uFolder(supportFolder), unneeded, usedFiles] {
            for (const QString &uid : unneeded) {
                const QString path = restoredM3uPath(folder, uid);
                // A second test by path: a playlist with another uid may still use this very file.
                if (!usedFiles.contains(canonicalLowerPath(path)))
                    QFile::remove(path);
            }
        });
        co_await removing;
    } catch (...) {
        // The clean-up only tidies; a failure leaves files behind, nothing else.
    }
}

} // namespace torvel
