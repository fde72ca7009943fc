/*
 * Drives the router through navigation, back and redirects, and checks the location that results.
 * Each shell branch holds its own stack of pages, while top-level pages lie outside the branches
 * and report branch -1. Back asks the page first, then pops, and on a branch's lowest page hands
 * over to the shell. The last tests run the coroutines that go home or leave the app, where a
 * caller's flag keeps out a second press.
 */
#include "frame/async/signal_wait.h"
#include "ui/routes/app_router.h"

#include "support/run_task.h"

#include <QCoroSignal>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;

TEST(AppRouter, StartsAtStartupUnlessThePlatformNamesAnotherRoute)
{
    EXPECT_EQ(AppRouter().location(), QStringLiteral("/startup"));
    // A bare "/" from the platform names no page and counts as no wish at all.
    EXPECT_EQ(AppRouter({}, QStringLiteral("/")).location(), QStringLiteral("/startup"));
    EXPECT_EQ(AppRouter({}, QStringLiteral("/live")).location(), QStringLiteral("/live"));
}

TEST(AppRouter, BranchesKeepTheirStacksWhileAnotherBranchShows)
{
    AppRouter router;
    // One location builds the whole stack beneath it: /live, then /live/guide, then the channel.
    // The pops below walk back through these.
    router.go(QStringLiteral("/live/guide/channel?key=x:1&day=2"));
    EXPECT_EQ(router.currentBranch(), 1);
    EXPECT_TRUE(router.canPop());
    router.goBranch(7);
    router.go(QStringLiteral("/settings/epg/mapping"));
    router.goBranch(1);
    // The page returns with its full query, although another branch was navigated in between.
    EXPECT_EQ(router.location(), QStringLiteral("/live/guide/channel?key=x:1&day=2"));
    router.pop();
    EXPECT_EQ(router.location(), QStringLiteral("/live/guide"));
    router.pop();
    EXPECT_EQ(router.location(), QStringLiteral("/live"));
    EXPECT_FALSE(router.canPop());
    // The second argument drops the branch's stack, so the mapping page left there gives way to
    // the lowest page.
    router.goBranch(7, true);
    EXPECT_EQ(router.location(), QStringLiteral("/settings"));
}

TEST(AppRouter, PushCompletesWithThePopValue)
{
    AppRouter router;
    router.go(QStringLiteral("/home"));
    auto pushed = [&]() -> QCoro::Task<std::optional<QVariant>> {
        return router.push(QStringLiteral("/parental/unlock?purpose=changeLocks"));
    };
    // The task runs at once up to its first wait, so the new page shows before anyone awaits the
    // result.
    auto task = pushed();
    EXPECT_EQ(router.location(), QStringLiteral("/parental/unlock?purpose=changeLocks"));
    EXPECT_EQ(router.currentBranch(), -1);
    ASSERT_TRUE(router.canPop());
    router.pop(QVariant(true));
    EXPECT_EQ(router.location(), QStringLiteral("/home"));
    // The pop came first; the value is kept in the task until it is read here.
    const auto value = runTask(std::move(task));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->toBool(), true);
}

TEST(AppRouter, GoToATopLevelPageLeavesNothingToPop)
{
    AppRouter router;
    router.go(QStringLiteral("/home"));
    router.go(QStringLiteral("/movies/detail?key=x:3"));
    EXPECT_FALSE(router.canPop());
    // This page needs its key. Without one the location leads to the invalid link page.
    router.go(QStringLiteral("/movies/detail"));
    EXPECT_EQ(router.current().id, RouteId::invalidLink);
}

