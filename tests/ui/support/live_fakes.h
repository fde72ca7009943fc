/*
 * Lets a test decide when and with what the live TV controller's dependencies answer. A watch
 * opened on a fake adds a FedStream to its FedStreams; push() queues a value and completes the
 * wake that the fedStream coroutine waits on. The player fake answers opens at once or holds them
 * until answer(). LiveRig wires the fakes into a controller, and load() feeds it the first lists.
 * A stream can be fed through last() only after the controller has opened it, and settle() has to
 * run after a push before its effect can be checked.
 */
#pragma once
// A catalog, a player, a guide window and a channel list of the tests' own
// for the live TV controller: every stream is fed by hand, every open is
// answered by hand (or at once), every focus request is recorded.

#include "data/repo_unavailable.h"
#include "frame/async/async_completer.h"
#include "ui/live/live_tv_controller.h"
#include "ui/support/manual_key_timers.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <deque>
#include <memory>
#include <vector>

namespace torvel::test {

// One watch stream fed by the test; a failure ends it.
template <typename T>
struct FedStream {
    std::deque<T> values;
    // Not cleared once set, so the stream does not recover; a new watch gets a stream of its own.
    bool failing = false;
    // Made up front so that push() and fail() work before the coroutine has started to wait.
    CompleterPtr wake = makeCompleter();
    void push(T value)
    {
        // Queued before waking, so a resumed coroutine finds the value.
        values.push_back(std::move(value));
        wake->complete();
    }
    void fail()
    {
        failing = true;
        wake->complete();
    }
};

// The shared pointer is held by value in the coroutine, which keeps the stream alive for as long
// as the generator exists.
template <typename T>
QCoro::AsyncGenerator<T> fedStream(std::shared_ptr<FedStream<T>> s)
{
    for (;;) {
        // The condition is checked again after each wake, and values already queued are delivered
        // without waiting: two pushes in a row may wake once but yield twice.
        while (s->values.empty() && !s->failing) {
            // A completed completer cannot be waited on again, so each wait gets a new one. It is
            // made only when nothing is queued, so no push is missed.
            s->wake = makeCompleter();
            const CompleterPtr wake = s->wake;
            const auto woke = co_await awaitCompleter(wake);
            (void)woke;
        }
        // Failure comes before queued values: after push(a) and fail() with no run in between, a
        // is not delivered.
        if (s->failing)
            throw RepoUnavailable(RepoErrorKind::network);
        // Taken out of the queue before the yield, so pushes made while the consumer works on it
        // do not touch it.
        T next = std::move(s->values.front());
        s->values.pop_front();
        co_yield std::move(next);
    }
}

// Every stream opened for one kind of watch, the newest last.
template <typename T>
struct FedStreams {
    std::vector<std::shared_ptr<FedStream<T>>> opened;
    QCoro::AsyncGenerator<T> open()
    {
        // Recorded when the watch is asked for, even if the consumer has not begun to read.
        opened.push_back(std::make_shared<FedStream<T>>());
        return fedStream(opened.back());
    }
    // At least one watch must have been opened. After a second watch this is the new stream, and
    // the older one is reached through opened.
    FedStream<T> &last() { return *opened.back(); }
    // Counts watches ever opened, including ended ones, so a rise shows that the controller
    // watched again.
    int count() const { return int(opened.size()); }
};

class FakeLiveData : public LiveTvData {
public:
    FedStreams<CategoryIdSet> excluded;
    FedStreams<std::vector<Category>> categories;
    FedStreams<QSet<QString>> favorites;
    FedStreams<std::vector<Channel>> allChannels;      // queries without a category
    FedStreams<std::vector<Channel>> categoryChannels; // queries of one category
    // Runs parallel to categoryChannels.opened: entry i is the query that opened stream i.
    std::vector<ChannelListQuery> categoryQueries;
    FedStreams<std::vector<HistoryEntry>> recent;
    std::vector<HistoryEntry> recentRows;
    bool unlockAnswer = false;
    std::vector<qint64> unlockAsks;

