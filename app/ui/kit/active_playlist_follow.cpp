/*
 * Runs one handler for both signals of the active playlist id and once by hand, so the page also
 * gets an id that was known before it began to follow.
 */
#include "ui/kit/active_playlist_follow.h"

#include "frame/log.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "ui/kit/ui_services.h"

namespace torvel {

std::shared_ptr<ActivePlaylistId> followActivePlaylist(QObject *owner, ScreenScope &scope, const char *what,
                                                       std::function<void(std::optional<qint64>)> apply)
{
    ProviderContainer *container = UiServices::containerOf(owner);
    if (!container) {
        logLine(QStringLiteral("ui: the %1 has no container").arg(QLatin1String(what)));
        return nullptr;
    }
    std::shared_ptr<ActivePlaylistId> active = container->read(activePlaylistIdProvider());
    // Holding the id object weakly keeps these connections from prolonging its life.
    auto follow = [alive = scope.token(), weak = std::weak_ptr<ActivePlaylistId>(active), apply = std::move(apply)] {
        const auto a = weak.lock();
        if (alive.alive() && a && a->known())
            apply(a->value());
    };
    scope.own(QObject::connect(active.get(), &ActivePlaylistId::idChanged, owner, follow));
    scope.own(QObject::connect(active.get(), &ActivePlaylistId::knownChanged, owner, follow));
    // The signals tell only of later changes, so `apply` can already run here, before the caller
    // has the returned pointer.
    follow();
    return active;
}

} // namespace torvel
