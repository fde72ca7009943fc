// Replaces a file through the file helper and stops for good once the new
// content is synced beside it, before the rename: the test that starts it
// kills it there. Arguments: the target's path and the number of bytes of
// the new content ('n' repeated). It prints "synced" and a line end at
// that point.

#include "frame/file_replace.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

class StopAfterTheFileSync final : public torvel::FileSyncProbe {
public:
    void fileSynced(const QString &) override
    {
        std::fputs("synced\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    void folderSynced(const QString &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    StopAfterTheFileSync probe;
    torvel::setFileSyncProbe(&probe);
    const QByteArray content(std::atoll(argv[2]), 'n');
    torvel::replaceFileSynced(QString::fromLocal8Bit(argv[1]), content);
    return 0;
}
