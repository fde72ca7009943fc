/*
 * Drives the detail page of one movie from its stored row. followPlaylist clears what the parts
 * hold and watches the row; applyRow takes each delivery and lets the parts start their own reads,
 * which guard themselves against repeats. When a details read ends, the text part's answered
 * signal leads the playback part to check the trailer, while the facts part computes its values on
 * demand from the row and the details. The parts share the page's ScreenScope: its slots and
 * tokens keep late results from reaching newer state or a page that has gone. Failures inside the
 * coroutines are caught there and come back as plain values.
 */
#include "ui/library/movie_details_page.h"

#include "data/read_providers.h"
#include "data/repo_unavailable.h"
#include "data/user_reads.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "player/player_providers.h"
#include "sources/details_repository.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client_pool.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/library/continue_watching.h"
#include "ui/library/detail_source_follow.h"
#include "ui/library/details_texts.h"
#include "ui/library/library_rules.h"
#include "ui/library/library_texts.h"
#include "ui/library/trailer.h"
#include "ui/routes/app_router.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <cmath>

namespace torvel {

namespace {

// What a failed start says, by the failure's kind.
QString movieStartFailureText(const AppLocalizations &l10n, std::exception_ptr failure)
{
    // Rethrowing is how the type inside an exception_ptr is reached. The pointer must not be null,
    // so the caller tests it first.
    try {
        std::rethrow_exception(failure);
    } catch (const RepoUnavailable &e) {
        switch (e.kind()) {
        case RepoErrorKind::authBlocked:
        case RepoErrorKind::credentialsMissing: return detailsText(l10n, DetailsText::startSignIn);
        case RepoErrorKind::network: return detailsText(l10n, DetailsText::startNetwork);
        case RepoErrorKind::notFound:
        // These kinds leave the switch and reach the general text below, as does an exception of
        // another type.
        case RepoErrorKind::panel: break;
        }
    } catch (...) {}
    return detailsText(l10n, DetailsText::startOther);
}

// What a start needs, gathered before the coroutine begins, so that the flow does not read the
// page again while it is suspended.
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
        // `in` is a by-value parameter and so lives in the coroutine frame; what is passed from it
        // stays valid across the await.
        auto start = playMovieFullScreen(in.details, in.pool, in.player, in.movie, in.start, in.info, alive);
        co_await start;
    } catch (...) {
        // current_exception keeps the exception alive after this handler ends, so the page can
        // still ask for its type later.
        co_return MoviePlayAnswer{std::current_exception()};
    }
    co_return MoviePlayAnswer{};
}

// A wrapper, so that a failed read differs from a read whose fields are all empty.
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
        // The reason is dropped: the page shows the same failure banner for each kind.
        co_return MovieDetailsAnswer{};
    }
}

// An exception gives the same answer as finding no address, so trailerShown() stays false in both
// cases.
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

} // namespace

MovieDetailsPage::MovieDetailsPage(QObject *parent)
    : DetailsPage("movie details", Section::movie, parent), text_(*this, scope(), detailsSlot), facts_(*this),
      playback_(*this, scope(), historySlot)
{
    // Facts come from both the row and the details, so a change of either must make QML read them
    // again.
    connect(this, &MovieDetailsPage::movieChanged, &facts_, &MovieFactsPart::changed);
    connect(&text_, &MovieTextPart::changed, &facts_, &MovieFactsPart::changed);
    // A failed read gets here too; the trailer text is then unchanged and the check stops at its
    // first comparison.
    connect(&text_, &MovieTextPart::answered, &playback_, &MoviePlaybackPart::scheduleTrailerCheck);
}

// Disposing here, while the members still exist, matters because the parts' callbacks capture
// pointers to those parts.
MovieDetailsPage::~MovieDetailsPage() { dispose(); }

void MovieDetailsPage::languageChanged()
{
    // The runtime and the "Resume from" label are formatted when read, so signalling them is
    // enough to show them in the new language.
    DetailsPage::languageChanged();
    emit labelsChanged();
    emit facts_.changed();
    emit playback_.changed();
}

