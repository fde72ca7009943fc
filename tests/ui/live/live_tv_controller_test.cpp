// The live TV controller over a catalog, a player and a guide window of the
// tests' own, on a hand-moved clock.

#include "ui/live/live_tv_controller.h"

#include "frame/log.h"
#include "ui/support/live_fakes.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::keysOf;
using test::liveChannel;
using test::liveChannels;
using test::liveHistory;
using test::rowsOf;
using test::settle;
using V = CategorySelector::Variant;

// The rig is a base class, so its controller, fakes and clock are used by their bare names; tests
// that need a fresh controller per case, or a second one, make a LiveRig of their own.
struct LiveTvControllerTest : ::testing::Test, test::LiveRig {
    QStringList shown() const { return keysOf(c->channels()); }
    // Starts an open, lets it finish and returns its answer. The coroutine writes through a
    // pointer to a local, so the player must answer before settle() returns; tests that hold the
    // answer back start their own coroutine instead. The starting value refusedDrm is also what a
    // call that never finished would return.
    OpenResult play(const Channel &channel, PlayerPresentation presentation = PlayerPresentation::preview)
    {
        OpenResult result = OpenResult::refusedDrm;
        // The lambda captures nothing and takes what it needs as parameters: those are copied into
        // the coroutine frame, while captures would die with the temporary lambda at the end of
        // this statement if the coroutine were still suspended.
        [](LiveTvController *c, Channel ch, PlayerPresentation p, OpenResult *out) -> QCoro::Task<void> {
            const OpenResult r = co_await c->playChannel(ch, p);
            *out = r;
        }(c.get(), channel, presentation, &result);
        settle();
        return result;
    }
};

TEST_F(LiveTvControllerTest, StartsLoadingAndIsReadyOnceExclusionsCategoriesAndTheListAreIn)
{
    make();
    EXPECT_EQ(c->status(), LiveTvController::LiveStatus::loading);
    // Exclusions and favorites go in and settle before the channel rows are pushed. status() turns
    // ready with the list, while isReady() also waits for the categories.
    data->excluded.last().push({});
    data->favorites.last().push({});
    settle();
    data->allChannels.last().push(rowsOf(liveChannels(3)));
    settle();
    EXPECT_EQ(c->status(), LiveTvController::LiveStatus::ready);
    EXPECT_FALSE(c->isReady()); // the categories are still missing
    data->categories.last().push({});
    settle();
    EXPECT_TRUE(c->isReady());
    EXPECT_EQ(shown(), (QStringList{"x:0", "x:1", "x:2"}));
}

TEST_F(LiveTvControllerTest, ExclusionSets)
{
    // Channel 1 is in category "b" (id 2).
    const QList<Channel> all = {liveChannel(0, 1, false, "A", {"a"}), liveChannel(1, 2, false, "B", {"b"})};
    const QList<Channel> withoutB = {all[0]};
    // Channel 0 is in category 1 ("a") and channel 1 in category 2 ("b"), with nothing excluded at
    // first, so excluding id 2 later takes away x:1 alone.
    load(all, {test::liveCategory(1, "a"), test::liveCategory(2, "b")}, {});
    ASSERT_EQ(shown(), (QStringList{"x:0", "x:1"}));
    ASSERT_TRUE(c->isReady());

    // The same set again: no reload, no notification.
    const int reads = data->allChannels.count();
    const int seen = notifications;
    // An equal set must not cost a read or a repaint, so both counters are compared with their
    // values from before the push.
    data->excluded.last().push({});
    settle();
    EXPECT_EQ(data->allChannels.count(), reads);
    EXPECT_EQ(notifications, seen);

    // The set grows: both lists empty at once, before the new list comes.
    data->excluded.last().push({2});
    // With a larger set the old rows may include channels that are now locked, so they must go
    // before the replacement is read. The locked id 2 is reported as "b", its ext id.
    settle();
    EXPECT_TRUE(c->channels().isEmpty());
    EXPECT_TRUE(c->allChannels().isEmpty());
    EXPECT_EQ(c->status(), LiveTvController::LiveStatus::ready); // ready had completed: no loading flash
    EXPECT_EQ(c->lockedCategoryExtIds(), QSet<QString>{"b"});
    // One more read and no more: the changed set opens a single new watch, and last() is now that
    // one.
    ASSERT_EQ(data->allChannels.count(), reads + 1);
    data->allChannels.last().push(rowsOf(withoutB));
    settle();
    EXPECT_EQ(shown(), QStringList{"x:0"});

    // The set shrinks: the old list stays until the new one arrives.
    data->excluded.last().push({});
    // With a smaller set the old rows merely show too little, so they can stay on screen until x:1
    // comes back. The locked ids, in contrast, are updated at once.
    settle();
    EXPECT_EQ(shown(), QStringList{"x:0"});
    EXPECT_EQ(keysOf(c->allChannels()), QStringList{"x:0"});
    EXPECT_TRUE(c->lockedCategoryExtIds().isEmpty());
    data->allChannels.last().push(rowsOf(all));
    settle();
    EXPECT_EQ(shown(), (QStringList{"x:0", "x:1"}));
}

