/*
 * Builds the application's provider container from objects that start-up has already made. The
 * database, settings store and device profile replace their providers' values, so code that reads
 * those providers gets these very instances. Image requests get their client key by a playlist
 * lookup, and the sync scheduler gets its task factory.
 */
#include "frame/start/app_providers.h"

#include "data/catalog_database.h"
#include "frame/images/image_providers.h"
#include "frame/settings/settings_store.h"
#include "guide/sync_task_bundle.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"

namespace torvel {

namespace {

// Pictures are fetched with the user agent and certificate choice of their playlist.
ProviderOverride imageClientKeysFromPlaylists()
{
    return imageClientKeyLookupProvider().overrideWith([](ProviderRef &ref) {
        const auto db = ref.read(catalogDatabaseProvider());
        // The lookup shares ownership of the database, so the database lives as long as the lookup
        // does. The DAO is a local of the coroutine and therefore lasts until the awaited query
        // has finished.
        return std::make_shared<ImageClientKeyLookup>([db](qint64 id) -> QCoro::Task<std::optional<ImageClientKey>> {
            PlaylistsDao playlists(*db);
            co_return co_await imageClientKeyOf(playlists, id);
        });
    });
}

} // namespace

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
    // The sync scheduler's tasks: the catalog task and the guide sync service.
    overrides.push_back(syncTaskBundleFactoryProvider().overrideWithValue(
        std::make_shared<SyncTaskBundleFactory>(makeDefaultSyncTaskBundle)));
    // The caller's overrides follow the built-in ones in the order given; their elements are moved
    // out of the vector.
    for (auto &o : further)
        overrides.push_back(std::move(o));
    return std::make_unique<ProviderContainer>(std::move(overrides));
}

} // namespace torvel
