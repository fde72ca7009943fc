/*
 * Takes the guide page from the active playlist to a filled grid, and from a chosen cell to
 * playback. A new playlist id cancels the old watches and starts fresh ones; the hidden category
 * ids must arrive before the channel list is read, in pages or whole, and handed to the grid.
 * Callbacks store what they get and then call bump(), after which the body and chips are read
 * again. Slot generations in the page's scope make results of a replaced request fall away.
 * begin() has to run before a list can load, since it makes the grid.
 */
#include "ui/live/tv_guide_screen.h"

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "frame/redact.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "guide/programme_reads.h"
#include "guide/replay_session.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/ui_services.h"
#include "ui/live/guide_grid_rules.h"
#include "ui/live/guide_texts.h"
#include "ui/live/live_filter.h"
#include "ui/live/live_providers.h"
#include "ui/live/minute_clock.h"
#include "ui/live/slot_watch.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <algorithm>
#include <exception>

namespace torvel {

// Both texts are taken by value because the coroutine may outlive the call that started it. Nobody
// awaits the result, so every exception has to end here; one not derived from std::exception is
// logged without a reason.
QCoro::Task<void> runGuideScreenStep(QCoro::Task<void> task, QString page, QString what)
{
    try {
        QCoro::Task<void> step = std::move(task);
        co_await step;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("%1: %2 failed: %3").arg(page, what, redactForLog(QString::fromUtf8(e.what()))));
    } catch (...) {
        logLine(QStringLiteral("%1: %2 failed").arg(page, what));
    }
}

GuideScreenMoves guideScreenMovesOf(ProviderContainer &container)
{
    // The router is held weakly and locked at each use, while the player is kept alive by the
    // popToPlayer closure.
    const std::weak_ptr<AppRouter> router = container.read(appRouterProvider());
    const std::shared_ptr<LivePlayer> player = container.read(livePlayerProvider());
    const RouterMoves moves = routerMoves(router);
    return {.popToPlayer =
                [player, router] {
                    const auto r = router.lock();
                    return r && player && torvel::popToPlayer(*player, *r);
                },
            .go = moves.go,
            .push = moves.push,
            .pop =
                [router] {
                    const auto r = router.lock();
                    // The false result matters to back(), which then goes to a fixed location
                    // instead of leaving the user stuck.
                    if (!r || !r->canPop())
                        return false;
                    r->pop();
                    return true;
                }};
}

std::unique_ptr<SettingWatch> followClock24h(ProviderContainer &container, std::function<void(bool)> apply)
{
    const std::shared_ptr<SettingsStore> settings = container.read(settingsStoreProvider());
    std::unique_ptr<SettingWatch> watch =
        settings->watch(settings::clock24h.descriptor(), [apply](const SettingValue &value) {
            if (const bool *on = std::get_if<bool>(&value))
                apply(*on);
        });
    // The watch reports later changes, so the present value is handed over here. It is read after
    // the watch is set up, and a value that is not a bool is passed over, leaving the caller's own
    // default.
    if (const bool *on = std::get_if<bool>(&watch->value()))
        apply(*on);
    return watch;
}

namespace tv_guide_detail {
QCoro::Task<void> runTvGuideStep(QCoro::Task<void> task, QString what)
{
    return runGuideScreenStep(std::move(task), QStringLiteral("tv guide"), std::move(what));
}
} // namespace tv_guide_detail

using tv_guide_detail::runTvGuideStep;

// ---- page rules ---------------------------------------------------------------

bool guidePageIsNarrow(double width) { return width < 600; }

// A height of 600 at text factor 2 counts as 300 and scrolls; at factor 0.8 it stays 600 and does
// not, because small text never enlarges the height.
bool guidePageScrolls(double height, double textFactor) { return height / std::max(1.0, textFactor) < 360; }

double guideChipRowHeight(double textFactor) { return scaleWithText(48, textFactor) + 8; }

