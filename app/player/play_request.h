#pragma once
// What a screen hands to the player controller: the media with the actions
// the player screen may run around it (next and previous item, channel
// steps, digit entry, last channel, the catch-up rebuild after a seek) and
// the pieces of the player page the opener draws.

#include "player/player_types.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace torvel {

// A hook's action; a failure, thrown at once or by the task later, is
// reported and never reaches the player.
using HookAction = std::function<QCoro::Task<void>()>;

struct HookItem {
    QString label;                   // shown on the button
    std::optional<QString> subtitle; // present only when not empty
    HookAction open;
};

// What an opener's piece of the player page may ask of the page.
struct PlayerScreenHandle {
    std::function<void()> closePanel;
    std::function<void()> restartHideTimer;
};

// A piece of the player page drawn by the opener: the module's QML file that
// draws it and the model it draws, which the file takes as its required
// `model` property. The page that shows the piece owns the model.
struct HookView {
    QUrl source;
    std::unique_ptr<QObject> model;
};
// Makes the piece for one showing of the player page. Copies of a builder
// are the same builder (the page keeps its piece while the hooks it shows
// are copied into a rebuilt request); builders made apart never are.
class HookViewBuilder {
public:
    using Make = std::function<HookView(const PlayerScreenHandle &handle)>;
    HookViewBuilder() = default;
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, HookViewBuilder> &&
             std::is_invocable_r_v<HookView, F &, const PlayerScreenHandle &>) HookViewBuilder(F make)
        : make_(std::make_shared<const Make>(std::move(make)))
    {}
    explicit operator bool() const { return make_ && *make_; }
    HookView operator()(const PlayerScreenHandle &handle) const { return (*make_)(handle); }
    bool operator==(const HookViewBuilder &) const = default;

private:
    std::shared_ptr<const Make> make_;
};

struct PlaybackHooks {
    std::function<QCoro::Task<void>(int step)> onChannelStep; // +1 next, -1 previous
    std::function<QCoro::Task<void>(int digit)> onDigit;      // 0..9
    HookAction onLastChannel;
    std::optional<HookItem> next;
    std::optional<HookItem> previous;
    // A new stream of the same programme starting near the target, or none.
    std::function<QCoro::Task<std::optional<PlayableMedia>>(PlayableMedia current, Duration target)> onSeekRebuild;
    // The information line under the title of the player controls (and on
    // the audio-only screen).
    HookViewBuilder controlsInfoBuilder;
    // A further item at the end of the controls' action row.
    HookViewBuilder auxiliaryBuilder;
    // The content of the channels side panel, which opens only with it.
    HookViewBuilder channelsPanelBuilder;
    // The content of the episodes side panel, which opens only with it; made
    // at each opening and let go at closing.
    HookViewBuilder episodesPanelBuilder;
    // A layer over the whole player page, beneath its side panel.
    HookViewBuilder overlayBuilder;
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
// The builder's piece; an empty piece without a builder, and after a failure,
// which is logged as a hook's failure under the name.
HookView buildHookView(const HookViewBuilder &builder, const PlayerScreenHandle &handle, const QString &name);

} // namespace torvel
