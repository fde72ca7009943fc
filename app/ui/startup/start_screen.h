#pragma once
// Where the application opens once it is ready: the location of the
// setting "startScreen", and the start-up loader's sources over the stores.

#include "frame/provider_container.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/startup_loader.h"

#include <QString>

#include <chrono>
#include <functional>

namespace torvel {

class SettingsStore;

// home "/home", live "/live", movies "/movies", series "/series", favorites "/favorites".
QString startScreenLocation(StartScreen screen);
// The location of the setting as it is now.
QString startScreenLocationNow(const SettingsStore &settings);

// What a start-up screen is made with.
struct StartupServices {
    std::shared_ptr<StartupSources> sources;
    NetworkCheck network;
    std::chrono::milliseconds networkLimit = StartupLoader::kNetworkLimit;
    // Replaces the current location.
    std::function<void(const QString &)> go;
    // The start-screen location at the moment of asking.
    std::function<QString()> startLocation;
};

// The playlists store, the section states and the sync trigger.
const Provider<StartupSources> &startupSourcesProvider();
// hasNetworkConnection over the machine's interfaces.
const Provider<NetworkCheck> &startupNetworkCheckProvider();

StartupServices startupServicesFor(ProviderContainer &container);

} // namespace torvel
