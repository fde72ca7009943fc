/*
 * Runs the live television page and works out what its screen shows. Plain functions at the top
 * turn widths, channels and programmes into layout numbers and text. The page follows the active
 * playlist and splits its location into category, channel and play inputs. The screen state builds
 * one controller per playlist, feeds those inputs to it as a single delayed route request, and
 * turns the controller's signals into one changed signal. Views are computed from the controller
 * on each call, so nothing here caches them. Closing ends the scope before the controller goes,
 * and waiting coroutines rely on that order.
 */
#include "ui/live/live_tv_screen.h"

#include "ui/live/minute_clock.h"

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "frame/redact.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "ui/focus/focus_collection.h"
#include "ui/focus/key_dispatcher.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/ui_services.h"
#include "ui/live/live_providers.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace torvel {

namespace {

// Goes through whole milliseconds since the epoch in UTC, and only then into the system time zone,
// so any finer part of the time is dropped.
QDateTime localTime(UtcTime t)
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    return QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(t.time_since_epoch()).count(), Qt::UTC)
        .toTimeZone(QTimeZone::systemTimeZone());
}

// An absent or non-numeric value gives nullopt, which keeps it apart from 0, a real time at the
// epoch.
std::optional<UtcTime> timeFromMs(const QVariant &ms)
{
    bool ok = false;
    const qint64 value = ms.toLongLong(&ok);
    if (!ms.isValid() || !ok)
        return std::nullopt;
    return UtcTime(std::chrono::milliseconds(value));
}

// Runs a step nobody waits for; a failure is logged.
QCoro::Task<void> runStep(QCoro::Task<void> task, QString what)
{
    // Both parameters are taken by value, so they live in the coroutine frame while the step is
    // suspended. Callers drop the returned task, so an exception that got past these handlers
    // would reach nobody.
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("live: %1 failed: %2").arg(what, redactForLog(QString::fromUtf8(e.what()))));
    } catch (...) {
        logLine(QStringLiteral("live: %1 failed").arg(what));
    }
}

} // namespace

// ---- layout rules -------------------------------------------------------------

LiveBody liveBodyFor(double width, bool phone)
{
    // The phone flag wins over the width: a phone 1200 wide still gets the phone body.
    if (phone)
        return LiveBody::phone;
    // The bound is inclusive: 864 is wide and 863.9 is medium.
    return width >= 864 ? LiveBody::wide : LiveBody::medium;
}

double liveCategoryPaneWidth(LiveBody body)
{
    switch (body) {
    case LiveBody::phone: return 0;
    case LiveBody::medium: return 224;
    case LiveBody::wide: return 256;
    }
    return 0;
}

double livePaneWidth(double width)
{
    // An infinite width would otherwise come out as the 720 maximum; here it gets the smallest
    // pane.
    if (!std::isfinite(width))
        return 288;
    // The pane takes 0.4 of each unit beyond 864. A width of 1264 gives 288 + 160 = 448, and the
    // cap of 720 is reached at 1944.
    return std::clamp(288 + 0.4 * std::max(0.0, width - 864), 288.0, 720.0);
}

double channelRowExtent(double textScale)
{
    const double scale = std::isfinite(textScale) ? textScale : 1.0;
    // Rows grow with the text but never shrink below 88: a scale of 1.5 gives 132, and 0.8 still
    // gives 88.
    return std::max(88.0, 88.0 * scale);
}

