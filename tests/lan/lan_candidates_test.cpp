/*
 * Feeds made-up network adapters, default routes and fallback addresses to listLanCandidates and
 * checks which IPv4 addresses come out, in what order and with what score. The small builders at
 * the top turn literals into the structures that function reads, and candidatesOf hands them over
 * as callables, so no result depends on the network of the machine running the tests. The later
 * tests also call the functions for adapter names, address texts and subnets directly. The tests
 * share no state and can run in any order.
 */
#include "lan/lan_candidates.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Text that is no address would give a null QHostAddress without any error, so the literals passed
// here have to be right.
QHostAddress ip(const char *text) { return QHostAddress(QString::fromLatin1(text)); }

NetworkInterfaceInfo adapter(const char *name, int index, std::initializer_list<const char *> addresses)
{
    NetworkInterfaceInfo info;
    info.name = QString::fromUtf8(name);
    info.index = index;
    for (const char *a : addresses)
        info.addresses.append(ip(a));
    return info;
}

// The address is the local one the route leaves through, and it is what ties a route to a
// candidate. The gateway is the same for every route and decides nothing in these tests.
DefaultRoute routeVia(const char *address, int metric = 25)
{
    return DefaultRoute{QStringLiteral("192.168.1.1"), QString::fromLatin1(address), metric};
}

QList<LanCandidate> candidatesOf(QList<NetworkInterfaceInfo> interfaces, QList<DefaultRoute> routes = {},
                                 QList<QPair<QString, QString>> fallback = {})
{
    LanCandidateSources sources;
    // The callables hold their own copies of the lists. The fallback is a plain list and not a
    // callable.
    sources.interfaces = [interfaces] { return interfaces; };
    sources.routes = [routes] { return routes; };
    sources.fallback = std::move(fallback);
    return listLanCandidates(sources);
}

// Comparing the printed form checks address, prefix, adapter name, transport, default mark and
// index in one go, and a failure shows them all.
QStringList texts(const QList<LanCandidate> &candidates)
{
    QStringList out;
    for (const LanCandidate &c : candidates)
        out << c.toString();
    return out;
}

TEST(LanCandidates, DefaultRouteAndTransportOrderTheAddresses)
{
    // Ethernet is listed first, yet Wi-Fi has to lead because the default route leaves through it:
    // 145 against 50. The default route therefore outweighs the kind of transport.
    const auto withDefault = candidatesOf(
        {adapter("Ethernet", 12, {"192.168.1.20"}), adapter("Wi-Fi", 8, {"192.168.1.30"})}, {routeVia("192.168.1.30")});
    EXPECT_EQ(texts(withDefault),
              (QStringList{QStringLiteral("LanCandidate(192.168.1.30/24, Wi-Fi, wifi, default, #8)"),
                           QStringLiteral("LanCandidate(192.168.1.20/24, Ethernet, ethernet, #12)")}));
    EXPECT_EQ(lanCandidateScore(withDefault[0]), 145);
    EXPECT_EQ(lanCandidateScore(withDefault[1]), 50);

    const auto withoutRoutes =
        candidatesOf({adapter("Wi-Fi", 3, {"10.0.0.5"}), adapter("Ethernet 2", 9, {"192.168.0.9"})});
    // With no route to go by, the wired adapter moves ahead of Wi-Fi although it is listed second.
    ASSERT_EQ(withoutRoutes.size(), 2);
    EXPECT_EQ(withoutRoutes[0].address, ip("192.168.0.9"));
    EXPECT_EQ(lanCandidateScore(withoutRoutes[1]), 40);

    // The route with the lowest metric among usable addresses wins; a route
    // through an unusable address marks nothing.
    const auto twoRoutes =
        candidatesOf({adapter("Ethernet", 1, {"192.168.1.20"}), adapter("Wi-Fi", 2, {"192.168.1.30"}),
                      adapter("Tailscale", 3, {"100.101.1.2"})},
                     {routeVia("100.101.1.2", 1), routeVia("192.168.1.20", 50), routeVia("192.168.1.30", 35)});
    // The route with metric 1 belongs to the dropped Tailscale address, so it must not use up the
    // default mark. Of the other two, 35 beats 50 and Wi-Fi gets it.
    ASSERT_EQ(twoRoutes.size(), 2);
    EXPECT_TRUE(twoRoutes[0].isDefault);
    EXPECT_EQ(twoRoutes[0].address, ip("192.168.1.30"));
    EXPECT_FALSE(twoRoutes[1].isDefault);
}

