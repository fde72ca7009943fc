/*
 * Checks the Windows firewall support without touching a real firewall. Reply texts are parsed
 * into a status, and from it the tests ask whether the network should be made private and whether
 * the phone may be blocked. The generated PowerShell scripts are compared word for word, including
 * the inner repair script that the outer one carries in encoded form. The last tests run the
 * helper over a fake interpreter: the test sets a reply and an exit code, starts the action, and
 * then checks both the result and the script that was handed over.
 */
#include "platform/firewall_repair.h"
#include "platform/firewall_status.h"

#include "support/build_folder.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace firewall_tests {

using torvel::FirewallFixResult;
using torvel::FirewallRuleState;
using torvel::FirewallStatus;
using torvel::test::runTask;

// The status prints only the number of its rules, so this text lets a table row check each rule's
// action, flags and profiles as well.
QString rulesText(const FirewallStatus &status)
{
    QStringList rules;
    for (const auto &rule : status.rules)
        rules.append(rule.toString());
    return rules.join(QLatin1Char(';'));
}

TEST(FirewallStatusReply, IsReadLenientlyAndJudged)
{
    // Both beginnings leave the object open; a row has to add the "rules" key and the closing
    // brace.
    const QString publicWifi = QStringLiteral("{\"networks\":[{\"category\":\"Public\",\"ipv4\":\"Internet\"}],");
    const QString privateLan = QStringLiteral("{\"networks\":[{\"category\":\"Private\",\"ipv4\":\"Internet\"}],");
    struct Case {
        // Shown with each failed check, because all rows go through the same few lines below.
        const char *name;
        // The reply has to be found among other output: after warning lines, behind a byte-order
        // mark, or in the middle of a line. A warning that itself contains a brace must not end
        // the search. A top-level array is refused even though an object stands inside it.
        QString output;
        // When some network has internet access, only such networks count; when none has, the
        // known categories are all kept, hence "public+private" in one row. The rule state looks
        // at enabled inbound rules that cover the counted profile, so a block rule for public
        // networks leaves a private one at "none".
        QString status;
        // An empty profile list stands for any profile, which is how "Any" and 0 come out. Numbers
        // are bit flags: 3 is 1 + 2, domain and private, and 4 is public. A rule with an unknown
        // profile or action, such as 8, 1.5, "Everywhere" or action 3, is dropped and not counted,
        // so both rows with four rules end up with two.
        QString rules;
        // True for a public network without a working allow rule. An allow rule for private and
        // domain networks does not help there, so that row still asks for the change.
        bool needsPrivate;
        // True when a block rule applies, or when the network is public and no rule allows the
        // program. A private network without rules is taken as open, and an unknown status raises
        // neither warning.
        bool mayBlock;
    } cases[] = {
        {"public Wi-Fi without a rule", publicWifi + QStringLiteral("\"rules\":[]}"),
         QStringLiteral("FirewallStatus(networks: public, rules: none, 0 rule(s))"), QString(), true, true},
        {"private with a block rule",
         privateLan + QStringLiteral("\"rules\":[{\"action\":\"Block\",\"enabled\":\"True\",\"direction\":\"Inbound\","
                                     "\"profile\":\"Private\"}]}"),
         QStringLiteral("FirewallStatus(networks: private, rules: blocked, 1 rule(s))"),
         QStringLiteral("FirewallRule(block, enabled: true, inbound: true, profiles: private)"), false, true},
        {"a public-only block rule on a private network",
         privateLan + QStringLiteral("\"rules\":[{\"action\":\"Block\",\"enabled\":\"True\",\"direction\":\"Inbound\","
                                     "\"profile\":\"Public\"}]}"),
         QStringLiteral("FirewallStatus(networks: private, rules: none, 1 rule(s))"),
         QStringLiteral("FirewallRule(block, enabled: true, inbound: true, profiles: public)"), false, false},
        {"a private and domain allow rule on a public network",
         publicWifi + QStringLiteral("\"rules\":[{\"action\":\"Allow\",\"enabled\":\"True\",\"direction\":\"Inbound\","
                                     "\"profile\":\"Domain, Private\"}]}"),
         QStringLiteral("FirewallStatus(networks: public, rules: none, 1 rule(s))"),
         QStringLiteral("FirewallRule(allow, enabled: true, inbound: true, profiles: private+domain)"), true, true},
        {"a disabled block rule",
         privateLan + QStringLiteral("\"rules\":[{\"action\":\"Block\",\"enabled\":\"False\",\"direction\":\"Inbound\","
                                     "\"profile\":\"Any\"}]}"),
         QStringLiteral("FirewallStatus(networks: private, rules: none, 1 rule(s))"),
         QStringLiteral("FirewallRule(block, enabled: false, inbound: true, profiles: )"), false, false},
        {"warning lines before the reply",
         QStringLiteral("WARNING: a module could not be loaded\r\nWARNING: {not json\r\n") + publicWifi +
             QStringLiteral("\"rules\":[{\"action\":\"Allow\",\"enabled\":true,\"direction\":\"Inbound\","
                            "\"profile\":\"Any\"}]}\r\n"),
         QStringLiteral("FirewallStatus(networks: public, rules: allowed, 1 rule(s))"),
         QStringLiteral("FirewallRule(allow, enabled: true, inbound: true, profiles: )"), false, false},
        {"one object for the networks, keys in another case",
         QStringLiteral("{\"Networks\":{\"Category\":\"DomainAuthenticated\",\"IPv4\":\"Internet\"},\"RULES\":[]}"),
         QStringLiteral("FirewallStatus(networks: domain, rules: none, 0 rule(s))"), QString(), false, false},
        {"no connection with internet connectivity",
         QStringLiteral("{\"networks\":[{\"category\":\"Public\",\"ipv4\":\"NoTraffic\"},{\"category\":\"Private\","
                        "\"ipv4\":\"LocalNetwork\"},{\"category\":\"Unknown\"}],\"rules\":[]}"),
         QStringLiteral("FirewallStatus(networks: public+private, rules: none, 0 rule(s))"), QString(), true, true},
        {"only the connected categories count",
         QStringLiteral("{\"networks\":[{\"category\":\"Public\",\"ipv4\":\"NoTraffic\"},{\"category\":\"Private\","
                        "\"ipv4\":\"Internet\"}],\"rules\":[]}"),
         QStringLiteral("FirewallStatus(networks: private, rules: none, 0 rule(s))"), QString(), false, false},
        {"profiles listed with a comma, and numbers 3 and 8",
         privateLan + QStringLiteral("\"rules\":["
                                     "{\"action\":\"Allow\",\"enabled\":\"True\",\"direction\":\"Inbound\","
                                     "\"profile\":\"Private, Public\"},"
                                     "{\"action\":\"Allow\",\"enabled\":\"True\",\"direction\":\"Inbound\","
                                     "\"profile\":3},"
                                     "{\"action\":\"Block\",\"enabled\":\"True\",\"direction\":\"Inbound\","
                                     "\"profile\":8},"
                                     "{\"action\":\"Block\",\"enabled\":\"True\",\"direction\":\"Inbound\","
                                     "\"profile\":\"Everywhere\"}]}"),
         QStringLiteral("FirewallStatus(networks: private, rules: allowed, 2 rule(s))"),
         QStringLiteral("FirewallRule(allow, enabled: true, inbound: true, profiles: public+private);"
                        "FirewallRule(allow, enabled: true, inbound: true, profiles: private+domain)"),
         false, false},
        {"numeric enumerations",
         QStringLiteral("{\"networks\":[{\"category\":0,\"ipv4\":4}],\"rules\":["
                        "{\"action\":4,\"enabled\":1,\"direction\":1,\"profile\":4.0},"
                        "{\"action\":2,\"enabled\":2,\"direction\":2,\"profile\":0},"
                        "{\"action\":2,\"enabled\":1,\"direction\":1,\"profile\":1.5},"
                        "{\"action\":3,\"enabled\":1,\"direction\":1,\"profile\":0}]}"),
         QStringLiteral("FirewallStatus(networks: public, rules: blocked, 2 rule(s))"),
         QStringLiteral("FirewallRule(block, enabled: true, inbound: true, profiles: public);"
                        "FirewallRule(allow, enabled: false, inbound: false, profiles: )"),
         true, true},
        {"a byte-order mark", QChar(0xFEFF) + publicWifi + QStringLiteral("\"rules\":[]}"),
         QStringLiteral("FirewallStatus(networks: public, rules: none, 0 rule(s))"), QString(), true, true},
        {"the reply inside other text on one line",
         QStringLiteral("noise ") + privateLan + QStringLiteral("\"rules\":[]} trailing"),
         QStringLiteral("FirewallStatus(networks: private, rules: none, 0 rule(s))"), QString(), false, false},
        {"nothing", QStringLiteral(" \r\n"), QStringLiteral("FirewallStatus(unknown)"), QString(), false, false},
        {"a JSON value that is not an object", QStringLiteral("[{\"networks\":[]}]"),
         QStringLiteral("FirewallStatus(unknown)"), QString(), false, false},
        {"no object at all", QStringLiteral("Get-NetConnectionProfile : access denied\n{ broken"),
         QStringLiteral("FirewallStatus(unknown)"), QString(), false, false},
    };
    for (const Case &c : cases) {
        const FirewallStatus status = torvel::parseFirewallStatus(c.output);
        EXPECT_EQ(status.toString(), c.status) << c.name;
        EXPECT_EQ(rulesText(status), c.rules) << c.name;
        EXPECT_EQ(torvel::needsPrivateNetwork(status), c.needsPrivate) << c.name;
        EXPECT_EQ(torvel::firewallMayBlockPhone(status), c.mayBlock) << c.name;
    }
    // An unreadable status has a rule state of its own, so it cannot be mistaken for a firewall
    // that was read and holds no rule.
    EXPECT_EQ(torvel::firewallRuleState(FirewallStatus::unknown()), FirewallRuleState::unknown);
}

