/*
 * Runs the browse page for movies or series and the list behind it. The page reads section and
 * category from its location and follows the active playlist. The controller starts once its
 * inputs are in, then follows the categories, the parental state and the set of excluded
 * categories. Changes to these, to the entry or to the order meet in runQuery, which builds a new
 * list model when its query key differs; nothing is queried before the excluded set has arrived.
 * Model signals then lead to changed(), on which content, subtitle and limits are read anew.
 */
#include "ui/library/browse_controller.h"

#include "data/catalog_reads.h"
#include "data/read_providers.h"
#include "data/user_reads.h"
#include "frame/async/map_stream.h"
#include "frame/async/scope_follow.h"
#include "frame/log.h"
#include "parental/category_locks.h"
#include "parental/excluded_category_ids.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "sources/playlist_providers.h"
#include "ui/focus/watch_list_model.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/ui_services.h"
#include "ui/library/library_rules.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QCoroAsyncGenerator>

#include <stdexcept>

namespace torvel {

// ---- the page -------------------------------------------------------------------

BrowsePage::BrowsePage(QObject *parent) : ScreenPage(parent) {}

BrowsePage::~BrowsePage() = default;

// A location that does not resolve to the series route counts as movies, and one without a
// category selects all of them.
void BrowsePage::pageLocationChanged()
{
    const RouteMatch match = resolveLocation(pageLocation());
    section_ = match.id == RouteId::series ? Section::series : Section::movie;
    selector_ = match.args.cat.value_or(CategorySelector::all());
    emit changed();
}

void BrowsePage::start()
{
    active_ = followActivePlaylist(this, scope(), "browse page",
                                   [this](std::optional<qint64> id) { setActivePlaylistId(id); });
}

// known_ tells "not answered yet" from "answered, and there is no playlist". The first answer
// therefore gets through even when it is nullopt and equals the initial activeId_; later repeats
// are dropped.
void BrowsePage::setActivePlaylistId(std::optional<qint64> id)
{
    if (known_ && id == activeId_)
        return;
    known_ = true;
    activeId_ = id;
    emit changed();
}

// Loading lasts until both the playlist answer and the page's location are there, so None shows
// only when it is certain that no playlist is active.
BrowsePage::View BrowsePage::view() const
{
    if (!known_ || pageLocation().isEmpty())
        return View::Loading;
    return activeId_ ? View::Screen : View::None;
}

void BrowsePage::addPlaylist()
{
    if (ProviderContainer *shown = container())
        shown->read(appRouterProvider())->pushLocation(QStringLiteral("/playlists/add"));
}

// ---- the lists ------------------------------------------------------------------

namespace {

// One set of roles serves the movie, series and favorites models alike, which lets keyOfTile read
// keyRole from any of them without knowing the item type.
enum BrowseRole { titleRole = Qt::UserRole + 1, imageRole, subtitleRole, lowQualityRole, ratingRole, keyRole };

QHash<int, QByteArray> browseRoles()
{
    return {{titleRole, "title"},           {imageRole, "imageUrl"}, {subtitleRole, "subtitle"},
            {lowQualityRole, "lowQuality"}, {ratingRole, "rating"},  {keyRole, "itemKey"}};
}

// A missing year gives an empty text, while a missing rating below gives an invalid QVariant, so
// that "no rating" stays distinct from a rating of 0.
QVariant yearText(const std::optional<qint64> &year) { return year ? QString::number(*year) : QString(); }

QVariant ratingValue(const std::optional<double> &rating) { return rating ? QVariant(*rating) : QVariant(); }

// A movie or series tile's role.
template <typename Item>
QVariant itemRole(const Item &item, int role, bool badges)
{
    switch (role) {
    case titleRole: return item->name;
    case imageRole: return tilePicture(item);
    case subtitleRole: return yearText(item->year);
    case lowQualityRole: return badges && hasLowQualityTag(item->name);
    case ratingRole: return ratingValue(item->rating);
    case keyRole: return item->key.text();
    default: return {};
    }
}

// An orphan row still has a title, a picture and a key, but year and rating are left blank. The
// picture is the current one, else the fallback, else an empty text.
QVariant favoriteRole(const FavoriteListEntry &row, int role, bool badges)
{
    switch (role) {
    case titleRole: return favoriteTitle(row);
    case imageRole: return row.curImage.value_or(row.fallbackImage.value_or(QString()));
    case subtitleRole: return row.isOrphan ? QString() : yearText(row.year);
    case lowQualityRole: return badges && hasLowQualityTag(favoriteTitle(row));
    case ratingRole: return row.isOrphan ? QVariant() : ratingValue(row.rating);
    case keyRole: return row.itemKey;
    default: return {};
    }
}

// The key text of a tile of any of the browse models.
QString keyOfTile(const WatchListModelBase *model, int index)
{
    // A null model or an index outside the list gives an empty text instead of reaching into the
    // model.
    if (!model || index < 0 || index >= model->count())
        return {};
    return model->data(model->index(index), keyRole).toString();
}

} // namespace

// ---- the controller -------------------------------------------------------------

BrowseController::BrowseController(QObject *parent) : QObject(parent) {}

// Starts at once with the given services instead of looking for a container. Playlist, section and
// initial wire are fixed from here on, because their setters do nothing once started_ is set.
BrowseController::BrowseController(qint64 playlistId, Section section, const QString &initialWire,
                                   FormFactor formFactor, BrowseServices services, QObject *parent)
    : QObject(parent), playlistId_(playlistId), section_(section), initialWire_(initialWire), formFactor_(formFactor)
{
    complete_ = true;
    begin(std::move(services));
}

BrowseController::~BrowseController() { dispose(); }

// May be called more than once; the destructor calls it again. The scope goes first, since the
// other methods test scope_.disposed() and then leave the state alone.
void BrowseController::dispose()
{
    if (scope_.disposed())
        return;
    scope_.dispose();
    excluded_.reset();
    if (tiles_) {
        // tiles_ is cleared before the delete, so a signal raised on the way out no longer matches
        // tiles_ and its handler returns.
        WatchListModelBase *old = tiles_;
        tiles_ = nullptr;
        delete old;
    }
}

// Holding the start back until here lets section and initial wire be set in any order relative to
// the playlist id. An id that comes later starts the controller from setPlaylistId.
void BrowseController::componentComplete()
{
    complete_ = true;
    startFromContainer();
}

void BrowseController::setPlaylistId(int id)
{
    // A controller never switches playlists: the page makes a new one.
    if (started_ || id == playlistId_)
        return;
    playlistId_ = id;
    emit inputsChanged();
    startFromContainer();
}

void BrowseController::setSectionKind(CatalogSection::Kind section)
{
    const Section s = CatalogSection::sectionOf(section);
    if (started_ || s == section_)
        return;
    section_ = s;
    emit inputsChanged();
}

void BrowseController::setInitialWire(const QString &wire)
{
    if (started_ || wire == initialWire_)
        return;
    initialWire_ = wire;
    emit inputsChanged();
}

// Unlike the other inputs this one may still change after the start, and it does not restart the
// list.
void BrowseController::setFormFactorKind(FormFactorKind::Kind formFactor)
{
    const FormFactor f = FormFactorKind::formFactorOf(formFactor);
    if (f == formFactor_)
        return;
    formFactor_ = f;
    emit inputsChanged();
}

// Tried from both componentComplete and setPlaylistId; whichever call completes the conditions
// starts it, and started_ keeps it to one start. An id of 0 or less means no playlist has been
// given yet.
void BrowseController::startFromContainer()
{
    if (started_ || !complete_ || playlistId_ <= 0)
        return;
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container) {
        // started_ is still false here, so setting another playlist id tries again.
        logLine(QStringLiteral("ui: the browse screen has no container"));
        return;
    }
    RouterMoves moves = routerMoves(container->read(appRouterProvider()));
    begin({.catalog = container->read(catalogRepositoryProvider()),
           .favorites = container->read(favoritesRepositoryProvider()),
           .parental = container->read(parentalControllerProvider()),
           .go = std::move(moves.go),
           .push = std::move(moves.push)});
}

