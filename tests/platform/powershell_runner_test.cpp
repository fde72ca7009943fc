/*
 * Drives PowerShellRunner with a fake interpreter from the build folder and checks exit codes,
 * decoded output, the output cap and timeouts; the last two tests check the pure text helpers and
 * the choice of the interpreter's path. The fixture gives each runner test a fresh runner on a
 * clock that moves only by hand, so a limit is reached by advancing the clock. Where the result
 * alone matters the run is driven to its end in one call. The timeout test instead leaves the run
 * going, waits for the child's marker file, moves the clock, and reads the result from a shared
 * record.
 */
#include "platform/powershell_runner.h"

#include "support/build_folder.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace powershell_runner_tests {

using namespace std::chrono_literals;
using torvel::PowerShellResult;
using torvel::PowerShellRunner;
using torvel::test::runTask;
using torvel::test::waitUntil;

QString fakeInterpreter() { return torvel::test::buildFolder() + QStringLiteral("/tests/torvel_fake_powershell"); }

// A script of the fake interpreter's own commands.
QString fakeScript(const QStringList &commands)
{
    // Commands go one to a line below the header, so {"write a", "exit 3"} gives a script of three
    // lines.
    return QStringLiteral("# fake-interpreter\n") + commands.join(QLatin1Char('\n'));
}

// A run started and left going; the test moves its clock on.
struct StartedRun {
    bool done = false;
    PowerShellResult result;
};

// Both parameters are taken by value: they then live in the coroutine's frame across the co_await,
// where a reference could be left dangling once the caller has moved on.
QCoro::Task<void> followRun(QCoro::Task<PowerShellResult> run, std::shared_ptr<StartedRun> state)
{
    const PowerShellResult result = co_await run;
    // Stored before done is set, so whoever sees done can read the whole result.
    state->result = result;
    state->done = true;
}

struct RunnerFixture : ::testing::Test {
    // Must stay declared before runner: members are initialised in declaration order and runner is
    // given this clock.
    std::shared_ptr<torvel::test::ManualTimerClock> clock = std::make_shared<torvel::test::ManualTimerClock>();
    PowerShellRunner runner{fakeInterpreter(), clock};
    torvel::test::TempDir dir;
};

TEST_F(RunnerFixture, AScriptThatPrintsNothingGivesZeroAndAnEmptyOutput)
{
    EXPECT_EQ(runTask(runner.runPowerShell(fakeScript({QStringLiteral("exit 0")}), 15s)), (PowerShellResult{0, {}}));
    EXPECT_EQ(runTask(runner.runPowerShellBounded(fakeScript({QStringLiteral("exit 0")}), 15s)),
              (PowerShellResult{0, {}}));
}

TEST_F(RunnerFixture, TheOutputIsDecodedAndTheExitCodeKept)
{
    // The ten characters sent to standard error must not show up in the output, while the newline
    // that write adds is kept, not trimmed.
    const QString script = fakeScript({QStringLiteral("write caf\u00e9 \u0645\u0631\u062d\u0628\u0627"),
                                       QStringLiteral("repeat-err 10 e"), QStringLiteral("exit 3")});
    EXPECT_EQ(runTask(runner.runPowerShell(script, 15s)),
              (PowerShellResult{3, QStringLiteral("caf\u00e9 \u0645\u0631\u062d\u0628\u0627\n")}));
}

TEST_F(RunnerFixture, EachStreamIsCutAtItsCap)
{
    // Standard error is as long: were it not read, the child would stall.
    const QString script = fakeScript(
        {QStringLiteral("repeat 1048577 x"), QStringLiteral("repeat-err 2000000 y"), QStringLiteral("exit 0")});
    const PowerShellResult result = runTask(runner.runPowerShell(script, 15s));
    // Going over the cap is no failure: the surplus is dropped and the script's own exit code
    // still comes back.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, QString(torvel::kPowerShellOutputCap, QLatin1Char('x')));
}

TEST_F(RunnerFixture, AMissingInterpreterGivesMinusOne)
{
    // Nothing creates this file in the test's own folder, so the start fails; both calls then give
    // the default result, exit code -1 with no output.
    PowerShellRunner missing(dir.file(QStringLiteral("powershell.exe")), clock);
    EXPECT_EQ(runTask(missing.runPowerShell(fakeScript({QStringLiteral("exit 0")}), 15s)), PowerShellResult{});
    EXPECT_EQ(runTask(missing.runPowerShellBounded(fakeScript({QStringLiteral("exit 0")}), 15s)), PowerShellResult{});
}