    QCoro::AsyncGenerator<CategoryIdSet> watchExcludedCategoryIds(qint64) override { return excluded.open(); }
    QCoro::AsyncGenerator<std::vector<Category>> watchCategories(qint64) override { return categories.open(); }
    QCoro::AsyncGenerator<QSet<QString>> watchLiveFavoriteKeys(qint64) override { return favorites.open(); }
    QCoro::AsyncGenerator<ChannelTablePtr> watchChannels(ChannelListQuery query) override
    {
        if (!query.categoryId)
            return tablesOf(allChannels.open());
        categoryQueries.push_back(query);
        return tablesOf(categoryChannels.open());
    }
    // Each fed list as the table the catalog delivers.
    static QCoro::AsyncGenerator<ChannelTablePtr> tablesOf(QCoro::AsyncGenerator<std::vector<Channel>> lists)
    {
        // Iterated by hand because each step of the inner generator has to be awaited. An
        // exception from the fed stream passes through to the consumer.
        auto it = co_await lists.begin();
        while (it != lists.end()) {
            co_yield ChannelTable::of(*it);
            co_await ++it;
        }
    }
    // Paged lists: none unless the test makes them (over a real catalog).
    std::function<std::unique_ptr<ChannelPages>(const ChannelListQuery &)> pages;
    std::unique_ptr<ChannelPages> channelPages(const ChannelListQuery &query) override
    {
        return pages ? pages(query) : nullptr;
    }
    QCoro::AsyncGenerator<std::vector<HistoryEntry>> watchRecentLiveHistory(qint64) override { return recent.open(); }
    QCoro::Task<std::vector<HistoryEntry>> recentChannels(qint64) override
    {
        // The single read answers from recentRows, separate from the watch stream recent; a test
        // that needs both to agree sets both.
        const std::vector<HistoryEntry> rows = recentRows;
        co_return rows;
    }
    // The favorite toggles asked for; a failing toggle throws.
    std::vector<QString> toggles;
    bool toggleFails = false;
    QCoro::Task<bool> toggleFavorite(qint64, Channel channel) override
    {
        const QString key = channel->key.text();
        // Noted before the failure check, so failed toggles are listed too, while favoriteSet
        // stays unchanged for them.
        toggles.push_back(key);
        if (toggleFails)
            throw RepoUnavailable(RepoErrorKind::network);
        const bool now = !favoriteSet.contains(key);
        if (now)
            favoriteSet.insert(key);
        else
            favoriteSet.remove(key);
        // The new state: toggling the same key twice gives true, then false. Nothing is pushed to
        // favorites, so a test that wants the watch to follow pushes the new set itself.
        co_return now;
    }
    QSet<QString> favoriteSet;
    QCoro::Task<bool> ensureCategoryUnlocked(LockableCategory category) override
    {
        // Asks are recorded whatever the answer, which is a refusal unless the test sets
        // unlockAnswer.
        unlockAsks.push_back(category.categoryId);
        const bool answer = unlockAnswer;
        co_return answer;
    }
};

class FakeLivePlayer : public LivePlayer {
public:
    struct Open {
        PlayRequestPtr request;
        PlayerPresentation presentation;
        CompleterPtr answer;
    };
    std::vector<Open> opens;
    // The answer of every open; none holds each open until answer().
    std::optional<OpenResult> autoAnswer = OpenResult::opened;
    // The request last accepted. An open still waiting for its answer leaves the former one here.
    PlayRequestPtr current;
    // Not changed by open(); a test that needs the player screen shown calls setScreenOpen().
    bool screen = false;

    QCoro::Task<OpenResult> open(PlayRequestPtr request, PlayerPresentation presentation) override
    {
        opens.push_back({request, presentation, makeCompleter()});
        OpenResult result = autoAnswer.value_or(OpenResult::opened);
        if (!autoAnswer) {
            // The pointer is copied because another open during the wait may reallocate opens and
            // leave a reference into it dangling.
            const CompleterPtr answer = opens.back().answer;
            const auto value = co_await awaitCompleter(answer);
            result = OpenResult(value->toInt());
        }
        // Results other than refusedDrm make the request current, in order of answering: with two
        // held opens, answer(1) and then answer(0) leaves request 0 current.
        if (result != OpenResult::refusedDrm)
            current = request;
        co_return result;
    }
    PlayRequestPtr currentRequest() const override { return current; }
    bool screenOpen() const override { return screen; }
    // Every replacement's hooks, in order.
    std::vector<PlaybackHooks> replacedHooks;
    int leaves = 0;
    void replaceHooks(PlaybackHooks hooks) override
    {
        // With nothing playing the call is ignored and not recorded either.
        if (!current)
            return;
        replacedHooks.push_back(hooks);
        // A new request around the same media, so its pointer differs from the one that was
        // opened.
        current = makePlayRequest(current->media, std::move(hooks));
        emit snapshotChanged();
    }
    QCoro::Task<void> leavePlayerScreen() override
    {
        ++leaves;
        screen = false;
        // Emitted after screen is updated, so a listener that asks screenOpen() sees the new
        // state. The current request is kept.
        emit snapshotChanged();
        co_return;
    }

