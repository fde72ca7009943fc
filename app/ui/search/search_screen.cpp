/*
 * Runs the search page: it joins the route, the active playlist, the parental exclusions and the
 * sync signals into one search function, and turns the search state's status into chips, strips
 * and a grid. begin() sets up the search state and follows the active playlist; a new playlist
 * goes through followPlaylist() to configureSearch(), which hands the function over after the
 * frame. Typed text reaches the search state as a query, its status comes back through
 * onStatusChanged(), and bump() updates the strips and announces the change. Opening results and
 * changing routes goes through the go and push services.
 */
#include "ui/search/search_screen.h"

#include "data/item_key.h"
#include "data/read_providers.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "parental/excluded_category_ids.h"
#include "parental/parental_providers.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "sync/search_inputs.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/kit/category_pane.h"
#include "ui/kit/tile_rules.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"
#include "ui/search/search_texts.h"
#include "ui/shell/shell_services.h"

#include <cmath>
#include <stdexcept>

namespace torvel {

namespace {

constexpr std::array<Section, 3> kAllSearchSections = {Section::live, Section::movie, Section::series};

SearchText searchSectionTitle(Section section)
{
    switch (section) {
    case Section::live: return SearchText::liveTv;
    case Section::movie: return SearchText::movies;
    case Section::series: return SearchText::series;
    }
    return SearchText::liveTv;
}

QString searchSectionIcon(Section section)
{
    switch (section) {
    case Section::live: return QStringLiteral("liveTv");
    case Section::movie: return QStringLiteral("movie");
    case Section::series: return QStringLiteral("series");
    }
    return QStringLiteral("liveTv");
}

// Every search fails with the message of the entry that failed.
QCoro::Task<SearchResults> failingSearch(QString message)
{
    throw std::runtime_error(message.toStdString());
    // Never reached, but it makes this function a coroutine: the exception is kept in the task and
    // raised where the task is awaited, instead of being thrown out of the call. The message is
    // taken by value so that the coroutine owns its copy.
    co_return SearchResults{};
}

SearchTileView searchTileOf(const SearchResultItem &item)
{
    SearchTileView tile;
    tile.section = enumText(item.section);
    tile.channel = item.section == Section::live;
    tile.key = item.key;
    tile.name = item.name;
    tile.image = item.image.value_or(QString());
    // A number of 0 or below and a year below 1 count as missing: the tile keeps its default
    // instead of showing them.
    if (item.number && *item.number > 0)
        tile.number = QVariant(*item.number);
    if (item.year && *item.year >= 1)
        tile.subtitle = QString::number(*item.year);
    if (item.rating)
        tile.rating = QVariant(*item.rating);
    return tile;
}

QVariantList searchTilesOf(const std::vector<SearchResultItem> &items)
{
    QVariantList tiles;
    tiles.reserve(qsizetype(items.size()));
    for (const SearchResultItem &item : items)
        tiles.append(QVariant::fromValue(searchTileOf(item)));
    return tiles;
}

const AppLocalizations &searchL10nOf(const L10nTexts *texts) { return localizationsOf(texts); }

} // namespace

SearchLabels SearchLabels::make(const AppLocalizations &l10n)
{
    SearchLabels t;
    t.clearSearch = searchText(l10n, SearchText::clearSearch);
    t.seeAll = searchText(l10n, SearchText::seeAll);
    t.searchEverywhere = searchText(l10n, SearchText::searchEverywhere);
    t.idleTitle = searchText(l10n, SearchText::idleTitle);
    t.idleMessage = searchText(l10n, SearchText::idleMessage);
    t.startTyping = searchText(l10n, SearchText::startTyping);
    t.noResultsMessage = searchText(l10n, SearchText::noResultsMessage);
    t.noPlaylistTitle = searchText(l10n, SearchText::noPlaylistTitle);
    t.noPlaylistMessage = searchText(l10n, SearchText::noPlaylistMessage);
    t.addPlaylist = searchText(l10n, SearchText::addPlaylist);
    return t;
}

// ---- the page ---------------------------------------------------------------------

SearchResultsPage::SearchResultsPage(QObject *parent) : ScreenPage(parent) {}

SearchResultsPage::SearchResultsPage(ProviderContainer &container, const QString &location, FormFactor formFactor,
                                     SearchScreenServices services, QObject *parent)
    : ScreenPage(parent), formFactor_(formFactor)
{
    // begin() fills the field from routeQuery_, so the location is set before it runs.
    setPageLocation(location);
    setContainer(&container);
    begin(container, std::move(services));
}

// dispose() is called in this class's own destructor, while the disposing() override can still be
// reached; during the base destructor a virtual call would no longer come here.
SearchResultsPage::~SearchResultsPage() { dispose(); }

void SearchResultsPage::disposing()
{
    // The playlist's connections go first, so that no change of exclusions or sync reconfigures a
    // search that is already disposed.
    playlistScope_.reset();
    if (search_)
        search_->dispose();
}

void SearchResultsPage::pageLocationChanged()
{
    const RouteMatch match = resolveLocation(pageLocation());
    const std::optional<QString> query = match.args.q;
    const std::optional<Section> section = match.args.searchSection;
    const bool sectionChanged = section != routeSection_;
    const std::optional<QString> previousQuery = routeQuery_;
    // Stored even before the search state exists: begin() then starts from these values.
    routeQuery_ = query;
    routeSection_ = section;
    if (!search_)
        return;
    // New parameters on a page that stands.
    if (sectionChanged)
        chosen_.reset();
    // A query in the route replaces the field's text only when it is new and differs from what is
    // typed. With "news" in the route and "news at ten" in the field, a location that again says
    // "news" leaves the field alone.
    if (query && query != previousQuery && *query != fieldText_) {
        setFieldText(*query);
        search_->setQuery(*query);
    }
    // The route's section decides which sections are searched and with what limit, so the search
    // function has to be built again.
    if (sectionChanged)
        configureSearch();
    bump();
}

void SearchResultsPage::setFormFactorKind(FormFactorKind::Kind formFactor)
{
    const FormFactor f = FormFactorKind::formFactorOf(formFactor);
    if (f == formFactor_)
        return;
    formFactor_ = f;
    emit formFactorChanged();
}

void SearchResultsPage::start()
{
    ProviderContainer *container = this->container();
    std::weak_ptr<AppRouter> router = container->read(appRouterProvider());
    begin(*container, {.go = goActionOn(router),
                       .push = pushActionOn(router),
                       .afterFrame =
                           [this](std::function<void()> callback) {
                               afterOwnerFrame(this, std::move(callback), Qt::QueuedConnection);
                           },
                       .timers = *container->read(keyLayerTimersProvider())});
}

void SearchResultsPage::begin(ProviderContainer &container, SearchScreenServices services)
{
    // The services are stored first because the search state is built with their timers.
    services_ = std::move(services);
    fieldText_ = routeQuery_.value_or(QString());
    search_ = std::make_unique<SearchState>(services_.timers, fieldText_);
    // Connected before the first query, so that a status change caused directly by setQuery() is
    // not missed.
    connect(search_.get(), &SearchState::statusChanged, this, &SearchResultsPage::onStatusChanged);
    if (routeQuery_)
        search_->setQuery(*routeQuery_);

    focusRequests_ = container.read(searchFocusRequestsProvider());
    scope().own(
        connect(focusRequests_.get(), &SearchFocusRequests::countChanged, this, &SearchResultsPage::onFocusRequest));

    std::shared_ptr<ActivePlaylistId> active = container.read(activePlaylistIdProvider());
    active_ = active;
    // Either signal may come first, so both run the same check, and nothing happens until the id
    // is known. The token keeps a late call from touching a page whose scope has ended.
    auto follow = [this, alive = scope().token()] {
        if (alive.alive() && active_ && active_->known())
            setActivePlaylistId(active_->value());
    };
    scope().own(connect(active.get(), &ActivePlaylistId::idChanged, this, follow));
    scope().own(connect(active.get(), &ActivePlaylistId::knownChanged, this, follow));
    // The id may be known already, and then no signal would announce it.
    follow();
    emit fieldTextChanged();
    bump();
}

void SearchResultsPage::setActivePlaylistId(std::optional<qint64> id)
{
    // The first answer passes even when it is empty and so equals the initial activeId_: it still
    // has to turn the view from Loading to NoPlaylist.
    if (known_ && id == activeId_)
        return;
    known_ = true;
    activeId_ = id;
    followPlaylist();
    bump();
}

void SearchResultsPage::followPlaylist()
{
    // The entries of the previous playlist go with their watches.
    playlistScope_ = std::make_unique<ScreenScope>();
    excluded_.reset();
    signature_.reset();
    completions_.reset();
    // This also makes a hand-over that is still waiting for its frame drop out, since its inputs
    // no longer match.
    lastInputs_.reset();
    ProviderContainer *container = this->container();
    if (!activeId_ || !container)
        return;
    const qint64 id = *activeId_;
    excluded_ = container->read(excludedCategoryIdsProvider(id));
    signature_ = container->read(playlistSectionsSignatureProvider(id));
    completions_ = container->read(syncCompletionCountProvider(id));
    ScreenScope &scope = *playlistScope_;
    scope.own(connect(excluded_.get(), &ExcludedCategoryIds::changed, this, &SearchResultsPage::configureSearch));
    scope.own(
        connect(signature_.get(), &PlaylistSectionsSignature::changed, this, &SearchResultsPage::configureSearch));
    scope.own(connect(completions_.get(), &SyncCompletionCount::changed, this, &SearchResultsPage::configureSearch));
    configureSearch();
}

void SearchResultsPage::configureSearch()
{
    if (disposed() || !activeId_ || !excluded_ || !search_)
        return;
    const ExcludedCategoryIds *excluded = excluded_.get();
    SearchInputs inputs;
    // The signature, and the completions below, take no part in the function itself. They belong
    // to the inputs so that a change in either, with everything else equal, still brings a new
    // function and with it a new search.
    inputs.signature = signature_->value();
    if (excluded->failed())
        inputs.excludedError = excluded->errorText();
    const ParentalFilter filter = excluded->filter();
    if (excluded->hasValue()) {
        inputs.excluded = excluded->value();
        inputs.parentalActive = filter.active;
    }
    inputs.playlistId = *activeId_;
    inputs.section = routeSection_;
    inputs.completions = completions_->value();
    if (lastInputs_ == inputs)
        return;
    lastInputs_ = inputs;

    // A failure outranks a value. With neither, the exclusions are not known yet and the
    // default-made function is handed over, so no catalog search is set up without them.
    SearchFunction function;
    if (inputs.excludedError) {
        function = [message = *inputs.excludedError](QString) { return failingSearch(message); };
    } else if (inputs.excluded) {
        std::shared_ptr<CatalogDatabase> reader = container()->read(catalogReaderProvider());
        std::vector<Section> sections;
        int limit = kSearchStripLimit;
        // A single section fills a grid while several share strips, so the item limit changes
        // together with the section list.
        if (routeSection_) {
            sections = {*routeSection_};
            limit = kSearchGridLimit;
        } else {
            sections.assign(kAllSearchSections.begin(), kAllSearchSections.end());
        }
        // The captures are copies, so later changes of the page do not alter a function already
        // handed over, and the shared pointer keeps the reader alive as long as the function.
        function = [reader, filter, id = *activeId_, sections, limit](QString query) {
            return searchCatalog(*reader, limit, filter, id, std::move(query), sections);
        };
    }
    // If two inputs change within one frame, two calls are waiting; the first finds that
    // lastInputs_ has moved on and leaves the hand-over to the second.
    auto hand = [this, alive = scope().token(), inputs, function] {
        if (!alive.alive() || lastInputs_ != inputs)
            return;
        ++functionsGiven_;
        search_->setSearchFunction(function);
    };
    if (services_.afterFrame)
        services_.afterFrame(hand);
    else
        hand();
}

void SearchResultsPage::onStatusChanged()
{
    const SearchStatus &status = search_->status();
    // A search still under way leaves the chosen type alone, so a grid of previous results does
    // not jump back to strips. Once loaded, a chosen Series without any series items falls back to
    // All.
    if (status.kind == SearchStatus::loaded && status.results)
        chosen_ = searchChosenAfter(chosen_, *status.results);
    bump();
}

void SearchResultsPage::onFocusRequest()
{
    if (formFactor_ == FormFactor::tv)
        return;
    emit focusFieldRequested();
    // The request is repeated after the frame, by which time the page may be gone; the token
    // checks that.
    if (services_.afterFrame)
        services_.afterFrame([this, alive = scope().token()] {
            if (alive.alive())
                emit focusFieldRequested();
        });
}

void SearchResultsPage::bump()
{
    ++revision_;
    // The strips model is brought up to date before changed() is emitted, so whoever reads the
    // page on that signal finds the two in step.
    showStrips();
    emit changed();
}

void SearchResultsPage::setFieldText(const QString &text)
{
    // An unchanged text emits nothing, so a field that writes back what it was just given does not
    // start a loop.
    if (text == fieldText_)
        return;
    fieldText_ = text;
    emit fieldTextChanged();
}

SearchResultsPage::View SearchResultsPage::view() const
{
    // An empty activeId_ alone is ambiguous: known_ tells "no answer yet" from "no playlist".
    if (!known_)
        return View::Loading;
    return activeId_ ? View::Screen : View::NoPlaylist;
}

SearchContent SearchResultsPage::content() const
{
    return search_ ? searchContentFor(search_->status()) : SearchContent::idle;
}

SearchResultsPage::Content SearchResultsPage::shownContent() const
{
    switch (content()) {
    case SearchContent::idle: break;
    case SearchContent::placeholder: return Content::Placeholder;
    case SearchContent::results: return Content::Results;
    case SearchContent::noResults: return Content::NoResults;
    case SearchContent::failed: return Content::Failed;
    }
    return Content::Idle;
}

QString SearchResultsPage::contentText() const
{
    switch (content()) {
    case SearchContent::idle: return QStringLiteral("idle");
    case SearchContent::placeholder: return QStringLiteral("placeholder");
    case SearchContent::results: return QStringLiteral("results");
    case SearchContent::noResults: return QStringLiteral("noResults");
    case SearchContent::failed: return QStringLiteral("failed");
    }
    return QStringLiteral("idle");
}

bool SearchResultsPage::progressShown() const { return search_ && searchProgressShown(search_->status()); }

std::optional<Section> SearchResultsPage::gridSection() const
{
    if (!search_)
        return routeSection_;
    return searchGridSection(routeSection_, chosen_, shownSearchResults(search_->status()));
}

QString SearchResultsPage::gridSectionText() const
{
    const auto section = gridSection();
    return section ? enumText(*section) : QString();
}

// The pointer leads into the search state's current status: read it at once and do not keep it
// across a status change.
const SearchSectionResults *SearchResultsPage::shownSection(Section section) const
{
    if (!search_)
        return nullptr;
    const SearchResults *shown = shownSearchResults(search_->status());
    return shown ? searchSectionOf(*shown, section) : nullptr;
}

QVariantList SearchResultsPage::gridTiles() const
{
    const auto section = gridSection();
    const SearchSectionResults *s = section ? shownSection(*section) : nullptr;
    return s ? searchTilesOf(s->items) : QVariantList();
}

SearchLabels SearchResultsPage::labels() const { return textsMadeFor<SearchLabels>(texts()); }

QString SearchResultsPage::title(L10nTexts *texts) const
{
    const AppLocalizations &l10n = searchL10nOf(texts);
    if (!routeSection_)
        return searchText(l10n, SearchText::title);
    return searchText(l10n, SearchText::titleInSection, searchText(l10n, searchSectionTitle(*routeSection_)));
}

QString SearchResultsPage::hint(L10nTexts *texts) const
{
    const AppLocalizations &l10n = searchL10nOf(texts);
    if (!routeSection_)
        return searchText(l10n, SearchText::hint);
    return searchText(l10n, SearchText::hintInSection, searchText(l10n, searchSectionTitle(*routeSection_)));
}

QString SearchResultsPage::noResultsTitle(L10nTexts *texts) const
{
    const QString query = search_ ? search_->query().trimmed() : QString();
    return searchText(searchL10nOf(texts), SearchText::noResultsTitle, isolateFirstStrong(query));
}

std::vector<SearchChipView> SearchResultsPage::chipsIn(const AppLocalizations &l10n) const
{
    std::vector<SearchChipView> views;
    if (!search_)
        return views;
    for (const SearchChip &chip : searchChipsFor(search_->status(), routeSection_, chosen_)) {
        SearchChipView v;
        // The kind and section texts written here are the ones activateChip() takes back, so the
        // two must change together.
        switch (chip.kind) {
        case SearchChip::allTypes:
            v.kind = QStringLiteral("all");
            v.key = QStringLiteral("search-chip-all");
            v.label = searchText(l10n, SearchText::all);
            v.icon = QStringLiteral("apps");
            break;
        case SearchChip::oneSection:
            v.kind = QStringLiteral("section");
            v.section = enumText(chip.section);
            v.key = QStringLiteral("search-chip-") + v.section;
            v.label = searchText(l10n, searchSectionTitle(chip.section));
            v.icon = searchSectionIcon(chip.section);
            break;
        case SearchChip::everywhere:
            v.kind = QStringLiteral("everywhere");
            v.key = QStringLiteral("search-chip-everywhere");
            v.label = searchText(l10n, SearchText::searchEverywhere);
            v.icon = QStringLiteral("explore");
            break;
        }
        // Left unset where the chip has no count, which is different from a count of 0.
        if (chip.count)
            v.count = QVariant(*chip.count);
        v.selected = chip.selected;
        v.enabled = chip.enabled;
        views.push_back(std::move(v));
    }
    return views;
}

QVariantList SearchResultsPage::chips(L10nTexts *texts) const
{
    QVariantList list;
    for (const SearchChipView &v : chipsIn(searchL10nOf(texts)))
        list.append(QVariant::fromValue(v));
    return list;
}

std::vector<SearchStripView> SearchResultsPage::stripsIn(const AppLocalizations &l10n) const
{
    std::vector<SearchStripView> views;
    // Strips and grid exclude each other: once a section is shown as a grid, there are no strips.
    if (!search_ || gridSection())
        return views;
    const SearchResults *shown = shownSearchResults(search_->status());
    if (!shown)
        return views;
    for (const SearchSectionResults &s : *shown) {
        if (s.items.empty())
            continue;
        SearchStripView v;
        v.section = enumText(s.section);
        v.title = searchText(l10n, searchSectionTitle(s.section));
        v.icon = searchSectionIcon(s.section);
        v.countText = categoryCountText(s.total);
        v.hasMore = searchStripHasMore(s);
        v.tiles = searchTilesOf(s.items);
        views.push_back(std::move(v));
    }
    return views;
}

void SearchResultsPage::showStrips()
{
    // While no strips are shown (a cleared field, no results, a failure,
    // one section's grid) the model keeps the last ones, hidden with their
    // delegates: the next answer changes them in place instead of building
    // every strip and its tiles again.
    if (!texts() || content() != SearchContent::results || gridSection())
        return;
    stripsModel_->setStrips(stripsIn(l10n()));
}

qreal SearchResultsPage::visibleTiles(qreal width, const QString &section) const
{
    // A text that names no section is sized as posters.
    return searchVisibleTiles(formFactor_, width, parseEnum<Section>(section).value_or(Section::movie));
}

qreal SearchResultsPage::stripTileWidth(qreal width, const QString &section) const
{
    return tileWidthForColumns(width, visibleTiles(width, section));
}

int SearchResultsPage::gridColumns(qreal width, const QString &section) const
{
    return searchGridColumns(formFactor_, width, parseEnum<Section>(section).value_or(Section::movie));
}

qreal SearchResultsPage::gridTileWidth(qreal width, const QString &section) const
{
    return tileWidthForColumns(width, gridColumns(width, section));
}

qreal SearchResultsPage::tileHeight(const QString &section, qreal tileWidth, qreal titleLine, qreal captionLine) const
{
    return searchTileHeight(parseEnum<Section>(section).value_or(Section::movie), tileWidth, titleLine, captionLine);
}

int SearchResultsPage::placeholderTiles(qreal width) const
{
    // Rounded up, so that the partly visible tile at the edge gets a placeholder too: 3.2 posters
    // across the width give 4.
    return int(std::ceil(visibleTiles(width, QStringLiteral("movie"))));
}

QString SearchResultsPage::fieldDirection() const
{
    // Blank text has no direction of its own, so the result is empty and not a default direction.
    if (fieldText_.trimmed().isEmpty())
        return {};
    return textDirectionOf(fieldText_) == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

bool SearchResultsPage::backMovesToField(int key, bool inBody, bool inField) const
{
    // Back is claimed only with the focus in the body and outside the field. Were it claimed in
    // the field too, pressing it again would lead back to the field and not out of the page.
    return isBackKey(key) && inBody && !inField;
}

// ---- actions ----------------------------------------------------------------------

void SearchResultsPage::edit(const QString &text)
{
    if (disposed() || !search_)
        return;
    // The field's text is set at once and only the query waits for the debounce, so what the page
    // reports keeps up with the typing.
    setFieldText(text);
    search_->setQueryDebounced(text);
}

void SearchResultsPage::submit(const QString &text)
{
    if (disposed() || !search_)
        return;
    setFieldText(text);
    search_->setQuery(text);
}

void SearchResultsPage::clearSearch()
{
    if (disposed() || !search_)
        return;
    setFieldText(QString());
    search_->setQueryDebounced(QString());
    chosen_.reset();
    // The chosen type is not part of the search state's status, so its reset has to be announced
    // here.
    bump();
    emit focusFieldRequested();
}

void SearchResultsPage::activateChip(const QString &kind, const QString &section)
{
    if (disposed() || !search_)
        return;
    if (kind == u"everywhere") {
        if (!services_.go)
            return;
        const QString query = search_->query().trimmed();
        QueryParams params;
        if (!query.isEmpty())
            params.push_back({QStringLiteral("q"), query});
        // The location carries at most the query and no section, which empties the route's
        // section: a search for "news" leads to "/search?q=news".
        services_.go(buildLocation(QStringLiteral("/search"), params));
        return;
    }
    // The route section's chip only shows it.
    if (routeSection_)
        return;
    if (kind == u"all") {
        chosen_.reset();
    } else {
        const auto s = parseEnum<Section>(section);
        // Checked here as well because the results may have changed since the chip was drawn; a
        // section without hits cannot be chosen.
        const SearchSectionResults *results = s ? shownSection(*s) : nullptr;
        if (!results || results->total == 0)
            return;
        chosen_ = s;
    }
    bump();
}

void SearchResultsPage::seeAll(const QString &section)
{
    const auto s = parseEnum<Section>(section);
    if (disposed() || !search_ || !s || !services_.go)
        return;
    QueryParams params;
    const QString query = search_->query().trimmed();
    if (!query.isEmpty())
        params.push_back({QStringLiteral("q"), query});
    // A route with a section searches that section alone and with the grid's limit, while choosing
    // its chip only shows the items already fetched for the strip.
    params.push_back({QStringLiteral("section"), enumText(*s)});
    services_.go(buildLocation(QStringLiteral("/search"), params));
}

std::optional<std::pair<bool, QString>> SearchResultsPage::resultLocation(const SearchResultItem &item)
{
    // A key that cannot be parsed has no location, so opening its tile does nothing.
    const auto key = tryParseItemKey(item.key);
    if (!key)
        return std::nullopt;
    // The flag tells openResult() which service to use: true pushes a detail page, false goes to
    // the live page, with the channel's key and the request to play.
    switch (item.section) {
    case Section::live: return std::pair{false, liveLocation(false, key, true)};
    case Section::movie:
        return std::pair{true, buildLocation(QStringLiteral("/movies/detail"), {{QStringLiteral("key"), key->text()}})};
    case Section::series:
        return std::pair{true, buildLocation(QStringLiteral("/series/detail"), {{QStringLiteral("key"), key->text()}})};
    }
    return std::nullopt;
}

void SearchResultsPage::openResult(const QString &section, int index)
{
    const auto s = parseEnum<Section>(section);
    if (disposed() || !s)
        return;
    const SearchSectionResults *results = shownSection(*s);
    // The index counts the tiles, which are made from these items in the same order; it is checked
    // because a newer status may hold fewer.
    if (!results || index < 0 || index >= int(results->items.size()))
        return;
    const auto location = resultLocation(results->items[size_t(index)]);
    if (!location)
        return;
    const auto &action = location->first ? services_.push : services_.go;
    if (action)
        action(location->second);
}

void SearchResultsPage::retry()
{
    if (disposed() || !search_)
        return;
    // Failed exclusions make every search fail: read them again, and their
    // answer hands over a new function, which searches the current query.
    if (excluded_ && excluded_->failed()) {
        excluded_->reread();
        return;
    }
    search_->retry();
}

void SearchResultsPage::startTyping()
{
    if (disposed())
        return;
    // The field is asked to take the focus before the keyboard is requested, so the keyboard has a
    // field to type into.
    emit focusFieldRequested();
    emit keyboardRequested();
}

void SearchResultsPage::addPlaylist()
{
    if (!disposed() && services_.push)
        services_.push(QStringLiteral("/playlists/add"));
}

} // namespace torvel
