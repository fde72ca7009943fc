/*
 * Feeds the series page from four sources, the series row, the details, the favorite flag and the
 * episode progress, all bound to the active playlist. Each source runs in its own slot of scope_,
 * stores what it delivers and, where episodes depend on it, calls derive() before changed() makes
 * the bindings read the getters again. Following starts once the component is complete and a
 * location has given a key. Playback and favorite changes leave as coroutines that can outlast the
 * page, so they work on copies and ask a scope token before touching it.
 */
#include "ui/library/series_details_state.h"

#include "data/read_providers.h"
#include "data/repo_unavailable.h"
#include "data/user_reads.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "player/player_providers.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/kit.h"
#include "ui/kit/ui_services.h"
#include "ui/library/detail_source_follow.h"
#include "ui/library/details_rules.h"
#include "ui/library/episode_launcher.h"
#include "ui/library/series_details_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <algorithm>

namespace torvel {

namespace {

// Carries the outcome of one details request as a value, so that a failure reaches the page's
// callback as data and not as an exception. The failure kind has a meaning only while details is
// empty.
struct SeriesDetailsAnswer {
    std::optional<SeriesDetails> details;
    RepoErrorKind failure = RepoErrorKind::panel; // when there are no details
};

// The repository comes in as a shared_ptr by value, so the coroutine frame keeps it alive while
// the request is suspended. RepoUnavailable hands its kind on for the pane's message; any other
// exception ends as the default kind, panel.
QCoro::Task<SeriesDetailsAnswer> seriesDetailsFlow(std::shared_ptr<DetailsRepository> repo, qint64 playlistId,
                                                   ItemKey key, bool refresh)
{
    try {
        auto task = repo->seriesInfo(playlistId, std::move(key), refresh);
        SeriesDetails details = co_await task;
        co_return SeriesDetailsAnswer{std::move(details)};
    } catch (const RepoUnavailable &e) {
        co_return SeriesDetailsAnswer{std::nullopt, e.kind()};
    } catch (...) {
        co_return SeriesDetailsAnswer{};
    }
}

// All arguments are values because the caller drops the task and may be gone before the write
// finishes.
QCoro::Task<void> toggleSeriesFavoriteFlow(std::shared_ptr<FavoritesRepository> favorites, std::optional<QString> cover,
                                           QString key, QString name, qint64 playlistId)
{
    try {
        auto task = favorites->toggle(std::move(cover), std::move(key), std::move(name), playlistId, Section::series);
        co_await task;
    } catch (...) {
        // The button follows the favorite watch; a failed write changes nothing.
    }
}

} // namespace

// ---- rows -------------------------------------------------------------------------------------

void SeriesEpisodeRows::reset(QList<Episode> episodes, std::optional<Series> series, EpisodeProgressMap progress)
{
    // A full reset, since both the number of rows and the episodes behind them may differ. The
    // three members change between begin and end, so a view never reads new episodes with old
    // progress.
    beginResetModel();
    episodes_ = std::move(episodes);
    series_ = std::move(series);
    progress_ = std::move(progress);
    endResetModel();
}

void SeriesEpisodeRows::setProgress(EpisodeProgressMap progress)
{
    // An equal map returns early and no card is redrawn. Otherwise the rows stay and only the
    // roles that depend on the progress are announced; the plot lines are among them because a new
    // watched mark can take a line from the plot.
    if (progress == progress_)
        return;
    progress_ = std::move(progress);
    // With no rows the last index would be row -1, which is not a valid index, so nothing is
    // announced.
    if (!episodes_.isEmpty())
        emit dataChanged(index(0), index(int(episodes_.size()) - 1), {WatchedRole, FractionRole, PlotLinesRole});
}

int SeriesEpisodeRows::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(episodes_.size());
}

std::optional<EpisodeProgress> SeriesEpisodeRows::progressOf(const Episode &episode) const
{
    // The map is keyed by the text of the episode's key. An episode that is not in it gives
    // nullopt, which the watched and fraction rules receive as no progress.
    const auto it = progress_.constFind(episode->key.toString());
    return it == progress_.constEnd() ? std::nullopt : std::optional<EpisodeProgress>(*it);
}

