/*
 * Turns two kinds of printed route table into lists of IPv4 default routes. On Windows a
 * RouteRunner task starts the route tool, awaits its text and passes it to parseRoutePrint;
 * elsewhere the free readDefaultRoutes reads the kernel's table in one blocking call and supplies
 * the lookup that maps interface names to addresses. Both parsers skip a line that does not fit
 * instead of failing, and keep the order of the input.
 */
#include "platform/default_routes.h"

#include "platform/child_process.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>

namespace torvel {

namespace route_table {

// Counted in characters before trimming; a longer line is skipped before it is split into fields.
constexpr qsizetype kLongestLine = 512;

const QRegularExpression &lineEnds()
{
    // The two-character ending comes first in the pattern, so CRLF counts as one break and not
    // two.
    static const QRegularExpression pattern(QStringLiteral("\r\n|\n|\r"));
    return pattern;
}

const QRegularExpression &blanks()
{
    static const QRegularExpression pattern(QStringLiteral("[ \\t]+"));
    return pattern;
}

bool isAddress(const QString &text)
{
    // setAddress takes IPv6 text as well as IPv4, so a caller that needs IPv4 must check that
    // itself.
    QHostAddress address;
    return address.setAddress(text);
}

// Eight hexadecimal digits of an address in little-endian order.
std::optional<quint32> kernelWord(const QString &field)
{
    // toUInt alone would also take shorter text or a 0x prefix; exactly eight digits always fit 32
    // bits.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    if (!hex.match(field).hasMatch())
        return std::nullopt;
    bool ok = false;
    const quint32 value = field.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return value;
}

QString dottedFromKernel(quint32 littleEndian)
{
    // The first octet sits in the lowest byte: 0101A8C0 gives C0, A8, 01, 01, that is 192.168.1.1.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(littleEndian & 0xFF)
        .arg((littleEndian >> 8) & 0xFF)
        .arg((littleEndian >> 16) & 0xFF)
        .arg((littleEndian >> 24) & 0xFF);
}

} // namespace route_table

QList<DefaultRoute> parseRoutePrint(const QString &text)
{
    using namespace route_table;
    static const QRegularExpression metricDigits(QStringLiteral("^[0-9]{1,9}$"));
    QList<DefaultRoute> routes;
    for (const QString &raw : text.split(lineEnds())) {
        if (raw.size() > kLongestLine)
            continue;
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1String("0.0.0.0")))
            continue;
        const QStringList fields = line.split(blanks(), Qt::SkipEmptyParts);
        // Destination, mask, gateway, interface and metric make at least five fields; a row
        // without an interface column ends here.
        if (fields.size() < 5)
            continue;
        if (fields[0] != QLatin1String("0.0.0.0") || fields[1] != QLatin1String("0.0.0.0"))
            continue;
        // Nine digits at most keep toInt in range, since 999999999 is below the int limit. A word
        // in the metric column drops the row.
        if (!metricDigits.match(fields.last()).hasMatch())
            continue;
        const QString interface = fields[fields.size() - 2];
        if (!isAddress(interface))
            continue;
        // Interface and metric are counted from the end because the gateway may be several words.
        // Five fields give mid(2, 1), one word; six give mid(2, 2), joined again with a space.
        const QString gateway = fields.mid(2, fields.size() - 4).join(QLatin1Char(' '));
        routes.append(DefaultRoute{gateway, interface, fields.last().toInt()});
    }
    return routes;
}

QString routeToolPath(const QProcessEnvironment &environment)
{
    const QString key = QStringLiteral("SystemRoot");
    const QString root = environment.contains(key) ? environment.value(key) : QStringLiteral("C:\\Windows");
    return root + QStringLiteral("\\System32\\route.exe");
}

QStringList routePrintArguments() { return {QStringLiteral("print"), QStringLiteral("-4"), QStringLiteral("0.0.0.0")}; }

RouteRunner::RouteRunner(QString tool, std::shared_ptr<TimerClock> clock)
    : tool_(std::move(tool)), clock_(std::move(clock))
{}

