/*
 * Wires the catalog database into the container and builds the credential store and the guide
 * source query on top of it. Both read the database through its provider, so an override of that
 * provider reaches them too. Each getter returns a function-local static, made at the first call
 * and shared by later ones.
 */
#include "data/database_providers.h"

#include "data/catalog_database.h"
#include "data/credential_store_fallback_dao.h"
#include "data/epg_dao.h"
#include "frame/credential_store.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"

namespace torvel {

const Provider<CatalogDatabase> &catalogDatabaseProvider()
{
    static const Provider<CatalogDatabase> p("catalogDatabaseProvider", [](ProviderRef &ref) {
        std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open();
        // The callback owns a share of the database, so the object still exists when disposal
        // closes it.
        ref.onDispose([db] { db->close(); });
        return db;
    });
    return p;
}

const Provider<CredentialStore> &credentialStoreProvider()
{
    static const Provider<CredentialStore> p("credentialStoreProvider", [](ProviderRef &ref) {
        auto db = ref.read(catalogDatabaseProvider());
        auto settings = ref.read(settingsStoreProvider());
        // The store keeps references: hold the database and the settings as
        // long as it lives.
        auto fallback = std::shared_ptr<CredentialFallbackDao>(new CredentialFallbackDao(*db),
                                                               [db](CredentialFallbackDao *d) { delete d; });
        auto *store = new CredentialStore(createPlatformSecureStorage(), fallback, *settings);
        store->load(); // runs on; the store's later operations wait for it
        return std::shared_ptr<CredentialStore>(store, [settings](CredentialStore *s) { delete s; });
    });
    return p;
}

namespace {

// The pointer is taken by value and so lives in the coroutine's frame: the database outlasts the
// DAO and the suspended query even if the caller drops its own share.
QCoro::Task<std::vector<EpgSourceState>> listGuideSources(std::shared_ptr<CatalogDatabase> db)
{
    EpgDao dao(*db);
    auto sources = co_await dao.listSources();
    co_return sources;
}

} // namespace

const Provider<GuideSourcesQuery> &guideSourcesProvider()
{
    static const Provider<GuideSourcesQuery> p("guideSourcesProvider", [](ProviderRef &ref) {
        auto db = ref.read(catalogDatabaseProvider());
        return std::make_shared<GuideSourcesQuery>([db] { return listGuideSources(db); });
    });
    return p;
}

} // namespace torvel
