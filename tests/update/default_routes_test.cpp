/*
 * Checks how the text of a route table becomes a list of DefaultRoute values holding gateway,
 * interface address and metric. Fixed tables in two layouts go through parseRoutePrint and
 * parseKernelRouteTable, and the lists must match exactly, order included. The kernel layout names
 * interfaces instead of giving addresses, so its parser also takes a lookup function. At the end
 * readDefaultRoutes runs on the real machine, where only a non-empty interface can be asserted.
 */
#include "update/default_routes.h"

#include <gtest/gtest.h>

namespace default_routes_tests {

using torvel::DefaultRoute;

TEST(DefaultRoutes, TheRouteToolsTableGivesItsDefaultRoutesInOrder)
{
    // Three of the six active rows come out. Dropped are the ten-digit metric, the interface given
    // as Wi-Fi instead of an address, and the netmask 128.0.0.0. The persistent row, with the word
    // Default for its metric, gives nothing either.
    const QString table =
        QStringLiteral("===========================================================================\r\n"
                       "Interface List\r\n"
                       " 12...00 15 5d 01 02 03 ......Intel(R) Wi-Fi 6 AX201 160MHz\r\n"
                       "===========================================================================\r\n"
                       "\r\n"
                       "IPv4 Route Table\r\n"
                       "===========================================================================\r\n"
                       "Active Routes:\r\n"
                       "Network Destination        Netmask          Gateway       Interface  Metric\r\n"
                       "          0.0.0.0          0.0.0.0      192.168.1.1    192.168.1.23     35\r\n"
                       "          0.0.0.0          0.0.0.0         On-link       10.8.0.6      5\r\n"
                       "          0.0.0.0          0.0.0.0      192.168.1.1    192.168.1.24   1234567890\r\n"
                       "          0.0.0.0          0.0.0.0      192.168.1.1    Wi-Fi            25\r\n"
                       "          0.0.0.0        128.0.0.0      10.8.0.5       10.8.0.6      5\r\n"
                       "          0.0.0.0          0.0.0.0      fe80::1 gw     fe80::1c2       40\r\n"
                       "===========================================================================\r\n"
                       "Persistent Routes:\r\n"
                       "  Network Address          Netmask  Gateway Address  Metric\r\n"
                       "          0.0.0.0          0.0.0.0      192.168.1.1  Default\r\n"
                       "===========================================================================\r\n");
    // Table order is kept, not metric order: 35, 5, 40. A gateway may be a word or hold a space.
    const QList<DefaultRoute> expected{
        {QStringLiteral("192.168.1.1"), QStringLiteral("192.168.1.23"), 35},
        {QStringLiteral("On-link"), QStringLiteral("10.8.0.6"), 5},
        {QStringLiteral("fe80::1 gw"), QStringLiteral("fe80::1c2"), 40},
    };
    EXPECT_EQ(torvel::parseRoutePrint(table), expected);
    EXPECT_TRUE(torvel::parseRoutePrint(QString()).isEmpty());
    // The same columns with 601 spaces before the metric are not taken as a route.
    EXPECT_TRUE(torvel::parseRoutePrint(QStringLiteral("0.0.0.0 0.0.0.0 192.168.1.1 192.168.1.2 ") +
                                        QString(600, QLatin1Char(' ')) + QStringLiteral("5"))
                    .isEmpty());
}

TEST(DefaultRoutes, TheKernelTableGivesTheDefaultRoutesWithTheInterfacesAddresses)
{
    // Addresses are hex with the lowest byte first: 0101A8C0 splits into 01 01 A8 C0 and reads
    // backwards as 192.168.1.1. The second wlan0 row has a destination other than zero, so it is
    // no default route.
    const QString table =
        QStringLiteral("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                       "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                       "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
                       "tun0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n"
                       "veth9\t00000000\t010011AC\t0003\t0\t0\t10\t00000000\t0\t0\t0\n"
                       "eth0\t00000000\t010A0A0A\t0003\t0\t0\t100\t00000080\t0\t0\t0\n"
                       "eth1\t00000000\tXYZ\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    // eth0 and eth1 have an address, so their rows must fail on the mask 00000080 and the gateway
    // XYZ. veth9 has none, which alone drops its row.
    const auto addressOf = [](const QString &name) -> std::optional<QString> {
        if (name == QLatin1String("wlan0"))
            return QStringLiteral("192.168.1.23");
        if (name == QLatin1String("tun0"))
            return QStringLiteral("10.8.0.6");
        if (name == QLatin1String("eth0") || name == QLatin1String("eth1"))
            return QStringLiteral("10.10.10.2");
        return std::nullopt;
    };
    const QList<DefaultRoute> expected{
        {QStringLiteral("192.168.1.1"), QStringLiteral("192.168.1.23"), 600},
        {QStringLiteral("0.0.0.0"), QStringLiteral("10.8.0.6"), 50},
    };
    EXPECT_EQ(torvel::parseKernelRouteTable(table, addressOf), expected);
    EXPECT_TRUE(torvel::parseKernelRouteTable(QStringLiteral("garbage\n"), addressOf).isEmpty());
    // This machine's own table reads without failing; every route it gives
    // names an address.
    for (const DefaultRoute &route : torvel::readDefaultRoutes())
        EXPECT_FALSE(route.interface.isEmpty());
}

} // namespace default_routes_tests
