#pragma once
// A folder in which no file can be made, renamed or deleted, made as the
// system makes one: for an ordinary user it loses its write permission; for
// root (whom permissions do not stop) it is marked immutable. Undone when
// the object goes. `made()` is false where neither is possible.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace torvel::test {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString folder) : folder_(std::move(folder))
    {
        if (::geteuid() != 0) {
            permissions_ = QFile::permissions(folder_);
            made_ = QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            return;
        }
        immutable_ = true;
        made_ = setImmutable(true);
    }
    ~ReadOnlyFolder()
    {
        if (!made_)
            return;
        if (immutable_)
            setImmutable(false);
        else
            QFile::setPermissions(folder_, permissions_);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool made() const { return made_; }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

    QString folder_;
    QFileDevice::Permissions permissions_;
    bool immutable_ = false;
    bool made_ = false;
};

} // namespace torvel::test
