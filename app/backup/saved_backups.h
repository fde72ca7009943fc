#pragma once
// Backups the user keeps on the device: the folder "backups/exports" of the
// application support folder, listed newest first, and saving into it under
// a free name. Also the one way backup files are written: under the final
// name followed by ".tmp", synced to the disk, then renamed into place. And the other
// places backup files come from and go to: a file the user picks, the save
// dialog and the share sheet, each a platform facility behind an interface.
// Every read goes through one capped reader, so that no more than 20 MiB of
// a file is ever held.

#include <QByteArray>
#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

// Writes `bytes` to `path` + ".tmp" (creating the folders), syncs it to the
// disk, then renames it over `path` and syncs the folder (replaceFileSynced).
// On failure FileReplaceError is raised and `path` is as it was. The file is
// readable and writable by its owner only: a backup without a password
// holds the playlists' logins as they are.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

struct SavedBackup {
    QString path;
    QString name;
    QDateTime modified;
    qint64 size = 0;
    bool operator==(const SavedBackup &) const = default;
};

// The largest backup file that is read: 20 MiB. A file of exactly that size
// is read; one byte more is too large.
inline constexpr qint64 kBackupReadLimit = 20'971'520;

using BackupByteStream = QCoro::AsyncGenerator<QByteArray>;

// missing: no file was there (moved or deleted); failed: one was, but it
// could not be read.
enum class BackupReadStatus { ok, tooLarge, failed, missing };

struct BackupReadResult {
    // The file's name; empty when the picker gave none.
    QString name;
    BackupReadStatus status = BackupReadStatus::failed;
    // The whole file; only with ok.
    QByteArray bytes;
    bool operator==(const BackupReadResult &) const = default;
};

enum class BackupSaveStatus { saved, cancelled, failed };

struct BackupSaveOutcome {
    BackupSaveStatus status = BackupSaveStatus::failed;
    // Where it was saved; only with saved.
    QString path;
    bool operator==(const BackupSaveOutcome &) const = default;
};

// Collects the stream's blocks (kept as they come, joined once at the end).
// Past kBackupReadLimit bytes the stream is dropped (cancelled) and the
// answer is tooLarge without bytes; an error of the stream gives failed.
// Never raises.
QCoro::Task<BackupReadResult> readBackupStream(QString name, BackupByteStream stream);

// One file the platform's picker gave: its name, its location, and its
// content as the bytes the picker already holds or as a stream of its own.
struct PickedBackupFile {
    QString name;
    QUrl location;
    std::optional<QByteArray> bytes;
    std::function<BackupByteStream()> open;
};

// The platform's file picker for one file of any type; none when the user
// closed it without a choice. May raise when it cannot be shown.
class BackupFilePicker {
public:
    virtual ~BackupFilePicker() = default;
    virtual QCoro::Task<std::optional<PickedBackupFile>> pickFile() = 0;
};

// What the save dialog is shown with.
struct BackupSaveRequest {
    QString title;
    QString fileName;
    // The folder it opens in; none lets the platform choose.
    std::optional<QString> initialFolder;
    // The file's content, which the dialog may write itself.
    QByteArray bytes;
};

// The platform's save dialog: the chosen location, or none when the user
// closed it without a choice. May raise.
class BackupSaveDialog {
public:
    virtual ~BackupSaveDialog() = default;
    virtual QCoro::Task<std::optional<QUrl>> chooseLocation(BackupSaveRequest request) = 0;
};

// One file handed to the share sheet; it has no path of its own.
struct SharedBackupFile {
    QByteArray bytes;
    QString mimeType;
    QString fileName;
};

// The platform's share sheet; returns when the sheet closes, raises when
// the platform cannot share files.
class BackupShareSheet {
public:
    virtual ~BackupShareSheet() = default;
    virtual QCoro::Task<void> share(SharedBackupFile file, QString subject) = 0;
};

// The platform facilities the folder's file operations use. A missing
// picker picks nothing, a missing save dialog saves nothing (cancelled), a
// missing share sheet cannot share.
struct BackupFilePlatform {
    std::shared_ptr<BackupFilePicker> picker;
    std::shared_ptr<BackupSaveDialog> saveDialog;
    std::shared_ptr<BackupShareSheet> shareSheet;
    // The user's documents folder; none when it cannot be found.
    std::function<std::optional<QString>()> documentsFolder = systemDocumentsFolder;
    // Opens a local file for streaming (raises when it cannot be read).
    std::function<BackupByteStream(QString path)> openFile;
    // The system's documents folder, or none.
    static std::optional<QString> systemDocumentsFolder();
};

// The folder the save and open dialogs start in: "Torvel Player/Backups" in
// the documents folder, made when missing; none without a documents folder
// or when it cannot be made.
std::optional<QString> backupDialogFolder(const std::function<std::optional<QString>()> &documentsFolder);

class SavedBackupsFolder {
public:
    // The writer of a saved file; tests hand in failing ones.
    using Writer = std::function<void(const QString &path, const QByteArray &bytes)>;

    explicit SavedBackupsFolder(QString supportFolder, Writer writer = writeFileAtomically,
                                BackupFilePlatform platform = {});

    // "<support>/backups/exports"; it may not exist yet.
    QString directory() const;
    // The files ending in ".json" (any case) directly in the folder, newest
    // first; an empty list for a missing folder and for any error.
    QList<SavedBackup> list() const;
    // Saves under the suggested name, or "<stem>-2<ext>", "-3", ... when
    // taken; the path saved to, or none when saving failed.
    std::optional<QString> save(const QByteArray &bytes, const QString &suggestedName) const;
    // The same on the thread pool, so that the caller's thread (the
    // window's) goes on while megabytes are written and synced.
    QCoro::Task<std::optional<QString>> saveOnPool(QByteArray bytes, QString suggestedName) const;

    // Reads a listed backup; missing (with its name) when it is no longer
    // there, failed when it cannot be read.
    QCoro::Task<BackupReadResult> readSaved(SavedBackup entry) const;
    // Lets the user pick a file and reads it; none when the picker was
    // closed without a choice. A local file longer than kBackupReadLimit is
    // refused by its length, without being opened. Never raises.
    QCoro::Task<std::optional<BackupReadResult>> pickAndRead() const;
    // Shows the save dialog in "<Documents>/Torvel Player/Backups" (made
    // when missing) with the proposed name. A local file at the chosen
    // place is written unless it already holds exactly these bytes; a
    // location that is not a local file counts as saved where it is.
    // Never raises.
    QCoro::Task<BackupSaveOutcome> saveWithDialog(QByteArray bytes, QString fileName, QString title) const;
    // Hands the bytes to the share sheet as one "application/json" file:
    // true when the sheet returned, false when it could not open.
    QCoro::Task<bool> share(QByteArray bytes, QString fileName, QString subject) const;

    // "<Documents>/Torvel Player/Backups", made when missing; none when
    // there is no documents folder or the folder cannot be made.
    std::optional<QString> dialogFolder() const;

private:
    BackupByteStream openFile(const QString &path) const;

    QString supportFolder_;
    Writer writer_;
    BackupFilePlatform platform_;
};

} // namespace torvel
