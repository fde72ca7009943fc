#pragma once
// Everything the live TV screen knows about one playlist's live section
// while it is open: the channels of the chosen category, favorites or
// recently watched, in the chosen order; every channel; the categories; the
// favorites; what parental control hides; the focused channel and the one
// it started in the player; the now/next of the channels around the focus;
// the typed channel number and the short notices. Every start of a live
// channel from the live screen, a route, the player's channel keys, a typed
// number or the last-channel action goes through playChannel.
//
// Lists are replaced, never changed in place. Once disposed the controller
// neither changes nor notifies; every step that waited checks that first.

#include "data/category_selector.h"
#include "frame/async/screen_scope.h"
#include "ui/focus/key_timer.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/live/channel_number_entry.h"
#include "ui/live/live_filter.h"
#include "ui/live/live_sources.h"
#include "ui/live/live_values.h"
#include "ui/live/now_next.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class KeyDispatcher;
class LiveChannelModel;
class WatchListModelBase;

// What the live screen of one playlist keeps for the run of the application
// (never stored): the last sort, the last category choice, and the channels
// started in this run, newest first, each once.
struct LiveTvMemory {
    CatalogSort sort = CatalogSort::defaultOrder;
    CategorySelector selector = CategorySelector::all();
    QStringList recentKeys;
};

enum class LiveToastKind { drm, favoriteAdded, favoriteRemoved, noChannel };
TORVEL_ENUM_TABLE(LiveToastKind, {drm, u"drm"}, {favoriteAdded, u"favoriteAdded"},
                  {favoriteRemoved, u"favoriteRemoved"}, {noChannel, u"noChannel"});

struct LiveToast {
    int id = 0;
    LiveToastKind kind = LiveToastKind::drm;
    std::optional<int> number; // noChannel only
    bool operator==(const LiveToast &) const = default;
};

// The media of a live channel: its stored address and headers, no catch-up
// window, no resume position. The address of an Xtream login's channel is
// stored without the login, which the player puts back when it opens it.
PlayableMedia playableMediaForChannel(const Channel &channel);

struct LiveTvServices {
    std::shared_ptr<LiveTvData> data;
    std::shared_ptr<LivePlayer> player;
    std::shared_ptr<NowNextLoader> nowNext;
    std::shared_ptr<NowNextWindowSource> window;
    std::shared_ptr<LiveTvMemory> memory;
    KeyTimerFactory timers; // the number commit, the toasts and the player overlay's minute
    TimeSource now;         // the corrected clock
    // The setting "clock24h"; none: the 24-hour clock.
    std::function<bool()> clock24h;
    // Calls `changed` each time "clock24h" changes, for as long as the
    // handle it gives is kept; none: the clock's form never changes.
    std::function<std::shared_ptr<void>(std::function<void()> changed)> followClock24h;
    // Pushes a location onto the router (the player's channel programme button).
    std::function<void(const QString &location)> pushLocation;
};

class LiveTvController : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("ui/focus/focus_collection.h")
    Q_MOC_INCLUDE("ui/focus/key_dispatcher.h")
    Q_MOC_INCLUDE("ui/focus/watch_list_model.h")
    QML_ELEMENT
    QML_UNCREATABLE("made by the live TV screen")
    Q_PROPERTY(LiveStatus status READ status NOTIFY changed)
    Q_PROPERTY(QString selectorWire READ selectorWire NOTIFY changed)
    Q_PROPERTY(QString sortText READ sortText NOTIFY changed)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY changed)
    Q_PROPERTY(QString playingKey READ playingKey NOTIFY changed)
    // The notices shown, oldest first (LiveToastView values).
    Q_PROPERTY(QVariantList toasts READ toastList NOTIFY toastsChanged)
    Q_PROPERTY(torvel::ChannelNumberEntry *numberEntry READ numberEntry CONSTANT)
    Q_PROPERTY(torvel::WatchListModelBase *channelModel READ channelModelBase CONSTANT)
