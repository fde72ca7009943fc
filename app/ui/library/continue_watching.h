#pragma once
// Continue watching's actions, shared by its screen and the home's continue
// row: starting an entry where it was left (a movie directly, an episode
// through an EpisodeLauncher of its series), hiding it from the list, the
// notices of a failed start and the tile's menu.
//
//   auto services = ContinueWatchingServices::of(container, l10n);
//   try { auto start = ContinueWatching::playEntry(services, entry); co_await start; }
//   catch (...) { auto notice = showPlaybackError(container, l10n(), std::current_exception(), remove); co_await
//   notice; }

#include "data/catalog_values.h"
#include "data/history_reads.h"
#include "frame/async/screen_scope.h"
#include "frame/provider_container.h"
#include "ui/library/episode_launcher.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class CatalogDatabase;
class DetailsRepository;
class PlayerController;
class XtreamClientPool;

// What starting an entry reads and opens through.
struct ContinueWatchingServices {
    std::shared_ptr<CatalogDatabase> reader;
    std::shared_ptr<DetailsRepository> details;
    std::shared_ptr<XtreamClientPool> pool;
    std::weak_ptr<PlayerController> player;
    EpisodeLauncherServices episodes;
    // The container's services; `l10n` gives the language of the player's
    // notices of a failed next or previous episode.
    static ContinueWatchingServices of(ProviderContainer &container, std::function<const AppLocalizations &()> l10n);
};

class ContinueWatching {
public:
    // Starts the entry full screen at its position (milliseconds; none or
    // negative is the start) and completes once the player has taken the
    // request. Raises RepoUnavailable notFound when the movie, its playlist,
    // the series key or the episode is gone, an ItemKeyFormatError for a
    // malformed key, and whatever the reads and the player raise.
    static QCoro::Task<void> playEntry(ContinueWatchingServices services, ContinueWatchingEntry entry);
};

// Starts the entry as playEntry does; a failure shows showPlaybackError's
// notice (with `remove`) unless `alive` has ended by then.
// The continue-watching screen and the home's continue row start through it.
QCoro::Task<void> playEntryOrShowError(ContinueWatchingServices services, ContinueWatchingEntry entry,
                                       ScreenScope::Token alive, ProviderContainer *container,
                                       std::function<const AppLocalizations &()> l10n, std::function<void()> remove);

// Opens the movie full screen at `start` with no hooks: its playlist is
// read (RepoUnavailable notFound when it is gone), its media built (with
// the extension of `info` when given), then, unless `alive` has ended by
// then, the player opens it. Raises what the read, the build and the
// player raise. The details page, the home hero and continue watching
// start movies through it.
QCoro::Task<void> playMovieFullScreen(std::shared_ptr<DetailsRepository> details,
                                      std::shared_ptr<XtreamClientPool> pool, std::weak_ptr<PlayerController> player,
                                      Movie movie, Micros start, std::optional<MovieInfo> info = std::nullopt,
                                      std::optional<ScreenScope::Token> alive = std::nullopt);

// Hides the entry from continue watching (the history row stays); whether it
// worked. A failure is logged, never raised.
QCoro::Task<bool> removeFromContinueWatching(std::shared_ptr<HistoryRepository> history, ContinueWatchingEntry entry);

// The notice of a failed start: a gone title (or a malformed key) as
// showNoLongerOfferedNotice with `remove`; a refused or missing login, the
// network and anything else as a 4 s snackbar in place of the one shown.
QCoro::Task<void> showPlaybackError(ProviderContainer &container, const AppLocalizations &l10n,
                                    std::exception_ptr failure, std::function<void()> remove = {});

// "This title is no longer offered": on a television with `remove` a dialog
// ("homeUnavailableDialog", Cancel focused first, Remove runs `remove`);
// elsewhere a snackbar that offers Remove and stays until acted on, or, with
// nothing to offer, goes after 4 s.
QCoro::Task<void> showNoLongerOfferedNotice(ProviderContainer &container, const AppLocalizations &l10n,
                                            std::function<void()> remove = {});

// The tile's menu: an options sheet with the one row "Remove from Continue
// watching", which closes the sheet and runs `remove`. Completes when the
// sheet closes.
QCoro::Task<void> showContinueWatchingMenu(ProviderContainer &container, const AppLocalizations &l10n,
                                           std::function<void()> remove);

} // namespace torvel
