/*
 * Drives the favorites screen: one live list per section for the active playlist, filtered by the
 * parental exclusions, plus the open, options and remove actions on a tile. The playlist id and
 * the exclusion filter together decide the lists, and rebuildModels() creates them once both are
 * known. State changes meet in bump(), which tells the view to read the page again. Services must
 * be set through begin() before a playlist id is given. Actions that wait for a dialog or a
 * removal take a scope token first and check it before they touch the page again.
 */
#include "ui/library/favorites_page.h"

#include "data/read_providers.h"
#include "frame/app_clock.h"
#include "frame/async/map_stream.h"
#include "frame/log.h"
#include "frame/redact.h"
#include "parental/excluded_category_ids.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/focus/watch_list_model.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/ui_services.h"
#include "ui/library/favorites_rules.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QCoroAsyncGenerator>

#include <stdexcept>

namespace torvel {

namespace {

using FavoriteTileModel = WatchListModel<FavoriteTileRow>;

enum FavoriteTileRole {
    favoriteIdRole = Qt::UserRole + 1,
    favoriteKeyRole,
    favoriteTitleRole,
    favoriteImageRole,
    favoriteNumberRole,
    favoriteRatingRole,
    favoriteOrphanRole,
    favoriteDaysRole,
};

QHash<int, QByteArray> favoriteTileRoles()
{
    return {{favoriteIdRole, "favoriteId"},  {favoriteKeyRole, "itemKey"},   {favoriteTitleRole, "title"},
            {favoriteImageRole, "imageUrl"}, {favoriteNumberRole, "number"}, {favoriteRatingRole, "rating"},
            {favoriteOrphanRole, "orphan"},  {favoriteDaysRole, "days"}};
}

QVariant favoriteTileData(const FavoriteTileRow &row, int role)
{
    const FavoriteListEntry &e = row.entry;
    switch (role) {
    case favoriteIdRole: return e.id;
    case favoriteKeyRole: return e.itemKey;
    case favoriteTitleRole: return favoriteDisplayName(e);
    case favoriteImageRole: return favoriteImage(e).value_or(QString());
    case favoriteNumberRole: return e.number ? QVariant(*e.number) : QVariant();
    // An orphan shows no rating even when its entry still carries one.
    case favoriteRatingRole: return !e.isOrphan && e.rating ? QVariant(*e.rating) : QVariant();
    case favoriteOrphanRole: return e.isOrphan;
    case favoriteDaysRole: return row.days;
    default: return {};
    }
}

// A delivery with the age of its rows on the clock of that moment.
std::vector<FavoriteTileRow> agedFavoriteRows(std::vector<FavoriteListEntry> entries, const TimeSource &now)
{
    // One moment is taken for the whole delivery, so rows added at the same time cannot differ in
    // age. An empty time source falls back to the system clock.
    const UtcTime at = now ? now() : systemUtcNow();
    std::vector<FavoriteTileRow> rows;
    rows.reserve(entries.size());
    for (FavoriteListEntry &e : entries) {
        // The age has to be read before the entry is moved into the row.
        const qint64 days = wholeDaysSince(at, e.addedAt);
        rows.push_back({std::move(e), days});
    }
    return rows;
}

// The section's enum value is its place in models_, which has three slots, so the values must stay
// within 0 to 2.
int favoritesSectionIndex(Section section) { return int(section); }

std::optional<Section> favoritesSectionNamed(const QString &text) { return parseEnum<Section>(text); }

// A removal that fails leaves the favorite; the log keeps a line.
QCoro::Task<bool> removeFavoriteFlow(std::shared_ptr<FavoritesRepository> repo, qint64 playlistId, Section section,
                                     QString itemKey)
{
    try {
        // Thrown inside the try block, so a missing repository is logged and ends in false just
        // like a failed removal.
        if (!repo)
            throw std::runtime_error("the catalog is closed");
        co_return co_await repo->remove(playlistId, section, std::move(itemKey));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("favorites: removal failed: %1").arg(redactForLog(QString::fromUtf8(e.what()))));
    } catch (...) {
        logLine(QStringLiteral("favorites: removal failed"));
    }
    co_return false;
}

} // namespace

