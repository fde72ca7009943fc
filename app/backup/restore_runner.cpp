/*
 * Writes a decoded backup over the device's passwords, playlist files and database. run() builds
 * the whole plan first, with planRestoredSettings() deciding the setting rows, and then carries
 * that plan through the stores in a fixed order. The database commit splits the run in two: before
 * it, a failure is undone from the lists of written keys and staged files and raised through
 * failStage(); after it, errors are swallowed or logged. The playlist files are reached through
 * RestoreFiles, whose local() set turns replace errors into the booleans that lead from rename to
 * copy to leaving a file staged.
 */
#include "backup/restore_runner.h"

#include "data/catalog_database.h"
#include "data/sql_connection.h"
#include "frame/async/pool_run.h"
#include "frame/credential_store.h"
#include "frame/file_replace.h"
#include "frame/log.h"
#include "frame/settings/settings_store.h"
#include "sources/m3u_store.h"
#include "sources/playlists_dao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <typeinfo>

namespace torvel {

namespace {

// Appended to the full target path, so a staged file lies in its target's own folder and the later
// rename has no folder boundary to cross.
const QString kStagedSuffix = QStringLiteral(".restore-tmp");

// Keeps only the stage and the type name, so the error's own message goes no further: a
// CryptoError while planning becomes "plan: CryptoError".
[[noreturn]] void failStage(const char *stage, const std::exception_ptr &error)
{
    throw RestoreStorageException(QString::fromLatin1(stage) + exceptionTypeName(error));
}

QString storedText(const SettingValue &value) { return QString::fromStdString(enumNameOrSelf(value).dump()); }

} // namespace

// Rethrows the stored exception to learn its dynamic type. The pointer must hold an exception,
// because rethrowing a null one is undefined.
QString exceptionTypeName(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        int status = 0;
        // __cxa_demangle returns a buffer from malloc, so the deleter has to be std::free and not
        // delete.
        std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                     std::free);
        // When demangling fails, the raw type name is used instead, so there is still some text to
        // report.
        QString text = QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
        // Cuts the namespace: in "torvel::CryptoError" the last "::" is at index 6, and the text
        // from index 8 is "CryptoError".
        const qsizetype colon = text.lastIndexOf(QLatin1String("::"));
        return colon < 0 ? text : text.mid(colon + 2);
    } catch (...) {
        // Reached for thrown objects that do not derive from std::exception.
        return QStringLiteral("unknown");
    }
}

RestoreFiles RestoreFiles::local()
{
    RestoreFiles files;
    files.writeFlushed = [](const QString &path, const QByteArray &bytes) {
        makeFoldersSynced(QFileInfo(path).absolutePath());
        SyncedFileWriter writer(path);
        writer.write(bytes);
        writer.finish();
    };
    files.rename = [](const QString &from, const QString &to) {
        try {
            renameSynced(from, to);
            return true;
        } catch (const FileReplaceError &e) {
            // The steps before the sync give false, which sends run() on to copy(). Giving false
            // for a failed sync too would make it copy from a temporary that has already been
            // renamed away.
            if (e.step() != FileReplaceError::Step::sync)
                return false;
            // Renamed: the file is in place, only its folder's entry may
            // not have reached the disk yet.
            logLine(QStringLiteral("[backup] restore: a playlist file is in place but its folder could not be "
                                   "synced (playlist ") +
                    QFileInfo(to).completeBaseName() + u')');
            return true;
        }
    };
    // The target is replaced as a whole, never deleted first.
    files.copy = [](const QString &from, const QString &to) {
        QFile f(from);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = f.readAll();
        // readAll() returns what it got before an error, so without this check a partly read file
        // could replace the target.
        if (f.error() != QFileDevice::NoError)
            return false;
        try {
            replaceFileSynced(to, bytes);
            return true;
        } catch (const FileReplaceError &) {
            return false;
        }
    };
    files.remove = [](const QString &path) { return QFile::remove(path); };
    files.exists = [](const QString &path) { return QFileInfo::exists(path); };
    return files;
}

