#include "ui/live/live_tv_controller.h"

#include "frame/async/pool_run.h"
#include "frame/log.h"
#include "frame/redact.h"
#include "ui/focus/key_dispatcher.h"
#include "ui/live/live_channel_model.h"
#include "ui/live/live_player_hooks.h"
#include "ui/live/slot_watch.h"
#include "ui/live/zapping.h"
#include "ui/routes/route_table.h"

#include <algorithm>
#include <exception>

namespace torvel {

PlayableMedia playableMediaForChannel(const Channel &channel)
{
    return PlayableMedia({.url = channel->url,
                          .headers = channel->headers,
                          .kind = MediaKind::live,
                          .playlistId = channel->playlistId,
                          .itemKey = channel->key,
                          .title = channel->name,
                          .image = channel->logo,
                          .isRadio = channel->isRadio,
                          .drm = channel->drm});
}

namespace {

// Runs a step nobody waits for; a failure is logged.
QCoro::Task<void> runDetached(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Live TV: ") + what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        logLine(QStringLiteral("Live TV: ") + what + QStringLiteral(" failed"));
    }
}

// The flows below hold no controller: each returns what it found (nothing
// when it failed) and the controller applies it after one check of its
// scope's token.

std::optional<std::vector<HistoryEntry>> noHistory() { return std::nullopt; }

QCoro::Task<std::optional<std::vector<HistoryEntry>>> recentChannelsFlow(std::shared_ptr<LiveTvData> data,
                                                                         qint64 playlistId)
{
    try {
        co_return co_await data->recentChannels(playlistId);
    } catch (...) {}
    co_return noHistory();
}

// A check that could not be made counts as refused.
QCoro::Task<bool> unlockFlow(std::shared_ptr<LiveTvData> data, LockableCategory category)
{
    try {
        co_return co_await data->ensureCategoryUnlocked(std::move(category));
    } catch (...) {}
    co_return false;
}

// A failing toggle answers nothing; the log keeps a line.
QCoro::Task<std::optional<bool>> toggleFavoriteFlow(std::shared_ptr<LiveTvData> data, qint64 playlistId,
                                                    Channel channel)
{
    try {
        co_return co_await data->toggleFavorite(playlistId, std::move(channel));
    } catch (const std::exception &e) {
        logLine(QStringLiteral("live: favorite toggle failed: %1").arg(redactForLog(QString::fromUtf8(e.what()))));
    } catch (...) {
        logLine(QStringLiteral("live: favorite toggle failed"));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QHash<QString, QString>>> guideIconsFlow(std::shared_ptr<NowNextWindowSource> window,
                                                                   qint64 playlistId, QStringList keys)
{
    try {
        co_return co_await window->loadGuideIcons(playlistId, std::move(keys));
    } catch (...) {}
    co_return std::nullopt;
}

// The player's answer to an open, or the failure it threw.
struct OpenAnswer {
    OpenResult result = OpenResult::refusedDrm;
    std::exception_ptr failure;
};

QCoro::Task<OpenAnswer> openFlow(std::shared_ptr<LivePlayer> player, PlayRequestPtr request,
                                 PlayerPresentation presentation)
{
    OpenAnswer answer;
    try {
        answer.result = co_await player->open(std::move(request), presentation);
    } catch (...) {
        answer.failure = std::current_exception();
    }
    co_return answer;
}

std::optional<Channel> firstWithNumber(const LiveChannels &list, int number)
{
    for (const LiveChannel &c : list) {
        if (c.number() == number)
            return c.channel();
    }
    return std::nullopt;
}

} // namespace

LiveTvController::LiveTvController(qint64 playlistId, LiveTvServices services, QObject *parent)
    : QObject(parent), playlistId_(playlistId), s_(std::move(services)),
      selector_(s_.memory ? s_.memory->selector : CategorySelector::all()),
      sort_(s_.memory ? s_.memory->sort : CatalogSort::defaultOrder)
{
    if (!s_.memory)
        s_.memory = std::make_shared<LiveTvMemory>();
    if (!s_.timers)
        s_.timers = eventLoopKeyTimers();
    if (!s_.now)
        s_.now = systemUtcNow;
    if (!s_.window)
        s_.window = std::make_shared<EmptyNowNextWindowSource>();
}

LiveTvController::~LiveTvController() { dispose(); }

QCoro::Task<void> LiveTvController::waitReady()
{
    const CompleterPtr ready = ready_;
    const auto done = co_await awaitCompleter(ready);
    (void)done;
}

// ---- life ------------------------------------------------------------------

void LiveTvController::start()
{
    if (started_ || scope_.disposed())
        return;
    started_ = true;
    if (s_.nowNext)
        loaderConnection_ =
            connect(s_.nowNext.get(), &NowNextLoader::valueChanged, this, &LiveTvController::onLoaderChange);
    if (s_.followClock24h)
        clockWatch_ = s_.followClock24h([this] {
            if (!scope_.disposed())
                emit changed();
        });
    subscribe();
}

void LiveTvController::subscribe()
{
    if (scope_.disposed())
        return;
    status_ = LiveStatus::loading;
    excludedLoaded_ = categoriesLoaded_ = channelsLoaded_ = allLoaded_ = false;
    startWatch(excludedSlot, s_.data->watchExcludedCategoryIds(playlistId_), &LiveTvController::onExcludedIds);
    if (scope_.disposed())
        return;
    startWatch(categoriesSlot, s_.data->watchCategories(playlistId_), &LiveTvController::onCategories);
    if (scope_.disposed())
        return;
    startWatch(favoritesSlot, s_.data->watchLiveFavoriteKeys(playlistId_), &LiveTvController::onFavoriteKeys);
    if (scope_.disposed())
        return;
    if (s_.player) {
        disconnect(playerConnection_);
        playerConnection_ =
            connect(s_.player.get(), &LivePlayer::snapshotChanged, this, &LiveTvController::onPlayerSnapshot);
    }
    loadRecentKeys();
}

void LiveTvController::restart()
{
    if (scope_.disposed())
        return;
    cancelSubscriptions();
    subscribe();
    notify();
}

void LiveTvController::cancelSubscriptions()
{
    for (Slot slot : {excludedSlot, allSlot, categorySlot, categoriesSlot, favoritesSlot, recentSlot, windowSlot,
                      iconsSlot, filterSlot})
        scope_.advance(slot);
    recentWatching_ = false;
    windowKeys_.reset();
    recentEntries_.clear();
}

void LiveTvController::dispose()
{
    if (scope_.disposed())
        return;
    scope_.dispose();
    disconnect(loaderConnection_);
    disconnect(playerConnection_);
    clockWatch_.reset();
    cancelSubscriptions();
    for (auto &[id, timer] : toastTimers_)
        timer->stop();
    toastTimers_.clear();
    spentTimers_.clear();
    if (numberEntry_)
        numberEntry_->dispose();
    scope_.dispose();
    emit closed();
}

template <typename T>
void LiveTvController::startWatch(Slot slot, QCoro::AsyncGenerator<T> stream,
                                  void (LiveTvController::*apply)(const T &))
{
    const unsigned long long generation = scope_.start(slot);
    follow<T>(slot, generation, std::move(stream), apply);
}

template <typename T>
QCoro::Task<void> LiveTvController::follow(Slot slot, unsigned long long generation, QCoro::AsyncGenerator<T> stream,
                                           void (LiveTvController::*apply)(const T &))
{
    auto run = followSlotWatch<T>(
        scope_, slot, generation, std::move(stream), [this, apply](const T &value) { (this->*apply)(value); },
        [this](const std::exception_ptr &) { onError(); });
    co_await run;
}

// ---- watches -----------------------------------------------------------------

void LiveTvController::onExcludedIds(const CategoryIdSet &ids)
{
    if (excludedLoaded_ && ids == excluded_)
        return;
    const bool grew = !excludedLoaded_ || !std::includes(excluded_.begin(), excluded_.end(), ids.begin(), ids.end());
    if (grew) {
        // A newly hidden category must not stay on show for a moment.
        scope_.advance(filterSlot);
        allChannels_ = {};
        allLoaded_ = false;
        setChannels({});
        if (!ready_->isDone())
            status_ = LiveStatus::loading;
    }
    excludedLoaded_ = true;
    excluded_ = ids;
    recomputeLocked();
    startWatch(allSlot, s_.data->watchChannels({.playlistId = playlistId_, .excluded = ids}),
               &LiveTvController::onAllChannels);
    if (scope_.disposed())
        return;
    watchSelection();
    notify();
}

void LiveTvController::onAllChannels(const ChannelTablePtr &table)
{
    allChannels_ = liveChannelsOf(table);
    allLoaded_ = true;
    if (selector_.variant() != CategorySelector::Variant::category)
        applyFilter(true);
    else
        moveGoneSelection();
    checkReady();
    notify();
}

void LiveTvController::onCategoryChannels(const ChannelTablePtr &table)
{
    setChannels(liveChannelsOf(table));
    channelsLoaded_ = true;
    status_ = LiveStatus::ready;
    checkReady();
    reselectPending();
}

void LiveTvController::onCategories(const std::vector<Category> &list)
{
    categories_ = list;
    categoriesLoaded_ = true;
    recomputeLocked();
    checkReady();
    notify();
}

void LiveTvController::onFavoriteKeys(const QSet<QString> &keys)
{
    favoriteKeys_ = keys;
    emit marksChanged();
    if (selector_.variant() == CategorySelector::Variant::favorites && allLoaded_)
        applyFilter(false);
    notify();
}

void LiveTvController::onRecentEntries(const std::vector<HistoryEntry> &list)
{
    recentEntries_ = list;
    if (selector_.variant() == CategorySelector::Variant::recent && allLoaded_)
        applyFilter(false, true);
    notify();
}

void LiveTvController::onError()
{
    status_ = LiveStatus::error;
    if (!ready_->isDone())
        ready_->complete();
    notify();
}

void LiveTvController::recomputeLocked()
{
    QSet<QString> locked;
    for (const Category &c : categories_) {
        if (excluded_.count(c->id))
            locked.insert(c->extId);
    }
    if (locked == lockedExtIds_)
        return;
    lockedExtIds_ = std::move(locked);
    if (!scope_.disposed())
        emit marksChanged();
}

void LiveTvController::checkReady()
{
    if (excludedLoaded_ && categoriesLoaded_ && channelsLoaded_ && !ready_->isDone())
        ready_->complete();
}

// ---- the visible list --------------------------------------------------------

void LiveTvController::watchSelection()
{
    scope_.advance(categorySlot);
    scope_.advance(filterSlot);
    if (!excludedLoaded_)
        return;
    using V = CategorySelector::Variant;
    if (selector_.variant() == V::category) {
        startWatch(categorySlot,
                   s_.data->watchChannels({.playlistId = playlistId_,
                                           .excluded = excluded_,
                                           .sort = sort_,
                                           .categoryId = selector_.categoryId()}),
                   &LiveTvController::onCategoryChannels);
        if (scope_.disposed())
            return;
    } else if (allLoaded_) {
        applyFilter(false);
    }
    if (selector_.variant() != V::recent) {
        scope_.advance(recentSlot);
        recentWatching_ = false;
        recentEntries_.clear();
    } else if (!recentWatching_) {
        recentWatching_ = true;
        startWatch(recentSlot, s_.data->watchRecentLiveHistory(playlistId_), &LiveTvController::onRecentEntries);
    }
}

void LiveTvController::applyFilter(bool markReady, bool keepShownOrder)
{
    LiveListInput input{.variant = selector_.variant(),
                        .sort = sort_,
                        .all = allChannels_,
                        .favoriteKeys = favoriteKeys_,
                        .recent = recentEntries_,
                        .keepShownOrder = keepShownOrder,
                        .shown = keepShownOrder ? channels_ : LiveChannels()};
    const unsigned long long generation = scope_.start(filterSlot);
    // The recent list is at most 20 rows found in one pass; it is built at
    // once, so that a new history merges with what is really on show.
    if (allChannels_.size() < poolFilterFrom || input.variant == CategorySelector::Variant::recent) {
        landFilter(generation, buildVisibleList(input), markReady);
        return;
    }
    filterOnPool(generation, std::move(input), markReady);
}

QCoro::Task<void> LiveTvController::filterOnPool(unsigned long long generation, LiveListInput input, bool markReady)
{
    const ScreenScope::Token alive = scope_.token();
    std::function<LiveChannels()> work = [input = std::move(input)] { return buildVisibleList(input); };
    LiveChannels list = co_await runOnPool(std::move(work));
    if (alive.alive())
        landFilter(generation, std::move(list), markReady);
}

void LiveTvController::landFilter(unsigned long long generation, LiveChannels list, bool markReady)
{
    if (!scope_.isCurrent(generation, filterSlot))
        return;
    if (markReady)
        status_ = LiveStatus::ready;
    setChannels(std::move(list));
    channelsLoaded_ = true;
    checkReady();
    reselectPending();
}

void LiveTvController::setChannels(LiveChannels list)
{
    channels_ = std::move(list);
    ++channelsVersion_;
    if (!scope_.disposed())
        emit channelsChanged();
}

void LiveTvController::moveGoneSelection()
{
    if (!selected_ || !allLoaded_ || indexOfKey(allChannels_, (*selected_)->key.text()) >= 0)
        return;
    // Its category hidden or locked: the selection goes to the first row,
    // where the list's focus lands too.
    selected_.reset();
    if (!channels_.empty()) {
        selected_ = channels_.front();
        if (s_.nowNext)
            s_.nowNext->select(playlistId_, *selected_);
    }
}

void LiveTvController::reselectPending()
{
    if (scope_.disposed())
        return;
    moveGoneSelection();
    if (pendingKey_) {
        const int i = rowOf(pendingKey_->text());
        if (i >= 0) {
            pendingKey_.reset();
            selected_ = channels_[i];
            if (s_.nowNext)
                s_.nowNext->select(playlistId_, *selected_);
            focusRow(i);
        }
    }
    prefetchGuideWindow(true);
    notify();
}

int LiveTvController::rowOf(const QString &key) const { return indexOfKey(channels_, key); }

// ---- selection ---------------------------------------------------------------

void LiveTvController::setListCollection(FocusCollection *collection)
{
    listFocus_ = collection ? std::make_shared<CollectionListFocus>(collection) : nullptr;
}

void LiveTvController::focusRow(int row)
{
    if (listFocus_ && listFocus_->isBuilt())
        listFocus_->focusRow(row);
}

void LiveTvController::selectChannel(const ItemKey &key)
{
    if (scope_.disposed())
        return;
    const int i = rowOf(key.text());
    if (i >= 0) {
        selected_ = channels_[i];
        if (s_.nowNext)
            s_.nowNext->select(playlistId_, *selected_);
        focusRow(i);
        prefetchGuideWindow(false);
        notify();
        return;
    }
    if (indexOfKey(allChannels_, key.text()) < 0)
        return;
    pendingKey_ = key;
    setCategory(CategorySelector::all());
}

void LiveTvController::focusChannel(const Channel &channel)
{
    if (scope_.disposed() || (selected_ && *selected_ == channel))
        return;
    selected_ = channel;
    if (s_.nowNext)
        s_.nowNext->select(playlistId_, channel);
    prefetchGuideWindow(false);
    notify();
}

void LiveTvController::setCategory(const CategorySelector &selector)
{
    if (scope_.disposed() || selector == selector_)
        return;
    selector_ = selector;
    s_.memory->selector = selector;
    watchSelection();
    notify();
}

void LiveTvController::setSort(CatalogSort sort)
{
    if (scope_.disposed() || sort == sort_)
        return;
    sort_ = sort;
    s_.memory->sort = sort;
    watchSelection();
    notify();
}

void LiveTvController::setCategoryWire(const QString &wire)
{
    if (const auto selector = CategorySelector::fromWire(wire))
        setCategory(*selector);
}

void LiveTvController::setSortText(const QString &text)
{
    if (const auto sort = parseEnum<CatalogSort>(text))
        setSort(*sort);
}

// ---- following the player ------------------------------------------------------

void LiveTvController::onPlayerSnapshot()
{
    if (scope_.disposed() || !s_.player)
        return;
    const bool open = s_.player->screenOpen();
    if (playerScreenWasOpen_ && !open) {
        // Back on the list: the focus stands on the channel that plays, also
        // when it was reached by zapping inside the player.
        if (const PlayRequestPtr request = s_.player->currentRequest()) {
            const int i = rowOf(request->media->itemKey.text());
            if (i >= 0)
                focusRow(i);
        }
    }
    playerScreenWasOpen_ = open;
    trackPlayingChannel();
}

void LiveTvController::trackPlayingChannel()
{
    if (!playing_ || !s_.player || s_.player->screenOpen() || opening_ > 0)
        return;
    const PlayRequestPtr request = s_.player->currentRequest();
    if (request && request->sameMedia(playableMediaForChannel(*playing_)))
        return;
    playing_.reset();
    if (request) {
        const int i = rowOf(request->media->itemKey.text());
        if (i >= 0 && request->sameMedia(playableMediaForChannel(channels_[i])))
            playing_ = channels_[i];
    }
    notify();
}

QCoro::Task<void> LiveTvController::loadRecentKeys()
{
    const ScreenScope::Token alive = scope_.token();
    const std::optional<std::vector<HistoryEntry>> rows = co_await recentChannelsFlow(s_.data, playlistId_);
    if (alive.alive() && rows)
        applyRecentKeys(*rows);
}

void LiveTvController::applyRecentKeys(const std::vector<HistoryEntry> &rows)
{
    for (const HistoryEntry &e : rows) {
        if (!s_.memory->recentKeys.contains(e.itemKey))
            s_.memory->recentKeys.append(e.itemKey);
    }
    notify();
}

// ---- playback ------------------------------------------------------------------

QCoro::Task<OpenResult> LiveTvController::playChannel(Channel channel, PlayerPresentation presentation)
{
    if (scope_.disposed() || channel->drm || !s_.player)
        co_return OpenResult::refusedDrm;
    const ScreenScope::Token alive = scope_.token();
    const std::optional<Channel> saved = playing_;
    playing_ = channel;
    selected_ = channel;
    if (s_.nowNext)
        s_.nowNext->select(playlistId_, channel);
    prefetchGuideWindow(false);
    notify();
    ++opening_;
    const PlayRequestPtr request = makePlayRequest(playableMediaForChannel(channel), buildPlaybackHooks());
    const OpenAnswer answer = co_await openFlow(s_.player, request, presentation);
    // Disposed meanwhile: the answer goes back, nothing here changes.
    if (alive.alive())
        applyOpen(channel, saved, answer.failure ? std::nullopt : std::optional<OpenResult>(answer.result));
    if (answer.failure)
        std::rethrow_exception(answer.failure);
    co_return answer.result;
}

void LiveTvController::applyOpen(const Channel &channel, const std::optional<Channel> &saved,
                                 std::optional<OpenResult> result)
{
    --opening_;
    if (!result)
        return;
    if (*result == OpenResult::opened || *result == OpenResult::alreadyPlaying) {
        const QString key = channel->key.text();
        s_.memory->recentKeys.removeAll(key);
        s_.memory->recentKeys.prepend(key);
    } else {
        playing_ = saved;
    }
    notify();
}

QCoro::Task<OpenResult> LiveTvController::playFromList(Channel channel)
{
    const PlayerPresentation presentation =
        channel->isRadio ? PlayerPresentation::fullScreen : PlayerPresentation::preview;
    const OpenResult result = co_await playChannel(std::move(channel), presentation);
    co_return result;
}

QCoro::Task<void> LiveTvController::activateChannel(Channel channel)
{
    if (scope_.disposed())
        co_return;
    if (channel->drm) {
        showToast(LiveToastKind::drm);
        co_return;
    }
    if (isNowPlaying(channel)) {
        co_await openPlayerRoute();
        co_return;
    }
    const OpenResult result = co_await playFromList(std::move(channel));
    (void)result;
}

bool LiveTvController::isNowPlaying(const Channel &channel) const
{
    if (!s_.player)
        return false;
    const PlayRequestPtr request = s_.player->currentRequest();
    if (!request)
        return false;
    switch (s_.player->state()) {
    case PlayerState::opening:
    case PlayerState::buffering:
    case PlayerState::playing:
    case PlayerState::paused: return request->sameMedia(playableMediaForChannel(channel));
    default: return false;
    }
}

QCoro::Task<void> LiveTvController::openPlayerRoute()
{
    if (scope_.disposed() || !s_.player)
        co_return;
    const auto player = s_.player;
    co_await player->openPlayerRoute();
}

QCoro::Task<void> LiveTvController::selectCategoryChip(CategorySelector selector)
{
    if (scope_.disposed())
        co_return;
    if (selector.variant() == CategorySelector::Variant::category) {
        const auto found = std::find_if(categories_.begin(), categories_.end(),
                                        [&](const Category &c) { return c->id == selector.categoryId(); });
        if (found != categories_.end()) {
            const ScreenScope::Token alive = scope_.token();
            const bool unlocked = co_await unlockFlow(s_.data, LockableCategory::fromCategory(*found));
            if (!alive.alive() || !unlocked)
                co_return;
        }
    }
    setCategory(selector);
}

QCoro::Task<void> LiveTvController::stepVia(ScreenScope::Token alive, int step)
{
    if (alive.alive())
        co_await stepChannel(step);
}

QCoro::Task<void> LiveTvController::digitVia(ScreenScope::Token alive, int digit)
{
    if (alive.alive())
        onDigit(digit);
    co_return;
}

QCoro::Task<void> LiveTvController::lastChannelVia(ScreenScope::Token alive)
{
    if (alive.alive())
        co_await playLastChannel();
}

PlaybackHooks LiveTvController::buildPlaybackHooks()
{
    // The player keeps the hooks beyond this screen: each carries the
    // scope's token and hands its step plain values, so that a hook replaced
    // while its step runs frees nothing the step uses.
    const ScreenScope::Token alive = scope_.token();
    PlaybackHooks hooks;
    hooks.onChannelStep = [this, alive](int step) { return stepVia(alive, step); };
    hooks.onDigit = [this, alive](int digit) { return digitVia(alive, digit); };
    hooks.onLastChannel = [this, alive] { return lastChannelVia(alive); };
    if (!nowNextBuilder_) {
        nowNextBuilder_ = liveNowNextBuilder(this);
        actionsBuilder_ = liveActionsBuilder(this);
        panelBuilder_ = liveChannelsPanelBuilder(this);
        overlayBuilder_ = liveOverlayBuilder(this);
    }
    hooks.controlsInfoBuilder = nowNextBuilder_;
    hooks.auxiliaryBuilder = actionsBuilder_;
    hooks.channelsPanelBuilder = panelBuilder_;
    hooks.overlayBuilder = overlayBuilder_;
    return hooks;
}

// ---- the player's live pieces ----------------------------------------------------------

QCoro::Task<void> LiveTvController::playInPlayer(Channel channel)
{
    if (scope_.disposed())
        co_return;
    if (channel->drm) {
        showToast(LiveToastKind::drm);
        co_return;
    }
    const OpenResult result = co_await playChannel(std::move(channel), PlayerPresentation::keep);
    (void)result;
}

QCoro::Task<void> LiveTvController::toggleFavorite(Channel channel)
{
    if (scope_.disposed())
        co_return;
    const ScreenScope::Token alive = scope_.token();
    // A failing toggle changes and shows nothing.
    const std::optional<bool> favorite = co_await toggleFavoriteFlow(s_.data, playlistId_, std::move(channel));
    if (alive.alive() && favorite)
        applyFavorite(*favorite);
}

void LiveTvController::applyFavorite(bool favorite)
{
    showToast(favorite ? LiveToastKind::favoriteAdded : LiveToastKind::favoriteRemoved);
    // The player's live pieces follow the new state; a replay, or a channel
    // of another playlist, keeps its own hooks.
    const PlayRequestPtr current = s_.player ? s_.player->currentRequest() : nullptr;
    if (current && current->media->kind == MediaKind::live && !current->media->catchupBase &&
        current->media->playlistId == playlistId_)
        s_.player->replaceHooks(buildPlaybackHooks());
}

std::optional<Channel> LiveTvController::findChannel(const QString &key) const
{
    for (const LiveChannels *list : {&allChannels_, &channels_}) {
        const int i = indexOfKey(*list, key);
        if (i >= 0)
            return (*list)[i];
    }
    return std::nullopt;
}

std::optional<qint64> LiveTvController::channelNumberFor(const QString &key) const
{
    const std::optional<Channel> channel = findChannel(key);
    return channel ? (*channel)->number : std::nullopt;
}

std::optional<QString> LiveTvController::playingItemKey() const
{
    if (s_.player) {
        if (const PlayRequestPtr request = s_.player->currentRequest())
            return request->media->itemKey.text();
    }
    if (playing_)
        return (*playing_)->key.text();
    return std::nullopt;
}

QCoro::Task<void> LiveTvController::openChannelGuideFromPlayer(ItemKey key)
{
    if (scope_.disposed() || !s_.player)
        co_return;
    const auto player = s_.player;
    const auto push = s_.pushLocation;
    co_await player->leavePlayerScreen();
    if (push)
        push(channelProgrammeLocation(key));
}

QCoro::Task<void> LiveTvController::openChannelByKey(ItemKey key)
{
    const int i = indexOfKey(allChannels_, key.text());
    if (scope_.disposed() || i < 0)
        co_return;
    const Channel channel = allChannels_[i];
    if (channel->drm) {
        showToast(LiveToastKind::drm);
        co_return;
    }
    const OpenResult result = co_await playChannel(channel, PlayerPresentation::fullScreen);
    (void)result;
}

QCoro::Task<void> LiveTvController::checkCategoryLock()
{
    if (scope_.disposed() || selector_.variant() != CategorySelector::Variant::category)
        co_return;
    const CategorySelector asked = selector_;
    const auto found = std::find_if(categories_.begin(), categories_.end(),
                                    [&](const Category &c) { return c->id == asked.categoryId(); });
    if (found == categories_.end()) {
        setCategory(CategorySelector::all());
        co_return;
    }
    const ScreenScope::Token alive = scope_.token();
    // A check that could not be made shows nothing locked.
    const bool unlocked = co_await unlockFlow(s_.data, LockableCategory::fromCategory(*found));
    if (alive.alive() && !unlocked && selector_ == asked)
        setCategory(CategorySelector::all());
}

// ---- numbers, zapping, last channel ------------------------------------------------

ChannelNumberEntry *LiveTvController::numberEntry()
{
    if (!numberEntry_) {
        numberEntry_ = std::make_unique<ChannelNumberEntry>(s_.timers, [this](int n) { commitNumber(n); });
        if (scope_.disposed())
            numberEntry_->dispose();
    }
    return numberEntry_.get();
}

void LiveTvController::onScreenDigit(int digit)
{
    if (scope_.disposed())
        return;
    commitAction_ = CommitAction::screen;
    numberEntry()->addDigit(digit);
}

void LiveTvController::onDigit(int digit)
{
    if (scope_.disposed())
        return;
    commitAction_ = CommitAction::player;
    numberEntry()->addDigit(digit);
}

void LiveTvController::commitNumber(int number)
{
    if (scope_.disposed())
        return;
    if (commitAction_ == CommitAction::player)
        runDetached(zapInPlayer(number), QStringLiteral("zap in the player"));
    else
        runDetached(zapFromScreen(number), QStringLiteral("zap"));
}

std::optional<Channel> LiveTvController::zapToNumber(int number)
{
    std::optional<Channel> channel = firstWithNumber(channels_, number);
    if (!channel)
        channel = firstWithNumber(allChannels_, number);
    if (!channel) {
        showToast(LiveToastKind::noChannel, number);
        return std::nullopt;
    }
    if ((*channel)->drm) {
        showToast(LiveToastKind::drm);
        return std::nullopt;
    }
    return channel;
}

QCoro::Task<void> LiveTvController::zapFromScreen(int number)
{
    const std::optional<Channel> channel = zapToNumber(number);
    if (!channel)
        co_return;
    const int i = rowOf((*channel)->key.text());
    if (i >= 0)
        focusRow(i);
    const OpenResult result = co_await playFromList(*channel);
    (void)result;
}

QCoro::Task<void> LiveTvController::zapInPlayer(int number)
{
    const std::optional<Channel> channel = zapToNumber(number);
    if (!channel)
        co_return;
    const OpenResult result = co_await playChannel(*channel, PlayerPresentation::keep);
    (void)result;
}

QCoro::Task<void> LiveTvController::stepChannel(int step)
{
    if (scope_.disposed() || channels_.isEmpty())
        co_return;
    int i = -1;
    if (s_.player) {
        if (const PlayRequestPtr request = s_.player->currentRequest())
            i = rowOf(request->media->itemKey.text());
    }
    if (i < 0 && selected_)
        i = rowOf((*selected_)->key.text());
    const std::optional<int> next = nextPlayableIndex(channels_, i, step);
    if (!next)
        co_return;
    const Channel channel = channels_[*next];
    const OpenResult result = co_await playChannel(channel, PlayerPresentation::keep);
    (void)result;
}

std::optional<QString> LiveTvController::previousChannelKey() const
{
    std::optional<QString> current;
    if (s_.player) {
        if (const PlayRequestPtr request = s_.player->currentRequest())
            current = request->media->itemKey.text();
    }
    for (const QString &key : s_.memory->recentKeys) {
        if (key != current)
            return key;
    }
    return std::nullopt;
}

QCoro::Task<void> LiveTvController::playLastChannel()
{
    if (scope_.disposed())
        co_return;
    const std::optional<QString> key = previousChannelKey();
    if (!key)
        co_return;
    const int i = indexOfKey(allChannels_, *key);
    if (i < 0 || allChannels_[i].drm())
        co_return;
    const Channel channel = allChannels_[i];
    const OpenResult result = co_await playChannel(channel, PlayerPresentation::keep);
    (void)result;
}

void LiveTvController::moveListFocus(int step)
{
    const int n = int(channels_.size());
    if (scope_.disposed() || n == 0 || !listFocus_)
        return;
    const int i = std::clamp(listFocus_->focusedRow(), 0, n - 1);
    const int dir = step < 0 ? -1 : (step > 0 ? 1 : 0);
    focusRow(((i + dir) % n + n) % n);
}

bool LiveTvController::handleZapKey(const KeyInput &input, bool typing)
{
    if (scope_.disposed())
        return false;
    const ZapKey zap = zapKeyOf(input, typing);
    switch (zap.kind) {
    case ZapKey::digit: onScreenDigit(zap.value); return true;
    case ZapKey::step: moveListFocus(zap.value); return true;
    case ZapKey::ignored: break;
    }
    return false;
}

bool LiveTvController::handleZapKey(int key, bool isAutoRepeat, KeyDispatcher *keys)
{
    return handleZapKey(KeyInput{.key = key, .phase = isAutoRepeat ? KeyPhase::repeat : KeyPhase::down},
                        isTextInputFocused(keys));
}

// ---- toasts --------------------------------------------------------------------

QVariantList LiveTvController::toastList() const
{
    QVariantList out;
    for (const LiveToast &t : toasts_) {
        out.append(QVariant::fromValue(LiveToastView{
            .id = t.id, .kind = enumText(t.kind), .number = t.number.value_or(0), .hasNumber = t.number.has_value()}));
    }
    return out;
}

void LiveTvController::showToast(LiveToastKind kind, std::optional<int> number)
{
    if (scope_.disposed())
        return;
    spentTimers_.clear();
    const int id = ++toastCount_;
    QList<LiveToast> next = toasts_;
    next.append({id, kind, number});
    toasts_ = std::move(next);
    auto timer = s_.timers();
    timer->start(toastMs, [this, id] { removeToast(id); });
    toastTimers_.emplace_back(id, std::move(timer));
    emit toastsChanged();
}

void LiveTvController::removeToast(int id)
{
    // The timer that fired is let go later, not inside its own call.
    const auto it =
        std::find_if(toastTimers_.begin(), toastTimers_.end(), [id](const auto &t) { return t.first == id; });
    if (it != toastTimers_.end()) {
        spentTimers_.push_back(std::move(it->second));
        toastTimers_.erase(it);
    }
    if (scope_.disposed())
        return;
    QList<LiveToast> next;
    for (const LiveToast &t : toasts_) {
        if (t.id != id)
            next.append(t);
    }
    toasts_ = std::move(next);
    emit toastsChanged();
}

// ---- now/next ------------------------------------------------------------------

void LiveTvController::prefetchGuideWindow(bool force)
{
    if (scope_.disposed())
        return;
    const int count = int(channels_.size());
    const int a = selected_ ? rowOf((*selected_)->key.text()) : -1;
    const std::optional<int> start =
        guideWindowStart(count, a, windowKeys_ ? std::optional<int>(windowStart_) : std::nullopt, force);
    if (!start)
        return;
    QStringList keys;
    const int end = std::min(count, *start + NowNextRows::size);
    keys.reserve(end - *start);
    for (int i = *start; i < end; ++i)
        keys.append(channels_[i].keyText());
    windowStart_ = *start;
    if (windowKeys_ && keys == *windowKeys_)
        return;
    windowKeys_ = keys;
    scope_.advance(windowSlot);
    scope_.advance(iconsSlot);
    if (keys.isEmpty()) {
        windowNowNext_.clear();
        mergedNowNext_.reset();
        emit windowDataChanged();
        return;
    }
    startWatch(windowSlot, s_.window->watchWindow(playlistId_, keys), &LiveTvController::onWindowNowNext);
    if (scope_.disposed())
        return;
    loadIcons(scope_.start(iconsSlot), keys);
}

QCoro::Task<void> LiveTvController::loadIcons(unsigned long long generation, QStringList keys)
{
    const ScreenScope::Token alive = scope_.token();
    const std::optional<QHash<QString, QString>> icons =
        co_await guideIconsFlow(s_.window, playlistId_, std::move(keys));
    if (!alive.alive() || !scope_.isCurrent(generation, iconsSlot))
        co_return;
    if (icons)
        onGuideIcons(*icons);
    else
        onError();
}

void LiveTvController::onWindowNowNext(const QHash<QString, NowNext> &map)
{
    windowNowNext_ = map;
    mergedNowNext_.reset();
    emit windowDataChanged();
    notify();
}

void LiveTvController::onGuideIcons(const QHash<QString, QString> &map)
{
    guideIcons_ = map;
    emit windowDataChanged();
    notify();
}

void LiveTvController::onLoaderChange()
{
    if (scope_.disposed() || !s_.nowNext)
        return;
    const FocusedEpg &value = s_.nowNext->value();
    if (value.playlistId != playlistId_ || !value.channelKey || value.status != FocusedEpgStatus::ready ||
        !value.nowNext || !value.nowNext->now)
        return;
    const QString key = *value.channelKey;
    if (!cache_.put(key, *value.nowNext))
        return;
    mergedNowNext_.reset();
    emit windowDataChanged();
    const auto inWindow = windowNowNext_.constFind(key);
    if (inWindow == windowNowNext_.constEnd() || !inWindow->now)
        notify();
}

const QHash<QString, NowNext> &LiveTvController::nowNextByKey() const
{
    if (mergedNowNext_)
        return *mergedNowNext_;
    if (cache_.size() == 0)
        return windowNowNext_;
    QHash<QString, NowNext> merged = windowNowNext_;
    const UtcTime now = s_.now();
    for (const QString &key : cache_.keys()) {
        const NowNext *cached = cache_.find(key);
        if (!cached || !cached->now || !(now < (*cached->now)->stopUtc))
            continue;
        const auto it = merged.constFind(key);
        if (it == merged.constEnd() || !it->now)
            merged.insert(key, *cached);
    }
    mergedNowNext_ = std::move(merged);
    return *mergedNowNext_;
}

void LiveTvController::notify()
{
    if (!scope_.disposed())
        emit changed();
}

LiveChannelModel *LiveTvController::channelModel()
{
    if (!channelModel_) {
        channelModel_ = new LiveChannelModel(this, this);
        channelModel_->start();
    }
    return channelModel_;
}

WatchListModelBase *LiveTvController::channelModelBase() { return channelModel(); }

} // namespace torvel