QCoro::Task<std::optional<QString>> RouteRunner::runRoutePrint(std::chrono::milliseconds timeout) const
{
    // The table of a PC with many interfaces is a few kilobytes; the cap
    // only bounds a tool gone wrong.
    constexpr qsizetype outputCap = 1048576;
    // Latin-1 decoding cannot fail on any byte, and the digits and dots the parser looks for are
    // plain ASCII.
    auto running =
        runChildProcess(tool_, routePrintArguments(), timeout, clock_, ChildOutputDecoding::latin1, outputCap);
    const ChildRunResult result = co_await running;
    if (result.exitCode != 0)
        co_return std::nullopt;
    co_return result.output;
}

QCoro::Task<QList<DefaultRoute>> RouteRunner::readDefaultRoutes() const
{
    auto running = runRoutePrint(defaultTimeout);
    const std::optional<QString> table = co_await running;
    // A failed run and a table without default routes both give an empty list; only runRoutePrint
    // tells them apart.
    co_return table ? parseRoutePrint(*table) : QList<DefaultRoute>();
}

QList<DefaultRoute> parseKernelRouteTable(const QString &text, const InterfaceAddressLookup &addressOf)
{
    using namespace route_table;
    static const QRegularExpression metricDigits(QStringLiteral("^[0-9]{1,9}$"));
    QList<DefaultRoute> routes;
    // Skipping empty parts keeps a leading blank line from being taken for the header.
    const QStringList lines = text.split(lineEnds(), Qt::SkipEmptyParts);
    // The first line names the columns; the ones read here are found by name.
    if (lines.isEmpty())
        return routes;
    const QStringList header = lines.first().trimmed().split(blanks(), Qt::SkipEmptyParts);
    const qsizetype ifaceColumn = header.indexOf(QLatin1String("Iface"));
    const qsizetype destinationColumn = header.indexOf(QLatin1String("Destination"));
    const qsizetype gatewayColumn = header.indexOf(QLatin1String("Gateway"));
    const qsizetype metricColumn = header.indexOf(QLatin1String("Metric"));
    const qsizetype maskColumn = header.indexOf(QLatin1String("Mask"));
    if (ifaceColumn < 0 || destinationColumn < 0 || gatewayColumn < 0 || metricColumn < 0 || maskColumn < 0)
        return routes;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].size() > kLongestLine)
            continue;
        const QStringList fields = lines[i].trimmed().split(blanks(), Qt::SkipEmptyParts);
        // The column indexes come from the header, so a row with another field count could be read
        // out of bounds or in the wrong column.
        if (fields.size() != header.size())
            continue;
        const auto destination = kernelWord(fields[destinationColumn]);
        const auto mask = kernelWord(fields[maskColumn]);
        const auto gateway = kernelWord(fields[gatewayColumn]);
        // Both must be zero: destination 00000000 with mask 000000FF is not a default route.
        if (!destination || !mask || !gateway || *destination != 0 || *mask != 0)
            continue;
        if (!metricDigits.match(fields[metricColumn]).hasMatch())
            continue;
        // Asked only for rows that passed the other checks. The function must not be empty, as
        // calling an empty std::function throws.
        const auto address = addressOf(fields[ifaceColumn]);
        if (!address || !isAddress(*address))
            continue;
        routes.append(DefaultRoute{dottedFromKernel(*gateway), *address, fields[metricColumn].toInt()});
    }
    return routes;
}

QList<DefaultRoute> readDefaultRoutes()
{
    QFile file(QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Files under /proc report no useful size, so the read is bounded by a fixed 4194304 bytes
    // instead.
    const QString text = QString::fromLatin1(file.read(4 << 20));
    return parseKernelRouteTable(text, [](const QString &name) -> std::optional<QString> {
        // An unknown name gives an invalid interface without address entries, so the loop is
        // skipped and the result is none.
        const QNetworkInterface interface = QNetworkInterface::interfaceFromName(name);
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
        }
        return std::nullopt;
    });
}

} // namespace torvel