// An initial wire that does not parse falls back to all categories. The category follow may
// deliver before the excluded set does; runQuery then returns without a list, and
// onExcludedChanged makes the first one.
void BrowseController::begin(BrowseServices services)
{
    started_ = true;
    services_ = std::move(services);
    selector_ = CategorySelector::fromWire(initialWire_).value_or(CategorySelector::all());
    const ScreenScope::Token alive = scope_.token();
    if (services_.catalog) {
        // New categories can change which selector is in force, hence the query. If it stays the
        // same, the key stays the same too and the running list is kept; bump still refreshes
        // names and counts.
        followInScope(services_.catalog->watchCategories(playlistId_, section_), alive,
                      [this](const std::vector<Category> &categories) {
                          categories_ = categories;
                          categoriesLoaded_ = true;
                          runQuery();
                          bump();
                      });
    }
    if (services_.parental) {
        // Read before the excluded set is taken in below, because the first favorites list already
        // filters by it.
        parentalActive_ = services_.parental->isActive();
        scope_.own(connect(services_.parental.get(), &ParentalController::changed, this,
                           &BrowseController::onParentalChanged));
        excluded_ = std::make_unique<ExcludedCategoryIds>(*services_.parental, playlistId_);
        connect(excluded_.get(), &ExcludedCategoryIds::changed, this, &BrowseController::onExcludedChanged);
        // Called by hand for a value the set may already hold, for which no signal would come
        // after the connection.
        onExcludedChanged();
    }
}

