/*
 * Joins two sources for one series, its catalog row and the provider's details, with the viewer's
 * episode progress, and turns them into what the page shows and plays. followPlaylist() clears the
 * old state and starts the sources. Row and details answers are stored on the page and pass
 * through showSources(), while progress lands in the episodes part, and both paths run derive()
 * before signalling. The facts, text and episodes parts read the row and details back through the
 * page, so shownSeries() settles for them which one counts. Playing an episode hands the details'
 * list to a launcher, and the episode it opened is kept until revealPlayed() collects it.
 */
#include "ui/library/series_details_page.h"

#include "data/read_providers.h"
#include "data/repo_unavailable.h"
#include "data/user_reads.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "player/player_providers.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/kit.h"
#include "ui/kit/ui_services.h"
#include "ui/library/detail_source_follow.h"
#include "ui/library/details_rules.h"
#include "ui/library/episode_launcher.h"
#include "ui/library/series_details_texts.h"
#include "ui/routes/route_table.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <algorithm>
#include <utility>

namespace torvel {

namespace {

// Carries success and failure as one value, so a single callback can settle the loading state for
// both.
struct SeriesDetailsAnswer {
    std::optional<SeriesDetails> details;
    RepoErrorKind failure = RepoErrorKind::panel; // when there are no details
};

// The repository and the key are taken by value because they must live in the coroutine's frame
// across the wait. Exceptions become answers here, which lets the callback in loadSeriesDetails()
// clear detailsLoading_ after a failure too.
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
        // An exception of another type is reported with the default kind, panel.
        co_return SeriesDetailsAnswer{};
    }
}

} // namespace

// ---- rows -------------------------------------------------------------------------------------

QVariant SeriesEpisodeRows::ownData(const Episode &e, int role) const
{
    const AppLocalizations &l10n = l10n_ ? *l10n_ : appLocalizationsFor(AppLanguage::en);
    const auto durationText = [&] {
        return formatEpisodeDuration(l10n, shownEpisodeSeconds(e, series())).value_or(QString());
    };
    switch (role) {
    case NumberRole:
        // Numbers below 1 give an empty text instead of a label such as "0".
        return e->episode >= 1
                   ? isolateLtr(seriesDetailsText(l10n, SeriesDetailsText::episodeNumber, QString::number(e->episode)))
                   : QString();
    // A title of nothing but spaces counts as missing and is replaced by the season and episode
    // label.
    case TitleRole: {
        const QString title = e->title.trimmed();
        return title.isEmpty() ? episodeLabel(e->season, e->episode) : title;
    }
    case DurationRole: return durationText();
    case PlotRole: return e->plot.value_or(QString()).trimmed();
    // Uses the same duration text as DurationRole, so the line count agrees with whether a
    // duration is really shown.
    case PlotLinesRole:
        return episodePlotLines(!durationText().isEmpty(), isEpisodeWatched(progressOf(e), e->durationSec));
    default: return {};
    }
}

QHash<int, QByteArray> SeriesEpisodeRows::ownRoleNames() const
{
    // QML delegates bind to these names, so a rename here has to be made there too.
    return {{NumberRole, "number"},
            {TitleRole, "title"},
            {DurationRole, "duration"},
            {PlotRole, "plot"},
            {PlotLinesRole, "plotLines"}};
}

// ---- the page ---------------------------------------------------------------------------------

SeriesDetailsPage::SeriesDetailsPage(QObject *parent)
    : DetailsPage("series details", Section::series, parent), facts_(*this), text_(*this),
      episodes_(*this, scope(), progressSlot)
{
    // seasonsText() counts the episodes part's entries, so the facts must be read again whenever
    // those change.
    connect(&episodes_, &SeriesEpisodesPart::changed, &facts_, &SeriesFactsPart::changed);
}

// Disposing here, and not in the base destructor, means the parts still exist and virtual calls
// still reach this class.
SeriesDetailsPage::~SeriesDetailsPage() { dispose(); }

void SeriesDetailsPage::readRoute(const RouteArgs &args)
{
    // A route without a season leaves the earlier value alone. derive() weighs it together with
    // the chosen season and the watch target.
    if (args.season)
        routeSeason_ = qint64(*args.season);
}

// Signals everything whose wording depends on the language. The text part is left out because
// plot, cast and director come straight from the data.
void SeriesDetailsPage::languageChanged()
{
    DetailsPage::languageChanged();
    emit labelsChanged();
    episodes_.retell();
    emit facts_.changed();
    emit changed();
}