// The child prints, tells the test it has, and sleeps; the clock then passes
// the wait (or the outer limit too, in the same step).
TEST_F(RunnerFixture, AScriptPastItsTimeoutIsKilledWithWhatItPrinted)
{
    // With a timeout of 2 s, a run stopped by that timeout keeps what was printed. A bounded run
    // whose clock goes on to 3 s gives -1 and loses the output.
    struct Case {
        bool bounded;
        std::chrono::milliseconds advance;
        PowerShellResult expected;
    } cases[] = {
        {false, 2s, {-1, QStringLiteral("partial\n")}},
        {true, 2s, {-1, QStringLiteral("partial\n")}},
        {true, 3s, {-1, {}}},
    };
    for (const Case &c : cases) {
        // The names come out as printed-2000, printed-2001 and printed-3001. Were two alike, the
        // marker of an earlier case would end the wait below before the new child had printed.
        const QString marker = dir.file(QStringLiteral("printed-%1").arg(c.advance.count() + c.bounded));
        const QString script =
            fakeScript({QStringLiteral("write partial"), QStringLiteral("touch ") + marker, QStringLiteral("sleep")});
        auto state = std::make_shared<StartedRun>();
        auto follow =
            followRun(c.bounded ? runner.runPowerShellBounded(script, 2s) : runner.runPowerShell(script, 2s), state);
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(marker); }, 20s));
        // Stops at 1.999 s for the first two cases and at 2.999 s for the last; the run must not
        // have ended yet in either.
        clock->advance(c.advance - 1ms);
        EXPECT_FALSE(state->done);
        clock->advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return state->done; }, 20s));
        EXPECT_EQ(state->result, c.expected) << c.bounded << " " << c.advance.count();
    }
}

TEST(PowerShellLiterals, QuotesAreDoubledAndScriptsEncodeAsUtf16LittleEndian)
{
    EXPECT_EQ(torvel::quotePowerShellLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    // PowerShell also takes the curly single quotes as string delimiters, so they are doubled like
    // the plain one; the double quote below stays single.
    EXPECT_EQ(torvel::quotePowerShellLiteral(QStringLiteral("it\u2019s")), QStringLiteral("'it\u2019\u2019s'"));
    EXPECT_EQ(torvel::quotePowerShellLiteral(QStringLiteral("\u2018\u201a\u201b\"")),
              QStringLiteral("'\u2018\u2018\u201a\u201a\u201b\u201b\"'"));
    EXPECT_EQ(torvel::quotePowerShellLiteral(QString()), QStringLiteral("''"));
    EXPECT_EQ(torvel::escapePowerShellWildcards(QStringLiteral("C:\\a[1]*?`b")), QStringLiteral("C:\\a`[1`]`*`?``b"));

    // "ab" is the bytes 61 00 62 00, low byte first, which base64 turns into YQBiAA==.
    EXPECT_EQ(torvel::encodePowerShellCommand(QStringLiteral("ab")), QStringLiteral("YQBiAA=="));
    for (const QString &script :
         {QStringLiteral("exit 0"), QStringLiteral("Write-Output 'caf\u00e9 \U0001F600'\n"), QString()}) {
        const QByteArray bytes = QByteArray::fromBase64(torvel::encodePowerShellCommand(script).toLatin1());
        // The length is halved because fromUtf16 counts 16-bit units, not bytes; the emoji in the
        // second script takes two of them.
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2), script);
    }
}

TEST(PowerShellInterpreterPath, TheSystemFolderComesFromTheFirstVariablePresent)
{
    // SystemRoot wins over windir and is found in capitals too. A blank SystemRoot still counts as
    // present: windir is not tried and the folder falls back to C:\Windows.
    struct Case {
        QList<std::pair<QString, QString>> variables;
        QString folder;
    } cases[] = {
        {{{QStringLiteral("SystemRoot"), QStringLiteral("E:\\Win")},
          {QStringLiteral("windir"), QStringLiteral("D:\\W")}},
         QStringLiteral("E:\\Win")},
        {{{QStringLiteral("SYSTEMROOT"), QStringLiteral("F:\\Win")},
          {QStringLiteral("windir"), QStringLiteral("D:\\W")}},
         QStringLiteral("F:\\Win")},
        {{{QStringLiteral("windir"), QStringLiteral("D:\\Windows")}}, QStringLiteral("D:\\Windows")},
        {{{QStringLiteral("SystemRoot"), QStringLiteral("  ")}, {QStringLiteral("windir"), QStringLiteral("D:\\W")}},
         QStringLiteral("C:\\Windows")},
        {{}, QStringLiteral("C:\\Windows")},
    };
    for (const Case &c : cases) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
        for (const auto &[name, value] : c.variables)
            environment.insert(name, value);
        EXPECT_EQ(torvel::powerShellInterpreterPath(environment),
                  c.folder + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"));
    }
    EXPECT_EQ(PowerShellResult{}.toString(), QStringLiteral("PowerShellResult(-1)"));
}

} // namespace powershell_runner_tests
