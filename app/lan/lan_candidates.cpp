/*
 * Finds the IPv4 addresses under which a phone on the local network could reach this device, and
 * puts the likeliest first. Addresses come from the network interfaces, get a transport guessed
 * from the adapter's name, are marked if the best default route uses them, and are then filtered,
 * scored and sorted. The marking must come before the filtering, because a bridged Hyper-V switch
 * passes the filter only as the default. The configured fallback addresses take the same path, but
 * only when the interfaces leave nothing usable.
 */
#include "lan/lan_candidates.h"

#include <QHashFunctions>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <algorithm>

namespace torvel {

namespace lan_names {

// The adapter names of Windows; on Linux a second list beside them knows the
// kernel's names of Wi-Fi cards, bridges, container links and tunnels.
#ifdef Q_OS_LINUX
constexpr bool kLinuxNames = true;
#else
constexpr bool kLinuxNames = false;
#endif

// The patterns are searched for anywhere in a name unless they start with ^, so "wlan" also finds
// "My WLAN 2".
QRegularExpression caseless(const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption);
}

// Needs a digit after the word: "ap0" and "swlan0" match, "apple" does not. Like its siblings
// below, the pattern is built once, on first use.
const QRegularExpression &hotspot()
{
    static const QRegularExpression p = caseless("^(ap|swlan|softap)[0-9]");
    return p;
}
const QRegularExpression &wifi()
{
    static const QRegularExpression p = caseless("wi-?fi|wlan|wireless");
    return p;
}
const QRegularExpression &linuxWifi()
{
    static const QRegularExpression p = caseless("^wl");
    return p;
}
const QRegularExpression &ethernet()
{
    static const QRegularExpression p = caseless("ethernet|^eth|^en");
    return p;
}
const QRegularExpression &hyperVSwitch()
{
    static const QRegularExpression p = caseless("vethernet");
    return p;
}
// The boundaries differ on purpose of matching: "tap" must end as a word or in digits, so "tap0"
// matches and "tape" does not, while "tun" may run on, so "tunnel" matches too. The plain words
// match anywhere in the name.
const QRegularExpression &virtualAdapter()
{
    static const QRegularExpression p =
        caseless("(vethernet|wsl|hyper-v|default switch|virtualbox|vmware|vmnet|docker|npcap|loopback|bluetooth|"
                 "tailscale|zerotier|wireguard|\\bwg[0-9]|\\btun[0-9]*|\\btap[0-9]*\\b|wintun|openvpn|nordlynx|"
                 "mullvad|proton|hamachi|radmin|forti|anyconnect|globalprotect|pangp|rmnet|ccmni|p2p|dummy)");
    return p;
}
// These are prefixes of kernel names. "br-" needs its dash, so a plain bridge such as "br0" does
// not count as virtual.
const QRegularExpression &linuxVirtualAdapter()
{
    static const QRegularExpression p =
        caseless("^(virbr|br-|veth|docker|lxc|lxd|vboxnet|vmnet|podman|cni|flannel|zt|tailscale|wg|tun|tap)");
    return p;
}

quint32 bitsOf(const char *dotted) { return QHostAddress(QString::fromLatin1(dotted)).toIPv4Address(); }

// The base must be a valid dotted IPv4 literal; otherwise ipv4InSubnet() answers false and the
// block silently matches nothing.
bool inBlock(const QHostAddress &address, const char *base, int prefix)
{
    return ipv4InSubnet(address, QHostAddress(QString::fromLatin1(base)), prefix);
}

bool isIpv4(const QHostAddress &address) { return address.protocol() == QAbstractSocket::IPv4Protocol; }

// Rules 1 to 4 of the exclusions: everything but the adapter's name.
bool excludedByAddress(const LanCandidate &candidate)
{
    const QHostAddress &a = candidate.address;
    if (!isIpv4(a))
        return true;
    // lanTransportOfName() gives neither of these, so this acts only on candidates whose transport
    // was set in another way.
    if (candidate.transport == LanTransport::vpn || candidate.transport == LanTransport::cellular)
        return true;
    if (a.isLoopback() || a.isLinkLocal() || a.isMulticast())
        return true;
    return inBlock(a, "127.0.0.0", 8) || inBlock(a, "169.254.0.0", 16) || inBlock(a, "0.0.0.0", 8) ||
           inBlock(a, "224.0.0.0", 3) || inBlock(a, "100.64.0.0", 10) || inBlock(a, "198.18.0.0", 15);
}

// A Hyper-V switch that bridges a physical card: only its switch word makes
// the name look virtual, and its address would be usable under any name.
bool isUsableHyperVSwitch(const LanCandidate &candidate)
{
    if (!hyperVSwitch().match(candidate.interfaceName).hasMatch())
        return false;
    QString rest = candidate.interfaceName;
    // The rest of the name is judged without the switch word: "vEthernet (LAN)" leaves "(LAN)" and
    // may pass, "vEthernet (WSL)" still holds "wsl" and fails.
    rest.replace(hyperVSwitch(), QStringLiteral(" "));
    if (isVirtualAdapterName(rest) || !isPrivateIpv4(candidate.address))
        return false;
    // An empty name matches no virtual pattern, so isExcludedLanCandidate() judges the address and
    // transport alone and does not call back here; this is what ends the recursion between the
    // two.
    LanCandidate unnamed = candidate;
    unnamed.interfaceName.clear();
    unnamed.isDefault = false;
    return !isExcludedLanCandidate(unnamed);
}

} // namespace lan_names