int guideDayOf(UtcTime t, UtcTime now, const QTimeZone &zone, int lowest, int highest)
{
    // With limits -1 and 7, a time ten days ahead gives 7 and one three days back gives -1.
    return std::clamp(calendarDaysBetween(t, now, zone), lowest, highest);
}

// ---- chips --------------------------------------------------------------------

QList<GuideChipView> guideDayChips(const AppLocalizations &l10n, int first, int last, int selected,
                                   const QDateTime &todayLocal)
{
    QList<GuideChipView> chips;
    const QDate today = todayLocal.date();
    for (int d = first; d <= last; ++d) {
        QString label;
        switch (d) {
        case -1: label = guideText(l10n, GuideText::yesterday); break;
        case 0: label = guideText(l10n, GuideText::today); break;
        case 1: label = guideText(l10n, GuideText::tomorrow); break;
        default:
            // Noon of the calendar day: it exists on every day of every zone.
            label = formatLocalDate(QDateTime(today.addDays(d), QTime(12, 0), todayLocal.timeZone()), l10n.localeName(),
                                    DateStyle::weekday);
        }
        // The chip's value is the plain offset, the same number selectDay() takes. Both ends
        // count, so -1 to 7 makes nine chips.
        chips.append({QString::number(d), label, d == selected});
    }
    return chips;
}

QList<GuideChipView> guideCategoryChips(const AppLocalizations &l10n, const std::vector<Category> &categories,
                                        const CategorySelector &selection, bool showFavorites)
{
    QList<GuideChipView> chips;
    chips.append({CategorySelector::all().wire(), guideText(l10n, GuideText::allChannels),
                  selection == CategorySelector::all()});
    if (showFavorites)
        chips.append({CategorySelector::favorites().wire(), guideText(l10n, GuideText::myFavorites),
                      selection == CategorySelector::favorites()});
    for (const Category &c : categories) {
        // Hidden categories get no chip, yet one may still be the selection when a route named it;
        // then no chip is marked.
        if (c->hidden)
            continue;
        const CategorySelector own = CategorySelector::category(c->id);
        chips.append({own.wire(), c->name, selection == own});
    }
    return chips;
}

TvGuideTexts TvGuideTexts::make(const AppLocalizations &l10n)
{
    TvGuideTexts t;
    t.title = guideText(l10n, GuideText::tvGuide);
    t.back = guideText(l10n, GuideText::back);
    t.noPlaylistTitle = guideText(l10n, GuideText::noPlaylistTitle);
    t.noPlaylistMessage = guideText(l10n, GuideText::noPlaylistMessage);
    t.addPlaylist = guideText(l10n, GuideText::addPlaylist);
    t.noChannelsTitle = guideText(l10n, GuideText::noChannelsTitle);
    t.noChannelsMessage = guideText(l10n, GuideText::noChannelsMessage);
    t.showAllChannels = guideText(l10n, GuideText::showAllChannels);
    t.play = guideText(l10n, GuideText::play);
    t.channelGuide = guideText(l10n, GuideText::channelGuide);
    t.day = guideText(l10n, GuideText::day);
    return t;
}

const TvGuideTexts &TvGuideTexts::of(const L10nTexts *texts) { return textsMadeFor<TvGuideTexts>(texts); }

// ---- the screen ---------------------------------------------------------------

TvGuidePage::TvGuidePage(QObject *parent) : ScreenPage(parent) {}

// Runs begin() directly on the given services instead of reading a container. Neither the clock
// setting nor the active playlist is followed by this path; they arrive through setClock24h() and
// setActivePlaylistId().
TvGuidePage::TvGuidePage(TvGuideScreenServices services, QObject *parent) : TvGuidePage(parent)
{
    begin(std::move(services));
}

// Called here because once the base destructor runs, this class's members and its override of
// disposing() are already gone.
TvGuidePage::~TvGuidePage() { dispose(); }

