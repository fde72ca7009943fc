// The completer: waiters resume from the event loop after the completing call
// returned, with an optional deadline; destroyed waiters never resume.

#include "frame/async/async_completer.h"

#include "frame/support/owned_coroutine.h"
#include "support/run_task.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// Something that owns a completer and goes on using its own members after
// completing it, as the player's objects do.
struct Owner {
    CompleterPtr done = makeCompleter();
    std::vector<int> finished;
    void finish(int value)
    {
        done->complete(value);
        finished.push_back(value); // after the completion: the owner must still be there
    }
};

QCoro::Task<std::optional<QVariant>> waitFor(CompleterPtr c, std::optional<std::chrono::milliseconds> deadline,
                                             std::vector<QString> *log = nullptr, QString name = {})
{
    auto value = co_await awaitCompleter(std::move(c), deadline);
    if (log)
        log->push_back(name);
    co_return value;
}

// Waits on the owner's completer and ends the owner as soon as it resumes.
QCoro::Task<std::optional<QVariant>> waitAndEndOwner(std::unique_ptr<Owner> *owner,
                                                     std::optional<std::chrono::milliseconds> deadline)
{
    auto value = co_await awaitCompleter((*owner)->done, deadline);
    owner->reset(); // the last hold on the completer but the wait's own
    co_return value;
}

OwnedCoroutine ownedWait(CompleterPtr c, std::optional<std::chrono::milliseconds> deadline, bool *resumed)
{
    co_await awaitCompleter(std::move(c), deadline);
    *resumed = true;
}

TEST(Completer, TheResumedCodeMayEndTheOwnerThatCompletedIt)
{
    for (const std::optional<std::chrono::milliseconds> deadline :
         {std::optional<std::chrono::milliseconds>{}, {60s}}) {
        SCOPED_TRACE(deadline ? "with a deadline" : "without a deadline");
        auto owner = std::make_unique<Owner>();
        Owner *raw = owner.get();
        auto waiting = waitAndEndOwner(&owner, deadline);
        EXPECT_FALSE(waiting.isReady());
        raw->finish(7);
        // Resumed only from the event loop, after finish() returned.
        EXPECT_FALSE(waiting.isReady());
        EXPECT_EQ(raw->finished, std::vector<int>{7});
        const auto value = runTask(std::move(waiting), 5s);
        EXPECT_EQ(owner, nullptr);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->toInt(), 7);
    }
}

TEST(Completer, ADeadlineThatPassesFirstGivesNone)
{
    auto c = makeCompleter();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runTask(waitFor(c, 50ms), 5s), std::nullopt);
    EXPECT_GE(clock.elapsed(), 50);
    // Never early, also where a coarse timer would be 5% early.
    clock.restart();
    EXPECT_EQ(runTask(waitFor(c, 300ms), 5s), std::nullopt);
    EXPECT_GE(clock.elapsed(), 300);
    // A zero or negative deadline passes at the next turn of the event loop.
    EXPECT_EQ(runTask(waitFor(c, 0ms), 5s), std::nullopt);
    EXPECT_EQ(runTask(waitFor(c, -5ms), 5s), std::nullopt);
    // A later completion wakes nobody twice, and new waits get the value.
    c->complete(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(runTask(waitFor(c, 50ms), 5s), QVariant(3));
}

TEST(Completer, WithoutADeadlineItWaitsUntilTheCompletion)
{
    auto c = makeCompleter();
    auto waiting = waitFor(c, std::nullopt);
    EXPECT_FALSE(waitUntil([&] { return waiting.isReady(); }, 200ms));
    c->complete(QStringLiteral("late"));
    EXPECT_EQ(runTask(std::move(waiting), 5s), QVariant(QStringLiteral("late")));
}

TEST(Completer, ACompletionBeforeTheWaitAnswersAtOnce)
{
    auto c = makeCompleter();
    c->complete(QStringLiteral("first"));
    c->complete(QStringLiteral("second")); // the first completion stays
    EXPECT_TRUE(c->isDone());
    for (const std::optional<std::chrono::milliseconds> deadline :
         {std::optional<std::chrono::milliseconds>{}, {0ms}}) {
        auto waiting = waitFor(c, deadline);
        ASSERT_TRUE(waiting.isReady()); // never suspended
        EXPECT_EQ(runTask(std::move(waiting)), QVariant(QStringLiteral("first")));
    }
}

TEST(Completer, SeveralWaitersResumeInTheOrderTheyCameEachWithItsOwnDeadline)
{
    auto c = makeCompleter();
    std::vector<QString> log;
    auto endless = waitFor(c, std::nullopt, &log, QStringLiteral("endless"));
    auto brief = waitFor(c, 20ms, &log, QStringLiteral("brief"));
    auto long1 = waitFor(c, 60s, &log, QStringLiteral("long 1"));
    auto long2 = waitFor(c, 60s, &log, QStringLiteral("long 2"));
    ASSERT_TRUE(waitUntil([&] { return brief.isReady(); }, 5s));
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("brief")});
    c->complete(5);
    EXPECT_EQ(log.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return log.size() == 4; }, 5s));
    EXPECT_EQ(log, (std::vector<QString>{"brief", "endless", "long 1", "long 2"}));
    EXPECT_EQ(runTask(std::move(brief)), std::nullopt);
    EXPECT_EQ(runTask(std::move(endless)), QVariant(5));
    EXPECT_EQ(runTask(std::move(long1)), QVariant(5));
    EXPECT_EQ(runTask(std::move(long2)), QVariant(5));
}

TEST(Completer, AWaiterWhoseFrameIsDestroyedIsNeverResumed)
{
    struct Case {
        const char *name;
        std::optional<std::chrono::milliseconds> deadline;
        bool completeBeforeDestroying; // its resumption is already on its way
    };
    const Case cases[] = {
        {"waiting for ever, then completed", std::nullopt, false},
        {"completed, then destroyed", std::nullopt, true},
        {"waiting with a deadline that then passes", 10ms, false},
        {"completed with a deadline, then destroyed", 10ms, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto c = makeCompleter();
        bool resumed = false;
        auto witness = waitFor(c, k.deadline); // a live waiter beside it still resumes
        auto frame = ownedWait(c, k.deadline, &resumed);
        if (k.completeBeforeDestroying)
            c->complete(1);
        frame.destroy();
        if (!k.completeBeforeDestroying && !k.deadline)
            c->complete(1);
        ASSERT_TRUE(waitUntil([&] { return witness.isReady(); }, 5s));
        QCoreApplication::processEvents();
        EXPECT_FALSE(resumed);
    }
}

} // namespace
