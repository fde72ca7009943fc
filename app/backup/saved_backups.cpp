/*
 * Stores backup files in the application's own folder or at a place chosen in a dialog, and reads
 * them back from that folder or a picker. Whatever the source, content becomes a BackupByteStream
 * and passes through readBackupStream(), which applies the size limit. Local writes go through the
 * folder's writer, by default writeFileAtomically(). SavedBackupsFolder keeps no list of its
 * files, so list() and save() look at the disk on each call, and its operations report most
 * failures as a status, false or an empty optional.
 */
#include "backup/saved_backups.h"

#include "frame/async/pool_run.h"
#include "frame/file_replace.h"
#include "sources/m3u_store.h"
#include "sources/xtream_json_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

namespace torvel {

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    replaceFileSynced(path, bytes, kPrivateFileMode, QStringLiteral(".tmp"));
}

namespace {

BackupReadResult backupReadOf(const QString &name, BackupReadStatus status, QByteArray bytes = {})
{
    return BackupReadResult{name, status, std::move(bytes)};
}

// True when a file at the path holds exactly these bytes.
bool fileHoldsBytes(const QString &path, const QByteArray &bytes)
{
    // Comparing sizes first avoids reading a file that cannot match. A missing path or a folder
    // fails isFile() and counts as different.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A read cut short by an error compares as unequal, so the caller writes the file again.
    return f.readAll() == bytes;
}

} // namespace

// Name and stream are taken by value, so they live in the coroutine's frame while it waits for
// blocks.
QCoro::Task<BackupReadResult> readBackupStream(QString name, BackupByteStream stream)
{
    BackupByteStream source = std::move(stream);
    QList<QByteArray> blocks; // shared with the stream's blocks, not copied
    qint64 total = 0;
    bool tooLarge = false;
    bool failed = false;
    try {
        auto it = co_await source.begin();
        while (it != source.end()) {
            const QByteArray &block = *it;
            total += block.size();
            blocks.append(block);
            // The limit itself passes: a total of 20971520 bytes goes on, 20971521 stops the loop.
            // Checking per block means the rest of an oversized source is not collected.
            if (total > kBackupReadLimit) {
                tooLarge = true;
                break;
            }
            // Fetches the next block; an error the stream raises here or at begin() lands in the
            // catch below.
            co_await ++it;
        }
    } catch (...) {
        failed = true;
    }
    if (tooLarge || failed) {
        // The collected blocks are of no use to either outcome, so their memory is released before
        // the result is handed back.
        blocks.clear();
        BackupByteStream dropped = std::move(source); // stops the stream
        co_return backupReadOf(name, tooLarge ? BackupReadStatus::tooLarge : BackupReadStatus::failed);
    }
    QByteArray whole;
    // A single block is returned as it is, sharing its data. Several are joined into a buffer
    // reserved at the full size, so it need not grow; a stream without blocks gives ok with empty
    // bytes.
    if (blocks.size() == 1) {
        whole = blocks.front();
    } else {
        whole.reserve(total);
        for (const QByteArray &block : std::as_const(blocks))
            whole.append(block);
    }
    co_return backupReadOf(name, BackupReadStatus::ok, std::move(whole));
}

std::optional<QString> BackupFilePlatform::systemDocumentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt returns an empty string when it cannot determine the location.
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

SavedBackupsFolder::SavedBackupsFolder(QString supportFolder, Writer writer, BackupFilePlatform platform)
    : supportFolder_(std::move(supportFolder)), writer_(std::move(writer)), platform_(std::move(platform))
{}

QString SavedBackupsFolder::directory() const
{
    return QDir(supportFolder_).filePath(QStringLiteral("backups/exports"));
}

QList<SavedBackup> SavedBackupsFolder::list() const
{
    const QDir dir(directory());
    if (!dir.exists())
        return {};
    QList<SavedBackup> out;
    // The System flag makes Qt list links to nothing as well; without it the exists() check below
    // would not see them.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Tested first, so a broken link under another name does not empty the list. A leftover
        // "x.json.tmp" is passed over here too.
        if (!entry.fileName().endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
            continue;
        // An entry whose information cannot be read (a link to nothing)
        // makes the whole listing fail, rather than give a partial one.
        if (!entry.exists())
            return {};
        // Skips a folder whose name happens to end in ".json".
        if (!entry.isFile())
            continue;
        out.append(SavedBackup{entry.absoluteFilePath(), entry.fileName(), entry.lastModified(), entry.size()});
    }
    // Stable, so backups with the same time keep the order in which the folder listed them.
    std::stable_sort(out.begin(), out.end(),
                     [](const SavedBackup &a, const SavedBackup &b) { return a.modified > b.modified; });
    return out;
}