// Takes in a new excluded set, or its loss. While the set is unknown or failed no list stays up,
// since its rows could belong to excluded categories.
void BrowseController::onExcludedChanged()
{
    if (scope_.disposed() || !excluded_)
        return;
    if (excluded_->hasValue() && !excluded_->failed()) {
        excludedIds_ = excluded_->value();
        // The query key holds this number in place of the set itself. Each delivery raises it, say
        // from 1 to 2, so the list is rebuilt with the new set.
        ++excludedSerial_;
        excludedReady_ = true;
        excludedError_ = false;
    } else {
        // Losing the set takes the list down with it.
        if (excludedReady_) {
            lastQueryKey_.reset();
            replaceTiles(nullptr);
        }
        excludedReady_ = false;
        excludedError_ = excluded_->failed();
        excludedIds_.clear();
        // After a failure there is no grid coming whose first tile could take the focus.
        if (excludedError_)
            focusFirstTilePending_ = false;
    }
    // When the set was lost this returns at once, because excludedReady_ is false; only a usable
    // set leads to a list.
    runQuery();
    bump();
}

// For a list other than the favorites the key does not change, so the rows stay. The bump is
// needed all the same, as the subtitle's count asks which categories are locked.
void BrowseController::onParentalChanged()
{
    if (scope_.disposed() || !services_.parental)
        return;
    parentalActive_ = services_.parental->isActive();
    runQuery();
    bump();
}

// selector_ keeps what was asked for. The selector in force is worked out from it on each call, so
// it follows the categories as they arrive or change.
CategorySelector BrowseController::selectorInForce() const
{
    return effectiveSelector(selector_, categories_, categoriesLoaded_);
}

// The one place where lists are started. Whatever a list's rows depend on has to be part of the
// key, or a change to it would leave the old list standing. Example: switching parental control on
// keeps the key of "all" the same but turns the favorites' flag from false to true, which makes a
// new model.
void BrowseController::runQuery()
{
    if (scope_.disposed() || !excludedReady_)
        return;
    const CategorySelector selector = selectorInForce();
    const bool favorites = selector.variant() == CategorySelector::Variant::favorites;
    // Only the favorites' rows depend on whether parental control is active.
    const QueryKey key{playlistId_,   selector.wire(), sort_, excludedSerial_, favorites && parentalActive_,
                       reloadCounter_};
    // An equal key keeps the model with the rows it has loaded. Callers that want a fresh start
    // regardless reset lastQueryKey_ first.
    if (lastQueryKey_ == key)
        return;
    lastQueryKey_ = key;
    ++listStarts_;
    // A new order or parental set asks as many rows as the limit has grown to.
    replaceTiles(favorites ? makeFavoritesModel() : makeListModel(selector, limit_));
}

