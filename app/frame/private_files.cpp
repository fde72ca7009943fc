/*
 * Creates files and folders that only their owner can use, and tightens existing ones to the same
 * modes. Modes are set explicitly after creation, because the mode given at creation is subject to
 * the umask and does nothing for an entry that already exists. Symbolic links met by the tree walk
 * are left alone.
 */
#include "frame/private_files.h"

#include "frame/file_replace.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace torvel {

namespace {

namespace fs = std::filesystem;

// Owner read and write for files; folders also need the execute bit, without which they cannot be
// entered.
constexpr mode_t kFileBits = S_IRUSR | S_IWUSR;
constexpr mode_t kFolderBits = S_IRWXU;

fs::path pathOf(const QString &path) { return fs::path(QFile::encodeName(path).toStdString()); }

// Sets `bits` on the entry at `path` unless it is a link or already has
// them; true when it changed.
bool restrict(const fs::path &path, mode_t bits)
{
    struct stat st {};
    // lstat looks at the entry itself, whereas chmod follows links and would change the target's
    // mode.
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    // The mask takes in the set-user-ID, set-group-ID and sticky bits, so an entry carrying one of
    // them is reset too.
    if ((st.st_mode & 07777) == bits)
        return false;
    return ::chmod(path.c_str(), bits) == 0;
}

} // namespace

QStringList missingFoldersOf(const QString &path)
{
    QStringList missing;
    // Climbs until a folder exists, putting each missing one in front. With only /a present,
    // /a/b/c gives /a/b, then /a/b/c, the order in which they can be made.
    for (QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).absolutePath();
        // The root is its own parent, so the climb ends there.
        if (parent == at)
            break;
        at = parent;
    }
    return missing;
}

bool makeOnePrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), kFolderBits) != 0 && errno != EEXIST)
        return false;
    // mkdir's mode passes through the umask, which may take more away.
    ::chmod(name.constData(), kFolderBits);
    return true;
}

bool makePrivateFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    try {
        makeFoldersSynced(path);
    } catch (const FileReplaceError &) {
        // A folder made but not synced is still there to be used.
    }
    if (!QFileInfo(path).isDir())
        return false;
    restrict(pathOf(path), kFolderBits);
    return true;
}

bool makePrivateFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Without O_TRUNC an existing file keeps its contents, and O_NOFOLLOW makes the open fail when
    // the last part of the path is a link.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileBits);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, kFileBits) == 0;
    ::close(fd);
    return ok;
}

int tightenPrivateTree(const QString &root)
{
    const fs::path top = pathOf(root);
    std::error_code ec;
    // The status is that of the root itself, so a root that is a link changes nothing and gives 0.
    const fs::file_status rootStatus = fs::symlink_status(top, ec);
    if (fs::is_regular_file(rootStatus))
        return restrict(top, kFileBits) ? 1 : 0;
    if (!fs::is_directory(rootStatus))
        return 0;
    int changed = restrict(top, kFolderBits) ? 1 : 0;
    // By default the iterator does not descend into linked folders, so the walk stays within the
    // tree.
    for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        // An error ends the walk; entries already changed stay so and are counted.
        if (ec)
            break;
        if (fs::is_directory(status))
            changed += restrict(it->path(), kFolderBits) ? 1 : 0;
        else if (fs::is_regular_file(status))
            changed += restrict(it->path(), kFileBits) ? 1 : 0;
    }
    return changed;
}

} // namespace torvel