size_t qHash(const NetworkInterfaceInfo &info, size_t seed)
{
    return qHashMulti(seed, info.name, info.index, info.addresses);
}

QString LanCandidate::toString() const
{
    return QStringLiteral("LanCandidate(") + address.toString() + u'/' + QString::number(prefixLength) +
           QStringLiteral(", ") + interfaceName + QStringLiteral(", ") + enumText(transport) +
           (isDefault ? QStringLiteral(", default") : QString()) + QStringLiteral(", #") +
           QString::number(interfaceIndex) + u')';
}

// The order decides names that fit several patterns: "swlan0" also contains "wlan" and must be
// seen as a hotspot first. "vEthernet" contains "ethernet" and so counts as ethernet here; whether
// it is virtual is judged separately.
LanTransport lanTransportOfName(const QString &name)
{
    using namespace lan_names;
    if (hotspot().match(name).hasMatch())
        return LanTransport::hotspot;
    if (wifi().match(name).hasMatch() || (kLinuxNames && linuxWifi().match(name).hasMatch()))
        return LanTransport::wifi;
    if (ethernet().match(name).hasMatch())
        return LanTransport::ethernet;
    return LanTransport::other;
}

bool isVirtualAdapterName(const QString &name)
{
    using namespace lan_names;
    return virtualAdapter().match(name).hasMatch() || (kLinuxNames && linuxVirtualAdapter().match(name).hasMatch());
}

std::optional<QHostAddress> parseStrictIpv4(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QString trimmed = text.trimmed();
    const auto match = shape.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    for (int i = 1; i <= 4; ++i) {
        const QString part = match.captured(i);
        // A leading zero is refused because some parsers read such a part as octal; a single "0"
        // is fine.
        if (part.size() > 1 && part.startsWith(u'0'))
            return std::nullopt;
        if (part.toInt() > 255)
            return std::nullopt;
    }
    QHostAddress address;
    if (!address.setAddress(trimmed) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    return address;
}

std::optional<LanCandidate> parseAddressWithPrefix(const QString &text, const QString &interfaceName)
{
    static const QRegularExpression prefixShape(QStringLiteral("^[0-9]{1,2}$"));
    const QString trimmed = text.trimmed();
    QString addressText = trimmed;
    int prefix = 24;
    if (const qsizetype slash = trimmed.indexOf(u'/'); slash >= 0) {
        addressText = trimmed.left(slash);
        const QString prefixText = trimmed.mid(slash + 1);
        if (!prefixShape.match(prefixText).hasMatch() || prefixText.toInt() > 32)
            return std::nullopt;
        prefix = prefixText.toInt();
    }
    const auto address = parseStrictIpv4(addressText);
    if (!address)
        return std::nullopt;
    LanCandidate candidate;
    candidate.address = *address;
    candidate.interfaceName = interfaceName;
    candidate.transport = lanTransportOfName(interfaceName);
    candidate.prefixLength = prefix;
    return candidate;
}

bool isPrivateIpv4(const QHostAddress &address)
{
    using lan_names::inBlock;
    return inBlock(address, "10.0.0.0", 8) || inBlock(address, "172.16.0.0", 12) || inBlock(address, "192.168.0.0", 16);
}

bool ipv4InSubnet(const QHostAddress &address, const QHostAddress &base, int prefix)
{
    if (prefix < 0 || prefix > 32 || !lan_names::isIpv4(address) || !lan_names::isIpv4(base))
        return false;
    // Must be handled apart: a shift by 32 is undefined for a 32-bit value. The family check above
    // still holds, so an IPv6 address is outside even here.
    if (prefix == 0)
        return true;
    const int shift = 32 - prefix;
    return (address.toIPv4Address() >> shift) == (base.toIPv4Address() >> shift);
}

bool isExcludedLanCandidate(const LanCandidate &candidate)
{
    if (lan_names::excludedByAddress(candidate))
        return true;
    // A virtual name is forgiven only for a usable Hyper-V switch that also carries the default
    // route.
    if (isVirtualAdapterName(candidate.interfaceName))
        return !(candidate.isDefault && lan_names::isUsableHyperVSwitch(candidate));
    return false;
}

QList<LanCandidate> markDefaultLanCandidate(QList<LanCandidate> candidates, const QList<DefaultRoute> &routes)
{
    // Without routes the candidates keep the flags they came with.
    if (routes.isEmpty())
        return candidates;
    QList<QString> usable;
    for (const LanCandidate &candidate : std::as_const(candidates)) {
        // No default is marked yet, so a bridged Hyper-V switch still counts as excluded and has
        // to be let in by the second test.
        if (!isExcludedLanCandidate(candidate) || lan_names::isUsableHyperVSwitch(candidate))
            usable.append(candidate.address.toString());
    }
    const DefaultRoute *best = nullptr;
    for (const DefaultRoute &route : routes) {
        // Routes over excluded addresses are passed over even with a lower metric, so a VPN's
        // route does not take the default. The strict comparison keeps the first of equal metrics.
        if (usable.contains(route.interface) && (!best || route.metric < best->metric))
            best = &route;
    }
    // With no matching route every flag is cleared, earlier ones included.
    for (LanCandidate &candidate : candidates)
        candidate.isDefault = best && candidate.address.toString() == best->interface;
    return candidates;
}

int lanCandidateScore(const LanCandidate &candidate)
{
    using lan_names::inBlock;
    int score = candidate.isDefault ? 100 : 0;
    switch (candidate.transport) {
    case LanTransport::ethernet: score += 30; break;
    case LanTransport::wifi: score += 25; break;
    case LanTransport::hotspot: score += 20; break;
    default: break;
    }
    if (inBlock(candidate.address, "192.168.0.0", 16))
        score += 20;
    else if (inBlock(candidate.address, "10.0.0.0", 8))
        score += 15;
    else if (inBlock(candidate.address, "172.16.0.0", 12))
        score += 10;
    return score;
}

QList<LanCandidate> filterAndOrderLanCandidates(const QList<LanCandidate> &candidates)
{
    QList<LanCandidate> kept;
    for (const LanCandidate &candidate : candidates) {
        if (isExcludedLanCandidate(candidate))
            continue;
        // An address listed twice keeps its first entry, with that entry's name and transport.
        const bool seen = std::any_of(kept.cbegin(), kept.cend(),
                                      [&](const LanCandidate &k) { return k.address == candidate.address; });
        if (!seen)
            kept.append(candidate);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const LanCandidate &a, const LanCandidate &b) {
        // Ties are real: Wi-Fi on 192.168.x.x and ethernet on 10.x.x.x both score 45, and the
        // lower interface index then goes first. Addresses of one interface with equal scores keep
        // their listed order, as the sort is stable.
        const int sa = lanCandidateScore(a);
        const int sb = lanCandidateScore(b);
        if (sa != sb)
            return sa > sb;
        return a.interfaceIndex < b.interfaceIndex;
    });
    return kept;
}

