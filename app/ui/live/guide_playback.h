#pragma once
// How the guide screens turn a programme into playback: the channel live,
// the replay of a past programme through its catch-up archive, the way back
// to the list of replays, and bringing an open player page back on top.
// Whether a programme is on air and why it cannot be replayed are the
// guide's own rules (programmeTimingAt, replayIssueOf).

#include "data/catalog_values.h"
#include "frame/clock.h"
#include "frame/provider_container.h"
#include "guide/replay_session.h"
#include "player/play_request.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class AppRouter;
class CatalogDatabase;
class LivePlayer;
class SettingsStore;
class XtreamClientPool;

// The replay source of a channel: its playlist, the playlist's Xtream
// stream addresses when it is an Xtream login whose client can be had, and
// the two catch-up settings.
class ReplaySourceFactory {
public:
    ReplaySourceFactory(std::shared_ptr<CatalogDatabase> db, std::shared_ptr<XtreamClientPool> pool,
                        std::shared_ptr<SettingsStore> settings);

    // None without a stored playlist. A client that cannot be had leaves the
    // Xtream addresses out; it fails nothing.
    QCoro::Task<std::optional<ReplaySource>> forChannel(Channel channel);

private:
    std::shared_ptr<CatalogDatabase> db_;
    std::shared_ptr<XtreamClientPool> pool_;
    std::shared_ptr<SettingsStore> settings_;
};

const Provider<ReplaySourceFactory> &replaySourceFactoryProvider();

// The way back a replay's hooks are given: the channel, the programme's day
// (whole days from today) and whether the channel's programme list stays
// beneath the player page.
using ReplayBackMaker = std::function<HookAction(const ItemKey &channel, int dayOffset, bool listBelow)>;

// Made for one activation of a guide screen.
class ReplayLauncher {
public:
    ReplayLauncher(std::shared_ptr<ReplaySourceFactory> sources, std::shared_ptr<LivePlayer> player,
                   ReplayBackMaker back, TimeSource now);

    // The channel live and full screen, with no next, previous, digit or
    // last-channel actions; the open's result is the player's to show.
    QCoro::Task<void> playLive(Channel channel);
    // The programme from its beginning, full screen; the reason it cannot be
    // replayed otherwise (taken once, at the call).
    QCoro::Task<std::optional<ReplayIssue>> startReplay(Channel channel, Programme programme, bool listBelow,
                                                        bool clock24h);

private:
    std::shared_ptr<ReplaySourceFactory> sources_;
    std::shared_ptr<LivePlayer> player_;
    ReplayBackMaker back_;
    TimeSource now_;
};

// A launcher over the container's player, router and corrected clock.
ReplayLauncher makeReplayLauncher(ProviderContainer &container);

// Pops the pages above an open player page, at most 64, stopping at
// "/player" or when nothing can pop; nothing without an open player page.
// True when a page was popped.
bool popToPlayer(const LivePlayer &player, AppRouter &router);

} // namespace torvel