void MovieDetailsPage::stopSources()
{
    playback_.stop();
    emit changed();
}

// ---- the row ------------------------------------------------------------------

void MovieDetailsPage::followPlaylist(qint64 playlistId)
{
    // Everything of the former playlist is cleared before the new watch starts, so its first
    // delivery finds a page that counts as not loaded.
    text_.forget();
    movie_.reset();
    // With this false, view() answers Skeleton; an empty movie_ alone would read as Gone.
    rowLoaded_ = false;
    playback_.forget();
    emit changed();
    emit movieChanged();
    auto repo = container()->read(detailsRepositoryProvider());
    followInSlot<std::optional<Movie>>(
        scope(), rowSlot, repo->watchCurrentMovie(playlistId, *key()),
        [this, playlistId](const std::optional<Movie> &movie) { applyRow(playlistId, movie); },
        [this] {
            // A row that cannot be read is gone; nothing else is asked.
            movie_.reset();
            // Loaded without a movie is what makes view() answer Gone. Left false, the page would
            // stay on the skeleton.
            rowLoaded_ = true;
            emit changed();
            emit movieChanged();
        });
}

// The first delivery has to pass even when it is empty: movie_ is empty by then as well, and
// without the rowLoaded_ test the two would compare equal and the page would never leave the
// skeleton.
void MovieDetailsPage::applyRow(qint64 playlistId, const std::optional<Movie> &movie)
{
    // A row equal to the one shown changes nothing.
    if (!rowLoaded_ || !(movie_ == movie)) {
        movie_ = movie;
        rowLoaded_ = true;
        emit changed();
        emit movieChanged();
    }
    // These calls run on each delivery, equal rows included. loadedFor_ in the text part and
    // watched_ in the playback part turn the repeats into no-ops.
    text_.loadOnce(playlistId);
    playback_.watch(playlistId);
    favorite()->watch(playlistId);
}

// Having no playlist means Gone once the active playlist is known, and Skeleton before that, so
// the page does not flash the gone state while it opens.
MovieDetailsPage::View MovieDetailsPage::view() const
{
    if (!shownPlaylist())
        return activeKnown() ? View::Gone : View::Skeleton;
    if (!rowLoaded_)
        return View::Skeleton;
    return movie_ ? View::Page : View::Gone;
}

std::optional<DetailsFavoriteEntry> MovieDetailsPage::favoriteEntry() const
{
    const std::optional<qint64> active = activePlaylist();
    if (!movie_ || !active)
        return std::nullopt;
    return DetailsFavoriteEntry{(*movie_)->poster, (*movie_)->name, *active};
}

// ---- the text block -----------------------------------------------------------

MovieTextPart::MovieTextPart(MovieDetailsPage &page, ScreenScope &scope, int slot)
    : DetailsTextPart(&page), page_(page), scope_(scope), slot_(slot)
{}

DetailsTextPart::Sections MovieTextPart::sections() const
{
    if (!info_)
        return {};
    return {info_->plot, info_->cast, info_->director};
}

void MovieTextPart::loadOnce(qint64 playlistId)
{
    // The pair is stored before the read ends, so a failed read is not repeated by the next row
    // delivery; only retry() or forget() leads to another one.
    std::pair<qint64, QString> pair{playlistId, page_.key()->text()};
    if (loadedFor_ == pair)
        return;
    loadedFor_ = std::move(pair);
    read(playlistId, false);
}

// Reads with refresh set and passes by loadedFor_, which would otherwise hold the repeat back.
void MovieTextPart::retry()
{
    const std::optional<qint64> active = page_.activePlaylist();
    if (scope_.disposed() || !active)
        return;
    read(*active, true);
}

void MovieTextPart::read(qint64 playlistId, bool refresh)
{
    // Clearing failed_ first takes the banner away as soon as Retry is pressed. info_ is kept, so
    // details already on show stay while the new read runs.
    loading_ = true;
    failed_ = false;
    emit changed();
    scope_.run(
        slot_,
        movieDetailsFlow(page_.container()->read(detailsRepositoryProvider()), playlistId, *page_.key(), refresh),
        [this](MovieDetailsAnswer answer) {
            loading_ = false;
            if (answer.details) {
                failed_ = false;
                info_ = std::move(answer.details->info);
                stale_ = answer.details->stale;
            } else {
                // info_ and stale_ keep their values, so a failed retry leaves the earlier details
                // standing beside the banner.
                failed_ = true;
            }
            emit changed();
            // Comes after info_ is set, because the trailer check reads its text from there.
            emit answered();
        });
}