TEST_F(LiveTvControllerTest, SortsOfTheVisibleList)
{
    // The numbers are none, 30, 10, none, 10. Sorted by number, x:2 and x:4 tie on 10 and keep
    // their provider order, x:1 follows with 30, and x:0 and x:3 come last. By rating the provider
    // order is expected.
    const QList<Channel> all = {liveChannel(0, std::nullopt, false, "delta"), liveChannel(1, 30, false, "alpha"),
                                liveChannel(2, 10, false, "charlie"), liveChannel(3, std::nullopt, false, "bravo"),
                                liveChannel(4, 10, false, "echo")};
    struct Case {
        V variant;
        CatalogSort sort;
        QStringList expected;
    } cases[] = {
        {V::all, CatalogSort::defaultOrder, {"x:0", "x:1", "x:2", "x:3", "x:4"}},
        // By number, unnumbered last, ties in provider order.
        {V::all, CatalogSort::number, {"x:2", "x:4", "x:1", "x:0", "x:3"}},
        {V::all, CatalogSort::az, {"x:1", "x:3", "x:2", "x:0", "x:4"}},
        {V::all, CatalogSort::rating, {"x:0", "x:1", "x:2", "x:3", "x:4"}},
        {V::favorites, CatalogSort::number, {"x:4", "x:1", "x:0", "x:3"}},
        {V::favorites, CatalogSort::defaultOrder, {"x:0", "x:1", "x:3", "x:4"}},
        {V::favorites, CatalogSort::az, {"x:1", "x:3", "x:0", "x:4"}},
    };
    load(all);
    // x:2 is left out, so the favorites cases expect the same orders as the full list with that
    // one row missing.
    data->favorites.last().push({"x:0", "x:1", "x:3", "x:4"});
    settle();
    // The cases share one controller, so each one also checks the switch from the category and
    // sort before it. The loop ends on favorites by name, which the removal below relies on.
    for (const Case &k : cases) {
        c->setCategory(k.variant == V::all ? CategorySelector::all() : CategorySelector::favorites());
        c->setSort(k.sort);
        settle();
        EXPECT_EQ(shown(), k.expected) << enumText(k.sort).toStdString();
        // The sort is also written to the memory, from which a later controller starts.
        EXPECT_EQ(memory->sort, k.sort);
    }
    // A favorite removed leaves the list.
    data->favorites.last().push({"x:1"});
    settle();
    EXPECT_EQ(shown(), QStringList{"x:1"});
}

TEST_F(LiveTvControllerTest, RecentKeepsItsRowsStillWhileOpen)
{
    load(liveChannels(30));
    // Choosing Recent opens the history watch; until then data->recent has none, hence the count
    // of 1.
    c->setCategory(CategorySelector::recent());
    ASSERT_EQ(data->recent.count(), 1);
    data->recent.last().push(liveHistory({3, 1, 99, 2})); // 99 has no channel
    settle();
    EXPECT_EQ(shown(), (QStringList{"x:3", "x:1", "x:2"}));

    // Channel 2 played again and channel 5 for the first time: 2 stays where
    // it was, 5 comes last.
    data->recent.last().push(liveHistory({5, 2, 3, 1}));
    // The rows on screen are 3, 1, 2 and the new history is 5, 2, 3, 1. The known rows keep their
    // places and the newcomer 5 is appended, so a row does not jump away under the viewer's focus.
    settle();
    EXPECT_EQ(shown(), (QStringList{"x:3", "x:1", "x:2", "x:5"}));
    // A row that fell out of the 20 newest goes.
    data->recent.last().push(liveHistory({5, 2, 3}));
    // Channel 1 is missing from the new history, so its row goes and the others close up without
    // being sorted again.
    settle();
    EXPECT_EQ(shown(), (QStringList{"x:3", "x:2", "x:5"}));

    // Opened again, the list is in history order.
    c->setCategory(CategorySelector::all());
    // Leaving Recent drops the held order. Without that, the second visit would start from 3, 2, 5
    // and not from the history order 5, 2, 3.
    EXPECT_TRUE(c->recentEntries().empty());
    c->setCategory(CategorySelector::recent());
    ASSERT_EQ(data->recent.count(), 2);
    data->recent.last().push(liveHistory({5, 2, 3}));
    settle();
    EXPECT_EQ(shown(), (QStringList{"x:5", "x:2", "x:3"}));
}