QVariant SeriesEpisodeRows::data(const QModelIndex &index, int role) const
{
    // A valid index has a row of at least 0, so only the upper bound needs a test.
    if (!index.isValid() || index.row() >= episodes_.size())
        return {};
    const Episode &e = episodes_[index.row()];
    // English serves until setTexts() has handed over a language.
    const AppLocalizations &l10n = l10n_ ? *l10n_ : appLocalizationsFor(AppLanguage::en);
    const auto durationText = [&] {
        return formatEpisodeDuration(l10n, shownEpisodeSeconds(e, series_)).value_or(QString());
    };
    switch (role) {
    case KeyRole: return e->key.toString();
    case NumberRole:
        // Episode numbers below 1 give an empty text, so a card does not show a number such as 0.
        return e->episode >= 1
                   ? isolateLtr(seriesDetailsText(l10n, SeriesDetailsText::episodeNumber, QString::number(e->episode)))
                   : QString();
    case TitleRole: {
        const QString title = e->title.trimmed();
        return title.isEmpty() ? episodeLabel(e->season, e->episode) : title;
    }
    case DurationRole: return durationText();
    case WatchedRole: return isEpisodeWatched(progressOf(e), e->durationSec);
    // -1 tells the card that there is no fraction, which keeps that case apart from a real
    // fraction of 0.
    case FractionRole: return episodeProgressFraction(progressOf(e), e->durationSec).value_or(-1.0);
    case ImageRole: {
        const QString image = e->image.value_or(QString()).trimmed();
        // The episode's own image wins, then the series' cover; with neither, or with blanks only,
        // the text is empty.
        if (!image.isEmpty())
            return image;
        return series_ ? (*series_)->cover.value_or(QString()).trimmed() : QString();
    }
    case PlaceholderRole: {
        const QString name = series_ ? (*series_)->name.trimmed() : QString();
        return name.isEmpty() ? episodeLabel(e->season, e->episode) : name;
    }
    case PlotRole: return e->plot.value_or(QString()).trimmed();
    case PlotLinesRole:
        // Uses the same duration text and watched test as DurationRole and WatchedRole, so the
        // line count agrees with what the card draws: 1 for a watched episode with a duration, 2
        // if either is absent.
        return episodePlotLines(!durationText().isEmpty(), isEpisodeWatched(progressOf(e), e->durationSec));
    default: return {};
    }
}

QHash<int, QByteArray> SeriesEpisodeRows::roleNames() const
{
    // Delegates reach a role only by the name given here, so a new role needs an entry as well as
    // a case in data().
    return {
        {KeyRole, "key"},         {NumberRole, "number"},      {TitleRole, "title"}, {DurationRole, "duration"},
        {WatchedRole, "watched"}, {FractionRole, "fraction"},  {ImageRole, "image"}, {PlaceholderRole, "placeholder"},
        {PlotRole, "plot"},       {PlotLinesRole, "plotLines"}};
}

// ---- the state --------------------------------------------------------------------------------

SeriesDetailsState::SeriesDetailsState(QObject *parent) : QObject(parent) {}

SeriesDetailsState::~SeriesDetailsState() { dispose(); }

void SeriesDetailsState::dispose() { scope_.dispose(); }

void SeriesDetailsState::setPageLocation(const QString &location)
{
    // The key and the route's season are read from the first location that has a key and then
    // stay. A location without one leaves key_ empty, so start() does nothing and the next
    // location is resolved again.
    if (location == pageLocation_)
        return;
    pageLocation_ = location;
    // The page's parameters never change: the router gives each location its page.
    if (!key_) {
        const RouteArgs args = resolveLocation(location).args;
        key_ = args.key;
        if (args.season)
            routeSeason_ = qint64(*args.season);
    }
    emit inputsChanged();
    start();
}

void SeriesDetailsState::setTexts(L10nTexts *texts)
{
    if (texts == texts_)
        return;
    texts_ = texts;
    // The rows hold a bare pointer to the localizations, so it has to be renewed before anything
    // below makes them read a text.
    rows_.setTexts(&l10n());
    emit inputsChanged();
    // Renews the season labels. With the same episodes and progress it leaves the rows alone,
    // which is why they are reset separately afterwards.
    derive();
    // The rows' texts are in the new language too.
    rows_.reset(rows_.episodes(), shownSeries(), progress_);
    emit changed();
}

