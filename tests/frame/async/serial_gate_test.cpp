// The serial gate: critical sections of coroutines and queued actions, one at
// a time in the order they came.

#include "frame/async/serial_gate.h"
#include "frame/async/signal_wait.h"

#include "frame/support/owned_coroutine.h"
#include "frame/support/qt_printers.h"
#include "support/run_task.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace torvel;
using namespace torvel::test;

namespace {

// Suspends until the event loop has run once more.
QCoro::Task<void> nextLoopTurn()
{
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await signalEmitted(&turn, &QTimer::timeout);
}

// Enters, notes it, gives the event loop a turn and notes its end.
QCoro::Task<void> section(SerialGate &gate, QString name, QStringList &log)
{
    const auto pass = co_await gate.enter();
    log << name + QStringLiteral(" in");
    co_await nextLoopTurn();
    log << name + QStringLiteral(" out");
}

QCoro::Task<void> actionBody(QString name, QStringList *log, bool fails)
{
    *log << name + QStringLiteral(" in");
    co_await nextLoopTurn();
    *log << name + QStringLiteral(" out");
    if (fails)
        throw std::runtime_error((name + QStringLiteral(" failed")).toStdString());
}

SerialGate::Action action(QString name, QStringList &log, bool fails = false)
{
    return [name, &log, fails]() -> QCoro::Task<void> { return actionBody(name, &log, fails); };
}

// Takes the gate and keeps the pass in `held` until the test lets it go.
OwnedCoroutine hold(SerialGate &gate, std::optional<SerialGate::Pass> &held, QString name, QStringList &log)
{
    held.emplace(co_await gate.enter());
    log << name + QStringLiteral(" in");
}

QStringList errorTexts(const std::vector<std::exception_ptr> &errors)
{
    QStringList texts;
    for (const auto &e : errors) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            texts << QString::fromUtf8(x.what());
        }
    }
    return texts;
}

TEST(SerialGate, SectionsAndActionsRunOneAtATimeInTheOrderTheyCame)
{
    std::vector<std::exception_ptr> errors;
    SerialGate gate([&errors](std::exception_ptr e) { errors.push_back(e); });
    QStringList log;
    auto a = section(gate, QStringLiteral("a"), log);
    // The first in line goes at once.
    EXPECT_EQ(log, QStringList{QStringLiteral("a in")});
    EXPECT_TRUE(gate.isBusy());
    const auto r1 = gate.run(action(QStringLiteral("r1"), log));
    auto b = section(gate, QStringLiteral("b"), log);
    const auto r2 = gate.run(action(QStringLiteral("r2"), log, true));
    auto c = section(gate, QStringLiteral("c"), log);
    EXPECT_EQ(gate.waiting(), 4);
    ASSERT_TRUE(waitUntil([&] { return c.isReady(); }));

    const QStringList expected{"a in", "a out", "r1 in", "r1 out", "b in", "b out", "r2 in", "r2 out", "c in", "c out"};
    EXPECT_EQ(log, expected);
    // A failing action is reported and the line goes on.
    EXPECT_EQ(errorTexts(errors), QStringList{QStringLiteral("r2 failed")});
    EXPECT_TRUE(r1->isDone());
    EXPECT_TRUE(r2->isDone());
    EXPECT_FALSE(gate.isBusy());
    EXPECT_EQ(gate.waiting(), 0);
}

TEST(SerialGate, AnIdleGateRunsAnActionAtOnce)
{
    SerialGate gate;
    QStringList log;
    const auto done = gate.run(action(QStringLiteral("r"), log));
    EXPECT_EQ(log, QStringList{QStringLiteral("r in")});
    ASSERT_TRUE(waitUntil([&] { return done->isDone(); }));
    EXPECT_FALSE(gate.isBusy());
    // Without an error handler a failure is dropped and the gate opens again.
    const auto failed = gate.run(action(QStringLiteral("f"), log, true));
    ASSERT_TRUE(waitUntil([&] { return failed->isDone(); }));
    EXPECT_FALSE(gate.isBusy());
}

TEST(SerialGate, ADestroyedGateLeavesItsLineWaitingAndTheRunningOneEndsOnItsOwn)
{
    int errors = 0;
    auto gate = std::make_unique<SerialGate>([&errors](std::exception_ptr) { ++errors; });
    QStringList log;
    const auto running = gate->run(action(QStringLiteral("r"), log, true));
    // A frame of the test's own: it goes with the test, never resumed.
    std::optional<SerialGate::Pass> held;
    auto waiting = hold(*gate, held, QStringLiteral("w"), log);
    const auto queued = gate->run(action(QStringLiteral("q"), log));
    gate.reset();
    ASSERT_TRUE(waitUntil([&] { return running->isDone(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"r in", "r out"}));
    EXPECT_EQ(errors, 0); // the gate is gone: nobody to report to
    EXPECT_FALSE(waiting.done());
    EXPECT_FALSE(held.has_value());
    EXPECT_FALSE(queued->isDone());
}

TEST(SerialGate, AWaiterWhoseFrameIsDestroyedGivesUpItsTurn)
{
    struct Case {
        const char *name;
        bool destroyAfterRelease; // the gate was already handed to it
    };
    for (const Case &c : {Case{"still in line", false}, Case{"handed the gate", true}}) {
        SCOPED_TRACE(c.name);
        SerialGate gate;
        QStringList log;
        std::optional<SerialGate::Pass> first, second;
        auto a = hold(gate, first, QStringLiteral("a"), log);
        auto b = hold(gate, second, QStringLiteral("b"), log);
        auto next = section(gate, QStringLiteral("c"), log);
        EXPECT_EQ(gate.waiting(), 2);
        if (c.destroyAfterRelease) {
            first.reset();
            b.destroy();
        } else {
            b.destroy();
            EXPECT_EQ(gate.waiting(), 1);
            first.reset();
        }
        ASSERT_TRUE(waitUntil([&] { return next.isReady(); }));
        EXPECT_EQ(log, (QStringList{"a in", "c in", "c out"}));
        EXPECT_FALSE(second.has_value());
        EXPECT_FALSE(gate.isBusy());
    }
}

} // namespace

TEST(SerialGate, AGateOfCapacityThreeLetsThreeInAndTheNextWhenOneLeaves)
{
    SerialGate gate(3);
    QStringList log;
    std::optional<SerialGate::Pass> held[4];
    auto a = hold(gate, held[0], QStringLiteral("a"), log);
    auto b = hold(gate, held[1], QStringLiteral("b"), log);
    auto c = hold(gate, held[2], QStringLiteral("c"), log);
    auto d = hold(gate, held[3], QStringLiteral("d"), log);
    EXPECT_EQ(log, (QStringList{"a in", "b in", "c in"}));
    EXPECT_EQ(gate.holders(), 3);
    EXPECT_EQ(gate.waiting(), 1);
    held[1].reset();
    ASSERT_TRUE(waitUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log.last(), QStringLiteral("d in"));
    EXPECT_EQ(gate.holders(), 3);
    for (auto &h : held)
        h.reset();
    EXPECT_EQ(gate.holders(), 0);
    EXPECT_FALSE(gate.isBusy());
}