TEST(FirewallStatusReply, ALongOutputIsReadOnlyFromItsLastLine)
{
    const QString reply =
        QStringLiteral("{\"networks\":[{\"category\":\"Public\",\"ipv4\":\"Internet\"}],\"rules\":[]}");
    // Long enough to bring in the limit on how much output is searched.
    const QString padding = QString(300000, QLatin1Char('w'));
    EXPECT_TRUE(torvel::parseFirewallStatus(padding + QLatin1Char('\n') + reply).known);
    EXPECT_FALSE(torvel::parseFirewallStatus(reply + QLatin1Char('\n') + padding).known);
    // The table above finds a reply in the middle of a short line. In an output this long the last
    // line has to be the reply itself, so the same shape is given up.
    EXPECT_FALSE(torvel::parseFirewallStatus(padding + QLatin1Char(' ') + reply + QStringLiteral(" x")).known);
}

// A path that needs both the literal's quoting and the pattern's escapes.
const QString kAwkwardExecutable = QStringLiteral("C:\\Users\\O'Brien\\Apps [beta]\\TorvelPlayer.exe");

TEST(FirewallScripts, MatchTheirGoldenTexts)
{
    // The path appears in two forms. In both the apostrophe is doubled for the single-quoted
    // literal, but -Program takes a pattern, so its brackets also get backticks; the -eq
    // comparison afterwards uses the plain path. The property names are the keys that the parser
    // reads, the @( ) keeps a single result a list, and -Compress puts the reply on one line,
    // which the reading of long outputs relies on.
    EXPECT_EQ(torvel::firewallStatusScript(kAwkwardExecutable),
              QStringLiteral(
                  "$ErrorActionPreference = 'SilentlyContinue'\n"
                  "$ProgressPreference = 'SilentlyContinue'\n"
                  "try { [Console]::OutputEncoding = [System.Text.Encoding]::UTF8 } catch { }\n"
                  "$exe = 'C:\\Users\\O''Brien\\Apps [beta]\\TorvelPlayer.exe'\n"
                  "$networks = @(Get-NetConnectionProfile | ForEach-Object {\n"
                  "  [pscustomobject]@{ category = [string]$_.NetworkCategory; ipv4 = [string]$_.IPv4Connectivity }\n"
                  "})\n"
                  "$rules = @(Get-NetFirewallApplicationFilter -PolicyStore ActiveStore -Program "
                  "'C:\\Users\\O''Brien\\Apps `[beta`]\\TorvelPlayer.exe' |\n"
                  "  Where-Object { $_.Program -eq $exe } | Get-NetFirewallRule | ForEach-Object {\n"
                  "  [pscustomobject]@{ action = [string]$_.Action; enabled = [string]$_.Enabled; "
                  "direction = [string]$_.Direction; profile = [string]$_.Profile }\n"
                  "})\n"
                  "ConvertTo-Json -InputObject ([pscustomobject]@{ networks = $networks; rules = $rules }) "
                  "-Compress -Depth 4\n"));
    // The order matters: inbound block rules for the program go first, then any rule that already
    // bears the name, so that a repeated repair leaves no duplicate, and only then is the new rule
    // added. The lookups silence their errors because finding nothing is normal, while 'Stop'
    // would send it to the catch. The new rule covers private and domain networks only, which is
    // why a public one still has to be changed. Exit codes 0 and 2 are the ones that the result
    // mapping tells apart.
    const QString inner = QStringLiteral(
        "$ErrorActionPreference = 'Stop'\n"
        "$ProgressPreference = 'SilentlyContinue'\n"
        "$exe = 'C:\\Users\\O''Brien\\Apps [beta]\\TorvelPlayer.exe'\n"
        "$name = 'Torvel Player (LAN pairing)'\n"
        "try {\n"
        "  $blocking = @(Get-NetFirewallApplicationFilter -PolicyStore PersistentStore -Program "
        "'C:\\Users\\O''Brien\\Apps `[beta`]\\TorvelPlayer.exe' -ErrorAction SilentlyContinue |\n"
        "    Where-Object { $_.Program -eq $exe } | Get-NetFirewallRule -ErrorAction SilentlyContinue |\n"
        "    Where-Object { [string]$_.Direction -eq 'Inbound' -and [string]$_.Action -eq 'Block' })\n"
        "  foreach ($rule in $blocking) { Remove-NetFirewallRule -InputObject $rule }\n"
        "  $named = @(Get-NetFirewallRule -PolicyStore PersistentStore -DisplayName $name "
        "-ErrorAction SilentlyContinue)\n"
        "  foreach ($rule in $named) { Remove-NetFirewallRule -InputObject $rule }\n"
        "  New-NetFirewallRule -DisplayName $name -Direction Inbound -Action Allow -Program $exe "
        "-Protocol TCP -Profile Private,Domain | Out-Null\n"
        "  exit 0\n"
        "} catch {\n"
        "  exit 2\n"
        "}\n");
    EXPECT_EQ(torvel::firewallRepairInnerScript(kAwkwardExecutable), inner);

    const QString outer = torvel::firewallRepairOuterScript(kAwkwardExecutable);
    // Picks out the one argument that cannot be compared by eye. Its characters are those of
    // standard Base64.
    static const QRegularExpression encoded(QStringLiteral("'-EncodedCommand', '([A-Za-z0-9+/=]+)'\\)"));
    const auto match = encoded.match(outer);
    // Has to stop the test here, since the lines below use the captured text.
    ASSERT_TRUE(match.hasMatch()) << outer.toStdString();
    const QByteArray bytes = QByteArray::fromBase64(match.captured(1).toLatin1());
    // PowerShell expects an encoded command as Base64 over UTF-16 with the low byte first, so two
    // bytes make one character and the length is halved. Reading the bytes directly as char16_t
    // relies on a machine with the same byte order.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2), inner);
    // With the checked part replaced by a word, the wrapper can be compared as readable text. The
    // copy is needed because replace changes the string it is called on. The wrapper passes on the
    // elevated process's exit code; if that process cannot be started, as when the user refuses,
    // the catch answers 1223.
    EXPECT_EQ(QString(outer).replace(match.captured(1), QStringLiteral("INNER")),
              QStringLiteral("$ErrorActionPreference = 'Stop'\n"
                             "try {\n"
                             "  $shell = Join-Path $env:SystemRoot "
                             "'System32\\WindowsPowerShell\\v1.0\\powershell.exe'\n"
                             "  $arguments = @('-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass', "
                             "'-EncodedCommand', 'INNER')\n"
                             "  $elevated = Start-Process -FilePath $shell -Verb RunAs -Wait -PassThru "
                             "-WindowStyle Hidden -ArgumentList $arguments\n"
                             "  exit $elevated.ExitCode\n"
                             "} catch {\n"
                             "  exit 1223\n"
                             "}\n"));
}