void SeriesDetailsPage::stopSources()
{
    // Moving the slot on keeps the answer of a details request still under way from landing.
    scope().advance(detailsSlot);
    episodes_.stop();
    emit changed();
}

// ---- the sources ------------------------------------------------------------------------------

void SeriesDetailsPage::followPlaylist(qint64 playlistId)
{
    // The old playlist's data has to go before showSources(), because derive() would otherwise
    // build the seasons and episodes from the old details_. seriesLoaded_ tells "not read yet"
    // from "read and missing", as series_ is empty in both cases.
    series_.reset();
    seriesLoaded_ = false;
    details_.reset();
    detailsError_.reset();
    episodes_.forget();
    showSources();

    auto repo = container()->read(detailsRepositoryProvider());
    followInSlot<std::optional<Series>>(
        scope(), rowSlot, repo->watchCurrentSeries(playlistId, *key()),
        [this](const std::optional<Series> &series) {
            // An unchanged row is ignored, but the first answer must get through even when it is
            // empty: series_ is empty after the reset, so comparing alone would take a missing row
            // for no news and the page would never learn that the read has finished.
            if (seriesLoaded_ && series == series_)
                return;
            series_ = series;
            seriesLoaded_ = true;
            showSources();
        },
        [this] {
            // A row that cannot be read counts as missing: the details decide.
            series_.reset();
            seriesLoaded_ = true;
            showSources();
        });

    loadSeriesDetails(playlistId, false);
    favorite()->watch(playlistId);
    episodes_.watch(playlistId);
}

// Unlike the first load, this passes refresh as true. It does nothing without an active playlist
// or after disposal.
void SeriesDetailsPage::retry()
{
    const std::optional<qint64> active = activePlaylist();
    if (scope().disposed() || !active)
        return;
    loadSeriesDetails(*active, true);
}

// Clears the error but keeps details_, so episodes already on screen stay there during a retry.
// The episodes part is signalled as well because its pane depends on detailsLoading_.
void SeriesDetailsPage::loadSeriesDetails(qint64 playlistId, bool refresh)
{
    detailsLoading_ = true;
    detailsError_.reset();
    emit changed();
    emit episodes_.changed();
    scope().run(detailsSlot,
                seriesDetailsFlow(container()->read(detailsRepositoryProvider()), playlistId, *key(), refresh),
                [this](SeriesDetailsAnswer answer) {
                    detailsLoading_ = false;
                    if (answer.details) {
                        detailsError_.reset();
                        details_ = std::move(answer.details);
                    } else {
                        // What was shown stays.
                        detailsError_ = answer.failure;
                    }
                    showSources();
                });
}

// derive() comes first so that listeners woken by the signals read lists that match the new row
// and details. The facts part needs no signal of its own here: the constructor ties it to the
// episodes part's.
void SeriesDetailsPage::showSources()
{
    episodes_.derive();
    emit changed();
    emit text_.changed();
    emit episodes_.changed();
}

// The row wins, and the details' series stands in only while there is no row. The result refers to
// a member, so don't hold it across a change of series_ or details_.
const std::optional<Series> &SeriesDetailsPage::shownSeries() const
{
    if (series_ || !details_)
        return series_;
    return details_->series;
}

SeriesDetailsPage::View SeriesDetailsPage::view() const
{
    SeriesPageInputs in;
    in.activeKnown = activeKnown();
    in.hasPlaylist = shownPlaylist().has_value();
    in.seriesLoaded = seriesLoaded_;
    // Asks shownSeries() and not series_, so a series known only from the details still counts as
    // present.
    in.hasSeries = shownSeries().has_value();
    in.detailsLoading = detailsLoading_;
    in.hasDetails = details_.has_value();
    in.detailsHaveEpisodes = details_ && !details_->episodes.isEmpty();
    switch (seriesPageView(in)) {
    case SeriesPageView::skeleton: return View::Skeleton;
    case SeriesPageView::gone: return View::Gone;
    case SeriesPageView::page: break;
    }
    return View::Page;
}

double SeriesDetailsPage::episodeExtent(const TextStyle &title, const TextStyle &meta, const TextStyle &plot)
{
    // The theme's styles carry the text scale already.
    return seriesEpisodeExtent(lineStyleOf(title), lineStyleOf(meta), lineStyleOf(plot), 1.0);
}

