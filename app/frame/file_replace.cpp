/*
 * Writes files in steps that each reach the disk before the next begins. replaceFileSynced makes
 * the folder, fills a temporary through SyncedFileWriter, then lets renameSynced move it over the
 * target and sync the folder. Failures travel as FileReplaceError with the step and the system's
 * error number. The one piece of shared state is the installed probe, told of a sync only after it
 * succeeded.
 */
#include "frame/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvel {

namespace {

// Not owned: whoever installs a probe keeps it alive while file operations may still run. Atomic,
// since those may run on pool threads during an exchange.
std::atomic<FileSyncProbe *> installedProbe{nullptr};

const char *stepText(FileReplaceError::Step step)
{
    switch (step) {
    case FileReplaceError::Step::folder: return "cannot make the folder ";
    case FileReplaceError::Step::write: return "cannot write ";
    case FileReplaceError::Step::sync: return "cannot sync ";
    case FileReplaceError::Step::rename: return "cannot rename over ";
    }
    // Reached only by a number outside the enumeration; with no default case, compilers can warn
    // about a step without a text.
    return "cannot replace ";
}

QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }

// Goes flag by flag: ReadOwner and WriteOwner together give 0600. Flags outside the table, such as
// ReadUser, add nothing.
mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH},
    };
    for (const auto &[flag, bit] : bits)
        if (p.testFlag(flag))
            mode |= bit;
    return mode;
}

void syncFolder(const QString &folder)
{
    // O_DIRECTORY makes the open fail when the path names something other than a folder.
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FileReplaceError(FileReplaceError::Step::sync, folder, errno);
    const int synced = ::fsync(fd);
    // Saved at once, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        throw FileReplaceError(FileReplaceError::Step::sync, folder, error);
    if (FileSyncProbe *probe = installedProbe.load())
        probe->folderSynced(folder);
}

// For a folder's path this is its parent, which the folder-making functions below rely on.
QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

} // namespace

FileReplaceError::FileReplaceError(Step step, const QString &path, int error)
    : std::runtime_error(stepText(step) + path.toStdString() + ": " + std::strerror(error)), step_(step), error_(error)
{}

FileSyncProbe *setFileSyncProbe(FileSyncProbe *probe) { return installedProbe.exchange(probe); }

void makeFoldersSynced(const QString &folder)
{
    for (const QString &path : missingFoldersOf(folder)) {
        if (!makeOnePrivateFolder(path))
            throw FileReplaceError(FileReplaceError::Step::folder, path, errno);
        // A new folder's entry is stored in its parent, so the parent is what has to be synced.
        syncFolder(folderOf(path));
    }
}

void makeUserFoldersSynced(const QString &folder)
{
    for (const QString &path : missingFoldersOf(folder)) {
        // The umask takes its bits from 0777: 022 leaves 0755. EEXIST passes, since another
        // process may have made the folder meanwhile.
        if (::mkdir(nativePath(path).constData(), S_IRWXU | S_IRWXG | S_IRWXO) != 0 && errno != EEXIST)
            throw FileReplaceError(FileReplaceError::Step::folder, path, errno);
        syncFolder(folderOf(path));
    }
}

SyncedFileWriter::SyncedFileWriter(QString path, QFileDevice::Permissions permissions) : path_(std::move(path))
{
    const mode_t mode = modeOf(permissions);
    // The umask can reduce the mode here, and fchmod then restores it: 0644 under umask 077 is
    // created as 0600 and ends as 0644.
    fd_ = ::open(nativePath(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd_ < 0)
        throw FileReplaceError(FileReplaceError::Step::write, path_, errno);
    // A file that was already there keeps its mode through open: set it.
    if (::fchmod(fd_, mode) != 0) {
        const int error = errno;
        // A constructor that throws gets no destructor call, so the file is closed and deleted
        // here.
        discard();
        throw FileReplaceError(FileReplaceError::Step::write, path_, error);
    }
}

SyncedFileWriter::~SyncedFileWriter() { discard(); }

void SyncedFileWriter::discard()
{
    // After finish() or an earlier discard the descriptor is -1, so the destructor leaves a
    // finished file in place.
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(nativePath(path_).constData());
}

// The system may take fewer bytes than offered: of 10 bytes with 4 taken, the next round offers
// the remaining 6. Empty input writes nothing.
void SyncedFileWriter::write(QByteArrayView bytes)
{
    const char *at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so a full disk is reported in its place.
            const int error = n < 0 ? errno : ENOSPC;
            discard();
            throw FileReplaceError(FileReplaceError::Step::write, path_, error);
        }
        at += n;
        left -= n;
    }
}

