/*
 * Builds the playback objects for the dependency container and wires them together. Each accessor
 * returns a function-local static provider: a name and a function that makes the instance, reading
 * what it needs from other providers through `ref`. The controller sits on top; it reads the
 * engine, which in turn reads the backend, the settings, the device profile and the clock.
 * Instances are shared pointers, and those that need an explicit shutdown also register a
 * dispose() call for the end of the container. Several lookups start as placeholders that answer
 * nothing.
 */
#include "player/player_providers.h"

#include "data/read_providers.h"
#include "frame/device_profile.h"
#include "frame/settings/settings_providers.h"
#include "player/media_backend.h"
#include "player/player_engine.h"
#include "player/store_player_settings.h"

#include <QCoroTask>

namespace torvel {

namespace {

// A Qt object the container hands out, deleted from the event loop once its
// last holder lets go (its own steps may still be unwinding).
template <typename T>
std::shared_ptr<T> deletedLater(T *object)
{
    // deleteLater() needs a running event loop in the object's thread to take effect, so T must be
    // a QObject and the memory outlasts the last shared pointer by a moment.
    return std::shared_ptr<T>(object, [](T *o) { o->deleteLater(); });
}

// Runs `release` on the instance when the container is disposed, unless it
// is gone already.
template <typename T, typename F>
void releaseWithContainer(ProviderRef &ref, const std::shared_ptr<T> &instance, F release)
{
    // Only a weak pointer goes into the callback: a shared one would keep the instance alive for
    // as long as the callback itself exists, even after its users have let go.
    std::weak_ptr<T> weak = instance;
    ref.onDispose([weak, release] {
        if (auto i = weak.lock())
            release(*i);
    });
}

} // namespace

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
        // The explicit template argument makes this a pointer to the PlayerSettings base, the type
        // the provider hands out; without it the store's own class would be deduced.
        return deletedLater<PlayerSettings>(new StorePlayerSettings(store));
    });
    return p;
}

const Provider<MediaBackend> &mediaBackendProvider()
{
    static const Provider<MediaBackend> p("mediaBackendProvider", [](ProviderRef &ref) {
        // Deleted once its last holder lets go and the disposal has run its
        // course; its steps check that it still exists after every wait.
        auto backend = deletedLater(new MediaBackend);
        // Ignored when the engine disposed it already.
        releaseWithContainer(ref, backend, [](MediaBackend &b) { b.dispose(); });
        return backend;
    });
    return p;
}

const Provider<TimerClock> &engineClockProvider()
{
    // Engine and controller both read this provider, so a clock put in its place changes the time
    // for both of them together.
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
        // The engine gets raw pointers to the backend and the settings, so it does not keep them
        // alive by itself; the deleter below does that.
        auto *e = new PlayerEngine(backend.get(), settings.get(), playerDeviceFacts(*profile), clock);
        // The engine uses the backend and the settings until its disposal
        // has ended: the deleter holds both until then.
        auto engine = std::shared_ptr<PlayerEngine>(e, [backend, settings](PlayerEngine *e) {
            // The inner lambda captures nothing and takes all it needs as parameters. Parameters
            // are copied into the coroutine's frame, while captures would sit in a temporary
            // lambda that is gone after the first wait. The two unnamed pointers are there just to
            // be held until the frame ends. The task is dropped, but a QCoro coroutine starts at
            // once and runs on without it; deleteLater() comes only after the disposal was
            // awaited.
            [](PlayerEngine *e, std::shared_ptr<MediaBackend>, std::shared_ptr<PlayerSettings>) -> QCoro::Task<void> {
                co_await e->dispose();
                e->deleteLater();
            }(e, backend, settings);
        });
        // Starts the disposal without waiting for it. The deleter calls dispose() again once the
        // last holder lets go, so PlayerEngine::dispose() has to accept a second call.
        releaseWithContainer(ref, engine, [](PlayerEngine &en) { en.dispose(); });
        e->ensureStarted(); // runs on its own
        return engine;
    });
    return p;
}

