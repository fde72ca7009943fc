/*
 * Resumes an entry of the continue watching list and tells the user when that fails. A movie is
 * looked up again in the catalog and an episode in its series' details, so playback starts from
 * current data and not from the stored entry alone. Every obstacle on the way is thrown as an
 * exception; playEntryOrShowError catches it and picks between a notice that the title is gone,
 * which can offer removal, and a short failure text. The coroutines that start playback take their
 * services and entry by value, because these must outlive each suspension.
 */
#include "ui/library/continue_watching.h"

#include "data/catalog_reads.h"
#include "data/item_key.h"
#include "data/read_providers.h"
#include "data/repo_unavailable.h"
#include "frame/device_profile.h"
#include "frame/log.h"
#include "player/player_providers.h"
#include "sources/details_repository.h"
#include "sources/xtream_client_pool.h"
#include "ui/kit/dialog_service.h"
#include "ui/library/continue_watching_rules.h"
#include "ui/library/continue_watching_texts.h"

namespace torvel {

namespace {

// A start that found nothing to play.
bool isGoneFailure(std::exception_ptr failure)
{
    // Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be
    // null, which std::rethrow_exception does not allow.
    try {
        std::rethrow_exception(failure);
    } catch (const ItemKeyFormatError &) {
        // An item key that cannot be parsed can never match an item, so it counts as gone just
        // like notFound.
        return true;
    } catch (const RepoUnavailable &e) {
        return e.kind() == RepoErrorKind::notFound;
    } catch (...) {
        return false;
    }
}

ContinueWatchingText startFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const RepoUnavailable &e) {
        switch (e.kind()) {
        case RepoErrorKind::authBlocked:
        case RepoErrorKind::credentialsMissing: return ContinueWatchingText::startSignIn;
        case RepoErrorKind::network: return ContinueWatchingText::startNetwork;
        // showPlaybackError handles notFound before asking for this text, so in that path only
        // panel reaches the general wording here.
        case RepoErrorKind::notFound:
        case RepoErrorKind::panel: break;
        }
    } catch (...) {}
    // Exceptions other than RepoUnavailable, such as the runtime_error for a vanished player, end
    // here too.
    return ContinueWatchingText::startOther;
}

Micros resumeOf(const ContinueWatchingEntry &entry)
{
    // Milliseconds become microseconds: 90,500 gives 90,500,000. A missing or negative position
    // starts from the beginning.
    return Micros(std::max<qint64>(entry.positionMs.value_or(0), 0) * 1000);
}

QCoro::Task<void> playContinueMovie(ContinueWatchingServices services, ContinueWatchingEntry entry)
{
    const ItemKey key = parseItemKey(entry.itemKey);
    // The reader is passed by reference; `services` lives in this coroutine's frame and keeps it
    // in place during the wait.
    auto movieRead = loadCurrentMovie(*services.reader, entry.playlistId, key);
    const std::optional<Movie> movie = co_await movieRead;
    if (!movie)
        throw RepoUnavailable(RepoErrorKind::notFound);
    auto start = playMovieFullScreen(services.details, services.pool, services.player, *movie, resumeOf(entry));
    co_await start;
}

