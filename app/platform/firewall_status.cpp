/*
 * Asks PowerShell for the network categories and the firewall rules of the executable, and judges
 * from the reply whether a phone can get through. readFirewallStatus runs the script and hands its
 * output to parseFirewallStatus, which finds the JSON object and reads each entry on its own, so
 * an unreadable entry is dropped without losing the rest. The resulting FirewallStatus is a plain
 * value, and the decision functions at the end work on it without further system calls. A failure
 * on the way gives the unknown status, for which no decision reports a block.
 */
#include "platform/firewall_status.h"

#include "frame/json.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <optional>
#include <vector>

namespace torvel {

namespace firewall_reply {

// In characters. Above this size findReplyObject tries only the last line after the whole text and
// skips the search by braces.
constexpr qsizetype kLongReply = 262144;
// A QSet iterates in no fixed order, so text forms walk this array to come out the same each time.
const NetworkCategory kCategoryOrder[] = {NetworkCategory::publicNetwork, NetworkCategory::privateNetwork,
                                          NetworkCategory::domain};

QString categoryNames(const NetworkCategories &categories)
{
    QStringList names;
    for (const NetworkCategory category : kCategoryOrder) {
        if (categories.contains(category))
            names.append(networkCategoryName(category));
    }
    return names.join(QLatin1Char('+'));
}

std::optional<Json> decodeObject(const QString &text)
{
    auto value = tryJsonDecode(std::optional<QString>(text));
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

// trimmed() does not remove U+FEFF, as it is not white space, and a leading one could upset the
// JSON decoding.
QString dropByteOrderMark(const QString &text) { return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text; }

// The reply object found in the interpreter's output, which may carry
// warning lines around it.
std::optional<Json> findReplyObject(const QString &output)
{
    const QString text = dropByteOrderMark(output).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Text that is valid JSON as a whole settles the matter: an array or a number gives none, with
    // no search inside it.
    if (auto whole = tryJsonDecode(std::optional<QString>(text)))
        return whole->is_object() ? std::optional<Json>(std::move(*whole)) : std::nullopt;
    static const QRegularExpression lineEnds(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineEnds);
    const qsizetype first = text.size() > kLongReply ? lines.size() - 1 : 0;
    // Goes backwards because the script prints its reply last; of several object lines the last
    // one wins.
    for (qsizetype i = lines.size() - 1; i >= first && i >= 0; --i) {
        const QString line = dropByteOrderMark(lines[i].trimmed());
        if (!line.startsWith(QLatin1Char('{')))
            continue;
        if (auto object = decodeObject(line))
            return object;
    }
    if (text.size() > kLongReply)
        return std::nullopt;
    // Last resort for a reply spread over several lines: everything from the first opening to the
    // last closing brace. A warning with a brace of its own before the reply makes this decoding
    // fail, which gives none.
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < open)
        return std::nullopt;
    return decodeObject(text.mid(open, close - open + 1));
}

// A member matched by its exact key first, then without regard to case.
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    if (const Json *exact = jsonMember(object, key))
        return exact;
    const QString wanted = QString::fromLatin1(key);
    // The returned pointer refers into the object passed in, so that object must outlive its use.
    // If several keys differ only in case, the first in iteration order is taken.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (QString::fromStdString(it.key()).compare(wanted, Qt::CaseInsensitive) == 0)
            return &it.value();
    }
    return nullptr;
}

std::vector<const Json *> asList(const Json *value)
{
    // A lone value counts as a list of one, since PowerShell tends to unwrap arrays with a single
    // element. A missing value gives an empty list; a JSON null gives one item, which the readers
    // then reject. The pointers borrow from the value.
    std::vector<const Json *> items;
    if (!value)
        return items;
    if (value->is_array()) {
        for (const Json &item : *value)
            items.push_back(&item);
    } else {
        items.push_back(value);
    }
    return items;
}