TEST_F(LiveTvControllerTest, ACategoryIsQueriedWithItsSort)
{
    // Set before load(), because the controller takes its first category and sort from the memory.
    memory->selector = CategorySelector::category(4);
    memory->sort = CatalogSort::az;
    load(liveChannels(5), {test::liveCategory(4, "news")});
    EXPECT_FALSE(c->isReady()); // the category's list has not come
    ASSERT_EQ(data->categoryQueries.size(), 1u);
    EXPECT_EQ(data->categoryQueries[0].categoryId, 4);
    EXPECT_EQ(data->categoryQueries[0].sort, CatalogSort::az);
    data->categoryChannels.last().push({liveChannel(2), liveChannel(4)});
    settle();
    EXPECT_TRUE(c->isReady());
    EXPECT_EQ(shown(), (QStringList{"x:2", "x:4"}));

    // A new sort asks again; a late list of the old query never lands.
    c->setSort(CatalogSort::number);
    ASSERT_EQ(data->categoryQueries.size(), 2u);
    // opened[0] is the watch of the first query, replaced when the sort changed. Its x:0 must be
    // ignored, and the old rows stay since the second query has not answered.
    data->categoryChannels.opened[0]->push({liveChannel(0)});
    settle();
    EXPECT_EQ(shown(), (QStringList{"x:2", "x:4"}));
}

TEST_F(LiveTvControllerTest, SelectingAKeyOfAnotherCategorySwitchesToAllAndFocusesItOnceBuilt)
{
    memory->selector = CategorySelector::category(4);
    load(liveChannels(10), {test::liveCategory(4, "news")});
    data->categoryChannels.last().push({liveChannel(1), liveChannel(2)});
    settle();

    // The category shows x:1 and x:2, so x:2 is row 1: the focus works with rows of the visible
    // list, not with provider positions.
    c->selectChannel(parseItemKey("x:2")); // in the visible list
    EXPECT_EQ(c->selectedKey(), "x:2");
    EXPECT_EQ(focus->focusedRows, std::vector<int>{1});

    // An unknown key must not cause the switch to All, so category, selection and focus stay as
    // they were.
    c->selectChannel(parseItemKey("x:404")); // no such channel: nothing
    EXPECT_EQ(c->selector(), CategorySelector::category(4));
    EXPECT_EQ(c->selectedKey(), "x:2");

    // x:7 exists but is not in the category. The controller switches to All, and row 7 can be
    // focused once that list is built, hence the settle(). The new category is remembered and the
    // now/next loader follows the selection.
    c->selectChannel(parseItemKey("x:7"));
    settle();
    EXPECT_EQ(c->selector(), CategorySelector::all());
    EXPECT_EQ(memory->selector, CategorySelector::all());
    EXPECT_EQ(c->selectedKey(), "x:7");
    EXPECT_EQ(focus->focusedRows, (std::vector<int>{1, 7}));
    EXPECT_EQ(loader->value().channelKey, QString("x:7"));
}

TEST_F(LiveTvControllerTest, PlayingAChannel)
{
    QList<Channel> all = liveChannels(4);
    all[2] = liveChannel(2, 3, true); // DRM
    load(all);
    // playing, selected and recent are the state after the case, not the change it makes.
    struct Case {
        int channel;
        std::optional<OpenResult> answer; // none: refused by the controller
        OpenResult expected;
        QString playing;
        QString selected;
        QStringList recent;
    } cases[] = {
        {0, OpenResult::opened, OpenResult::opened, "x:0", "x:0", {"x:0"}},
        {1, OpenResult::alreadyPlaying, OpenResult::alreadyPlaying, "x:1", "x:1", {"x:1", "x:0"}},
        // DRM: refused here, nothing changes, nothing reaches the player.
        {2, std::nullopt, OpenResult::refusedDrm, "x:1", "x:1", {"x:1", "x:0"}},
        // Refused by the player: the previous channel plays again, the
        // selection stays on the new one.
        {3, OpenResult::refusedDrm, OpenResult::refusedDrm, "x:1", "x:3", {"x:1", "x:0"}},
        // Played again: first, and once.
        {0, OpenResult::opened, OpenResult::opened, "x:0", "x:0", {"x:0", "x:1"}},
    };
    // The cases run in order on one controller: "previous channel" and the recent keys come from
    // the cases before, so moving a row changes what the later ones expect.
    for (const Case &k : cases) {
        const size_t opensBefore = player->opens.size();
        // Without an answer the fake is set to opened, so a DRM channel that did reach the player
        // would show up in the result and in the open count.
        player->autoAnswer = k.answer.value_or(OpenResult::opened);
        EXPECT_EQ(play(all[k.channel]), k.expected) << k.channel;
        EXPECT_EQ(player->opens.size(), opensBefore + (k.answer ? 1 : 0)) << k.channel;
        EXPECT_EQ(c->playingKey(), k.playing) << k.channel;
        EXPECT_EQ(c->selectedKey(), k.selected) << k.channel;
        EXPECT_EQ(memory->recentKeys, k.recent) << k.channel;
        // The count of pending opens must return to zero after a refusal as well as after a
        // success.
        EXPECT_EQ(c->opening(), 0);
    }
    // The last case played channel 0, so its request is the one looked at here: a plain live
    // stream with no catch-up base.
    const PlayableMedia media = player->opens.back().request->media;
    EXPECT_EQ(media->url, all[0]->url);
    EXPECT_EQ(media->kind, MediaKind::live);
    EXPECT_FALSE(media->catchupBase.has_value());
    EXPECT_EQ(player->opens.back().presentation, PlayerPresentation::preview);
}

