#pragma once
// The container's entries of the playlist store.

#include "frame/provider_container.h"

namespace torvel {

class ActivePlaylistId;

// The active playlist's id, followed from the catalog database: the screens'
// notion of the current playlist.
const Provider<ActivePlaylistId> &activePlaylistIdProvider();

} // namespace torvel
