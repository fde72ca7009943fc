/*
 * Gathers what the start-up screen loads from and where it goes afterwards. startupServicesFor
 * reads the router, the settings and two providers from the container and packs them into one
 * value. The loader asks the sources for playlists and the live generation, while the screen uses
 * the two callbacks to navigate and to look up the start location. That location is read from the
 * settings on each call, so a change made meanwhile counts.
 */
#include "ui/startup/start_screen.h"

#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"

namespace torvel {

QString startScreenLocation(StartScreen screen)
{
    // There is no default label, so compilers can warn about an enumerator without a case. Home,
    // and a value outside the enumeration, reach the return below.
    switch (screen) {
    case StartScreen::home: break;
    case StartScreen::live: return QStringLiteral("/live");
    case StartScreen::movies: return QStringLiteral("/movies");
    case StartScreen::series: return QStringLiteral("/series");
    case StartScreen::favorites: return QStringLiteral("/favorites");
    }
    return QStringLiteral("/home");
}

QString startScreenLocationNow(const SettingsStore &settings)
{
    return startScreenLocation(settings.read(settings::startScreen));
}

namespace {

class StoreStartupSources : public StartupSources {
public:
    StoreStartupSources(CatalogDatabase &db, std::shared_ptr<SyncTrigger> trigger)
        : playlists_(db), sections_(db), trigger_(std::move(trigger))
    {}

    QCoro::Task<QList<StartupPlaylist>> listPlaylists() override
    {
        QList<StartupPlaylist> out;
        for (const Playlist &p : co_await playlists_.listPlaylists())
            out << StartupPlaylist{p.id, p.isActive};
        co_return out;
    }
    QCoro::Task<qint64> liveGeneration(qint64 playlistId) override
    {
        const SectionState state = co_await sections_.readSectionState(playlistId, Section::live);
        co_return state.cur;
    }
    // Only passes the request on; nothing here waits for the sync to finish.
    void requestSync(qint64 playlistId) override { trigger_->requestSync(playlistId); }

private:
    PlaylistsDao playlists_;
    SectionsDao sections_;
    std::shared_ptr<SyncTrigger> trigger_;
};

} // namespace

const Provider<StartupSources> &startupSourcesProvider()
{
    // The static makes every call return the same provider object; the lambda runs only when a
    // container needs the value.
    static const Provider<StartupSources> p("startupSourcesProvider", [](ProviderRef &ref) {
        return std::make_shared<StoreStartupSources>(*ref.read(catalogDatabaseProvider()),
                                                     ref.read(syncTriggerProvider()));
    });
    return p;
}

const Provider<NetworkCheck> &startupNetworkCheckProvider()
{
    static const Provider<NetworkCheck> p("startupNetworkCheckProvider", [](ProviderRef &) {
        return std::make_shared<NetworkCheck>([] { return hasNetworkConnection(); });
    });
    return p;
}

StartupServices startupServicesFor(ProviderContainer &container)
{
    auto router = container.read(appRouterProvider());
    auto settings = container.read(settingsStoreProvider());
    // The navigation callback holds the router weakly, so stored services do not keep it alive,
    // and a call after its end does nothing. The settings store is captured as a shared_ptr
    // instead, so startLocation can read it for as long as the callback exists.
    std::weak_ptr<AppRouter> weakRouter = router;
    return {.sources = container.read(startupSourcesProvider()),
            .network = *container.read(startupNetworkCheckProvider()),
            .networkLimit = StartupLoader::kNetworkLimit,
            .go =
                [weakRouter](const QString &location) {
                    if (auto r = weakRouter.lock())
                        goToLocation(*r, location);
                },
            .startLocation = [settings] { return startScreenLocationNow(*settings); }};
}

} // namespace torvel