// The helper over the fake interpreter, which records the script it was
// given and answers with the reply and exit code the test sets.
struct HelperFixture : ::testing::Test {
    // The paths go into the environment before any run, as the fake interpreter learns from there
    // where to write the script and where to find its reply. The default answer is an empty reply
    // with exit code 0.
    void SetUp() override
    {
        qputenv("TORVEL_FAKE_PS_SCRIPT", dir.file(QStringLiteral("script.ps1")).toLocal8Bit());
        qputenv("TORVEL_FAKE_PS_REPLY", dir.file(QStringLiteral("reply.txt")).toLocal8Bit());
        answer(QByteArray(), 0);
    }
    // These variables outlive the fixture object, so they are removed before another test starts a
    // process.
    void TearDown() override
    {
        qunsetenv("TORVEL_FAKE_PS_SCRIPT");
        qunsetenv("TORVEL_FAKE_PS_REPLY");
        qunsetenv("TORVEL_FAKE_PS_EXIT");
    }
    // Call it before the run it is meant for. Opening for writing empties the file, so nothing of
    // an earlier reply is left, and the file is closed on return. A failed ASSERT leaves only this
    // function and not the test that called it.
    void answer(const QByteArray &reply, int exitCode)
    {
        QFile file(dir.file(QStringLiteral("reply.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reply);
        qputenv("TORVEL_FAKE_PS_EXIT", QByteArray::number(exitCode));
    }
    // Gives the script of the latest run, since each run replaces the record. If nothing has run,
    // the result is an empty string and the comparison with a real script fails.
    QString scriptRun() const
    {
        QFile file(dir.file(QStringLiteral("script.ps1")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The interpreter is a parameter so that a test can also name a program that does not exist.
    std::shared_ptr<const torvel::FirewallHelper> helperWith(const QString &interpreter)
    {
        return std::make_shared<torvel::FirewallHelper>(kAwkwardExecutable,
                                                        std::make_shared<torvel::PowerShellRunner>(interpreter, clock));
    }

    torvel::test::TempDir dir;
    // Has to be declared before the helper, because the helper's initializer calls helperWith,
    // which hands this clock to the runner.
    std::shared_ptr<torvel::test::ManualTimerClock> clock = std::make_shared<torvel::test::ManualTimerClock>();
    std::shared_ptr<const torvel::FirewallHelper> helper =
        helperWith(torvel::test::buildFolder() + QStringLiteral("/tests/torvel_fake_powershell"));
};

TEST(FirewallHelperProvider, GivesNoHelperOnThisSystem)
{
    // The container is used as it comes, with nothing overridden, so this is the provider's own
    // answer. Callers must be ready for a null helper.
    torvel::ProviderContainer container;
    EXPECT_EQ(container.read(torvel::firewallHelperProvider()), nullptr);
}

TEST_F(HelperFixture, TheStatusIsReadFromTheScriptsReply)
{
    // The warning line shows that the process output goes through the same lenient reading as the
    // table's texts.
    answer("WARNING: slow\r\n{\"networks\":[{\"category\":\"Public\",\"ipv4\":\"Internet\"}],\"rules\":[]}\r\n", 0);
    EXPECT_EQ(runTask(torvel::readFirewallStatus(helper)).toString(),
              QStringLiteral("FirewallStatus(networks: public, rules: none, 0 rule(s))"));
    EXPECT_EQ(scriptRun(), torvel::firewallStatusScript(kAwkwardExecutable));

    // The reply is well formed, but an exit code other than 0 makes it count for nothing.
    answer("{\"networks\":[{\"category\":\"Public\",\"ipv4\":\"Internet\"}],\"rules\":[]}", 1);
    EXPECT_FALSE(runTask(torvel::readFirewallStatus(helper)).known);
    // An interpreter that cannot be started also leads to the unknown status and not to an error
    // that the caller has to catch.
    EXPECT_FALSE(runTask(torvel::readFirewallStatus(helperWith(dir.file(QStringLiteral("none.exe"))))).known);
}

TEST_F(HelperFixture, RepairResultsFollowTheExitCode)
{
    // Exit codes here are eight bits: the refused elevation's 1223 is
    // checked on the mapping alone.
    EXPECT_EQ(torvel::firewallFixResultFor(1223), FirewallFixResult::cancelled);
    // In eight bits 1223 becomes 199, since 1223 - 4 × 256 = 199. That is a failure like any
    // other, so a cut-down code is not taken for a refusal.
    EXPECT_EQ(torvel::firewallFixResultFor(1223 & 0xFF), FirewallFixResult::failed);
    const std::pair<int, FirewallFixResult> cases[] = {
        {0, FirewallFixResult::done},
        {2, FirewallFixResult::failed},
        {1, FirewallFixResult::failed},
    };
    // The reply stays empty throughout: the result of a repair depends on the exit code alone.
    for (const auto &[exitCode, expected] : cases) {
        answer(QByteArray(), exitCode);
        EXPECT_EQ(runTask(torvel::runFirewallFix(helper)), expected) << exitCode;
    }
    // It is the outer script that is run; the inner one travels only in its encoded argument.
    EXPECT_EQ(scriptRun(), torvel::firewallRepairOuterScript(kAwkwardExecutable));
    EXPECT_EQ(runTask(torvel::runFirewallFix(helperWith(dir.file(QStringLiteral("none.exe"))))),
              FirewallFixResult::failed);
    // A negative code, which neither script returns, also maps to failure.
    EXPECT_EQ(torvel::firewallFixResultFor(-1), FirewallFixResult::failed);

    // Opening the settings has just two outcomes: exit code 0 is true and 1 is false. The answer
    // is set again because the loop above left the exit code at 1.
    answer(QByteArray(), 0);
    EXPECT_TRUE(runTask(torvel::openNetworkSettings(helper)));
    EXPECT_EQ(scriptRun(), torvel::networkSettingsScript());
    answer(QByteArray(), 1);
    EXPECT_FALSE(runTask(torvel::openNetworkSettings(helper)));
}

} // namespace firewall_tests