FavoritesPage::FavoritesPage(QObject *parent) : ScreenPage(parent) {}

FavoritesPage::FavoritesPage(std::optional<qint64> active, const QString &location, FormFactor formFactor,
                             FavoritesServices services, QObject *parent)
    : ScreenPage(parent), formFactor_(formFactor)
{
    // The services must be in place before the playlist id, since that call already reads the
    // parental controller and may build lists from the repository.
    setPageLocation(location);
    begin(std::move(services));
    setActivePlaylistId(active);
}

FavoritesPage::~FavoritesPage() { dispose(); }

void FavoritesPage::disposing()
{
    excluded_.reset();
    active_.reset();
    // The lists are deleted at once here, unlike in rebuildModels(). Clearing each pointer makes
    // modelBase() return null afterwards, so later reads find no list instead of a deleted one.
    for (WatchListModelBase *&m : models_) {
        delete m;
        m = nullptr;
    }
}

void FavoritesPage::pageLocationChanged()
{
    // The route's tab opens the page (a new tab comes as a new page); after
    // that the chips choose.
    if (!tabChosen_ && !pageLocation().isEmpty()) {
        tab_ = favoritesTabOf(pageLocation());
        tabChosen_ = true;
    }
    bump();
}

void FavoritesPage::setFormFactorKind(FormFactorKind::Kind formFactor)
{
    const FormFactor f = FormFactorKind::formFactorOf(formFactor);
    if (f == formFactor_)
        return;
    // The lists do not depend on the form factor, so they keep running; the view just reads its
    // inputs again.
    formFactor_ = f;
    emit inputsChanged();
    bump();
}

void FavoritesPage::start()
{
    ProviderContainer *container = ScreenPage::container();
    RouterMoves moves = routerMoves(container->read(appRouterProvider()));
    std::shared_ptr<AppClockSource> clock = container->read(appClockProvider());
    std::shared_ptr<SnackbarService> snackbar = container->read(snackbarServiceProvider());
    // The dialog and sheet callbacks keep this plain pointer, so the container has to outlive
    // every call to them. The clock and the snackbar service are held by shared pointers instead.
    ProviderContainer *owner = container;
    begin({.favorites = container->read(favoritesRepositoryProvider()),
           .parental = container->read(parentalControllerProvider()),
           .now = [clock] { return clock->now(); },
           .go = std::move(moves.go),
           .push = std::move(moves.push),
           .confirm = [owner](DialogRequest request) { return showConfirmDialog(*owner, std::move(request)); },
           .sheet = [owner](OptionsSheet sheet) { return openOptionsSheet(*owner, std::move(sheet)); },
           .notify =
               [snackbar](const QString &message, std::optional<SnackbarAction> action) {
                   snackbar->replace(message, std::move(action));
               }});
    // Started last, because its callback leads to setActivePlaylistId(), which needs the services
    // that begin() stores.
    active_ = followActivePlaylist(this, scope(), "favorites page",
                                   [this](std::optional<qint64> id) { setActivePlaylistId(id); });
}

void FavoritesPage::begin(FavoritesServices services)
{
    services_ = std::move(services);
    // The controller's signal leads to the same handler as the exclusion list's; the connection
    // belongs to the scope and ends with it.
    if (services_.parental)
        scope().own(
            connect(services_.parental.get(), &ParentalController::changed, this, &FavoritesPage::onExcludedChanged));
}