void TvGuidePage::pageLocationChanged()
{
    // The route's category counts until the playlist is known. The playlist
    // can be known before the page's location reaches this state (a page
    // made while the playlist is already read): the first location then
    // still chooses the category, and the watches start again for it.
    if (known_ && routeRead_)
        return;
    routeRead_ = true;
    const RouteMatch match = resolveLocation(pageLocation());
    // A route without a category, or one that names the recent channels, opens all channels.
    const CategorySelector routed =
        match.args.cat && *match.args.cat != CategorySelector::recent() ? *match.args.cat : CategorySelector::all();
    const bool changed = !(routed == selector_);
    selector_ = routed;
    if (known_ && changed) {
        // Forgetting that the playlist is known lets the same id pass the early return in
        // setActivePlaylistId(), which then cancels the watches and starts them again under the
        // new selection.
        known_ = false;
        setActivePlaylistId(playlistId_);
    }
}

// Gathers the services from the container. begin() comes first because the active playlist's
// callback leads to reloadChannels(), which uses the grid without checking for it.
void TvGuidePage::start()
{
    ProviderContainer *container = this->container();
    ProviderContainer *c = container;
    GuideScreenMoves moves = guideScreenMovesOf(*container);
    begin({.data = container->read(liveTvDataProvider()),
           .player = container->read(livePlayerProvider()),
           .grid = guideGridServicesFor(*container, this),
           .launcher = [c] { return makeReplayLauncher(*c); },
           .popToPlayer = std::move(moves.popToPlayer),
           .go = std::move(moves.go),
           .push = std::move(moves.push),
           .pop = std::move(moves.pop),
           .noticeTimers = container->read(guideTimerClockProvider())});
    clockWatch_ = followClock24h(*container, [this](bool on) { setClock24h(on); });
    active_ =
        followActivePlaylist(this, scope(), "tv guide", [this](std::optional<qint64> id) { setActivePlaylistId(id); });
}

void TvGuidePage::begin(TvGuideScreenServices services)
{
    services_ = std::move(services);
    GuideGridActions actions{
        .activate =
            [this, alive = scope().token()](const Channel &channel, const GuideCell &cell) {
                if (alive.alive())
                    runTvGuideStep(activateGuideCell(channel, cell), QStringLiteral("programme activation"));
            },
        .hold = [this](const Channel &channel, UtcTime start) { openChannelProgramme(channel, start); },
        .openChannel = [this](const Channel &channel, UtcTime middle) { openChannelProgramme(channel, middle); },
    };
    grid_ = std::make_unique<GuideGridModel>(services_.grid, std::move(actions));
    // The grid starts with the value held so far; setClock24h() may have been called before there
    // was a grid.
    grid_->setClock24h(clock24h_);
    notice_ = services_.noticeTimers ? std::make_unique<ReplayNoticeController>(services_.noticeTimers)
                                     : std::make_unique<ReplayNoticeController>();
    // The day strip follows the window; the chips follow the day.
    scope().own(connect(grid_.get(), &GuideGridModel::timeChanged, this, &TvGuidePage::bump));
    // Time alone can move the selected day: when midnight passes, the same window lies one day
    // further back, so the chips need a redraw without any new data.
    if (services_.grid.minute)
        minute_ = services_.grid.minute->listen([this](UtcTime) { bump(); });
    // Announces the notice too, whose property shares this signal.
    emit gridChanged();
}

// The callbacks behind these three handles use a bare this, so the handles are dropped while the
// page still exists.
void TvGuidePage::disposing()
{
    minute_.reset();
    clockWatch_.reset();
    active_.reset();
}

// Every change of state the chips or body depend on has to end here. The body is compared with the
// one last announced, so categories arriving while the list loads emit changed() but not
// bodyChanged().
void TvGuidePage::bump()
{
    ++revision_;
    emit changed();
    if (const TvGuideBody now = body(); now != shownBody_) {
        shownBody_ = now;
        emit bodyChanged();
    }
}