std::vector<double> tileBadgeWidths(double rowWidth, const std::vector<double> &natural)
{
    // The result has one entry per input, at the same index. A badge that is left out keeps the
    // width 0.
    std::vector<double> out(natural.size(), 0.0);
    std::vector<size_t> shown;
    for (size_t i = 0; i < natural.size(); ++i) {
        // Badges with no usable width are skipped here, so they cost no gap either. This also
        // keeps NaN out of the sort below, whose comparison needs a proper order.
        if (std::isfinite(natural[i]) && natural[i] > 0)
            shown.push_back(i);
    }
    const double width = std::isfinite(rowWidth) ? std::max(0.0, rowWidth) : 0.0;
    // A badge naturally narrower than the minimum needs only its own width.
    auto least = [&](size_t i) { return std::min(natural[i], kTileBadgeMinWidth); };
    // Reads shown by reference, so each badge dropped below also gives back its gap. The max with
    // 1 keeps the unsigned subtraction from wrapping when nothing is shown.
    auto room = [&] { return width - kTileBadgeGap * double(std::max<size_t>(shown.size(), 1) - 1); };
    // Left out from the last one until the rest fit at their least.
    while (!shown.empty()) {
        double need = 0;
        for (const size_t i : shown)
            need += least(i);
        if (need <= room())
            break;
        shown.pop_back();
    }
    if (shown.empty())
        return out;
    // The narrow ones keep their width; the others share what is left.
    std::vector<size_t> byWidth = shown;
    // Going from narrow to wide lets each badge pass on what it does not use. With room for 150
    // and natural widths 30, 100 and 60, and a minimum of at most 60: 30 takes 30 of its share of
    // 50, leaving 120; 60 takes 60; and 100 is cut to the last 60.
    std::sort(byWidth.begin(), byWidth.end(), [&](size_t a, size_t b) { return natural[a] < natural[b]; });
    double left = room();
    size_t rest = byWidth.size();
    for (const size_t i : byWidth) {
        const double share = left / double(rest);
        out[i] = std::max(least(i), std::min(natural[i], share));
        left -= out[i];
        --rest;
    }
    return out;
}

LiveHeaderLayout liveHeaderLayout(double w, const LiveHeaderTexts &t, LiveBody body)
{
    // The sums below decide by measured text widths, not fixed breakpoints, so a longer
    // translation moves the limits. Say title 100, sort 60, guide 50 and search 50: title becomes
    // 132, sort 138 and actions 228.
    const double title = t.titleWidth + 24 + 8;
    const double sort = t.sortWidth + 78;
    const double actions = (t.guideWidth + 62) + (t.searchWidth + 62) + 4;
    LiveHeaderLayout out;
    // With those numbers the full header needs 132 + 64 + 228 + 138 + 24 = 586.
    out.full = w >= title + 64 + actions + sort + 24;
    // Counts 100 for the actions instead of their full width, so the limit in the example is 458.
    // Between 458 and 586 the header is neither full nor has the compact sort.
    out.compactSort = !out.full && w < title + 64 + 100 + sort + 24;
    const double low = 48;
    // Below a width of about 87, 0.55 * w falls under 48. Raising the upper bound keeps the range
    // valid, since std::clamp is undefined when its low bound exceeds the high one.
    const double high = std::max(low, 0.55 * w);
    // In the example at width 600 the header is full, so sort may take 600 - 132 - 228 - 24 = 216,
    // which is under the cap of 330.
    out.sortMaxWidth = std::clamp(w - title - (out.full ? actions : 100.0) - 24, low, high);
    out.titleKeepsWidth = w >= title + 100 + 48 + 24;
    out.showsSection = body == LiveBody::wide;
    return out;
}

// ---- texts --------------------------------------------------------------------

QString liveSectionLabel(const AppLocalizations &l10n, const CategorySelector &selector,
                         const std::vector<Category> &categories)
{
    const QString all = liveText(l10n, LiveText::all);
    switch (selector.variant()) {
    case CategorySelector::Variant::all: return all;
    case CategorySelector::Variant::recent: return liveText(l10n, LiveText::recent);
    case CategorySelector::Variant::favorites: return liveText(l10n, LiveText::favorites);
    // Only a real category needs the lookup below; the other variants have fixed labels.
    case CategorySelector::Variant::category: break;
    }
    const auto found = std::find_if(categories.begin(), categories.end(),
                                    [&](const Category &c) { return c->id == selector.categoryId(); });
    // An id that is not in the list, for instance before the categories have loaded, shows the
    // label for all channels.
    return found == categories.end() ? all : isolateFirstStrong((*found)->name);
}

bool isInLockedCategory(const Channel &channel, const QSet<QString> &lockedCategoryExtIds)
{
    // A channel can belong to several categories, and one locked category among them is enough.
    return !lockedCategoryExtIds.isEmpty() &&
           std::any_of(channel->categoryExtIds.begin(), channel->categoryExtIds.end(),
                       [&](const QString &id) { return lockedCategoryExtIds.contains(id); });
}