    // A plain field: setting it emits nothing, so a test that needs the controller to notice emits
    // snapshotChanged itself.
    PlayerState playerState = PlayerState::idle;
    PlayerState state() const override { return playerState; }
    int playerRouteOpens = 0;
    QCoro::Task<void> openPlayerRoute() override
    {
        ++playerRouteOpens;
        co_return;
    }

    // Has an effect only on an open held with autoAnswer empty. The result travels as an int and
    // is cast back in open(); an index that was never opened throws.
    void answer(size_t i, OpenResult result) { opens.at(i).answer->complete(int(result)); }
    void setScreenOpen(bool open)
    {
        screen = open;
        emit snapshotChanged();
    }
    QString openedKey(size_t i) const { return opens.at(i).request->media->itemKey.text(); }
};

class FakeWindowSource : public NowNextWindowSource {
public:
    // Entry i holds the keys of the watch behind windows.opened[i].
    std::vector<QStringList> watched;
    FedStreams<QHash<QString, NowNext>> windows;
    int iconLoads = 0;

    QCoro::AsyncGenerator<QHash<QString, NowNext>> watchWindow(qint64, QStringList keys) override
    {
        watched.push_back(keys);
        return windows.open();
    }
    QCoro::Task<QHash<QString, QString>> loadGuideIcons(qint64, QStringList) override
    {
        ++iconLoads;
        co_return QHash<QString, QString>();
    }
};

// Reads are counted; each gives a programme on air titled by the channel.
class FakeNowNextSource : public NowNextSource {
public:
    QList<QString> reads;
    UtcTime start = UtcTime(std::chrono::hours(24 * 20000));

