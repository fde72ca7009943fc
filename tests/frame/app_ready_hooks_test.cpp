/*
 * Checks the hooks that run once when the app is ready. Hooks are registered by name, then run one
 * after another with the provider container; a failing hook is logged and the next one still runs.
 * Registration closes when the run begins, so a hook cannot add another.
 */
#include "frame/app_ready_hooks.h"

#include "frame/log.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;

TEST(AppReadyHooks, RunInOrderOnceAndAFailureIsLoggedRedactedAndSkipped)
{
    AppReadyHooks hooks;
    ProviderContainer container;
    QStringList ran;
    hooks.registerHook(QStringLiteral("first"), [&](ProviderContainer &) -> QCoro::Task<void> {
        ran << QStringLiteral("first");
        // The password appears twice, before the host and in the query, and neither may reach the
        // log.
        throw std::runtime_error("GET http://bob:secret@h/player_api.php?password=secret failed");
        // Makes the lambda a coroutine although it is never reached. Without it the exception
        // would leave the call itself and not the task.
        co_return;
    });
    hooks.registerHook(QStringLiteral("second"), [&](ProviderContainer &) -> QCoro::Task<void> {
        ran << QStringLiteral("second");
        co_return;
    });

    ScopedLogCapture log;
    runTask(runAppReadyHooks(hooks, container));
    // The second run must do nothing, so each name is expected once in ran.
    runTask(runAppReadyHooks(hooks, container));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    const QStringList failures = log.lines().filter(QStringLiteral(" failed: "));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(log.lines().filter(QStringLiteral("App-ready hook second done")).size(), 1);
    const QString line = failures.first();
    EXPECT_TRUE(line.startsWith(QStringLiteral("App-ready hook first failed: "))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
}

TEST(AppReadyHooks, RegistrationIsRejectedForATakenNameAndAfterTheRun)
{
    AppReadyHooks hooks;
    ProviderContainer container;
    auto nothing = [](ProviderContainer &) -> QCoro::Task<void> { co_return; };
    hooks.registerHook(QString(), nothing); // an empty name is accepted
    hooks.registerHook(QStringLiteral("update"), nothing);
    try {
        hooks.registerHook(QStringLiteral("update"), nothing);
        FAIL();
    } catch (const StateError &e) {
        EXPECT_STREQ(e.what(), "App-ready hook registration rejected: update");
    }
    runTask(hooks.run(container));
    try {
        // The name is new, so only the finished run can be the reason for the rejection.
        hooks.registerHook(QStringLiteral("late"), nothing);
        FAIL();
    } catch (const StateError &e) {
        EXPECT_STREQ(e.what(), "App-ready hook registration rejected: late");
    }
}

TEST(AppReadyHooks, AHookCannotRegisterAnotherWhileTheyRun)
{
    AppReadyHooks hooks;
    ProviderContainer container;
    bool rejected = false;
    hooks.registerHook(QStringLiteral("a"), [&](ProviderContainer &) -> QCoro::Task<void> {
        // The error is caught inside the hook, since one that escaped would be treated as a
        // failure of hook "a".
        try {
            hooks.registerHook(QStringLiteral("b"), [](ProviderContainer &) -> QCoro::Task<void> { co_return; });
        } catch (const StateError &) {
            rejected = true;
        }
        co_return;
    });
    runTask(hooks.run(container));
    EXPECT_TRUE(rejected);
    EXPECT_EQ(hooks.names(), QStringList{QStringLiteral("a")});
}

} // namespace
} // namespace torvel