qint64 catchupBadgeDays(const Channel &channel)
{
    // Zero stands for no badge: catchupText() turns it into an empty string. Both a catch-up mode
    // and a positive day count are required.
    return channel->catchupMode != CatchupMode::none && channel->catchupDays > 0 ? channel->catchupDays : 0;
}

qint64 minutesLeft(const Programme &programme, UtcTime now)
{
    // The cast cuts to whole minutes: 90 seconds left gives 1 and 59 seconds gives 0. A programme
    // that is already over would go negative, hence the floor at 0.
    const auto left = std::chrono::duration_cast<std::chrono::minutes>(programme->stopUtc - now).count();
    return std::max<qint64>(0, left);
}

QString minutesLeftRemark(const AppLocalizations &l10n, qint64 minutes)
{
    return catalogueText(l10n, LiveText::minutesLeft, formatThousands(minutes));
}

QString programmeStartText(UtcTime start, bool clock24h, QStringView languageCode)
{
    return formatTimeOfDay(localTime(start), clock24h, languageCode);
}

QString programmeTimeRange(const Programme &programme, bool clock24h, QStringView languageCode)
{
    return isolateLtr(programmeStartText(programme->startUtc, clock24h, languageCode)) + QStringLiteral(" – ") +
           isolateLtr(programmeStartText(programme->stopUtc, clock24h, languageCode));
}

// ---- the page -----------------------------------------------------------------

LiveTvPage::LiveTvPage(QObject *parent) : ScreenPage(parent) {}

LiveTvPage::~LiveTvPage() = default;

void LiveTvPage::pageLocationChanged()
{
    // Parts missing from the location become empty strings, so a value from the previous location
    // never lingers.
    const RouteMatch match = resolveLocation(pageLocation());
    categoryWire_ = match.args.cat ? match.args.cat->wire() : QString();
    channelKey_ = match.args.key ? match.args.key->text() : QString();
    play_ = match.args.play;
}

void LiveTvPage::start()
{
    active_ =
        followActivePlaylist(this, scope(), "live page", [this](std::optional<qint64> id) { setActivePlaylistId(id); });
}

void LiveTvPage::setActivePlaylistId(std::optional<qint64> id)
{
    // known_ separates "no answer yet" from "no active playlist". Without it a first answer of
    // nullopt would equal the initial activeId_, and the page would stay on Loading.
    if (known_ && id == activeId_)
        return;
    known_ = true;
    activeId_ = id;
    emit changed();
}

LiveTvPage::View LiveTvPage::view() const
{
    if (!known_)
        return View::Loading;
    return activeId_ ? View::Screen : View::NoPlaylist;
}

LiveTexts LiveTvPage::labels(L10nTexts *texts) { return LiveTexts::of(texts); }

void LiveTvPage::addPlaylist()
{
    // Without a container there is no router to ask, and the call does nothing.
    if (ProviderContainer *container = this->container())
        goToLocation(*container->read(appRouterProvider()), QStringLiteral("/playlists"));
}

// ---- the screen ---------------------------------------------------------------

LiveTvScreenState::LiveTvScreenState(QObject *parent) : QObject(parent) {}

// Starts at once with services handed in, without waiting for componentComplete() or looking up a
// container. begin() sets started_, so a later startFromContainer() returns early.
LiveTvScreenState::LiveTvScreenState(qint64 playlistId, LiveTvScreenServices services, QObject *parent)
    : LiveTvScreenState(parent)
{
    playlistId_ = playlistId;
    complete_ = true;
    begin(std::move(services));
}

LiveTvScreenState::~LiveTvScreenState() { close(); }

void LiveTvScreenState::componentComplete()
{
    // QML assigns the initial properties before this call. Holding the start back until now lets
    // begin() see all of them, not just the playlist id.
    complete_ = true;
    startFromContainer();
}

void LiveTvScreenState::setPlaylistId(int id)
{
    // A screen never switches playlists: the page makes a new one.
    if (started_ || id == playlistId_)
        return;
    playlistId_ = id;
    emit inputsChanged();
    startFromContainer();
}

