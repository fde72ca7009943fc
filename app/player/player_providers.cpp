#include "player/player_providers.h"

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

const Provider<TimerClock> &engineClockProvider()
{
    static const Provider<TimerClock> p("engineClockProvider", [](ProviderRef &) { return systemTimerClock(); });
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

} // namespace torvel