// Only reads the store and returns rows; run() writes them later. Parental rows follow the
// device's PIN and parentalApply, whatever includeSettings says.
RestoreSettingsPlan planRestoredSettings(const BackupData &data, const SettingsStore &settings, bool replace,
                                         bool includeSettings, ParentalApply parentalApply)
{
    RestoreSettingsPlan plan;
    const BackupParental &p = data->parental;
    const SettingDescriptor &pinDescriptor = settings::parentalPinHash;
    // A hash the descriptor does not accept counts as no PIN at all, so it is never written to the
    // device.
    const QString pinHash = pinDescriptor.accepts(SettingValue(p->pinHash)) ? p->pinHash : QString();
    // A row keeps the descriptor's address, not a copy, so the descriptors must outlive the plan.
    auto put = [&](const SettingDescriptor &d, std::optional<SettingValue> v) { plan.rows.append({&d, std::move(v)}); };
    const bool devicePin = !settings.read(settings::parentalPinHash).isEmpty();
    // Without exact, the backup's parental values are taken only when the device has no PIN and
    // the backup brings a usable one. A device with a PIN therefore keeps its own, and
    // parentalRestored stays false.
    if (parentalApply == ParentalApply::exact || (!devicePin && !pinHash.isEmpty())) {
        // Only exact gets here with an empty hash. The PIN row is then deleted and the lock
        // written as off even if the backup says enabled, so the lock is not left on without a
        // PIN.
        if (pinHash.isEmpty()) {
            put(settings::parentalPinHash, std::nullopt);
            put(settings::parentalEnabled, SettingValue(false));
        } else {
            put(settings::parentalEnabled, SettingValue(p->enabled));
            put(settings::parentalPinHash, SettingValue(pinHash));
        }
        put(settings::parentalAutoLockAdult, SettingValue(p->autoLockAdult));
        plan.parentalRestored = true;
    }
    if (includeSettings) {
        for (const SettingDescriptor *d : carriedSettingDescriptors()) {
            const Json *stored = data->settings.find(d->key);
            // A stored value that does not decode is treated like a missing one.
            std::optional<SettingValue> value = stored ? d->decode(*stored) : std::nullopt;
            // A usable value is written. Without one, replace deletes the row, while a merge
            // leaves the device's value alone and adds no row.
            if (value)
                put(*d, std::move(value));
            else if (replace)
                put(*d, std::nullopt);
            else
                continue;
            // Set only once a row was planned, so a merge from a backup with no usable setting
            // reports nothing restored.
            plan.settingsRestored = true;
        }
    }
    return plan;
}

// The three stores are held by reference and must outlive the runner and its running tasks.
RestoreRunner::RestoreRunner(CatalogDatabase &db, SettingsStore &settings, CredentialStore &credentials,
                             QString supportFolder, std::function<QString()> newUid, RestoreFiles files)
    : db_(db), settings_(settings), credentials_(credentials), supportFolder_(std::move(supportFolder)),
      newUid_(std::move(newUid)), files_(std::move(files))
{}

