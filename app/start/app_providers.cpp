/*
 * Builds the dependency container that start-up gives the application. Three overrides install the
 * database, settings store and device profile passed in; the others supply functions and factories
 * for images, the player, routing, PIN dialogs, backups and sync. The playlist lookups get the
 * database, and where needed the credential store, through the container's ref. Each of their
 * calls then opens its own PlaylistsDao for the playlist id it receives.
 */
#include "start/app_providers.h"

#include "backup/backup_providers.h"
#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "frame/credential_store.h"
#include "frame/images/image_providers.h"
#include "frame/settings/settings_store.h"
#include "guide/sync_task_bundle.h"
#include "player/player_providers.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "ui/routes/app_router.h"
#include "ui/settings/pin_prompt.h"
#include "ui/settings/pin_setup.h"

#include <QCoreApplication>

#include <limits>

namespace torvel {

namespace {

// Pictures are fetched with the user agent and certificate choice of their playlist.
ProviderOverride imageClientKeysFromPlaylists()
{
    // The factory reads the database through the ref, so it gets the one that
    // buildProviderContainer installed.
    return imageClientKeyLookupProvider().overrideWith([](ProviderRef &ref) {
        const auto db = ref.read(catalogDatabaseProvider());
        // The shared pointer is held by the stored lambda, not by the coroutine frame, so the
        // lookup object has to stay alive while a task it started is still running.
        return std::make_shared<ImageClientKeyLookup>([db](qint64 id) -> QCoro::Task<std::optional<ImageClientKey>> {
            // A local of the coroutine, so the DAO lives in the frame and stays valid across the
            // co_await.
            PlaylistsDao playlists(*db);
            co_return co_await imageClientKeyOf(playlists, id);
        });
    });
}

// The player asks how many connections a playlist's account allows.
ProviderOverride maxConnectionsFromPlaylists()
{
    return maxConnectionsLookupProvider().overrideWith([](ProviderRef &ref) {
        const auto db = ref.read(catalogDatabaseProvider());
        return std::make_shared<MaxConnectionsLookup>([db](qint64 id) -> QCoro::Task<std::optional<int>> {
            PlaylistsDao playlists(*db);
            const std::optional<qint64> count = co_await maxConnectionsOf(playlists, id);
            // The range is checked before narrowing to int: a stored 3000000000 gives no limit
            // value instead of wrapping to a negative number. Zero passes and is returned as 0.
            if (!count || *count < 0 || *count > std::numeric_limits<int>::max())
                co_return std::nullopt;
            co_return static_cast<int>(*count);
        });
    });
}

// The player masks the user name and password of the playlist it plays.
ProviderOverride playlistSecretsFromPlaylists()
{
    return playlistSecretsLookupProvider().overrideWith([](ProviderRef &ref) {
        const auto db = ref.read(catalogDatabaseProvider());
        const std::shared_ptr<CredentialStore> store = ref.read(credentialStoreProvider());
        // Captures the credential store as well, because the secrets are read from there by key
        // while the playlist comes from the database.
        return std::make_shared<PlaylistSecretsLookup>([db, store](qint64 id) -> QCoro::Task<QStringList> {
            PlaylistsDao playlists(*db);
            // Named first: g++ 12 may destroy a temporary of a co_await expression twice.
            std::function<QCoro::Task<std::optional<QString>>(QString)> readSecret = [store](QString key) {
                return store->read(std::move(key));
            };
            // The task is a named local for the same reason as the function above, and is awaited
            // through std::move.
            auto task = playlistSecretsOf(playlists, std::move(readSecret), id);
            const QStringList secrets = co_await std::move(task);
            // The local is const, so co_return copies the list instead of moving from it.
            co_return secrets;
        });
    });
}

// The address that plays gets the Xtream login of its playlist back.
ProviderOverride streamLoginsFromPlaylists()
{
    return streamLoginLookupProvider().overrideWith([](ProviderRef &ref) {
        const auto db = ref.read(catalogDatabaseProvider());
        const std::shared_ptr<CredentialStore> store = ref.read(credentialStoreProvider());
        return std::make_shared<StreamLoginLookup>([db, store](qint64 id) -> QCoro::Task<std::optional<StreamLogin>> {
            PlaylistsDao playlists(*db);
            // Named before use, like the secret reader of playlistSecretsFromPlaylists; keep it
            // out of the co_await expression.
            std::function<QCoro::Task<std::optional<QString>>(QString)> readSecret = [store](QString key) {
                return store->read(std::move(key));
            };
            auto task = streamLoginOf(playlists, std::move(readSecret), id);
            const std::optional<StreamLogin> login = co_await std::move(task);
            // Nothing is returned when streamLoginOf finds no login; the caller has to handle the
            // empty optional.
            co_return login;
        });
    });
}

// Backups carry the version of the package information that start-up set.
ProviderOverride backupAppInfoFromPackage()
{
    // The version is read when the function is called, not when the container is built, so it has
    // to be set before a backup asks for it.
    return backupAppInfoLoaderProvider().overrideWithValue(std::make_shared<std::function<BackupAppInfo()>>(
        [] { return backupAppInfoOf(QCoreApplication::applicationVersion()); }));
}

} // namespace

// The player page is the route "/player" of the application's router.
ProviderOverride playerPageOnTheRouter()
{
    return playerPageOpenerProvider().overrideWith([](ProviderRef &ref) {
        // Held weakly, so the opener does not prolong the router's life.
        std::weak_ptr<AppRouter> router = ref.read(appRouterProvider());
        return std::make_shared<PlayerPageOpener>([router]() -> QCoro::Task<void> {
            // The locked pointer lives in the coroutine frame and keeps the router alive until the
            // push has finished. If the router is already gone, the task completes without opening
            // a page.
            if (auto r = router.lock())
                co_await r->push(QStringLiteral("/player"));
        });
    });
}

// Takes over the shared pointers and the further overrides, and returns a container owned by the
// caller. The playlist factories above read the database from this container, which is why its
// override belongs in the same list.
std::unique_ptr<ProviderContainer> buildProviderContainer(std::shared_ptr<CatalogDatabase> db,
                                                          std::shared_ptr<SettingsStore> settings,
                                                          std::shared_ptr<DeviceProfile> profile,
                                                          std::vector<ProviderOverride> further)
{
    std::vector<ProviderOverride> overrides;
    overrides.push_back(catalogDatabaseProvider().overrideWithValue(std::move(db)));
    overrides.push_back(settingsStoreProvider().overrideWithValue(std::move(settings)));
    overrides.push_back(deviceProfileProvider().overrideWithValue(std::move(profile)));
    overrides.push_back(imageClientKeysFromPlaylists());
    overrides.push_back(maxConnectionsFromPlaylists());
    overrides.push_back(playlistSecretsFromPlaylists());
    overrides.push_back(streamLoginsFromPlaylists());
    overrides.push_back(playerPageOnTheRouter());
    overrides.push_back(pinPromptOnTheRouter());
    overrides.push_back(pinSetupOnTheRouter());
    overrides.push_back(backupAppInfoFromPackage());
    // The sync scheduler's tasks: the catalog task and the guide sync service.
    overrides.push_back(syncTaskBundleFactoryProvider().overrideWithValue(
        std::make_shared<SyncTaskBundleFactory>(makeDefaultSyncTaskBundle)));
    // Appended last, so an override from the caller for a provider already listed comes after the
    // built-in one.
    for (auto &o : further)
        overrides.push_back(std::move(o));
    return std::make_unique<ProviderContainer>(std::move(overrides));
}

} // namespace torvel