public:
    enum class LiveStatus { loading, ready, error };
    Q_ENUM(LiveStatus)

    static constexpr int toastMs = 2500;
    // Lists of all channels from this size on are filtered and sorted on
    // the thread pool.
    static constexpr int poolFilterFrom = 2000;

    LiveTvController(qint64 playlistId, LiveTvServices services, QObject *parent = nullptr);
    ~LiveTvController() override;

    // ---- state ----
    qint64 playlistId() const { return playlistId_; }
    LiveStatus status() const { return status_; }
    const CategorySelector &selector() const { return selector_; }
    CatalogSort sort() const { return sort_; }
    QString selectorWire() const { return selector_.wire(); }
    QString sortText() const { return enumText(sort_); }
    // The visible list and every channel (exclusions applied, provider order).
    const LiveChannels &channels() const { return channels_; }
    const LiveChannels &allChannels() const { return allChannels_; }
    const std::vector<Category> &categories() const { return categories_; }
    const std::vector<HistoryEntry> &recentEntries() const { return recentEntries_; }
    const QSet<QString> &favoriteKeys() const { return favoriteKeys_; }
    const CategoryIdSet &excludedCategoryIds() const { return excluded_; }
    const QSet<QString> &lockedCategoryExtIds() const { return lockedExtIds_; }
    const std::optional<Channel> &selected() const { return selected_; }
    const std::optional<Channel> &playing() const { return playing_; }
    QString selectedKey() const { return selected_ ? (*selected_)->key.text() : QString(); }
    QString playingKey() const { return playing_ ? (*playing_)->key.text() : QString(); }
    int opening() const { return opening_; }
    const LiveTvMemory &memory() const { return *s_.memory; }
    // Whether exclusions, categories and the visible list have all arrived
    // once (or a failure came first).
    bool isReady() const { return ready_->isDone(); }
    QCoro::Task<void> waitReady();
    bool isDisposed() const { return scope_.disposed(); }
    // The controller's life, for hooks kept by others beyond the screen.
    ScreenScope::Token lifeToken() const { return scope_.token(); }

    // ---- now/next ----
    const QHash<QString, NowNext> &windowNowNext() const { return windowNowNext_; }
    const std::optional<QStringList> &windowKeys() const { return windowKeys_; }
    int windowStart() const { return windowStart_; }
    const NowNextCache &nowNextCache() const { return cache_; }
    const QHash<QString, QString> &guideIcons() const { return guideIcons_; }
    // The window's now/next, gaps filled from the cache of focused channels
    // with programmes that still run.
    const QHash<QString, NowNext> &nowNextByKey() const;

    // ---- life ----
    // Once: follows the now/next loader and subscribes.
    void start();
    void subscribe();
    // Cancels the watches and subscribes again (the error block's Retry).
    Q_INVOKABLE void restart();
    // Ends the seven watches (exclusions, all channels, category channels,
    // categories, favorites, recent history, now/next window) at once.
    void cancelSubscriptions();
    void dispose();

    // The screen's channel list, which focusRow scrolls and focuses.
    void setListFocus(std::shared_ptr<LiveListFocus> focus) { listFocus_ = std::move(focus); }
    Q_INVOKABLE void setListCollection(torvel::FocusCollection *collection);
    void focusRow(int row);

    // ---- selection ----
    void selectChannel(const ItemKey &key);
    // The focus rests on a row: its now/next is read, the window follows.
    void focusChannel(const Channel &channel);
    void setCategory(const CategorySelector &selector);
    void setSort(CatalogSort sort);
    Q_INVOKABLE void setCategoryWire(const QString &wire);
    Q_INVOKABLE void setSortText(const QString &text);

    // ---- playback ----
    // refusedDrm (and nothing else happens) for a DRM channel or once disposed.
    QCoro::Task<OpenResult> playChannel(Channel channel, PlayerPresentation presentation);
    // Full screen for a radio channel, else the preview.
    QCoro::Task<OpenResult> playFromList(Channel channel);
    // A row of the list activated: a DRM channel gives the drm notice only;
    // the channel that opens or plays brings up the full-screen player;
    // any other starts as playFromList does.
    QCoro::Task<void> activateChannel(Channel channel);
    // The player opens, buffers, plays or pauses this channel's stream.
    bool isNowPlaying(const Channel &channel) const;
    // Brings up the full-screen player over what plays.
    QCoro::Task<void> openPlayerRoute();
    // A category chip of the phone layout: a locked category asks for the
    // PIN first and stays unchosen without it.
    QCoro::Task<void> selectCategoryChip(CategorySelector selector);
    // The live hooks: channel keys, digits and last channel, and the pieces
    // of the player page (now/next line, action buttons, channels panel,
    // notices over the page). The pieces' builders stay the same for the
    // controller's life, so renewed hooks keep the pieces on show.
    PlaybackHooks buildPlaybackHooks();
    QCoro::Task<void> openChannelByKey(ItemKey key);
    // A route's category: a missing one, or a locked one the user does not
    // unlock, falls back to all channels.
    QCoro::Task<void> checkCategoryLock();
    QCoro::Task<void> loadRecentKeys();

    // ---- the player's live pieces ----
    // The player's channel panel: a DRM channel gives the drm notice, any
    // other plays in place.
    QCoro::Task<void> playInPlayer(Channel channel);
    // Adds the channel to the favorites or takes it out, then the notice;
    // while a live channel of this playlist plays (not a replay), the
    // player's hooks are renewed. A failing toggle changes and shows nothing.
    QCoro::Task<void> toggleFavorite(Channel channel);
    // The number of the first channel with the key, all channels first.
    std::optional<qint64> channelNumberFor(const QString &key) const;
    // The first channel with the key, all channels first.
    std::optional<Channel> findChannel(const QString &key) const;
    // The item key of what the player plays: its current request, else the
    // channel this controller started.
    std::optional<QString> playingItemKey() const;
    std::shared_ptr<NowNextLoader> nowNextLoader() const { return s_.nowNext; }
    UtcTime now() const { return s_.now(); }
    bool clock24h() const { return !s_.clock24h || s_.clock24h(); }
    KeyTimerFactory timers() const { return s_.timers; }
    // Leaves the full-screen player, playback going on, and opens the
    // channel's programme screen for today.
    QCoro::Task<void> openChannelGuideFromPlayer(ItemKey key);

    // ---- numbers, zapping, last channel ----
    ChannelNumberEntry *numberEntry();
    void onScreenDigit(int digit);
    void onDigit(int digit);
    void commitNumber(int number);
    // The first channel of the visible list with that number, else of all
    // channels; none (after a toast) when there is none or it has DRM.
    std::optional<Channel> zapToNumber(int number);
    QCoro::Task<void> zapFromScreen(int number);
    QCoro::Task<void> zapInPlayer(int number);
    QCoro::Task<void> stepChannel(int step);
    std::optional<QString> previousChannelKey() const;
    QCoro::Task<void> playLastChannel();
    void moveListFocus(int step);
    // A key that no control on the live screen took: digits and channel
    // steps; nothing while a text field has the focus. True when used.
    bool handleZapKey(const KeyInput &input, bool typing);
    Q_INVOKABLE bool handleZapKey(int key, bool isAutoRepeat, torvel::KeyDispatcher *keys);

    // ---- toasts ----
    const QList<LiveToast> &toasts() const { return toasts_; }
    QVariantList toastList() const;
    void showToast(LiveToastKind kind, std::optional<int> number = std::nullopt);

    // ---- the window of rows read together ----
    void prefetchGuideWindow(bool force = true);

    // The visible list as the screen's list model, made on first use.
    LiveChannelModel *channelModel();
    WatchListModelBase *channelModelBase();
    // Moves on with every new visible list.
    quint64 channelsVersion() const { return channelsVersion_; }

