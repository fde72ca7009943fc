/*
 * Turns the active playlist, the Continue watching switch, the parental exclusions and the sync
 * status into the home page's layout and row lists. A new playlist, switch value or exclusion set
 * passes through startWatches, which replaces the list models only as far as the change requires.
 * The models' signals lead to rebuild, which computes the layout from the current state, hands it
 * to the rows and status parts and signals what differs. Tile getters and row actions look an
 * index up in the model's current list when they are called.
 */
#include "ui/home/home_page.h"

#include "data/catalog_reads.h"
#include "data/item_key.h"
#include "data/read_providers.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "frame/state_error.h"
#include "parental/excluded_category_ids.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "sync/sync_providers.h"
#include "sync/sync_scheduler.h"
#include "sync/sync_status.h"
#include "ui/focus/focus_navigator.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/focus/watch_list_model.h"
#include "ui/home/hero_carousel.h"
#include "ui/home/hero_rules.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/kit.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_services.h"
#include "ui/library/continue_watching.h"
#include "ui/library/continue_watching_page.h"
#include "ui/library/library_rules.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QDateTime>
#include <QQuickWindow>
#include <QTimeZone>
#include <QTimer>

#include <stdexcept>

namespace torvel {

namespace {

const AppLocalizations &homeLanguageOf(const L10nTexts *texts) { return localizationsOf(texts); }

// The numbers are shared by the row models, but the names QML sees are set per model:
// homeImageRole is "artworkUrl" for channels and "imageUrl" for posters.
enum HomeTileRole {
    homeTitleRole = Qt::UserRole + 1,
    homeImageRole,
    homeSubtitleRole,
    homeRatingRole,
    homeNumberRole,
    homeOpensRole,
    homeContinueRole,
};

// A missing rating becomes an invalid QVariant, which QML reads as undefined, so a stored rating
// of 0 stays distinct from no rating.
QVariant homeRating(const std::optional<double> &rating) { return rating ? QVariant(*rating) : QVariant(); }
QString homeYear(const std::optional<qint64> &year) { return year ? QString::number(*year) : QString(); }

// Serves both Movie and Series, which are used like pointers here. The row models' data callbacks
// and homePosterOf both go through it, so a change here reaches the roles and the posterTile
// values alike.
template <typename Item>
QVariant homePosterRole(const Item &item, int role)
{
    switch (role) {
    case homeTitleRole: return item->name;
    case homeImageRole: return tilePicture(item);
    case homeSubtitleRole: return homeYear(item->year);
    case homeRatingRole: return homeRating(item->rating);
    default: return {};
    }
}

QHash<int, QByteArray> homePosterRoles()
{
    return {{homeTitleRole, "title"},
            {homeImageRole, "imageUrl"},
            {homeSubtitleRole, "subtitle"},
            {homeRatingRole, "rating"}};
}

// The favorite's channel key when the channel is in the catalog and the
// key parses.
std::optional<ItemKey> homeChannelKey(const FavoriteChannelEntry &entry)
{
    // Two cases give no key: the entry has no catalog channel, or its text does not parse. The
    // tile's opens value, channelOpens and open all rest on this one answer.
    if (!entry.channelKey)
        return std::nullopt;
    return tryParseItemKey(*entry.channelKey);
}

// The limit-40 movies without the first `skip`.
QCoro::AsyncGenerator<std::vector<Movie>> homeMoviesAfter(QCoro::AsyncGenerator<MovieList> movies, size_t skip)
{
    QCORO_FOREACH(const MovieList &list, movies)
    {
        std::vector<Movie> rest;
        // The index is signed and starts at skip, so a short list simply never enters the loop.
        // With skip 20, a list of 27 yields the last 7 movies and a list of 15 yields an empty
        // vector. The empty vector is still yielded, so the watcher learns that there are no
        // further movies.
        for (qsizetype i = qsizetype(skip); i < qsizetype(list.size()); ++i)
            rest.push_back(list[i]);
        co_yield rest;
    }
}

// The cast succeeds only when both the row type and the list type match those the model was
// created with. A Movie model over MovieList is therefore not found as one over
// std::vector<Movie>; it gives null, just as a null model does. The pointer refers to the model's
// own list, so callers use it at once and copy what must last longer.
template <typename Row, typename List>
const List *homeRows(const WatchListModelBase *model)
{
    const auto *typed = dynamic_cast<const WatchListModel<Row, List> *>(model);
    return typed ? &typed->rows() : nullptr;
}

// Condenses a model's status for the layout rules. No model reads the same as a loading one, and a
// failed model that still holds rows reports them along with the failure, so 12 rows and an error
// give hasList true, count 12 and failed true.
HomeWatch homeWatchOf(const WatchListModelBase *model)
{
    if (!model)
        return {};
    switch (model->status()) {
    case WatchListModelBase::Loading: return {};
    case WatchListModelBase::Error: return {.hasList = model->count() > 0, .count = model->count(), .failed = true};
    case WatchListModelBase::Empty: return {.hasList = true, .count = 0};
    case WatchListModelBase::Ready: return {.hasList = true, .count = model->count()};
    }
    return {};
}

// The task returned by the menu is kept in a local of this coroutine while it is awaited. The
// callback comes by value because the caller returns before the menu closes.
QCoro::Task<void> homeMenuFlow(ProviderContainer *container, const AppLocalizations *l10n, std::function<void()> remove)
{
    auto menu = showContinueWatchingMenu(*container, *l10n, std::move(remove));
    co_await menu;
}

// Hides the entry; whether it worked.
QCoro::Task<bool> homeHideFlow(std::shared_ptr<HistoryRepository> history, ContinueWatchingEntry entry)
{
    // The repository pointer and the entry were taken by value and are passed on, because the hide
    // can outlast the page that asked for it.
    auto hide = removeFromContinueWatching(std::move(history), std::move(entry));
    const bool hidden = co_await hide;
    co_return hidden;
}

// Runs `failed` when the hide did not work and the page still lives.
QCoro::Task<void> homeAfterHide(QCoro::Task<bool> hide, ScreenScope::Token alive, std::function<void()> failed)
{
    // The token is asked only after the wait, since the page can go away meanwhile. It must be
    // checked before the callback runs, because the callback reaches into the page.
    const bool hidden = co_await hide;
    if (!hidden && alive.alive())
        failed();
}

} // namespace

HomePageTexts HomePage::labels() const { return textsMadeFor<HomePageTexts>(texts()); }

HomePage::HomePage(QObject *parent) : torvel::ScreenPage(parent)
{
    // The layout depends on whether the sync failed and whether the freshness is known, so each
    // sync change computes it again.
    connect(&status_, &HomeStatusPart::syncChanged, this, &HomePage::rebuild);
}

// The teardown lets the row models go: it runs while they are this class's.
HomePage::~HomePage() { dispose(); }

void HomePage::disposing()
{
    // The scope ends before the things its connections and tokens refer to are let go. clearModels
    // comes last and still emits modelsChanged, by which time the slots are null.
    scope().dispose();
    status_.stop();
    excluded_.reset();
    clearModels();
}

// Reads the services first and follows the active playlist last: setActivePlaylist uses parental_,
// and startWatches returns without doing anything while a repository is missing.
void HomePage::start()
{
    formFactor_ = *container()->read(formFactorProvider());
    catalog_ = container()->read(catalogRepositoryProvider());
    favorites_ = container()->read(favoritesRepositoryProvider());
    history_ = container()->read(historyRepositoryProvider());
    enabled_ = container()->read(continueWatchingEnabled());
    // The switch can change before a playlist is known; startWatches then returns early, while
    // rebuild still takes the new value into the layout.
    scope().own(connect(enabled_.get(), &SettingWatch::valueChanged, this, [this] {
        startWatches();
        rebuild();
    }));
    parental_ = container()->read(parentalControllerProvider());
    if (parental_)
        scope().own(connect(parental_.get(), &ParentalController::changed, this, [this] {
            startWatches();
            rebuild();
        }));
    active_ =
        followActivePlaylist(this, scope(), "home screen", [this](std::optional<qint64> id) { setActivePlaylist(id); });
    rebuild();
    // rebuild signals only a layout that differs. The form factor was read above and is not part
    // of that comparison, so its properties need this signal of their own.
    emit changed();
}

bool HomePage::continueOn() const
{
    // Pending or unreadable counts as on.
    if (!enabled_)
        return true;
    const bool *on = std::get_if<bool>(&enabled_->value());
    return !on || *on;
}

// Drops everything that belongs to the previous playlist before anything for the new one starts.
// Resetting watchFilter_ is what forces new models: two playlists can have equal filters, and
// startWatches would otherwise take the filter as unchanged.
void HomePage::setActivePlaylist(std::optional<qint64> id)
{
    // known_ lets the first report through even when it says there is no playlist. activeId_ is
    // empty from the start, so comparing the ids alone would drop that report and leave the page
    // not knowing.
    if (known_ && id == activeId_)
        return;
    known_ = true;
    activeId_ = id;
    excluded_.reset();
    watchFilter_.reset();
    snapshot_.reset();
    clearModels();
    status_.follow(container(), activeId_);
    // With parental control the watches wait for the excluded categories, so that no row lists
    // hidden items in the meantime. Without it, or without a playlist, startWatches decides at
    // once.
    if (activeId_ && parental_)
        followParental();
    else
        startWatches();
    rebuild();
}

void HomePage::followParental()
{
    excluded_ = std::make_unique<ExcludedCategoryIds>(*parental_, *activeId_);
    // No watch starts here: startWatches refuses to run until the set has a value. This signal
    // also brings later changes of the set, which replace the models when the filter differs.
    connect(excluded_.get(), &ExcludedCategoryIds::changed, this, [this] {
        startWatches();
        rebuild();
    });
}

void HomePage::clearModels()
{
    // Each slot is emptied before its model is scheduled for deletion, so code that runs on
    // modelsChanged finds null and not a model about to go. The deletion waits for the event loop
    // because this can run inside a signal handler. A slot added for a new row must be listed
    // here, or its rows would outlive a change of playlist.
    for (WatchListModelBase **slot : {&cw_, &channels_, &movies_, &series_, &more_}) {
        if (WatchListModelBase *old = std::exchange(*slot, nullptr))
            old->deleteLater();
    }
    emit modelsChanged();
}

// Takes ownership and connects before starting, so that no signal of the first load is missed.
// Callers put the model in its slot before calling this, because rebuild reads the slots and not
// the sender.
void HomePage::adopt(WatchListModelBase *model)
{
    model->setParent(this);
    connect(model, &WatchListModelBase::statusChanged, this, [this] { rebuild(); });
    connect(model, &WatchListModelBase::countChanged, this, [this] { rebuild(); });
    // Status and count changes go to rebuild, but a list can change its contents at the same
    // length. The revision covers that case: tile bindings read it and so ask for their values
    // again.
    const auto bump = [this] {
        ++revision_;
        emit revisionChanged();
    };
    connect(model, &QAbstractItemModel::dataChanged, this, bump);
    connect(model, &QAbstractItemModel::modelReset, this, bump);
    connect(model, &QAbstractItemModel::rowsInserted, this, bump);
    connect(model, &QAbstractItemModel::rowsRemoved, this, bump);
    ++watchStarts_;
    model->start();
}

// Brings the models in line with the playlist, the switch and the filter, and may be called as
// often as wanted. Turning the switch on under an unchanged filter creates only the Continue
// watching model; a changed filter replaces the models of every row.
void HomePage::startWatches()
{
    if (disposed() || !activeId_ || !catalog_ || !favorites_ || !history_)
        return;
    // Before the first value there is no telling which categories are hidden, so nothing is
    // started with an empty filter in its place.
    if (excluded_ && !excluded_->hasValue())
        return;
    const ParentalFilter filter = excluded_ ? excluded_->filter() : ParentalFilter{};
    const qint64 playlist = *activeId_;
    bool changedModels = false;

    // The Continue watching watch runs only while the switch is on.
    const bool wantContinue = continueOn();
    if (!wantContinue && cw_) {
        std::exchange(cw_, nullptr)->deleteLater();
        changedModels = true;
    }
    // An empty watchFilter_ differs from every filter, even from a default one, so the first call
    // after a playlist change always builds the models.
    const bool refilter = watchFilter_ != filter;
    if (refilter) {
        watchFilter_ = filter;
        clearModels();
        changedModels = true;
    }
    // Comes after the filter step because clearModels also empties cw_. In the other order a model
    // created here would be dropped again at once.
    if (wantContinue && !cw_) {
        // The callbacks hold the repositories weakly, so a model waiting for its deletion does not
        // keep one open. A source that finds its repository gone throws instead of returning a
        // watch.
        std::weak_ptr<HistoryRepository> weak = history_;
        // The key joins the entry's type and item key, which keeps two entries apart when their
        // item keys are equal but their types are not.
        cw_ = new WatchListModel<ContinueWatchingEntry>({
            .source = [weak, playlist, filter](int) -> QCoro::AsyncGenerator<std::vector<ContinueWatchingEntry>> {
                const auto history = weak.lock();
                if (!history)
                    throw std::runtime_error("the history is closed");
                return history->watchContinueWatching(kRowLimit, playlist, filter);
            },
            .key = [](const ContinueWatchingEntry &e) { return enumText(e.type) + QLatin1Char('/') + e.itemKey; },
            .roles = {{homeContinueRole, "tile"}},
            .data = [](const ContinueWatchingEntry &e, int role) -> QVariant {
                return role == homeContinueRole ? QVariant::fromValue(ContinueTileView::of(e)) : QVariant();
            },
        });
        adopt(cw_);
        changedModels = true;
    }
    if (refilter) {
        std::weak_ptr<FavoritesRepository> favorites = favorites_;
        channels_ = new WatchListModel<FavoriteChannelEntry>({
            .source = [favorites, playlist, filter](int) -> QCoro::AsyncGenerator<std::vector<FavoriteChannelEntry>> {
                const auto repo = favorites.lock();
                if (!repo)
                    throw std::runtime_error("the favorites are closed");
                return repo->watchChannels(kRowLimit, playlist, filter);
            },
            .key = [](const FavoriteChannelEntry &e) { return e.itemKey; },
            .roles = {{homeTitleRole, "title"},
                      {homeImageRole, "artworkUrl"},
                      {homeNumberRole, "number"},
                      {homeOpensRole, "opens"}},
            .data = [](const FavoriteChannelEntry &e, int role) -> QVariant {
                // These fallbacks are repeated in channelTile, which QML calls by index. A change
                // to one belongs in the other too, or the same tile would differ by the way it is
                // read.
                switch (role) {
                // A channel that left the catalog keeps the saved name and image.
                case homeTitleRole: return e.channelName.value_or(e.fallbackName);
                case homeImageRole: return e.channelLogo.value_or(e.fallbackImage.value_or(QString()));
                case homeNumberRole: return e.channelNumber ? QVariant(*e.channelNumber) : QVariant();
                case homeOpensRole: return homeChannelKey(e).has_value();
                default: return {};
                }
            },
        });
        adopt(channels_);
        // The catalog reads take only the excluded category ids, whereas the history and favorites
        // reads take the whole filter.
        const CategoryIdSet excluded = filter.excluded;
        std::weak_ptr<CatalogRepository> catalog = catalog_;
        movies_ = new WatchListModel<Movie, MovieList>({
            .source = [catalog, playlist, excluded](int) -> QCoro::AsyncGenerator<MovieList> {
                const auto repo = catalog.lock();
                if (!repo)
                    throw std::runtime_error("the catalog is closed");
                return repo->watchRecentMoviesOrFirst(playlist, excluded, kRowLimit);
            },
            .key = [](const Movie &m) { return m->key.text(); },
            .roles = homePosterRoles(),
            .data = [](const Movie &m, int role) { return homePosterRole(m, role); },
        });
        adopt(movies_);
        series_ = new WatchListModel<Series, SeriesList>({
            .source = [catalog, playlist, excluded](int) -> QCoro::AsyncGenerator<SeriesList> {
                const auto repo = catalog.lock();
                if (!repo)
                    throw std::runtime_error("the catalog is closed");
                return repo->watchRecentSeriesOrFirst(playlist, excluded, kRowLimit);
            },
            .key = [](const Series &s) { return s->key.text(); },
            .roles = homePosterRoles(),
            .data = [](const Series &s, int role) { return homePosterRole(s, role); },
        });
        adopt(series_);
        // Runs the query of the movies row with a limit of 40 and drops the first 20, so this row
        // goes on where that one ends. Its list is a std::vector and not a MovieList, because
        // homeMoviesAfter builds a new one; readers must name that type to homeRows.
        more_ = new WatchListModel<Movie>({
            .source = [catalog, playlist, excluded](int) -> QCoro::AsyncGenerator<std::vector<Movie>> {
                const auto repo = catalog.lock();
                if (!repo)
                    throw std::runtime_error("the catalog is closed");
                return homeMoviesAfter(repo->watchRecentMoviesOrFirst(playlist, excluded, kMoreLimit),
                                       size_t(kRowLimit));
            },
            .key = [](const Movie &m) { return m->key.text(); },
            .roles = homePosterRoles(),
            .data = [](const Movie &m, int role) { return homePosterRole(m, role); },
        });
        adopt(more_);
    }
    // Sent once all slots are filled, so a binding that reads several models gets the new set
    // together.
    if (changedModels)
        emit modelsChanged();
}

// The layout decides which list stands in the series row, so the answer can change without either
// model being replaced.
WatchListModelBase *HomePage::seriesRowTiles() const
{
    return layout_.seriesRowKey == u"home-more-movies" ? more_ : series_;
}

// Gathers every input afresh on each call, so it does not matter which signal led here or in which
// order the signals came.
void HomePage::rebuild()
{
    if (disposed())
        return;
    HomeInputs in;
    in.known = known_;
    in.playlistId = activeId_;
    in.tv = tv();
    in.continueOn = continueOn();
    in.syncFailed = status_.syncFailed();
    in.freshnessKnown = status_.freshnessKnown();
    // Until the parental set is there no watch runs: every row loads.
    in.continueWatching = homeWatchOf(cw_);
    in.channels = homeWatchOf(channels_);
    in.movies = homeWatchOf(movies_);
    in.series = homeWatchOf(series_);
    in.moreMovies = homeWatchOf(more_);
    // Without a set no watch was started, and the rows would appear to load forever; they are
    // shown as failed so that Retry can read the set again. A set that failed after delivering a
    // value does not count, since its watches go on.
    if (excluded_ && excluded_->failed() && !excluded_->hasValue()) {
        const HomeWatch failed{.failed = true};
        in.continueWatching = in.channels = in.movies = in.series = in.moreMovies = failed;
    }

    // The hero reads the current lists of the two limit-20 watches; a list
    // not there yet counts as empty.
    static const MovieList noMovies;
    static const SeriesList noSeries;
    const MovieList *movies = homeRows<Movie, MovieList>(movies_);
    const SeriesList *series = homeRows<Series, SeriesList>(series_);
    const QVariantList hero =
        HeroCarousel::itemsValue(heroItemsFrom(movies ? *movies : noMovies, series ? *series : noSeries));
    in.heroCount = int(hero.size());
    // Model signals come often and mostly leave the hero as it was. The comparison keeps the
    // carousel from getting an equal list as a new one.
    if (hero != heroItems_) {
        heroItems_ = hero;
        emit heroChanged();
    }

    const HomeLayout next = homeLayoutFor(in);
    // Compared before layout_ is overwritten, and signalled only at the end, when the parts
    // already hold the new layout.
    const bool differs = next != layout_;
    layout_ = next;
    rows_.show(layout_);
    status_.show(layout_);
    // A snapshot exists only after hideEntry hid the sole entry on a television. The exchange
    // takes it out, so the refocus is asked for once. In any other view than content the snapshot
    // stays for a later rebuild. Sections use the short key "cw", while row actions use "home-cw".
    if (snapshot_ && layout_.view == HomeView::content && !layout_.sections.contains(QStringLiteral("cw"))) {
        const QStringList dropped = *std::exchange(snapshot_, std::nullopt);
        const QStringList candidates = homeRefocusCandidates(dropped);
        // The zero timer runs after this call, and so after changed has let QML remove the row.
        // With the page as its context it is dropped when the page is destroyed, and the check
        // covers a page already disposed but not yet destroyed.
        QTimer::singleShot(0, this, [this, candidates] {
            if (!disposed())
                emit refocusWanted(candidates);
        });
    }
    if (differs)
        emit changed();
}

ContinueTileView HomePage::continueTile(int index, int) const
{
    const auto *rows = homeRows<ContinueWatchingEntry, std::vector<ContinueWatchingEntry>>(cw_);
    // A delegate can ask with an index from before the list shrank, so an index outside the list
    // gives an empty tile.
    if (!rows || index < 0 || index >= int(rows->size()))
        return {};
    return ContinueTileView::of((*rows)[size_t(index)]);
}

HomeChannelTile HomePage::channelTile(int index, int) const
{
    const auto *rows = homeRows<FavoriteChannelEntry, std::vector<FavoriteChannelEntry>>(channels_);
    if (!rows || index < 0 || index >= int(rows->size()))
        return {};
    const FavoriteChannelEntry &e = (*rows)[size_t(index)];
    return {.title = e.channelName.value_or(e.fallbackName),
            .artworkUrl = e.channelLogo.value_or(e.fallbackImage.value_or(QString())),
            .number = e.channelNumber ? QVariant(*e.channelNumber) : QVariant(),
            .opens = homeChannelKey(e).has_value()};
}

namespace {

// A missing year or picture comes out as an empty string, while the rating stays a QVariant so
// that "none" can still be told from a number.
template <typename Item>
HomePosterTile homePosterOf(const Item &item)
{
    return {.title = homePosterRole(item, homeTitleRole).toString(),
            .imageUrl = homePosterRole(item, homeImageRole).toString(),
            .subtitle = homePosterRole(item, homeSubtitleRole).toString(),
            .rating = homePosterRole(item, homeRatingRole)};
}

} // namespace

HomePosterTile HomePage::posterTile(const QString &rowKey, int index, int) const
{
    if (index < 0)
        return {};
    // The two movie rows need separate branches because their models hold different list types. An
    // unknown row key gives an empty tile.
    if (rowKey == u"home-movies") {
        if (const auto *rows = homeRows<Movie, MovieList>(movies_); rows && index < int(rows->size()))
            return homePosterOf((*rows)[size_t(index)]);
    } else if (rowKey == u"home-more-movies") {
        if (const auto *rows = homeRows<Movie, std::vector<Movie>>(more_); rows && index < int(rows->size()))
            return homePosterOf((*rows)[size_t(index)]);
    } else if (rowKey == u"home-series") {
        if (const auto *rows = homeRows<Series, SeriesList>(series_); rows && index < int(rows->size()))
            return homePosterOf((*rows)[size_t(index)]);
    }
    return {};
}

// ---- sizes --------------------------------------------------------------------

namespace {

// Every key but the first two counts as a poster row, which covers the movies, the series and the
// further movies.
HomeRowKind homeKindOf(const QString &rowKey)
{
    if (rowKey == u"home-cw")
        return HomeRowKind::continueWatching;
    if (rowKey == u"home-channels")
        return HomeRowKind::channels;
    return HomeRowKind::poster;
}

} // namespace

qreal HomePage::tileWidth(const QString &rowKey, qreal width) const
{
    return homeTileWidth(formFactor_, width, homeKindOf(rowKey));
}

qreal HomePage::rowHeight(const QString &rowKey, qreal tileWidth, const TextStyle &titleSmall,
                          const TextStyle &caption) const
{
    // The theme's styles are already scaled.
    const LineStyle title = lineStyleOf(titleSmall);
    // continueRowHeight takes the small style before the title and posterRowHeight the title
    // before the small one. Both are LineStyle values, so the compiler would accept them swapped
    // and the height would be wrong.
    const LineStyle small = lineStyleOf(caption);
    switch (homeKindOf(rowKey)) {
    case HomeRowKind::continueWatching: return continueRowHeight(small, 1.0, title, tileWidth);
    case HomeRowKind::channels: return channelRowHeight(title, 1.0);
    case HomeRowKind::poster: break;
    }
    return posterRowHeight(title, small, 1.0, tileWidth);
}

// ---- actions ------------------------------------------------------------------

void HomePage::push(const QString &location) const
{
    if (container())
        container()->read(appRouterProvider())->pushLocation(location);
}

void HomePage::go(const QString &location) const
{
    if (container())
        goToLocation(*container()->read(appRouterProvider()), location);
}

void HomePage::open(const QString &rowKey, int index)
{
    if (disposed() || !container() || index < 0)
        return;
    if (rowKey == u"home-cw") {
        const auto *rows = homeRows<ContinueWatchingEntry, std::vector<ContinueWatchingEntry>>(cw_);
        if (!rows || index >= int(rows->size()))
            return;
        // Copied out of the model, because the list can be replaced while playback starts or an
        // error dialog is open.
        const ContinueWatchingEntry entry = (*rows)[size_t(index)];
        // The language is looked up when a text is needed and not now, so a dialog shown later
        // uses the language of that moment. The QPointer turns null if the texts object is
        // destroyed first.
        QPointer<L10nTexts> texts = this->texts();
        std::function<const AppLocalizations &()> language = [texts]() -> const AppLocalizations & {
            return homeLanguageOf(texts);
        };
        playEntryOrShowError(ContinueWatchingServices::of(*container(), language), entry, scope().token(), container(),
                             language, hideActionFor(entry, rows->size() == 1));
        return;
    }
    if (rowKey == u"home-channels") {
        const auto *rows = homeRows<FavoriteChannelEntry, std::vector<FavoriteChannelEntry>>(channels_);
        if (!rows || index >= int(rows->size()))
            return;
        // A favorite whose channel left the catalog still shows its saved name but has no key, so
        // activating it does nothing.
        if (const auto key = homeChannelKey((*rows)[size_t(index)]))
            go(liveLocation(false, *key, true));
        return;
    }
    const auto detail = [this](const QString &path, const QString &key) {
        push(buildLocation(path, {{QStringLiteral("key"), key}}));
    };
    if (rowKey == u"home-movies" || rowKey == u"home-more-movies") {
        WatchListModelBase *model = rowKey == u"home-movies" ? movies_ : more_;
        // The model is either of the two movie models, and only the cast that names its list type
        // succeeds. For the further movies the first one gives null and the second finds the rows.
        if (const auto *rows = homeRows<Movie, MovieList>(model); rows && index < int(rows->size()))
            detail(QStringLiteral("/movies/detail"), (*rows)[size_t(index)]->key.text());
        else if (const auto *more = homeRows<Movie, std::vector<Movie>>(model); more && index < int(more->size()))
            detail(QStringLiteral("/movies/detail"), (*more)[size_t(index)]->key.text());
        return;
    }
    if (rowKey == u"home-series") {
        if (const auto *rows = homeRows<Series, SeriesList>(series_); rows && index < int(rows->size()))
            detail(QStringLiteral("/series/detail"), (*rows)[size_t(index)]->key.text());
    }
}

std::function<void()> HomePage::hideActionFor(const ContinueWatchingEntry &entry, bool isLast)
{
    // The entry and isLast are fixed when the action is made, not when it runs, so a menu left
    // open still hides the entry it was opened for. The token is checked before the page is
    // touched, since the action can be called after the page is gone.
    return [this, alive = scope().token(), entry, isLast] {
        if (alive.alive())
            hideEntry(entry, isLast);
    };
}

void HomePage::menu(const QString &rowKey, int index)
{
    if (disposed() || !container() || rowKey != u"home-cw")
        return;
    const auto *rows = homeRows<ContinueWatchingEntry, std::vector<ContinueWatchingEntry>>(cw_);
    if (!rows || index < 0 || index >= int(rows->size()))
        return;
    homeMenuFlow(container(), &l10n(), hideActionFor((*rows)[size_t(index)], rows->size() == 1));
}

bool HomePage::channelOpens(int index) const
{
    const auto *rows = homeRows<FavoriteChannelEntry, std::vector<FavoriteChannelEntry>>(channels_);
    return rows && index >= 0 && index < int(rows->size()) && homeChannelKey((*rows)[size_t(index)]).has_value();
}

void HomePage::hideContinueEntry(int index)
{
    const auto *rows = homeRows<ContinueWatchingEntry, std::vector<ContinueWatchingEntry>>(cw_);
    if (disposed() || !rows || index < 0 || index >= int(rows->size()))
        return;
    hideEntry((*rows)[size_t(index)], rows->size() == 1);
}

void HomePage::hideEntry(const ContinueWatchingEntry &entry, bool isLast)
{
    if (disposed())
        return;
    // Stored before the hide starts, because the history watch can report the shorter list before
    // the hide's own result arrives. Only the last entry takes the row with it, and only a
    // television needs the focus placed again.
    if (tv() && isLast)
        snapshot_ = layout_.sections;
    // Numbers this hide within its slot, so that a late failure of an earlier hide does not clear
    // the snapshot stored for a newer one.
    const unsigned long long request = scope().start(kHideSlot);
    auto hide = homeHideFlow(history_, entry);
    homeAfterHide(std::move(hide), scope().token(), [this, request] {
        // A failed hide leaves the entry where it was.
        if (scope().isCurrent(request, kHideSlot))
            snapshot_.reset();
    });
}

void HomePage::seeAll(const QString &rowKey)
{
    if (disposed())
        return;
    // Continue watching has a page of its own that is pushed on top of home, while the other rows
    // go to their section's location. Both movie rows lead to the same place, and an unknown key
    // does nothing.
    if (rowKey == u"home-cw")
        push(QStringLiteral("/home/continue"));
    else if (rowKey == u"home-channels")
        go(liveLocation(true));
    else if (rowKey == u"home-movies" || rowKey == u"home-more-movies")
        go(moviesLocation(true));
    else if (rowKey == u"home-series")
        go(seriesLocation(true));
}

void HomePage::retryRow(const QString &rowKey)
{
    if (disposed())
        return;
    // In this state there are no models to retry, so Retry on whichever row reads the excluded set
    // again. Its changed signal then starts the watches for all rows.
    if (excluded_ && excluded_->failed() && !excluded_->hasValue()) {
        excluded_->reread();
        return;
    }
    WatchListModelBase *model = nullptr;
    if (rowKey == u"home-cw")
        model = cw_;
    else if (rowKey == u"home-channels")
        model = channels_;
    else if (rowKey == u"home-movies")
        model = movies_;
    else if (rowKey == u"home-series")
        model = series_;
    else if (rowKey == u"home-more-movies")
        model = more_;
    if (model) {
        ++watchStarts_;
        model->retry();
    }
}

void HomePage::retryCatalogSync()
{
    if (disposed() || !container() || !activeId_)
        return;
    // A StateError from the request is turned into a message for the user; other exceptions pass
    // through to the caller.
    try {
        // The banner follows the progress; the job is not waited for.
        const CompleterPtr done = container()->read(syncSchedulerProvider())->requestCatalogSync(*activeId_);
        (void)done;
    } catch (const StateError &) {
        container()->read(snackbarServiceProvider())->replace(homeText(l10n(), HomeText::couldNotLoad));
    }
}

void HomePage::addPlaylist() { push(QStringLiteral("/playlists/add")); }

void HomePage::openLiveTv() { go(liveLocation()); }

// ---- focus --------------------------------------------------------------------

bool HomePage::backKey(QQuickItem *page, QQuickItem *first, FocusNavigator *navigator, int key)
{
    if (disposed() || !page || !first || !navigator || !isBackKey(key) || !page->window() || !first->window())
        return false;
    QQuickItem *focus = page->window()->activeFocusItem();
    // With the focus already on or inside the first item there is nowhere to climb, so the key is
    // left to other handlers. From a tile in a lower row the focus climbs and the key counts as
    // taken.
    if (!focus || !FocusNavigator::isWithinSubtree(focus, page) || focus == first ||
        FocusNavigator::isWithinSubtree(focus, first))
        return false;
    navigator->climbFocusUp(page, first);
    return true;
}

void HomePage::refocusAfterContinueRow(QQuickItem *page, const QStringList &candidates, const QVariantList &groups,
                                       FocusNavigator *navigator)
{
    if (disposed() || !page || !page->window() || !navigator)
        return;
    QQuickItem *focus = page->window()->activeFocusItem();
    // The user has already focused something shown on the page (the hidden
    // row's items keep the focus they had until it moves).
    if (focus && !(focus->flags() & QQuickItem::ItemIsFocusScope) && focus->isVisible() &&
        FocusNavigator::isWithinSubtree(focus, page))
        return;
    // The order of the candidates decides, not that of the groups. A candidate is passed over when
    // its section has left the layout since the snapshot, when its group is not visible, or when
    // nothing in it can take the focus. If none fits, the focus stays as it is.
    for (const QString &key : candidates) {
        if (!layout_.sections.contains(key))
            continue;
        for (const QVariant &g : groups) {
            auto *group = g.value<QQuickItem *>();
            if (!group || group->objectName() != QStringLiteral("home-section-") + key || !group->window() ||
                !group->isVisible())
                continue;
            const std::vector<QQuickItem *> inside = focusCandidates(group);
            if (inside.empty())
                continue;
            navigator->focusItem(inside.front());
            return;
        }
    }
}

} // namespace torvel