void FavoritesPage::setActivePlaylistId(std::optional<qint64> id)
{
    // `known_` separates "not told yet" from "no playlist": a first call without an id still goes
    // through and moves the view from Loading to None, while a repeated id is dropped.
    if (scope().disposed() || (known_ && id == activeId_))
        return;
    known_ = true;
    activeId_ = id;
    excluded_.reset();
    filter_.reset();
    excludedError_ = false;
    if (id && services_.parental) {
        excluded_ = std::make_unique<ExcludedCategoryIds>(*services_.parental, *id);
        connect(excluded_.get(), &ExcludedCategoryIds::changed, this, &FavoritesPage::onExcludedChanged);
        // Called once by hand, so a value that is already there is used without waiting for the
        // next signal.
        onExcludedChanged();
    } else if (id) {
        // Without parental control nothing is left out.
        filter_ = ParentalFilter{};
        rebuildModels();
    } else {
        rebuildModels();
    }
    bump();
}

void FavoritesPage::onExcludedChanged()
{
    if (scope().disposed() || !excluded_)
        return;
    // A failure counts as an error as long as no exclusions have ever been read. Once there is a
    // value, a later failure leaves the last filter in force.
    excludedError_ = excluded_->failed() && !excluded_->hasValue();
    if (excluded_->hasValue()) {
        const ParentalFilter next = excluded_->filter();
        // An unset filter differs from any value, so the first result builds the lists even when
        // it excludes nothing. An equal result later keeps the running lists and their rows.
        if (filter_ != next) {
            filter_ = next;
            rebuildModels();
        }
    }
    bump();
}

void FavoritesPage::rebuildModels()
{
    // The old lists are set aside until modelsChanged has gone out, so views can switch to the new
    // ones while the old still exist. deleteLater() then removes them when control is back in the
    // event loop, not in the middle of a signal.
    const std::array<WatchListModelBase *, 3> old = models_;
    models_ = {};
    if (activeId_ && filter_) {
        for (Section s : kAllSections)
            models_[size_t(favoritesSectionIndex(s))] = makeModel(s, *filter_);
    }
    emit modelsChanged();
    for (WatchListModelBase *m : old) {
        if (m)
            m->deleteLater();
    }
}

WatchListModelBase *FavoritesPage::makeModel(Section section, const ParentalFilter &filter)
{
    // The list source holds the repository weakly, so a running page does not keep a closed
    // catalog alive. It locks the pointer on each call.
    std::weak_ptr<FavoritesRepository> weak = services_.favorites;
    const qint64 playlist = *activeId_;
    const TimeSource now = services_.now;
    // The source works on copies of the playlist, section and filter, so later changes to the
    // page's fields cannot alter what an existing list reads. Rows are identified by the
    // favorite's id.
    FavoriteTileModel::Config config{
        .source = [=](int) -> QCoro::AsyncGenerator<std::vector<FavoriteTileRow>> {
            const auto repo = weak.lock();
            if (!repo)
                throw std::runtime_error("the catalog is closed");
            // Ages are worked out per delivery: a row keeps its day count until the repository
            // delivers the list again.
            return mapEachValue<std::vector<FavoriteTileRow>>(
                repo->watchList(playlist, section, filter),
                [now](std::vector<FavoriteListEntry> entries) { return agedFavoriteRows(std::move(entries), now); });
        },
        .key = [](const FavoriteTileRow &row) { return QString::number(row.entry.id); },
        .roles = favoriteTileRoles(),
        .data = favoriteTileData,
    };
    auto *model = new FavoriteTileModel(std::move(config), this);
    ++listStarts_;
    connect(model, &WatchListModelBase::statusChanged, this, [this] { bump(); });
    connect(model, &WatchListModelBase::countChanged, this, [this] { bump(); });
    // Started after both connections are made, so a status change during the start already reaches
    // bump().
    model->start();
    return model;
}

WatchListModelBase *FavoritesPage::modelBase(Section section) const
{
    return models_[size_t(favoritesSectionIndex(section))];
}

std::vector<FavoriteTileRow> FavoritesPage::rowsOf(Section section) const
{
    // The cast holds because makeModel() is the one place that fills models_, and it creates this
    // type.
    const auto *m = static_cast<const FavoriteTileModel *>(modelBase(section));
    return m ? m->rows() : std::vector<FavoriteTileRow>{};
}

