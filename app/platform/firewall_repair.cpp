/*
 * Builds the PowerShell scripts that replace the executable's inbound firewall rules or open the
 * network settings, and runs them through the helper's runner. The repair is nested: the outer
 * script carries the inner one in encoded form, starts it elevated and waits for it. Exit codes
 * are the only thing that travels back, so the numbers in the scripts and in firewallFixResultFor
 * must change together.
 */
#include "platform/firewall_repair.h"

namespace torvel {

// The repair also finds its earlier rules by this name. After a change of the text, rules created
// under the old name would no longer be removed.
QString firewallRuleDisplayName() { return QStringLiteral("Torvel Player (LAN pairing)"); }

QString firewallRepairInnerScript(const QString &executablePath)
{
    // Block rules go first because in Windows Firewall they win over allow rules; rules with the
    // repair's own name go next, so repeated runs do not pile up. Lookups continue silently since
    // finding no rule is normal, while 'Stop' sends other errors to the catch. The path appears
    // twice: escaped for -Program, which takes wildcards, and plain for the exact comparison. One
    // arg call fills all three markers at once, so a path containing "%2" is not substituted
    // again.
    return QStringLiteral(
               "$ErrorActionPreference = 'Stop'\n"
               "$ProgressPreference = 'SilentlyContinue'\n"
               "$exe = %1\n"
               "$name = %2\n"
               "try {\n"
               "  $blocking = @(Get-NetFirewallApplicationFilter -PolicyStore PersistentStore -Program %3 "
               "-ErrorAction SilentlyContinue |\n"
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
               "}\n")
        .arg(quotePowerShellLiteral(executablePath), quotePowerShellLiteral(firewallRuleDisplayName()),
             quotePowerShellLiteral(escapePowerShellWildcards(executablePath)));
}

QString firewallRepairOuterScript(const QString &executablePath)
{
    // The encoded form spares the script's quotes and line breaks from argument parsing. -PassThru
    // and -Wait are both needed to read the exit code of the elevated process.
    return QStringLiteral(
               "$ErrorActionPreference = 'Stop'\n"
               "try {\n"
               "  $shell = Join-Path $env:SystemRoot 'System32\\WindowsPowerShell\\v1.0\\powershell.exe'\n"
               "  $arguments = @('-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass', "
               "'-EncodedCommand', %1)\n"
               "  $elevated = Start-Process -FilePath $shell -Verb RunAs -Wait -PassThru -WindowStyle Hidden "
               "-ArgumentList $arguments\n"
               "  exit $elevated.ExitCode\n"
               "} catch {\n"
               "  exit %2\n"
               "}\n")
        .arg(quotePowerShellLiteral(encodePowerShellCommand(firewallRepairInnerScript(executablePath))))
        .arg(kElevationRefusedExitCode);
}

QString networkSettingsScript()
{
    return QStringLiteral("$ErrorActionPreference = 'Stop'\n"
                          "try {\n"
                          "  Start-Process 'ms-settings:network-status'\n"
                          "  exit 0\n"
                          "} catch {\n"
                          "  exit 1\n"
                          "}\n");
}

FirewallFixResult firewallFixResultFor(int exitCode)
{
    if (exitCode == 0)
        return FirewallFixResult::done;
    // The outer catch covers its whole try block, so this also stands for an elevated start that
    // failed for a reason other than a declined prompt.
    if (exitCode == kElevationRefusedExitCode)
        return FirewallFixResult::cancelled;
    return FirewallFixResult::failed;
}

QCoro::Task<FirewallFixResult> runFirewallFix(std::shared_ptr<const FirewallHelper> helper)
{
    // The time limit includes the wait for the user's answer to the elevation prompt. The helper
    // is held by value, which keeps the runner behind the reference alive until the task ends.
    auto run = helper->runner().runPowerShellBounded(firewallRepairOuterScript(helper->executablePath()),
                                                     helper->repairTimeout());
    const PowerShellResult result = co_await run;
    co_return firewallFixResultFor(result.exitCode);
}

QCoro::Task<bool> openNetworkSettings(std::shared_ptr<const FirewallHelper> helper)
{
    auto run = helper->runner().runPowerShellBounded(networkSettingsScript(), std::chrono::seconds(15));
    const PowerShellResult result = co_await run;
    co_return result.exitCode == 0;
}

} // namespace torvel
