/*
 * Supplies a live TV controller with its collaborators, each made by a provider held in a
 * function-local static, so that every call returns the same provider object. The builders pull
 * their own dependencies through the ref they are given, which chains the guide, catalog, parental
 * and player entries together. liveTvServicesFor then reads the finished objects from one
 * container and packs them with small closures for the time, the clock format and navigation. Only
 * the memory depends on the playlist id; the other entries are shared by all playlists of that
 * container.
 */
#include "ui/live/live_providers.h"

#include "data/read_providers.h"
#include "frame/app_clock.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "guide/guide_read_providers.h"
#include "parental/parental_providers.h"
#include "player/player_providers.h"
#include "ui/live/guide_now_next_source.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"

namespace torvel {

const Provider<LiveTvMemory> &liveTvMemoryFor(qint64 playlistId)
{
    // The static family maps an id to its provider, so the same id leads to the same memory. The
    // builder ignores the id because a memory starts out default-constructed.
    static ProviderFamily<LiveTvMemory, qint64> family(
        "liveTvMemoryFor", [](ProviderRef &, const qint64 &) { return std::make_shared<LiveTvMemory>(); });
    return family(playlistId);
}

const Provider<NowNextSource> &nowNextSourceProvider()
{
    static const Provider<NowNextSource> p("nowNextSourceProvider", [](ProviderRef &ref) {
        return std::make_shared<GuideNowNextSource>(ref.read(focusedNowNextReaderProvider()));
    });
    return p;
}

const Provider<NowNextLoader> &nowNextLoaderProvider()
{
    static const Provider<NowNextLoader> p("nowNextLoaderProvider", [](ProviderRef &ref) {
        // The deleter uses deleteLater, so when the last reference goes inside one of the loader's
        // own calls the object is destroyed later, from the event loop.
        auto loader =
            std::shared_ptr<NowNextLoader>(new NowNextLoader(ref.read(nowNextSourceProvider()), eventLoopKeyTimers()),
                                           [](NowNextLoader *l) { l->deleteLater(); });
        // The dispose callback holds the loader weakly, so it does not prolong its life. When
        // someone else still holds the loader at disposal, dispose() is called on it; when it is
        // already gone, nothing happens.
        std::weak_ptr<NowNextLoader> weak = loader;
        ref.onDispose([weak] {
            if (auto l = weak.lock())
                l->dispose();
        });
        return loader;
    });
    return p;
}

const Provider<NowNextWindowSource> &nowNextWindowSourceProvider()
{
    static const Provider<NowNextWindowSource> p("nowNextWindowSourceProvider", [](ProviderRef &ref) {
        return std::make_shared<GuideNowNextWindowSource>(ref.read(nowNextOverlayLoaderProvider()),
                                                          ref.read(catalogReaderProvider()));
    });
    return p;
}

const Provider<LiveTvData> &liveTvDataProvider()
{
    static const Provider<LiveTvData> p("liveTvDataProvider", [](ProviderRef &ref) {
        return std::make_shared<StoreLiveTvData>(
            ref.read(catalogRepositoryProvider()), ref.read(favoritesRepositoryProvider()),
            ref.read(historyRepositoryProvider()), ref.read(parentalControllerProvider()));
    });
    return p;
}

const Provider<LivePlayer> &livePlayerProvider()
{
    static const Provider<LivePlayer> p("livePlayerProvider", [](ProviderRef &ref) {
        // Made without a parent, so the shared pointer is its only owner; deletion goes through
        // the event loop as for the loader.
        return std::shared_ptr<LivePlayer>(new ControllerLivePlayer(ref.read(playerControllerProvider())),
                                           [](LivePlayer *l) { l->deleteLater(); });
    });
    return p;
}

const Provider<KeyTimerFactory> &liveKeyTimersProvider()
{
    // A provider hands out shared pointers, so the factory, itself a value, is wrapped in one;
    // liveTvServicesFor dereferences it to copy the factory out.
    static const Provider<KeyTimerFactory> p(
        "liveKeyTimers", [](ProviderRef &) { return std::make_shared<KeyTimerFactory>(eventLoopKeyTimers()); });
    return p;
}

LiveTvServices liveTvServicesFor(ProviderContainer &container, qint64 playlistId)
{
    const auto clock = container.read(appClockProvider());
    // Held weakly so that the two settings closures below do not keep the store alive, while the
    // clock is captured as the container returned it.
    std::weak_ptr<SettingsStore> settings = container.read(settingsStoreProvider());
    return {.data = container.read(liveTvDataProvider()),
            .player = container.read(livePlayerProvider()),
            .nowNext = container.read(nowNextLoaderProvider()),
            .window = container.read(nowNextWindowSourceProvider()),
            .memory = container.read(liveTvMemoryFor(playlistId)),
            .timers = *container.read(liveKeyTimersProvider()),
            .now = [clock] { return clock->now(); },
            .clock24h =
                [settings] {
                    // Once the store is gone the format falls back to 24 hours.
                    const auto s = settings.lock();
                    return s ? s->read(settings::clock24h) : true;
                },
            .followClock24h = [settings](std::function<void()> changed) -> std::shared_ptr<void> {
                // Gives a null handle once the store is gone, so a caller must accept having no
                // watch.
                const auto s = settings.lock();
                if (!s)
                    return nullptr;
                // The watch lives as long as the returned handle, which still destroys it as a
                // SettingWatch despite the void type. The new value is dropped: changed() only
                // signals, and the listener reads the format again through clock24h.
                return std::shared_ptr<SettingWatch>(
                    s->watch(settings::clock24h.descriptor(), [changed](const SettingValue &) { changed(); }));
            },
            // The router is read when a location is pushed: the container
            // outlives every live screen.
            .pushLocation =
                [container = &container](const QString &location) {
                    container->read(appRouterProvider())->pushLocation(location);
                }};
}

} // namespace torvel