void LiveTvScreenState::setCategoryWire(const QString &wire)
{
    if (wire == categoryWire_)
        return;
    categoryWire_ = wire;
    emit inputsChanged();
    if (!controller_)
        return;
    // Text that does not parse leaves the current category alone. The comparison avoids setting a
    // category again when the route only repeats what the controller already has.
    if (const auto selector = CategorySelector::fromWire(wire); selector && *selector != controller_->selector())
        controller_->setCategory(*selector);
    // Scheduled even when the category did not change, because the request also checks the
    // category lock and applies the channel.
    scheduleRouteRequest();
}

void LiveTvScreenState::setChannelKey(const QString &key)
{
    if (key == channelKey_)
        return;
    channelKey_ = key;
    emit inputsChanged();
    if (controller_)
        scheduleRouteRequest();
}

void LiveTvScreenState::setPlay(bool play)
{
    if (play == play_)
        return;
    play_ = play;
    emit inputsChanged();
    if (controller_)
        scheduleRouteRequest();
}

void LiveTvScreenState::setShown(bool shown)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    emit inputsChanged();
    // The member is cleared before the completer fires, so a waiter that resumes and must wait
    // again makes a fresh one instead of finding the used one.
    if (shown_ && shownWake_)
        std::exchange(shownWake_, nullptr)->complete();
}

void LiveTvScreenState::startFromContainer()
{
    // Called both on completion and when the playlist id is set, so whichever comes last does the
    // start. An id of 0 or less counts as not set.
    if (started_ || !complete_ || playlistId_ <= 0)
        return;
    // On failure started_ stays false, so setting another playlist id can still try again.
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container) {
        logLine(QStringLiteral("ui: the live screen has no container"));
        return;
    }
    // The callbacks below are kept in services_, so they hold the router weakly and do not prolong
    // its life. Once it is gone, navigation does nothing.
    std::weak_ptr<AppRouter> router = container->read(appRouterProvider());
    // The services are the screen's own: it alone calls them.
    begin({.live = liveTvServicesFor(*container, playlistId_),
           .go =
               [router](const QString &location) {
                   if (auto r = router.lock())
                       goToLocation(*r, location);
               },
           .push =
               [router](const QString &location) {
                   if (auto r = router.lock())
                       r->pushLocation(location);
               },
           .afterFrame =
               [this](std::function<void()> callback) {
                   afterOwnerFrame(this, std::move(callback), Qt::QueuedConnection);
               },
           .minute = container->read(minuteClockProvider())});
}

void LiveTvScreenState::begin(LiveTvScreenServices services)
{
    started_ = true;
    services_ = std::move(services);
    // The route's category must be in the memory before the controller is built from the same
    // services, so that the controller finds it there from its first read.
    if (const auto selector = CategorySelector::fromWire(categoryWire_); selector && services_.live.memory)
        services_.live.memory->selector = *selector;
    auto *controller = new LiveTvController(playlistId_, services_.live, this);
    controller_ = controller;
    // The list may have handed over its collection before there was a controller;
    // setListCollection() then only stored it.
    if (collection_)
        controller->setListCollection(collection_);
    overlay_ = std::make_unique<LivePlayerOverlayModel>(controller);
    // All signals are connected before start(), so no change made while starting is missed.
    connect(controller, &LiveTvController::changed, this, &LiveTvScreenState::bump);
    connect(controller, &LiveTvController::marksChanged, this, &LiveTvScreenState::bump);
    connect(controller, &LiveTvController::windowDataChanged, this, &LiveTvScreenState::bump);
    // The loader is shared and can outlive this screen, so the connection belongs to the scope.
    // close() disposes the scope before it resets the loader.
    if (const auto loader = services_.live.nowNext)
        scope_.own(connect(loader.get(), &NowNextLoader::valueChanged, this, &LiveTvScreenState::bump));
    controller->start();
    // Time passes without any controller signal, so each minute bumps the revision to refresh
    // progress and minutes left.
    if (services_.minute)
        minute_ = services_.minute->listen([this](UtcTime) { bump(); });
    emit controllerChanged();
    emit changed();
    // Inputs set before the controller existed scheduled nothing; this request picks them up.
    scheduleRouteRequest();
}

