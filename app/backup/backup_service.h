#pragma once
// The one object every backup operation of the application runs through:
// making a backup file (export), opening one for restore (a preview of its
// contents), restoring a previewed backup by merging or replacing, undoing
// the last restore from its safety snapshot, and telling whether an undo is
// possible. The backup screen and the LAN backup share one instance, whose
// guard keeps at most one operation running at a time; every other guarded
// call answers `busy` at once. Every operation reports its failures as a
// `BackupFailure` and never raises.

#include "backup/backup_codec.h"
#include "backup/backup_collect.h"
#include "backup/backup_result.h"
#include "backup/restore_runner.h"
#include "backup/saved_backups.h"
#include "backup/snapshot_store.h"
#include "frame/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class CatalogDatabase;
class CredentialStore;
class ParentalController;
class SettingsStore;

inline constexpr int kExportIterations = 310'000;
// A preview may be restored up to 600 s after it was made (inclusive).
inline constexpr qint64 kPreviewLifetimeMicros = 600'000'000;

enum class RestoreMode { merge, replace };
TORVEL_ENUM_TABLE(RestoreMode, {merge, u"merge"}, {replace, u"replace"});

enum class BackupWarningKind { itemSkipped, m3uFileOmitted };
TORVEL_ENUM_TABLE(BackupWarningKind, {itemSkipped, u"itemSkipped"}, {m3uFileOmitted, u"m3uFileOmitted"});

struct BackupWarning {
    BackupWarningKind kind = BackupWarningKind::itemSkipped;
    // For m3uFileOmitted: the playlist's name in a preview, the omitted
    // file's name in an export.
    std::optional<QString> name;
    qint64 count = 1;
    bool operator==(const BackupWarning &) const = default;
    // "BackupWarning(m3uFileOmitted, 1)"
    QString toString() const;
};

struct ExportResult {
    QByteArray bytes;
    // "torvel-backup-YYYY-MM-DD.json", the clock's local date.
    QString fileName;
    bool encrypted = false;
    QList<BackupWarning> warnings;
    bool operator==(const ExportResult &) const = default;
    // "ExportResult(torvel-backup-2025-01-31.json, 1234 bytes, encrypted: true)"
    QString toString() const;
};

class BackupService;

// What a restore needs of its preview: the decoded backup, the service that
// made it and the moment. Only the service makes and reads one.
class PreviewToken {
public:
    bool operator==(const PreviewToken &o) const
    {
        return backup_ == o.backup_ && service_ == o.service_ && instance_ == o.instance_ && madeAt_ == o.madeAt_;
    }

private:
    friend class BackupService;
    PreviewToken(std::shared_ptr<const DecodedBackup> backup, const BackupService *service, quint64 instance,
                 qint64 madeAt)
        : backup_(std::move(backup)), service_(service), instance_(instance), madeAt_(madeAt)
    {}
    std::shared_ptr<const DecodedBackup> backup_;
    const BackupService *service_ = nullptr;
    quint64 instance_ = 0;
    qint64 madeAt_ = 0; // the service's elapsed clock, microseconds
};

struct RestorePreview {
    UtcTime createdAt{};
    QString appVersion;
    std::optional<QString> device;
    bool encrypted = false;
    qint64 playlists = 0;
    qint64 matched = 0;
    qint64 favorites = 0;
    qint64 history = 0;
    bool hasParental = false;
    bool hasSettings = false;
    qint64 m3uFiles = 0;
    qint64 skipped = 0;
    QList<BackupWarning> warnings;
    PreviewToken token;
    bool operator==(const RestorePreview &) const = default;
    // "RestorePreview(playlists: 3, matched: 1)"
    QString toString() const;
};

struct RestoreSummary {
    RestoreMode mode = RestoreMode::merge;
    qint64 playlistsAdded = 0;
    qint64 playlistsMatched = 0;
    qint64 favoritesAdded = 0;
    qint64 historyRestored = 0;
    bool settingsRestored = false;
    bool parentalRestored = false;
    // The safety snapshot taken before this restore (replace only).
    std::optional<QString> snapshotId;
    bool operator==(const RestoreSummary &) const = default;
    // "RestoreSummary(replace, added: 2, matched: 0)"
    QString toString() const;
};

