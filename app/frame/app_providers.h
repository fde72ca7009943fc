#pragma once
// Small shared providers of the frame.

#include "frame/app_router.h"
#include "frame/device_profile.h"
#include "frame/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace torvel {

class CatalogDatabase;
class SettingsStore;
class CredentialStore;

// The catalog database; start-up overrides it with the object it created.
const Provider<CatalogDatabase> &catalogDatabaseProvider();
// The settings store; fails "overridden in main with the loaded repo" unless
// start-up overrides it with the loaded store.
const Provider<SettingsStore> &settingsStoreProvider();
// Platform secure storage with the encrypted fallback table of the database.
const Provider<CredentialStore> &credentialStoreProvider();

// The container with the start-up overrides: database, settings store and
// device profile in that order, then `further` in the order given.
std::unique_ptr<ProviderContainer> buildProviderContainer(std::shared_ptr<CatalogDatabase> db,
                                                          std::shared_ptr<SettingsStore> settings,
                                                          std::shared_ptr<DeviceProfile> profile,
                                                          std::vector<ProviderOverride> further = {});

// The router, created once per container on first use; it reads the update
// controller once and follows its update-required flag.
const Provider<AppRouter> &appRouterProvider();

// The application-support folder (database file, stored playlist files),
// created when missing. Throws StateError "Unable to get application support
// directory" when the platform gives none.
QString applicationSupportDirectory();

// A function that asks for the folder afresh at each call.
const Provider<std::function<QCoro::Task<QString>()>> &applicationSupportDirectoryProvider();
QCoro::Task<QString> appSupportDirectoryPath();

} // namespace torvel