TEST_F(LiveTvControllerTest, AFailedOpenPassesItsErrorOnAndRestoresTheCount)
{
    class ThrowingPlayer : public test::FakeLivePlayer {
    public:
        QCoro::Task<OpenResult> open(PlayRequestPtr, PlayerPresentation) override
        {
            // The co_return below is not reached but makes this function a coroutine. The
            // exception is then kept in the task and thrown at the caller's co_await; without it,
            // the throw would leave the call to open() itself.
            throw std::runtime_error("engine gone");
            co_return OpenResult::opened;
        }
    };
    // Swapped in before load(), so the controller is built with the throwing player.
    player = std::make_shared<ThrowingPlayer>();
    load(liveChannels(2));
    bool threw = false;
    [](LiveTvController *c, Channel ch, bool *threw) -> QCoro::Task<void> {
        try {
            co_await c->playChannel(ch, PlayerPresentation::preview);
        } catch (const std::runtime_error &) {
            *threw = true;
        }
    }(c.get(), c->channels()[1], &threw);
    settle();
    EXPECT_TRUE(threw);
    // The count has to come down on the exception path too, or the controller would go on looking
    // busy.
    EXPECT_EQ(c->opening(), 0);
    EXPECT_EQ(c->playingKey(), "x:1"); // the failure leaves the channel
    EXPECT_TRUE(memory->recentKeys.isEmpty());
}

TEST_F(LiveTvControllerTest, DisposingDuringAnOpenLeavesTheMemoryUntouched)
{
    load(liveChannels(3));
    // The memory outlives the controller, so it is given a known key that a late answer must not
    // change.
    memory->recentKeys = {"x:2"};
    // With no automatic answer the open stays suspended until answer() is called, which leaves
    // room to dispose in between.
    player->autoAnswer.reset();
    std::optional<OpenResult> result;
    [](LiveTvController *c, Channel ch, std::optional<OpenResult> *out) -> QCoro::Task<void> {
        const OpenResult r = co_await c->playChannel(ch, PlayerPresentation::preview);
        *out = r;
    }(c.get(), c->channels()[0], &result);
    settle();
    ASSERT_EQ(player->opens.size(), 1u);
    EXPECT_EQ(c->opening(), 1);
    c->dispose();
    const int seen = notifications;
    // The caller still gets its result, since the coroutine runs to its end, but the controller
    // must neither record x:0 as recent nor notify its listeners.
    player->answer(0, OpenResult::opened);
    settle();
    EXPECT_EQ(result, OpenResult::opened);
    EXPECT_EQ(memory->recentKeys, QStringList{"x:2"});
    EXPECT_EQ(notifications, seen);
    // Once disposed, nothing opens.
    EXPECT_EQ(play(liveChannel(1)), OpenResult::refusedDrm);
    // play() starts from refusedDrm too, so it is the unchanged open count that shows the player
    // was not asked.
    EXPECT_EQ(player->opens.size(), 1u);

    // A refusal that comes after the dispose restores nothing either.
    test::LiveRig refused;
    // A second rig, because the first controller is already disposed.
    refused.load(liveChannels(3));
    refused.player->autoAnswer.reset();
    std::optional<OpenResult> late;
    [](LiveTvController *c, Channel ch, std::optional<OpenResult> *out) -> QCoro::Task<void> {
        const OpenResult r = co_await c->playChannel(ch, PlayerPresentation::preview);
        *out = r;
    }(refused.c.get(), refused.c->channels()[1], &late);
    settle();
    refused.c->dispose();
    refused.player->answer(0, OpenResult::refusedDrm);
    settle();
    EXPECT_EQ(late, OpenResult::refusedDrm);
    // On a live controller a refusal puts the previous channel back, here none. The key still
    // being x:1 shows that this step is skipped after the dispose.
    EXPECT_EQ(refused.c->playingKey(), "x:1");
    EXPECT_TRUE(refused.memory->recentKeys.isEmpty());
}