// The order of the checks sets the priority. A missing playlist hides a failure, and a failure
// hides rows already loaded until a new list or retry() clears it. A playlist not yet reported
// counts as loading, not as missing.
TvGuideBody TvGuidePage::body() const
{
    if (known_ && !playlistId_)
        return TvGuideBody::noPlaylist;
    if (failed_)
        return TvGuideBody::failed;
    const std::optional<int> n = rows();
    if (!n)
        return TvGuideBody::loading;
    return *n == 0 ? TvGuideBody::empty : TvGuideBody::grid;
}

TvGuidePage::Body TvGuidePage::shownBody() const
{
    switch (body()) {
    case TvGuideBody::noPlaylist: return Body::NoPlaylist;
    case TvGuideBody::failed: return Body::Failed;
    case TvGuideBody::loading: break;
    case TvGuideBody::empty: return Body::Empty;
    case TvGuideBody::grid: return Body::Grid;
    }
    return Body::Loading;
}

// An absent count means the list is still loading, while zero means it was read and is empty;
// body() shows different states for the two. For a paged list the count stays absent until the
// pages first report.
std::optional<int> TvGuidePage::rows() const
{
    if (paged_)
        return pagedRows_;
    return channels_ ? std::optional<int>(int(channels_->size())) : std::nullopt;
}

int TvGuidePage::selectedDay() const
{
    const UtcTime now = services_.grid.now ? services_.grid.now() : systemUtcNow();
    const std::optional<GuideWindow> w = grid_ ? grid_->window() : std::nullopt;
    if (!w)
        return 0;
    // The middle of the window decides. One from 20:00 to 02:00 has its middle at 23:00 and
    // belongs to the day it starts on. The limits match the chips from -1 to 7, so one chip is
    // marked even when the window lies beyond them.
    return guideDayOf(w->start + w->length() / 2, now, services_.grid.zone, -1, 7);
}

void TvGuidePage::setClock24h(bool on)
{
    // Kept here as well as in the grid, for a grid made later and for the times in notices and
    // replays.
    clock24h_ = on;
    if (grid_)
        grid_->setClock24h(on);
}

TvGuideTexts TvGuidePage::labels() const { return TvGuideTexts::of(texts()); }

QVariantList TvGuidePage::dayChips(L10nTexts *texts) const
{
    const UtcTime now = services_.grid.now ? services_.grid.now() : systemUtcNow();
    // Today is taken in the grid's zone, the one selectedDay() counts in, so that labels and
    // marked chip agree around midnight.
    const QDateTime today =
        QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(now), Qt::UTC).toTimeZone(services_.grid.zone);
    const AppLocalizations &l10n = localizationsOf(texts);
    QVariantList out;
    for (const GuideChipView &chip : guideDayChips(l10n, -1, 7, selectedDay(), today))
        out.append(QVariant::fromValue(chip));
    return out;
}

QVariantList TvGuidePage::categoryChips(L10nTexts *texts) const
{
    const AppLocalizations &l10n = localizationsOf(texts);
    QVariantList out;
    for (const GuideChipView &chip : guideCategoryChips(l10n, categories_, selector_, !favoriteKeys_.isEmpty()))
        out.append(QVariant::fromValue(chip));
    return out;
}

// ---- the playlist's watches ------------------------------------------------------

void TvGuidePage::setActivePlaylistId(std::optional<qint64> id)
{
    if (scope().disposed())
        return;
    const bool wasKnown = known_;
    known_ = true;
    // known_ tells "not reported yet" from "reported as none". Without it a first report of no
    // playlist would equal the still empty playlistId_ and return here, and the page would stay on
    // loading.
    if (wasKnown && id == playlistId_)
        return;
    playlistId_ = id;
    // The old watches are made stale before anything is cleared, and excluded_ is emptied so that
    // no channel list is read with the previous playlist's hidden categories.
    cancelSubscriptions();
    channels_.reset();
    paged_ = false;
    pagedRows_.reset();
    excluded_.reset();
    if (id)
        subscribe(*id);
    bump();
}

