/*
 * Defines the container entries for the router, database, settings and credentials, and builds the
 * container that joins them at start-up. Reading the credential entry pulls in the database and
 * the settings; reading the router pulls in the update controller. Objects that depend on others
 * by reference are given deleters that keep those others alive. The application data folder is
 * offered here too, as a call, a coroutine and a provider.
 */
#include "frame/app_providers.h"

#include "data/catalog_database.h"
#include "frame/credential_store.h"
#include "frame/credential_store_fallback_dao.h"
#include "frame/settings_store.h"
#include "update/update_controller.h"

#include <QDir>
#include <QStandardPaths>

namespace torvel {

const Provider<AppRouter> &appRouterProvider()
{
    static const Provider<AppRouter> p("appRouterProvider", [](ProviderRef &ref) {
        auto controller = ref.container().read(updateControllerProvider());
        std::weak_ptr<UpdateController> weak = controller;
        // The check holds the controller weakly, so the router does not prolong its life; once the
        // controller is gone, the answer is that no update is required.
        auto router = std::make_shared<AppRouter>([weak] {
            auto c = weak.lock();
            return c && c->updateRequired();
        });
        // With the router as receiver, Qt drops the connection when either object is destroyed.
        QObject::connect(controller.get(), &UpdateController::updateRequiredChanged, router.get(), &AppRouter::refresh);
        return router;
    });
    return p;
}

const Provider<CatalogDatabase> &catalogDatabaseProvider()
{
    static const Provider<CatalogDatabase> p("catalogDatabaseProvider", [](ProviderRef &ref) {
        std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open();
        // The callback shares ownership, so the database still exists when it is closed. It is
        // registered only when this factory runs.
        ref.onDispose([db] { db->close(); });
        return db;
    });
    return p;
}

const Provider<SettingsStore> &settingsStoreProvider()
{
    static const Provider<SettingsStore> p(
        "settingsStoreProvider", Provider<SettingsStore>::placeholder("overridden in main with the loaded repo"));
    return p;
}

const Provider<CredentialStore> &credentialStoreProvider()
{
    static const Provider<CredentialStore> p("credentialStoreProvider", [](ProviderRef &ref) {
        auto db = ref.read(catalogDatabaseProvider());
        auto settings = ref.read(settingsStoreProvider());
        // The store keeps references: hold the database and the settings as
        // long as it lives.
        auto fallback = std::shared_ptr<CredentialFallbackDao>(new CredentialFallbackDao(*db),
                                                               [db](CredentialFallbackDao *d) { delete d; });
        // The settings are passed as a plain reference, which is why the deleter below captures
        // the shared pointer: the store is deleted first and the settings are released only
        // afterwards. The fallback does the same with the database.
        auto *store = new CredentialStore(createPlatformSecureStorage(), fallback, *settings);
        return std::shared_ptr<CredentialStore>(store, [settings](CredentialStore *s) { delete s; });
    });
    return p;
}

std::unique_ptr<ProviderContainer> buildProviderContainer(std::shared_ptr<CatalogDatabase> db,
                                                          std::shared_ptr<SettingsStore> settings,
                                                          std::shared_ptr<DeviceProfile> profile,
                                                          std::vector<ProviderOverride> further)
{
    std::vector<ProviderOverride> overrides;
    overrides.push_back(catalogDatabaseProvider().overrideWithValue(std::move(db)));
    overrides.push_back(settingsStoreProvider().overrideWithValue(std::move(settings)));
    overrides.push_back(deviceProfileProvider().overrideWithValue(std::move(profile)));
    // The list was taken by value, so its elements can be moved out one by one.
    for (auto &o : further)
        overrides.push_back(std::move(o));
    return std::make_unique<ProviderContainer>(std::move(overrides));
}

QString applicationSupportDirectory()
{
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // repeated calls are fine. The empty test comes first so that no folder is created from an
    // empty path.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        throw StateError("Unable to get application support directory");
    return dir;
}

QCoro::Task<QString> appSupportDirectoryPath() { co_return applicationSupportDirectory(); }

const Provider<std::function<QCoro::Task<QString>()>> &applicationSupportDirectoryProvider()
{
    using Fn = std::function<QCoro::Task<QString>()>;
    static const Provider<Fn> p("applicationSupportDirectoryProvider",
                                [](ProviderRef &) { return std::make_shared<Fn>(appSupportDirectoryPath); });
    return p;
}

} // namespace torvel