QList<NetworkInterfaceInfo> listIpv4Interfaces()
{
    QList<NetworkInterfaceInfo> result;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!iface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        NetworkInterfaceInfo info;
        // The readable name is what the Windows patterns are written for, such as "Wi-Fi" or
        // "vEthernet (WSL)".
        info.name = iface.humanReadableName();
        info.index = iface.index();
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                info.addresses.append(entry.ip());
        }
        // An interface without IPv4 addresses is listed too, with an empty address list.
        result.append(std::move(info));
    }
    return result;
}

QList<LanCandidate> listLanCandidates(const LanCandidateSources &sources)
{
    QList<DefaultRoute> routes;
    try {
        if (sources.routes)
            routes = sources.routes();
    } catch (...) {
        // Missing routes are no failure: the candidates are then ordered by transport and address
        // block alone.
        routes.clear();
    }
    QList<LanCandidate> primary;
    try {
        const QList<NetworkInterfaceInfo> interfaces =
            sources.interfaces ? sources.interfaces() : QList<NetworkInterfaceInfo>();
        for (const NetworkInterfaceInfo &iface : interfaces) {
            for (const QHostAddress &address : iface.addresses) {
                if (address.protocol() != QAbstractSocket::IPv4Protocol)
                    continue;
                LanCandidate candidate;
                candidate.address = address;
                candidate.interfaceName = iface.name;
                candidate.transport = lanTransportOfName(iface.name);
                candidate.interfaceIndex = iface.index;
                primary.append(std::move(candidate));
            }
        }
    } catch (...) {
        // A failure part way drops what was gathered, so the fallback below is used instead of
        // half a list.
        primary.clear();
    }
    QList<LanCandidate> ordered = filterAndOrderLanCandidates(markDefaultLanCandidate(primary, routes));
    if (!ordered.isEmpty())
        return ordered;
    QList<LanCandidate> fallback;
    for (const auto &[text, name] : sources.fallback) {
        // Entries that do not parse are skipped. The rest are filtered like interface addresses,
        // so the final list can still be empty.
        if (auto candidate = parseAddressWithPrefix(text, name))
            fallback.append(std::move(*candidate));
    }
    return filterAndOrderLanCandidates(markDefaultLanCandidate(fallback, routes));
}

} // namespace torvel