QCoro::Task<void> playContinueEpisode(ContinueWatchingServices services, ContinueWatchingEntry entry)
{
    // The series key is the only way to the episode here, so an entry without one is reported as
    // gone.
    if (!entry.seriesKey)
        throw RepoUnavailable(RepoErrorKind::notFound);
    const ItemKey seriesKey = parseItemKey(*entry.seriesKey);
    auto load = services.details->seriesInfo(entry.playlistId, seriesKey);
    const SeriesDetails details = co_await load;
    std::optional<Episode> episode;
    for (const Episode &e : details.episodes) {
        // The stored key is text, so the comparison uses the text form of each episode's key; the
        // first match wins.
        if (e->key.toString() == entry.itemKey) {
            episode = e;
            break;
        }
    }
    if (!episode)
        throw RepoUnavailable(RepoErrorKind::notFound);
    // A blank series name counts as missing, and the title is then derived from the entry's own
    // history name.
    std::optional<QString> fallback;
    if (entry.seriesName && !entry.seriesName->trimmed().isEmpty())
        fallback = entry.seriesName;
    else
        fallback = seriesTitleFromHistoryName(entry.name);
    // Set before the launcher is created, so that it plays on the same player as a movie would.
    services.episodes.controller = services.player;
    const auto launcher = EpisodeLauncher::create({.episodes = details.episodes,
                                                   .playlistId = entry.playlistId,
                                                   .series = details.series,
                                                   .seriesKey = seriesKey,
                                                   .fallbackTitle = fallback},
                                                  services.episodes);
    // The launcher is held by this frame until play has finished.
    auto play = launcher->play(*episode, resumeOf(entry), PlayerPresentation::fullScreen);
    co_await play;
}

} // namespace

ContinueWatchingServices ContinueWatchingServices::of(ProviderContainer &container,
                                                      std::function<const AppLocalizations &()> l10n)
{
    // Read once and handed to both the movie path and the episode launcher, so the two share one
    // player.
    std::shared_ptr<PlayerController> player = container.read(playerControllerProvider());
    return {.reader = container.read(catalogReaderProvider()),
            .details = container.read(detailsRepositoryProvider()),
            .pool = container.read(xtreamClientPoolProvider()),
            .player = player,
            .episodes = episodeLauncherServices(container, player, std::move(l10n))};
}

QCoro::Task<void> ContinueWatching::playEntry(ContinueWatchingServices services, ContinueWatchingEntry entry)
{
    // Every type other than episode takes the movie path. Moving is fine, as neither argument is
    // used again here.
    if (entry.type == MediaKind::episode) {
        auto start = playContinueEpisode(std::move(services), std::move(entry));
        co_await start;
    } else {
        auto start = playContinueMovie(std::move(services), std::move(entry));
        co_await start;
    }
}

QCoro::Task<void> playMovieFullScreen(std::shared_ptr<DetailsRepository> details,
                                      std::shared_ptr<XtreamClientPool> pool, std::weak_ptr<PlayerController> player,
                                      Movie movie, Micros start, std::optional<MovieInfo> info,
                                      std::optional<ScreenScope::Token> alive)
{
    auto playlistRead = details->loadPlaylist(movie->playlistId);
    const std::optional<Playlist> playlist = co_await playlistRead;
    if (!playlist)
        throw RepoUnavailable(RepoErrorKind::notFound);
    auto build = buildMoviePlayable(*pool, movie, *playlist, start, std::move(info));
    PlayableMedia media = co_await build;
    // The caller's screen may have closed during the two waits above. Stopping here keeps the
    // player from opening over another page, and it ends quietly, not as a failure.
    if (alive && !alive->alive())
        co_return;
    // The player is held only weakly during the waits, so this function does not prolong its life.
    // From here `opener` keeps it alive until open has finished.
    const std::shared_ptr<PlayerController> opener = player.lock();
    if (!opener)
        throw std::runtime_error("the player is gone");
    auto open = opener->open(makePlayRequest(std::move(media)), PlayerPresentation::fullScreen);
    co_await open;
}

