#pragma once
// The mode bits of a file as the system keeps them, and the process's umask
// set for one test.

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace torvel::test {

// The permission bits of the entry itself (a link is not followed); 07777
// when it cannot be read.
inline mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 07777;
    return st.st_mode & 07777;
}

// The umask for one scope, given back at its end.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t old_;
};

} // namespace torvel::test