TEST(LanCandidates, VirtualTunnelAndSpecialAddressesAreDropped)
{
    struct Case {
        const char *name;
        const char *address;
        bool defaultRoute;
        bool kept;
    };
    const Case cases[] = {
        {"vEthernet (WSL)", "172.28.0.1", true, false},
        {"vEthernet (External Switch)", "192.168.1.40", true, true},
        {"vEthernet (External Switch)", "192.168.1.40", false, false},
        {"vEthernet (Default Switch)", "192.168.1.41", true, false},
        {"Tailscale", "100.101.1.2", false, false},
        {"ZeroTier One", "10.147.17.3", false, false},
        {"Ethernet", "169.254.10.1", false, false},
        {"Ethernet", "198.19.0.4", false, false},
        {"Ethernet", "127.0.0.1", false, false},
        {"Ethernet", "100.64.3.3", false, false},
        {"Ethernet", "230.1.1.1", false, false},
        {"Ethernet", "192.168.1.50", false, true},
        // Linux names.
        {"docker0", "172.17.0.1", false, false},
        {"virbr0", "192.168.122.1", false, false},
        {"veth1a2b", "10.1.2.3", false, false},
        {"tailscale0", "100.101.1.2", false, false},
        {"wg0", "10.8.0.2", false, false},
        {"br-4f2a", "172.18.0.1", false, false},
        {"enp3s0", "192.168.1.60", false, true},
        {"wlp2s0", "192.168.1.61", false, true},
    };
    for (const Case &c : cases) {
        QList<DefaultRoute> routes;
        if (c.defaultRoute)
            routes.append(routeVia(c.address));
        // One adapter at a time, so the size of the list alone tells whether this one was kept.
        const auto found = candidatesOf({adapter(c.name, 4, {c.address})}, routes);
        EXPECT_EQ(found.size(), c.kept ? 1 : 0) << c.name << ' ' << c.address;
    }
    const auto bridged =
        candidatesOf({adapter("vEthernet (External Switch)", 4, {"192.168.1.40"})}, {routeVia("192.168.1.40")});
    ASSERT_EQ(bridged.size(), 1);
    EXPECT_TRUE(bridged[0].isDefault);
    // The same 100 points apart as a default route would suggest: a plain Ethernet adapter in
    // 192.168.1 scores 50 without one.
    EXPECT_EQ(lanCandidateScore(bridged[0]), 150);
}

TEST(LanCandidates, NamesGiveTheTransport)
{
    // "swlan1" contains "wlan" but has to come out as a hotspot, so the hotspot names must be told
    // apart before a search for "wlan" can claim them.
    const std::pair<const char *, LanTransport> cases[] = {
        {"Wi-Fi", LanTransport::wifi},
        {"WLAN 2", LanTransport::wifi},
        {"Wireless Network", LanTransport::wifi},
        {"wlp2s0", LanTransport::wifi},
        {"Ethernet 2", LanTransport::ethernet},
        {"enp3s0", LanTransport::ethernet},
        {"eth0", LanTransport::ethernet},
        {"ap0", LanTransport::hotspot},
        {"swlan1", LanTransport::hotspot},
        {"Local Area Connection", LanTransport::other},
    };
    for (const auto &[name, transport] : cases)
        EXPECT_EQ(lanTransportOfName(QString::fromLatin1(name)), transport) << name;
}

