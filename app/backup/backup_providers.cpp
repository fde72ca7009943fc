/*
 * Builds the backup service on first use from the stores, the parental controller and the support
 * folder that other providers supply, together with the app info loader defined here. Reading the
 * service provider resolves those entries, fills the configuration and leaves the remaining
 * settings at their defaults. A replacement for the loader has to be in place before the service
 * is built, because its function is copied into the configuration then.
 */
#include "backup/backup_providers.h"

#include "data/database_providers.h"
#include "frame/app_folders.h"
#include "frame/credential_store.h"
#include "frame/device_profile.h"
#include "frame/settings/settings_providers.h"
#include "parental/parental_providers.h"

namespace torvel {

const Provider<std::function<BackupAppInfo()>> &backupAppInfoLoaderProvider()
{
    static const Provider<std::function<BackupAppInfo()>> p("backupAppInfoLoaderProvider", [](ProviderRef &) {
        return std::make_shared<std::function<BackupAppInfo()>>([] { return backupAppInfoOf(QString()); });
    });
    return p;
}

const Provider<BackupService> &backupServiceProvider()
{
    static const Provider<BackupService> p("backupServiceProvider", [](ProviderRef &ref) {
        auto db = ref.read(catalogDatabaseProvider());
        auto settings = ref.read(settingsStoreProvider());
        auto credentials = ref.read(credentialStoreProvider());
        auto parental = ref.read(parentalControllerProvider());
        BackupServiceConfig config;
        config.supportFolder = *ref.read(applicationSupportDirectoryProvider());
        config.appInfo = *ref.read(backupAppInfoLoaderProvider());
        try {
            const QString model = ref.read(deviceProfileProvider())->model.trimmed();
            if (!model.isEmpty())
                config.deviceName = model;
        } catch (...) {
            // A profile that cannot be read names no device.
        }
        // On the last release the deleter runs first and its captured pointers go afterwards, so
        // the service is destroyed before the stores it refers to.
        auto *service = new BackupService(*db, *settings, *credentials, *parental, std::move(config));
        // The service keeps references: hold what it uses as long as it lives.
        return std::shared_ptr<BackupService>(service,
                                              [db, settings, credentials, parental](BackupService *s) { delete s; });
    });
    return p;
}

} // namespace torvel