FavoritesPage::View FavoritesPage::view() const
{
    // Until the first playlist answer the page is Loading; only then does a missing id mean that
    // there is no playlist.
    if (!known_)
        return View::Loading;
    return activeId_ ? View::Screen : View::None;
}

FavoritesPage::Content FavoritesPage::contentOf(Section section) const
{
    // An exclusion error outranks the list's own status, since without the exclusions it is not
    // known what may be shown. countOf() withholds its number in the same case.
    if (excludedError_)
        return Content::Error;
    const WatchListModelBase *m = modelBase(section);
    if (!m)
        return Content::Placeholder;
    switch (m->status()) {
    case WatchListModelBase::Loading: return Content::Placeholder;
    case WatchListModelBase::Error: return Content::Error;
    case WatchListModelBase::Empty: return Content::Empty;
    case WatchListModelBase::Ready: break;
    }
    return Content::Grid;
}

FavoritesPage::Content FavoritesPage::contentOfTab(const QString &section) const
{
    // An unknown section name is read as live here, whereas selectTab() ignores it and countOf()
    // gives no value.
    return contentOf(favoritesSectionNamed(section).value_or(Section::live));
}

FavoritesTexts FavoritesRules::texts(L10nTexts *texts, FormFactorKind::Kind formFactor)
{
    return FavoritesTexts::of(localizationsOf(texts), FormFactorKind::formFactorOf(formFactor));
}

QVariantList FavoritesPage::tabs()
{
    QVariantList rows;
    for (const Section s : kAllSections)
        rows.push_back(QVariant::fromValue(CatalogSectionRow{CatalogSection::of(s), favoritesSectionName(s)}));
    return rows;
}

QVariant FavoritesPage::countOf(const QString &section) const
{
    const auto s = favoritesSectionNamed(section);
    const WatchListModelBase *m = s ? modelBase(*s) : nullptr;
    if (!m || excludedError_)
        return {};
    // A number is given just for a settled list. An empty list yields 0, while a loading or failed
    // one yields an invalid value, so the view can tell "none" from "not known".
    const auto status = m->status();
    if (status != WatchListModelBase::Ready && status != WatchListModelBase::Empty)
        return {};
    return QVariant(qint64(m->count()));
}

int FavoritesRules::columnsFor(FormFactorKind::Kind formFactor, const QString &section, double width)
{
    return favoritesColumns(FormFactorKind::formFactorOf(formFactor),
                            favoritesSectionNamed(section).value_or(Section::live), width);
}

QString FavoritesPage::addedLabel(L10nTexts *texts, qint64 days) const
{
    // The view can pass its own texts object; with null, the page's localizations are used.
    return favoriteAddedLabel(texts ? texts->localizations() : l10n(), days);
}

QString FavoritesPage::channelSubtitle(L10nTexts *texts, bool orphan, qint64 days) const
{
    return favoriteChannelSubtitle(texts ? texts->localizations() : l10n(), orphan, days);
}

bool FavoritesRules::takesBack(int key, bool inContent, bool inTabRow)
{
    // Back is taken while focus is in the content but outside the tab row. With focus on the tabs
    // the result is false and the key is left to others.
    return isBackKey(key) && inContent && !inTabRow;
}

void FavoritesPage::selectTab(const QString &section)
{
    const auto s = favoritesSectionNamed(section);
    if (scope().disposed() || !s || *s == tab_)
        return;
    tab_ = *s;
    // Marks the tab as chosen, so a location that arrives later no longer overrides it.
    tabChosen_ = true;
    bump();
}

void FavoritesPage::retryTab(const QString &section)
{
    if (scope().disposed())
        return;
    // When the exclusions failed, restarting a list would not help. They are read again instead,
    // and their change signal leads back to onExcludedChanged().
    if (excludedError_ && excluded_) {
        excluded_->reread();
        return;
    }
    const auto s = favoritesSectionNamed(section);
    if (WatchListModelBase *m = s ? modelBase(*s) : nullptr) {
        ++listStarts_;
        m->retry();
    }
    bump();
}

