/*
 * Returns a callable that holds the player and router weakly and, when run, starts a coroutine
 * that stops playback, leaves the player page and last pushes the programme list, if a location
 * was worked out beforehand.
 */
#include "ui/live/replay_back.h"

#include "player/player_controller.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"

#include <QPointer>

#include <algorithm>
#include <optional>

namespace torvel {

namespace {

QCoro::Task<void> backToReplayList(std::weak_ptr<PlayerController> player, QPointer<AppRouter> router,
                                   std::optional<QString> location)
{
    if (const auto p = player.lock())
        co_await p->stop();
    // Locked anew because the first reference ended with its if statement, so the player may be
    // gone by now.
    if (const auto p = player.lock())
        co_await p->leavePlayerPage();
    if (location && router)
        router->pushLocation(*location);
}

} // namespace

HookAction backToReplayListAction(const std::shared_ptr<PlayerController> &player, AppRouter *router,
                                  const ItemKey &channel, int dayOffset, bool listBelow)
{
    std::optional<QString> location;
    // Without a location the coroutine pushes nothing; a day offset of 12 becomes 7.
    if (!listBelow)
        location = channelProgrammeLocation(channel, std::clamp(dayOffset, -7, 7));
    return [player = std::weak_ptr<PlayerController>(player), router = QPointer<AppRouter>(router), location] {
        return backToReplayList(player, router, location);
    };
}

} // namespace torvel