const Provider<VideoSlotRegistry> &videoSlotRegistryProvider()
{
    static const Provider<VideoSlotRegistry> p("videoSlotRegistryProvider", [](ProviderRef &ref) {
        auto registry = deletedLater(new VideoSlotRegistry);
        releaseWithContainer(ref, registry, [](VideoSlotRegistry &r) { r.dispose(); });
        return registry;
    });
    return p;
}

const Provider<ScreenWakeLock> &wakeLockProvider()
{
    static const Provider<ScreenWakeLock> p("wakeLockProvider", [](ProviderRef &) {
        // The conversion to the base pointer gives the lambda the provider's return type. Unlike
        // the objects from deletedLater, this one is destroyed directly by its last holder.
        return std::shared_ptr<ScreenWakeLock>(std::make_shared<DesktopScreenWakeLock>());
    });
    return p;
}

const Provider<PictureInPictureService> &pictureInPictureServiceProvider()
{
    static const Provider<PictureInPictureService> p(
        "pictureInPictureServiceProvider", [](ProviderRef &) { return deletedLater(new PictureInPictureService); });
    return p;
}

const Provider<SubtitleStyleState> &subtitleStyleProvider()
{
    static const Provider<SubtitleStyleState> p("subtitleStyleProvider",
                                                [](ProviderRef &) { return deletedLater(new SubtitleStyleState); });
    return p;
}

const Provider<MaxConnectionsLookup> &maxConnectionsLookupProvider()
{
    static const Provider<MaxConnectionsLookup> p("maxConnectionsLookupProvider", [](ProviderRef &) {
        // The placeholder is a real coroutine that ignores its argument and ends at once without a
        // value, so callers await it just as they would a working lookup.
        return std::make_shared<MaxConnectionsLookup>(
            [](qint64) -> QCoro::Task<std::optional<int>> { co_return std::nullopt; });
    });
    return p;
}

const Provider<PlaylistSecretsLookup> &playlistSecretsLookupProvider()
{
    static const Provider<PlaylistSecretsLookup> p("playlistSecretsLookupProvider", [](ProviderRef &) {
        return std::make_shared<PlaylistSecretsLookup>([](qint64) -> QCoro::Task<QStringList> { co_return {}; });
    });
    return p;
}

const Provider<StreamLoginLookup> &streamLoginLookupProvider()
{
    static const Provider<StreamLoginLookup> p("streamLoginLookupProvider", [](ProviderRef &) {
        return std::make_shared<StreamLoginLookup>(
            [](qint64) -> QCoro::Task<std::optional<StreamLogin>> { co_return std::nullopt; });
    });
    return p;
}

const Provider<PlayerPageOpener> &playerPageOpenerProvider()
{
    // The pointer is never null, only the opener in it is default-made, so the controller's
    // provider can dereference it without a test.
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
        // The three lookups and the page opener are dereferenced and handed over by value. A
        // replacement therefore has to be in place before this function runs; a controller that
        // already exists keeps what it was given.
        d.maxConnections = *ref.read(maxConnectionsLookupProvider());
        d.playlistSecrets = *ref.read(playlistSecretsLookupProvider());
        d.streamLogin = *ref.read(streamLoginLookupProvider());
        d.clock = ref.read(engineClockProvider());
        d.wakeLock = ref.read(wakeLockProvider());
        d.pictureInPicture = ref.read(pictureInPictureServiceProvider());
        d.history = ref.read(historyRecorderProvider());
        d.subtitleStyle = ref.read(subtitleStyleProvider());
        d.openPlayerPage = *ref.read(playerPageOpenerProvider());
        // The && stops early: the form factor is read only on Android, and an Android device of
        // another form factor gives false.
        d.androidPhone =
            currentPlatform() == DevicePlatform::android && *ref.read(formFactorProvider()) == FormFactor::phone;
        auto controller = deletedLater(new PlayerController(std::move(d)));
        releaseWithContainer(ref, controller, [](PlayerController &c) { c.dispose(); });
        return controller;
    });
    return p;
}

} // namespace torvel