void LiveTvScreenState::scheduleRouteRequest()
{
    // Several inputs changed together make one request.
    if (routeScheduled_)
        return;
    // Set before the callback is handed over, because without afterFrame it runs right here,
    // inside this call.
    routeScheduled_ = true;
    // The callback may fire after close(), so it carries a scope token and checks it before
    // touching any member.
    auto run = [this, alive = scope_.token()] {
        if (!alive.alive())
            return;
        // Cleared before the request runs, so an input that changes while the request is waiting
        // schedules another one.
        routeScheduled_ = false;
        runStep(applyRouteRequest(), QStringLiteral("route request"));
    };
    if (services_.afterFrame)
        services_.afterFrame(run);
    else
        run();
}

QCoro::Task<void> LiveTvScreenState::applyRouteRequest()
{
    // The controller lives as long as the screen's scope: close() ends the
    // scope before it lets the controller go.
    LiveTvController *c = controller_;
    if (!c)
        co_return;
    // The screen can close during any co_await below. After each wait that is followed by more
    // work, the token is tested first, before c is touched.
    const ScreenScope::Token alive = scope_.token();
    auto ready = c->waitReady();
    co_await ready;
    if (!alive.alive() || c->isDisposed())
        co_return;
    // A screen made behind another page (a playlist made active elsewhere)
    // asks for no PIN until the user comes to it.
    while (!shown_) {
        // Several requests may wait at once, and they share one completer.
        if (!shownWake_)
            shownWake_ = makeCompleter();
        // The local copy keeps the completer alive while waiting, since setShown() and close()
        // both drop the member.
        CompleterPtr wake = shownWake_;
        co_await awaitCompleter(wake);
        if (!alive.alive() || c->isDisposed())
            co_return;
    }
    // The lock is checked even when no channel is asked for. channelKey_ and play_ are read only
    // after the waits, so the request uses their latest values.
    auto lock = c->checkCategoryLock();
    co_await lock;
    if (!alive.alive() || c->isDisposed() || channelKey_.isEmpty())
        co_return;
    const std::optional<ItemKey> key = tryParseItemKey(channelKey_);
    if (!key)
        co_return;
    // Opening for play ends the request here; no row focus is left pending.
    if (play_) {
        auto opened = c->openChannelByKey(*key);
        co_await opened;
        co_return;
    }
    // The selection may not take effect, so the controller is asked afterwards whether this
    // channel is really the selected one before its row is marked for focus.
    c->selectChannel(*key);
    // The list may not have its rows yet: the row is focused when they come.
    if (c->selected() && (*c->selected())->key == *key)
        pendingFocusKey_ = key->text();
}

void LiveTvScreenState::listRowsChanged()
{
    if (!pendingFocusKey_ || !controller_)
        return;
    // If the row is not there yet, the key stays pending for the next change of rows.
    const int i = indexOfKey(controller_->channels(), *pendingFocusKey_);
    if (i >= 0) {
        // Cleared before focusing, so the request is used once and later list changes do not pull
        // the focus back.
        pendingFocusKey_.reset();
        controller_->focusRow(i);
    }
}

// The order matters. The minute listener and the scope end first, so that waiters woken next find
// a dead token and return. The overlay was built on the controller and must go before it. The
// controller is deleted later because this call may come from inside one of its own signals.
void LiveTvScreenState::close()
{
    minute_.reset();
    scope_.dispose();
    // A request waiting for the screen to show ends.
    if (shownWake_)
        std::exchange(shownWake_, nullptr)->complete();
    if (services_.live.nowNext)
        services_.live.nowNext->reset();
    overlay_.reset();
    if (controller_) {
        controller_->dispose();
        controller_->deleteLater();
        controller_ = nullptr;
    }
}

void LiveTvScreenState::bump()
{
    // Methods such as chips() and programme() compute their result on call, so this tells their
    // users to ask again; the revision gives them a value that differs each time.
    ++revision_;
    emit changed();
}

LiveTvScreenState::ListState LiveTvScreenState::listState() const
{
    // With no controller yet, the screen counts as loading. Ready with no channels becomes Empty,
    // so the two can look different.
    switch (controller_ ? controller_->status() : LiveTvController::LiveStatus::loading) {
    case LiveTvController::LiveStatus::loading: break;
    case LiveTvController::LiveStatus::ready: return count() == 0 ? ListState::Empty : ListState::Ready;
    case LiveTvController::LiveStatus::error: return ListState::Error;
    }
    return ListState::Loading;
}

