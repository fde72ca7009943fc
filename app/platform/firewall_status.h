#pragma once
// Whether the Windows Firewall lets a phone reach the application: the
// status script (network categories of the PC's connections, the firewall
// rules bound to the executable), its JSON reply read leniently, and the
// decisions drawn from it. The unknown status blocks nothing.

#include "frame/provider_container.h"
#include "platform/powershell_runner.h"

#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace torvel {

enum class NetworkCategory { publicNetwork, privateNetwork, domain };

QString networkCategoryName(NetworkCategory category);

// The categories in their fixed order (public, private, domain), for text forms.
using NetworkCategories = QSet<NetworkCategory>;

struct FirewallRule {
    bool allow = false; // false: block
    bool enabled = false;
    bool inbound = false;       // false: outbound
    NetworkCategories profiles; // empty: every profile

    QString toString() const;
    bool operator==(const FirewallRule &) const = default;
};

enum class FirewallRuleState { allowed, blocked, none, unknown };

QString firewallRuleStateName(FirewallRuleState state);

struct FirewallStatus {
    bool known = false;
    NetworkCategories networks;
    QList<FirewallRule> rules;

    static FirewallStatus unknown() { return {}; }
    QString toString() const;
    bool operator==(const FirewallStatus &) const = default;
};

// What the firewall checks and repairs run with: the running executable and
// the two time limits, and the interpreter runner.
class FirewallHelper {
public:
    FirewallHelper(QString executablePath, std::shared_ptr<const PowerShellRunner> runner)
        : executablePath_(std::move(executablePath)), runner_(std::move(runner))
    {}

    const QString &executablePath() const { return executablePath_; }
    const PowerShellRunner &runner() const { return *runner_; }
    std::chrono::milliseconds statusTimeout() const { return std::chrono::seconds(15); }
    std::chrono::milliseconds repairTimeout() const { return std::chrono::seconds(180); }

private:
    QString executablePath_;
    std::shared_ptr<const PowerShellRunner> runner_;
};

// The application's helper; none where there is no Windows Firewall (every
// system but Windows) or when it cannot be made. Its users take none to mean
// that there is nothing to check.
const Provider<FirewallHelper> &firewallHelperProvider();

// The script that prints the status reply for this executable.
QString firewallStatusScript(const QString &executablePath);

// Runs the status script under the status limit: a non-zero exit code gives
// the unknown status, 0 gives the parsed output.
QCoro::Task<FirewallStatus> readFirewallStatus(std::shared_ptr<const FirewallHelper> helper);

// Never throws: output without a readable reply gives the unknown status.
FirewallStatus parseFirewallStatus(const QString &output);

FirewallRuleState firewallRuleState(const FirewallStatus &status);
bool needsPrivateNetwork(const FirewallStatus &status);
bool firewallMayBlockPhone(const FirewallStatus &status);

} // namespace torvel
