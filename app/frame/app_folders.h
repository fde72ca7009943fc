#pragma once
// The application's folders on this machine.

#include "frame/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace torvel {

// The application-support folder (database file, stored playlist files),
// created when missing. Throws StateError "Unable to get application support
// directory" when the platform gives none. The folder is the user's alone.
QString applicationSupportDirectory();

// A function that asks for the folder afresh at each call.
const Provider<std::function<QCoro::Task<QString>()>> &applicationSupportDirectoryProvider();
QCoro::Task<QString> appSupportDirectoryPath();

// Removes the file at `path` (none when empty); a failure is ignored: what
// is left is cleaned up later or overwritten.
void removeFileQuietly(const QString &path);

} // namespace torvel
