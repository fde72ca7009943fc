#include "sources/playlist_providers.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "sources/playlists_dao.h"

namespace torvel {

const Provider<ActivePlaylistId> &activePlaylistIdProvider()
{
    static const Provider<ActivePlaylistId> p("activePlaylistId", [](ProviderRef &ref) {
        auto db = ref.read(catalogDatabaseProvider());
        // The follower keeps the database alive as long as it lives.
        return std::shared_ptr<ActivePlaylistId>(new ActivePlaylistId(*db), [db](ActivePlaylistId *a) { delete a; });
    });
    return p;
}

} // namespace torvel
