/*
 * Makes the three guide-read objects available through the provider container. Each function hands
 * out one static Provider whose factory reads the shared dependencies from the container and
 * constructs the object through keepingDependencies, so that the references it stores stay valid.
 * The two that can ask an Xtream provider also receive the client pool, and the focused reader is
 * disposed along with the container.
 */
#include "guide/guide_read_providers.h"

#include "data/read_providers.h"
#include "frame/app_clock.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "frame/timer_clock.h"
#include "guide/focused_now_next.h"
#include "guide/programme_days.h"
#include "guide/programme_reads.h"
#include "sources/xtream_client_pool.h"

namespace torvel {

namespace {

// The objects hold the reader client and the store by reference: the
// deleter keeps both alive as long as they are.
template <typename T, typename Make>
std::shared_ptr<T> keepingDependencies(ProviderRef &ref, Make make)
{
    std::shared_ptr<CatalogDatabase> db = ref.read(catalogReaderProvider());
    std::shared_ptr<SettingsStore> settings = ref.read(settingsStoreProvider());
    std::shared_ptr<AppClockSource> clock = ref.read(appClockProvider());
    // The TimeSource owns the clock through its captured shared pointer, so the clock needs no
    // place in the deleter below.
    T *made = make(*db, *settings, TimeSource([clock] { return clock->now(); }));
    // The deleter's copies of db and settings are released only after delete has run, so the
    // destructor of T may still use both references.
    return std::shared_ptr<T>(made, [db, settings](T *p) { delete p; });
}

} // namespace

const Provider<NowNextOverlayLoader> &nowNextOverlayLoaderProvider()
{
    static const Provider<NowNextOverlayLoader> p("nowNextOverlayLoader", [](ProviderRef &ref) {
        return keepingDependencies<NowNextOverlayLoader>(ref,
                                                         [](CatalogDatabase &db, SettingsStore &s, TimeSource now) {
                                                             return new NowNextOverlayLoader(db, s, std::move(now));
                                                         });
    });
    return p;
}

const Provider<FocusedNowNextReader> &focusedNowNextReaderProvider()
{
    static const Provider<FocusedNowNextReader> p("focusedNowNextReader", [](ProviderRef &ref) {
        std::shared_ptr<XtreamClientPool> pool = ref.read(xtreamClientPoolProvider());
        auto reader = keepingDependencies<FocusedNowNextReader>(
            ref, [pool](CatalogDatabase &db, SettingsStore &s, TimeSource now) {
                return new FocusedNowNextReader(db, pool, s, std::move(now), systemTimerClock());
            });
        // A weak pointer keeps this callback from prolonging the reader's life. If someone still
        // holds the reader when the container goes, dispose makes it refuse later reads; if it is
        // already gone, nothing is left to do.
        ref.onDispose([weak = std::weak_ptr<FocusedNowNextReader>(reader)] {
            if (auto alive = weak.lock())
                alive->dispose();
        });
        return reader;
    });
    return p;
}

const Provider<ProgrammeDayService> &programmeDayServiceProvider()
{
    static const Provider<ProgrammeDayService> p("programmeDayService", [](ProviderRef &ref) {
        std::shared_ptr<XtreamClientPool> pool = ref.read(xtreamClientPoolProvider());
        return keepingDependencies<ProgrammeDayService>(ref,
                                                        [pool](CatalogDatabase &db, SettingsStore &s, TimeSource now) {
                                                            return new ProgrammeDayService(db, pool, s, std::move(now));
                                                        });
    });
    return p;
}

} // namespace torvel