double SeriesDetailsPage::seasonStripHeight(const TextStyle &label, const TextStyle &caption)
{
    // The scale is 1.0 for the same reason as in episodeExtent(): the styles already include it.
    return seriesSeasonStripHeight(lineStyleOf(label), lineStyleOf(caption), 1.0);
}

SeriesDetailsPage::BackAction SeriesDetailsPage::backAction(bool inEpisodes, bool inSeasons, bool stripShown,
                                                            bool watchFocusable)
{
    // If both flags are set, the episodes zone takes precedence.
    const SeriesFocusZone zone = inEpisodes  ? SeriesFocusZone::episodes
                                 : inSeasons ? SeriesFocusZone::seasons
                                             : SeriesFocusZone::elsewhere;
    switch (seriesBackAction(zone, stripShown, watchFocusable)) {
    case SeriesBackAction::toSeasons: return BackAction::ToSeasons;
    case SeriesBackAction::toWatch: return BackAction::ToWatch;
    case SeriesBackAction::leave: break;
    }
    return BackAction::Leave;
}

// ---- the seasons and episodes -----------------------------------------------------------------

SeriesEpisodesPart::SeriesEpisodesPart(SeriesDetailsPage &page, ScreenScope &scope, int slot)
    : QObject(&page), page_(page), scope_(scope), slot_(slot)
{}

// Follows the progress of this series' episodes. A failed read changes nothing, so the last known
// progress stays in use.
void SeriesEpisodesPart::watch(qint64 playlistId)
{
    auto history = page_.container()->read(historyRepositoryProvider());
    followInSlot<EpisodeProgressMap>(
        scope_, slot_, history->watchEpisodeProgress(playlistId, page_.key()->text()),
        [this](const EpisodeProgressMap &progress) {
            // An equal map can be skipped because whatever derive() built last already rests on
            // it.
            if (progress == progress_)
                return;
            progress_ = progress;
            derive();
            emit changed();
        },
        [] {});
}

// Rebuilds everything that follows from details, progress and the season choice. The order
// matters: the target needs the play order and progress, the selected season needs the entries and
// the target, and the rows need the selected season. Without details all lists end up empty. It
// does not emit changed(); callers do that afterwards.
void SeriesEpisodesPart::derive()
{
    const std::optional<SeriesDetails> &details = page_.details();
    playOrder_ = details ? sortEpisodesForPlayback(details->episodes) : QList<Episode>();
    entries_ = details ? seasonEntriesOf(details->seasons, details->episodes) : QList<SeasonEntry>();
    target_ = pickWatchTarget(playOrder_, progress_);
    selectedSeason_ = pickSelectedSeason(entries_, chosenSeason_, page_.routeSeason(), target_);

    const AppLocalizations &texts = page_.l10n();
    QList<SeriesSeasonRow> seasons;
    for (const SeasonEntry &entry : entries_) {
        SeriesSeasonRow row;
        row.number = int(entry.number);
        row.label = seasonLabel(texts, entry.number);
        row.countText = texts.episodeCountText(entry.episodeCount);
        row.accessibleName = row.label + QStringLiteral(", ") + row.countText;
        seasons.append(std::move(row));
    }
    // Progress updates run through here too, and they leave numbers, labels and counts as they
    // were, so the season strip is told only of real differences.
    if (seasons != seasons_) {
        seasons_ = std::move(seasons);
        emit seasonsChanged();
    }

    QList<Episode> shown = selectedSeason_ ? episodesOfSeason(playOrder_, *selectedSeason_) : QList<Episode>();
    const std::optional<Series> &series = page_.shownSeries();
    // The rows are replaced only when the season or its episodes differ. After a mere progress
    // update they stay in place and just take the new progress.
    if (rowsSeason_ != selectedSeason_ || shown != rows_.episodes()) {
        rowsSeason_ = selectedSeason_;
        rows_.reset(std::move(shown), series, progress_);
    } else {
        rows_.setProgress(progress_);
    }
}

// derive() finds the same season and episodes after a language change and so takes the
// setProgress() path, which is why the rows are reset explicitly. The texts are set first, so the
// reset already uses the new language.
void SeriesEpisodesPart::retell()
{
    rows_.setTexts(&page_.l10n());
    derive();
    // The rows' texts are in the new language too.
    rows_.reset(rows_.episodes(), page_.shownSeries(), progress_);
    emit changed();
}

