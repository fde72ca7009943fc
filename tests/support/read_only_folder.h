#pragma once
// A folder in which no file can be made, renamed or deleted: for an ordinary
// user it loses its write permission; for root (whom permissions do not
// stop) it is marked immutable, as an undeletable file is. Undone when the
// object goes. `made()` is false where neither is possible.

#include "support/undeletable_file.h"

#include <QFile>
#include <QString>

#include <unistd.h>

namespace torvel::test {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString folder) : folder_(std::move(folder))
    {
        immutable_ = ::geteuid() == 0;
        if (immutable_) {
            made_ = setImmutableFlag(folder_, true);
            return;
        }
        permissions_ = QFile::permissions(folder_);
        made_ = QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~ReadOnlyFolder()
    {
        if (made_ && immutable_)
            setImmutableFlag(folder_, false);
        else if (made_)
            QFile::setPermissions(folder_, permissions_);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool made() const { return made_; }

private:
    QString folder_;
    QFileDevice::Permissions permissions_;
    bool immutable_ = false;
    bool made_ = false;
};

} // namespace torvel::test