    QCoro::Task<NowNextResult> read(qint64, Channel channel) override
    {
        reads.append(channel->key.text());
        // Lasts one hour from start, which surrounds LiveRig's initial now, so the programme is on
        // air; there is no next one.
        const Programme p({.startUtc = start, .stopUtc = start + std::chrono::hours(1), .title = channel->name});
        co_return NowNextResult{FocusedEpgStatus::ready, NowNext{p, std::nullopt}, EpgOrigin::xmltv};
    }
};

class FakeListFocus : public LiveListFocus {
public:
    bool built = true;
    int focused = 0;
    std::vector<int> focusedRows;
    bool isBuilt() const override { return built; }
    void focusRow(int row) override
    {
        // Recorded even while built is false, although focusedRow() then reports 0.
        focused = row;
        focusedRows.push_back(row);
    }
    int focusedRow() const override { return built ? focused : 0; }
};

// The key x:i is what liveHistory(i) refers to, and playlist 7 is the one LiveRig's controller is
// made for. A null name becomes "Channel i", while an empty but non-null name is kept.
inline Channel liveChannel(int i, std::optional<qint64> number = std::nullopt, bool drm = false,
                           QString name = QString(), QStringList categories = {})
{
    return Channel({.playlistId = 7,
                    .key = parseItemKey(QStringLiteral("x:%1").arg(i)),
                    .number = number,
                    .name = name.isNull() ? QStringLiteral("Channel %1").arg(i) : name,
                    .url = QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(i),
                    .categoryExtIds = categories,
                    .drm = drm});
}

inline QList<Channel> liveChannels(int count)
{
    QList<Channel> out;
    // Keys count from 0 and numbers from 1: liveChannels(3) gives x:0 to x:2 with numbers 1 to 3.
    for (int i = 0; i < count; ++i)
        out.append(liveChannel(i, i + 1));
    return out;
}

inline std::vector<Channel> rowsOf(const QList<Channel> &list) { return {list.begin(), list.end()}; }

// Two overloads, so that keysOf() accepts lists of either channel type.
inline QString keyTextOf(const Channel &c) { return c->key.text(); }
inline QString keyTextOf(const LiveChannel &c) { return c.keyText(); }

template <typename List>
QStringList keysOf(const List &list)
{
    QStringList out;
    for (const auto &c : list)
        out.append(keyTextOf(c));
    return out;
}

inline HistoryEntry liveHistory(int channel)
{
    HistoryEntry e;
    e.playlistId = 7;
    e.type = MediaKind::live;
    e.itemKey = QStringLiteral("x:%1").arg(channel);
    return e;
}

inline std::vector<HistoryEntry> liveHistory(std::initializer_list<int> channels)
{
    std::vector<HistoryEntry> out;
    for (int c : channels)
        out.push_back(liveHistory(c));
    return out;
}

// The name repeats extId, the text that liveChannel() takes in its categories; id is the separate
// numeric key recorded in unlockAsks.
inline Category liveCategory(qint64 id, const QString &extId)
{
    return Category({.id = id, .playlistId = 7, .section = Section::live, .extId = extId, .name = extId});
}

// Lets queued resumptions and pool work run.
inline void settle()
{
    // Pool work can queue events and events can start pool work, so the two alternate for four
    // rounds; a longer chain needs another call. waitForDone() blocks this thread, so a pool task
    // must not wait for this thread's event loop.
    for (int round = 0; round < 4; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
}

// A controller over the fakes, playlist 7, on a hand-moved clock.
struct LiveRig {
    // Declared before the loader, whose initializer already takes timers from it; members are
    // built in this order and destroyed in reverse.
    ManualKeyTimers clock;
    std::shared_ptr<FakeLiveData> data = std::make_shared<FakeLiveData>();
    std::shared_ptr<FakeLivePlayer> player = std::make_shared<FakeLivePlayer>();
    std::shared_ptr<FakeNowNextSource> epg = std::make_shared<FakeNowNextSource>();
    std::shared_ptr<NowNextLoader> loader = std::make_shared<NowNextLoader>(epg, clock.factory());
    std::shared_ptr<FakeWindowSource> window = std::make_shared<FakeWindowSource>();
    std::shared_ptr<LiveTvMemory> memory = std::make_shared<LiveTvMemory>();
    std::shared_ptr<FakeListFocus> focus = std::make_shared<FakeListFocus>();
    // Half an hour after the start of FakeNowNextSource's programme. The controller reads it
    // through a lambda, so a test moves the time by assigning here.
    UtcTime now = UtcTime(std::chrono::hours(24 * 20000) + std::chrono::minutes(30));
    std::unique_ptr<LiveTvController> c;
    int notifications = 0;

    void make()
    {
        c = std::make_unique<LiveTvController>(7, LiveTvServices{.data = data,
                                                                 .player = player,
                                                                 .nowNext = loader,
                                                                 .window = window,
                                                                 .memory = memory,
                                                                 .timers = clock.factory(),
                                                                 .now = [this] { return now; }});
        c->setListFocus(focus);
        // Connected before start(), so changes announced during the start are counted as well.
        QObject::connect(c.get(), &LiveTvController::changed, [this] { ++notifications; });
        c->start();
    }
    // Starts with these channels, categories and exclusions, no favorites.
    void load(const QList<Channel> &all, std::vector<Category> categories = {}, CategoryIdSet excluded = {})
    {
        // A test may call make() itself first, for example to change a fake or look at the state
        // before any list arrives.
        if (!c)
            make();
        // Relies on start() having opened these three watches already, since last() needs an
        // opened stream.
        data->excluded.last().push(excluded);
        data->categories.last().push(std::move(categories));
        data->favorites.last().push({});
        // Lets the controller take the three lists before last() picks the channel stream, so that
        // a watch opened in response to them is the one fed.
        settle();
        data->allChannels.last().push(rowsOf(all));
        settle();
    }
    ~LiveRig()
    {
        // Disposed first and then settled, so coroutines still queued finish while the fakes
        // exist; the members are destroyed after this body.
        if (c)
            c->dispose();
        settle();
    }
};

} // namespace torvel::test
