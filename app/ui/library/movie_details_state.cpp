/*
 * Holds the state of one movie's detail page in a single object and hands it to QML as finished
 * strings and flags. Once the component is complete and a key is known, start() follows the active
 * playlist; a new playlist clears the state and watches the movie row, and row deliveries start
 * the details read, the resume watch and the favorite watch once per playlist. The results land in
 * members, and the one changed signal makes QML read them again. Slots and tokens of scope_ drop
 * results that come after a change of playlist or after the page went, so new asynchronous work
 * must go through them.
 */
#include "ui/library/movie_details_state.h"

#include "data/read_providers.h"
#include "data/repo_unavailable.h"
#include "data/user_reads.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "player/player_providers.h"
#include "sources/details_repository.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client_pool.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/library/continue_watching.h"
#include "ui/library/detail_source_follow.h"
#include "ui/library/details_texts.h"
#include "ui/library/library_rules.h"
#include "ui/library/library_texts.h"
#include "ui/library/trailer.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <cmath>

namespace torvel {

namespace {

// What a failed start says, by the failure's kind.
QString movieStartFailureText(const AppLocalizations &l10n, std::exception_ptr failure)
{
    // The failure must not be null here: rethrowing an empty exception_ptr is undefined. playMovie
    // tests it before calling.
    try {
        std::rethrow_exception(failure);
    } catch (const RepoUnavailable &e) {
        switch (e.kind()) {
        case RepoErrorKind::authBlocked:
        case RepoErrorKind::credentialsMissing: return detailsText(l10n, DetailsText::startSignIn);
        case RepoErrorKind::network: return detailsText(l10n, DetailsText::startNetwork);
        case RepoErrorKind::notFound:
        // Leaves the switch for the general text at the end, which also serves exceptions other
        // than RepoUnavailable.
        case RepoErrorKind::panel: break;
        }
    } catch (...) {}
    return detailsText(l10n, DetailsText::startOther);
}

// Services are held by shared pointer and the movie by value, so a start under way does not depend
// on the page's members.
struct MoviePlayInputs {
    std::shared_ptr<DetailsRepository> details;
    std::shared_ptr<XtreamClientPool> pool;
    std::shared_ptr<PlayerController> player;
    Movie movie;
    Micros start{0};
    std::optional<MovieInfo> info;
};

struct MoviePlayAnswer {
    std::exception_ptr failure; // null when it opened (or the page went first)
};

// Builds the movie's media and opens it full screen while `alive` holds; the
// failure of any step.
QCoro::Task<MoviePlayAnswer> moviePlayFlow(MoviePlayInputs in, ScreenScope::Token alive)
{
    try {
        auto start = playMovieFullScreen(in.details, in.pool, in.player, in.movie, in.start, in.info, alive);
        co_await start;
    } catch (...) {
        // Carries the exception out as a value; playMovie can then look at the token before it
        // shows anything.
        co_return MoviePlayAnswer{std::current_exception()};
    }
    co_return MoviePlayAnswer{};
}

// Empty details mean failure, while details with empty fields are a valid answer; readDetails
// treats the two differently.
struct MovieDetailsAnswer {
    std::optional<MovieDetails> details; // none: the read failed
};

QCoro::Task<MovieDetailsAnswer> movieDetailsFlow(std::shared_ptr<DetailsRepository> repo, qint64 playlistId,
                                                 ItemKey key, bool refresh)
{
    try {
        auto task = repo->movieInfo(playlistId, std::move(key), refresh);
        MovieDetails details = co_await std::move(task);
        co_return MovieDetailsAnswer{std::move(details)};
    } catch (...) {
        // The kind of failure is not passed on, as the page has one banner for all of them.
        co_return MovieDetailsAnswer{};
    }
}

// Turns an exception into "no address", so the trailer button stays hidden rather than an error
// coming up for something the user did not ask for.
QCoro::Task<std::optional<QString>> trailerCheckFlow(std::shared_ptr<TrailerLauncher> launcher, QStringList candidates)
{
    try {
        auto task = launcher->firstOpenable(std::move(candidates));
        std::optional<QString> url = co_await std::move(task);
        co_return url;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Poster and name are written along with the key. Repository and movie are owned by the coroutine,
// so the write can end after the page has gone.
QCoro::Task<void> toggleMovieFavoriteFlow(std::shared_ptr<FavoritesRepository> favorites, Movie movie,
                                          qint64 playlistId)
{
    try {
        auto task = favorites->toggle(movie->poster, movie->key.text(), movie->name, playlistId, Section::movie);
        co_await std::move(task);
    } catch (...) {
        // The button follows the favorite watch; a failed write changes nothing.
    }
}

} // namespace

MovieDetailsState::MovieDetailsState(QObject *parent) : QObject(parent) {}

// The scope is ended before the members are destroyed, since the callbacks running under it
// capture `this`.
MovieDetailsState::~MovieDetailsState() { dispose(); }

// After this, start(), retry(), openTrailer(), playMovie() and toggleFavorite() return without
// doing anything.
void MovieDetailsState::dispose() { scope_.dispose(); }

void MovieDetailsState::setPageLocation(const QString &location)
{
    if (location == pageLocation_)
        return;
    pageLocation_ = location;
    // The page's key never changes: the router gives each location its page.
    if (!key_)
        key_ = resolveLocation(location).args.key;
    emit inputsChanged();
    start();
}

void MovieDetailsState::setTexts(L10nTexts *texts)
{
    if (texts == texts_)
        return;
    texts_ = texts;
    // Labels are formatted when they are read, so changed has to follow as well, or QML would keep
    // the strings of the former language.
    emit inputsChanged();
    emit changed();
}

void MovieDetailsState::componentComplete()
{
    complete_ = true;
    start();
}

// Called both when a location is set and when the component is complete, in either order; the call
// that finds both conditions met does the work. A set active_ makes later calls do nothing.
void MovieDetailsState::start()
{
    if (!complete_ || !key_ || active_ || scope_.disposed())
        return;
    container_ = UiServices::containerOf(this);
    // active_ stays empty on this path, so a later call may try again.
    if (!container_) {
        logLine(QStringLiteral("movie details: no container"));
        return;
    }
    active_ = followActivePlaylist(this, scope_, "movie details",
                                   [this](std::optional<qint64> id) { setActivePlaylistId(id); });
}

const AppLocalizations &MovieDetailsState::l10n() const
{
    // Until QML has set the texts, labels are in English rather than empty.
    return texts_ ? texts_->localizations() : appLocalizationsFor(AppLanguage::en);
}

void MovieDetailsState::setActivePlaylistId(std::optional<qint64> id)
{
    // Read before the flag is set: the first "no playlist" answer must signal even though
    // playlistId_ was already empty, because it turns view() from "skeleton" into "gone". A
    // repeated one finds wasKnown true and no id, and stays silent.
    const bool wasKnown = activeKnown_;
    activeKnown_ = true;
    if (!id) {
        if (!wasKnown || playlistId_) {
            playlistId_.reset();
            // Ends the row, history and favorite follows. movie_ may keep its value, since view()
            // tests playlistId_ first.
            scope_.advance(rowSlot);
            scope_.advance(historySlot);
            scope_.advance(favoriteSlot);
            emit changed();
        }
        return;
    }
    watchMovieRow(*id);
}

// ---- the sources --------------------------------------------------------------

void MovieDetailsState::watchMovieRow(qint64 playlistId)
{
    // The same id again keeps the running watches and what is shown; an empty playlistId_ equals
    // no id, so the first one passes.
    if (playlistId_ == playlistId)
        return;
    playlistId_ = playlistId;
    // Allows the details to be read again for the new playlist. info_ itself stays until that read
    // answers.
    detailsFor_.reset();
    movie_.reset();
    rowLoaded_ = false;
    historyWatched_ = false;
    favoriteWatched_ = false;
    // The old follows are cut off before their values are cleared; a late delivery would otherwise
    // put the former playlist's entry or flag back.
    scope_.advance(historySlot);
    scope_.advance(favoriteSlot);
    history_.reset();
    isFavorite_ = false;
    favoriteKnown_ = false;
    emit changed();
    // The number ties the deliveries to this start of the slot, so those of an earlier start can
    // be told apart and dropped.
    const unsigned long long generation = scope_.start(rowSlot);
    auto repo = container_->read(detailsRepositoryProvider());
    followDetailSource<std::optional<Movie>>(
        scope_, scope_.token(), rowSlot, generation, repo->watchCurrentMovie(playlistId, *key_),
        [this, playlistId](const std::optional<Movie> &movie) { applyRow(playlistId, movie); },
        [this] {
            // A row that cannot be read is gone; nothing else is asked.
            movie_.reset();
            // Set although there is no movie: this pair is what view() reports as "gone", while
            // false would leave "skeleton".
            rowLoaded_ = true;
            emit changed();
        });
}

// rowLoaded_ is tested as well as equality because a first, empty delivery equals the cleared
// movie_ and still has to end the skeleton.
void MovieDetailsState::applyRow(qint64 playlistId, const std::optional<Movie> &movie)
{
    // A row equal to the one shown changes nothing.
    if (!rowLoaded_ || !(movie_ == movie)) {
        movie_ = movie;
        rowLoaded_ = true;
        emit changed();
    }
    // Runs on equal rows too; detailsFor_, historyWatched_ and favoriteWatched_ hold the repeats
    // back until watchMovieRow clears them.
    loadMovieDetailsOnce(playlistId);
    watchMovieResume(playlistId);
    watchMovieFavorite(playlistId);
}

void MovieDetailsState::loadMovieDetailsOnce(qint64 playlistId)
{
    std::pair<qint64, QString> pair{playlistId, key_->text()};
    if (detailsFor_ == pair)
        return;
    // Marked before the answer is in, so further row deliveries neither start a second read nor
    // repeat a failed one.
    detailsFor_ = std::move(pair);
    readDetails(playlistId, false);
}

void MovieDetailsState::retry()
{
    if (scope_.disposed() || !active_ || !active_->value())
        return;
    // Asks with refresh set and leaves detailsFor_ alone, so the once-only guard does not stand in
    // the way.
    readDetails(*active_->value(), true);
}

void MovieDetailsState::readDetails(qint64 playlistId, bool refresh)
{
    // Signalled before the read starts, so the failure banner goes at once. Details already held
    // stay visible, as textView() gives "skeleton" only without them.
    detailsLoading_ = true;
    detailsFailed_ = false;
    emit changed();
    scope_.run(detailsSlot, movieDetailsFlow(container_->read(detailsRepositoryProvider()), playlistId, *key_, refresh),
               [this](MovieDetailsAnswer answer) {
                   detailsLoading_ = false;
                   if (answer.details) {
                       detailsFailed_ = false;
                       info_ = std::move(answer.details->info);
                       savedDetailsShown_ = answer.details->stale;
                   } else {
                       // info_ and savedDetailsShown_ are left as they were: a failed retry adds
                       // the banner and takes nothing away.
                       detailsFailed_ = true;
                   }
                   emit changed();
                   // Needs the new info_, so it comes last. After a failure the trailer text is
                   // unchanged and the call returns early.
                   scheduleTrailerCheck();
               });
}

void MovieDetailsState::watchMovieResume(qint64 playlistId)
{
    if (historyWatched_)
        return;
    historyWatched_ = true;
    const unsigned long long generation = scope_.start(historySlot);
    auto history = container_->read(historyRepositoryProvider());
    followDetailSource<std::optional<HistoryEntry>>(
        scope_, scope_.token(), historySlot, generation, history->watchMovieProgress(playlistId, key_->text()),
        [this](const std::optional<HistoryEntry> &entry) {
            // A first answer without an entry equals the empty history_ and needs no signal, since
            // the page offers no resume yet.
            if (entry == history_)
                return;
            history_ = entry;
            emit changed();
        },
        [] {});
}

void MovieDetailsState::watchMovieFavorite(qint64 playlistId)
{
    if (favoriteWatched_)
        return;
    favoriteWatched_ = true;
    const unsigned long long generation = scope_.start(favoriteSlot);
    auto favorites = container_->read(favoritesRepositoryProvider());
    followDetailSource<bool>(
        scope_, scope_.token(), favoriteSlot, generation,
        favorites->watchIsFavorite(playlistId, Section::movie, key_->text()),
        [this](bool value) {
            // favoriteKnown_ makes the first answer count even when it is false, the default of
            // isFavorite_; without it that answer would be taken for a repeat and the flag would
            // stay unknown.
            if (favoriteKnown_ && value == isFavorite_)
                return;
            isFavorite_ = value;
            favoriteKnown_ = true;
            emit changed();
        },
        [] {});
}

// ---- the trailer --------------------------------------------------------------

void MovieDetailsState::scheduleTrailerCheck()
{
    const std::optional<QString> text = info_ ? info_->trailer : std::nullopt;
    // While a check is waiting no second one is queued: the waiting one reads info_ when it runs
    // and so sees the newest text.
    if (text == trailerText_ || trailerCheckPending_)
        return;
    trailerCheckPending_ = true;
    // After the frame that shows the details; the check compares again.
    scope_.singleShot(std::chrono::milliseconds(0), [this] {
        // Cleared before the check, so a details answer that comes while addresses are tried can
        // schedule another.
        trailerCheckPending_ = false;
        checkTrailer(info_ ? info_->trailer : std::nullopt);
    });
}

void MovieDetailsState::checkTrailer(const std::optional<QString> &text)
{
    if (text == trailerText_)
        return;
    // Remembered before the result is known, which keeps a repeated answer with the same text from
    // trying the addresses again.
    trailerText_ = text;
    const std::optional<QString> id = trailerVideoId(text);
    if (!id) {
        // No id in the text is a final answer: the address of an earlier trailer must go, or the
        // button would open the wrong one.
        trailerChecked_ = true;
        trailerUrl_.reset();
        emit changed();
        return;
    }
    const ScreenScope::Token alive = scope_.token();
    // Coroutine parameters live in the frame, captures in the lambda object that ends with this
    // function; so everything, `self` included, is passed as an argument.
    auto flow = [](MovieDetailsState *self, ScreenScope::Token alive, std::shared_ptr<TrailerLauncher> launcher,
                   QStringList candidates) -> QCoro::Task<void> {
        auto task = trailerCheckFlow(std::move(launcher), std::move(candidates));
        std::optional<QString> url = co_await std::move(task);
        // The page may have been destroyed during the await; no member may be used before the
        // token has been asked.
        if (!alive.alive())
            co_return;
        self->trailerChecked_ = true;
        self->trailerUrl_ = std::move(url);
        emit self->changed();
    };
    // The task object is let go: QCoro starts the coroutine at once and keeps it running without
    // it.
    flow(this, alive, container_->read(trailerLauncherProvider()), trailerCandidates(*id));
}

void MovieDetailsState::openTrailer()
{
    // trailerUrl_ serves as the sign that some address opens; the loop below still goes through
    // all candidates from the first.
    if (scope_.disposed() || !trailerUrl_)
        return;
    const AppLocalizations &texts = l10n();
    const std::optional<QString> id = trailerVideoId(trailerText_);
    if (!id)
        return;
    for (const QString &address : trailerCandidates(*id)) {
        try {
            if (openExternalUrl(*container_, address))
                return;
        } catch (...) {
            // The next address is tried.
        }
    }
    // Tested again, as the scope may have ended during the calls above.
    if (!scope_.disposed())
        showNotice(detailsText(texts, DetailsText::trailerFailed));
}

// ---- actions ------------------------------------------------------------------

void MovieDetailsState::scrollView(QObject *view, double target, bool jump)
{
    if (!view)
        return;
    // Must come before the jump too, or the running animation would move the view away again.
    if (scrollMotion_)
        scrollMotion_->stop();
    if (jump) {
        view->setProperty("contentY", target);
        return;
    }
    if (!scrollMotion_)
        scrollMotion_ = new QPropertyAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last point is the end of the curve, (1, 1), and the first two bend it: fast at the
    // start, slow towards the target.
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    scrollMotion_->setTargetObject(view);
    scrollMotion_->setPropertyName("contentY");
    scrollMotion_->setDuration(220);
    scrollMotion_->setEasingCurve(curve);
    // Starts from the present position, not from the end of the stopped scroll: halted at 90 and
    // sent to 400, the view moves from 90 without a leap.
    scrollMotion_->setStartValue(view->property("contentY"));
    scrollMotion_->setEndValue(target);
    scrollMotion_->start();
}

void MovieDetailsState::play() { playMovie(Micros(0)); }

void MovieDetailsState::resume()
{
    // Uses the same rule as resumeLabel(), so the place named on the button is the place playback
    // starts from.
    if (const auto position = resumePositionFor(history_))
        playMovie(*position);
}

void MovieDetailsState::playMovie(Micros start)
{
    const AppLocalizations &texts = l10n();
    // Needs a loaded row and an active playlist; a press before both are there does nothing.
    if (scope_.disposed() || !movie_ || !active_ || !active_->value())
        return;
    MoviePlayInputs inputs{container_->read(detailsRepositoryProvider()),
                           container_->read(xtreamClientPoolProvider()),
                           container_->read(playerControllerProvider()),
                           *movie_,
                           start,
                           info_};
    auto flow = [](MovieDetailsState *self, const AppLocalizations *texts, ScreenScope::Token alive,
                   MoviePlayInputs inputs) -> QCoro::Task<void> {
        auto task = moviePlayFlow(std::move(inputs), alive);
        MoviePlayAnswer answer = co_await std::move(task);
        // The order matters: `self` is valid only while the token is alive, and
        // movieStartFailureText needs a failure that is not null.
        if (alive.alive() && answer.failure)
            self->showNotice(movieStartFailureText(*texts, answer.failure));
    };
    flow(this, &texts, scope_.token(), std::move(inputs));
}

// isFavorite_ is not touched here. The button changes when the favorite watch delivers the written
// value, so a failed write leaves it right.
void MovieDetailsState::toggleFavorite()
{
    if (scope_.disposed() || !movie_ || !active_ || !active_->value())
        return;
    toggleMovieFavoriteFlow(container_->read(favoritesRepositoryProvider()), *movie_, *active_->value());
}

void MovieDetailsState::goBack()
{
    // container_ is empty until start() has found one; a press before that is ignored.
    if (container_)
        container_->read(appRouterProvider())->maybePop();
}

void MovieDetailsState::showNotice(const QString &text)
{
    if (container_)
        container_->read(snackbarServiceProvider())->replace(text);
}

// ---- what the page shows ------------------------------------------------------

QString MovieDetailsState::view() const
{
    // The playlist is asked before the row, because a row of the last playlist may still be held
    // when none is active.
    if (!playlistId_)
        return activeKnown_ ? QStringLiteral("gone") : QStringLiteral("skeleton");
    if (!rowLoaded_)
        return QStringLiteral("skeleton");
    return movie_ ? QStringLiteral("page") : QStringLiteral("gone");
}

QString MovieDetailsState::title() const { return movie_ ? (*movie_)->name : QString(); }

QString MovieDetailsState::posterUrl() const { return movie_ ? (*movie_)->poster.value_or(QString()) : QString(); }

QString MovieDetailsState::backdropUrl() const
{
    return info_ && !info_->backdrops.isEmpty() ? info_->backdrops.first() : QString();
}

// The details' rating goes before the row's, and showsRating judges the one chosen: a details
// rating it refuses gives no rating, without falling back to the row.
std::optional<double> MovieDetailsState::shownRating() const
{
    std::optional<double> value = info_ && info_->rating ? info_->rating : std::nullopt;
    if (!value && movie_)
        value = (*movie_)->rating;
    return showsRating(value) ? value : std::nullopt;
}

QString MovieDetailsState::yearText() const
{
    // The row's year wins over the release date: 1999 in the row and a release in 2001 show 1999.
    // The date serves when the row has no year.
    if (movie_ && (*movie_)->year)
        return isolateLtr(QString::number(*(*movie_)->year));
    const std::optional<int> released = info_ ? releaseYearOf(info_->releaseDate) : std::nullopt;
    return released ? isolateLtr(QString::number(*released)) : QString();
}

QString MovieDetailsState::runtimeText() const
{
    // Less than one second counts as unknown, so a stored 0 shows no runtime.
    if (!info_ || !info_->durationSec || *info_->durationSec < 1)
        return {};
    return formatRuntime(l10n(), *info_->durationSec);
}

QString MovieDetailsState::genreText() const { return trimmedField(info_ ? info_->genre : std::nullopt); }

bool MovieDetailsState::lowQuality() const { return movie_ && hasLowQualityTag((*movie_)->name); }

QString MovieDetailsState::resumeLabel() const
{
    const auto position = resumePositionFor(history_);
    if (!position)
        return {};
    return detailsText(l10n(), DetailsText::resumeFrom, isolateLtr(formatClock(*position)));
}

QString MovieDetailsState::favoriteLabel() const
{
    // The label names what a press will do, so a favorite movie gets the text for removing it.
    return detailsText(l10n(), favorite() ? DetailsText::removeFavorite : DetailsText::addFavorite);
}

QString MovieDetailsState::textView() const
{
    // The skeleton gives way once any details are held; a later read then leaves the sections in
    // place. A failure without details ends in "none".
    if (detailsLoading_ && !info_)
        return QStringLiteral("skeleton");
    if (plot().isEmpty() && cast().isEmpty() && director().isEmpty())
        return QStringLiteral("none");
    return QStringLiteral("sections");
}

QString MovieDetailsState::playLabel() const { return detailsText(l10n(), DetailsText::play); }
QString MovieDetailsState::trailerLabel() const { return detailsText(l10n(), DetailsText::trailer); }
QString MovieDetailsState::savedLabel() const { return detailsText(l10n(), DetailsText::savedDetails); }
// Taken from the texts of the browse screens, unlike its neighbours, so the chip reads the same
// there and here.
QString MovieDetailsState::lowQualityLabel() const { return catalogueText(l10n(), LibraryText::lowQuality); }
QString MovieDetailsState::storyLabel() const { return detailsText(l10n(), DetailsText::story); }
QString MovieDetailsState::castLabel() const { return detailsText(l10n(), DetailsText::cast); }
QString MovieDetailsState::directorLabel() const { return detailsText(l10n(), DetailsText::director); }
QString MovieDetailsState::failedLabel() const { return detailsText(l10n(), DetailsText::detailsFailed); }
QString MovieDetailsState::retryLabel() const { return detailsText(l10n(), DetailsText::retry); }
QString MovieDetailsState::goneTitle() const { return detailsText(l10n(), DetailsText::goneTitle); }
QString MovieDetailsState::goneMessage() const { return detailsText(l10n(), DetailsText::goneMessage); }
QString MovieDetailsState::backLabel() const { return detailsText(l10n(), DetailsText::back); }

// Moves the plain result of the layout rule into the value type that QML can read.
MovieDetailsLayoutView MovieDetailsState::layoutFor(double width, bool tv) const
{
    const MovieDetailsLayout l = movieDetailsLayout(width, tv);
    MovieDetailsLayoutView view;
    view.wide = l.wide;
    view.backdropHeight = l.backdropHeight;
    view.posterWidth = l.posterWidth;
    view.sideMargin = l.sideMargin;
    view.contentWidth = l.contentWidth;
    return view;
}

namespace {

SectionsScroll sectionsScrollOf(bool hasPosition, double offset, double maxExtent, double viewport, bool laidOut,
                                double blockTop)
{
    SectionsScroll s;
    s.hasPosition = hasPosition;
    s.offset = offset;
    // Negative extents are raised to 0, so -50 means that the page cannot scroll.
    s.maxExtent = std::max(0.0, maxExtent);
    s.viewport = viewport;
    // The block's top is meaningful only after layout and with a scroll position; otherwise
    // revealOffset keeps its default.
    if (laidOut && hasPosition)
        s.revealOffset = sectionsRevealOffset(blockTop, s.maxExtent);
    return s;
}

} // namespace

// Keys other than Down and Up go to the rule as `other`, so the rule alone decides what is
// consumed.
SectionsKeyView MovieDetailsState::sectionsKey(int key, bool hasPosition, double offset, double maxExtent,
                                               double viewport, bool laidOut, double blockTop) const
{
    const SectionsKey k = key == Qt::Key_Down ? SectionsKey::down
                          : key == Qt::Key_Up ? SectionsKey::up
                                              : SectionsKey::other;
    const SectionsKeyAnswer answer =
        movieSectionsKey(k, sectionsScrollOf(hasPosition, offset, maxExtent, viewport, laidOut, blockTop));
    SectionsKeyView view;
    view.consumed = answer.consumed;
    view.scrolls = answer.scrollTo.has_value();
    // Falls back to the present offset, so target is a valid position even when scrolls is false.
    view.target = answer.scrollTo.value_or(offset);
    return view;
}

double MovieDetailsState::sectionsFocusTarget(bool hasPosition, double offset, double maxExtent, bool laidOut,
                                              double blockTop) const
{
    const auto jump = sectionsFocusJump(sectionsScrollOf(hasPosition, offset, maxExtent, 0, laidOut, blockTop));
    // -1 means no jump; the caller has to test for it before scrolling.
    return jump.value_or(-1);
}

} // namespace torvel
