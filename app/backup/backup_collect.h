#pragma once
// Gathering what a backup carries from where it lives: the user's tables of
// the catalog database (read in one transaction, so the collection is one
// consistent state), the playlists' passwords from the credential store, the
// stored M3U files (at most 15 MiB in all, smallest first) and the parental
// and portable settings from the settings store.

#include "backup/backup_data.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace torvel {

class CatalogDatabase;
class CredentialStore;
class SettingsStore;

inline constexpr qint64 kBackupMaxM3uBytes = 15 * 1024 * 1024;
inline constexpr int kBackupHistoryPerPlaylist = 500;
inline constexpr qint64 kBackupMaxShiftMin = 1440;

struct BackupCollection {
    BackupData data;
    // File names of the M3U files left out, in playlist order.
    QStringList omitted;
    bool operator==(const BackupCollection &) const = default;
    // "BackupCollection(omitted: 1)"
    QString toString() const;
};

// How the stored files are read; each call runs on the thread pool. None
// stands for a file that cannot be read (or whose size is unknown).
struct BackupFileAccess {
    std::function<std::optional<qint64>(const QString &path)> size;
    std::function<std::optional<QByteArray>(const QString &path)> read;
    // The local file system.
    static BackupFileAccess local();
};

// Failures of the database, the credential store or the settings store reach
// the caller unchanged (a password the secure storage cannot read is such a
// failure, never a playlist without its password); a missing or unreadable M3U file only leaves it out.
// Rows that fail a check (a section or kind that does not parse, an invalid
// item key, a time out of range, a link to a removed guide source) are left
// out silently.
QCoro::Task<BackupCollection> collectBackup(CatalogDatabase &db, CredentialStore &credentials,
                                            const SettingsStore &settings,
                                            BackupFileAccess files = BackupFileAccess::local());

} // namespace torvel
