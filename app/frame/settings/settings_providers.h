#pragma once
// The container's entry for the settings store.

#include "frame/provider_container.h"

namespace torvel {

class SettingsStore;

// The settings store; fails "overridden in main with the loaded repo" unless
// start-up overrides it with the loaded store.
const Provider<SettingsStore> &settingsStoreProvider();

} // namespace torvel