int LiveTvScreenState::count() const { return controller_ ? int(controller_->channels().size()) : 0; }
QString LiveTvScreenState::selectorWire() const { return controller_ ? controller_->selectorWire() : QString(); }
bool LiveTvScreenState::allChannels() const
{
    return controller_ && controller_->selector() == CategorySelector::all();
}
QString LiveTvScreenState::sort() const { return controller_ ? controller_->sortText() : QString(); }
QString LiveTvScreenState::selectedKey() const { return controller_ ? controller_->selectedKey() : QString(); }
QString LiveTvScreenState::playingKey() const { return controller_ ? controller_->playingKey() : QString(); }
bool LiveTvScreenState::selectedDrm() const
{
    return controller_ && controller_->selected() && (*controller_->selected())->drm;
}

QStringList LiveTvScreenState::sortChoices()
{
    return {enumText(CatalogSort::defaultOrder), enumText(CatalogSort::number), enumText(CatalogSort::az)};
}

LiveTvScreenState::Preview LiveTvScreenState::previewView() const
{
    // With nothing selected, the hint to pick a channel makes sense only if the list has any.
    if (selectedKey().isEmpty())
        return count() > 0 ? Preview::Pick : Preview::Nothing;
    // The DRM notice shows only while nothing is playing; once there is a playing key, the channel
    // view wins.
    return selectedDrm() && playingKey().isEmpty() ? Preview::Drm : Preview::Channel;
}

// ---- layout ----

namespace {

// The inverse of the mapping in bodyFor(). In both, a value outside the enum falls back to medium.
LiveBody liveBodyOf(LiveTvScreenState::Body body)
{
    switch (body) {
    case LiveTvScreenState::Body::Phone: return LiveBody::phone;
    case LiveTvScreenState::Body::Medium: break;
    case LiveTvScreenState::Body::Wide: return LiveBody::wide;
    }
    return LiveBody::medium;
}

} // namespace

LiveTvScreenState::Body LiveTvScreenState::bodyFor(qreal width, bool phone)
{
    switch (liveBodyFor(width, phone)) {
    case LiveBody::phone: return Body::Phone;
    case LiveBody::medium: break;
    case LiveBody::wide: return Body::Wide;
    }
    return Body::Medium;
}

qreal LiveTvScreenState::paneWidthFor(Body body) { return liveCategoryPaneWidth(liveBodyOf(body)); }

qreal LiveTvScreenState::previewPaneWidth(qreal width) { return livePaneWidth(width); }
qreal LiveTvScreenState::rowExtent(qreal textScale) { return channelRowExtent(textScale); }

QList<qreal> LiveTvScreenState::badgeWidths(qreal rowWidth, const QList<qreal> &natural)
{
    const std::vector<double> widths = tileBadgeWidths(rowWidth, std::vector<double>(natural.begin(), natural.end()));
    return QList<qreal>(widths.begin(), widths.end());
}

LiveHeaderLayout LiveTvScreenState::headerLayout(qreal width, qreal titleWidth, qreal sortWidth, qreal guideWidth,
                                                 qreal searchWidth, Body body)
{
    // The widths fill LiveHeaderTexts by position, so their order here must match its fields:
    // title, sort, guide, search.
    return liveHeaderLayout(width, {titleWidth, sortWidth, guideWidth, searchWidth}, liveBodyOf(body));
}

// ---- texts ----

void LiveTvScreenState::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit textsChanged();
}

QString LiveTvScreenState::sectionLabel(L10nTexts *texts) const
{
    if (!controller_ || !texts)
        return {};
    return liveSectionLabel(texts->localizations(), controller_->selector(), controller_->categories());
}

QString LiveTvScreenState::countText(L10nTexts *texts) const
{
    return texts ? texts->localizations().channelCountText(count()) : QString();
}

QString LiveTvScreenState::catchupText(int days, L10nTexts *texts)
{
    return texts && days > 0 ? texts->localizations().dayCountText(days) : QString();
}

QString LiveTvScreenState::startText(const QVariant &startMs, L10nTexts *texts) const
{
    const std::optional<UtcTime> start = timeFromMs(startMs);
    if (!start || !texts)
        return {};
    // Without a controller to ask for the setting, the 24-hour clock is used.
    return programmeStartText(*start, !controller_ || controller_->clock24h(), texts->localeName());
}

