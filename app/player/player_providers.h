#pragma once
// The playback engine in the dependency container.

#include "frame/provider_container.h"
#include "frame/timer_clock.h"
#include "player/player_controller.h"
#include "player/player_presence.h"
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

// The preview slots and full-screen hosts; disposed with the container.
const Provider<VideoSlotRegistry> &videoSlotRegistryProvider();
// The screen wake lock of the desktop session.
const Provider<ScreenWakeLock> &wakeLockProvider();
// Picture in picture: a flag that stays false on this system.
const Provider<PictureInPictureService> &pictureInPictureServiceProvider();
// The style of text subtitles (contain, medium, translucent at first); the
// controller sets it at every open.
const Provider<SubtitleStyleState> &subtitleStyleProvider();
// The maximum connection count of a playlist's account. Answers none until
// start-up puts the playlists' lookup in its place.
using MaxConnectionsLookup = PlayerController::MaxConnectionsLookup;
const Provider<MaxConnectionsLookup> &maxConnectionsLookupProvider();
// The user name and password of a playlist, masked in its playback's lines.
// Answers none until start-up puts the playlists' lookup in its place.
using PlaylistSecretsLookup = PlayerController::PlaylistSecretsLookup;
const Provider<PlaylistSecretsLookup> &playlistSecretsLookupProvider();
// The Xtream login of a playlist, put back into the address that plays.
// Answers none until start-up puts the playlists' lookup in its place.
using StreamLoginLookup = PlayerController::StreamLoginLookup;
const Provider<StreamLoginLookup> &streamLoginLookupProvider();
// Opens the player page and completes when it has been closed; none until
// start-up gives the router's.
using PlayerPageOpener = PlayerController::PlayerPageOpener;
const Provider<PlayerPageOpener> &playerPageOpenerProvider();
// The one player controller, disposed with the container.
const Provider<PlayerController> &playerControllerProvider();

// What the engine reads of the device profile.
PlayerDeviceFacts playerDeviceFacts(const DeviceProfile &profile);

} // namespace torvel
