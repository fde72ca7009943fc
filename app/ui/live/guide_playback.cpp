/*
 * Starts live and catch-up playback from the guide and leads back to a player that is already
 * open. For a replay, ReplayLauncher checks the programme against the clock, has
 * ReplaySourceFactory read the playlist and, where there are any, the Xtream URLs, then builds the
 * address and opens the player with hooks. A step that cannot go on ends the replay with a
 * ReplayIssue. makeReplayLauncher takes the parts from the provider container, while popToPlayer
 * works on the routes alone and starts nothing.
 */
#include "ui/live/guide_playback.h"

#include "data/database_providers.h"
#include "frame/app_clock.h"
#include "frame/log.h"
#include "frame/settings/settings_providers.h"
#include "player/player_providers.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client.h"
#include "sources/xtream_client_pool.h"
#include "ui/live/live_providers.h"
#include "ui/live/live_sources.h"
#include "ui/live/live_tv_controller.h"
#include "ui/live/replay_back.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"

namespace torvel {

namespace {

// Bounds the loop in popToPlayer, which would otherwise rely on each pop changing the router's
// state.
constexpr int kMostPopsToPlayer = 64;

// Empty for a playlist of another kind, without a pool or client, and after an exception;
// forChannel still builds a source in these cases.
QCoro::Task<std::optional<XtreamUrls>> xtreamUrlsOf(std::shared_ptr<XtreamClientPool> pool, Playlist playlist)
{
    if (playlist.kind != PlaylistKind::xtream || !pool)
        co_return std::nullopt;
    try {
        // The call and the await both stand inside the try, so a failure in either is logged and
        // ends as an empty result.
        auto task = pool->clientFor(playlist);
        const std::shared_ptr<XtreamClient> client = co_await std::move(task);
        if (!client)
            co_return std::nullopt;
        co_return client->urls();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[guide] no Xtream client for a replay: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace

ReplaySourceFactory::ReplaySourceFactory(std::shared_ptr<CatalogDatabase> db, std::shared_ptr<XtreamClientPool> pool,
                                         std::shared_ptr<SettingsStore> settings)
    : db_(std::move(db)), pool_(std::move(pool)), settings_(std::move(settings))
{}

QCoro::Task<std::optional<ReplaySource>> ReplaySourceFactory::forChannel(Channel channel)
{
    auto read = PlaylistsDao(*db_).getPlaylist(channel->playlistId);
    const std::optional<Playlist> playlist = co_await std::move(read);
    if (!playlist)
        co_return std::nullopt;
    auto urls = xtreamUrlsOf(pool_, *playlist);
    std::optional<XtreamUrls> xtream = co_await std::move(urls);
    ReplaySource source = makeReplaySource(std::move(channel), *playlist, std::move(xtream), *settings_);
    co_return source;
}

const Provider<ReplaySourceFactory> &replaySourceFactoryProvider()
{
    static const Provider<ReplaySourceFactory> p("replaySourceFactoryProvider", [](ProviderRef &ref) {
        return std::make_shared<ReplaySourceFactory>(ref.read(catalogDatabaseProvider()),
                                                     ref.read(xtreamClientPoolProvider()),
                                                     ref.read(settingsStoreProvider()));
    });
    return p;
}

ReplayLauncher::ReplayLauncher(std::shared_ptr<ReplaySourceFactory> sources, std::shared_ptr<LivePlayer> player,
                               ReplayBackMaker back, TimeSource now)
    : sources_(std::move(sources)), player_(std::move(player)), back_(std::move(back)), now_(std::move(now))
{}

QCoro::Task<void> ReplayLauncher::playLive(Channel channel)
{
    // The local copy keeps the player alive while this coroutine waits, even if the launcher goes.
    const std::shared_ptr<LivePlayer> player = player_;
    auto open = player->open(makePlayRequest(playableMediaForChannel(channel)), PlayerPresentation::fullScreen);
    co_await std::move(open);
}

QCoro::Task<std::optional<ReplayIssue>> ReplayLauncher::startReplay(Channel channel, Programme programme,
                                                                    bool listBelow, bool clock24h)
{
    // Read once, so the check, the address and the day offset agree on the time even if the reads
    // between them pass midnight.
    const UtcTime now = now_();
    // Comes before any read, so a programme that cannot be replayed costs no database or client
    // work.
    if (const std::optional<ReplayIssue> issue = replayIssueOf(channel, programme, now))
        co_return issue;
    const std::shared_ptr<ReplaySourceFactory> sources = sources_;
    const std::shared_ptr<LivePlayer> player = player_;
    auto made = sources->forChannel(channel);
    std::optional<ReplaySource> source = co_await std::move(made);
    if (!source)
        co_return ReplayIssue::unavailable;
    const std::optional<ReplayUrl> url = source->replayUrlAt(now, programme, programme->startUtc);
    if (!url)
        co_return ReplayIssue::unavailable;
    const int dayOffset = calendarDaysBetween(programme->startUtc, now);
    const PlayableMedia media = buildReplayRequest(*source, programme, *url);
    // The source is moved from here, so the media above must be built first; the hooks then share
    // this one constant copy.
    const auto shared = std::make_shared<const ReplaySource>(std::move(*source));
    HookAction back = back_ ? back_(channel->key, dayOffset, listBelow) : HookAction{};
    PlaybackHooks hooks = replayPlaybackHooks(now_, shared, clock24h, std::move(back), programme);
    auto open = player->open(makePlayRequest(media, std::move(hooks)), PlayerPresentation::fullScreen);
    co_await std::move(open);
    // Empty means no issue: the player's open has completed.
    co_return std::nullopt;
}

ReplayLauncher makeReplayLauncher(ProviderContainer &container)
{
    const std::shared_ptr<PlayerController> controller = container.read(playerControllerProvider());
    // Held weakly so that the launcher does not prolong the router's life.
    const std::weak_ptr<AppRouter> router = container.read(appRouterProvider());
    ReplayBackMaker back = [controller, router](const ItemKey &channel, int dayOffset, bool listBelow) {
        // The temporary from lock() holds the router until the call returns; the pointer is null
        // once the router is gone.
        return backToReplayListAction(controller, router.lock().get(), channel, dayOffset, listBelow);
    };
    const std::shared_ptr<AppClockSource> clock = container.read(appClockProvider());
    return ReplayLauncher(container.read(replaySourceFactoryProvider()), container.read(livePlayerProvider()),
                          std::move(back), [clock] { return clock->now(); });
}

bool popToPlayer(const LivePlayer &player, AppRouter &router)
{
    // Without an open player screen there is nothing to return to, so no route is closed.
    if (!player.screenOpen())
        return false;
    bool popped = false;
    for (int i = 0; i < kMostPopsToPlayer; ++i) {
        // Tested before each pop: with two screens above the player, two pops are made and the
        // third round stops at its route.
        if (!router.canPop() || router.location() == QLatin1String("/player"))
            break;
        router.pop();
        popped = true;
    }
    // True tells that at least one route was closed; it is false when the player was already in
    // front.
    return popped;
}

} // namespace torvel