qreal LiveTvScreenState::progressOf(const QVariant &startMs, const QVariant &stopMs) const
{
    const std::optional<UtcTime> start = timeFromMs(startMs);
    const std::optional<UtcTime> stop = timeFromMs(stopMs);
    if (!start || !stop || !controller_)
        return 0;
    // programmeProgress() takes a whole programme, so a temporary one is built with nothing but
    // its two times.
    return programmeProgress(Programme({.startUtc = *start, .stopUtc = *stop}), controller_->now());
}

LiveNoticeView LiveTvScreenState::notice(Notice which, L10nTexts *texts)
{
    const LiveTexts &t = LiveTexts::of(texts);
    switch (which) {
    case PickNotice: return {.icon = QStringLiteral("liveTv"), .title = t.pickTitle, .text = t.pickText};
    case DrmNotice: return {.icon = QStringLiteral("lock"), .title = t.drmTitle, .text = t.drmText, .alert = true};
    case NoInfoNotice: return {.icon = QStringLiteral("eventBusy"), .title = t.noInfoTitle, .text = t.noInfoText};
    }
    // Reached only for a value outside the enum, which gets an empty notice.
    return {};
}

// ---- the channels of the preview ----

LiveChannelInfo LiveTvScreenState::channelInfo(const QString &key, L10nTexts *texts) const
{
    if (!controller_ || key.isEmpty())
        return {};
    const std::optional<Channel> found = controller_->findChannel(key);
    if (!found)
        return {};
    const Channel &c = *found;
    const auto icon = controller_->guideIcons().constFind(key);
    // A missing number counts as 0, and 0 or less shows no number text.
    const qint64 number = c->number.value_or(0);
    return {.key = key,
            .name = c->name,
            .logo = c->logo.value_or(QString()),
            .guideIcon = icon == controller_->guideIcons().constEnd() ? QString() : *icon,
            .numberText = number > 0 ? isolateLtr(formatThousands(number)) : QString(),
            .catchupText = catchupText(int(catchupBadgeDays(c)), texts),
            .radio = c->isRadio,
            .drm = c->drm,
            .favorite = controller_->favoriteKeys().contains(key),
            .locked = isInLockedCategory(c, controller_->lockedCategoryExtIds()),
            .playlistId = int(c->playlistId)};
}

LiveProgrammeView LiveTvScreenState::programme(const QString &key, L10nTexts *texts) const
{
    LiveProgrammeView out;
    if (!controller_ || !texts || key.isEmpty())
        return out;
    const std::shared_ptr<NowNextLoader> loader = controller_->nowNextLoader();
    if (!loader)
        return out;
    const FocusedEpg &value = loader->value();
    // The loader holds the value of one channel at a time. A value for another key, or one in any
    // other status, leaves the default state, so one channel never shows another's programme.
    if (value.channelKey != key ||
        (value.status != FocusedEpgStatus::ready && value.status != FocusedEpgStatus::unavailable))
        return out;
    // A missing current programme means NoInfo, even if the next one is known.
    if (!value.nowNext || !value.nowNext->now) {
        out.state = LiveProgrammeState::State::NoInfo;
        return out;
    }
    const bool clock24h = controller_->clock24h();
    const QString lang = texts->localeName();
    const Programme &now = *value.nowNext->now;
    // Read once, so the progress and the minutes left describe the same moment.
    const UtcTime t = controller_->now();
    out.state = LiveProgrammeState::State::Ready;
    out.nowTitle = now->title;
    out.nowRange = programmeTimeRange(now, clock24h, lang);
    out.progress = programmeProgress(now, t);
    out.remark = minutesLeftRemark(texts->localizations(), minutesLeft(now, t));
    out.nowLine = out.nowRange + QStringLiteral(" · ") + out.remark;
    out.hasNext = value.nowNext->next.has_value();
    if (out.hasNext) {
        const Programme &next = *value.nowNext->next;
        out.nextTitle = next->title;
        out.nextRange = programmeTimeRange(next, clock24h, lang);
        out.nextStart = isolateLtr(programmeStartText(next->startUtc, clock24h, lang));
    }
    return out;
}

