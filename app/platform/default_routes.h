#pragma once
// The IPv4 default routes of the PC, for choosing the address a phone should
// use. On Windows they come from the route tool's printed table (run by
// RouteRunner, read by parseRoutePrint); on this system readDefaultRoutes
// reads the kernel's IPv4 route table instead and runs no program.

#include "frame/timer_clock.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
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

// The SystemRoot value ("C:\Windows" when it is not set) followed by
// "\System32\route.exe".
QString routeToolPath(const QProcessEnvironment &environment);
// "print", "-4", "0.0.0.0".
QStringList routePrintArguments();

class RouteRunner {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{3000};

    explicit RouteRunner(QString tool = routeToolPath(QProcessEnvironment::systemEnvironment()),
                         std::shared_ptr<TimerClock> clock = systemTimerClock());

    // The tool's standard output (each byte one character); none when it
    // cannot start, ends with another code than 0, or outlives the timeout
    // (it is then killed). Standard error is read and dropped.
    QCoro::Task<std::optional<QString>> runRoutePrint(std::chrono::milliseconds timeout = defaultTimeout) const;
    // The default routes of the tool's table; empty on any failure.
    QCoro::Task<QList<DefaultRoute>> readDefaultRoutes() const;

private:
    QString tool_;
    std::shared_ptr<TimerClock> clock_;
};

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