// Advancing a slot does not stop its stream at once; followSlotWatch() sees the old generation at
// its next check and drops the rest. Clearing excludedSeen_ makes the next first set of hidden ids
// check the selected category again.
void TvGuidePage::cancelSubscriptions()
{
    for (Slot slot : {excludedSlot, categoriesSlot, favoritesSlot, channelsSlot})
        scope().advance(slot);
    excludedSeen_ = false;
}

void TvGuidePage::subscribe(qint64 playlistId)
{
    if (!services_.data)
        return;
    // A failure of the categories or favorites is only logged, as the grid can do without their
    // chips. The hidden ids fail the whole screen, because reloadChannels() waits for them.
    startWatch(categoriesSlot, services_.data->watchCategories(playlistId), &TvGuidePage::onCategories, false);
    startWatch(favoritesSlot, services_.data->watchLiveFavoriteKeys(playlistId), &TvGuidePage::onFavoriteKeys, false);
    startWatch(excludedSlot, services_.data->watchExcludedCategoryIds(playlistId), &TvGuidePage::onExcluded, true);
}

template <typename T>
void TvGuidePage::startWatch(Slot slot, QCoro::AsyncGenerator<T> stream, void (TvGuidePage::*apply)(const T &),
                             bool failsScreen)
{
    // The new generation replaces any earlier watch of the slot. Both callbacks use this, which
    // holds because followSlotWatch() checks scope and generation before it calls either.
    const unsigned long long generation = scope().start(slot);
    followSlotWatch<T>(
        scope(), slot, generation, std::move(stream), [this, apply](const T &value) { (this->*apply)(value); },
        [this, failsScreen](const std::exception_ptr &error) {
            // An exception pointer gives up its message only when rethrown; for a type not derived
            // from std::exception the reason stays empty.
            QString why;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                why = redactForLog(QString::fromUtf8(e.what()));
            } catch (...) {}
            logLine(QStringLiteral("tv guide: a watch failed: %1").arg(why));
            if (failsScreen) {
                failed_ = true;
                bump();
            }
        });
}

void TvGuidePage::onCategories(const std::vector<Category> &categories)
{
    // Touches the chips and the lookup in selectChip(), but not the channel list, which has its
    // own query.
    categories_ = categories;
    bump();
}

void TvGuidePage::onFavoriteKeys(const QSet<QString> &keys)
{
    favoriteKeys_ = keys;
    bump();
    // Other selections do not depend on the keys, so their lists and the grid's place are left
    // alone.
    if (selector_ == CategorySelector::favorites())
        reloadChannels();
}

void TvGuidePage::onExcluded(const CategoryIdSet &ids)
{
    // Only the first set for a subscription may move the selection. Later sets leave it as it is
    // and just reload the list with the new ids.
    if (!excludedSeen_) {
        excludedSeen_ = true;
        // A category the route names but parental control hides opens as all
        // channels, without asking for the PIN.
        if (selector_.variant() == CategorySelector::Variant::category && ids.contains(selector_.categoryId()))
            selector_ = CategorySelector::all();
    }
    excluded_ = ids;
    reloadChannels();
}