signals:
    // After each change of the state.
    void changed();
    // The visible list was replaced.
    void channelsChanged();
    // The now/next, the cache or the guide icons of the window changed.
    void windowDataChanged();
    // The favorite keys or the locked categories changed.
    void marksChanged();
    void toastsChanged();
    // Disposed: nothing follows.
    void closed();

private:
    enum Slot {
        excludedSlot,
        allSlot,
        categorySlot,
        categoriesSlot,
        favoritesSlot,
        recentSlot,
        windowSlot,
        iconsSlot,
        filterSlot,
        slotCount
    };
    template <typename T>
    void startWatch(Slot slot, QCoro::AsyncGenerator<T> stream, void (LiveTvController::*apply)(const T &));
    template <typename T>
    QCoro::Task<void> follow(Slot slot, unsigned long long generation, QCoro::AsyncGenerator<T> stream,
                             void (LiveTvController::*apply)(const T &));

    // What a watch delivers is applied only after follow() found the scope
    // alive and the watch current; a flow's answer likewise (the idiom in
    // docs/UI.md).
    void onExcludedIds(const CategoryIdSet &ids);
    void onAllChannels(const ChannelTablePtr &table);
    void onCategoryChannels(const ChannelTablePtr &table);
    void onCategories(const std::vector<Category> &list);
    void onFavoriteKeys(const QSet<QString> &keys);
    void onRecentEntries(const std::vector<HistoryEntry> &list);
    void onWindowNowNext(const QHash<QString, NowNext> &map);
    void onGuideIcons(const QHash<QString, QString> &map);
    void onLoaderChange();
    void onPlayerSnapshot();
    void onError();

    void watchSelection();
    void applyFilter(bool markReady, bool keepShownOrder = false);
    QCoro::Task<void> filterOnPool(unsigned long long generation, LiveListInput input, bool markReady);
    void landFilter(unsigned long long generation, LiveChannels list, bool markReady);
    void setChannels(LiveChannels list);
    void recomputeLocked();
    void checkReady();
    // The selected channel gone from the playlist's channels moves the
    // selection to the visible list's first row (none when it is empty).
    void moveGoneSelection();
    void reselectPending();
    void trackPlayingChannel();
    QCoro::Task<void> loadIcons(unsigned long long generation, QStringList keys);
    void applyRecentKeys(const std::vector<HistoryEntry> &rows);
    // `result` is none when the player threw.
    void applyOpen(const Channel &channel, const std::optional<Channel> &saved, std::optional<OpenResult> result);
    void applyFavorite(bool favorite);
    QCoro::Task<void> stepVia(ScreenScope::Token alive, int step);
    QCoro::Task<void> digitVia(ScreenScope::Token alive, int digit);
    QCoro::Task<void> lastChannelVia(ScreenScope::Token alive);
    void removeToast(int id);
    void notify();
    int rowOf(const QString &key) const;

    const qint64 playlistId_;
    LiveTvServices s_;
    std::shared_ptr<LiveListFocus> listFocus_;
    CompleterPtr ready_ = makeCompleter();
    CategorySelector selector_;
    CatalogSort sort_;
    LiveStatus status_ = LiveStatus::loading;
    LiveChannels channels_;
    LiveChannels allChannels_;
    std::vector<Category> categories_;
    std::vector<HistoryEntry> recentEntries_;
    QSet<QString> favoriteKeys_;
    CategoryIdSet excluded_;
    QSet<QString> lockedExtIds_;
    QHash<QString, NowNext> windowNowNext_;
    mutable std::optional<QHash<QString, NowNext>> mergedNowNext_;
    NowNextCache cache_;
    QHash<QString, QString> guideIcons_;
    std::optional<Channel> selected_;
    std::optional<Channel> playing_;
    int opening_ = 0;
    std::optional<ItemKey> pendingKey_;
    std::optional<QStringList> windowKeys_;
    int windowStart_ = 0;
    bool started_ = false;
    bool excludedLoaded_ = false;
    bool categoriesLoaded_ = false;
    bool channelsLoaded_ = false;
    bool allLoaded_ = false;
    bool playerScreenWasOpen_ = false;
    bool recentWatching_ = false;
    quint64 channelsVersion_ = 0;

    std::unique_ptr<ChannelNumberEntry> numberEntry_;
    // Every time shown is built again when the clock's form changes.
    std::shared_ptr<void> clockWatch_;
    enum class CommitAction { none, screen, player } commitAction_ = CommitAction::none;
    QList<LiveToast> toasts_;
    std::vector<std::pair<int, std::unique_ptr<KeyTimer>>> toastTimers_;
    std::vector<std::unique_ptr<KeyTimer>> spentTimers_;
    int toastCount_ = 0;

    LiveChannelModel *channelModel_ = nullptr;
    HookViewBuilder nowNextBuilder_;
    HookViewBuilder actionsBuilder_;
    HookViewBuilder panelBuilder_;
    HookViewBuilder overlayBuilder_;
    QMetaObject::Connection loaderConnection_;
    QMetaObject::Connection playerConnection_;
    ScreenScope scope_;
};

// The live controller as seen from something kept beyond its screen (a
// piece of the player page, a hook): it reaches the controller only while
// the controller's scope lives, so disposing the controller cuts it off at
// once.
class LiveControllerRef {
public:
    explicit LiveControllerRef(LiveTvController *controller)
        : controller_(controller), alive_(controller ? std::optional(controller->lifeToken()) : std::nullopt)
    {}
    LiveTvController *get() const { return alive_ && alive_->alive() ? controller_ : nullptr; }
    LiveTvController *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    LiveTvController *controller_;
    std::optional<ScreenScope::Token> alive_;
};

} // namespace torvel
