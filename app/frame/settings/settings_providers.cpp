#include "frame/settings/settings_providers.h"

#include "frame/settings/settings_store.h"

namespace torvel {

const Provider<SettingsStore> &settingsStoreProvider()
{
    static const Provider<SettingsStore> p(
        "settingsStoreProvider", Provider<SettingsStore>::placeholder("overridden in main with the loaded repo"));
    return p;
}

} // namespace torvel