void SeriesDetailsState::componentComplete()
{
    complete_ = true;
    start();
}

void SeriesDetailsState::start()
{
    // Both setPageLocation() and componentComplete() call this, and whichever comes last gets
    // through. Once active_ is set later calls return, so the playlist is followed once; without a
    // container it stays empty and the next call tries again.
    if (!complete_ || !key_ || active_ || scope_.disposed())
        return;
    container_ = UiServices::containerOf(this);
    if (!container_) {
        logLine(QStringLiteral("series details: no container"));
        return;
    }
    active_ = followActivePlaylist(this, scope_, "series details",
                                   [this](std::optional<qint64> id) { setActivePlaylistId(id); });
}

// Falls back to English while texts_ is null, so getters and derive() can run before the language
// is set.
const AppLocalizations &SeriesDetailsState::l10n() const
{
    return texts_ ? texts_->localizations() : appLocalizationsFor(AppLanguage::en);
}

void SeriesDetailsState::setActivePlaylistId(std::optional<qint64> id)
{
    // The first answer has to be announced even when it is no playlist, because activeKnown_
    // turning true moves the view from skeleton to gone. A repeated empty answer changes nothing
    // and is dropped.
    const bool wasKnown = activeKnown_;
    activeKnown_ = true;
    if (!id) {
        if (!wasKnown || playlistId_) {
            playlistId_.reset();
            // Advancing the slots makes requests still on their way stale, so no late answer of
            // the former playlist lands. The series and details keep their values here; the view
            // is gone because playlistId_ is empty.
            for (int slot : {rowSlot, detailsSlot, favoriteSlot, progressSlot})
                scope_.advance(slot);
            emit changed();
        }
        return;
    }
    watchSeriesSources(*id);
}

// ---- the sources ------------------------------------------------------------------------------

void SeriesDetailsState::watchSeriesSources(qint64 playlistId)
{
    // The same id keeps the running watches and what is shown. After a spell without a playlist
    // playlistId_ is empty, so even the former id starts afresh.
    if (playlistId_ == playlistId)
        return;
    playlistId_ = playlistId;
    // What belongs to the former playlist goes before the new sources start. derive() then finds
    // no details and empties the seasons, the target and the rows, and the view returns to the
    // skeleton since seriesLoaded_ is false.
    series_.reset();
    seriesLoaded_ = false;
    details_.reset();
    detailsError_.reset();
    isFavorite_ = false;
    progress_.clear();
    derive();
    emit changed();

    // The generation ties this watch to its slot, so deliveries stop counting once the slot is
    // started again or advanced.
    const unsigned long long rowGeneration = scope_.start(rowSlot);
    auto repo = container_->read(detailsRepositoryProvider());
    followDetailSource<std::optional<Series>>(
        scope_, scope_.token(), rowSlot, rowGeneration, repo->watchCurrentSeries(playlistId, *key_),
        [this](const std::optional<Series> &series) {
            // The first delivery must pass even when it is empty and series_ is empty too, because
            // seriesLoaded_ has to turn true for the view to leave the skeleton.
            if (seriesLoaded_ && series == series_)
                return;
            series_ = series;
            seriesLoaded_ = true;
            derive();
            emit changed();
        },
        [this] {
            // A row that cannot be read counts as missing: the details decide.
            series_.reset();
            seriesLoaded_ = true;
            derive();
            emit changed();
        });

    loadSeriesDetails(playlistId, false);

    const unsigned long long favoriteGeneration = scope_.start(favoriteSlot);
    auto favorites = container_->read(favoritesRepositoryProvider());
    // The empty failure handler leaves the last known flag standing, which is false until the
    // first delivery.
    followDetailSource<bool>(
        scope_, scope_.token(), favoriteSlot, favoriteGeneration,
        favorites->watchIsFavorite(playlistId, Section::series, key_->text()),
        [this](bool value) {
            if (value == isFavorite_)
                return;
            // No derive() here: neither the episodes nor the target depend on the flag.
            isFavorite_ = value;
            emit changed();
        },
        [] {});

    watchSeriesProgress(playlistId);
}