SeriesMainButton SeriesEpisodesPart::mainButton() const { return seriesMainButton(page_.l10n(), target_); }

void SeriesEpisodesPart::chooseSeason(int number)
{
    if (scope_.disposed())
        return;
    // Only the wish is stored; derive() decides the selected season from it and the other
    // candidates.
    chosenSeason_ = number;
    derive();
    emit changed();
}

// Returns the row of the episode opened last, or -1, switching to its season first if another is
// selected. The episode is taken out of played_, so a second call gives -1 until something is
// opened again. For example, with season 1 shown and the third episode of season 2 opened,
// chosenSeason_ becomes 2 and the answer is 2, the zero-based row.
int SeriesEpisodesPart::revealPlayed()
{
    const std::optional<Episode> played = std::exchange(played_, std::nullopt);
    if (scope_.disposed() || !played)
        return -1;
    if (selectedSeason_ != (*played)->season) {
        chosenSeason_ = (*played)->season;
        derive();
        emit changed();
    }
    const QList<Episode> &episodes = rows_.episodes();
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        // Matched by key, since the list may have been rebuilt from newer details since the
        // episode was opened.
        if (episodes[i]->key == (*played)->key)
            return int(i);
    }
    return -1;
}

void SeriesEpisodesPart::playTarget()
{
    if (target_)
        playSeriesEpisode(target_->episode, target_->position);
}

// Starts at the row's own resume position, whereas playTarget() uses the one picked with the
// target. Rows out of range are ignored.
void SeriesEpisodesPart::playRow(int row)
{
    const QList<Episode> &episodes = rows_.episodes();
    if (row < 0 || row >= episodes.size())
        return;
    const Episode episode = episodes[row];
    playSeriesEpisode(episode, rows_.resumePositionOf(episode));
}

// Needs loaded details, a shown playlist and a container, and otherwise does nothing. The launcher
// receives all episodes of the series, not just the selected season's.
void SeriesEpisodesPart::playSeriesEpisode(const Episode &episode, Micros position)
{
    const std::optional<SeriesDetails> &details = page_.details();
    ProviderContainer *shown = page_.container();
    if (scope_.disposed() || !details || !page_.shownPlaylist() || !shown)
        return;
    std::weak_ptr<PlayerController> controller = shown->read(playerControllerProvider());
    // The texts are looked up when they are needed, which can be after the page is gone; the token
    // then switches to English instead of touching the page.
    auto services =
        episodeLauncherServices(*shown, controller, [this, alive = scope_.token()]() -> const AppLocalizations & {
            return alive.alive() ? page_.l10n() : appLocalizationsFor(AppLanguage::en);
        });
    // Each opened episode overwrites the one before, so revealPlayed() finds the latest.
    services.opened = [this, alive = scope_.token()](const Episode &opened) {
        if (alive.alive())
            played_ = opened;
    };
    EpisodeLauncher::Setup setup;
    setup.episodes = details->episodes;
    setup.playlistId = *page_.shownPlaylist();
    // The details' series comes first here, the reverse of shownSeries(), with the row as the
    // substitute.
    setup.series = details->series ? details->series : page_.seriesRow();
    setup.seriesKey = *page_.key();
    if (page_.seriesRow())
        setup.fallbackTitle = (*page_.seriesRow())->name;
    auto launcher = EpisodeLauncher::create(std::move(setup), std::move(services));
    // The lambda captures nothing on purpose: its object is gone once this method returns, while
    // parameters taken by value live on in the coroutine's frame. The page is a bare pointer and
    // may be used only after the token confirms it is alive.
    auto flow = [](SeriesDetailsPage *page, ScreenScope::Token alive, std::shared_ptr<EpisodeLauncher> launcher,
                   Episode episode, Micros position) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto task = launcher->play(std::move(episode), position, PlayerPresentation::fullScreen);
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && alive.alive())
            page->showNotice(episodeStartFailureText(page->l10n(), failure));
    };
    // The returned task is dropped; a QCoro task starts at once and runs on without its handle.
    flow(&page_, scope_.token(), std::move(launcher), episode, position);
}

