#pragma once
// Safety snapshots: before a replacing restore the device's data is kept as
// a complete encrypted backup in "backups/snapshots" of the support folder,
// so that the restore can be undone. A snapshot is two files, the backup
// ("<id>.json") and its description ("<id>.meta.json"), each written under
// its final name followed by ".tmp" and renamed; the description comes last,
// so a listed snapshot always has its backup. The password of every
// snapshot is one random key kept in the credential store. A playlist file
// that the restore behind a snapshot wrote over is kept beside it
// ("<id>.<uid>.m3u") and goes with it, so that the undo brings the file back
// even when the snapshot had to leave its content out.

#include "backup/backup_codec.h"
#include "backup/backup_collect.h"
#include "backup/saved_backups.h"
#include "frame/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace torvel {

class CatalogDatabase;
class CredentialStore;
class SettingsStore;

inline constexpr int kSnapshotIterations = 100'000;
inline constexpr int kSnapshotsKept = 3;
inline constexpr qint64 kSnapshotMetaMaxBytes = 1024 * 1024;
inline constexpr char16_t kSnapshotKeyName[] = u"backup:snapshotKey";

struct SnapshotMeta {
    QString id;
    qint64 seq = 0;
    UtcTime createdAt{};
    qint64 bytes = 0;
    QStringList uids;
    bool operator==(const SnapshotMeta &) const = default;
    // "SnapshotMeta(20250131T180405123456Z-00af, seq: 2)"
    QString toString() const;
};

struct SnapshotPrune {
    QList<SnapshotMeta> kept;
    QList<SnapshotMeta> deleted;
};

// "YYYYMMDDTHHMMSSffffffZ-xxxx": the UTC time (year clamped to 0..9999,
// microseconds of the second) and four hex digits of `suffix` (0..65535).
QString snapshotIdOf(UtcTime time, int suffix);
bool isSnapshotId(const QString &text);

class SnapshotStore {
public:
    using Writer = SavedBackupsFolder::Writer;

    SnapshotStore(QString supportFolder, CredentialStore &credentials, TimeSource clock, BackupRandom random,
                  Writer writer = writeFileAtomically);

    // "<support>/backups/snapshots"; it may not exist yet.
    QString directory() const;

    // The key kept under "backup:snapshotKey". When none is kept, a new one
    // (32 random bytes, base64url without padding) is made and kept, or,
    // with `create` false, RestoreStorageException "snapshot key missing".
    // A key that cannot be read raises the credential store's error: a new
    // one in its place would lock out every snapshot of the old one.
    QCoro::Task<QString> snapshotKey(bool create = true);

    // A snapshot of the data on the device now, its files written on the
    // thread pool. Any failure raises RestoreStorageException "snapshot:
    // <type of the error>".
    QCoro::Task<SnapshotMeta> take(CatalogDatabase &db, const SettingsStore &settings, BackupAppInfo app,
                                   std::optional<QString> device, int iterations = kSnapshotIterations,
                                   BackupFileAccess files = BackupFileAccess::local());

    // Stores encoded backup bytes as a new snapshot naming `uids`. On
    // failure no file of the new id is left and the error is raised again.
    SnapshotMeta write(const QByteArray &bytes, const QStringList &uids);

    // The complete snapshots, newest first (seq, then id, descending).
    QList<SnapshotMeta> list() const;
    // The backup bytes of a snapshot; throws std::runtime_error when they
    // cannot be read.
    QByteArray readBytes(const QString &id) const;
    // Deletes the description, then the backup, then the playlist files kept
    // beside it; never fails.
    void remove(const QString &id) const;
    // Keeps the 3 newest; deletes the others and the stray files of valid
    // ids (".tmp" files, halves of snapshots not kept and the playlist files
    // kept beside them). None on any error.
    std::optional<SnapshotPrune> prune() const;

    // Keeps the playlist file at `path` of the playlist `uid` beside the
    // snapshot `id`, before a restore writes over it (a hard link, or a
    // copy). Raises FileReplaceError when it cannot.
    void keepReplacedFile(const QString &id, const QString &uid, const QString &path) const;
    // The playlist files kept beside the snapshot `id`: uid → path.
    QHash<QString, QString> replacedFiles(const QString &id) const;

private:
    QString supportFolder_;
    CredentialStore &credentials_;
    TimeSource clock_;
    BackupRandom random_;
    Writer writer_;
};

// After a successful restore or undo: prunes, then deletes the stored M3U
// files of `candidates` (and of the pruned snapshots' uids) that no playlist
// on the device uses and no kept snapshot names. The file work runs on the
// thread pool. Never fails.
QCoro::Task<void> cleanupAfterRestore(SnapshotStore &store, CatalogDatabase &db, QString supportFolder,
                                      QSet<QString> candidates);

} // namespace torvel