TEST_F(LiveTvControllerTest, FollowingThePlayer)
{
    load(liveChannels(5));
    play(c->channels()[1]);
    // Zapped inside the full-screen player, then back on the list.
    player->setScreenOpen(true);
    // keep leaves the presentation as it is, as a zap inside the player should. The rows focused
    // so far are then cleared, so what is recorded next comes from closing the screen alone.
    play(c->channels()[3], PlayerPresentation::keep);
    focus->focusedRows.clear();
    player->setScreenOpen(false);
    EXPECT_EQ(focus->focusedRows, std::vector<int>{3});
    EXPECT_EQ(c->playingKey(), "x:3");

    // Media this controller did not start, of a row's key: that row only
    // when it is the same stream.
    player->current = makePlayRequest(playableMediaForChannel(c->channels()[2]));
    // The fake's request is changed directly, so the signal is what makes the controller look at
    // it again.
    emit player->snapshotChanged();
    EXPECT_EQ(c->playingKey(), "x:2");
    player->current = makePlayRequest(
        copyWith(playableMediaForChannel(c->channels()[4]), {.url = QStringLiteral("http://127.0.0.1:9/replay/4.ts")}));
    emit player->snapshotChanged();
    // The key is that of x:4 but the address is a replay's, so no row may be marked as playing.
    EXPECT_EQ(c->playingKey(), "");
}

TEST_F(LiveTvControllerTest, ARouteCategoryThatIsMissingOrStaysLockedFallsBackToAll)
{
    // asks counts the unlock questions. Category 9 is not among the loaded ones, so it falls back
    // to All without asking.
    struct Case {
        qint64 category;
        bool unlocked;
        V expected;
        size_t asks;
    } cases[] = {
        {9, true, V::all, 0},      // no such category
        {4, false, V::all, 1},     // locked, not unlocked
        {4, true, V::category, 1}, // unlocked
    };
    for (const Case &k : cases) {
        // A fresh rig for each case: the remembered category and the unlock answer are set before
        // load(), and an earlier fallback would have overwritten the category.
        test::LiveRig rig;
        rig.memory->selector = CategorySelector::category(k.category);
        rig.data->unlockAnswer = k.unlocked;
        rig.load(liveChannels(3), {test::liveCategory(4, "adult")});
        [](LiveTvController *c) -> QCoro::Task<void> { co_await c->checkCategoryLock(); }(rig.c.get());
        settle();
        EXPECT_EQ(rig.c->selector().variant(), k.expected) << k.category;
        EXPECT_EQ(rig.data->unlockAsks.size(), k.asks);
    }
}

TEST_F(LiveTvControllerTest, ARouteOpensTheChannelFullScreenOrShowsTheDrmNotice)
{
    QList<Channel> all = liveChannels(3);
    all[1] = liveChannel(1, 2, true);
    load(all);
    // Three routes in a row: x:1 is DRM, x:9 does not exist and x:2 can play. One open and one
    // toast in total mean that the unknown key passes silently.
    [](LiveTvController *c) -> QCoro::Task<void> { co_await c->openChannelByKey(parseItemKey("x:1")); }(c.get());
    [](LiveTvController *c) -> QCoro::Task<void> { co_await c->openChannelByKey(parseItemKey("x:9")); }(c.get());
    [](LiveTvController *c) -> QCoro::Task<void> { co_await c->openChannelByKey(parseItemKey("x:2")); }(c.get());
    settle();
    ASSERT_EQ(player->opens.size(), 1u);
    EXPECT_EQ(player->openedKey(0), "x:2");
    EXPECT_EQ(player->opens[0].presentation, PlayerPresentation::fullScreen);
    ASSERT_EQ(c->toasts().size(), 1);
    EXPECT_EQ(c->toasts()[0].kind, LiveToastKind::drm);
}

TEST_F(LiveTvControllerTest, AFailingWatchShowsTheErrorAndKeepsTheLists)
{
    load(liveChannels(3));
    // One failing watch is enough for the error status, but the rows already shown stay usable
    // behind it.
    data->favorites.last().fail();
    settle();
    EXPECT_EQ(c->status(), LiveTvController::LiveStatus::error);
    EXPECT_EQ(shown().size(), 3);
    c->restart(); // Retry: every watch again
    EXPECT_EQ(c->status(), LiveTvController::LiveStatus::loading);
    EXPECT_EQ(data->favorites.count(), 2);
    // After a restart the new watches have to deliver again, exclusions before the list. The
    // categories are not pushed, because status() does not wait for them; isReady() would.
    data->excluded.last().push({});
    data->favorites.last().push({});
    settle();
    data->allChannels.last().push(rowsOf(liveChannels(4)));
    settle();
    EXPECT_EQ(c->status(), LiveTvController::LiveStatus::ready);
    EXPECT_EQ(shown().size(), 4);
}