SeriesEpisodesPart::Pane SeriesEpisodesPart::pane() const
{
    const std::optional<SeriesDetails> &details = page_.details();
    switch (episodesPaneCase(details.has_value(), details && !details->episodes.isEmpty(), page_.detailsLoading())) {
    case EpisodesPaneCase::skeleton: return Pane::Skeleton;
    case EpisodesPaneCase::list: return Pane::List;
    case EpisodesPaneCase::empty: return Pane::Empty;
    case EpisodesPaneCase::error: break;
    }
    return Pane::Error;
}

QString SeriesEpisodesPart::errorMessage() const
{
    // Falls back to the same kind that SeriesDetailsAnswer starts with when no error is recorded.
    return episodesLoadErrorText(page_.l10n(), page_.detailsError().value_or(RepoErrorKind::panel));
}

QVariantList SeriesEpisodesPart::seasons() const
{
    QVariantList rows;
    for (const SeriesSeasonRow &row : seasons_)
        rows.append(QVariant::fromValue(row));
    return rows;
}

int SeriesEpisodesPart::seasonsInitialRow() const { return seasonRowOf(entries_, selectedSeason_); }

// The key differs per season: season 2 gives "series-episodes-2", and no selection gives
// "series-episodes--1".
QString SeriesEpisodesPart::episodesKey() const
{
    return QStringLiteral("series-episodes-") + QString::number(selectedSeason_.value_or(-1));
}

QString SeriesEpisodesPart::targetTitle() const { return target_ ? target_->episode->title.trimmed() : QString(); }

// Without a playlist there is no entry. Without a series there still is one, with an empty name
// and no cover.
std::optional<DetailsFavoriteEntry> SeriesDetailsPage::favoriteEntry() const
{
    const std::optional<qint64> playlist = shownPlaylist();
    if (!playlist)
        return std::nullopt;
    const std::optional<Series> &series = shownSeries();
    return DetailsFavoriteEntry{series ? (*series)->cover : std::nullopt, series ? (*series)->name : QString(),
                                *playlist};
}

// ---- what the row and the details say --------------------------------------------------------

SeriesFactsPart::SeriesFactsPart(SeriesDetailsPage &page) : DetailsFactsPart(&page), page_(page) {}

DetailsFacts SeriesFactsPart::facts() const
{
    const std::optional<Series> &series = page_.shownSeries();
    DetailsFacts facts;
    if (!series)
        return facts;
    facts.title = (*series)->name;
    facts.posterUrl = (*series)->cover.value_or(QString());
    facts.backdropUrl = (*series)->backdrop.value_or(QString());
    facts.rating = (*series)->rating;
    facts.yearText = yearTextOf((*series)->year, (*series)->releaseDate);
    // The run time is in minutes and the formatter takes seconds, so 45 becomes 2700.
    if ((*series)->episodeRunTimeMin)
        facts.runtimeText = formatEpisodeDuration(page_.l10n(), *(*series)->episodeRunTimeMin * 60).value_or(QString());
    facts.genreText = (*series)->genre.value_or(QString()).trimmed();
    return facts;
}

// Seasons numbered 0 or below are not counted: entries 0, 1 and 2 give the text for two seasons.
// With none left the text is empty.
QString SeriesFactsPart::seasonsText() const
{
    const QList<SeasonEntry> &entries = page_.episodesPart().entries();
    const auto regular =
        std::count_if(entries.begin(), entries.end(), [](const SeasonEntry &e) { return e.number > 0; });
    return regular > 0 ? page_.l10n().seasonCountText(regular) : QString();
}

bool SeriesFactsPart::stale() const { return page_.details() && page_.details()->stale; }

QVariant SeriesFactsPart::fetchedAt() const
{
    const std::optional<SeriesDetails> &details = page_.details();
    if (!details || !details->fetchedAt)
        return {};
    // Microseconds are divided down to the milliseconds Qt expects, so 5,000,000 becomes 5,000.
    return QDateTime::fromMSecsSinceEpoch(storedMicros(*details->fetchedAt) / 1000, Qt::UTC);
}

SeriesTextPart::SeriesTextPart(SeriesDetailsPage &page) : DetailsTextPart(&page), page_(page) {}

// Reads through shownSeries(), so the texts can come from the details when the row is missing.
DetailsTextPart::Sections SeriesTextPart::sections() const
{
    const auto &series = page_.shownSeries();
    if (!series)
        return {};
    return {(*series)->plot, (*series)->cast, (*series)->director};
}

} // namespace torvel
