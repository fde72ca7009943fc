#pragma once
// The way back from a replay to the channel's list of programmes: the back
// action a replay's opener gives its hooks ("Back to replay list").

#include "data/catalog_values.h"
#include "player/play_request.h"

#include <memory>

namespace torvel {

class AppRouter;
class PlayerController;

// Stops playback, lets the player page go and then, unless the channel's
// programme list stayed beneath the player page (`listBelow`), opens that
// list at the programme's day (`dayOffset` whole days from today, kept to a
// week either way). Neither the player nor the router is kept alive by it.
HookAction backToReplayListAction(const std::shared_ptr<PlayerController> &player, AppRouter *router,
                                  const ItemKey &channel, int dayOffset, bool listBelow);

} // namespace torvel