// An integer from 0 to 65535, or a float without a fraction in that range.
std::optional<int> smallNumber(const Json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer()) {
        // An unsigned value may exceed the qint64 range and turn negative when converted. Capping
        // it at 1048576 avoids this, and the capped value still fails the range check below.
        const auto n = value->is_number_unsigned() ? qint64(std::min<quint64>(value->get<quint64>(), 1u << 20))
                                                   : value->get<qint64>();
        if (n >= 0 && n <= 65535)
            return int(n);
        return std::nullopt;
    }
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // The range is tested before the cast because converting a double that does not fit is
        // undefined; NaN fails the first comparison. 2.0 gives 2, while 2.5 gives none.
        if (d >= 0 && d <= 65535 && d == double(qint64(d)))
            return int(d);
    }
    return std::nullopt;
}

std::optional<QString> word(const Json *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    // Trimmed and in lower case, so callers must compare with lower-case words. None compares
    // unequal to every word, which lets them skip a separate check.
    return QString::fromStdString(value->get<std::string>()).trimmed().toLower();
}

std::optional<NetworkCategory> readCategory(const Json *value)
{
    // Numbers and words are both accepted for the same category. A number outside 0 to 2 gives
    // none.
    if (const auto n = smallNumber(value)) {
        switch (*n) {
        case 0: return NetworkCategory::publicNetwork;
        case 1: return NetworkCategory::privateNetwork;
        case 2: return NetworkCategory::domain;
        default: return std::nullopt;
        }
    }
    const auto text = word(value);
    if (text == QLatin1String("public"))
        return NetworkCategory::publicNetwork;
    if (text == QLatin1String("private"))
        return NetworkCategory::privateNetwork;
    if (text == QLatin1String("domainauthenticated") || text == QLatin1String("domain"))
        return NetworkCategory::domain;
    return std::nullopt;
}

bool readsInternet(const Json *value)
{
    // 4 and the word "internet" mean the same here; a missing or unreadable value counts as not
    // connected.
    if (const auto n = smallNumber(value))
        return *n == 4;
    return word(value) == QLatin1String("internet");
}

// Reads one of two values given by number and by word; none for anything else.
std::optional<bool> readPair(const Json *value, int trueNumber, int falseNumber, const char *trueWord,
                             const char *falseWord)
{
    // For an action, called with 2 and 4, the number 2 gives true (allow), 4 gives false (block)
    // and 3 gives none. The words passed in must be lower case.
    if (const auto n = smallNumber(value)) {
        if (*n == trueNumber)
            return true;
        if (*n == falseNumber)
            return false;
        return std::nullopt;
    }
    const auto text = word(value);
    if (text == QLatin1String(trueWord))
        return true;
    if (text == QLatin1String(falseWord))
        return false;
    return std::nullopt;
}

std::optional<NetworkCategories> readProfiles(const Json *value)
{
    if (const auto n = smallNumber(value)) {
        // The number is a set of bits: 1 domain, 2 private, 4 public. So 6 gives private and
        // public, and 8 is rejected for its unknown bit. 0 gives the empty set, which stands for
        // every profile.
        if (*n & ~0x7)
            return std::nullopt;
        NetworkCategories profiles;
        if (*n & 1)
            profiles.insert(NetworkCategory::domain);
        if (*n & 2)
            profiles.insert(NetworkCategory::privateNetwork);
        if (*n & 4)
            profiles.insert(NetworkCategory::publicNetwork);
        return profiles;
    }
    const auto text = word(value);
    if (!text)
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[ \\t\\r\\n\\f\\v,;|+]+"));
    NetworkCategories profiles;
    bool anyKnown = false;
    bool all = false;
    // Text such as "Domain, Private" gives both categories. Unknown words are ignored next to a
    // known one, but text without a known word is unreadable, because an empty set would wrongly
    // mean every profile.
    for (const QString &part : text->split(separators, Qt::SkipEmptyParts)) {
        if (part == QLatin1String("any") || part == QLatin1String("all")) {
            all = true;
            anyKnown = true;
        } else if (part == QLatin1String("domain")) {
            profiles.insert(NetworkCategory::domain);
            anyKnown = true;
        } else if (part == QLatin1String("private")) {
            profiles.insert(NetworkCategory::privateNetwork);
            anyKnown = true;
        } else if (part == QLatin1String("public")) {
            profiles.insert(NetworkCategory::publicNetwork);
            anyKnown = true;
        }
    }
    if (!anyKnown)
        return std::nullopt;
    // "any" or "all" overrides the other words: "private, any" gives the empty set.
    return all ? NetworkCategories{} : profiles;
}

