/*
 * Adapts the application's repositories, parental controller, player and focus collection to the
 * narrow interfaces that live TV works with. Most methods forward a single call and fix the
 * section to live where the store asks for one. The coroutines first copy the shared pointer they
 * need into their own frame, so a suspended call keeps its store or player alive even if the
 * adapter is destroyed meanwhile. Player changes travel the other way, as a forwarded signal after
 * which listeners read the state again.
 */
#include "ui/live/live_sources.h"

#include "data/user_reads.h"
#include "parental/parental_controller.h"
#include "ui/focus/focus_collection.h"

namespace torvel {

StoreLiveTvData::StoreLiveTvData(std::shared_ptr<CatalogRepository> catalog,
                                 std::shared_ptr<FavoritesRepository> favorites,
                                 std::shared_ptr<HistoryRepository> history,
                                 std::shared_ptr<ParentalController> parental)
    : catalog_(std::move(catalog)), favorites_(std::move(favorites)), history_(std::move(history)),
      parental_(std::move(parental))
{}

QCoro::AsyncGenerator<CategoryIdSet> StoreLiveTvData::watchExcludedCategoryIds(qint64 playlistId)
{
    // A QCoro async generator starts its body only when the first value is awaited, so this object
    // must still exist then; from here on the copy is enough.
    const auto parental = parental_;
    auto stream = parental->watchExcludedCategoryIds(playlistId);
    auto it = co_await stream.begin();
    while (it != stream.end()) {
        // The reference points into the source stream's current value, so the ids are copied into
        // a set of their own before the iterator advances and that value may be replaced.
        const QSet<qint64> &set = *it;
        CategoryIdSet ids(set.begin(), set.end());
        co_yield std::move(ids);
        co_await ++it;
    }
}

QCoro::AsyncGenerator<std::vector<Category>> StoreLiveTvData::watchCategories(qint64 playlistId)
{
    // Not a coroutine: the repository's own generator is passed on, and no copy of the repository
    // pointer is kept for it here.
    return catalog_->watchCategories(playlistId, Section::live);
}

QCoro::AsyncGenerator<QSet<QString>> StoreLiveTvData::watchLiveFavoriteKeys(qint64 playlistId)
{
    return favorites_->watchLiveFavoriteKeys(playlistId);
}

QCoro::AsyncGenerator<ChannelTablePtr> StoreLiveTvData::watchChannels(ChannelListQuery query)
{
    return catalog_->watchChannelTable(std::move(query));
}

std::unique_ptr<ChannelPages> StoreLiveTvData::channelPages(const ChannelListQuery &query)
{
    return catalog_->channelPages(query);
}

QCoro::AsyncGenerator<std::vector<HistoryEntry>> StoreLiveTvData::watchRecentLiveHistory(qint64 playlistId)
{
    return history_->watchRecentLive(playlistId);
}

QCoro::Task<std::vector<HistoryEntry>> StoreLiveTvData::recentChannels(qint64 playlistId)
{
    const auto history = history_;
    const std::vector<HistoryEntry> rows = co_await history->recentChannels(playlistId);
    co_return rows;
}

QCoro::Task<bool> StoreLiveTvData::ensureCategoryUnlocked(LockableCategory category)
{
    const auto parental = parental_;
    // The category is moved into the call, so it must not be used after this line.
    const bool unlocked = co_await parental->ensureCategoryUnlocked(std::move(category));
    co_return unlocked;
}

QCoro::Task<bool> StoreLiveTvData::toggleFavorite(qint64 playlistId, Channel channel)
{
    const auto favorites = favorites_;
    // The favorite is identified by the key's text within the playlist and the live section; logo
    // and name are passed along with it. The channel is a by-value parameter, so it stays valid in
    // the frame across the await. The result is the state after the toggle, not whether the call
    // changed something.
    const bool now =
        co_await favorites->toggle(channel->logo, channel->key.text(), channel->name, playlistId, Section::live);
    co_return now;
}

ControllerLivePlayer::ControllerLivePlayer(std::shared_ptr<PlayerController> player, QObject *parent)
    : LivePlayer(parent), player_(std::move(player))
{
    // Signal to signal, with this object as receiver, so Qt drops the connection when either side
    // is destroyed.
    connect(player_.get(), &PlayerController::snapshotChanged, this, &LivePlayer::snapshotChanged);
}

QCoro::Task<OpenResult> ControllerLivePlayer::open(PlayRequestPtr request, PlayerPresentation presentation)
{
    const auto player = player_;
    const OpenResult result = co_await player->open(std::move(request), presentation);
    co_return result;
}

PlayRequestPtr ControllerLivePlayer::currentRequest() const { return player_->currentRequest(); }

// Read from the snapshot at each call, so the answer follows the player without a copy kept here.
bool ControllerLivePlayer::screenOpen() const { return player_->snapshot().fullScreen; }

void ControllerLivePlayer::replaceHooks(PlaybackHooks hooks) { player_->replaceHooks(std::move(hooks)); }

QCoro::Task<void> ControllerLivePlayer::leavePlayerScreen()
{
    const auto player = player_;
    co_await player->leavePlayerPage();
}

PlayerState ControllerLivePlayer::state() const { return player_->snapshot().state; }

QCoro::Task<void> ControllerLivePlayer::openPlayerRoute()
{
    const auto player = player_;
    co_await player->openPlayerRoute();
}

QCoro::AsyncGenerator<QHash<QString, NowNext>> EmptyNowNextWindowSource::watchWindow(qint64, QStringList)
{
    // Yields once and then ends, so a consumer gets an empty result at once instead of waiting for
    // a first value.
    co_yield QHash<QString, NowNext>();
}

QCoro::Task<QHash<QString, QString>> EmptyNowNextWindowSource::loadGuideIcons(qint64, QStringList)
{
    co_return QHash<QString, QString>();
}

CollectionListFocus::CollectionListFocus(FocusCollection *collection) : collection_(collection) {}

// False both when the collection is gone and when it has no built rows, so an empty list counts as
// not built.
bool CollectionListFocus::isBuilt() const { return collection_ && collection_->builtCount() > 0; }

void CollectionListFocus::focusRow(int row)
{
    if (!collection_)
        return;
    // Scrolling comes before focusing, so that a row outside the view is brought in before it is
    // asked to take the focus.
    collection_->scrollToIndex(row, true);
    collection_->focusListItem(row);
}

// isBuilt() also guards the pointer here. Since 0 is a real row as well, a caller that must tell
// "first row" from "no list" has to ask isBuilt() itself.
int CollectionListFocus::focusedRow() const { return isBuilt() ? collection_->focusedListIndex() : 0; }

} // namespace torvel