TEST_F(LiveTvControllerTest, RecentKeysAreSeededFromHistoryOnce)
{
    // The history says 4, 2 and the memory already holds x:2. The remembered key stays in front
    // and x:4 is added behind it, without a second x:2.
    data->recentRows = liveHistory({4, 2});
    memory->recentKeys = {"x:2"};
    load(liveChannels(5));
    EXPECT_EQ(memory->recentKeys, (QStringList{"x:2", "x:4"}));
}

TEST_F(LiveTvControllerTest, ALargeListIsBuiltOnTheThreadPool)
{
    QList<Channel> all;
    // The numbers run against the provider order: x:0 has 5000 and x:4999 has 1, so sorting by
    // number reverses the list and the first row tells which list is shown.
    for (int i = 0; i < 5000; ++i)
        all.append(liveChannel(i, 5000 - i));
    load(all);
    c->setSort(CatalogSort::number);
    EXPECT_EQ(shown().first(), "x:0"); // the old list until the new one lands
    settle();
    EXPECT_EQ(shown().first(), "x:4999");
    EXPECT_EQ(shown().size(), 5000);
}

// ---- typed numbers, zapping, last channel, toasts ------------------------------

TEST_F(LiveTvControllerTest, TypedNumbers)
{
    QList<Channel> all;
    // Key and number are the same here, so the expected key x:42 is simply the number typed.
    for (int n : {12345, 7, 42, 5})
        all.append(liveChannel(n, n));
    all.append(liveChannel(100, 5)); // a second channel numbered 5, later in provider order
    all.append(liveChannel(66, 66, true));
    struct Case {
        const char *what;
        std::vector<std::pair<int, bool>> digits; // digit, typed in the player
        std::optional<QString> opened;
        PlayerPresentation presentation;
        std::optional<LiveToastKind> toast;
    } cases[] = {
        {"sixth digit dropped",
         {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {6, false}},
         "x:12345",
         PlayerPresentation::preview,
         std::nullopt},
        {"leading zeros", {{0, false}, {0, false}, {7, false}}, "x:7", PlayerPresentation::preview, std::nullopt},
        {"last digit from the player", {{4, false}, {2, true}}, "x:42", PlayerPresentation::keep, std::nullopt},
        {"no such number", {{9, false}}, std::nullopt, PlayerPresentation::keep, LiveToastKind::noChannel},
        {"DRM", {{6, true}, {6, true}}, std::nullopt, PlayerPresentation::keep, LiveToastKind::drm},
    };
    load(all);
    for (const Case &k : cases) {
        const size_t opens = player->opens.size();
        const int toasts = int(c->toasts().size());
        // The two entry points feed one number. The last digit decides how it opens: 4 on the
        // screen and 2 in the player give 42 with keep, while digits from the screen alone give
        // preview.
        for (const auto &[digit, inPlayer] : k.digits) {
            if (inPlayer)
                c->onDigit(digit);
            else
                c->onScreenDigit(digit);
        }
        // One millisecond short of the two seconds nothing may have been opened; the next one
        // commits the number.
        clock.advance(1999);
        settle();
        EXPECT_EQ(player->opens.size(), opens) << k.what << ": committed before 2 s";
        clock.advance(1);
        settle();
        if (k.opened) {
            ASSERT_EQ(player->opens.size(), opens + 1) << k.what;
            EXPECT_EQ(player->openedKey(opens), *k.opened) << k.what;
            EXPECT_EQ(player->opens[opens].presentation, k.presentation) << k.what;
        } else {
            EXPECT_EQ(player->opens.size(), opens) << k.what;
        }
        if (k.toast) {
            ASSERT_EQ(int(c->toasts().size()), toasts + 1) << k.what;
            EXPECT_EQ(c->toasts().back().kind, *k.toast);
        }
        // Long enough for a toast to run out, so the next case counts its own.
        clock.advance(5000); // the toasts leave
    }
    EXPECT_TRUE(c->toasts().isEmpty());
}