TEST(LanCandidates, OneAddressOnTwoInterfacesGivesOneCandidateAndAnEmptyListTheFallback)
{
    const auto twice = candidatesOf({adapter("Ethernet", 5, {"192.168.1.20"}), adapter("Wi-Fi", 2, {"192.168.1.20"})});
    ASSERT_EQ(twice.size(), 1);
    // Ethernet is kept although the Wi-Fi adapter has the lower index, so the index does not
    // decide between duplicates.
    EXPECT_EQ(twice[0].interfaceName, u"Ethernet");

    const auto fallback = candidatesOf({}, {},
                                       {{QStringLiteral("10.0.0.7"), QStringLiteral("wlan0")},
                                        {QStringLiteral("192.168.43.1/24"), QStringLiteral("ap0")},
                                        {QStringLiteral("10.0.0.8/33"), QStringLiteral("eth0")},
                                        {QStringLiteral("169.254.1.1"), QStringLiteral("eth1")}});
    // Both score 40: the listed order stays.
    EXPECT_EQ(texts(fallback), (QStringList{QStringLiteral("LanCandidate(10.0.0.7/24, wlan0, wifi, #0)"),
                                            QStringLiteral("LanCandidate(192.168.43.1/24, ap0, hotspot, #0)")}));

    // The fallback is used only when the platform's list gives nothing.
    const auto primary = candidatesOf({adapter("Ethernet", 1, {"192.168.1.20"})}, {},
                                      {{QStringLiteral("10.0.0.7"), QStringLiteral("wlan0")}});
    ASSERT_EQ(primary.size(), 1);
    EXPECT_EQ(primary[0].address, ip("192.168.1.20"));

    // Failing sources count as empty ones.
    LanCandidateSources failing;
    // Both callables throw, and the exceptions must stay inside listLanCandidates. The fallback
    // then supplies the single candidate.
    failing.interfaces = []() -> QList<NetworkInterfaceInfo> { throw std::runtime_error("no listing"); };
    failing.routes = []() -> QList<DefaultRoute> { throw std::runtime_error("no routes"); };
    failing.fallback = {{QStringLiteral("192.168.0.2"), QStringLiteral("Ethernet")}};
    EXPECT_EQ(listLanCandidates(failing).size(), 1);
}

TEST(LanCandidates, AddressTexts)
{
    const std::pair<const char *, bool> strict[] = {
        {"192.168.1.5", true}, {" 10.0.0.1 ", true}, {"192.168.01.5", false}, {"256.1.1.1", false}, {"10.0.1", false},
        {"10.0.0.0.1", false}, {"1.2.3.x", false},   {"0.0.0.0", true},       {"", false},
    };
    for (const auto &[text, ok] : strict)
        EXPECT_EQ(parseStrictIpv4(QString::fromLatin1(text)).has_value(), ok) << text;
    EXPECT_EQ(parseStrictIpv4(QStringLiteral(" 10.0.0.1 ")), ip("10.0.0.1"));

    EXPECT_FALSE(parseAddressWithPrefix(QStringLiteral("10.0.0.7/33"), QStringLiteral("eth0")));
    // A slash with nothing after it is an error and does not fall back to /24, unlike a text with
    // no slash at all.
    EXPECT_FALSE(parseAddressWithPrefix(QStringLiteral("10.0.0.7/"), QStringLiteral("eth0")));
    EXPECT_FALSE(parseAddressWithPrefix(QStringLiteral("10.0.0.07/8"), QStringLiteral("eth0")));
    const auto plain = parseAddressWithPrefix(QStringLiteral("10.0.0.7"), QStringLiteral("eth0"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->prefixLength, 24);
    EXPECT_EQ(plain->transport, LanTransport::ethernet);
    EXPECT_FALSE(plain->isDefault);
    EXPECT_EQ(plain->interfaceIndex, 0);
    EXPECT_EQ(parseAddressWithPrefix(QStringLiteral("10.0.0.7/8"), QString())->prefixLength, 8);

    EXPECT_TRUE(isPrivateIpv4(ip("172.31.255.1")));
    EXPECT_FALSE(isPrivateIpv4(ip("172.32.0.1")));
    EXPECT_FALSE(isPrivateIpv4(ip("100.64.0.1")));
    EXPECT_TRUE(ipv4InSubnet(ip("192.168.1.77"), ip("192.168.1.0"), 24));
    EXPECT_FALSE(ipv4InSubnet(ip("192.168.2.77"), ip("192.168.1.0"), 24));
    // A prefix of 0 matches every address. It needs care in a mask calculation, because shifting a
    // 32-bit value by 32 is undefined in C++.
    EXPECT_TRUE(ipv4InSubnet(ip("8.8.8.8"), ip("192.168.1.0"), 0));
    // The two addresses are equal, so only the prefix outside 0 to 32 can make the answer false.
    EXPECT_FALSE(ipv4InSubnet(ip("192.168.1.1"), ip("192.168.1.1"), 33));
    EXPECT_FALSE(ipv4InSubnet(ip("192.168.1.1"), ip("192.168.1.1"), -1));
}

} // namespace
} // namespace torvel