TEST(AppRouter, BackOnABranchsLowestPageGoesToTheShellAndNowhereElse)
{
    AppRouter router;
    int shellBacks = 0;
    std::vector<quint64> asked;
    router.setShellBackHandler([&] { ++shellBacks; });
    // Returning false means that the page did not use the back press, so the router goes on with
    // it.
    router.setBackHandler([&](quint64 id) {
        asked.push_back(id);
        return false;
    });
    router.go(QStringLiteral("/live/guide"));
    EXPECT_TRUE(router.maybePop()) << "a page beneath";
    EXPECT_EQ(router.location(), QStringLiteral("/live"));
    EXPECT_EQ(shellBacks, 0);
    EXPECT_TRUE(router.maybePop()) << "the shell took it";
    EXPECT_EQ(shellBacks, 1);
    EXPECT_EQ(router.location(), QStringLiteral("/live"));
    EXPECT_EQ(asked.size(), 2u) << "the page is asked first every time";

    // A page that refuses the pop keeps it from the shell.
    router.setBackHandler([](quint64) { return true; });
    EXPECT_TRUE(router.maybePop());
    EXPECT_EQ(shellBacks, 1);

    // A top-level page alone has no shell beneath.
    router.setBackHandler({});
    // Returning false here tells the caller that nobody took the back press.
    router.go(QStringLiteral("/welcome"));
    EXPECT_FALSE(router.maybePop());
    EXPECT_EQ(shellBacks, 1);
}

TEST(AppRouter, UpdateRequiredRedirectsOnNavigationAndOnRefresh)
{
    bool required = false;
    // The condition is a callback that is read again on each navigation or refresh; changing the
    // variable alone moves nothing.
    AppRouter router([&] { return required; });
    router.go(QStringLiteral("/home"));
    required = true;
    router.refresh();
    EXPECT_EQ(router.location(), QStringLiteral("/update"));
    router.go(QStringLiteral("/help/device"));
    EXPECT_EQ(router.location(), QStringLiteral("/help/device"));
    router.go(QStringLiteral("/live"));
    EXPECT_EQ(router.location(), QStringLiteral("/update"));
    required = false;
    router.refresh();
    // The redirect works one way: once the condition ends, a refresh leaves the user on the update
    // page.
    EXPECT_EQ(router.location(), QStringLiteral("/update"));
}

TEST(AppRouter, GoHomeOrExitAsksAtHomeAndDecliningKeepsTheAppOpen)
{
    AppRouter router;
    router.go(QStringLiteral("/home"));
    int asked = 0, exited = 0;
    bool answer = false;
    auto confirm = [&]() -> QCoro::Task<bool> {
        ++asked;
        co_return answer;
    };
    auto exitAction = [&]() -> QCoro::Task<void> {
        ++exited;
        co_return;
    };
    runTask(goHomeOrExit(router, confirm, exitAction));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(exited, 0);
    answer = true;
    // The answer is yes, but the last callback reports that the page is gone, so the exit is
    // skipped.
    runTask(goHomeOrExit(router, confirm, exitAction, [] { return false; }));
    EXPECT_EQ(exited, 0); // no longer mounted
    runTask(goHomeOrExit(router, confirm, exitAction));
    EXPECT_EQ(exited, 1);

    router.go(QStringLiteral("/movies"));
    // Away from home the same call only navigates home.
    runTask(goHomeOrExit(router, confirm, exitAction));
    EXPECT_EQ(router.location(), QStringLiteral("/home"));
}

TEST(AppRouter, GoHomeOrExitOnceIgnoresASecondPressAndClearsItsFlagOnFailure)
{
    AppRouter router;
    router.go(QStringLiteral("/home"));
    bool busy = false;
    QTimer gate;
    gate.setSingleShot(true);
    int asked = 0;
    auto confirm = [&]() -> QCoro::Task<bool> {
        ++asked;
        // Holds the first question open for 20 ms, so that the second press falls within it.
        gate.start(20);
        co_await signalEmitted(&gate, &QTimer::timeout);
        throw std::runtime_error("dialog failed");
    };
    auto first = goHomeOrExitOnce(busy, router, confirm, {});
    EXPECT_TRUE(busy);
    runTask(goHomeOrExitOnce(busy, router, confirm, {}));
    EXPECT_EQ(asked, 1);
    // The error still reaches the caller, and the flag is cleared on that way out too; otherwise
    // no later press would get through.
    EXPECT_THROW(runTask(std::move(first)), std::runtime_error);
    EXPECT_FALSE(busy);
}

} // namespace
} // namespace torvel
