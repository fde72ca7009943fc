// The screen scope's run: a flow's answer reaches `apply` only while the
// scope lives and, with a slot, while its request is the slot's newest.

#include "frame/async/async_completer.h"
#include "frame/async/screen_scope.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace torvel;

namespace {

// Gives -1 when the wait ends without a value. No test completes with -1, so it would stand out
// among the applied values.
QCoro::Task<int> answerOf(CompleterPtr answer)
{
    const std::optional<QVariant> value = co_await awaitCompleter(std::move(answer));
    co_return value ? value->toInt() : -1;
}

// Has nothing to wait for, so the task is already finished when the caller gets it.
QCoro::Task<int> answered(int value) { co_return value; }

QCoro::Task<void> endOf(CompleterPtr end) { co_await awaitCompleter(std::move(end)); }

// Completers resume their waiters from the event loop.
void settle() { QCoreApplication::processEvents(); }

struct FinishOrder {
    const char *name;
    bool newestFirst;
};

// Runs the same body for both finishing orders, because an outdated answer may arrive before or
// after the newest one.
class ScreenScopeRun : public testing::TestWithParam<FinishOrder> {};

TEST_P(ScreenScopeRun, OnlyTheNewestRequestOfASlotIsApplied)
{
    ScreenScope scope;
    std::vector<int> applied;
    const CompleterPtr older = makeCompleter();
    const CompleterPtr newer = makeCompleter();
    const CompleterPtr otherSlot = makeCompleter();
    scope.run(1, answerOf(older), [&](int value) { applied.push_back(value); });
    scope.run(2, answerOf(otherSlot), [&](int value) { applied.push_back(value); });
    // This second run in slot 1 makes the older request outdated at once, though neither has
    // finished. Slot 2 keeps its own newest request and is not touched.
    scope.run(1, answerOf(newer), [&](int value) { applied.push_back(value); });
    if (GetParam().newestFirst) {
        newer->complete(2);
        // Letting the event loop run between the two completions delivers the first answer before
        // the second exists, so the order of finishing is real.
        settle();
        older->complete(1);
    } else {
        older->complete(1);
        settle();
        newer->complete(2);
    }
    otherSlot->complete(3);
    settle();
    // Sorted because only the set of applied values matters here, not the order between slots. The
    // older request's 1 must be missing in both cases.
    std::sort(applied.begin(), applied.end());
    EXPECT_EQ(applied, (std::vector<int>{2, 3}));
}

// The names become part of the test names, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EitherOrder, ScreenScopeRun,
                         testing::Values(FinishOrder{"newestFirst", true}, FinishOrder{"oldestFirst", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ScreenScope, ARunWithoutASlotIsAppliedWhileTheScopeLivesWhateverStartsMeanwhile)
{
    ScreenScope scope;
    int applied = 0;
    const CompleterPtr end = makeCompleter();
    scope.run(endOf(end), [&] { ++applied; });
    // Both calls work on the scope's slots while the flow is still waiting. A run without a slot
    // must not be outdated by them.
    scope.start(0);
    scope.advance(1);
    end->complete();
    settle();
    EXPECT_EQ(applied, 1);
}

TEST(ScreenScope, NothingIsAppliedOnceTheScopeIsDisposedOrGone)
{
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "disposed");
        auto scope = std::make_unique<ScreenScope>();
        int applied = 0;
        const CompleterPtr withSlot = makeCompleter();
        const CompleterPtr withoutSlot = makeCompleter();
        scope->run(0, answerOf(withSlot), [&](int) { ++applied; });
        scope->run(endOf(withoutSlot), [&] { ++applied; });
        if (destroyed)
            scope.reset();
        else
            scope->dispose();
        // The test holds the completers itself, so both flows can still finish after the scope has
        // ended, and only the scope's end keeps `applied` at 0.
        withSlot->complete(1);
        withoutSlot->complete();
        settle();
        EXPECT_EQ(applied, 0);
    }
}

TEST(ScreenScope, AFlowThatIsAlreadyDoneIsAppliedAtOnce)
{
    ScreenScope scope;
    std::vector<int> applied;
    scope.run(3, answered(7), [&](int value) { applied.push_back(value); });
    // There is no `settle()` before this check: `apply` ran inside `run()`. Callers must be ready
    // for that before they call it.
    EXPECT_EQ(applied, std::vector<int>{7});
}

} // namespace
