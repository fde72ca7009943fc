#pragma once
// Which of the television's IPv4 addresses the pairing page listens on. The
// machine's addresses are classified by the name of their interface, those a
// phone on the home network cannot use are dropped (loopback, link-local,
// special ranges, VPNs, the virtual switches of hypervisors and containers),
// the one that carries the default route is marked, and the rest are
// ordered best first.

#include "frame/enum_table.h"
#include "platform/default_routes.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace torvel {

// One interface as the platform reports it.
struct NetworkInterfaceInfo {
    QString name;
    int index = 0;
    QList<QHostAddress> addresses; // IPv4 only
    bool operator==(const NetworkInterfaceInfo &) const = default;
};
size_t qHash(const NetworkInterfaceInfo &info, size_t seed = 0);

enum class LanTransport { ethernet, wifi, hotspot, vpn, cellular, other };
TORVEL_ENUM_TABLE(LanTransport, {ethernet, u"ethernet"}, {wifi, u"wifi"}, {hotspot, u"hotspot"}, {vpn, u"vpn"},
                  {cellular, u"cellular"}, {other, u"other"});

struct LanCandidate {
    QHostAddress address;
    QString interfaceName;
    LanTransport transport = LanTransport::other;
    int prefixLength = 24;
    bool isDefault = false; // the default route leaves through this address
    int interfaceIndex = 0;
    bool operator==(const LanCandidate &) const = default;
    // "LanCandidate(192.168.1.30/24, Wi-Fi, wifi, default, #8)"
    QString toString() const;
};

// The transport an interface's name tells: hotspot, Wi-Fi, Ethernet or other.
LanTransport lanTransportOfName(const QString &interfaceName);
// Whether the name is that of a virtual, tunnel or other non-LAN adapter.
bool isVirtualAdapterName(const QString &interfaceName);

// A dotted IPv4 address with no leading zeros and parts of at most 255,
// white space around it allowed; none otherwise.
std::optional<QHostAddress> parseStrictIpv4(const QString &text);
// "address" or "address/prefix" (prefix 0 to 32, 24 when absent) as a
// candidate of that interface; none when either part is not well formed.
std::optional<LanCandidate> parseAddressWithPrefix(const QString &text, const QString &interfaceName);
// Inside 10.0.0.0/8, 172.16.0.0/12 or 192.168.0.0/16.
bool isPrivateIpv4(const QHostAddress &address);
// The top `prefix` bits agree (prefix 0 to 32; anything else is false).
bool ipv4InSubnet(const QHostAddress &address, const QHostAddress &base, int prefix);

// Whether a phone could not use the candidate (its default flag counts: a
// bridged Hyper-V switch carrying the default route stays usable).
bool isExcludedLanCandidate(const LanCandidate &candidate);
// Sets the default flag on the candidates whose address is that of the
// usable default route with the lowest metric; without routes nothing changes.
QList<LanCandidate> markDefaultLanCandidate(QList<LanCandidate> candidates, const QList<DefaultRoute> &routes);
// Drops the excluded candidates and repeated addresses, then orders by
// score (default route, transport, private range), interface index and
// position.
QList<LanCandidate> filterAndOrderLanCandidates(const QList<LanCandidate> &candidates);
int lanCandidateScore(const LanCandidate &candidate);

// The machine's interfaces that are up, with their IPv4 addresses.
QList<NetworkInterfaceInfo> listIpv4Interfaces();

// Where the candidates come from: the platform's interfaces and default
// routes, and the (address[/prefix], interface name) pairs the device
// profile supplies when the platform lists nothing usable (none here).
struct LanCandidateSources {
    std::function<QList<NetworkInterfaceInfo>()> interfaces = listIpv4Interfaces;
    std::function<QList<DefaultRoute>()> routes = readDefaultRoutes;
    QList<QPair<QString, QString>> fallback;
};

// The usable candidates, best first. Never fails: a failing source counts
// as an empty one.
QList<LanCandidate> listLanCandidates(const LanCandidateSources &sources = {});

} // namespace torvel