// The skeleton is for a read with nothing to show yet. A failed read without earlier details ends
// in None, since all three sections are then empty; one filled section is enough for Sections.
MovieTextPart::View MovieTextPart::view() const
{
    if (loading_ && !info_)
        return View::Skeleton;
    if (plot().isEmpty() && cast().isEmpty() && director().isEmpty())
        return View::None;
    return View::Sections;
}

void MovieTextPart::scrollView(QObject *view, double target, bool jump)
{
    if (!view)
        return;
    // Stopped before either path: a running animation would overwrite the position set by a jump
    // on its next step.
    if (scrollMotion_)
        scrollMotion_->stop();
    if (jump) {
        view->setProperty("contentY", target);
        return;
    }
    // One animation is made on first use and kept: start() without a deletion policy leaves it
    // alive when it stops.
    if (!scrollMotion_)
        scrollMotion_ = new QPropertyAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) by itself; the two control points shape the curve and (1, 1) is
    // its end, which an easing curve must reach.
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    scrollMotion_->setTargetObject(view);
    scrollMotion_->setPropertyName("contentY");
    scrollMotion_->setDuration(220);
    scrollMotion_->setEasingCurve(curve);
    // Taken from the view at this moment, so an interrupted scroll goes on from where it stands:
    // stopped at 130 on its way to 300 and sent to 0, it runs from 130 to 0.
    scrollMotion_->setStartValue(view->property("contentY"));
    scrollMotion_->setEndValue(target);
    scrollMotion_->start();
}

// ---- play, resume and the trailer ---------------------------------------------

MoviePlaybackPart::MoviePlaybackPart(MovieDetailsPage &page, ScreenScope &scope, int slot)
    : QObject(&page), page_(page), scope_(scope), slot_(slot)
{}

// Called on each row delivery; watched_ lets the first one through until forget() clears it.
void MoviePlaybackPart::watch(qint64 playlistId)
{
    if (watched_)
        return;
    watched_ = true;
    const bool tv = *page_.container()->read(formFactorProvider()) == FormFactor::tv;
    // On a television the answer does not depend on the history row, so it is signalled before the
    // watch delivers anything.
    if (tv) {
        chooseFirstFocus(true);
        emit changed();
    }
    auto history = page_.container()->read(historyRepositoryProvider());
    followInSlot<std::optional<HistoryEntry>>(
        scope_, slot_, history->watchMovieProgress(playlistId, page_.key()->text()),
        [this](const std::optional<HistoryEntry> &entry) {
            // A first delivery without an entry equals the empty history_, yet it must still
            // settle the focus; hence the second test.
            if (entry == history_ && firstFocus_ != FirstFocus::undecided)
                return;
            history_ = entry;
            // Must follow the assignment, as the choice asks resumeShown(), which reads history_.
            chooseFirstFocus(false);
            emit changed();
        },
        [this] {
            // Without its row the page offers no "Resume from".
            chooseFirstFocus(false);
            emit changed();
        });
}

// Decides once for the life of the page: forget() does not reset the choice, so a change of
// playlist does not move the first focus.
void MoviePlaybackPart::chooseFirstFocus(bool tv)
{
    if (firstFocus_ != FirstFocus::undecided)
        return;
    // A phone with a resume position gives resume; the same movie on a television gives play.
    firstFocus_ = !tv && resumeShown() ? FirstFocus::resume : FirstFocus::play;
}

// The slot is advanced before history_ is cleared, so a late row of the former playlist cannot
// bring it back.
void MoviePlaybackPart::forget()
{
    watched_ = false;
    scope_.advance(slot_);
    history_.reset();
    emit changed();
}