TEST_F(LiveTvControllerTest, TwoChannelsWithOneNumberTheVisibleOneWins)
{
    memory->selector = CategorySelector::category(4);
    const QList<Channel> all = {liveChannel(1, 5), liveChannel(2, 5), liveChannel(3, 8), liveChannel(4, 8)};
    load(all, {test::liveCategory(4, "news")});
    data->categoryChannels.last().push({all[1]});
    settle();
    // Both x:1 and x:2 have number 5 and x:1 comes first in provider order, but the open category
    // shows x:2. Number 8 belongs to x:3 and x:4, neither of them visible, so provider order
    // decides.
    EXPECT_EQ(c->zapToNumber(5).value()->key.text(), "x:2"); // in the visible list
    EXPECT_EQ(c->zapToNumber(8).value()->key.text(), "x:3"); // else the first in provider order
    focus->focusedRows.clear();
    [](LiveTvController *c) -> QCoro::Task<void> { co_await c->zapFromScreen(8); }(c.get());
    settle();
    EXPECT_TRUE(focus->focusedRows.empty()); // not in the visible list: the focus stays
    // Index 0 being x:3 also shows that the two zapToNumber calls above were lookups and opened
    // nothing.
    EXPECT_EQ(player->openedKey(0), "x:3");
}

TEST_F(LiveTvControllerTest, DigitsWhileTypingNeverArrive)
{
    load(liveChannels(5));
    // The second argument says that a text field is being typed in. The result false leaves the
    // key to that field, and neither the number entry nor the focus may react.
    EXPECT_FALSE(c->handleZapKey(KeyInput{.key = Qt::Key_4}, true));
    EXPECT_FALSE(c->handleZapKey(KeyInput{.key = Qt::Key_PageDown}, true));
    EXPECT_TRUE(c->numberEntry()->typed().isEmpty());
    EXPECT_TRUE(focus->focusedRows.empty());
    EXPECT_TRUE(c->handleZapKey(KeyInput{.key = Qt::Key_4}, false));
    EXPECT_EQ(c->numberEntry()->typed(), QList<int>{4});
}

TEST_F(LiveTvControllerTest, ChannelKeysOnTheScreenMoveTheFocusWithoutPlaying)
{
    load(liveChannels(4));
    // Page down and channel down go one row back, page up and channel up one row forward, both
    // wrapping. A focus of 9 in four rows counts as row 3, so channel down gives 2.
    struct Case {
        int from;
        int key;
        int to;
    } cases[] = {
        {0, Qt::Key_PageDown, 3}, // wraps to the last row
        {3, Qt::Key_PageUp, 0},
        {1, Qt::Key_ChannelUp, 2},
        {9, Qt::Key_ChannelDown, 2}, // a focus beyond the list counts as the last row
    };
    for (const Case &k : cases) {
        focus->focused = k.from;
        EXPECT_TRUE(c->handleZapKey(KeyInput{.key = k.key}, false));
        EXPECT_EQ(focus->focused, k.to) << k.from;
    }
    EXPECT_TRUE(player->opens.empty());
}

TEST_F(LiveTvControllerTest, ChannelStepsAndTheLastChannel)
{
    QList<Channel> all = liveChannels(5);
    all[1] = liveChannel(1, 2, true);
    all[4] = liveChannel(4, 5, true);
    load(all);
    // These are the callbacks the player uses for its own keys, so the steps below take the same
    // path as zapping in full screen.
    const PlaybackHooks hooks = c->buildPlaybackHooks();
    const auto step = [&](int s) {
        hooks.onChannelStep(s);
        settle();
        return c->playingKey();
    };
    // Nothing plays and nothing is selected: +1 lands on the first row, -1
    // on the last playable one.
    EXPECT_EQ(step(-1), "x:3");
    // From x:3, one step on is x:4, which is DRM; the search goes on, wraps and finds x:0. The
    // next step passes over x:1 the same way and lands on x:2.
    EXPECT_EQ(step(+1), "x:0"); // the DRM row at the end is passed over, wrapping
    EXPECT_EQ(step(+1), "x:2");
    EXPECT_EQ(step(-1), "x:0");
    EXPECT_EQ(player->opens.back().presentation, PlayerPresentation::keep);

    // Last channel: A then B watched, B playing → A; again → B.
    EXPECT_EQ(memory->recentKeys, (QStringList{"x:0", "x:2", "x:3"}));
    EXPECT_EQ(c->previousChannelKey(), QString("x:2"));
    // The newest recent key that is not playing is x:2. Playing it moves it to the front and
    // leaves x:0 second, so the same key pressed again goes back: the two channels alternate.
    hooks.onLastChannel();
    settle();
    EXPECT_EQ(c->playingKey(), "x:2");
    hooks.onLastChannel();
    settle();
    EXPECT_EQ(c->playingKey(), "x:0");

    // Digits through the hook join the number entry as player digits.
    hooks.onDigit(3);
    // Numbers are one above the keys here, so digit 3 means x:2. It is committed after two
    // seconds, as with digits typed on the screen.
    clock.advance(2000);
    settle();
    EXPECT_EQ(c->playingKey(), "x:2");
    EXPECT_EQ(player->opens.back().presentation, PlayerPresentation::keep);
}

