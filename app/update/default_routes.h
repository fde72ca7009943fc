#pragma once
// The IPv4 default routes of the PC, for choosing the address a phone should
// use. On Windows they come from the route tool's printed table (read by
// parseRoutePrint); on this system readDefaultRoutes reads the kernel's IPv4
// route table instead and runs no program.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace torvel {

struct DefaultRoute {
    QString gateway;   // as printed (an address, or the tool's word for an attached route)
    QString interface; // an IP address, as printed
    int metric = 0;

    bool operator==(const DefaultRoute &) const = default;
};

// The default routes of "route print -4 0.0.0.0" output, in the printed
// order; lines that are not default routes are skipped.
QList<DefaultRoute> parseRoutePrint(const QString &text);

// The first IPv4 address of a network interface, by its name; none when it
// has none.
using InterfaceAddressLookup = std::function<std::optional<QString>(const QString &interfaceName)>;

// The default routes of a kernel route table (/proc/net/route: hexadecimal,
// host byte order little-endian): destination and mask 0, the gateway as an
// address, the interface's first IPv4 address and the metric. Interfaces
// without an IPv4 address are skipped.
QList<DefaultRoute> parseKernelRouteTable(const QString &text, const InterfaceAddressLookup &addressOf);

// This system's default routes: the kernel's table, with addresses from the
// network interfaces. Empty on any failure.
QList<DefaultRoute> readDefaultRoutes();

} // namespace torvel
