/*
 * Links three container entries into a chain: the cache fetches through the file service, which is
 * built from the key lookup, so a read of the cache obtains what it depends on first. Each entry
 * is a function-local static, built on the first call and the same object for later callers.
 */
#include "frame/images/image_providers.h"

#include "frame/images/image_cache.h"

namespace torvel {

const Provider<ImageClientKeyLookup> &imageClientKeyLookupProvider()
{
    static const Provider<ImageClientKeyLookup> p("imageClientKeyLookupProvider", [](ProviderRef &) {
        return std::make_shared<ImageClientKeyLookup>(
            [](qint64) -> QCoro::Task<std::optional<ImageClientKey>> { co_return std::nullopt; });
    });
    return p;
}

const Provider<ImageFileService> &imageFileServiceProvider()
{
    static const Provider<ImageFileService> p("imageFileServiceProvider", [](ProviderRef &ref) {
        auto service = std::make_shared<ImageFileService>(*ref.read(imageClientKeyLookupProvider()));
        // Holds the service weakly, so the hook does not prolong its life and does nothing once it
        // is gone.
        ref.onDispose([weak = std::weak_ptr<ImageFileService>(service)] {
            if (const auto s = weak.lock())
                s->close();
        });
        return service;
    });
    return p;
}

Provider<ImageCache>::Factory imageCacheFactory(std::function<ImageCacheConfig()> config)
{
    return [config = std::move(config)](ProviderRef &ref) {
        const auto service = ref.read(imageFileServiceProvider());
        // The captured shared pointer keeps the service object in existence for as long as this
        // function is held.
        auto cache = std::make_shared<ImageCache>(config(), [service](QUrl address, HttpHeaders headers) {
            return service->get(std::move(address), std::move(headers));
        });
        ref.onDispose([weak = std::weak_ptr<ImageCache>(cache)] {
            if (const auto c = weak.lock())
                c->flush();
        });
        return cache;
    };
}

const Provider<ImageCache> &imageCacheManagerProvider()
{
    static const Provider<ImageCache> p("imageCacheManagerProvider", imageCacheFactory(defaultImageCacheConfig));
    return p;
}

} // namespace torvel
