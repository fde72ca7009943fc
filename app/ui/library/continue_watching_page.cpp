/*
 * Turns the active playlist, the parental filter and the history's watch into the state that QML
 * shows. start() reads the services and follows the playlist; a new playlist drops the old list
 * and, with parental control, waits for the hidden categories before runQuery() builds a model.
 * view() and content() are computed on demand from the members, so code that changes those members
 * has to emit changed(). Actions on a tile first copy its entry out of the model, so a list
 * refresh in between can't switch the entry they work on.
 */
#include "ui/library/continue_watching_page.h"

#include "data/read_providers.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "parental/excluded_category_ids.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "ui/focus/watch_list_model.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/ui_services.h"
#include "ui/library/continue_watching.h"
#include "ui/library/continue_watching_rules.h"
#include "ui/library/continue_watching_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <stdexcept>

namespace torvel {

// ---- values for QML ---------------------------------------------------------------

ContinueTileView ContinueTileView::of(const ContinueWatchingEntry &entry)
{
    ContinueTileView v;
    v.title = continueTileTitle(entry);
    v.artworkUrl = continueTileArtwork(entry);
    v.progress = continueProgress(entry).value_or(-1);
    // Clamped in 64 bits before the cast, so a huge duration can't overflow into a negative count;
    // no minutes become 0, which minutesText() turns into an empty text.
    v.minutesLeft = int(std::min<qint64>(continueMinutesLeft(entry).value_or(0), std::numeric_limits<int>::max()));
    v.titleRightToLeft = textDirectionOf(v.title) == Qt::RightToLeft;
    return v;
}

ContinueWatchingLabels ContinueWatchingLabels::of(const AppLocalizations &l10n)
{
    using T = ContinueWatchingText;
    const auto t = [&l10n](T id) { return continueWatchingText(l10n, id); };
    // Designated initializers must follow the order in which the class declares its members, so a
    // new label goes in the same place in both.
    return {.title = t(T::title),
            .noPlaylistTitle = t(T::noPlaylistTitle),
            .noPlaylistMessage = t(T::noPlaylistMessage),
            .addPlaylist = t(T::addPlaylist),
            .offTitle = t(T::offTitle),
            .offMessage = t(T::offMessage),
            .openSettings = t(T::openSettings),
            .emptyTitle = t(T::emptyTitle),
            .emptyMessage = t(T::emptyMessage),
            .browseMovies = t(T::browseMovies),
            .removeLabel = t(T::removeFromContinueWatching)};
}

namespace {

const AppLocalizations &continueLanguageOf(const L10nTexts *texts) { return localizationsOf(texts); }

enum ContinueRole { continueTileRole = Qt::UserRole + 1, continueKeyRole, continueKindRole };

QCoro::Task<void> continueMenuFlow(ProviderContainer *container, const AppLocalizations *l10n,
                                   std::function<void()> remove)
{
    auto menu = showContinueWatchingMenu(*container, *l10n, std::move(remove));
    co_await menu;
}

// Owns its reference to the history and its copy of the entry, so the write doesn't depend on the
// page. The result is dropped because removeFromContinueWatching logs a failure itself.
QCoro::Task<void> continueHideFlow(std::shared_ptr<HistoryRepository> history, ContinueWatchingEntry entry)
{
    auto hide = removeFromContinueWatching(std::move(history), std::move(entry));
    const bool hidden = co_await hide;
    (void)hidden;
}

} // namespace

ContinueWatchingLabels ContinueWatchingRules::labels(L10nTexts *texts)
{
    return ContinueWatchingLabels::of(continueLanguageOf(texts));
}

QString ContinueWatchingRules::minutesText(L10nTexts *texts, int minutes)
{
    return continueMinutesText(continueLanguageOf(texts), minutes >= 1 ? std::optional<qint64>(minutes) : std::nullopt);
}

int ContinueWatchingRules::gridColumns(double screenWidth) { return continueGridColumns(screenWidth); }

int ContinueWatchingRules::tvColumns(double width) { return continueTvColumns(width); }

double ContinueWatchingRules::tileWidth(double width, int columns) { return continueTileWidth(width, columns); }

// ---- the controller -------------------------------------------------------------

ContinueWatchingPage::ContinueWatchingPage(QObject *parent) : ScreenPage(parent) {}

// dispose() has to run here, while the object is still a ContinueWatchingPage: from the base
// destructor a virtual call would no longer reach disposing() below.
ContinueWatchingPage::~ContinueWatchingPage() { dispose(); }

void ContinueWatchingPage::disposing()
{
    excluded_.reset();
    // tiles_ is cleared before the delete, so nothing that runs during the destruction reads a
    // dying model through tiles() or content().
    if (tiles_) {
        WatchListModelBase *old = tiles_;
        tiles_ = nullptr;
        delete old;
    }
}

void ContinueWatchingPage::start()
{
    ProviderContainer *shown = container();
    tv_ = *shown->read(formFactorProvider()) == FormFactor::tv;
    if (tv_)
        emit changed();
    history_ = shown->read(historyRepositoryProvider());
    enabled_ = shown->read(continueWatchingEnabled());
    // The switch only changes view(); the running list is neither stopped nor restarted by it.
    scope().own(connect(enabled_.get(), &SettingWatch::valueChanged, this, &ContinueWatchingPage::changed));
    parental_ = shown->read(parentalControllerProvider());
    if (parental_)
        scope().own(connect(parental_.get(), &ParentalController::changed, this, [this] { runQuery(); }));
    // Comes last because setActivePlaylist() needs history_ and parental_ in place, however early
    // the callback runs.
    active_ = followActivePlaylist(this, scope(), "continue watching",
                                   [this](std::optional<qint64> id) { setActivePlaylist(id); });
}

void ContinueWatchingPage::setActivePlaylist(std::optional<qint64> id)
{
    // known_ tells the first report from a repeat: activeId_ starts empty, so a first report of no
    // playlist would otherwise count as unchanged and leave view() at Loading.
    if (known_ && id == activeId_)
        return;
    known_ = true;
    activeId_ = id;
    excluded_.reset();
    // Forgotten along with the list: going from playlist 3 to none and back to 3 could otherwise
    // produce the old key again, and runQuery() would start nothing.
    lastKey_.reset();
    replaceTiles(nullptr);
    if (activeId_ && parental_)
        followParental();
    emit changed();
}

void ContinueWatchingPage::followParental()
{
    excluded_ = std::make_unique<ExcludedCategoryIds>(*parental_, *activeId_);
    connect(excluded_.get(), &ExcludedCategoryIds::changed, this, [this] {
        runQuery();
        emit changed();
    });
    // Covers a set that already has its value; otherwise runQuery() returns at once and the
    // changed signal above starts the list later.
    runQuery();
}

bool ContinueWatchingPage::enabled() const
{
    // Pending or unreadable counts as on.
    if (!enabled_)
        return true;
    const bool *on = std::get_if<bool>(&enabled_->value());
    return !on || *on;
}

ContinueWatchingPage::View ContinueWatchingPage::view() const
{
    if (!known_)
        return View::Loading;
    // Asked before the switch, so a missing playlist shows as such even when continue watching is
    // off.
    if (!activeId_)
        return View::NoPlaylist;
    return enabled() ? View::Page : View::Off;
}

ContinueWatchingPage::Content ContinueWatchingPage::content() const
{
    // Without a first set no query can start, so its failure is the page's error. If a read fails
    // while a set is still held, the list's own status decides.
    if (excluded_ && excluded_->failed() && !excluded_->hasValue())
        return Content::Error;
    if (!tiles_)
        return Content::Placeholder;
    switch (tiles_->status()) {
    case WatchListModelBase::Loading: return Content::Placeholder;
    case WatchListModelBase::Error: return Content::Error;
    case WatchListModelBase::Empty: return Content::Empty;
    case WatchListModelBase::Ready: break;
    }
    return Content::Grid;
}

void ContinueWatchingPage::runQuery()
{
    if (scope().disposed() || !activeId_ || !history_)
        return;
    // Waits for the hidden categories rather than listing unfiltered entries first.
    if (excluded_ && !excluded_->hasValue())
        return;
    const ParentalFilter filter = excluded_ ? excluded_->filter() : ParentalFilter{};
    const QueryKey key{*activeId_, filter, retries_};
    // Both parental signals lead here, so one change can arrive twice; an equal key keeps the
    // running model.
    if (lastKey_ == key)
        return;
    lastKey_ = key;
    ++listStarts_;
    std::weak_ptr<HistoryRepository> weak = history_;
    const qint64 playlist = *activeId_;
    // The row key joins kind and itemKey, so a movie and an episode with the same itemKey stay
    // distinct.
    WatchListModel<ContinueWatchingEntry>::Config config{
        .source = [weak, playlist, filter](int) -> QCoro::AsyncGenerator<std::vector<ContinueWatchingEntry>> {
            const auto history = weak.lock();
            if (!history)
                throw std::runtime_error("the history is closed");
            return history->watchContinueWatching(kLimit, playlist, filter);
        },
        .key = [](const ContinueWatchingEntry &e) { return enumText(e.type) + QLatin1Char('/') + e.itemKey; },
        .roles = {{continueTileRole, "tile"}, {continueKeyRole, "itemKey"}, {continueKindRole, "kind"}},
        .data = [](const ContinueWatchingEntry &e, int role) -> QVariant {
            switch (role) {
            case continueTileRole: return QVariant::fromValue(ContinueTileView::of(e));
            case continueKeyRole: return e.itemKey;
            case continueKindRole: return enumText(e.type);
            default: return {};
            }
        },
    };
    replaceTiles(new WatchListModel<ContinueWatchingEntry>(std::move(config)));
    emit changed();
}

void ContinueWatchingPage::replaceTiles(WatchListModelBase *model)
{
    WatchListModelBase *old = tiles_;
    tiles_ = model;
    if (model) {
        model->setParent(this);
        // A replaced model lives on until its deferred deletion, so late signals are filtered out
        // by comparing with the current one.
        connect(model, &WatchListModelBase::statusChanged, this, [this, model] {
            if (model == tiles_)
                emit changed();
        });
        // Started after tiles_ and the connection are set, so a status change during start() isn't
        // missed.
        model->start();
    }
    emit tilesChanged();
    // Deleted only after tilesChanged has let bindings move to the new model, and deferred in case
    // the old one is still on the call stack.
    if (old)
        old->deleteLater();
}

std::optional<ContinueWatchingEntry> ContinueWatchingPage::entryAt(int index) const
{
    const auto *model = dynamic_cast<const WatchListModel<ContinueWatchingEntry> *>(tiles_);
    if (!model || index < 0 || index >= model->count())
        return std::nullopt;
    return model->rows()[size_t(index)];
}

std::function<void()> ContinueWatchingPage::removeActionFor(const ContinueWatchingEntry &entry)
{
    // Captures copies rather than the page, so a notice or sheet can run the action after the list
    // has changed or the page has closed.
    return [history = history_, entry] { continueHideFlow(history, entry); };
}

void ContinueWatchingPage::open(int index)
{
    const std::optional<ContinueWatchingEntry> entry = entryAt(index);
    if (scope().disposed() || !entry || !container())
        return;
    QPointer<L10nTexts> texts = ScreenPage::texts();
    std::function<const AppLocalizations &()> language = [texts]() -> const AppLocalizations & {
        return continueLanguageOf(texts);
    };
    // The returned task is dropped: a QCoro task runs on without its handle, and the scope token
    // keeps a late failure notice from showing once the screen has ended.
    playEntryOrShowError(ContinueWatchingServices::of(*container(), language), *entry, scope().token(), container(),
                         language, removeActionFor(*entry));
}

void ContinueWatchingPage::remove(int index)
{
    const std::optional<ContinueWatchingEntry> entry = entryAt(index);
    if (scope().disposed() || !entry)
        return;
    removeActionFor (*entry)();
}

void ContinueWatchingPage::menu(int index)
{
    const std::optional<ContinueWatchingEntry> entry = entryAt(index);
    if (scope().disposed() || !entry || !container())
        return;
    continueMenuFlow(container(), &l10n(), removeActionFor(*entry));
}

void ContinueWatchingPage::retry()
{
    if (scope().disposed())
        return;
    // While the set has no value, runQuery() below returns early; the list then starts when the
    // reread reports its change.
    if (excluded_ && excluded_->failed())
        excluded_->reread();
    // Part of the query key: {3, filter, 0} becomes {3, filter, 1}, so an otherwise equal query
    // starts again.
    ++retries_;
    runQuery();
}

namespace {

void continuePush(ProviderContainer *container, const QString &location, bool replace)
{
    if (!container)
        return;
    const auto router = container->read(appRouterProvider());
    if (replace)
        goToLocation(*router, location);
    else
        router->pushLocation(location);
}

} // namespace

void ContinueWatchingPage::addPlaylist() { continuePush(container(), QStringLiteral("/playlists/add"), false); }

void ContinueWatchingPage::openSettings() { continuePush(container(), QStringLiteral("/settings/playback"), false); }

void ContinueWatchingPage::browseMovies() { continuePush(container(), moviesLocation(), true); }

} // namespace torvel