// Keeps history_ and watched_, unlike forget(): the resume label stays and watch() does nothing
// until forget() has run.
void MoviePlaybackPart::stop() { scope_.advance(slot_); }

QString MoviePlaybackPart::resumeLabel() const
{
    const auto position = resumePositionFor(history_);
    if (!position)
        return {};
    return detailsText(page_.l10n(), DetailsText::resumeFrom, isolateLtr(formatClock(*position)));
}

std::optional<QString> MoviePlaybackPart::trailerText() const
{
    const std::optional<MovieInfo> &info = page_.textPart().info();
    return info ? info->trailer : std::nullopt;
}

// A check that is already waiting reads the text when it runs, so it covers changes made in the
// meantime and a second one is not needed.
void MoviePlaybackPart::scheduleTrailerCheck()
{
    if (trailerText() == trailerText_ || trailerCheckPending_)
        return;
    trailerCheckPending_ = true;
    // After the frame that shows the details; the check compares again.
    scope_.singleShot(std::chrono::milliseconds(0), [this] {
        trailerCheckPending_ = false;
        checkTrailer(trailerText());
    });
}

// trailerText_ starts empty, so a movie without a trailer returns here and trailerChecked_ stays
// false, which also keeps the button hidden.
void MoviePlaybackPart::checkTrailer(const std::optional<QString> &text)
{
    if (text == trailerText_)
        return;
    trailerText_ = text;
    const std::optional<QString> id = trailerVideoId(text);
    if (!id) {
        // Text that gives no video id settles the check at once and drops the address found for an
        // earlier text.
        trailerChecked_ = true;
        trailerUrl_.reset();
        emit changed();
        return;
    }
    const ScreenScope::Token alive = scope_.token();
    // The lambda captures nothing and gets all it needs as parameters: those are copied into the
    // coroutine frame, while captures would go with the lambda object when checkTrailer returns.
    auto flow = [](MoviePlaybackPart *self, ScreenScope::Token alive, std::shared_ptr<TrailerLauncher> launcher,
                   QStringList candidates) -> QCoro::Task<void> {
        auto task = trailerCheckFlow(std::move(launcher), std::move(candidates));
        std::optional<QString> url = co_await std::move(task);
        // `self` may be touched only after this test, as the page can go while the addresses are
        // tried.
        if (!alive.alive())
            co_return;
        self->trailerChecked_ = true;
        self->trailerUrl_ = std::move(url);
        emit self->changed();
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    flow(this, alive, page_.container()->read(trailerLauncherProvider()), trailerCandidates(*id));
}

void MoviePlaybackPart::openTrailer()
{
    if (scope_.disposed() || !trailerUrl_)
        return;
    const AppLocalizations &texts = page_.l10n();
    const std::optional<QString> id = trailerVideoId(trailerText_);
    if (!id)
        return;
    // The candidates are tried in order; one that returns false or throws leads to the next, and
    // the notice comes when none is left.
    for (const QString &address : trailerCandidates(*id)) {
        try {
            if (openExternalUrl(*page_.container(), address))
                return;
        } catch (...) {
            // The next address is tried.
        }
    }
    if (!scope_.disposed())
        page_.showNotice(detailsText(texts, DetailsText::trailerFailed));
}

void MoviePlaybackPart::play() { playMovie(Micros(0)); }

void MoviePlaybackPart::resume()
{
    // The position is worked out from the newest history row at the press; without one nothing
    // starts.
    if (const auto position = resumePositionFor(history_))
        playMovie(*position);
}

void MoviePlaybackPart::playMovie(Micros start)
{
    const AppLocalizations &texts = page_.l10n();
    if (scope_.disposed() || !page_.movie() || !page_.activePlaylist())
        return;
    ProviderContainer &shown = *page_.container();
    MoviePlayInputs inputs{shown.read(detailsRepositoryProvider()),
                           shown.read(xtreamClientPoolProvider()),
                           shown.read(playerControllerProvider()),
                           *page_.movie(),
                           start,
                           page_.textPart().info()};
    auto flow = [](MovieDetailsPage *page, const AppLocalizations *texts, ScreenScope::Token alive,
                   MoviePlayInputs inputs) -> QCoro::Task<void> {
        auto task = moviePlayFlow(std::move(inputs), alive);
        MoviePlayAnswer answer = co_await std::move(task);
        // The token is tested first because `page` may be gone. An empty failure means there is
        // nothing to tell.
        if (alive.alive() && answer.failure)
            page->showNotice(movieStartFailureText(*texts, answer.failure));
    };
    flow(&page_, &texts, scope_.token(), std::move(inputs));
}

// ---- the facts ----------------------------------------------------------------

MovieFactsPart::MovieFactsPart(MovieDetailsPage &page) : DetailsFactsPart(&page), page_(page) {}

// Title and poster come from the row alone, so they show before the details arrive; the other
// facts fill in as the details allow.
DetailsFacts MovieFactsPart::facts() const
{
    const std::optional<Movie> &movie = page_.movie();
    const std::optional<MovieInfo> &info = page_.textPart().info();
    DetailsFacts facts;
    if (movie) {
        facts.title = (*movie)->name;
        facts.posterUrl = (*movie)->poster.value_or(QString());
    }
    // first() requires a list that is not empty.
    if (info && !info->backdrops.isEmpty())
        facts.backdropUrl = info->backdrops.first();
    facts.rating = info && info->rating ? info->rating : std::nullopt;
    // The details' rating wins and the row's fills the gap: 7.4 in the details and 6.9 in the row
    // give 7.4, while details without a rating give 6.9.
    if (!facts.rating && movie)
        facts.rating = (*movie)->rating;
    facts.yearText = yearTextOf(movie ? (*movie)->year : std::nullopt, info ? info->releaseDate : std::nullopt);
    // A duration of 0 or less counts as unknown and leaves the runtime empty.
    if (info && info->durationSec && *info->durationSec >= 1)
        facts.runtimeText = formatRuntime(page_.l10n(), *info->durationSec);
    if (info && info->genre)
        facts.genreText = info->genre->trimmed();
    return facts;
}

bool MovieFactsPart::savedShown() const { return page_.textPart().stale(); }

bool MovieFactsPart::lowQuality() const { return page_.movie() && hasLowQualityTag((*page_.movie())->name); }

// Copies the result of the layout rule into a value type whose properties QML can read.
MovieDetailsLayoutView MovieDetailsPage::layoutFor(double width, bool tv) const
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
    // A negative extent counts as nothing to scroll: -220 becomes 0.
    s.maxExtent = std::max(0.0, maxExtent);
    s.viewport = viewport;
    // Before the layout is done blockTop says nothing useful, so the reveal offset keeps its
    // default.
    if (laidOut && hasPosition)
        s.revealOffset = sectionsRevealOffset(blockTop, s.maxExtent);
    return s;
}

} // namespace