void SeriesDetailsState::watchSeriesProgress(qint64 playlistId)
{
    const unsigned long long generation = scope_.start(progressSlot);
    auto history = container_->read(historyRepositoryProvider());
    followDetailSource<EpisodeProgressMap>(
        scope_, scope_.token(), progressSlot, generation, history->watchEpisodeProgress(playlistId, key_->text()),
        [this](const EpisodeProgressMap &progress) {
            // Equal maps are dropped. A changed one can move the target and the marks, so it goes
            // through derive(), which updates the rows in place if the selected season stays.
            if (progress == progress_)
                return;
            progress_ = progress;
            derive();
            emit changed();
        },
        [] {});
}

void SeriesDetailsState::retry()
{
    // Needs a followed playlist with an id. Only the details are requested again, with refresh
    // set; the row, favorite and progress watches run on.
    if (scope_.disposed() || !active_ || !active_->value())
        return;
    loadSeriesDetails(*active_->value(), true);
}

void SeriesDetailsState::loadSeriesDetails(qint64 playlistId, bool refresh)
{
    // Loading is set and the old error cleared before the request starts, so a pane without
    // details turns from the error to the skeleton at once. Details already there are kept and go
    // on showing.
    detailsLoading_ = true;
    detailsError_.reset();
    emit changed();
    // Each call takes over detailsSlot, so after two quick retries only the second answer reaches
    // the callback.
    scope_.run(detailsSlot,
               seriesDetailsFlow(container_->read(detailsRepositoryProvider()), playlistId, *key_, refresh),
               [this](SeriesDetailsAnswer answer) {
                   detailsLoading_ = false;
                   if (answer.details) {
                       detailsError_.reset();
                       details_ = std::move(answer.details);
                   } else {
                       // What was shown stays.
                       detailsError_ = answer.failure;
                   }
                   derive();
                   emit changed();
               });
}

// Rebuilds the derived values in the order they depend on each other: the play order gives the
// target, the entries and the target give the selected season, and that gives the rows. Call it
// after a change of the details, the progress, the chosen season or the language, and before
// changed(), because the getters read its results.
void SeriesDetailsState::derive()
{
    playOrder_ = details_ ? sortEpisodesForPlayback(details_->episodes) : QList<Episode>();
    entries_ = details_ ? seasonEntriesOf(details_->seasons, details_->episodes) : QList<SeasonEntry>();
    target_ = pickWatchTarget(playOrder_, progress_);
    selectedSeason_ = pickSelectedSeason(entries_, chosenSeason_, routeSeason_, target_);

    const AppLocalizations &texts = l10n();
    QVariantList seasons;
    for (const SeasonEntry &entry : entries_) {
        const QString label = seasonLabel(texts, entry.number);
        const QString count = texts.episodeCountText(entry.episodeCount);
        seasons.append(QVariantMap{{QStringLiteral("number"), int(entry.number)},
                                   {QStringLiteral("label"), label},
                                   {QStringLiteral("countText"), count},
                                   {QStringLiteral("accessibleName"), label + QStringLiteral(", ") + count}});
    }
    // Comparing the finished maps keeps the strip as it is when only the progress changed. A new
    // language alters the labels, so it does get through.
    if (seasons != seasonsList_) {
        seasonsList_ = std::move(seasons);
        emit seasonsChanged();
    }

    QList<Episode> shown = selectedSeason_ ? episodesOfSeason(playOrder_, *selectedSeason_) : QList<Episode>();
    const std::optional<Series> &series = shownSeries();
    // A progress change normally leaves the season and its episodes equal and takes the lighter
    // path, where the cards stay in place. A reset would make the view build them again.
    if (rowsSeason_ != selectedSeason_ || shown != rows_.episodes()) {
        rowsSeason_ = selectedSeason_;
        rows_.reset(std::move(shown), series, progress_);
    } else {
        rows_.setProgress(progress_);
    }
}

// ---- actions ----------------------------------------------------------------------------------

