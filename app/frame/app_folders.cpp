/*
 * Locates the user's application data folder, creates it on demand, and deletes single files
 * without reporting failure. The folder lookup is the base: the coroutine wraps it, and the
 * provider hands out that coroutine as a replaceable function.
 */
#include "frame/app_folders.h"

#include "frame/private_files.h"
#include "frame/state_error.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace torvel {

QString applicationSupportDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty() || !makePrivateFolder(dir))
        throw StateError("Unable to get application support directory");
    return dir;
}

// A StateError thrown by the lookup is kept in the task and reaches whoever awaits it.
QCoro::Task<QString> appSupportDirectoryPath() { co_return applicationSupportDirectory(); }

const Provider<std::function<QCoro::Task<QString>()>> &applicationSupportDirectoryProvider()
{
    using Fn = std::function<QCoro::Task<QString>()>;
    static const Provider<Fn> p("applicationSupportDirectoryProvider",
                                [](ProviderRef &) { return std::make_shared<Fn>(appSupportDirectoryPath); });
    return p;
}

void removeFileQuietly(const QString &path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace torvel