// Everything the source needs is copied into the model here. A later change of order or excluded
// set does not reach a running model; it takes a new one through runQuery.
WatchListModelBase *BrowseController::makeListModel(const CategorySelector &selector, int firstLimit)
{
    const qint64 playlist = playlistId_;
    const CategoryIdSet excluded = excludedIds_;
    const CatalogSort sort = sort_;
    const bool recent = selector.variant() == CategorySelector::Variant::recent;
    const std::optional<qint64> category = selector.variant() == CategorySelector::Variant::category
                                               ? std::optional<qint64>(selector.categoryId())
                                               : std::nullopt;
    // The model does not keep the catalog alive. A source asked after the catalog is gone throws
    // instead of using it.
    std::weak_ptr<CatalogRepository> weak = services_.catalog;
    const bool badges = lowQualityBadges();
    // Builds the model for one item type from two repository methods: the paged one, asked with
    // limit, order and category, and the latest one, which takes none of these and is bounded by
    // kRecentLimit.
    const auto make = [&]<typename Item, typename List>(
                          QCoro::AsyncGenerator<List> (CatalogRepository::*paged)(qint64, qint64, CategoryIdSet,
                                                                                  CatalogSort, std::optional<qint64>),
                          QCoro::AsyncGenerator<List> (CatalogRepository::*latest)(qint64, CategoryIdSet,
                                                                                   qint64)) -> WatchListModelBase * {
        using Model = WatchListModel<Item, List>;
        // A recent list gets 0 for page size and first limit, which marks it as not paged; limit()
        // and reachedEnd() test for a limit above 0.
        typename Model::Config config{
            .source = [=](int limit) -> QCoro::AsyncGenerator<List> {
                const auto repo = weak.lock();
                if (!repo)
                    throw std::runtime_error("the catalog is closed");
                if (recent)
                    return ((*repo).*latest)(playlist, excluded, CatalogRepository::kRecentLimit);
                return ((*repo).*paged)(playlist, limit, excluded, sort, category);
            },
            .key = [](const Item &item) { return item->key.text(); },
            .roles = browseRoles(),
            .data = [badges](const Item &item, int role) { return itemRole(item, role, badges); },
            .pageSize = recent ? 0 : kBrowsePageSize,
            .firstLimit = recent ? 0 : firstLimit};
        return new Model(std::move(config));
    };
    // The types are spelled out in an explicit operator() call because Item appears in no
    // parameter of the lambda and cannot be deduced.
    if (section_ == Section::series)
        return make.operator()<Series, SeriesList>(&CatalogRepository::watchSeries,
                                                   &CatalogRepository::watchRecentSeries);
    return make.operator()<Movie, MovieList>(&CatalogRepository::watchMovies, &CatalogRepository::watchRecentMovies);
}

// The favorites come whole, so the source ignores the limit and no page size is set. Parental
// state and excluded set travel in the filter, copied at this moment.
WatchListModelBase *BrowseController::makeFavoritesModel()
{
    std::weak_ptr<FavoritesRepository> weak = services_.favorites;
    const qint64 playlist = playlistId_;
    const Section section = section_;
    const ParentalFilter filter{parentalActive_, excludedIds_};
    const CatalogSort sort = sort_;
    const bool badges = lowQualityBadges();
    WatchListModel<FavoriteListEntry>::Config config{
        .source = [=](int) -> QCoro::AsyncGenerator<std::vector<FavoriteListEntry>> {
            const auto repo = weak.lock();
            if (!repo)
                throw std::runtime_error("the catalog is closed");
            // The repository is not told the order, so each delivery is sorted here before the
            // model sees it.
            return mapEachValue<std::vector<FavoriteListEntry>>(repo->watchList(playlist, section, filter),
                                                                [sort](std::vector<FavoriteListEntry> rows) {
                                                                    sortFavoriteRows(rows, sort);
                                                                    return rows;
                                                                });
        },
        .key = [](const FavoriteListEntry &row) { return row.itemKey; },
        .roles = browseRoles(),
        .data = [badges](const FavoriteListEntry &row, int role) { return favoriteRole(row, role, badges); },
    };
    return new WatchListModel<FavoriteListEntry>(std::move(config));
}

// Makes the given model the current one, or leaves none when it is null. The controller becomes
// its parent. The old model lives on until the event loop deletes it and may still signal, which
// is why each handler first compares its model with tiles_.
void BrowseController::replaceTiles(WatchListModelBase *model)
{
    WatchListModelBase *old = tiles_;
    tiles_ = model;
    if (model) {
        model->setParent(this);
        connect(model, &WatchListModelBase::statusChanged, this, [this, model] {
            if (model != tiles_)
                return;
            const auto s = model->status();
            // Without tiles the wish to focus the first one is dropped; otherwise a grid appearing
            // much later would pull the focus to itself.
            if (s == WatchListModelBase::Empty || s == WatchListModelBase::Error)
                focusFirstTilePending_ = false;
            bump();
        });
        connect(model, &WatchListModelBase::countChanged, this, [this, model] {
            if (model == tiles_)
                bump();
        });
        connect(model, &WatchListModelBase::limitChanged, this, [this, model] {
            if (model != tiles_)
                return;
            // Remembered outside the model, so that a list rebuilt for a new order asks for as
            // many rows as were loaded before.
            limit_ = model->limit();
            bump();
        });
        // Started only after the connections, so that a status set during the start is not missed.
        model->start();
    }
    emit tilesChanged();
    // Released after tilesChanged, when views have been told of the new list, and deferred because
    // this call may come out of one of the old model's own signals.
    if (old)
        old->deleteLater();
}