void FavoritesPage::browseSection(const QString &section)
{
    if (scope().disposed() || !services_.go)
        return;
    switch (favoritesSectionNamed(section).value_or(Section::live)) {
    case Section::series: services_.go(QStringLiteral("/series")); break;
    case Section::movie: services_.go(QStringLiteral("/movies")); break;
    case Section::live: services_.go(QStringLiteral("/live")); break;
    }
}

void FavoritesPage::addPlaylist()
{
    if (!scope().disposed() && services_.push)
        services_.push(QStringLiteral("/playlists/add"));
}

// Turns a section and row from the view into a copy of the entry. The row is checked against the
// current list, as it may have shrunk since the view drew it. The copy keeps the following steps
// on the same favorite even if rows move while a dialog is open.
std::optional<FavoriteListEntry> FavoritesPage::entryAt(const QString &section, int row) const
{
    const auto s = favoritesSectionNamed(section);
    if (!s)
        return std::nullopt;
    const auto *m = static_cast<const FavoriteTileModel *>(modelBase(*s));
    if (!m || row < 0 || row >= m->count())
        return std::nullopt;
    return m->rows()[size_t(row)].entry;
}

void FavoritesPage::openFavorite(const QString &section, int row)
{
    if (const auto e = entryAt(section, row); e && !scope().disposed())
        openEntry(*e);
}

void FavoritesPage::showFavoriteOptions(const QString &section, int row)
{
    // The returned task is not awaited: a QCoro task starts at once and runs on after its handle
    // is dropped.
    if (const auto e = entryAt(section, row); e && !scope().disposed())
        showOptionsFor(*e);
}

void FavoritesPage::confirmRemoveFavorite(const QString &section, int row)
{
    if (const auto e = entryAt(section, row); e && !scope().disposed())
        confirmRemove(*e);
}

void FavoritesPage::openEntry(const FavoriteListEntry &entry)
{
    if (scope().disposed())
        return;
    const std::optional<ItemKey> key = tryParseItemKey(entry.itemKey);
    // Orphans and entries whose key cannot be parsed have nothing to open and go on to the "item
    // gone" handling below.
    if (!entry.isOrphan && key) {
        switch (entry.type) {
        case Section::series:
            if (services_.push)
                services_.push(buildLocation(QStringLiteral("/series/detail"), {{QStringLiteral("key"), key->text()}}));
            return;
        case Section::movie:
            if (services_.push)
                services_.push(buildLocation(QStringLiteral("/movies/detail"), {{QStringLiteral("key"), key->text()}}));
            return;
        // Live replaces the location through `go`, while series and movies push a detail page on
        // top of the current one.
        case Section::live:
            if (services_.go)
                services_.go(liveLocation(false, key, true));
            return;
        }
    }
    // On a TV the missing item is reported in a dialog with a remove button; other form factors
    // get a message with a remove action.
    if (tv()) {
        confirmRemoveUnavailable(entry);
        return;
    }
    if (!services_.notify)
        return;
    // The message can outlast the page, so its action checks the token before using `this` and
    // carries its own copy of the entry.
    const ScreenScope::Token alive = scope().token();
    services_.notify(favoritesText(l10n(), FavoritesText::itemGone),
                     SnackbarAction{favoritesText(l10n(), FavoritesText::remove), [this, alive, entry] {
                                        if (alive.alive())
                                            confirmRemove(entry);
                                    }});
}