void TvGuidePage::reloadChannels()
{
    // Returning here is normal while the hidden ids are still on their way: onExcluded() calls
    // again once they are stored, and the query then uses whatever selection is current.
    if (!playlistId_ || !excluded_ || !services_.data)
        return;
    scope().advance(channelsSlot);
    ChannelListQuery query{.playlistId = *playlistId_, .excluded = *excluded_};
    if (selector_.variant() == CategorySelector::Variant::category)
        query.categoryId = selector_.categoryId();
    // The favorites are filtered here from the whole list; every other
    // selection is read in pages where the data allows, so the first rows
    // draw before the rest of the list is read.
    std::unique_ptr<ChannelPages> pages =
        selector_ == CategorySelector::favorites() ? nullptr : services_.data->channelPages(query);
    // No pages means favorites or data that cannot be paged. channels_ is not cleared on this
    // path, so when a favorite key changes the old rows stay on screen until the new list arrives.
    if (!pages) {
        paged_ = false;
        startWatch(channelsSlot, services_.data->watchChannels(query), &TvGuidePage::onChannels, true);
        return;
    }
    paged_ = true;
    // With paged_ set and no count, rows() is absent and the body shows loading until the pages
    // report.
    pagedRows_.reset();
    channels_.reset();
    const unsigned long long generation = scope().start(channelsSlot);
    // The grid takes ownership below, so a plain pointer is kept for the two connections.
    ChannelPages *list = pages.get();
    // The grid applies each new list first (its connections come first).
    grid_->setChannelPages(*playlistId_, std::move(pages));
    // Qt calls slots in the order they were connected, so the grid has handled the list before
    // onPagedList() asks it for the count. The generation check ignores a signal from pages that a
    // newer request has replaced.
    connect(list, &ChannelPages::replaced, this, [this, generation] {
        if (scope().isCurrent(generation, channelsSlot))
            onPagedList();
    });
    connect(list, &ChannelPages::failed, this, [this, generation] {
        if (!scope().isCurrent(generation, channelsSlot))
            return;
        failed_ = true;
        bump();
    });
}

void TvGuidePage::onPagedList()
{
    pagedRows_ = grid_->channelCount();
    failed_ = false;
    bump();
}

void TvGuidePage::onChannels(const ChannelTablePtr &channels)
{
    const LiveChannels all = liveChannelsOf(channels);
    const LiveChannels shown = selector_ == CategorySelector::favorites()
                                   ? favoriteChannels(all, favoriteKeys_, CatalogSort::defaultOrder)
                                   : all;
    QList<Channel> rows;
    rows.reserve(shown.size());
    for (const LiveChannel &c : shown)
        rows.append(c.channel());
    // Has to come before rows is moved into the grid. QList shares its data, so this is no second
    // full list.
    channels_ = rows;
    failed_ = false;
    // The grid keeps its cache for the same keys in the same order, and
    // clamps its focus to the new list otherwise.
    grid_->setChannels(*playlistId_, std::move(rows));
    bump();
}

void TvGuidePage::retry()
{
    if (scope().disposed() || !playlistId_)
        return;
    const qint64 id = *playlistId_;
    // Dropping the id makes setActivePlaylistId() see a change; with the same id still stored it
    // would return without starting the watches.
    playlistId_.reset();
    failed_ = false;
    bump();
    setActivePlaylistId(id);
}

// ---- choices --------------------------------------------------------------------

void TvGuidePage::selectChip(const QString &wire)
{
    const std::optional<CategorySelector> selector = CategorySelector::fromWire(wire);
    if (!selector)
        return;
    std::optional<Category> category;
    if (selector->variant() == CategorySelector::Variant::category) {
        // The category itself is needed for the lock check, so a chip whose id has left the list
        // in the meantime is ignored.
        const auto it = std::find_if(categories_.begin(), categories_.end(),
                                     [&](const Category &c) { return c->id == selector->categoryId(); });
        if (it == categories_.end())
            return;
        category = *it;
    }
    runTvGuideStep(selectGuideCategory(*selector, category), QStringLiteral("category choice"));
}

void TvGuidePage::showAllChannels() { selectChip(CategorySelector::all().wire()); }