void SyncedFileWriter::finish()
{
    if (::fsync(fd_) != 0) {
        const int error = errno;
        discard();
        throw FileReplaceError(FileReplaceError::Step::sync, path_, error);
    }
    const int closed = ::close(fd_);
    const int error = errno;
    // Cleared even when close failed: Linux has released the number by then, and another thread
    // may already hold it. discard() would now do nothing, hence the separate unlink below.
    fd_ = -1;
    if (closed != 0) {
        ::unlink(nativePath(path_).constData());
        throw FileReplaceError(FileReplaceError::Step::write, path_, error);
    }
    if (FileSyncProbe *probe = installedProbe.load())
        probe->fileSynced(path_);
}

// After a successful link both names share one file, so writing in place through one shows in the
// other; a replacement by rename parts them. An existing `to` is unlinked first because link
// refuses a name in use.
void linkOrCopySynced(const QString &from, const QString &to)
{
    makeFoldersSynced(folderOf(to));
    ::unlink(nativePath(to).constData());
    // Whatever the reason for a failed link, such as two different file systems, the copy below is
    // tried.
    if (::link(nativePath(from).constData(), nativePath(to).constData()) == 0) {
        syncFolder(folderOf(to));
        return;
    }
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw FileReplaceError(FileReplaceError::Step::write, to, QFileInfo::exists(from) ? EACCES : ENOENT);
    const QByteArray bytes = source.readAll();
    // readAll returns what it got even after an error; unchecked, a partial read would be stored
    // as the whole content.
    if (source.error() != QFileDevice::NoError)
        throw FileReplaceError(FileReplaceError::Step::write, to, EIO);
    replaceFileSynced(to, bytes);
}

QString freeFilePath(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QString fileName = QFileInfo(name).fileName();
    // The test is for above 0, so ".profile" stays whole and becomes ".profile-2", while
    // "a.tar.gz" becomes "a.tar-2.gz".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString suffix = dot > 0 ? fileName.mid(dot) : QString();
    QString path = dir.filePath(fileName);
    // exists() follows links and reports a dangling one as absent; isSymLink() keeps that name
    // counted as taken.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = dir.filePath(stem + u'-' + QString::number(n) + suffix);
    return path;
}

void renameSynced(const QString &from, const QString &to)
{
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        throw FileReplaceError(FileReplaceError::Step::rename, to, errno);
    syncFolder(folderOf(to));
}

void replaceFileSynced(const QString &target, QByteArrayView bytes, QFileDevice::Permissions permissions,
                       const QString &temporarySuffix)
{
    makeFoldersSynced(folderOf(target));
    // Appending to the full path keeps the temporary in the target's folder; rename cannot cross
    // file systems.
    const QString temporary = target + temporarySuffix;
    {
        SyncedFileWriter writer(temporary, permissions);
        writer.write(bytes);
        writer.finish();
    }
    try {
        renameSynced(temporary, target);
    } catch (const FileReplaceError &e) {
        // After a failed folder sync the rename has already happened and the temporary's name is
        // gone, so only a failed rename leaves something to delete.
        if (e.step() == FileReplaceError::Step::rename)
            ::unlink(nativePath(temporary).constData());
        throw;
    }
}

} // namespace torvel
