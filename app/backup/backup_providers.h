#pragma once
// The container's entries of backups.

#include "backup/backup_service.h"
#include "frame/provider_container.h"

#include <functional>

namespace torvel {

// How the service learns this build's name, version and platform. Start-up
// puts the package information's in place; without it the version is
// "0.0.0", as for a build whose version cannot be read.
const Provider<std::function<BackupAppInfo()>> &backupAppInfoLoaderProvider();

// The one backup service of the container, made on first use: the catalog
// database, the settings and credential stores, the parental controller,
// the support folder, the app info, the device profile's model as the
// device name, the system clocks and the secure random source.
const Provider<BackupService> &backupServiceProvider();

} // namespace torvel