QCoro::Task<bool> removeFromContinueWatching(std::shared_ptr<HistoryRepository> history, ContinueWatchingEntry entry)
{
    try {
        // A missing repository and a failed write both give false; an exception from the write is
        // logged instead of reaching the caller, so true means the hide call completed.
        if (!history)
            co_return false;
        auto hide = history->hideFromContinueWatching(entry.playlistId, entry.type, entry.itemKey);
        co_await hide;
        co_return true;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("continue watching: hiding an entry failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        logLine(QStringLiteral("continue watching: hiding an entry failed"));
    }
    co_return false;
}

QCoro::Task<void> playEntryOrShowError(ContinueWatchingServices services, ContinueWatchingEntry entry,
                                       ScreenScope::Token alive, ProviderContainer *container,
                                       std::function<const AppLocalizations &()> l10n, std::function<void()> remove)
{
    // C++ does not allow co_await inside a catch handler, so the failure is stored and the notice
    // is awaited after the try block.
    std::exception_ptr failure;
    try {
        auto start = ContinueWatching::playEntry(std::move(services), std::move(entry));
        co_await start;
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before `container` and l10n() are used, since both may be gone once the screen
    // is. A failure after that point is dropped without a notice.
    if (!failure || !alive.alive())
        co_return;
    auto notice = showPlaybackError(*container, l10n(), failure, std::move(remove));
    co_await notice;
}

QCoro::Task<void> showPlaybackError(ProviderContainer &container, const AppLocalizations &l10n,
                                    std::exception_ptr failure, std::function<void()> remove)
{
    // Only this branch passes `remove` on; after a network or sign-in failure the entry may still
    // play later, so no removal is offered.
    if (isGoneFailure(failure)) {
        auto notice = showNoLongerOfferedNotice(container, l10n, std::move(remove));
        co_await notice;
        co_return;
    }
    container.read(snackbarServiceProvider())->replace(continueWatchingText(l10n, startFailureText(failure)));
}

QCoro::Task<void> showNoLongerOfferedNotice(ProviderContainer &container, const AppLocalizations &l10n,
                                            std::function<void()> remove)
{
    const QString title = continueWatchingText(l10n, ContinueWatchingText::noLongerOffered);
    const std::shared_ptr<SnackbarService> snackbar = container.read(snackbarServiceProvider());
    // Without a removal to offer, any device gets the plain message. With one, other devices get a
    // snackbar button, and a television gets the dialog below. `remove` is moved from only inside
    // this branch, which returns, so it is still intact further down.
    if (!remove || *container.read(formFactorProvider()) != FormFactor::tv) {
        std::optional<SnackbarAction> action;
        if (remove)
            action = SnackbarAction{continueWatchingText(l10n, ContinueWatchingText::remove), std::move(remove)};
        snackbar->replace(title, std::move(action));
        co_return;
    }
    // Clears a snackbar still showing from before, so it does not stay up alongside the dialog.
    snackbar->dismiss();
    DialogRequest request{.title = title,
                          .message = continueWatchingText(l10n, ContinueWatchingText::removeFromContinueWatching),
                          .confirmLabel = continueWatchingText(l10n, ContinueWatchingText::remove),
                          .cancelLabel = continueWatchingText(l10n, ContinueWatchingText::cancel),
                          .look = {.key = QStringLiteral("homeUnavailableDialog"),
                                   .cancelKey = QStringLiteral("homeUnavailableCancel"),
                                   .confirmKey = QStringLiteral("homeUnavailableRemove"),
                                   .icon = QStringLiteral("delete"),
                                   .confirmIcon = QStringLiteral("delete"),
                                   .titleLines = 3}};
    auto ask = showConfirmDialog(container, std::move(request));
    // `remove` cannot be empty here, because the branch above has already returned in that case.
    // Cancelling leaves the entry in place.
    if (co_await ask)
        remove();
}

QCoro::Task<void> showContinueWatchingMenu(ProviderContainer &container, const AppLocalizations &l10n,
                                           std::function<void()> remove)
{
    // The texts are read before the wait, so `l10n` is not touched after the sheet has opened.
    OptionsSheet sheet{
        .rows = {SheetRow{.icon = QStringLiteral("delete"),
                          .label = continueWatchingText(l10n, ContinueWatchingText::removeFromContinueWatching)}}};
    auto shown = openOptionsSheet(container, std::move(sheet));
    const std::optional<int> chosen = co_await shown;
    // The sheet has a single row, index 0. An empty optional never equals 0, so closing the sheet
    // without a choice removes nothing.
    if (chosen == 0 && remove)
        remove();
}

} // namespace torvel