void BrowseController::bump()
{
    ++revision_;
    emit changed();
}

// The order of the checks matters: a failed excluded set comes before everything else, and a set
// still awaited shows the skeleton. Only then does the list's own status count.
BrowseController::Content BrowseController::content() const
{
    if (excludedError_)
        return Content::ExcludedError;
    if (!excludedReady_ || !tiles_)
        return Content::Skeleton;
    switch (tiles_->status()) {
    case WatchListModelBase::Loading: return Content::Skeleton;
    case WatchListModelBase::Error: return Content::Error;
    case WatchListModelBase::Empty:
        return selectorInForce().variant() == CategorySelector::Variant::favorites ? Content::NoFavorites
                                                                                   : Content::Empty;
    case WatchListModelBase::Ready: break;
    }
    return Content::Grid;
}

QStringList BrowseController::sortChoices() const
{
    QStringList out;
    for (CatalogSort s : sortChoicesFor(selectorInForce()))
        out << enumText(s);
    return out;
}

bool BrowseController::emptyHasAction() const
{
    const auto v = selectorInForce().variant();
    return v == CategorySelector::Variant::recent || v == CategorySelector::Variant::category;
}

// A running paged list knows best. Without one, or with a list whose limit is 0, the remembered
// limit_ is given.
int BrowseController::limit() const { return tiles_ && tiles_->limit() > 0 ? tiles_->limit() : limit_; }

bool BrowseController::loadingMore() const { return tiles_ && tiles_->fetchingMore(); }

// With a limit of 100, 70 rows mean the end, while exactly 100 leave it open until a larger answer
// comes. The deliveries test keeps the count of 0 before the first answer from passing for an end.
bool BrowseController::reachedEnd() const
{
    // An answer shorter than asked is the end of a paged list.
    return tiles_ && tiles_->limit() > 0 && tiles_->deliveries() > 0 && !tiles_->fetchingMore() &&
           tiles_->count() < tiles_->limit();
}

QString BrowseController::subtitleIn(const AppLocalizations &l10n) const
{
    const CategorySelector selector = selectorInForce();
    std::function<bool(const Category &)> locked;
    // Without a parental controller the function stays empty. The lambda holds its own shared
    // pointer, so the controller lives as long as the check does.
    if (const auto parental = services_.parental)
        locked = [parental](const Category &c) {
            return parental->isCategoryLocked(LockableCategory::fromCategory(c));
        };
    // While the list loads its count says nothing yet, so 0 is passed.
    const qint64 shown = tiles_ && tiles_->status() != WatchListModelBase::Loading ? tiles_->count() : 0;
    std::optional<qint64> count = browseSelectorCount(selector, categories_, locked, shown);
    // Before the categories arrive there is nothing to add up.
    if (!categoriesLoaded_ && selector.variant() != CategorySelector::Variant::recent &&
        selector.variant() != CategorySelector::Variant::favorites)
        count.reset();
    return browseSubtitle(l10n, section_, selector, categories_, count);
}

QString BrowseController::subtitle(L10nTexts *texts) const { return subtitleIn(localizationsOf(texts)); }

// A wire text that does not parse leaves the selection as it is.
void BrowseController::selectEntry(const QString &wire)
{
    if (scope_.disposed())
        return;
    const auto pick = CategorySelector::fromWire(wire);
    if (!pick)
        return;
    selector_ = *pick;
    // Set before runQuery, which hands limit_ to the new model; the new entry would otherwise open
    // with the number of rows the last one had grown to.
    limit_ = kBrowsePageSize;
    // Only a wish at this point: the tiles do not exist yet, and gridLaidOut grants it once the
    // grid is up.
    if (tv())
        focusFirstTilePending_ = true;
    // The same entry again starts again at its first page too.
    lastQueryKey_.reset();
    runQuery();
    bump();
}

