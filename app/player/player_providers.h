#pragma once
// The playback engine in the dependency container.

#include "frame/provider_container.h"
#include "frame/timer_clock.h"
#include "player/player_types.h"

namespace torvel {

class MediaBackend;
class PlayerEngine;
class PlayerSettings;
struct DeviceProfile;

// The engine's settings over the application's settings store.
const Provider<PlayerSettings> &playerSettingsProvider();
// The media backend, without a player until the first open; disposed with the container.
const Provider<MediaBackend> &mediaBackendProvider();
// The system clock of the engine.
const Provider<TimerClock> &engineClockProvider();
// The engine over the backend, its settings, the device profile and the
// engine clock; started when it is made, disposed with the container (which
// disposes the backend as well).
const Provider<PlayerEngine> &playerEngineProvider();

// What the engine reads of the device profile.
PlayerDeviceFacts playerDeviceFacts(const DeviceProfile &profile);

} // namespace torvel