std::optional<FirewallRule> readRule(const Json &entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const auto allow = readPair(member(entry, "action"), 2, 4, "allow", "block");
    const Json *enabledValue = member(entry, "enabled");
    // A real JSON boolean is taken as it is. In number form 1 is enabled and 2 is disabled, so 2
    // must not be read as a truth value.
    const auto enabled = enabledValue && enabledValue->is_boolean() ? std::optional<bool>(enabledValue->get<bool>())
                                                                    : readPair(enabledValue, 1, 2, "true", "false");
    const auto inbound = readPair(member(entry, "direction"), 1, 2, "inbound", "outbound");
    const auto profiles = readProfiles(member(entry, "profile"));
    // One unreadable field drops the rule, since a guessed default could turn it into a block or
    // an allow.
    if (!allow || !enabled || !inbound || !profiles)
        return std::nullopt;
    return FirewallRule{*allow, *enabled, *inbound, *profiles};
}

bool coversAllOrPublic(const FirewallRule &rule)
{
    return rule.profiles.isEmpty() || rule.profiles.contains(NetworkCategory::publicNetwork);
}

} // namespace firewall_reply

QString networkCategoryName(NetworkCategory category)
{
    switch (category) {
    case NetworkCategory::publicNetwork: return QStringLiteral("public");
    case NetworkCategory::privateNetwork: return QStringLiteral("private");
    case NetworkCategory::domain: return QStringLiteral("domain");
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // when a new enumerator is not handled.
    return {};
}

QString firewallRuleStateName(FirewallRuleState state)
{
    switch (state) {
    case FirewallRuleState::allowed: return QStringLiteral("allowed");
    case FirewallRuleState::blocked: return QStringLiteral("blocked");
    case FirewallRuleState::none: return QStringLiteral("none");
    case FirewallRuleState::unknown: return QStringLiteral("unknown");
    }
    return {};
}

QString FirewallRule::toString() const
{
    return QStringLiteral("FirewallRule(%1, enabled: %2, inbound: %3, profiles: %4)")
        .arg(allow ? QStringLiteral("allow") : QStringLiteral("block"),
             enabled ? QStringLiteral("true") : QStringLiteral("false"),
             inbound ? QStringLiteral("true") : QStringLiteral("false"), firewall_reply::categoryNames(profiles));
}

QString FirewallStatus::toString() const
{
    if (!known)
        return QStringLiteral("FirewallStatus(unknown)");
    return QStringLiteral("FirewallStatus(networks: %1, rules: %2, %3 rule(s))")
        .arg(firewall_reply::categoryNames(networks), firewallRuleStateName(firewallRuleState(*this)))
        .arg(rules.size());
}

const Provider<FirewallHelper> &firewallHelperProvider()
{
    // The function-local static is built once, at the first call. The null pointer is a regular
    // result here: it is what other systems get and what a failed construction leaves.
    static const Provider<FirewallHelper> p("firewallHelperProvider", [](ProviderRef &) {
        std::shared_ptr<FirewallHelper> helper;
#ifdef Q_OS_WIN
        try {
            helper = std::make_shared<FirewallHelper>(QCoreApplication::applicationFilePath(),
                                                      std::make_shared<PowerShellRunner>());
        } catch (...) {
            helper.reset();
        }
#endif
        return helper;
    });
    return p;
}

QString firewallStatusScript(const QString &executablePath)
{
    const QString exe = quotePowerShellLiteral(executablePath);
    const QString pattern = quotePowerShellLiteral(escapePowerShellWildcards(executablePath));
    // The active store holds the rules in effect, including those from policy, while the repair
    // edits the persistent store. Errors are silenced, so a failed query leaves an empty list and
    // the reply is still printed. The string casts make enumerations print as words. Both path
    // forms go in with one arg call, so marker-like text in the path stays untouched.
    return QStringLiteral(
               "$ErrorActionPreference = 'SilentlyContinue'\n"
               "$ProgressPreference = 'SilentlyContinue'\n"
               "try { [Console]::OutputEncoding = [System.Text.Encoding]::UTF8 } catch { }\n"
               "$exe = %1\n"
               "$networks = @(Get-NetConnectionProfile | ForEach-Object {\n"
               "  [pscustomobject]@{ category = [string]$_.NetworkCategory; ipv4 = [string]$_.IPv4Connectivity }\n"
               "})\n"
               "$rules = @(Get-NetFirewallApplicationFilter -PolicyStore ActiveStore -Program %2 |\n"
               "  Where-Object { $_.Program -eq $exe } | Get-NetFirewallRule | ForEach-Object {\n"
               "  [pscustomobject]@{ action = [string]$_.Action; enabled = [string]$_.Enabled; "
               "direction = [string]$_.Direction; profile = [string]$_.Profile }\n"
               "})\n"
               "ConvertTo-Json -InputObject ([pscustomobject]@{ networks = $networks; rules = $rules }) "
               "-Compress -Depth 4\n")
        .arg(exe, pattern);
}

QCoro::Task<FirewallStatus> readFirewallStatus(std::shared_ptr<const FirewallHelper> helper)
{
    // The coroutine owns a share of the helper, which keeps the runner alive while the script
    // runs.
    auto run =
        helper->runner().runPowerShellBounded(firewallStatusScript(helper->executablePath()), helper->statusTimeout());
    const PowerShellResult result = co_await run;
    if (result.exitCode != 0)
        co_return FirewallStatus::unknown();
    const FirewallStatus status = parseFirewallStatus(result.output);
    co_return status;
}

FirewallStatus parseFirewallStatus(const QString &output)
{
    using namespace firewall_reply;
    try {
        const auto reply = findReplyObject(output);
        if (!reply)
            return FirewallStatus::unknown();
        NetworkCategories all;
        NetworkCategories connected;
        for (const Json *entry : asList(member(*reply, "networks"))) {
            // An entry may also be a bare category, as in ["Private"]. It is counted in all but
            // never in connected, having no connectivity field.
            const Json *categoryValue = entry->is_object() ? member(*entry, "category") : entry;
            const auto category = readCategory(categoryValue);
            if (!category)
                continue;
            all.insert(*category);
            if (entry->is_object() && readsInternet(member(*entry, "ipv4")))
                connected.insert(*category);
        }
        FirewallStatus status;
        // Any reply object makes the status known, even {}, which gives no networks and no rules.
        status.known = true;
        // Networks with internet access take precedence: an offline public one beside an online
        // private one leaves only private. When none is online, every category found is kept.
        status.networks = connected.isEmpty() ? all : connected;
        for (const Json *entry : asList(member(*reply, "rules"))) {
            if (auto rule = readRule(*entry))
                status.rules.append(*rule);
        }
        return status;
    } catch (...) {
        return FirewallStatus::unknown();
    }
}

FirewallRuleState firewallRuleState(const FirewallStatus &status)
{
    if (!status.known)
        return FirewallRuleState::unknown;
    bool allowed = false;
    for (const FirewallRule &rule : status.rules) {
        // A rule for private networks is ignored when only a public one is connected. With no
        // profile listed, or no network known, the profile cannot rule it out.
        const bool relevant =
            rule.enabled && rule.inbound &&
            (rule.profiles.isEmpty() || status.networks.isEmpty() || rule.profiles.intersects(status.networks));
        if (!relevant)
            continue;
        // Returns at the first relevant block rule, so a block wins over an allow whatever their
        // order in the list.
        if (!rule.allow)
            return FirewallRuleState::blocked;
        if (firewall_reply::coversAllOrPublic(rule))
            allowed = true;
    }
    return allowed ? FirewallRuleState::allowed : FirewallRuleState::none;
}

bool needsPrivateNetwork(const FirewallStatus &status)
{
    // Without a public network there is nothing to switch, so an unknown status and an empty
    // network set both give false.
    if (!status.known || !status.networks.contains(NetworkCategory::publicNetwork))
        return false;
    // The rule made by the repair covers private and domain networks only, so on a public network
    // the answer stays true after a repair until the category changes.
    for (const FirewallRule &rule : status.rules) {
        if (rule.enabled && rule.inbound && rule.allow && firewall_reply::coversAllOrPublic(rule))
            return false;
    }
    return true;
}

bool firewallMayBlockPhone(const FirewallStatus &status)
{
    // An unknown status gives false on both sides, as its rule state is unknown and not blocked.
    return needsPrivateNetwork(status) || firewallRuleState(status) == FirewallRuleState::blocked;
}

} // namespace torvel