// The arguments are taken by value because they must survive in the coroutine's frame across every
// suspension. The runner itself is used through `this` and has to stay alive until the task ends.
QCoro::Task<RestoreCounts> RestoreRunner::run(BackupData data, bool replace, bool includeSettings,
                                              ParentalApply parentalApply, FileKeeper keepReplaced)
{
    // 1. Plan.
    RestoreApplyInput input;
    input.data = data;
    input.replace = replace;
    RestoreSettingsPlan settingsPlan;
    try {
        PlaylistsDao playlists(db_);
        auto listing = playlists.listPlaylists();
        input.existing = co_await std::move(listing);
        RestorePlanContext context;
        context.existing = input.existing;
        context.replace = replace;
        context.playlistsFolder = storedM3uFolder(supportFolder_);
        context.readSecret = [this](QString key) { return credentials_.readChecked(std::move(key)); };
        context.fileExists = files_.exists;
        context.newUid = newUid_;
        auto planning = buildRestorePlan(data->playlists, std::move(context));
        input.plan = co_await std::move(planning);
        settingsPlan = planRestoredSettings(data, settings_, replace, includeSettings, parentalApply);
    } catch (...) {
        // No password, file or row has been written by the run yet, so there is nothing to take
        // back.
        failStage("plan: ", std::current_exception());
    }

    // 2. Passwords, with what each key held before.
    std::vector<std::pair<QString, std::optional<QString>>> written;
    // Goes backwards through the undo list, writing old values back and removing keys that were
    // new. Each error is swallowed so that one stubborn key does not keep the others from being
    // restored. The captures live in the lambda object, so it must remain a named local while its
    // task runs.
    auto rollBackPasswords = [&]() -> QCoro::Task<void> {
        for (auto it = written.rbegin(); it != written.rend(); ++it) {
            try {
                if (it->second) {
                    auto w = credentials_.write(it->first, *it->second);
                    co_await std::move(w);
                } else {
                    auto r = credentials_.remove(it->first);
                    co_await std::move(r);
                }
            } catch (...) {}
        }
    };
    std::map<QString, QString> passwords;
    QStringList keyOrder;
    for (const RestorePlanItem &item : input.plan) {
        if (!item.password)
            continue;
        const QString key = QStringLiteral("pw:") + item.uid;
        // The first password for a key wins: two items with uid "a" and passwords "x" and "y"
        // store "x" under "pw:a", and the key is listed once.
        if (passwords.emplace(key, *item.password).second)
            keyOrder.append(key);
    }
    // The error is carried out of the catch block because co_await is not allowed inside a
    // handler, and the rollback has to await.
    std::exception_ptr failure;
    try {
        std::map<QString, std::optional<QString>> before;
        // All old values are read before the first write, so a failing read ends the stage with
        // the credentials unchanged.
        for (const QString &key : keyOrder) {
            auto reading = credentials_.readChecked(key);
            before[key] = co_await std::move(reading);
        }
        for (const QString &key : keyOrder) {
            // Noted before the write, so that a write which fails halfway is undone as well.
            written.emplace_back(key, before[key]);
            auto writing = credentials_.write(key, passwords[key]);
            co_await std::move(writing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await rollBackPasswords();
        failStage("credentials: ", failure);
    }

    // 3. Files, staged beside their targets; a target that is there is kept
    // first.
    QList<std::pair<QString, QString>> staged; // temporary, target
    auto removeStaged = [&] {
        for (const auto &[temporary, target] : staged) {
            try {
                files_.remove(temporary);
            } catch (...) {}
        }
    };
    try {
        for (const RestorePlanItem &item : input.plan) {
            // An item needs both content and a target; others, such as playlists without a file,
            // stage nothing.
            if (!item.m3uBytes || !item.targetPath)
                continue;
            const QString temporary = *item.targetPath + kStagedSuffix;
            // Listed before the write starts, so removeStaged() also finds a temporary that was
            // only partly written.
            staged.append({temporary, *item.targetPath});
            // Megabytes of a file are written on the thread pool, not here.
            auto writing = runOnPool([files = files_, keepReplaced, uid = item.uid, target = *item.targetPath,
                                      temporary, bytes = *item.m3uBytes] {
                // The target is still untouched here and stays so until after the commit. An
                // exception from the keeper fails the stage before this item's temporary is
                // written.
                if (keepReplaced && files.exists(target))
                    keepReplaced(uid, target);
                files.writeFlushed(temporary, bytes);
            });
            co_await writing;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        removeStaged();
        co_await rollBackPasswords();
        failStage("m3u file: ", failure);
    }

    // 4. The database, in one transaction.
    RestoreApplyResult result;
    try {
        // The lambda owns copies of the input and the rows. Playlists and settings share the
        // transaction, so an exception in either keeps both from being committed.
        auto applying = db_.transaction([input, rows = settingsPlan.rows](SqlConnection &c) {
            RestoreApplyResult r = applyRestoreRows(c, input);
            for (const RestoreSettingRow &row : rows) {
                if (row.value)
                    c.execute(QStringLiteral("INSERT INTO settings (key, value_json) VALUES (?, ?) ON CONFLICT(key) "
                                             "DO UPDATE SET value_json = excluded.value_json"),
                              {row.descriptor->key, storedText(*row.value)});
                else
                    c.execute(QStringLiteral("DELETE FROM settings WHERE key = ?"), {row.descriptor->key});
            }
            return r;
        });
        result = co_await std::move(applying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Targets have not been replaced yet, so dropping the temporaries and restoring the
        // passwords is all the undoing needed.
        removeStaged();
        co_await rollBackPasswords();
        failStage("transaction: ", failure);
    }
    // applyRestoreRows() is not given the setting rows, so these two flags are filled in from the
    // plan.
    result.counts.parentalRestored = settingsPlan.parentalRestored;
    result.counts.settingsRestored = settingsPlan.settingsRestored;

    // After the commit nothing fails the restore. The settings store's
    // memory takes the committed rows, announcing each key.
    for (const RestoreSettingRow &row : settingsPlan.rows) {
        try {
            if (row.value) {
                auto w = settings_.write(*row.descriptor, *row.value);
                co_await std::move(w);
            } else {
                auto r = settings_.reset(*row.descriptor);
                co_await std::move(r);
            }
        } catch (...) {}
    }

    // 5. The files into place. One that can be neither renamed nor copied
    // is the only copy of the playlist's file: it stays where it is.
    for (const auto &[temporary, target] : staged) {
        // The try is inside the loop, so one file's error does not stop the files after it.
        try {
            if (files_.rename(temporary, target))
                continue;
            // After a copy the temporary is a spare and is removed; after a rename it no longer
            // exists.
            if (files_.copy(temporary, target))
                files_.remove(temporary);
            else
                logLine(QStringLiteral("[backup] restore: move of a playlist file failed; left staged (playlist ") +
                        QFileInfo(target).completeBaseName() + u')');
        } catch (...) {}
    }

    // 6. Replace: the credentials of removed playlists go.
    if (replace) {
        // Uses the playlists listed before the restore. A key this run has just written is
        // skipped, or a playlist restored under its old uid would lose its new password. The
        // removals wait until after the commit because a failed restore must keep the old
        // credentials.
        for (const Playlist &p : input.existing) {
            if (!p.passwordRef || passwords.count(*p.passwordRef))
                continue;
            try {
                auto r = credentials_.remove(*p.passwordRef);
                co_await std::move(r);
            } catch (...) {}
        }
    }
    co_return result.counts;
}

} // namespace torvel
