#pragma once
// The container's entries for the image cache and its file service.

#include "frame/images/image_cache.h"
#include "frame/images/image_file_service.h"
#include "frame/provider_container.h"

#include <functional>

namespace torvel {

// The key of a playlist by id; start-up overrides it with a read of the
// playlists store. The default knows no playlist (every picture goes
// through the default client).
const Provider<ImageClientKeyLookup> &imageClientKeyLookupProvider();
// The file service; closed when the container disposes it.
const Provider<ImageFileService> &imageFileServiceProvider();
// The cache of the application, created on first use; its record store is
// written when the container disposes it.
const Provider<ImageCache> &imageCacheManagerProvider();
// How it is made, in the folder `config` gives (tests give a private one).
Provider<ImageCache>::Factory imageCacheFactory(std::function<ImageCacheConfig()> config);

} // namespace torvel