void SeriesDetailsState::chooseSeason(int number)
{
    if (scope_.disposed())
        return;
    // The choice is stored and not written to selectedSeason_, because derive() picks that anew
    // each time and would lose it at the next progress change.
    chosenSeason_ = number;
    derive();
    emit changed();
}

void SeriesDetailsState::playTarget()
{
    if (target_)
        playSeriesEpisode(target_->episode, target_->position);
}

void SeriesDetailsState::playRow(int row)
{
    const QList<Episode> &episodes = rows_.episodes();
    // The row number comes from the view and may lag behind a reset of the list, so one out of
    // range is ignored.
    if (row < 0 || row >= episodes.size())
        return;
    // A copy, so that the episode no longer depends on a list that derive() may replace.
    const Episode episode = episodes[row];
    const auto it = progress_.constFind(episode->key.toString());
    const std::optional<EpisodeProgress> progress =
        it == progress_.constEnd() ? std::nullopt : std::optional<EpisodeProgress>(*it);
    // The resume position comes from the same progress map that draws the card's marks.
    playSeriesEpisode(episode, episodeResumePosition(progress, episode->durationSec));
}

void SeriesDetailsState::playSeriesEpisode(const Episode &episode, Micros position)
{
    // Without the details there is no episode list for the launcher, and without an id or
    // container nothing to start it with, so the call does nothing.
    if (scope_.disposed() || !details_ || !playlistId_ || !container_)
        return;
    // Held weakly, so this pointer does not keep the player alive.
    std::weak_ptr<PlayerController> controller = container_->read(playerControllerProvider());
    // The launcher can ask for texts after the page is gone, so the token is tested before `this`
    // is used, with English as the way out.
    auto services =
        episodeLauncherServices(*container_, controller, [this, alive = scope_.token()]() -> const AppLocalizations & {
            return alive.alive() ? l10n() : appLocalizationsFor(AppLanguage::en);
        });
    EpisodeLauncher::Setup setup;
    // The launcher gets the episodes of all listed seasons and not just the rows shown.
    setup.episodes = details_->episodes;
    setup.playlistId = *playlistId_;
    // Here the details' series comes first and the row is the fallback, the reverse of
    // shownSeries().
    setup.series = details_->series ? details_->series : series_;
    setup.seriesKey = *key_;
    if (series_)
        setup.fallbackTitle = (*series_)->name;
    auto launcher = EpisodeLauncher::create(std::move(setup), std::move(services));
    // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
    // while captures would die with the lambda object as soon as this function returns. The
    // launcher's shared_ptr lives in the frame the same way until play() ends.
    auto flow = [](SeriesDetailsState *self, ScreenScope::Token alive, std::shared_ptr<EpisodeLauncher> launcher,
                   Episode episode, Micros position) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto task = launcher->play(std::move(episode), position, PlayerPresentation::fullScreen);
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        // After the wait `self` may point to a destroyed page, so the token has to be asked before
        // it is used.
        if (failure && alive.alive())
            self->showNotice(episodeStartFailureText(self->l10n(), failure));
    };
    flow(this, scope_.token(), std::move(launcher), episode, position);
}

void SeriesDetailsState::toggleFavorite()
{
    if (scope_.disposed() || !playlistId_ || !container_)
        return;
    // The row is preferred to the details' series. The last series_ is empty when reached and
    // gives both branches one type, so the reference binds to a member and not to a temporary.
    const std::optional<Series> &series = series_ ? series_ : (details_ ? details_->series : series_);
    toggleSeriesFavoriteFlow(container_->read(favoritesRepositoryProvider()), series ? (*series)->cover : std::nullopt,
                             key_->text(), series ? (*series)->name : QString(), *playlistId_);
}

void SeriesDetailsState::goBack()
{
    if (container_)
        container_->read(appRouterProvider())->maybePop();
}

void SeriesDetailsState::showNotice(const QString &text)
{
    if (container_)
        container_->read(snackbarServiceProvider())->replace(text);
}

// ---- what the page shows ----------------------------------------------------------------------

