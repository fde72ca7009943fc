/*
 * Shows the categories of one playlist and section and lets them be reordered, hidden and locked.
 * The route, the playlist list, the active playlist and the user's choices select what is shown,
 * and refollowCategories() restarts the database streams when that selection changes. The streams
 * fill stored_ and locked_, which rebuildRows() merges into model_. In move mode startMoving() and
 * step() change only the page and its model, and place() writes the finished order; the other
 * actions write directly, and the streams bring their results back. Coroutines check the scope's
 * token after waiting, before they touch the page.
 */
#include "ui/settings/manage_categories_page.h"

#include "data/catalog_dao.h"
#include "data/catalog_reads.h"
#include "data/category_preferences.h"
#include "data/database_providers.h"
#include "data/read_providers.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "parental/category_locks.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "sources/all_playlists.h"
#include "sources/playlists_dao.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/theme_rules.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"
#include "ui/settings/category_actions.h"
#include "ui/settings/settings_texts.h"

#include <QCoroAsyncGenerator>

#include <chrono>
#include <functional>
#include <tuple>
#include <utility>

namespace torvel {

// A listed category: the stored value and its lock identity.
struct ManagedCategory {
    Category category;
    LockableCategory lockable;
};

namespace {

using T = SettingsText;

// The streams have separate slots so that a change of section can restart the categories while the
// locks, which are read for the whole playlist, go on.
constexpr int kCategoriesSlot = 1;
constexpr int kLocksSlot = 2;

// Must agree with the values of Section, since section_ is filled by casting that enum to int. A
// number other than 1 or 2 gives live.
Section sectionOfNumber(int n) { return n == 1 ? Section::movie : n == 2 ? Section::series : Section::live; }

// The number in a counted text, grouped and kept left to right.
QString isolateCountIn(QString text, qint64 n)
{
    // Looks for the ungrouped digits in the finished sentence: for 1234 it finds "1234" and puts
    // the grouped form there. Only the first occurrence is replaced, and a text without these
    // digits comes back unchanged.
    const QString plain = QString::number(n);
    const qsizetype at = text.indexOf(plain);
    if (at >= 0)
        text.replace(at, plain.size(), isolateLtr(formatThousands(n)));
    return text;
}

// Follows a stream while the scope's slot still holds `generation`; a
// failure goes to `failed` under the same check.
template <typename T2>
QCoro::Task<void> followCategoriesSlot(QCoro::AsyncGenerator<T2> stream, ScreenScope::Token alive,
                                       const ScreenScope *scope, unsigned long long generation, int slot,
                                       std::function<void(T2)> apply, std::function<void()> failed)
{
    // The token is tested first because scope belongs to the page: once the page is gone the
    // pointer must not be followed, and the short circuit prevents that.
    const auto current = [&] { return alive.alive() && scope->isCurrent(generation, slot); };
    try {
        auto it = co_await stream.begin();
        // Tested again after each wait, so a value that arrives late from a replaced stream is
        // dropped instead of overwriting the rows of the new selection.
        while (current() && it != stream.end()) {
            apply(std::move(*it));
            co_await ++it;
        }
    } catch (...) {
        // The locks' stream passes an empty function, so its failure leaves the last locks in
        // place. The categories' stream passes categoriesFailed().
        if (current() && failed)
            failed();
    }
}

// Writes a shown order; true when it was written.
QCoro::Task<bool> saveCategoryOrderFlow(std::shared_ptr<CategoryPreferences> prefs, qint64 playlistId, Section section,
                                        QList<qint64> ids)
{
    try {
        auto write = prefs->saveOrder(playlistId, section, std::move(ids));
        co_await write;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("categories: the order was not saved: %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
    co_return true;
}

// One move; none when it failed.
QCoro::Task<std::optional<bool>> moveCategoryFlow(std::shared_ptr<CategoryPreferences> prefs, qint64 playlistId,
                                                  Section section, qint64 id, CategoryMove move)
{
    try {
        auto write = prefs->moveCategory(playlistId, section, id, move);
        const bool changed = co_await write;
        // The optional separates a finished move, whatever its flag says, from a failed one;
        // moveOnce() reports only the failure.
        co_return changed;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("categories: the move was not saved: %1").arg(QString::fromUtf8(e.what())));
    }
    co_return std::nullopt;
}

// Hides or shows; false when it failed.
QCoro::Task<bool> setCategoryHiddenFlow(std::shared_ptr<CategoryPreferences> prefs, Category category, bool hidden)
{
    try {
        auto write = prefs->setHidden(std::move(category), hidden);
        co_await write;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("categories: the hidden flag was not saved: %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
    co_return true;
}

// The reset after its confirmation: none when not confirmed, else whether it was written.
QCoro::Task<std::optional<bool>> resetCategoryOrderFlow(ProviderContainer *container,
                                                        std::shared_ptr<CategoryPreferences> prefs,
                                                        DialogRequest question, qint64 playlistId, Section section,
                                                        ScreenScope::Token alive)
{
    auto asked = showConfirmDialog(*container, std::move(question));
    const bool yes = co_await asked;
    // The page may have closed while the question was open. Its answer is then ignored and the
    // order stays as it was.
    if (!yes || !alive.alive())
        co_return std::nullopt;
    try {
        auto write = prefs->resetToProviderOrder(playlistId, section);
        co_await write;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("categories: the reset was not saved: %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
    co_return true;
}

// A failure is logged and not handed on, so the caller gives the focus back to the row whether or
// not the lock changed.
QCoro::Task<void> lockCategoryFlow(std::shared_ptr<ParentalController> parental, LockableCategory category, bool lock)
{
    try {
        auto change = parental->setCategoryLock(std::move(category), lock);
        co_await change;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("categories: the lock did not change: %1").arg(QString::fromUtf8(e.what())));
    }
}

// The order a closing page still owes; nothing waits for it.
QCoro::Task<void> saveOrderAfterClose(std::shared_ptr<CategoryPreferences> prefs, qint64 playlistId, Section section,
                                      QList<qint64> ids)
{
    // Works on its own copies and touches nothing of the page, since it is started from the
    // destructor and may finish after the page is gone.
    auto write = saveCategoryOrderFlow(std::move(prefs), playlistId, section, std::move(ids));
    co_await write;
}

void showCategoriesNotice(ProviderContainer *container, const QString &text)
{
    if (!container)
        return;
    if (std::shared_ptr<SnackbarService> snackbar = container->read(snackbarServiceProvider()))
        snackbar->replace(text);
}

} // namespace

// The model exists from construction on, so the row functions can use it before start() has run;
// as a child object it is deleted with the page.
ManageCategoriesPage::ManageCategoriesPage(QObject *parent) : ScreenPage(parent), model_(new CategoryListModel(this)) {}

ManageCategoriesPage::~ManageCategoriesPage()
{
    dispose();
    // Writes an order that was changed in move mode but never put down. An order already placed
    // has dirty_ cleared and its own write started, so it is not written twice. The model can
    // still be read here because child objects are deleted later, in QObject's destructor.
    if (movingId_ && dirty_ && prefs_ && followedPlaylist_)
        saveOrderAfterClose(prefs_, *followedPlaylist_, sectionOfNumber(section_), model_->ids());
}

void ManageCategoriesPage::pageLocationChanged()
{
    const RouteMatch match = resolveLocation(pageLocation());
    // A location that resolves to another route leaves the last playlist and section unchanged.
    if (match.id == RouteId::categories) {
        routePlaylistId_ = match.args.playlistId;
        section_ = int(match.args.section);
    }
    // Before start() the values are only remembered; the first refollowCategories() after it picks
    // them up.
    if (started())
        refollowCategories();
    emit changed();
}

void ManageCategoriesPage::start()
{
    tv_ = *container()->read(formFactorProvider()) == FormFactor::tv;
    // The first read that throws leaves its own pointer and the later ones null. Code that uses
    // them therefore tests them first.
    try {
        db_ = container()->read(catalogDatabaseProvider());
        prefs_ = container()->read(categoryPrefsProvider());
        parental_ = container()->read(parentalControllerProvider());
    } catch (const std::exception &e) {
        logLine(QStringLiteral("categories: %1").arg(QString::fromUtf8(e.what())));
    }
    // The lock chips depend on whether parental control is active and on its automatic locks,
    // neither of which comes through the database streams, so a change there has to rebuild the
    // rows.
    if (parental_)
        scope().own(QObject::connect(parental_.get(), &ParentalController::changed, this, [this] { rebuildRows(); }));
    watchPlaylists();
    active_ = followActivePlaylist(this, scope(), "categories screen", [this](std::optional<qint64> id) {
        // An id of none counts as known too. It lets body() leave Loading and selectedPlaylistId()
        // fall back to the first playlist.
        activeKnown_ = true;
        activeId_ = id;
        refollowCategories();
    });
}

void ManageCategoriesPage::watchPlaylists()
{
    // Cleared before the read, so that a failing provider cannot leave an older list beside the
    // unreadable flag.
    playlists_.reset();
    playlistsUnreadable_ = false;
    try {
        playlists_ = container()->read(allPlaylistsProvider());
    } catch (const std::exception &) {
        playlistsUnreadable_ = true;
    }
    if (playlists_)
        scope().own(QObject::connect(playlists_.get(), &AllPlaylists::changed, this, [this] { refollowCategories(); }));
    // Called at once as well as on each change, because the list may already be ready when it is
    // read.
    refollowCategories();
}

// Takes the first id that still exists, in the order chosen here, given by the route, active;
// otherwise the first playlist. If 7 was chosen but has been deleted, the route names none and 3
// is active and listed, the answer is 3. There is no answer until the list is ready and has an
// entry.
std::optional<qint64> ManageCategoriesPage::selectedPlaylistId() const
{
    if (!playlists_ || playlists_->state() != AllPlaylists::State::ready || playlists_->playlists().isEmpty())
        return std::nullopt;
    const QList<Playlist> &all = playlists_->playlists();
    for (const std::optional<qint64> &wanted : {chosenPlaylistId_, routePlaylistId_, activeId_}) {
        if (!wanted)
            continue;
        for (const Playlist &p : all)
            if (p.id == *wanted)
                return p.id;
    }
    return all.front().id;
}

int ManageCategoriesPage::playlistCount() const
{
    return playlists_ && playlists_->state() == AllPlaylists::State::ready ? int(playlists_->playlists().size()) : 0;
}

QString ManageCategoriesPage::playlistName() const
{
    const std::optional<qint64> id = selectedPlaylistId();
    if (!id)
        return {};
    // The list needs no null test here: selectedPlaylistId() returns an id only when playlists_ is
    // set and ready.
    for (const Playlist &p : playlists_->playlists())
        if (p.id == *id)
            return p.name;
    return {};
}

QString ManageCategoriesPage::sectionName() const { return enumText(sectionOfNumber(section_)); }

// The order of the tests matters: a playlist failure comes before loading, and the state of the
// categories counts only once a playlist can be selected. An empty model means Empty only after a
// delivery, as it is also empty while the categories load.
ManageCategoriesPage::Body ManageCategoriesPage::body() const
{
    if (playlistsUnreadable_ || (playlists_ && playlists_->state() == AllPlaylists::State::failed))
        return Body::Error;
    // Waits for the active playlist's id too, so the page does not open on the first playlist and
    // then jump to the active one.
    if (!playlists_ || playlists_->state() == AllPlaylists::State::loading || !activeKnown_)
        return Body::Loading;
    if (playlists_->playlists().isEmpty())
        return Body::NoPlaylist;
    switch (categoriesLoad_) {
    case Load::failed: return Body::CategoriesError;
    case Load::loading: return Body::CategoriesLoading;
    case Load::ready: break;
    }
    return model_->count() == 0 ? Body::Empty : Body::List;
}

// Raises the revision so that bindings which pass it to rowLook(), panel() or pillLabel() read
// again, then announces the page's other properties.
void ManageCategoriesPage::touch()
{
    ++revision_;
    emit revisionChanged();
    emit changed();
}

// Brings the streams in line with the selected playlist and section. It may be called on any
// possible change, since an unchanged pair ends early.
void ManageCategoriesPage::refollowCategories()
{
    if (scope().disposed())
        return;
    // Until the active playlist's id is known nothing is followed, even if the route already names
    // a playlist.
    const std::optional<qint64> playlist = activeKnown_ ? selectedPlaylistId() : std::nullopt;
    // The same selection keeps its streams and rows. The bindings are still told to read again
    // because the change may have been to something else, such as the playlist's name.
    if (playlist == followedPlaylist_ && section_ == followedSection_) {
        touch();
        return;
    }
    // Ends a move while followedPlaylist_ still names the old playlist, because saveShownOrder()
    // writes to that one.
    place();
    const bool playlistChanged = playlist != followedPlaylist_;
    followedPlaylist_ = playlist;
    followedSection_ = section_;
    movingId_.reset();
    focusedId_.reset();
    // Emptied before the new stream delivers, so rows of the old selection are not shown under the
    // new one.
    stored_.clear();
    categoriesLoad_ = Load::loading;
    model_->setRows({});
    // Started even when there is no playlist to follow: the new generation is what makes the
    // previous stream stop delivering.
    const unsigned long long generation = scope().start(kCategoriesSlot);
    if (playlist && db_) {
        std::function<void(std::vector<Category>)> apply = [this](std::vector<Category> list) {
            std::vector<ManagedCategory> out;
            out.reserve(list.size());
            for (Category &c : list) {
                // Has to be built before the next line moves the category away.
                LockableCategory lockable = LockableCategory::fromCategory(c);
                out.push_back({std::move(c), std::move(lockable)});
            }
            takeCategories(std::move(out));
        };
        followCategoriesSlot<std::vector<Category>>(watchSectionCategories(*db_, *playlist, sectionOfNumber(section_)),
                                                    scope().token(), &scope(), generation, kCategoriesSlot,
                                                    std::move(apply), [this] { categoriesFailed(); });
    }
    // The locks arrive for all sections together, so a change of section alone keeps locked_ and
    // its stream.
    if (playlistChanged) {
        locked_.clear();
        const unsigned long long locksGeneration = scope().start(kLocksSlot);
        if (playlist && db_) {
            std::function<void(LockedExtIdsBySection)> apply = [this](LockedExtIdsBySection locks) {
                std::map<int, QStringList> bySection;
                for (auto &[section, ids] : locks)
                    bySection[int(section)] = std::move(ids);
                takeLocks(std::move(bySection));
            };
            followCategoriesSlot<LockedExtIdsBySection>(watchLockedExtIdsBySection(*db_, *playlist), scope().token(),
                                                        &scope(), locksGeneration, kLocksSlot, std::move(apply), {});
        }
    }
    touch();
}

void ManageCategoriesPage::takeCategories(std::vector<ManagedCategory> stored)
{
    stored_ = std::move(stored);
    categoriesLoad_ = Load::ready;
    rebuildRows();
    // Cleared after the rebuild, so the first delivery after a save is still merged into the shown
    // order. From the next rebuild on the stored order counts again, unless a move or another save
    // holds the shown one.
    awaitingSavedOrder_ = false;
}

void ManageCategoriesPage::categoriesFailed()
{
    categoriesLoad_ = Load::failed;
    // The unfinished move is dropped: with both fields cleared, neither place() nor the destructor
    // will write its order.
    movingId_.reset();
    dirty_ = false;
    touch();
}

void ManageCategoriesPage::takeLocks(std::map<int, QStringList> locks)
{
    // Replaces the whole map, so a section missing from the new delivery has no stored locks left.
    locked_ = std::move(locks);
    rebuildRows();
}

// The pointer leads into stored_ and is good only until that list is replaced. Callers copy what
// they need before they wait for something.
const ManagedCategory *ManageCategoriesPage::categoryOf(qint64 id) const
{
    for (const ManagedCategory &c : stored_)
        if (c.category->id == id)
            return &c;
    return nullptr;
}

// A stored lock comes before the automatic adult lock. It shows as locked while parental control
// is active and as inactive otherwise, which includes a missing controller. The automatic state is
// asked for only when no stored lock exists.
int ManageCategoriesPage::lockStateOf(const ManagedCategory &c) const
{
    const auto locks = locked_.find(int(c.category->section));
    if (locks != locked_.end() && locks->second.contains(c.category->extId))
        return int(parental_ && parental_->isActive() ? CategoryLockState::locked : CategoryLockState::lockedInactive);
    if (parental_ && parental_->lockStateOf(c.lockable) == CategoryLockState::autoAdult)
        return int(CategoryLockState::autoAdult);
    return int(CategoryLockState::none);
}

// Merges stored_, locked_ and the move state into the model's rows. It runs after every delivery
// and after each change of the move or save state, so it must give the same rows when nothing
// changed.
void ManageCategoriesPage::rebuildRows()
{
    if (scope().disposed())
        return;
    QList<qint64> storedIds;
    storedIds.reserve(qsizetype(stored_.size()));
    QHash<qint64, const ManagedCategory *> byId;
    byId.reserve(qsizetype(stored_.size()));
    for (const ManagedCategory &c : stored_) {
        storedIds << c.category->id;
        byId.insert(c.category->id, &c);
    }
    // The shown order is ahead of the database during a move, while a save runs and until the
    // first delivery after it. Taking the stored order in these phases would make the rows jump
    // back.
    const bool hold = movingId_ || savesRunning_ > 0 || awaitingSavedOrder_;
    const QList<qint64> order = hold ? keepShownCategoryOrder(model_->ids(), storedIds) : storedIds;
    // The category being moved has disappeared from the store. The move ends here, and steps
    // already made are still saved. The value of hold was taken earlier, so this pass keeps the
    // shown order although the move is over.
    if (movingId_ && !byId.contains(*movingId_)) {
        movingId_.reset();
        if (dirty_)
            saveShownOrder();
    }
    std::vector<CategoryListEntry> rows;
    rows.reserve(size_t(order.size()));
    for (qint64 id : order) {
        const ManagedCategory *c = byId.value(id);
        // An id without a stored category gets no row, so a category that has gone cannot stay on
        // screen through the held order.
        if (!c)
            continue;
        rows.push_back({c->category->id, c->category->extId, c->category->name, c->category->itemCount,
                        c->category->hidden, lockStateOf(*c), movingId_ == c->category->id});
    }
    const int resets = model_->resets();
    model_->setRows(std::move(rows));
    // A list shown afresh lost the rows' focus: it goes back to its category.
    if (model_->resets() != resets && !revealAfterDelivery_ && (movingId_ || focusedId_))
        revealAfterDelivery_ = movingId_ ? movingId_ : focusedId_;
    if (revealAfterDelivery_) {
        // Taken out before use, so one request moves the focus once and later rebuilds leave it
        // alone.
        const qint64 id = *std::exchange(revealAfterDelivery_, std::nullopt);
        revealSoon(id);
    }
    touch();
}

void ManageCategoriesPage::revealSoon(qint64 id)
{
    // The zero delay lets the current changes finish before the focus moves. The index is looked
    // up when the timer fires because the row may have changed place by then.
    scope().singleShot(std::chrono::milliseconds(0), [this, id] {
        const int index = model_->indexOf(id);
        // If the user has focused another row in the meantime, the request lapses instead of
        // pulling the focus back.
        if (index >= 0 && (focusedId_ == id || movingId_ == id))
            emit focusRowRequested(index);
    });
}

// ---- texts -----------------------------------------------------------------

ManageCategoriesLabels ManageCategoriesPage::labels() const
{
    const AppLocalizations &l10n = localizationsOf(texts());
    const auto t = [&](T id) { return settingsText(l10n, id); };
    // The texts fill ManageCategoriesLabels by position, so a new one must go in the same place
    // here as in that type.
    return {t(T::catTitle),          t(T::catSubtitle),      t(T::catReset),
            t(T::catChoosePlaylist), t(T::catLiveTv),        t(T::catMovies),
            t(T::catSeries),         t(T::catAddFirstTitle), t(T::catAddFirstMessage),
            t(T::catAddPlaylist),    t(T::catNoneTitle),     t(T::catNoneMessage),
            t(T::catBack),           t(T::catMoveUp),        t(T::catMoveDown),
            t(T::catMoreActions)};
}

QVariantList ManageCategoriesPage::sectionTabs(L10nTexts *texts)
{
    const AppLocalizations &l10n = localizationsOf(texts);
    QVariantList tabs;
    for (const auto &[name, icon, label] :
         {std::tuple{"live", "liveTv", T::catLiveTv}, std::tuple{"movie", "movie", T::catMovies},
          std::tuple{"series", "series", T::catSeries}})
        tabs.append(QVariant::fromValue(
            CategorySectionTab{QString::fromLatin1(name), QString::fromLatin1(icon), settingsText(l10n, label)}));
    return tabs;
}

CategoryRowLook ManageCategoriesPage::rowLook(int index, L10nTexts *texts, int) const
{
    CategoryRowLook look;
    // An index outside the list gives an empty look.
    if (index < 0 || index >= model_->count())
        return look;
    const AppLocalizations &l10n = localizationsOf(texts);
    const CategoryListEntry &r = model_->rows()[size_t(index)];
    // This category is recognised by its external id and gets a translated name, whatever name is
    // stored.
    look.displayName = r.extId == kUncategorizedExtId ? settingsText(l10n, T::catUncategorized) : r.name;
    // Positions are shown from 1, so the row with index 0 has the badge 1.
    look.badge = isolateLtr(formatThousands(index + 1));
    look.countText = isolateCountIn(l10n.itemCountText(r.itemCount), r.itemCount);
    if (r.hidden)
        look.chips.push_back(QVariant::fromValue(CategoryChip{
            QStringLiteral("hidden"), settingsText(l10n, T::catHidden), QStringLiteral("eyeOff"), brand::amber}));
    // The hidden chip, if there is one, comes first, and at most one lock chip follows it, since a
    // row has a single lock state.
    switch (CategoryLockState(r.lockState)) {
    case CategoryLockState::locked:
        look.chips.push_back(QVariant::fromValue(CategoryChip{
            QStringLiteral("locked"), settingsText(l10n, T::catLocked), QStringLiteral("lock"), brand::coral}));
        break;
    case CategoryLockState::lockedInactive:
        look.chips.push_back(
            QVariant::fromValue(CategoryChip{QStringLiteral("lockPaused"), settingsText(l10n, T::catLockPaused),
                                             QStringLiteral("lockOutline"), brand::violet}));
        break;
    case CategoryLockState::autoAdult:
        look.chips.push_back(QVariant::fromValue(CategoryChip{
            QStringLiteral("adult"), settingsText(l10n, T::catLockedAdult), QStringLiteral("shield"), brand::pink}));
        break;
    case CategoryLockState::none: break;
    }
    look.spokenLabel = settingsText(l10n, T::catSpokenLabel, look.displayName, isolateLtr(formatThousands(index + 1)),
                                    isolateLtr(formatThousands(model_->count())));
    look.opacity = r.hidden ? 0.55 : 1.0;
    return look;
}

CategoryPanelView ManageCategoriesPage::panel(L10nTexts *texts, int revision) const
{
    CategoryPanelView view;
    if (model_->count() == 0)
        return view;
    const AppLocalizations &l10n = localizationsOf(texts);
    // The panel describes the row being moved, else the focused one, else the first. An id that is
    // no longer listed gives -1 and falls through to the next choice.
    int index = movingId_ ? model_->indexOf(*movingId_) : -1;
    if (index < 0 && focusedId_)
        index = model_->indexOf(*focusedId_);
    if (index < 0)
        index = 0;
    view.shown = true;
    view.icon = moving() ? QStringLiteral("swap") : QStringLiteral("category");
    view.look = rowLook(index, texts, revision);
    view.hint = settingsText(l10n, moving() ? T::catHintMoving : T::catHintIdle);
    qint64 hidden = 0;
    // Counts the hidden rows for the summary line, next to the total of all rows.
    for (const CategoryListEntry &r : model_->rows())
        hidden += r.hidden ? 1 : 0;
    view.counts =
        isolateCountIn(l10n.categoryCountText(model_->count(), isolateLtr(formatThousands(hidden))), model_->count());
    view.openLabel = settingsText(l10n, moving() ? T::catPlace : T::catActions);
    view.moveLabel = settingsText(l10n, T::catMove);
    if (moving())
        view.backLabel = settingsText(l10n, T::catPlace);
    return view;
}

QString ManageCategoriesPage::pillLabel(L10nTexts *texts, int) const
{
    // A playlist's name can run in either direction, so it is isolated and follows its own first
    // strong letter instead of upsetting the sentence around it.
    return settingsText(localizationsOf(texts), T::catPlaylistPill, isolateFirstStrong(playlistName()));
}

// ---- actions ---------------------------------------------------------------

void ManageCategoriesPage::choosePlaylist()
{
    // With fewer than two playlists there is nothing to choose. The count is also 0 while the list
    // is missing or not ready, so playlists_ can be used below without another test.
    if (!container() || scope().disposed() || playlistCount() < 2)
        return;
    PlaylistChooserView view =
        playlistChooserView(AppLocalizations::of(this), playlists_->playlists(), selectedPlaylistId());
    [](ManageCategoriesPage *self, ScreenScope::Token alive, ProviderContainer *container,
       PlaylistChooserView view) -> QCoro::Task<void> {
        auto asked = askPlaylistChoice(*container, std::move(view));
        const std::optional<qint64> chosen = co_await asked;
        if (alive.alive() && chosen) {
            // The running move is put down before the choice changes the selection. Choosing the
            // playlist already shown only refreshes the bindings, as refollowCategories() finds
            // the same pair.
            self->place();
            self->chosenPlaylistId_ = chosen;
            self->refollowCategories();
        }
    }(this, scope().token(), container(), std::move(view));
}

void ManageCategoriesPage::setSection(const QString &name)
{
    const std::optional<Section> parsed = parseEnum<Section>(name);
    if (!parsed || scope().disposed())
        return;
    // Must come before section_ changes: saveShownOrder() writes under section_, so the old
    // section's order would otherwise be stored for the new one.
    place();
    focusedId_.reset();
    section_ = int(*parsed);
    refollowCategories();
}

void ManageCategoriesPage::activate(int index)
{
    if (index < 0 || index >= model_->count())
        return;
    // Pressing the row that is being moved puts it down; any other row opens its actions.
    if (movingId_ == model_->rows()[size_t(index)].id) {
        place();
        return;
    }
    openActions(index);
}

void ManageCategoriesPage::longPress(int index)
{
    if (tv_ && index >= 0 && index < model_->count())
        startMoving(model_->rows()[size_t(index)].id);
}

void ManageCategoriesPage::startMoving(qint64 id)
{
    if (movingId_ == id)
        return;
    // Puts down a row that is already being moved. This can rebuild the list, so the new row is
    // looked up only afterwards.
    place();
    if (model_->indexOf(id) < 0)
        return;
    movingId_ = id;
    focusedId_ = id;
    // Marks the row as moving. dirty_ is not set here, so putting the row down without a step
    // writes nothing.
    rebuildRows();
    emit focusRowRequested(model_->indexOf(id));
}

void ManageCategoriesPage::place()
{
    if (!movingId_)
        return;
    movingId_.reset();
    // The save has to start before the rebuild, because its count in savesRunning_ keeps the shown
    // order. With A, B, C stored and B, A, C shown, a rebuild without it would return to A, B, C
    // until the write is delivered.
    if (dirty_)
        saveShownOrder();
    rebuildRows();
}

void ManageCategoriesPage::saveShownOrder()
{
    // Cleared at the start, so neither another place() nor the destructor writes the same order
    // again.
    dirty_ = false;
    if (!prefs_ || !followedPlaylist_)
        return;
    // A count and not a flag, since a second move can be put down while the first one's write is
    // still running.
    ++savesRunning_;
    [](ManageCategoriesPage *self, ScreenScope::Token alive, std::shared_ptr<CategoryPreferences> prefs,
       qint64 playlistId, Section section, QList<qint64> ids) -> QCoro::Task<void> {
        // The flow gets a copy of the ids; the original stays here because afterSave() compares
        // the stored order with what was written, not with what is shown by then.
        auto write = saveCategoryOrderFlow(std::move(prefs), playlistId, section, ids);
        const bool saved = co_await write;
        if (alive.alive())
            self->afterSave(saved, ids);
    }(this, scope().token(), prefs_, *followedPlaylist_, sectionOfNumber(section_), model_->ids());
}

void ManageCategoriesPage::afterSave(bool saved, const QList<qint64> &ids)
{
    --savesRunning_;
    if (!saved) {
        // After a failure nothing new holds the shown order, so the rebuild below returns to the
        // stored one unless another move or save is under way.
        showCategoriesNotice(container(), settingsText(AppLocalizations::of(this), T::catSaveFailed));
    } else {
        // The watch may not have brought the saved order yet: it stays shown until it does.
        QList<qint64> storedIds;
        for (const ManagedCategory &c : stored_)
            storedIds << c.category->id;
        awaitingSavedOrder_ = storedIds != ids;
    }
    rebuildRows();
}

// Moves the row by one place in the model only; the database is not written until place().
// movingId_ must be set, which moveKey() checks before it calls this.
void ManageCategoriesPage::step(bool up)
{
    const QList<qint64> ids = model_->ids();
    const QList<qint64> moved = applyCategoryMove(ids, *movingId_, up ? CategoryMove::up : CategoryMove::down);
    // When the move leaves the ids as they were, as at the top or bottom of the list, dirty_ stays
    // unchanged and no write becomes due.
    if (moved != ids) {
        QHash<qint64, CategoryListEntry> byId;
        for (const CategoryListEntry &r : model_->rows())
            byId.insert(r.id, r);
        std::vector<CategoryListEntry> rows;
        rows.reserve(size_t(moved.size()));
        // The rows are the model's own, put in the new order, so names, counts and chips stay as
        // shown.
        for (qint64 id : moved)
            rows.push_back(byId.value(id));
        model_->setRows(std::move(rows));
        dirty_ = true;
        touch();
    }
    // Sent even when the row could not move, so the focus stays on it after each key.
    emit focusRowRequested(model_->indexOf(*movingId_));
}

void ManageCategoriesPage::moveRow(int index, bool up)
{
    if (index >= 0 && index < model_->count())
        moveOnce(model_->rows()[size_t(index)].id, int(up ? CategoryMove::up : CategoryMove::down));
}

void ManageCategoriesPage::moveOnce(qint64 id, int move)
{
    if (!prefs_ || !followedPlaylist_ || scope().disposed())
        return;
    // An order still in hand is put down first, so its save starts before this move is written.
    place();
    [](ManageCategoriesPage *self, ScreenScope::Token alive, std::shared_ptr<CategoryPreferences> prefs,
       qint64 playlistId, Section section, qint64 id, CategoryMove move) -> QCoro::Task<void> {
        auto write = moveCategoryFlow(std::move(prefs), playlistId, section, id, move);
        const std::optional<bool> result = co_await write;
        if (!alive.alive())
            co_return;
        // Tests the optional and not the flag inside it: a move that finished with false is no
        // failure.
        if (!result) {
            showCategoriesNotice(self->container(), settingsText(AppLocalizations::of(self), T::catSaveFailed));
            co_return;
        }
        // The new order may arrive before or after this point. The field asks for the focus again
        // at the next rebuild, and the call below serves the case where the rows are already in
        // place.
        self->revealAfterDelivery_ = id;
        self->revealSoon(id);
    }(this, scope().token(), prefs_, *followedPlaylist_, sectionOfNumber(section_), id, CategoryMove(move));
}

void ManageCategoriesPage::openActions(int index)
{
    if (!container() || scope().disposed() || index < 0 || index >= model_->count())
        return;
    const CategoryListEntry &r = model_->rows()[size_t(index)];
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const int n = model_->count();
    // Takes a snapshot for the dialog. The coroutine gets only the id and the finished view,
    // because r refers to a row that can be replaced while the dialog is open. In a list of 5,
    // index 0 cannot move up and index 4 cannot move down; a single row can do neither.
    CategoryActionsInput input{.name =
                                   r.extId == kUncategorizedExtId ? settingsText(l10n, T::catUncategorized) : r.name,
                               .position = formatThousands(index + 1),
                               .count = formatThousands(n),
                               .hidden = r.hidden,
                               .lockState = CategoryLockState(r.lockState),
                               .tv = tv_,
                               .canMoveUp = index > 0,
                               .canMoveDown = index < n - 1};
    [](ManageCategoriesPage *self, ScreenScope::Token alive, ProviderContainer *container, qint64 id,
       CategoryActionsView view) -> QCoro::Task<void> {
        auto asked = askCategoryAction(*container, std::move(view));
        const std::optional<CategoryAction> chosen = co_await asked;
        if (!alive.alive())
            co_return;
        // The dialog had the focus: it goes back to the category's row (once
        // its change is shown, or the PIN page is gone).
        self->focusedId_ = id;
        if (chosen)
            self->applyAction(id, int(*chosen));
        // For locking and unlocking, applyAction() asks for the focus itself once the change has
        // ended. The other answers, and closing the dialog without one, are served here.
        if (!chosen || (*chosen != CategoryAction::lock && *chosen != CategoryAction::unlock))
            self->revealSoon(id);
    }(this, scope().token(), container(), r.id, categoryActionsView(l10n, input));
}

void ManageCategoriesPage::applyAction(qint64 id, int action)
{
    // Looked up afresh, as the category may have gone while the dialog was open. The moves do
    // without it: startMoving() checks the model, and moveOnce() works with the id.
    const ManagedCategory *c = categoryOf(id);
    switch (CategoryAction(action)) {
    case CategoryAction::moveMode: startMoving(id); return;
    case CategoryAction::up: moveOnce(id, int(CategoryMove::up)); return;
    case CategoryAction::down: moveOnce(id, int(CategoryMove::down)); return;
    case CategoryAction::top: moveOnce(id, int(CategoryMove::top)); return;
    case CategoryAction::bottom: moveOnce(id, int(CategoryMove::bottom)); return;
    case CategoryAction::show:
    case CategoryAction::hide: {
        if (!c || !prefs_)
            return;
        [](ManageCategoriesPage *self, ScreenScope::Token alive, std::shared_ptr<CategoryPreferences> prefs,
           Category category, bool hidden) -> QCoro::Task<void> {
            auto write = setCategoryHiddenFlow(std::move(prefs), std::move(category), hidden);
            const bool saved = co_await write;
            // Only a failure needs handling here; a written flag reaches the row through the
            // categories' stream.
            if (alive.alive() && !saved)
                showCategoriesNotice(self->container(), settingsText(AppLocalizations::of(self), T::catSaveFailed));
        }(this, scope().token(), prefs_, c->category, CategoryAction(action) == CategoryAction::hide);
        return;
    }
    case CategoryAction::lock:
    case CategoryAction::unlock:
        if (c && parental_) {
            // The lockable value is copied into the coroutine because c points into stored_, which
            // a delivery can replace during the wait for the PIN.
            [](ManageCategoriesPage *self, ScreenScope::Token alive, std::shared_ptr<ParentalController> parental,
               LockableCategory category, bool lock, qint64 id) -> QCoro::Task<void> {
                auto change = lockCategoryFlow(std::move(parental), std::move(category), lock);
                co_await change;
                if (!alive.alive())
                    co_return;
                // The PIN page had the focus: it goes back to the row.
                self->focusedId_ = id;
                self->revealAfterDelivery_ = id;
                self->revealSoon(id);
            }(this, scope().token(), parental_, c->lockable, CategoryAction(action) == CategoryAction::lock, id);
        }
        return;
    case CategoryAction::parentalSettings:
        if (std::shared_ptr<AppRouter> router = container()->read(appRouterProvider()))
            router->pushLocation(QStringLiteral("/settings/parental"));
        return;
    }
}

void ManageCategoriesPage::rowFocused(int index)
{
    if (index < 0 || index >= model_->count())
        return;
    // The focus is remembered by id and not by index, so it stays with the category when the order
    // changes.
    const qint64 id = model_->rows()[size_t(index)].id;
    if (focusedId_ == id)
        return;
    focusedId_ = id;
    // Only the looks follow the focus: the body stays as it is.
    ++revision_;
    emit revisionChanged();
}

void ManageCategoriesPage::resetOrder()
{
    if (!container() || scope().disposed() || !prefs_)
        return;
    const std::optional<qint64> playlist = selectedPlaylistId();
    if (!playlist)
        return;
    // Ends a move and starts its save before the question opens, so no row is in hand while the
    // dialog has the focus.
    place();
    const AppLocalizations &l10n = AppLocalizations::of(this);
    DialogRequest question;
    question.title = settingsText(l10n, T::catResetTitle);
    question.message = settingsText(l10n, T::catResetMessage);
    question.confirmLabel = settingsText(l10n, T::catResetConfirm);
    question.look.icon = QStringLiteral("replay");
    question.look.key = QStringLiteral("categories-reset-dialog");
    question.look.cancelKey = QStringLiteral("categories-reset-cancel");
    question.look.confirmKey = QStringLiteral("categories-reset-confirm");
    // The playlist and section are passed by value now: the reset applies to what was shown when
    // the question was asked, even if the selection changes before the answer.
    [](ManageCategoriesPage *self, ScreenScope::Token alive, ProviderContainer *container,
       std::shared_ptr<CategoryPreferences> prefs, DialogRequest question, qint64 playlist,
       Section section) -> QCoro::Task<void> {
        auto reset = resetCategoryOrderFlow(container, std::move(prefs), std::move(question), playlist, section, alive);
        const std::optional<bool> done = co_await reset;
        // No value means the question was not confirmed, and nothing is said. Otherwise the notice
        // tells whether the reset was written.
        if (alive.alive() && done)
            showCategoriesNotice(container,
                                 settingsText(AppLocalizations::of(self), *done ? T::catResetDone : T::catSaveFailed));
    }(this, scope().token(), container(), prefs_, std::move(question), *playlist, sectionOfNumber(section_));
}

void ManageCategoriesPage::retry()
{
    if (!container() || scope().disposed())
        return;
    // Dropped before watchPlaylists() reads it, so the provider makes a new list instead of
    // returning the failed one.
    container()->invalidate(allPlaylistsProvider());
    watchPlaylists();
}

void ManageCategoriesPage::retryCategories()
{
    if (scope().disposed())
        return;
    // Forgets what is followed. Otherwise refollowCategories() would find the same pair and only
    // refresh the bindings. The number -1 stands for no section, and the cleared playlist makes
    // the locks' stream start again too.
    followedPlaylist_.reset();
    followedSection_ = -1;
    refollowCategories();
}

void ManageCategoriesPage::addPlaylist()
{
    if (container())
        if (std::shared_ptr<AppRouter> router = container()->read(appRouterProvider()))
            router->pushLocation(QStringLiteral("/playlists/add"));
}

void ManageCategoriesPage::closePage()
{
    // Does nothing when there is no page to go back to.
    if (container())
        if (std::shared_ptr<AppRouter> router = container()->read(appRouterProvider()); router && router->canPop())
            router->pop();
}

// Returns true for a key that move mode has used up. Without a row in hand no key is taken, and
// the page's normal key handling applies.
bool ManageCategoriesPage::moveKey(int key, bool)
{
    if (!movingId_)
        return false;
    switch (key) {
    case Qt::Key_Up: step(true); return true;
    case Qt::Key_Down: step(false); return true;
    // Swallowed without effect, so that a sideways press cannot take the focus away from the row
    // being moved.
    case Qt::Key_Left:
    case Qt::Key_Right: return true;
    default: break;
    }
    // Back puts the row down where it is and keeps the steps made; it does not undo them.
    if (isBackKey(key)) {
        place();
        return true;
    }
    return false;
}

// During a move, back only ends the move and reports itself as handled; with no row in hand it
// returns false.
bool ManageCategoriesPage::handleBack()
{
    if (!movingId_)
        return false;
    place();
    return true;
}

} // namespace torvel