QCoro::Task<void> TvGuidePage::selectGuideCategory(CategorySelector selector, std::optional<Category> category)
{
    const ScreenScope::Token alive = scope().token();
    // All channels and favorites come without a category and skip the question.
    if (category && services_.data) {
        QCoro::Task<bool> ask = services_.data->ensureCategoryUnlocked(LockableCategory::fromCategory(*category));
        const bool unlocked = co_await ask;
        // Nothing has been changed up to this point, so a refused unlock leaves the old selection
        // and its rows in place. The token covers a page closed while the question was open.
        if (!unlocked || !alive.alive())
            co_return;
    }
    selector_ = selector;
    channels_.reset();
    pagedRows_.reset();
    // Makes the old category's watch stale before the redraw, so its late rows cannot appear under
    // the new chip.
    scope().advance(channelsSlot);
    if (grid_)
        grid_->resetToTop();
    // Marks the new chip and shows loading at once, ahead of the read.
    bump();
    reloadChannels();
}

void TvGuidePage::selectDay(int day)
{
    // The day is not stored here; selectedDay() works it out from the grid's window.
    if (grid_)
        grid_->jumpToDay(day);
}

void TvGuidePage::back()
{
    // Without a page to return to, as when the guide was opened directly, pop() gives false and
    // the live page is opened instead.
    if (services_.pop && services_.pop())
        return;
    if (services_.go)
        services_.go(QStringLiteral("/live"));
}

void TvGuidePage::addPlaylist()
{
    if (services_.go)
        services_.go(QStringLiteral("/playlists"));
}

// ---- programmes -------------------------------------------------------------------

void TvGuidePage::showIssue(ReplayIssue issue, const Programme &programme)
{
    if (notice_)
        notice_->show(issue, formatProgrammeTime(programme->startUtc, clock24h_, l10n().localeName()));
}

// Decides by the programme's timing: a future one gives only a notice, none or one on air plays
// the channel live, and a past one starts a replay if nothing speaks against it. Channel and cell
// are copies because the coroutine can outlast the grid's own.
QCoro::Task<void> TvGuidePage::activateGuideCell(Channel channel, GuideCell cell)
{
    const ScreenScope::Token alive = scope().token();
    const UtcTime now = services_.grid.now ? services_.grid.now() : systemUtcNow();
    if (!services_.launcher)
        co_return;
    ReplayLauncher launcher = services_.launcher();
    // No programme, or one on air: the channel live.
    bool live = !cell.programme;
    if (cell.programme) {
        switch (programmeTimingAt(*cell.programme, now)) {
        case ProgrammeTiming::future: showIssue(ReplayIssue::notStarted, *cell.programme); co_return;
        case ProgrammeTiming::onAir: live = true; break;
        case ProgrammeTiming::past: break;
        }
    }
    if (live) {
        // The result is not looked at: playback starts whether or not a player page was there to
        // bring back.
        if (services_.popToPlayer)
            services_.popToPlayer();
        QCoro::Task<void> open = launcher.playLive(channel);
        co_await open;
        co_return;
    }
    const Programme programme = *cell.programme;
    // Checked before the player page is brought up, so the user stays on the guide, where the
    // notice is shown.
    if (const std::optional<ReplayIssue> issue = replayIssueOf(channel, programme, now)) {
        showIssue(*issue, programme);
        co_return;
    }
    if (services_.popToPlayer)
        services_.popToPlayer();
    QCoro::Task<std::optional<ReplayIssue>> replay = launcher.startReplay(channel, programme, false, clock24h_);
    const std::optional<ReplayIssue> issue = co_await replay;
    // Starting can still turn up an issue after the wait, and by then the page may be gone.
    if (issue && alive.alive())
        showIssue(*issue, programme);
}

void TvGuidePage::openChannelProgramme(const Channel &channel, UtcTime t)
{
    const UtcTime now = services_.grid.now ? services_.grid.now() : systemUtcNow();
    // The range here is wider than the day strip's: a time five days back opens the list at -5,
    // where the strip would stop at -1.
    if (services_.push)
        services_.push(channelProgrammeLocation(channel->key, guideDayOf(t, now, services_.grid.zone, -7, 7)));
}

} // namespace torvel