struct UndoInfo {
    UtcTime createdAt{};
    qint64 bytes = 0;
    bool operator==(const UndoInfo &) const = default;
    // "UndoInfo(2025-01-31T18:04:05.123Z, 1234 bytes)"
    QString toString() const;
};

// "Torvel Player", the version text of the package information (trimmed,
// the build number after "+" left out; "0.0.0" when empty) and this build's
// platform ("linux").
BackupAppInfo backupAppInfoOf(const QString &packageVersion);

// A uniform integer below the bound from OpenSSL's secure random source.
int secureBackupRandom(int bound);

// Everything the service works with besides the stores it is given.
struct BackupServiceConfig {
    // The application support folder, asked afresh by each operation.
    std::function<QCoro::Task<QString>()> supportFolder;
    std::function<BackupAppInfo()> appInfo = [] { return backupAppInfoOf(QString()); };
    // The device profile's display name, trimmed; none when empty.
    std::optional<QString> deviceName;
    TimeSource clock = systemUtcNow;
    // A monotonic reading in microseconds; unset, a stopwatch started with
    // the service.
    std::function<qint64()> elapsedMicros;
    BackupRandom random = secureBackupRandom;
    int exportIterations = kExportIterations;
    int snapshotIterations = kSnapshotIterations;
    // How stored playlist files are read when collecting.
    BackupFileAccess playlistFiles = BackupFileAccess::local();
    // How backup files (snapshots) are written, and a restore's file steps.
    SavedBackupsFolder::Writer writer = writeFileAtomically;
    RestoreFiles restoreFiles = RestoreFiles::local();
    // The uid of a restored playlist whose own cannot be kept.
    std::function<QString()> newUid;
};

class BackupService {
public:
    BackupService(CatalogDatabase &db, SettingsStore &settings, CredentialStore &credentials,
                  ParentalController &parental, BackupServiceConfig config);
    BackupService(const BackupService &) = delete;
    BackupService &operator=(const BackupService &) = delete;

    // Runs `body` (a callable returning QCoro::Task<BackupResult<T>>) unless
    // another guarded operation is running (then `busy` at once, without
    // running it); an error it raises becomes its failure.
    template <typename Body>
    auto runGuarded(Body body) -> decltype(body())
    {
        return guard_.run(std::move(body));
    }
    bool busy() const { return guard_.busy(); }

    // A backup file of the device's data; with a password (at least 6 code
    // points; an empty one fails) encrypted, without one in the clear.
    QCoro::Task<BackupResult<ExportResult>> exportBackup(std::optional<QString> password);
    // Decodes a backup file and tells what it holds.
    QCoro::Task<BackupResult<RestorePreview>> openForRestore(QByteArray bytes, std::optional<QString> password);
    // Restores a preview of this service made at most 600 s before; parental
    // control may require the PIN first. A replace takes a safety snapshot.
    QCoro::Task<BackupResult<RestoreSummary>> restore(RestorePreview preview, RestoreMode mode, bool includeSettings);
    // Brings back the newest safety snapshot, then deletes it.
    QCoro::Task<BackupResult<RestoreSummary>> undoLastRestore();
    // The newest safety snapshot, or none. Not guarded.
    QCoro::Task<BackupResult<std::optional<UndoInfo>>> undoInfo();

private:
    QCoro::Task<BackupResult<ExportResult>> exportBody(std::optional<QString> password);
    QCoro::Task<BackupResult<RestorePreview>> openBody(QByteArray bytes, std::optional<QString> password);
    QCoro::Task<BackupResult<RestoreSummary>> restoreBody(RestorePreview preview, RestoreMode mode,
                                                          bool includeSettings);
    QCoro::Task<BackupResult<RestoreSummary>> undoBody();
    qint64 elapsedNow() const;
    RestoreRunner runnerOn(const QString &supportFolder);

    CatalogDatabase &db_;
    SettingsStore &settings_;
    CredentialStore &credentials_;
    ParentalController &parental_;
    BackupServiceConfig config_;
    quint64 instance_;
    BackupGuard guard_;
};

} // namespace torvel