QVariantList LiveTvScreenState::chips(L10nTexts *texts) const
{
    QVariantList out;
    if (!controller_)
        return out;
    // The selected chip is found by comparing wire texts, so the strings added below must match
    // the controller's form exactly.
    const QString current = controller_->selectorWire();
    auto add = [&](const QString &wire, const QString &label, const char *icon, bool locked) {
        out.append(QVariant::fromValue(LiveCategoryChipView{.wire = wire,
                                                            .label = label,
                                                            .icon = QString::fromLatin1(icon),
                                                            .locked = locked,
                                                            .selected = wire == current}));
    };
    const LiveTexts &labels = LiveTexts::of(texts);
    add(QStringLiteral("all"), labels.all, "grid", false);
    add(QStringLiteral("recent"), labels.recent, "history", false);
    // This chip exists only while there is at least one favourite.
    if (!controller_->favoriteKeys().isEmpty())
        add(QStringLiteral("favorites"), labels.favorites, "heart", false);
    for (const Category &c : controller_->categories()) {
        // The chip's wire is the category's id, but locks are looked up by extId; the two must not
        // be mixed up.
        if (!c->hidden)
            add(QString::number(c->id), c->name, "folder", controller_->lockedCategoryExtIds().contains(c->extId));
    }
    return out;
}

// ---- actions ----

std::optional<Channel> LiveTvScreenState::rowChannel(int row) const
{
    // A row number from the view may no longer fit the list, so an index out of range gives
    // nullopt and the actions below do nothing.
    if (!controller_ || row < 0 || row >= controller_->channels().size())
        return std::nullopt;
    return controller_->channels()[row];
}

void LiveTvScreenState::setListCollection(FocusCollection *collection)
{
    collection_ = collection;
    if (controller_)
        controller_->setListCollection(collection);
}

void LiveTvScreenState::rowFocused(int row)
{
    if (const auto channel = rowChannel(row))
        controller_->focusChannel(*channel);
}

void LiveTvScreenState::activate(int row)
{
    if (const auto channel = rowChannel(row))
        runStep(controller_->activateChannel(*channel), QStringLiteral("channel start"));
}

void LiveTvScreenState::toggleFavorite(int row)
{
    if (const auto channel = rowChannel(row))
        runStep(controller_->toggleFavorite(*channel), QStringLiteral("favorite toggle"));
}

void LiveTvScreenState::restart()
{
    if (controller_)
        controller_->restart();
}

void LiveTvScreenState::showAllChannels()
{
    if (controller_)
        controller_->setCategory(CategorySelector::all());
}

void LiveTvScreenState::managePlaylists()
{
    // The navigation callbacks stay empty until begin() has stored the services; a call before
    // that is ignored.
    if (services_.go)
        services_.go(QStringLiteral("/playlists"));
}

void LiveTvScreenState::setCategory(const QString &wire)
{
    if (controller_)
        controller_->setCategoryWire(wire);
}

void LiveTvScreenState::selectChip(const QString &wire)
{
    // Unlike setCategory(), this goes through a step that may suspend, so its failure is logged by
    // runStep(). Text that does not parse is ignored.
    const auto selector = CategorySelector::fromWire(wire);
    if (controller_ && selector)
        runStep(controller_->selectCategoryChip(*selector), QStringLiteral("category chip"));
}

void LiveTvScreenState::setSort(const QString &sort)
{
    if (controller_)
        controller_->setSortText(sort);
}

void LiveTvScreenState::openFullGuide()
{
    if (services_.push)
        services_.push(QStringLiteral("/live/guide"));
}

void LiveTvScreenState::openSearch()
{
    if (services_.go)
        services_.go(QStringLiteral("/search?section=live"));
}

void LiveTvScreenState::openChannelGuide(const QString &key)
{
    // A key that does not parse opens nothing.
    const std::optional<ItemKey> item = tryParseItemKey(key);
    if (item && services_.push)
        services_.push(channelProgrammeLocation(*item));
}

void LiveTvScreenState::openPlayer()
{
    if (controller_)
        runStep(controller_->openPlayerRoute(), QStringLiteral("player open"));
}

bool LiveTvScreenState::handleKey(int key, bool isAutoRepeat, KeyDispatcher *keys, bool phone)
{
    // On a phone, or before the controller exists, no key is handled here and false is returned.
    if (phone || !controller_)
        return false;
    return controller_->handleZapKey(key, isAutoRepeat, keys);
}

} // namespace torvel