SectionsKeyView MovieTextPart::sectionsKey(int key, bool hasPosition, double offset, double maxExtent, double viewport,
                                           bool laidOut, double blockTop) const
{
    const SectionsKey k = key == Qt::Key_Down ? SectionsKey::down
                          : key == Qt::Key_Up ? SectionsKey::up
                                              : SectionsKey::other;
    const SectionsKeyAnswer answer =
        movieSectionsKey(k, sectionsScrollOf(hasPosition, offset, maxExtent, viewport, laidOut, blockTop));
    SectionsKeyView view;
    view.consumed = answer.consumed;
    view.scrolls = answer.scrollTo.has_value();
    // Without a scroll the target is the present offset: at 140 with no scrollTo, scrolls is false
    // and target is 140.
    view.target = answer.scrollTo.value_or(offset);
    return view;
}

// The viewport is passed as 0 because this caller has none to give. The result -1 stands for no
// jump, so it must be tested before it is used as an offset.
double MovieTextPart::sectionsFocusTarget(bool hasPosition, double offset, double maxExtent, bool laidOut,
                                          double blockTop) const
{
    const auto jump = sectionsFocusJump(sectionsScrollOf(hasPosition, offset, maxExtent, 0, laidOut, blockTop));
    return jump.value_or(-1);
}

} // namespace torvel
