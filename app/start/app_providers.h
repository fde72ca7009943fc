#pragma once
// The dependency container as start-up builds it.

#include "data/database_providers.h"
#include "frame/app_folders.h"
#include "frame/device_profile.h"
#include "frame/provider_container.h"
#include "frame/settings/settings_providers.h"
#include "ui/routes/router_provider.h"

#include <memory>
#include <vector>

namespace torvel {

// The container with the start-up overrides: database, settings store and
// device profile in that order, the image clients' playlist lookup, the
// player's connection-limit lookup and player page, the backups' app info
// from the package information, the sync scheduler's task bundle, then
// `further` in the order given.
// The player page is the route "/player" of the application's router.
ProviderOverride playerPageOnTheRouter();

std::unique_ptr<ProviderContainer> buildProviderContainer(std::shared_ptr<CatalogDatabase> db,
                                                          std::shared_ptr<SettingsStore> settings,
                                                          std::shared_ptr<DeviceProfile> profile,
                                                          std::vector<ProviderOverride> further = {});

} // namespace torvel
