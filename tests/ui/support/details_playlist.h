#pragma once
// The details pages' window tests: an Xtream playlist of the fake provider
// with its password in the fake secure store, made active, SQL run against
// the harness's catalog file, a JSON reply of the provider, and the newest
// request the player opened.

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "player/player_controller.h"
#include "player/player_providers.h"
#include "sources/playlists_dao.h"

#include "support/fake_credentials.h"
#include "support/fake_provider.h"
#include "support/run_task.h"
#include "support/ui_harness.h"

#include <chrono>

namespace torvel::test {

inline qint64 addDetailsPlaylist(UiHarness &ui, FakeProvider &provider, FakeSecureStorage &secure)
{
    Playlist playlist;
    playlist.uid = QStringLiteral("uid-%1").arg(qintptr(&provider));
    playlist.kind = PlaylistKind::xtream;
    playlist.name = QStringLiteral("Panel");
    playlist.baseUrl = provider.baseUrl();
    playlist.username = QStringLiteral("tester");
    PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
    const qint64 id = runTask(playlists.insertPlaylist(playlist));
    playlist.id = id;
    secure.entries[passwordKeyOf(playlist)] = QStringLiteral("secret");
    return id;
}

inline void activateDetailsPlaylist(UiHarness &ui, qint64 id)
{
    PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
    runTask(playlists.setActivePlaylist(id));
}

// Runs `sql` with "$P" standing for the playlist id.
inline void execDetailsSql(UiHarness &ui, QString sql, qint64 playlistId)
{
    runTask(ui.container().read(catalogDatabaseProvider())->execute(sql.replace("$P", QString::number(playlistId))));
}

inline TestResponse detailsJsonResponse(const FakeJson &json, std::chrono::milliseconds delay = {})
{
    TestResponse r;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = QByteArray::fromStdString(json.dump());
    r.delay = delay;
    return r;
}

// The newest request the harness's player opened. A window without a player
// page has the player stop an opened item again after two frames; the
// request is kept from the moment it was opened.
class PlayerOpens {
public:
    explicit PlayerOpens(UiHarness &ui)
    {
        const std::shared_ptr<PlayerController> player = ui.container().read(playerControllerProvider());
        QObject::connect(player.get(), &PlayerController::snapshotChanged, &watch_,
                         [this, weak = std::weak_ptr<PlayerController>(player)] {
                             if (const auto p = weak.lock(); p && p->currentRequest())
                                 last_ = p->currentRequest();
                         });
    }
    const PlayRequestPtr &last() const { return last_; }

private:
    PlayRequestPtr last_;
    QObject watch_;
};

} // namespace torvel::test
