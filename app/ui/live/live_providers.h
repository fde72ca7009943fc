#pragma once
// The container's entries of live TV: the memory of each playlist's live
// screen for the run, the now/next loader shared by every live screen and
// its sources, and the services a live TV controller is made with.

#include "frame/provider_container.h"
#include "ui/live/live_tv_controller.h"

namespace torvel {

// One per playlist id, made on first read and kept for the container's life.
const Provider<LiveTvMemory> &liveTvMemoryFor(qint64 playlistId);
// Where the focused channel's now/next is read: the imported guide, else the
// provider's short guide (the guide's focused reader).
const Provider<NowNextSource> &nowNextSourceProvider();
// The one loader of the focused channel's now/next; disposed with the container.
const Provider<NowNextLoader> &nowNextLoaderProvider();
// The now/next of a window of channels and their guide icons, read through
// the guide's overlay over the reader connection.
const Provider<NowNextWindowSource> &nowNextWindowSourceProvider();
// The catalog, favorites, history and parental reads of the live screens.
const Provider<LiveTvData> &liveTvDataProvider();
// The application's player controller as live TV drives it.
const Provider<LivePlayer> &livePlayerProvider();
// The timers of the live screens (the number commit, the toasts): the event
// loop's; tests put a hand-moved clock in its place.
const Provider<KeyTimerFactory> &liveKeyTimersProvider();

// Everything a live TV controller of that playlist is made with.
LiveTvServices liveTvServicesFor(ProviderContainer &container, qint64 playlistId);

} // namespace torvel
