#include "frame/start/app_providers.h"

#include "data/catalog_database.h"
#include "frame/settings/settings_store.h"

namespace torvel {

std::unique_ptr<ProviderContainer> buildProviderContainer(std::shared_ptr<CatalogDatabase> db,
                                                          std::shared_ptr<SettingsStore> settings,
                                                          std::shared_ptr<DeviceProfile> profile,
                                                          std::vector<ProviderOverride> further)
{
    std::vector<ProviderOverride> overrides;
    overrides.push_back(catalogDatabaseProvider().overrideWithValue(std::move(db)));
    overrides.push_back(settingsStoreProvider().overrideWithValue(std::move(settings)));
    overrides.push_back(deviceProfileProvider().overrideWithValue(std::move(profile)));
    for (auto &o : further)
        overrides.push_back(std::move(o));
    return std::make_unique<ProviderContainer>(std::move(overrides));
}

} // namespace torvel
