#pragma once
// Files that must never be seen half-written nor lost to a power cut. The
// content goes to a temporary file beside the target, which is synced to
// the disk and then renamed over the target in one step (the target is never
// deleted first, so a failed rename leaves it whole), and the folder is
// synced so that the rename itself survives. Folders made on the way are
// synced into their parents. Every failure raises FileReplaceError and
// leaves the target as it was.
//
// The calls block; callers on the window thread run them on the pool.

#include "frame/private_files.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <stdexcept>

namespace torvel {

class FileReplaceError : public std::runtime_error {
public:
    enum class Step { folder, write, sync, rename };
    // `error` is the system's error number.
    FileReplaceError(Step step, const QString &path, int error);
    Step step() const { return step_; }
    int error() const { return error_; }

private:
    Step step_;
    int error_;
};

// Told of every sync, once it has reached the disk. Tests install one to
// check that and when the syncs happen; there is none otherwise.
class FileSyncProbe {
public:
    virtual ~FileSyncProbe() = default;
    // A file's content is on the disk (a temporary, before its rename).
    virtual void fileSynced(const QString &path) = 0;
    // A folder's entries are on the disk (after a rename into it, or after
    // a folder was made inside it).
    virtual void folderSynced(const QString &path) = 0;
};
// Installs `probe` for the whole process (none removes it) and returns the
// one it replaces.
FileSyncProbe *setFileSyncProbe(FileSyncProbe *probe);

// Makes the folder and its missing parents, each owner-only whatever the
// umask and synced into its parent. The one way the program makes a folder.
void makeFoldersSynced(const QString &folder);
// The same for a folder that is the user's rather than the program's (the
// documents folder, made only when it is missing): the mode the umask
// leaves, as the user's other folders get it.
void makeUserFoldersSynced(const QString &folder);

// A file written from its start and synced before it is closed: the
// temporary half of a replacement. It is made with exactly `permissions`
// (truncating a file already there). Not finished, it is deleted when the
// writer goes.
class SyncedFileWriter {
public:
    explicit SyncedFileWriter(QString path, QFileDevice::Permissions permissions = kPrivateFileMode);
    ~SyncedFileWriter();
    SyncedFileWriter(const SyncedFileWriter &) = delete;
    SyncedFileWriter &operator=(const SyncedFileWriter &) = delete;

    const QString &path() const { return path_; }
    void write(QByteArrayView bytes);
    // Syncs the content to the disk and closes the file, which stays.
    void finish();

private:
    void discard();

    QString path_;
    int fd_ = -1;
};

// Makes `to` hold what `from` holds, without reading it when it can: a hard
// link to the same file when the file system has them, else a copy written
// as replaceFileSynced writes (owner-only); the folder of `to` synced.
void linkOrCopySynced(const QString &from, const QString &to);

// The path of `name` in `folder` when nothing there has that name; else the
// first free one of "<stem>-2<suffix>", "<stem>-3<suffix>", ... (the suffix
// from the last "." on, none for a name without one or a dot file). Only
// the name of `name` is used, never a path of its own.
QString freeFilePath(const QString &folder, const QString &name);

// Renames `from` over `to` in one step, replacing a file there without
// deleting it first, then syncs the folder of `to`.
void renameSynced(const QString &from, const QString &to);

// The whole replacement: `bytes` written to `target` + `temporarySuffix`
// (folders made as needed), synced, renamed over `target`, the folder
// synced. On failure the temporary file is deleted (when it can be).
void replaceFileSynced(const QString &target, QByteArrayView bytes,
                       QFileDevice::Permissions permissions = kPrivateFileMode,
                       const QString &temporarySuffix = QStringLiteral(".tmp"));

} // namespace torvel