std::optional<QString> SavedBackupsFolder::save(const QByteArray &bytes, const QString &suggestedName) const
{
    try {
        // The folder may not exist before the first save, and the writer needs it. An error in any
        // of these steps ends as an empty optional.
        makeFoldersSynced(directory());
        const QString path = freeFilePath(directory(), suggestedName);
        writer_(path, bytes);
        return path;
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> SavedBackupsFolder::saveOnPool(QByteArray bytes, QString suggestedName) const
{
    // The pool gets its own copy of this object, so the task does not depend on the original
    // staying alive. The writer is therefore called on a pool thread.
    auto saving = runOnPool([copy = *this, bytes, suggestedName] { return copy.save(bytes, suggestedName); });
    const std::optional<QString> path = co_await saving;
    co_return path;
}

BackupByteStream SavedBackupsFolder::openFile(const QString &path) const
{
    // A platform without an opener of its own falls back to fileByteStream().
    return platform_.openFile ? platform_.openFile(path) : fileByteStream(path);
}

QCoro::Task<BackupReadResult> SavedBackupsFolder::readSaved(SavedBackup entry) const
{
    // Checked apart from opening, so a deleted file is told from an unreadable one. A file that
    // vanishes after this line is reported as failed.
    if (!QFileInfo::exists(entry.path))
        co_return backupReadOf(entry.name, BackupReadStatus::missing);
    // The optional lets the stream be opened inside the try block and read after it.
    std::optional<BackupByteStream> stream;
    try {
        stream.emplace(openFile(entry.path));
    } catch (...) {
        co_return backupReadOf(entry.name, BackupReadStatus::failed);
    }
    auto reading = readBackupStream(entry.name, std::move(*stream));
    BackupReadResult result = co_await reading;
    co_return result;
}

// The sources are tried in order: a local path, then bytes the picker already holds, then the
// picker's own stream. Closing the picker gives none, while errors give a result with failed.
QCoro::Task<std::optional<BackupReadResult>> SavedBackupsFolder::pickAndRead() const
{
    if (!platform_.picker)
        co_return std::nullopt;
    std::optional<PickedBackupFile> picked;
    std::optional<BackupByteStream> stream;
    try {
        auto picking = platform_.picker->pickFile();
        picked = co_await picking;
        if (!picked)
            co_return std::nullopt;
        // A location that is not a local file leaves the path empty, which moves on to the
        // picker's bytes or stream.
        const QString path = picked->location.isLocalFile() ? picked->location.toLocalFile() : QString();
        if (!path.isEmpty()) {
            const QFileInfo info(path);
            if (!info.exists())
                throw std::runtime_error("the picked file is gone");
            if (info.size() > kBackupReadLimit)
                co_return backupReadOf(picked->name, BackupReadStatus::tooLarge);
            stream.emplace(openFile(path));
        } else if (picked->bytes) {
            QByteArray held = *picked->bytes;
            // Bytes already in memory are wrapped as a stream of one block, so the same limit
            // applies to them.
            stream.emplace(byteStreamOf({std::move(held)}));
        } else if (picked->open) {
            stream.emplace(picked->open());
        } else {
            throw std::runtime_error("the picked file has no content");
        }
    } catch (...) {
        // Errors up to this point carry an empty name; a failure while reading, below, carries the
        // picked one.
        co_return backupReadOf(QString(), BackupReadStatus::failed);
    }
    auto reading = readBackupStream(picked->name, std::move(*stream));
    BackupReadResult result = co_await reading;
    co_return result;
}

std::optional<QString> backupDialogFolder(const std::function<std::optional<QString>()> &documentsFolder)
{
    // An empty function counts as having no documents folder.
    const std::optional<QString> documents = documentsFolder ? documentsFolder() : std::optional<QString>();
    if (!documents || documents->isEmpty())
        return std::nullopt;
    const QString folder = QDir(*documents).filePath(QStringLiteral("Torvel Player/Backups"));
    try {
        // The documents folder is the user's; what is below it, the program's.
        makeUserFoldersSynced(*documents);
        makeFoldersSynced(folder);
    } catch (const FileReplaceError &) {
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> SavedBackupsFolder::dialogFolder() const
{
    return backupDialogFolder(platform_.documentsFolder);
}

QCoro::Task<BackupSaveOutcome> SavedBackupsFolder::saveWithDialog(QByteArray bytes, QString fileName,
                                                                  QString title) const
{
    if (!platform_.saveDialog)
        co_return BackupSaveOutcome{BackupSaveStatus::cancelled, {}};
    try {
        // The request gets its own copy of the bytes, since they are needed again below to check
        // or write the file.
        BackupSaveRequest request{title, fileName, dialogFolder(), bytes};
        auto asking = platform_.saveDialog->chooseLocation(std::move(request));
        const std::optional<QUrl> chosen = co_await asking;
        if (!chosen || chosen->isEmpty())
            co_return BackupSaveOutcome{BackupSaveStatus::cancelled, {}};
        // Nothing is written here for such a place, so the content gets there only if the dialog
        // stores it. The outcome's path is then the URL's text.
        if (!chosen->isLocalFile())
            co_return BackupSaveOutcome{BackupSaveStatus::saved, chosen->toString()};
        const QString path = chosen->toLocalFile();
        // The dialog may have written the file itself. An older backup of
        // the same length is no such copy: the bytes decide. Up to 20 MiB
        // are compared and written on the pool, off the window thread.
        auto storing = runOnPool([writer = writer_, path, bytes] {
            if (!fileHoldsBytes(path, bytes))
                writer(path, bytes);
        });
        co_await storing;
        co_return BackupSaveOutcome{BackupSaveStatus::saved, path};
    } catch (...) {
        co_return BackupSaveOutcome{BackupSaveStatus::failed, {}};
    }
}

QCoro::Task<bool> SavedBackupsFolder::share(QByteArray bytes, QString fileName, QString subject) const
{
    if (!platform_.shareSheet)
        co_return false;
    try {
        auto sharing =
            platform_.shareSheet->share(SharedBackupFile{bytes, QStringLiteral("application/json"), fileName}, subject);
        // Returning means only that the sheet closed without raising; true does not tell whether
        // the user passed the file on.
        co_await sharing;
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace torvel
