/*
 * Starts the episodes of one series in the player and lets the user move on from each. play fills
 * in a missing address, builds the media and the hooks, and opens both through the weakly held
 * controller. The next, previous and panel hooks lead back through playFromPanel to play, so each
 * episode opened gets hooks of its own. Failures travel as exceptions, which playFromPanel also
 * reports to startFailed. The free functions connect the launcher to the application's providers
 * and turn history entries and failures into progress and wording.
 */
#include "ui/library/episode_launcher.h"

#include "data/read_providers.h"
#include "data/repo_unavailable.h"
#include "frame/provider_container.h"
#include "sources/details_repository.h"
#include "sources/xtream_client_pool.h"
#include "ui/kit/dialog_service.h"
#include "ui/library/episode_hooks.h"
#include "ui/library/episode_texts.h"

#include <stdexcept>

namespace torvel {

namespace {

// Makes a missing text and a blank one the same, so callers need a single isEmpty test.
QString trimmedOrEmpty(const std::optional<QString> &text) { return text ? text->trimmed() : QString(); }

// The arguments are taken by value because the coroutine outlives the call: its frame keeps the
// repository and the pool alive across both waits. A playlist that no longer exists ends it with
// notFound.
QCoro::Task<Episode> episodeAddressOf(std::shared_ptr<DetailsRepository> details,
                                      std::shared_ptr<XtreamClientPool> pool, Episode episode)
{
    auto load = details->loadPlaylist(episode->playlistId);
    const std::optional<Playlist> playlist = co_await load;
    if (!playlist)
        throw RepoUnavailable(RepoErrorKind::notFound);
    auto resolve = withEpisodeStreamAddress(*pool, *playlist, std::move(episode));
    Episode resolved = co_await resolve;
    co_return resolved;
}

} // namespace

EpisodeProgress episodeProgressOf(const HistoryEntry &entry)
{
    EpisodeProgress p;
    // History counts in milliseconds and progress in microseconds: 90000 becomes 90000000. A
    // missing or negative position counts as the beginning.
    p.position = Micros(std::max<qint64>(entry.positionMs.value_or(0), 0) * 1000);
    // A stored length below 1 ms is treated as unknown and p.duration keeps its default.
    if (entry.durationMs && *entry.durationMs >= 1)
        p.duration = Micros(*entry.durationMs * 1000);
    p.watchedAt = entry.watchedAt;
    return p;
}

QString episodeStartFailureText(const AppLocalizations &l10n, std::exception_ptr failure)
{
    // Rethrowing is how the type held in the pointer can be told apart; `failure` must not be
    // null. Kinds that break out of the switch and exceptions of other types share the general
    // text at the end.
    try {
        std::rethrow_exception(failure);
    } catch (const RepoUnavailable &e) {
        switch (e.kind()) {
        case RepoErrorKind::authBlocked:
        case RepoErrorKind::credentialsMissing: return episodeText(l10n, EpisodeText::startSignIn);
        case RepoErrorKind::network: return episodeText(l10n, EpisodeText::startNetwork);
        case RepoErrorKind::notFound:
        case RepoErrorKind::panel: break;
        }
    } catch (...) {}
    return episodeText(l10n, EpisodeText::startOther);
}

EpisodeLauncherServices episodeLauncherServices(ProviderContainer &container,
                                                std::weak_ptr<PlayerController> controller,
                                                std::function<const AppLocalizations &()> l10n)
{
    // The services are read once, here. The callbacks below hold them by shared pointer and do not
    // go back to the container.
    std::shared_ptr<SnackbarService> snackbar = container.read(snackbarServiceProvider());
    std::shared_ptr<HistoryRepository> history = container.read(historyRepositoryProvider());
    std::shared_ptr<DetailsRepository> details = container.read(detailsRepositoryProvider());
    std::shared_ptr<XtreamClientPool> pool = container.read(xtreamClientPoolProvider());
    EpisodeLauncherServices s;
    s.controller = std::move(controller);
    s.historyEntry = [history](qint64 playlistId, QString itemKey) {
        return history->entry(playlistId, MediaKind::episode, std::move(itemKey));
    };
    s.watchProgress = [history](qint64 playlistId, QString seriesKey) {
        return history->watchEpisodeProgress(playlistId, std::move(seriesKey));
    };
    s.resolveAddress = [details, pool](Episode episode) { return episodeAddressOf(details, pool, std::move(episode)); };
    // The wording is chosen when a start fails, not when the services are made; without an `l10n`
    // function it is English. `opened` stays unset here, for the caller to fill in.
    s.startFailed = [snackbar, l10n = std::move(l10n)](std::exception_ptr failure) {
        snackbar->replace(episodeStartFailureText(l10n ? l10n() : appLocalizationsFor(AppLanguage::en), failure));
    };
    return s;
}

std::shared_ptr<EpisodeLauncher> EpisodeLauncher::create(Setup setup, EpisodeLauncherServices services)
{
    // The constructor is private, which rules out make_shared. Going through create also ensures a
    // shared owner, without which shared_from_this in play and hooksFor would throw.
    return std::shared_ptr<EpisodeLauncher>(new EpisodeLauncher(std::move(setup), std::move(services)));
}

// The episodes are sorted once, here; nextOf and previousOf take their neighbours from this order.
EpisodeLauncher::EpisodeLauncher(Setup setup, EpisodeLauncherServices services)
    : episodes_(sortEpisodesForPlayback(std::move(setup.episodes))), playlistId_(setup.playlistId),
      series_(std::move(setup.series)), seriesKey_(std::move(setup.seriesKey)),
      fallbackTitle_(std::move(setup.fallbackTitle)), services_(std::move(services))
{}

QString EpisodeLauncher::seriesTitle() const
{
    // The fallback serves only when there is no series at all; a series with a blank name gives an
    // empty title, which mediaFor allows for.
    if (series_)
        return (*series_)->name.trimmed();
    return trimmedOrEmpty(fallbackTitle_);
}

PlayableMedia EpisodeLauncher::mediaFor(const Episode &episode, Micros resume) const
{
    // Blank counts as missing, the same test play uses to decide whether to resolve the address
    // first.
    const QString url = trimmedOrEmpty(episode->url);
    if (url.isEmpty())
        throw RepoUnavailable(RepoErrorKind::notFound);
    const QString series = seriesTitle();
    const QString label = episodeLabel(episode->season, episode->episode);
    const QString title = episode->title.trimmed();
    PlayableMedia::Data d;
    d.url = url;
    d.headers = episode->headers;
    d.kind = MediaKind::episode;
    d.playlistId = playlistId_;
    d.itemKey = episode->key;
    // With series "Harbor", label L and title "Pilot" this gives "Harbor · L"; without a series
    // name "L · Pilot"; with neither, just "L".
    d.title = !series.isEmpty()  ? series + QStringLiteral(" · ") + label
              : !title.isEmpty() ? label + QStringLiteral(" · ") + title
                                 : label;
    // The episode's own image comes first, then the series cover. A blank one counts as none, and
    // with neither the image stays unset.
    if (!trimmedOrEmpty(episode->image).isEmpty())
        d.image = episode->image;
    else if (series_ && !trimmedOrEmpty((*series_)->cover).isEmpty())
        d.image = (*series_)->cover;
    d.seriesKey = seriesKey_.toString();
    d.drm = episode->drm;
    d.resumePosition = resume;
    if (episode->durationSec && *episode->durationSec >= 1)
        d.durationHint = std::chrono::seconds(*episode->durationSec);
    return PlayableMedia(std::move(d));
}

// Compares key texts and returns the first match, so entries that share a key all map to the
// earliest one.
std::optional<qsizetype> EpisodeLauncher::indexOf(const Episode &episode) const
{
    const QString key = episode->key.toString();
    for (qsizetype i = 0; i < episodes_.size(); ++i) {
        if (episodes_[i]->key.toString() == key)
            return i;
    }
    return std::nullopt;
}

std::optional<Episode> EpisodeLauncher::nextOf(const Episode &episode) const
{
    const std::optional<qsizetype> at = indexOf(episode);
    if (!at)
        return std::nullopt;
    // With keys A, A, B the next of A is B. Taking the entry right after would give the second A,
    // whose own index is again that of the first, and Next would never get past it.
    const QString key = episode->key.toString();
    for (qsizetype i = *at + 1; i < episodes_.size(); ++i) {
        if (episodes_[i]->key.toString() != key)
            return episodes_[i];
    }
    return std::nullopt;
}

std::optional<Episode> EpisodeLauncher::previousOf(const Episode &episode) const
{
    const std::optional<qsizetype> at = indexOf(episode);
    if (!at || *at == 0)
        return std::nullopt;
    // No key test is needed here: indexOf gave the first entry with this key, so the one before it
    // has another key.
    return episodes_[*at - 1];
}

HookItem EpisodeLauncher::neighbourItem(const Episode &episode) const
{
    const QString series = seriesTitle();
    HookItem item;
    item.label = episodeEntryLabel(episode);
    if (!series.isEmpty())
        item.subtitle = series;
    // The callback owns the launcher and a copy of the episode, so it works for as long as the
    // player holds the item. The resume position is left to playNeighbour, which reads it when the
    // item is opened.
    item.open = [self = shared_from_this(), episode] { return self->playNeighbour(episode); };
    return item;
}

PlaybackHooks EpisodeLauncher::hooksFor(const Episode &episode) const
{
    PlaybackHooks hooks;
    // At either end of the list, or for an episode not in it, the hook stays unset.
    if (const std::optional<Episode> next = nextOf(episode))
        hooks.next = neighbourItem(*next);
    if (const std::optional<Episode> previous = previousOf(episode))
        hooks.previous = neighbourItem(*previous);
    hooks.controlsInfoBuilder = [episode](const PlayerScreenHandle &) {
        return HookView{episodeCaptionView(), std::make_unique<EpisodeCaptionModel>(episode)};
    };
    // Each call builds a new model, which the returned view owns. The model needs the launcher for
    // its seasons and for starting a row, while the caption above needs only the episode.
    hooks.episodesPanelBuilder = [self = shared_from_this(), episode](const PlayerScreenHandle &handle) {
        return HookView{episodesPanelView(), std::make_unique<EpisodesPanelModel>(self, episode, handle)};
    };
    return hooks;
}

QCoro::Task<OpenResult> EpisodeLauncher::play(Episode episode, Micros resume, PlayerPresentation presentation) const
{
    // The launcher stays while its start runs, whoever let it go meanwhile.
    const std::shared_ptr<const EpisodeLauncher> self = shared_from_this();
    // The resolved episode replaces the local one, so the media, the hooks and `opened` all get
    // the version with an address. The launcher's list is not changed, so the same episode is
    // resolved again at its next start.
    if (trimmedOrEmpty(episode->url).isEmpty() && services_.resolveAddress) {
        auto resolve = services_.resolveAddress(episode);
        episode = co_await resolve;
    }
    PlayableMedia media = mediaFor(episode, resume);
    PlaybackHooks hooks = hooksFor(episode);
    // Locked only after the wait above, during which the player may have gone. From here the
    // strong reference keeps the controller alive until the open has finished.
    const std::shared_ptr<PlayerController> controller = services_.controller.lock();
    if (!controller)
        throw std::runtime_error("the player has gone");
    auto open = controller->open(makePlayRequest(std::move(media), std::move(hooks)), presentation);
    const OpenResult result = co_await open;
    // Reached only when open returned; an exception skips the notice, as a DRM refusal does.
    if (result != OpenResult::refusedDrm && services_.opened)
        services_.opened(episode);
    co_return result;
}

QCoro::Task<Micros> EpisodeLauncher::neighbourResume(Episode episode) const
{
    const std::shared_ptr<const EpisodeLauncher> self = shared_from_this();
    // Without the service, as without an entry below, the neighbour starts at zero.
    if (!services_.historyEntry)
        co_return Micros(0);
    auto read = services_.historyEntry(playlistId_, episode->key.toString());
    const std::optional<HistoryEntry> entry = co_await read;
    if (!entry)
        co_return Micros(0);
    // The rule gets the saved position and the episode's listed length, and decides where to
    // start.
    const Micros position = episodeResumePosition(episodeProgressOf(*entry), episode->durationSec);
    co_return position;
}

QCoro::Task<void> EpisodeLauncher::playNeighbour(Episode episode) const
{
    const std::shared_ptr<const EpisodeLauncher> self = shared_from_this();
    // `episode` is copied here because it is still needed for the start below, where it can be
    // moved.
    auto resume = self->neighbourResume(episode);
    const Micros position = co_await resume;
    auto start = self->playFromPanel(std::move(episode), position);
    co_await start;
}

QCoro::Task<void> EpisodeLauncher::playFromPanel(Episode episode, Micros resume) const
{
    const std::shared_ptr<const EpisodeLauncher> self = shared_from_this();
    // Kept outside the try so that the same exception can go first to startFailed and then on to
    // the caller.
    std::exception_ptr failure;
    try {
        auto start = self->play(std::move(episode), resume, PlayerPresentation::keep);
        // The result is dropped: a DRM refusal is a result and not an exception, so it does not
        // reach startFailed.
        co_await start;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Told to the user, then logged once by the player's guarded call.
    if (services_.startFailed)
        services_.startFailed(failure);
    std::rethrow_exception(failure);
}

} // namespace torvel
