/*
 * Builds the read-side object graph on demand: the writer database yields a reader connection, and
 * the repositories are constructed over one or both of them. Since the repositories take plain
 * references, ownership travels beside them in shared pointers captured by their deleters. Each
 * accessor hands out one function-local static provider, created at its first call, so its address
 * stays the same as a key.
 */
#include "data/read_providers.h"

#include "data/catalog_reads.h"
#include "data/category_preferences.h"
#include "data/database_providers.h"
#include "data/history_reads.h"
#include "frame/app_clock.h"
#include "frame/settings/settings_providers.h"

namespace torvel {

namespace {
// A repository that keeps the databases and the clock it uses alive.
template <typename T, typename... Held>
std::shared_ptr<T> holding(T *object, Held... held)
{
    // The deleter's captures do the work: the held pointers live in the control block, so what the
    // object refers to outlives its destructor.
    return std::shared_ptr<T>(object, [held...](T *o) { delete o; });
}

TimeSource clockOf(const std::shared_ptr<AppClockSource> &clock)
{
    // Captures the shared pointer by value, so the clock lives as long as any copy of the time
    // source.
    return [clock] { return clock->now(); };
}
} // namespace

const Provider<CatalogDatabase> &catalogReaderProvider()
{
    static const Provider<CatalogDatabase> p("catalogReaderProvider", [](ProviderRef &ref) {
        auto writer = ref.read(catalogDatabaseProvider());
        std::shared_ptr<CatalogDatabase> reader = openCatalogReader(*writer);
        // Closing follows disposal, not the last pointer: a repository still held elsewhere keeps
        // the reader object, but a closed one.
        ref.onDispose([reader] { reader->close(); });
        return reader;
    });
    return p;
}

const Provider<CatalogRepository> &catalogRepositoryProvider()
{
    static const Provider<CatalogRepository> p("catalogRepositoryProvider", [](ProviderRef &ref) {
        auto reader = ref.read(catalogReaderProvider());
        return holding(new CatalogRepository(*reader), reader);
    });
    return p;
}

const Provider<FavoritesRepository> &favoritesRepositoryProvider()
{
    static const Provider<FavoritesRepository> p("favoritesRepositoryProvider", [](ProviderRef &ref) {
        auto writer = ref.read(catalogDatabaseProvider());
        auto reader = ref.read(catalogReaderProvider());
        auto clock = ref.read(appClockProvider());
        // The clock is absent from the held pointers because the time source already owns it.
        return holding(new FavoritesRepository(*writer, *reader, clockOf(clock)), writer, reader);
    });
    return p;
}

const Provider<HistoryRepository> &historyRepositoryProvider()
{
    static const Provider<HistoryRepository> p("historyRepositoryProvider", [](ProviderRef &ref) {
        auto writer = ref.read(catalogDatabaseProvider());
        auto reader = ref.read(catalogReaderProvider());
        auto clock = ref.read(appClockProvider());
        return holding(new HistoryRepository(*writer, *reader, clockOf(clock)), writer, reader);
    });
    return p;
}

const Provider<HistoryRecorder> &historyRecorderProvider()
{
    static const Provider<HistoryRecorder> p("historyRecorderProvider", [](ProviderRef &ref) {
        // The repository of the moment, read at each call.
        std::weak_ptr<HistoryRepository> repo = ref.read(historyRepositoryProvider());
        // The weak pointer keeps the recorder from prolonging the repository's life; lock() gives
        // null once that repository is destroyed.
        return std::make_shared<HistoryRecorder>([repo] { return repo.lock(); });
    });
    return p;
}

const Provider<CategoryPreferences> &categoryPrefsProvider()
{
    static const Provider<CategoryPreferences> p("categoryPrefsProvider", [](ProviderRef &ref) {
        auto db = ref.read(catalogDatabaseProvider());
        auto settings = ref.read(settingsStoreProvider());
        return holding(new CategoryPreferences(*db, *settings), db, settings);
    });
    return p;
}

} // namespace torvel
