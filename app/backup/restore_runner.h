#pragma once
// Putting a decoded backup onto the device. Three stores cannot share one
// transaction: the credential store (playlist passwords), the playlist files
// and the database. The run therefore plans, stages the passwords (taking
// them back on failure) and the files (under ".restore-tmp" names), runs
// every database write as one transaction, and only after the commit moves
// the files into place. A file that is there is first handed to the
// run's keeper (the safety snapshot keeps it), so that an undo can bring it
// back. A failure before the commit leaves the device as it
// was and raises RestoreStorageException naming the stage and the error's
// type ("plan: ", "credentials: ", "m3u file: ", "transaction: ").

#include "backup/restore_apply.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>

namespace torvel {

class CatalogDatabase;
class CredentialStore;
class SettingsStore;

// The file operations of a run; tests hand in failing ones.
struct RestoreFiles {
    // Creates the folders of the path, writes the bytes (truncating) and
    // syncs them to the disk; throws on failure.
    std::function<void(const QString &path, const QByteArray &bytes)> writeFlushed;
    // Both replace `to` without deleting it first and sync its folder; true
    // once `to` holds the file (a rename whose folder sync failed included).
    std::function<bool(const QString &from, const QString &to)> rename;
    std::function<bool(const QString &from, const QString &to)> copy;
    std::function<bool(const QString &path)> remove;
    std::function<bool(const QString &path)> exists;
    static RestoreFiles local();
};

// The setting rows a restore writes: a key with its stored JSON text, or
// with none to delete the row (the setting reads as its default).
struct RestoreSettingRow {
    const SettingDescriptor *descriptor = nullptr;
    std::optional<SettingValue> value;
};

// Steps 9 and 10 of the database half, decided before the transaction from
// the values the settings store holds now.
struct RestoreSettingsPlan {
    QList<RestoreSettingRow> rows;
    bool parentalRestored = false;
    bool settingsRestored = false;
};
RestoreSettingsPlan planRestoredSettings(const BackupData &data, const SettingsStore &settings, bool replace,
                                         bool includeSettings, ParentalApply parentalApply);

// The simple name of an exception's type ("CryptoError"), for failure texts
// that must not carry the error's own message.
QString exceptionTypeName(const std::exception_ptr &error);

class RestoreRunner {
public:
    RestoreRunner(CatalogDatabase &db, SettingsStore &settings, CredentialStore &credentials, QString supportFolder,
                  std::function<QString()> newUid, RestoreFiles files = RestoreFiles::local());

    // Keeps a playlist file (its playlist's uid, its path) before the run
    // writes over it; raises when it cannot, which fails the run.
    using FileKeeper = std::function<void(const QString &uid, const QString &path)>;

    QCoro::Task<RestoreCounts> run(BackupData data, bool replace, bool includeSettings,
                                   ParentalApply parentalApply = ParentalApply::deviceRule,
                                   FileKeeper keepReplaced = {});

private:
    CatalogDatabase &db_;
    SettingsStore &settings_;
    CredentialStore &credentials_;
    QString supportFolder_;
    std::function<QString()> newUid_;
    RestoreFiles files_;
};

} // namespace torvel
