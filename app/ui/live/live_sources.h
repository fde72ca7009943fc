#pragma once
// What the live TV controller reads and drives, each behind a small
// interface so that its tests give it a catalog and a player of their own:
// the catalog, favorites, history and parental reads of one playlist's live
// section; the player; the now/next of a window of channels with their
// guide icons; and the channel list on the screen, which the controller
// scrolls and focuses.

#include "data/catalog_reads.h"
#include "data/catalog_values.h"
#include "data/channel_pages.h"
#include "data/history_reads.h"
#include "parental/category_locks.h"
#include "player/player_controller.h"
#include "ui/live/now_next.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <memory>
#include <vector>

namespace torvel {

class CatalogRepository;
class FavoritesRepository;
class FocusCollection;
class HistoryRepository;
class ParentalController;

class LiveTvData {
public:
    virtual ~LiveTvData() = default;
    // The playlist's category ids (of every section) that parental control hides.
    virtual QCoro::AsyncGenerator<CategoryIdSet> watchExcludedCategoryIds(qint64 playlistId) = 0;
    // The visible live categories; an unchanged list is not delivered again.
    virtual QCoro::AsyncGenerator<std::vector<Category>> watchCategories(qint64 playlistId) = 0;
    // The item keys of the live favorites; delivered only when the set changes.
    virtual QCoro::AsyncGenerator<QSet<QString>> watchLiveFavoriteKeys(qint64 playlistId) = 0;
    // The live channels of the current generation without the excluded
    // categories: all in provider order, or one category's in its sort;
    // none before the section's first generation.
    virtual QCoro::AsyncGenerator<ChannelTablePtr> watchChannels(ChannelListQuery query) = 0;
    // The same list read in pages from the catalog, not started; none where
    // the data cannot be paged (the screen then watches the whole list).
    virtual std::unique_ptr<ChannelPages> channelPages(const ChannelListQuery &) { return nullptr; }
    // The 20 newest live history rows, newest first.
    virtual QCoro::AsyncGenerator<std::vector<HistoryEntry>> watchRecentLiveHistory(qint64 playlistId) = 0;
    // The two newest live history rows, read once.
    virtual QCoro::Task<std::vector<HistoryEntry>> recentChannels(qint64 playlistId) = 0;
    // Asks for the PIN when the category is locked; true when it may be shown.
    virtual QCoro::Task<bool> ensureCategoryUnlocked(LockableCategory category) = 0;
    // Adds the live channel to the favorites or takes it out; true when it
    // is a favorite afterwards. May fail.
    virtual QCoro::Task<bool> toggleFavorite(qint64 playlistId, Channel channel) = 0;
};

// The application's stores: the reader's catalog, favorites and history,
// and the parental controller. Each must outlive this object.
class StoreLiveTvData : public LiveTvData {
public:
    StoreLiveTvData(std::shared_ptr<CatalogRepository> catalog, std::shared_ptr<FavoritesRepository> favorites,
                    std::shared_ptr<HistoryRepository> history, std::shared_ptr<ParentalController> parental);
    QCoro::AsyncGenerator<CategoryIdSet> watchExcludedCategoryIds(qint64 playlistId) override;
    QCoro::AsyncGenerator<std::vector<Category>> watchCategories(qint64 playlistId) override;
    QCoro::AsyncGenerator<QSet<QString>> watchLiveFavoriteKeys(qint64 playlistId) override;
    QCoro::AsyncGenerator<ChannelTablePtr> watchChannels(ChannelListQuery query) override;
    std::unique_ptr<ChannelPages> channelPages(const ChannelListQuery &query) override;
    QCoro::AsyncGenerator<std::vector<HistoryEntry>> watchRecentLiveHistory(qint64 playlistId) override;
    QCoro::Task<std::vector<HistoryEntry>> recentChannels(qint64 playlistId) override;
    QCoro::Task<bool> ensureCategoryUnlocked(LockableCategory category) override;
    QCoro::Task<bool> toggleFavorite(qint64 playlistId, Channel channel) override;

private:
    std::shared_ptr<CatalogRepository> catalog_;
    std::shared_ptr<FavoritesRepository> favorites_;
    std::shared_ptr<HistoryRepository> history_;
    std::shared_ptr<ParentalController> parental_;
};

// The player as live TV sees it.
class LivePlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Opens the request; may fail.
    virtual QCoro::Task<OpenResult> open(PlayRequestPtr request, PlayerPresentation presentation) = 0;
    // What the player plays or opens now; none when nothing.
    virtual PlayRequestPtr currentRequest() const = 0;
    // Whether a player screen is open (it holds a full-screen claim).
    virtual bool screenOpen() const = 0;
    // The current request again with these hooks (same media, same
    // playback); nothing without a current request.
    virtual void replaceHooks(PlaybackHooks hooks) = 0;
    // Lets the full-screen player page go without stopping playback.
    virtual QCoro::Task<void> leavePlayerScreen() = 0;
    // The state of the player's latest snapshot.
    virtual PlayerState state() const = 0;
    // Brings up the full-screen player page over what plays now.
    virtual QCoro::Task<void> openPlayerRoute() = 0;

signals:
    // A new snapshot of the player.
    void snapshotChanged();
};

// The application's player controller, which must outlive this object.
class ControllerLivePlayer : public LivePlayer {
    Q_OBJECT
public:
    explicit ControllerLivePlayer(std::shared_ptr<PlayerController> player, QObject *parent = nullptr);
    QCoro::Task<OpenResult> open(PlayRequestPtr request, PlayerPresentation presentation) override;
    PlayRequestPtr currentRequest() const override;
    bool screenOpen() const override;
    void replaceHooks(PlaybackHooks hooks) override;
    QCoro::Task<void> leavePlayerScreen() override;
    PlayerState state() const override;
    QCoro::Task<void> openPlayerRoute() override;

private:
    std::shared_ptr<PlayerController> player_;
};

// The now/next of a window of channels, read together.
class NowNextWindowSource {
public:
    virtual ~NowNextWindowSource() = default;
    // The now/next of each key that has a guide, again whenever the guide
    // or the catalog changes.
    virtual QCoro::AsyncGenerator<QHash<QString, NowNext>> watchWindow(qint64 playlistId, QStringList keys) = 0;
    // The icon address of each key's guide channel that has one.
    virtual QCoro::Task<QHash<QString, QString>> loadGuideIcons(qint64 playlistId, QStringList keys) = 0;
};

// No guide at all: one empty map, no icons.
class EmptyNowNextWindowSource : public NowNextWindowSource {
public:
    QCoro::AsyncGenerator<QHash<QString, NowNext>> watchWindow(qint64 playlistId, QStringList keys) override;
    QCoro::Task<QHash<QString, QString>> loadGuideIcons(qint64 playlistId, QStringList keys) override;
};

// The channel list on the screen.
class LiveListFocus {
public:
    virtual ~LiveListFocus() = default;
    // Whether the list has been built (it has rows on the screen).
    virtual bool isBuilt() const = 0;
    // Brings row `row` into view at once and gives it the focus.
    virtual void focusRow(int row) = 0;
    // The focused row; 0 before the list is built.
    virtual int focusedRow() const = 0;
};

// A FocusList's collection; nothing once the collection is gone.
class CollectionListFocus : public LiveListFocus {
public:
    explicit CollectionListFocus(FocusCollection *collection);
    bool isBuilt() const override;
    void focusRow(int row) override;
    int focusedRow() const override;

private:
    QPointer<FocusCollection> collection_;
};

} // namespace torvel
