#pragma once
// What a screen hands to the player controller: the media with the actions
// the player screen may run around it (next and previous item, channel
// steps, digit entry, last channel, the catch-up rebuild after a seek).

#include "player/player_types.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace torvel {

// A hook's action; a failure, thrown at once or by the task later, is
// reported and never reaches the player.
using HookAction = std::function<QCoro::Task<void>()>;

struct HookItem {
    QString label;                   // shown on the button
    std::optional<QString> subtitle; // present only when not empty
    HookAction open;
};

struct PlaybackHooks {
    std::function<QCoro::Task<void>(int step)> onChannelStep; // +1 next, -1 previous
    std::function<QCoro::Task<void>(int digit)> onDigit;      // 0..9
    HookAction onLastChannel;
    std::optional<HookItem> next;
    std::optional<HookItem> previous;
    // A new stream of the same programme starting near the target, or none.
    std::function<QCoro::Task<std::optional<PlayableMedia>>(PlayableMedia current, Duration target)> onSeekRebuild;
};

// One request to play; the controller tells requests apart by identity, so
// new hooks or a rebuilt stream make a new request object.
struct PlayRequest {
    PlayableMedia media;
    PlaybackHooks hooks;
    // The request plays the same stream as `other` (address, headers and
    // catch-up window alike).
    bool sameMedia(const PlayableMedia &other) const { return sameStream(media, other); }
};
using PlayRequestPtr = std::shared_ptr<const PlayRequest>;

inline PlayRequestPtr makePlayRequest(PlayableMedia media, PlaybackHooks hooks = {})
{
    return std::make_shared<const PlayRequest>(PlayRequest{std::move(media), std::move(hooks)});
}

// Runs the hook without waiting for it. A failure is logged once, redacted,
// as "in PlaybackHooks." followed by the name and the error.
void callPlaybackHook(const HookAction &hook, const QString &name);
// Logs a hook's failure that way.
void reportPlaybackHookFailure(const QString &name, std::exception_ptr failure);

} // namespace torvel