TEST_F(LiveTvControllerTest, ToastsLeaveTwoAndAHalfSecondsEachAfterTheyCame)
{
    load(liveChannels(1));
    c->showToast(LiveToastKind::favoriteAdded);
    clock.advance(1000);
    c->showToast(LiveToastKind::noChannel, 42);
    ASSERT_EQ(c->toasts().size(), 2);
    EXPECT_EQ(c->toasts()[1], (LiveToast{2, LiveToastKind::noChannel, 42}));
    // The first toast came at 0 ms and the second at 1000. At 2499 both are there, at 2500 the
    // first goes, and the second stays until 3500, so each has its own timer.
    clock.advance(1499);
    EXPECT_EQ(c->toasts().size(), 2);
    clock.advance(1);
    ASSERT_EQ(c->toasts().size(), 1);
    EXPECT_EQ(c->toasts()[0].id, 2);
    clock.advance(1000);
    EXPECT_TRUE(c->toasts().isEmpty());

    c->showToast(LiveToastKind::drm);
    // Disposing stops the timer of the toast on show, and the second showToast() is ignored. The
    // count is therefore still 1 after five seconds.
    c->dispose();
    c->showToast(LiveToastKind::drm);
    clock.advance(5000);
    EXPECT_EQ(c->toasts().size(), 1); // dropped with the controller, never changed again
}

// ---- now/next ---------------------------------------------------------------------

TEST_F(LiveTvControllerTest, TheWindowMovesOnlyWhenTheSelectionLeavesItsMiddleRows)
{
    load(liveChannels(1000));
    ASSERT_EQ(window->watched.size(), 1u);
    EXPECT_EQ(c->windowStart(), 0);
    EXPECT_EQ(c->windowKeys()->size(), 200);
    // The window holds 200 rows. Row 149 still fits the window starting at 0, but 150 moves it to
    // 150 - 100 = 50. Row 120 then fits and opens no watch. Row 990 would give 890, which is cut
    // to 800, the last start with 200 rows left.
    struct Case {
        int row;
        int start;
        size_t watches;
    } cases[] = {
        {0, 0, 1}, {149, 0, 1}, {150, 50, 2}, {120, 50, 2}, {990, 800, 3},
    };
    for (const Case &k : cases) {
        c->focusChannel(c->channels()[k.row]);
        EXPECT_EQ(c->windowStart(), k.start) << k.row;
        EXPECT_EQ(window->watched.size(), k.watches) << k.row;
        EXPECT_EQ(c->windowKeys()->first(), QStringLiteral("x:%1").arg(k.start)) << k.row;
    }
    EXPECT_EQ(window->watched.back().size(), 200);
    // Icons are loaded once per window, so the focus moves inside a window cost none.
    EXPECT_EQ(window->iconLoads, 3);
}

TEST_F(LiveTvControllerTest, TenQuickMovesReadOnceAndTheCacheKeepsTheNewest256)
{
    load(liveChannels(300));
    // The moves come 29 ms apart, faster than the loader's delay, so each one replaces the read
    // still waiting and the last, x:9, is the one carried out.
    for (int i = 0; i < 10; ++i) {
        c->focusChannel(c->channels()[i]);
        clock.advance(29);
    }
    clock.advance(300);
    settle();
    EXPECT_EQ(epg->reads, QList<QString>{"x:9"});
    ASSERT_TRUE(c->nowNextCache().contains("x:9"));
    // Not in the window's map: the merge takes the cached programme that still runs.
    EXPECT_EQ(c->nowNextByKey().value("x:9").now.value()->title, "Channel 9");
    // Two hours later the cached programme is over. The merged map is remembered, so a new window
    // map, even an empty one, is pushed to have it worked out again.
    now += std::chrono::hours(2);
    window->windows.last().push({}); // the memo goes with a new window map
    settle();
    EXPECT_FALSE(c->nowNextByKey().contains("x:9")); // ended

    // Rows 10 to 265 are 256 more channels, each given time to be read. Together with x:9 that
    // makes 257, one more than the cache keeps, so the oldest entry goes.
    for (int i = 10; i < 266; ++i) {
        c->focusChannel(c->channels()[i]);
        clock.advance(300);
        settle();
    }
    EXPECT_EQ(c->nowNextCache().size(), 256);
    EXPECT_FALSE(c->nowNextCache().contains("x:9")); // the 257th evicted the oldest
    EXPECT_TRUE(c->nowNextCache().contains("x:10"));
    EXPECT_TRUE(c->nowNextCache().contains("x:265"));
}

} // namespace
} // namespace torvel