// The entry is taken by value because the coroutine still needs it after the wait, when a caller's
// reference could be gone.
QCoro::Task<void> FavoritesPage::showOptionsFor(FavoriteListEntry entry)
{
    if (scope().disposed() || !services_.sheet)
        co_return;
    const AppLocalizations &t = l10n();
    OptionsSheet sheet{.heading = favoriteDisplayName(entry)};
    if (!entry.isOrphan)
        sheet.rows.push_back({QStringLiteral("play"), favoritesText(t, FavoritesText::open), false});
    sheet.rows.push_back({QStringLiteral("heartBroken"), favoritesText(t, FavoritesText::removeFromFavorites), true});
    sheet.initialIndex = 0;
    // Remembers the row layout, since the sheet is moved away before the answer comes. With the
    // open row, 0 opens and 1 removes; for an orphan, removal is row 0.
    const bool withOpen = !entry.isOrphan;
    const ScreenScope::Token alive = scope().token();
    auto pick = services_.sheet(std::move(sheet));
    const std::optional<int> chosen = co_await pick;
    // The token is tested first, because the page may have been closed while the sheet was up. No
    // index means that nothing was chosen.
    if (!alive.alive() || !chosen)
        co_return;
    if (withOpen && *chosen == 0)
        openEntry(entry);
    else if (*chosen == (withOpen ? 1 : 0))
        co_await confirmRemove(std::move(entry));
}

QCoro::Task<void> FavoritesPage::confirmRemove(FavoriteListEntry entry)
{
    if (scope().disposed() || !services_.confirm)
        co_return;
    const AppLocalizations &t = l10n();
    DialogRequest request{.kind = DialogKind::confirm,
                          .title = favoritesText(t, FavoritesText::confirmTitle),
                          .message = favoritesText(t, FavoritesText::confirmMessage, favoriteDisplayName(entry)),
                          .confirmLabel = favoritesText(t, FavoritesText::remove),
                          .cancelLabel = favoritesText(t, FavoritesText::cancel),
                          .look = {.icon = QStringLiteral("heartBroken"), .danger = true, .maxWidth = 420}};
    // Taken before the wait, so that afterwards it tells whether the page still exists before any
    // member is used.
    const ScreenScope::Token alive = scope().token();
    auto asked = services_.confirm(std::move(request));
    const bool yes = co_await asked;
    if (alive.alive() && yes)
        co_await removeAndNotify(std::move(entry));
}

QCoro::Task<void> FavoritesPage::confirmRemoveUnavailable(FavoriteListEntry entry)
{
    if (scope().disposed() || !services_.confirm)
        co_return;
    const AppLocalizations &t = l10n();
    // Differs from confirmRemove() in its texts: the item's name is the title and the message says
    // that it is gone.
    DialogRequest request{.kind = DialogKind::confirm,
                          .title = favoriteDisplayName(entry),
                          .message = favoritesText(t, FavoritesText::itemGone),
                          .confirmLabel = favoritesText(t, FavoritesText::remove),
                          .cancelLabel = favoritesText(t, FavoritesText::cancel),
                          .look = {.key = QStringLiteral("favorites-orphan-dialog"),
                                   .cancelKey = QStringLiteral("favorites-orphan-cancel"),
                                   .confirmKey = QStringLiteral("favorites-orphan-remove"),
                                   .icon = QStringLiteral("heartBroken"),
                                   .danger = true,
                                   .titleLines = 2,
                                   .maxWidth = 420}};
    const ScreenScope::Token alive = scope().token();
    auto asked = services_.confirm(std::move(request));
    const bool yes = co_await asked;
    if (alive.alive() && yes)
        co_await removeAndNotify(std::move(entry));
}

// Last step of both dialogs. The lists are not edited here: their rows change with what the
// repository's watchList() delivers.
QCoro::Task<void> FavoritesPage::removeAndNotify(FavoriteListEntry entry)
{
    if (scope().disposed() || !activeId_)
        co_return;
    const ScreenScope::Token alive = scope().token();
    // The flow receives its own shared pointer and copied values and does not use the page, so it
    // can finish after the page is gone.
    auto removal = removeFavoriteFlow(services_.favorites, *activeId_, entry.type, entry.itemKey);
    const bool removed = co_await removal;
    // The message appears only after a reported removal; a failure has been logged in
    // removeFavoriteFlow() and shows nothing here.
    if (alive.alive() && removed && services_.notify)
        services_.notify(favoritesText(l10n(), FavoritesText::removed), std::nullopt);
}

void FavoritesPage::bump()
{
    // Raised before the signal, so anyone reading the revision in response already sees the new
    // number.
    ++revision_;
    emit changed();
}

} // namespace torvel
