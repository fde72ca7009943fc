#pragma once
// A file that cannot be deleted, made as the system makes one: for an
// ordinary user its folder loses its write permission; for root (who may
// delete anything in any folder) the file is marked immutable. Both are
// undone when the object goes. `made()` is false where neither is possible
// (a file system without the immutable flag, no right to set it).

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace torvel::test {

// Sets or clears the immutable flag of a file or folder (root only, and
// only where the file system has the flag); false when it could not.
inline bool setImmutableFlag(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

class UndeletableFile {
public:
    explicit UndeletableFile(QString path) : path_(std::move(path))
    {
        if (::geteuid() != 0) {
            folder_ = QFileInfo(path_).absolutePath();
            permissions_ = QFile::permissions(folder_);
            made_ = QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            return;
        }
        made_ = setImmutable(true);
    }
    ~UndeletableFile()
    {
        if (!made_)
            return;
        if (!folder_.isEmpty())
            QFile::setPermissions(folder_, permissions_);
        else
            setImmutable(false);
    }
    UndeletableFile(const UndeletableFile &) = delete;
    UndeletableFile &operator=(const UndeletableFile &) = delete;

    bool made() const { return made_; }
    // Only this file is stuck (not every file of its folder).
    bool alone() const { return made_ && folder_.isEmpty(); }

private:
    bool setImmutable(bool on) const { return setImmutableFlag(path_, on); }

    QString path_;
    QString folder_;
    QFileDevice::Permissions permissions_;
    bool made_ = false;
};

} // namespace torvel::test
