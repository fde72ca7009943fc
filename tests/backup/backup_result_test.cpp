// The guard of backup operations: one at a time, the second answers busy at
// once without running, the flag clears on every path, and raised errors
// become failures whose messages name the step or type only.

#include "backup/backup_result.h"

#include "backup/restore_plan.h"
#include "backup/support/backup_fixture.h"
#include "frame/async/async_completer.h"
#include "support/enum_table_checks.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace torvel;
using namespace torvel::test;

namespace {

// Counts the run before it waits, so the counter shows whether a body was started even if it never
// gets to answer. The task then stays pending until the gate completes and comes back with the
// given number, which lets a test hold a guarded call open for as long as it likes.
QCoro::Task<BackupResult<int>> waitThenAnswer(CompleterPtr gate, int *runs, int answer)
{
    ++*runs;
    Completer::Awaiter waiting(gate, std::nullopt);
    co_await std::move(waiting);
    co_return BackupResult<int>(answer);
}

TEST(BackupGuard, ASecondCallWhileOneIsPendingIsBusyAndNeverRuns)
{
    BackupGuard guard;
    const CompleterPtr gate = makeCompleter();
    int firstRuns = 0;
    int secondRuns = 0;
    // A QCoro task starts at once, so the body has already run up to its wait when run returns.
    // That is why the flag can be checked on the next line without an event loop.
    QCoro::Task<BackupResult<int>> first = guard.run([&] { return waitThenAnswer(gate, &firstRuns, 1); });
    EXPECT_TRUE(guard.busy());
    // The gate made here is never completed. A guard that started or queued this body would have
    // nothing to wake it, so an answer can come from the refusal alone.
    const BackupResult<int> second =
        runTask(guard.run([&] { return waitThenAnswer(makeCompleter(), &secondRuns, 2); }));
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.failure(), (BackupFailure{BackupError::busy, std::nullopt}));
    EXPECT_EQ(secondRuns, 0);
    gate->complete();
    const BackupResult<int> done = runTask(std::move(first));
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(done.value(), 1);
    EXPECT_FALSE(guard.busy());
    // After the first has ended, a new call runs.
    const CompleterPtr open = makeCompleter();
    open->complete();
    const BackupResult<int> third = runTask(guard.run([&] { return waitThenAnswer(open, &secondRuns, 3); }));
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third.value(), 3);
    // The third call shares the counter of the refused one. A count of 1 shows that the refused
    // body was not kept and run later.
    EXPECT_EQ(secondRuns, 1);
}

TEST(BackupGuard, ARaisedErrorBecomesItsFailureAndClearsTheFlag)
{
    struct Case {
        const char *what;
        std::function<void()> raise;
        BackupFailure expected;
    };
    const std::vector<Case> cases{
        {"codec",
         [] { throw BackupCodecException(BackupCodecError::wrongPasswordOrDamaged); },
         {BackupError::wrongPasswordOrDamaged, QStringLiteral("wrongPasswordOrDamaged")}},
        {"restore stage",
         [] { throw RestoreStorageException(QStringLiteral("transaction: DatabaseError")); },
         {BackupError::storage, QStringLiteral("transaction: DatabaseError")}},
        {"other",
         [] { throw std::out_of_range("the secret password 123456"); },
         {BackupError::storage, QStringLiteral("out_of_range")}},
    };
    for (const Case &c : cases) {
        BackupGuard guard;
        const CompleterPtr gate = makeCompleter();
        // The closure has a name and stays in scope until the task is done, because a coroutine
        // lambda reads its captures through the closure object and not from its own frame.
        auto body = [&]() -> QCoro::Task<BackupResult<int>> {
            Completer::Awaiter waiting(gate, std::nullopt);
            co_await std::move(waiting);
            // Raised after the wait, so the error comes up when the body resumes, long after run
            // has handed its task back.
            c.raise();
            co_return BackupResult<int>(0);
        };
        QCoro::Task<BackupResult<int>> running = guard.run(body);
        EXPECT_TRUE(guard.busy()) << c.what;
        gate->complete();
        const BackupResult<int> result = runTask(std::move(running));
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.failure(), c.expected) << c.what;
        EXPECT_FALSE(guard.busy()) << c.what;
    }
}

TEST(BackupError, EveryCodecKindHasAKindOfTheSameName)
{
    // The texts are compared and not the numbers, so the two enums may order their values
    // differently.
    for (const BackupCodecError e :
         {BackupCodecError::notABackup, BackupCodecError::tooNew, BackupCodecError::tooLarge,
          BackupCodecError::badHeader, BackupCodecError::needsPassword, BackupCodecError::wrongPasswordOrDamaged,
          BackupCodecError::invalidContent, BackupCodecError::passwordTooShort})
        EXPECT_EQ(enumText(backupErrorOf(e)), enumText(e));
    expectCompleteEnumTable(BackupError::previewExpired, "BackupError");
}

} // namespace