const std::optional<Series> &SeriesDetailsState::shownSeries() const
{
    // Returns a reference to a member, which may be empty and changes with the next delivery, so
    // callers test it and use it at once.
    if (series_ || !details_)
        return series_;
    return details_->series;
}

QString SeriesDetailsState::view() const
{
    SeriesPageInputs in;
    in.activeKnown = activeKnown_;
    in.hasPlaylist = playlistId_.has_value();
    in.seriesLoaded = seriesLoaded_;
    in.hasSeries = shownSeries().has_value();
    in.detailsLoading = detailsLoading_;
    in.hasDetails = details_.has_value();
    in.detailsHaveEpisodes = details_ && !details_->episodes.isEmpty();
    return enumText(seriesPageView(in));
}

QString SeriesDetailsState::title() const
{
    const auto &series = shownSeries();
    return series ? (*series)->name : QString();
}

QString SeriesDetailsState::coverUrl() const
{
    const auto &series = shownSeries();
    return series ? (*series)->cover.value_or(QString()) : QString();
}

QString SeriesDetailsState::backdropUrl() const
{
    const auto &series = shownSeries();
    return series ? (*series)->backdrop.value_or(QString()) : QString();
}

std::optional<double> SeriesDetailsState::shownRating() const
{
    const auto &series = shownSeries();
    return series ? (*series)->rating : std::nullopt;
}

QString SeriesDetailsState::yearText() const
{
    const auto &series = shownSeries();
    if (!series)
        return {};
    // A stored year wins over the one taken from the release date. The isolate keeps the digits in
    // order inside right-to-left text.
    if ((*series)->year)
        return isolateLtr(QString::number(*(*series)->year));
    const std::optional<int> released = releaseYearOf((*series)->releaseDate);
    return released ? isolateLtr(QString::number(*released)) : QString();
}

QString SeriesDetailsState::seasonsText() const
{
    // Only numbers above 0 count as regular: entries 0, 1 and 2 give two seasons, and a lone
    // season 0 gives an empty text.
    const auto regular =
        std::count_if(entries_.begin(), entries_.end(), [](const SeasonEntry &e) { return e.number > 0; });
    return regular > 0 ? l10n().seasonCountText(regular) : QString();
}

QString SeriesDetailsState::runtimeText() const
{
    const auto &series = shownSeries();
    if (!series || !(*series)->episodeRunTimeMin)
        return {};
    // The run time is in minutes and the formatter takes seconds, so 45 becomes 2700.
    return formatEpisodeDuration(l10n(), *(*series)->episodeRunTimeMin * 60).value_or(QString());
}

QString SeriesDetailsState::genreText() const
{
    const auto &series = shownSeries();
    return series ? trimmed((*series)->genre) : QString();
}

QString SeriesDetailsState::targetTitle() const { return target_ ? target_->episode->title.trimmed() : QString(); }

QString SeriesDetailsState::favoriteLabel() const
{
    return seriesDetailsText(l10n(), isFavorite_ ? SeriesDetailsText::removeFavorite : SeriesDetailsText::addFavorite);
}

QVariant SeriesDetailsState::fetchedAt() const
{
    if (!details_ || !details_->fetchedAt)
        return {};
    // Microseconds are divided down to the milliseconds Qt expects: 1500000 becomes 1500.
    return QDateTime::fromMSecsSinceEpoch(storedMicros(*details_->fetchedAt) / 1000, Qt::UTC);
}

QString SeriesDetailsState::plot() const
{
    const auto &series = shownSeries();
    return series ? trimmed((*series)->plot) : QString();
}

QString SeriesDetailsState::cast() const
{
    const auto &series = shownSeries();
    return series ? trimmed((*series)->cast) : QString();
}

QString SeriesDetailsState::director() const
{
    const auto &series = shownSeries();
    return series ? trimmed((*series)->director) : QString();
}

QString SeriesDetailsState::paneCase() const
{
    return enumText(episodesPaneCase(details_.has_value(), details_ && !details_->episodes.isEmpty(), detailsLoading_));
}

QString SeriesDetailsState::errorMessage() const
{
    // Without a recorded failure the kind is panel, which gives the general message and not the
    // sign-in one.
    return episodesLoadErrorText(l10n(), detailsError_.value_or(RepoErrorKind::panel));
}

