#include "player/player_providers.h"

#include "data/read_providers.h"
#include "frame/device_profile.h"
#include "frame/settings/settings_providers.h"
#include "player/media_backend.h"
#include "player/player_engine.h"
#include "player/store_player_settings.h"

#include <QCoroTask>

namespace torvel {

PlayerDeviceFacts playerDeviceFacts(const DeviceProfile &profile)
{
    PlayerDeviceFacts f;
    f.platform = profile.platform;
    f.totalMemoryBytes = profile.totalMemoryBytes;
    f.lowMemory = profile.lowMemory;
    f.largestDisplayWidth = profile.maxDisplayWidth;
    f.largestDisplayHeight = profile.maxDisplayHeight;
    return f;
}

const Provider<PlayerSettings> &playerSettingsProvider()
{
    static const Provider<PlayerSettings> p("playerSettingsProvider", [](ProviderRef &ref) {
        auto store = ref.read(settingsStoreProvider());
        return std::shared_ptr<PlayerSettings>(new StorePlayerSettings(store),
                                               [](PlayerSettings *s) { s->deleteLater(); });
    });
    return p;
}

const Provider<MediaBackend> &mediaBackendProvider()
{
    static const Provider<MediaBackend> p("mediaBackendProvider", [](ProviderRef &ref) {
        // Deleted once its last holder lets go and the disposal has run its
        // course; its steps check that it still exists after every wait.
        auto backend = std::shared_ptr<MediaBackend>(new MediaBackend, [](MediaBackend *b) { b->deleteLater(); });
        std::weak_ptr<MediaBackend> weak = backend;
        ref.onDispose([weak] {
            if (auto b = weak.lock())
                b->dispose(); // ignored when the engine disposed it already
        });
        return backend;
    });
    return p;
}

const Provider<EngineClock> &engineClockProvider()
{
    static const Provider<EngineClock> p("engineClockProvider", [](ProviderRef &) { return systemEngineClock(); });
    return p;
}

const Provider<PlayerEngine> &playerEngineProvider()
{
    static const Provider<PlayerEngine> p("playerEngineProvider", [](ProviderRef &ref) {
        auto backend = ref.read(mediaBackendProvider());
        auto settings = ref.read(playerSettingsProvider());
        auto profile = ref.read(deviceProfileProvider());
        auto clock = ref.read(engineClockProvider());
        auto *e = new PlayerEngine(backend.get(), settings.get(), playerDeviceFacts(*profile), clock);
        // The engine uses the backend and the settings until its disposal
        // has ended: the deleter holds both until then.
        auto engine = std::shared_ptr<PlayerEngine>(e, [backend, settings](PlayerEngine *e) {
            [](PlayerEngine *e, std::shared_ptr<MediaBackend>, std::shared_ptr<PlayerSettings>) -> QCoro::Task<void> {
                co_await e->dispose();
                e->deleteLater();
            }(e, backend, settings);
        });
        std::weak_ptr<PlayerEngine> weak = engine;
        ref.onDispose([weak] {
            if (auto en = weak.lock())
                en->dispose();
        });
        e->ensureStarted(); // runs on its own
        return engine;
    });
    return p;
}

const Provider<VideoSlotRegistry> &videoSlotRegistryProvider()
{
    static const Provider<VideoSlotRegistry> p("videoSlotRegistryProvider", [](ProviderRef &ref) {
        auto registry =
            std::shared_ptr<VideoSlotRegistry>(new VideoSlotRegistry, [](VideoSlotRegistry *r) { r->deleteLater(); });
        std::weak_ptr<VideoSlotRegistry> weak = registry;
        ref.onDispose([weak] {
            if (auto r = weak.lock())
                r->dispose();
        });
        return registry;
    });
    return p;
}

const Provider<TransportActionSink> &transportActionSinkProvider()
{
    static const Provider<TransportActionSink> p("transportActionSinkProvider", [](ProviderRef &ref) {
        auto sink = std::make_shared<TransportActionSink>();
        std::weak_ptr<TransportActionSink> weak = sink;
        ref.onDispose([weak] {
            if (auto s = weak.lock())
                s->clear();
        });
        return sink;
    });
    return p;
}

const Provider<ScreenWakeLock> &wakeLockProvider()
{
    static const Provider<ScreenWakeLock> p("wakeLockProvider", [](ProviderRef &) {
        return std::shared_ptr<ScreenWakeLock>(std::make_shared<DesktopScreenWakeLock>());
    });
    return p;
}

const Provider<PictureInPictureService> &pictureInPictureServiceProvider()
{
    static const Provider<PictureInPictureService> p("pictureInPictureServiceProvider", [](ProviderRef &) {
        return std::shared_ptr<PictureInPictureService>(new PictureInPictureService,
                                                        [](PictureInPictureService *s) { s->deleteLater(); });
    });
    return p;
}

const Provider<SubtitleStyleState> &subtitleStyleProvider()
{
    static const Provider<SubtitleStyleState> p("subtitleStyleProvider", [](ProviderRef &) {
        return std::shared_ptr<SubtitleStyleState>(new SubtitleStyleState,
                                                   [](SubtitleStyleState *s) { s->deleteLater(); });
    });
    return p;
}

const Provider<MaxConnectionsLookup> &maxConnectionsLookupProvider()
{
    static const Provider<MaxConnectionsLookup> p("maxConnectionsLookupProvider", [](ProviderRef &) {
        return std::make_shared<MaxConnectionsLookup>(
            [](qint64) -> QCoro::Task<std::optional<int>> { co_return std::nullopt; });
    });
    return p;
}

const Provider<PlayerPageOpener> &playerPageOpenerProvider()
{
    static const Provider<PlayerPageOpener> p("playerPageOpenerProvider",
                                              [](ProviderRef &) { return std::make_shared<PlayerPageOpener>(); });
    return p;
}

const Provider<PlayerController> &playerControllerProvider()
{
    static const Provider<PlayerController> p("playerControllerProvider", [](ProviderRef &ref) {
        PlayerController::Dependencies d;
        d.engine = ref.read(playerEngineProvider());
        d.settings = ref.read(settingsStoreProvider());
        d.videoSlots = ref.read(videoSlotRegistryProvider());
        d.transport = ref.read(transportActionSinkProvider());
        d.maxConnections = *ref.read(maxConnectionsLookupProvider());
        d.clock = ref.read(engineClockProvider());
        d.wakeLock = ref.read(wakeLockProvider());
        d.pictureInPicture = ref.read(pictureInPictureServiceProvider());
        d.history = ref.read(historyRecorderProvider());
        d.subtitleStyle = ref.read(subtitleStyleProvider());
        d.openPlayerPage = *ref.read(playerPageOpenerProvider());
        auto controller = std::shared_ptr<PlayerController>(new PlayerController(std::move(d)),
                                                            [](PlayerController *c) { c->deleteLater(); });
        std::weak_ptr<PlayerController> weak = controller;
        ref.onDispose([weak] {
            if (auto c = weak.lock())
                c->dispose();
        });
        return controller;
    });
    return p;
}

} // namespace torvel
