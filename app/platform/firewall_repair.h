#pragma once
// Repairing the firewall rules of the executable (an elevated interpreter
// removes the inbound block rules bound to it and creates one allow rule for
// private and domain networks) and opening the system's network settings.

#include "platform/firewall_status.h"

#include <QString>

#include <QCoroTask>

#include <memory>

namespace torvel {

enum class FirewallFixResult { done, cancelled, failed };

inline constexpr int kElevationRefusedExitCode = 1223;

// The rule the repair creates, by its display name.
QString firewallRuleDisplayName();

// The script run elevated: exits 0, or 2 when a rule could not be removed or
// created.
QString firewallRepairInnerScript(const QString &executablePath);
// The script the runner starts: it runs the inner script through the
// elevation prompt and exits with its code, or 1223 when the elevation did
// not start.
QString firewallRepairOuterScript(const QString &executablePath);
QString networkSettingsScript();

// 0 gives done, 1223 cancelled, any other code (-1 included) failed.
FirewallFixResult firewallFixResultFor(int exitCode);

QCoro::Task<FirewallFixResult> runFirewallFix(std::shared_ptr<const FirewallHelper> helper);
// True when the settings page was opened.
QCoro::Task<bool> openNetworkSettings(std::shared_ptr<const FirewallHelper> helper);

} // namespace torvel