int SeriesDetailsState::seasonsInitialRow() const
{
    // Finds the position of the selected season, not its number: with seasons 0, 1 and 3 and
    // season 3 selected the row is 2. No selection gives the first row.
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (selectedSeason_ && entries_[i].number == *selectedSeason_)
            return int(i);
    }
    return 0;
}

QString SeriesDetailsState::episodesKey() const
{
    // The key differs from season to season, such as "series-episodes-2", and ends in -1 when none
    // is selected.
    return QStringLiteral("series-episodes-") + QString::number(selectedSeason_.value_or(-1));
}

QString SeriesDetailsState::episodesTitle() const
{
    return seriesDetailsText(l10n(), SeriesDetailsText::episodesTitle);
}
QString SeriesDetailsState::noEpisodesTitle() const
{
    return seriesDetailsText(l10n(), SeriesDetailsText::noEpisodesTitle);
}
QString SeriesDetailsState::noEpisodesMessage() const
{
    return seriesDetailsText(l10n(), SeriesDetailsText::noEpisodesMessage);
}
QString SeriesDetailsState::retryLabel() const { return seriesDetailsText(l10n(), SeriesDetailsText::retry); }
QString SeriesDetailsState::loadErrorTitle() const
{
    return seriesDetailsText(l10n(), SeriesDetailsText::loadErrorTitle);
}
QString SeriesDetailsState::storyLabel() const { return seriesDetailsText(l10n(), SeriesDetailsText::story); }
QString SeriesDetailsState::castLabel() const { return seriesDetailsText(l10n(), SeriesDetailsText::cast); }
QString SeriesDetailsState::directorLabel() const { return seriesDetailsText(l10n(), SeriesDetailsText::director); }
QString SeriesDetailsState::watchedLabel() const { return seriesDetailsText(l10n(), SeriesDetailsText::watched); }
QString SeriesDetailsState::goneTitle() const { return seriesDetailsText(l10n(), SeriesDetailsText::goneTitle); }
QString SeriesDetailsState::goneMessage() const { return seriesDetailsText(l10n(), SeriesDetailsText::goneMessage); }
QString SeriesDetailsState::backLabel() const { return seriesDetailsText(l10n(), SeriesDetailsText::back); }

double SeriesDetailsState::episodeExtent(const TextStyle &title, const TextStyle &meta, const TextStyle &plot)
{
    // The theme's styles carry the text scale already.
    return seriesEpisodeExtent(lineStyleOf(title), lineStyleOf(meta), lineStyleOf(plot), 1.0);
}

double SeriesDetailsState::seasonStripHeight(const TextStyle &label, const TextStyle &caption)
{
    // The factor is 1.0 as in episodeExtent(); another scale here would enlarge the lines twice.
    return seriesSeasonStripHeight(lineStyleOf(label), lineStyleOf(caption), 1.0);
}

QString SeriesDetailsState::backAction(const QString &zone, bool stripShown, bool watchFocusable)
{
    // A zone text other than these two counts as elsewhere, which makes Back leave the page.
    const SeriesFocusZone z = zone == u"episodes"  ? SeriesFocusZone::episodes
                              : zone == u"seasons" ? SeriesFocusZone::seasons
                                                   : SeriesFocusZone::elsewhere;
    switch (seriesBackAction(z, stripShown, watchFocusable)) {
    case SeriesBackAction::toSeasons: return QStringLiteral("seasons");
    case SeriesBackAction::toWatch: return QStringLiteral("watch");
    case SeriesBackAction::leave: break;
    }
    return QStringLiteral("leave");
}

void openSeriesDetails(AppRouter &router, const ItemKey &key)
{
    // The key travels as a query parameter and setPageLocation() reads it back. No season is
    // passed, so the page opens without a route season.
    router.pushLocation(buildLocation(QStringLiteral("/series/detail"), {{QStringLiteral("key"), key.text()}}));
}

void openMovieDetails(AppRouter &router, const ItemKey &key)
{
    router.pushLocation(buildLocation(QStringLiteral("/movies/detail"), {{QStringLiteral("key"), key.text()}}));
}

} // namespace torvel
