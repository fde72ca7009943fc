#include "ui/live/live_tv_controller.h"

#include "frame/async/pool_run.h"
#include "frame/log.h"
#include "frame/redact.h"
#include "ui/focus/key_dispatcher.h"
#include "ui/live/live_channel_model.h"
#include "ui/live/live_player_views.h"
#include "ui/live/zapping.h"
#include "ui/routes/route_table.h"

#include <QPointer>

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

// The hooks hold the controller weakly and hand their steps plain values,
// so that a hook replaced while its step runs frees nothing the step uses.
QCoro::Task<void> stepVia(QPointer<LiveTvController> controller, int step)
{
    if (controller)
        co_await controller->stepChannel(step);
}

QCoro::Task<void> digitVia(QPointer<LiveTvController> controller, int digit)
{
    if (controller)
        controller->onDigit(digit);
    co_return;
}

QCoro::Task<void> lastChannelVia(QPointer<LiveTvController> controller)
{
    if (controller)
        co_await controller->playLastChannel();
}

int indexOfKey(const LiveChannels &list, const QString &key)
{
    for (int i = 0; i < int(list.size()); ++i) {
        if (list[i]->key.text() == key)
            return i;
    }
    return -1;
}

std::optional<Channel> firstWithNumber(const LiveChannels &list, int number)
{
    for (const LiveChannel &c : list) {
        if (c->number && *c->number == number)
            return c;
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
    if (started_ || disposed_)
        return;
    started_ = true;
    if (s_.nowNext)
        loaderConnection_ =
            connect(s_.nowNext.get(), &NowNextLoader::valueChanged, this, &LiveTvController::onLoaderChange);
    subscribe();
}

void LiveTvController::subscribe()
{
    if (disposed_)
        return;
    status_ = LiveStatus::loading;
    excludedLoaded_ = categoriesLoaded_ = channelsLoaded_ = allLoaded_ = false;
    startWatch(excludedSlot, s_.data->watchExcludedCategoryIds(playlistId_), &LiveTvController::onExcludedIds);
    if (disposed_)
        return;
    startWatch(categoriesSlot, s_.data->watchCategories(playlistId_), &LiveTvController::onCategories);
    if (disposed_)
        return;
    startWatch(favoritesSlot, s_.data->watchLiveFavoriteKeys(playlistId_), &LiveTvController::onFavoriteKeys);
    if (disposed_)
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
    if (disposed_)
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
    if (disposed_)
        return;
    disposed_ = true;
    disconnect(loaderConnection_);
    disconnect(playerConnection_);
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
    const ScreenScope::Token alive = scope_.token();
    try {
        auto it = co_await stream.begin();
        while (alive.alive() && scope_.isCurrent(generation, slot) && it != stream.end()) {
            (this->*apply)(*it);
            if (!alive.alive() || !scope_.isCurrent(generation, slot))
                co_return;
            co_await ++it;
        }
    } catch (...) {
        if (alive.alive() && scope_.isCurrent(generation, slot))
            onError();
    }
}

// ---- watches -----------------------------------------------------------------

void LiveTvController::onExcludedIds(const CategoryIdSet &ids)
{
    if (disposed_)
        return;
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
    if (disposed_)
        return;
    watchSelection();
    notify();
}

void LiveTvController::onAllChannels(const std::vector<Channel> &list)
{
    if (disposed_)
        return;
    allChannels_ = LiveChannels(list.begin(), list.end());
    allLoaded_ = true;
    if (selector_.variant() != CategorySelector::Variant::category)
        applyFilter(true);
    checkReady();
    notify();
}

void LiveTvController::onCategoryChannels(const std::vector<Channel> &list)
{
    if (disposed_)
        return;
    setChannels(LiveChannels(list.begin(), list.end()));
    channelsLoaded_ = true;
    status_ = LiveStatus::ready;
    checkReady();
    reselectPending();
}

void LiveTvController::onCategories(const std::vector<Category> &list)
{
    if (disposed_)
        return;
    categories_ = list;
    categoriesLoaded_ = true;
    recomputeLocked();
    checkReady();
    notify();
}

void LiveTvController::onFavoriteKeys(const QSet<QString> &keys)
{
    if (disposed_)
        return;
    favoriteKeys_ = keys;
    emit marksChanged();
    if (selector_.variant() == CategorySelector::Variant::favorites && allLoaded_)
        applyFilter(false);
    notify();
}

void LiveTvController::onRecentEntries(const std::vector<HistoryEntry> &list)
{
    if (disposed_)
        return;
    recentEntries_ = list;
    if (selector_.variant() == CategorySelector::Variant::recent && allLoaded_)
        applyFilter(false, true);
    notify();
}

void LiveTvController::onError()
{
    if (disposed_)
        return;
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
    if (!disposed_)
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
        if (disposed_)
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
    if (!alive.alive())
        co_return;
    landFilter(generation, std::move(list), markReady);
}

void LiveTvController::landFilter(unsigned long long generation, LiveChannels list, bool markReady)
{
    if (disposed_ || !scope_.isCurrent(generation, filterSlot))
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
    if (!disposed_)
        emit channelsChanged();
}

void LiveTvController::reselectPending()
{
    if (disposed_)
        return;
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
    if (disposed_)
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
    if (disposed_ || (selected_ && *selected_ == channel))
        return;
    selected_ = channel;
    if (s_.nowNext)
        s_.nowNext->select(playlistId_, channel);
    prefetchGuideWindow(false);
    notify();
}

void LiveTvController::setCategory(const CategorySelector &selector)
{
    if (disposed_ || selector == selector_)
        return;
    selector_ = selector;
    s_.memory->selector = selector;
    watchSelection();
    notify();
}

void LiveTvController::setSort(CatalogSort sort)
{
    if (disposed_ || sort == sort_)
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
    if (disposed_ || !s_.player)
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
    const auto data = s_.data;
    std::vector<HistoryEntry> rows;
    try {
        rows = co_await data->recentChannels(playlistId_);
    } catch (...) {
        co_return;
    }
    if (!alive.alive() || disposed_)
        co_return;
    for (const HistoryEntry &e : rows) {
        if (!s_.memory->recentKeys.contains(e.itemKey))
            s_.memory->recentKeys.append(e.itemKey);
    }
    notify();
}

// ---- playback ------------------------------------------------------------------

QCoro::Task<OpenResult> LiveTvController::playChannel(Channel channel, PlayerPresentation presentation)
{
    if (disposed_ || channel->drm || !s_.player)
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
    const auto player = s_.player;
    const auto memory = s_.memory;
    OpenResult result = OpenResult::refusedDrm;
    std::exception_ptr failure;
    try {
        result = co_await player->open(request, presentation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive.alive()) {
        // Disposed meanwhile: the answer goes back, nothing here changes.
        if (failure)
            std::rethrow_exception(failure);
        co_return result;
    }
    --opening_;
    if (failure)
        std::rethrow_exception(failure);
    if (disposed_)
        co_return result;
    if (result == OpenResult::opened || result == OpenResult::alreadyPlaying) {
        const QString key = channel->key.text();
        memory->recentKeys.removeAll(key);
        memory->recentKeys.prepend(key);
    } else {
        playing_ = saved;
    }
    notify();
    co_return result;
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
    if (disposed_)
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
    if (disposed_ || !s_.player)
        co_return;
    const auto player = s_.player;
    co_await player->openPlayerRoute();
}

QCoro::Task<void> LiveTvController::selectCategoryChip(CategorySelector selector)
{
    if (disposed_)
        co_return;
    if (selector.variant() == CategorySelector::Variant::category) {
        const auto found = std::find_if(categories_.begin(), categories_.end(),
                                        [&](const Category &c) { return c->id == selector.categoryId(); });
        if (found != categories_.end()) {
            const ScreenScope::Token alive = scope_.token();
            const auto data = s_.data;
            bool unlocked = false;
            try {
                unlocked = co_await data->ensureCategoryUnlocked(LockableCategory::fromCategory(*found));
            } catch (...) {
                unlocked = false;
            }
            if (!alive.alive() || disposed_ || !unlocked)
                co_return;
        }
    }
    setCategory(selector);
}

PlaybackHooks LiveTvController::buildPlaybackHooks()
{
    const QPointer<LiveTvController> self(this);
    PlaybackHooks hooks;
    hooks.onChannelStep = [self](int step) { return stepVia(self, step); };
    hooks.onDigit = [self](int digit) { return digitVia(self, digit); };
    hooks.onLastChannel = [self] { return lastChannelVia(self); };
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
    if (disposed_)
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
    if (disposed_)
        co_return;
    const ScreenScope::Token alive = scope_.token();
    const auto data = s_.data;
    bool favorite = false;
    try {
        favorite = co_await data->toggleFavorite(playlistId_, channel);
    } catch (const std::exception &e) {
        // A failing toggle changes and shows nothing; the log keeps a line.
        logLine(QStringLiteral("live: favorite toggle failed: %1").arg(redactForLog(QString::fromUtf8(e.what()))));
        co_return;
    } catch (...) {
        logLine(QStringLiteral("live: favorite toggle failed"));
        co_return;
    }
    if (!alive.alive() || disposed_)
        co_return;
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
    if (disposed_ || !s_.player)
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
    if (disposed_ || i < 0)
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
    if (disposed_ || selector_.variant() != CategorySelector::Variant::category)
        co_return;
    const CategorySelector asked = selector_;
    const auto found = std::find_if(categories_.begin(), categories_.end(),
                                    [&](const Category &c) { return c->id == asked.categoryId(); });
    if (found == categories_.end()) {
        setCategory(CategorySelector::all());
        co_return;
    }
    const ScreenScope::Token alive = scope_.token();
    const auto data = s_.data;
    const LockableCategory category = LockableCategory::fromCategory(*found);
    bool unlocked = false;
    try {
        unlocked = co_await data->ensureCategoryUnlocked(category);
    } catch (...) {
        // A check that could not be made shows nothing locked.
        unlocked = false;
    }
    if (!alive.alive() || disposed_)
        co_return;
    if (!unlocked && selector_ == asked)
        setCategory(CategorySelector::all());
}

// ---- numbers, zapping, last channel ------------------------------------------------

ChannelNumberEntry *LiveTvController::numberEntry()
{
    if (!numberEntry_) {
        numberEntry_ = std::make_unique<ChannelNumberEntry>(s_.timers, [this](int n) { commitNumber(n); });
        if (disposed_)
            numberEntry_->dispose();
    }
    return numberEntry_.get();
}

void LiveTvController::onScreenDigit(int digit)
{
    if (disposed_)
        return;
    commitAction_ = CommitAction::screen;
    numberEntry()->addDigit(digit);
}

void LiveTvController::onDigit(int digit)
{
    if (disposed_)
        return;
    commitAction_ = CommitAction::player;
    numberEntry()->addDigit(digit);
}

void LiveTvController::commitNumber(int number)
{
    if (disposed_)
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
    if (disposed_ || channels_.isEmpty())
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
    if (disposed_)
        co_return;
    const std::optional<QString> key = previousChannelKey();
    if (!key)
        co_return;
    const int i = indexOfKey(allChannels_, *key);
    if (i < 0 || allChannels_[i]->drm)
        co_return;
    const Channel channel = allChannels_[i];
    const OpenResult result = co_await playChannel(channel, PlayerPresentation::keep);
    (void)result;
}

void LiveTvController::moveListFocus(int step)
{
    const int n = int(channels_.size());
    if (disposed_ || n == 0 || !listFocus_)
        return;
    const int i = std::clamp(listFocus_->focusedRow(), 0, n - 1);
    const int dir = step < 0 ? -1 : (step > 0 ? 1 : 0);
    focusRow(((i + dir) % n + n) % n);
}

bool LiveTvController::handleZapKey(const KeyInput &input, bool typing)
{
    if (disposed_)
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
        out.append(QVariantMap{{QStringLiteral("id"), t.id},
                               {QStringLiteral("kind"), enumText(t.kind)},
                               {QStringLiteral("number"), t.number ? QVariant(*t.number) : QVariant()}});
    }
    return out;
}

void LiveTvController::showToast(LiveToastKind kind, std::optional<int> number)
{
    if (disposed_)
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
    if (disposed_)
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
    if (disposed_)
        return;
    const int count = int(channels_.size());
    const int a = selected_ ? rowOf((*selected_)->key.text()) : -1;
    const std::optional<int> start =
        guideWindowStart(count, a, windowKeys_ ? std::optional<int>(windowStart_) : std::nullopt, force);
    if (!start)
        return;
    QStringList keys;
    const int end = std::min(count, *start + GuideWindow::size);
    keys.reserve(end - *start);
    for (int i = *start; i < end; ++i)
        keys.append(channels_[i]->key.text());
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
    if (disposed_)
        return;
    loadIcons(scope_.start(iconsSlot), keys);
}

QCoro::Task<void> LiveTvController::loadIcons(unsigned long long generation, QStringList keys)
{
    const ScreenScope::Token alive = scope_.token();
    const auto window = s_.window;
    QHash<QString, QString> icons;
    try {
        icons = co_await window->loadGuideIcons(playlistId_, std::move(keys));
    } catch (...) {
        if (alive.alive() && scope_.isCurrent(generation, iconsSlot))
            onError();
        co_return;
    }
    if (alive.alive() && scope_.isCurrent(generation, iconsSlot))
        onGuideIcons(icons);
}

void LiveTvController::onWindowNowNext(const QHash<QString, NowNext> &map)
{
    if (disposed_)
        return;
    windowNowNext_ = map;
    mergedNowNext_.reset();
    emit windowDataChanged();
    notify();
}

void LiveTvController::onGuideIcons(const QHash<QString, QString> &map)
{
    if (disposed_)
        return;
    guideIcons_ = map;
    emit windowDataChanged();
    notify();
}

void LiveTvController::onLoaderChange()
{
    if (disposed_ || !s_.nowNext)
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
    if (!disposed_)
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