// The limit is kept, so reordering does not shrink the list to its first page. Unknown names and
// the current order change nothing.
void BrowseController::setSort(const QString &sort)
{
    const auto s = parseEnum<CatalogSort>(sort);
    if (scope_.disposed() || !s || *s == sort_)
        return;
    sort_ = *s;
    runQuery();
    bump();
}

// Asks the same list again with the limit it had reached. It helps only while the excluded set is
// there; for a failed set there is retryExcluded.
void BrowseController::retry()
{
    if (scope_.disposed())
        return;
    ++reloadCounter_;
    lastQueryKey_.reset();
    runQuery();
    bump();
}

void BrowseController::retryExcluded()
{
    if (scope_.disposed() || !excluded_)
        return;
    // The answer comes back through onExcludedChanged, which clears the error and starts the list.
    excluded_->reread();
}

// The index comes from the view and is checked against the current count, as the list may have
// changed since. A tile whose key does not parse opens nothing.
void BrowseController::openTile(int index)
{
    if (scope_.disposed() || !tiles_ || index < 0 || index >= tiles_->count() || !services_.push)
        return;
    const auto key = tryParseItemKey(keyOfTile(tiles_, index));
    if (!key)
        return;
    const QString path =
        section_ == Section::series ? QStringLiteral("/series/detail") : QStringLiteral("/movies/detail");
    services_.push(buildLocation(path, {{QStringLiteral("key"), key->text()}}));
}

void BrowseController::openSearch()
{
    if (scope_.disposed() || !services_.go)
        return;
    services_.go(buildLocation(QStringLiteral("/search"), {{QStringLiteral("section"), enumText(section_)}}));
}

// Uses the tile extent last reported by gridLaidOut. Selectors that are not paged never ask for
// more.
void BrowseController::gridScrolled(double position, double maxPosition)
{
    if (scope_.disposed() || !tiles_ || !isPagedSelector(selectorInForce()))
        return;
    if (scrollAsksMore(position, maxPosition, tileExtent_) && tiles_->canLoadMore())
        tiles_->loadMore();
}

// The counterpart of gridScrolled for moving by focus: it judges by the tile's index, the rows
// loaded and the columns from the last layout.
void BrowseController::tileFocused(int index)
{
    if (scope_.disposed() || !tiles_ || !isPagedSelector(selectorInForce()))
        return;
    if (focusAsksMore(index, tiles_->count(), tiles_->limit(), columns_) && tiles_->canLoadMore())
        tiles_->loadMore();
}

// Stores the grid's measures for the two methods above and answers whether the view should now
// focus the first tile. The answer is true once per wish; if the grid is not showing yet, the wish
// waits for a later layout.
bool BrowseController::gridLaidOut(int columns, double tileExtent)
{
    // A grid without width yet may report 0 columns; at least 1 is kept for the arithmetic on
    // rows.
    columns_ = std::max(1, columns);
    tileExtent_ = tileExtent;
    if (!focusFirstTilePending_ || content() != Content::Grid)
        return false;
    // Cleared before the bump, so that a layout set off by changed() gets false and does not move
    // the focus a second time.
    focusFirstTilePending_ = false;
    bump();
    return true;
}

// ---- the rules for QML ------------------------------------------------------------

BrowseLayoutView BrowseRules::layoutFor(FormFactorKind::Kind formFactor, double width)
{
    const BrowseLayout l = browseLayout(FormFactorKind::formFactorOf(formFactor), width);
    return {l.wide, l.compact, l.margin, l.gap, l.paneWidth};
}

int BrowseRules::columnsFor(FormFactorKind::Kind formFactor, double width)
{
    return browseGridColumns(FormFactorKind::formFactorOf(formFactor), width);
}

BrowseTexts BrowseRules::texts(L10nTexts *texts, CatalogSection::Kind section)
{
    return BrowseTexts::of(localizationsOf(texts), CatalogSection::sectionOf(section));
}

// Escape comes from a keyboard, Key_Back from the back button of a remote or device; both count as
// going back.
bool BrowseRules::isBackKey(int key) { return key == Qt::Key_Escape || key == Qt::Key_Back; }

} // namespace torvel
