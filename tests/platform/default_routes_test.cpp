#include "platform/default_routes.h"

#include "support/build_folder.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace default_routes_tests {

using namespace std::chrono_literals;
using torvel::DefaultRoute;
using torvel::RouteRunner;
using torvel::test::runTask;
using torvel::test::waitUntil;

TEST(DefaultRoutes, TheRouteToolsTableGivesItsDefaultRoutesInOrder)
{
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
    // The order is that of the table and not of the metric, so 35 comes before 5. The gateway is
    // kept as printed, be it "On-link" or a text with a space in it.
    const QList<DefaultRoute> expected{
        {QStringLiteral("192.168.1.1"), QStringLiteral("192.168.1.23"), 35},
        {QStringLiteral("On-link"), QStringLiteral("10.8.0.6"), 5},
        {QStringLiteral("fe80::1 gw"), QStringLiteral("fe80::1c2"), 40},
    };
    EXPECT_EQ(torvel::parseRoutePrint(table), expected);
    EXPECT_TRUE(torvel::parseRoutePrint(QString()).isEmpty());
    // This row has all five columns and a good metric; only the run of 600 spaces makes it
    // unacceptable.
    EXPECT_TRUE(torvel::parseRoutePrint(QStringLiteral("0.0.0.0 0.0.0.0 192.168.1.1 192.168.1.2 ") +
                                        QString(600, QLatin1Char(' ')) + QStringLiteral("5"))
                    .isEmpty());
}

TEST(DefaultRoutes, TheKernelTableGivesTheDefaultRoutesWithTheInterfacesAddresses)
{
    // Addresses are hexadecimal with the lowest byte first: 0101A8C0 is read from its end as C0 A8
    // 01 01, which is 192.168.1.1. A default route needs both destination and mask to be zero, so
    // the second wlan0 row and the eth0 row drop out. The eth1 row fails on a gateway that is not
    // hexadecimal.
    const QString table =
        QStringLiteral("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                       "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                       "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
                       "tun0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n"
                       "veth9\t00000000\t010011AC\t0003\t0\t0\t10\t00000000\t0\t0\t0\n"
                       "eth0\t00000000\t010A0A0A\t0003\t0\t0\t100\t00000080\t0\t0\t0\n"
                       "eth1\t00000000\tXYZ\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    // The kernel's table names interfaces but holds no addresses of their own, so the parser asks
    // this function. It knows eth0 and eth1, so that their rows can fail only for mask and
    // gateway; veth9 has no address and loses its route for that.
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

QString fakeRouteTool() { return torvel::test::buildFolder() + QStringLiteral("/tests/torvel_fake_route"); }

// The stand-in route tool, told what to do through its environment.
struct RouteToolFixture : ::testing::Test {
    // Must stay above the runner, whose initializer uses it: members are built in the order of
    // their declaration.
    std::shared_ptr<torvel::test::ManualTimerClock> clock = std::make_shared<torvel::test::ManualTimerClock>();
    RouteRunner runner{fakeRouteTool(), clock};
    torvel::test::TempDir dir;

    // Changes the environment of the test process, which the tool inherits when it starts, so call
    // it before the run.
    void behave(const QByteArray &mode) { qputenv("TORVEL_FAKE_ROUTE", mode); }
    // The variables belong to the whole process and would otherwise reach the tests that follow.
    ~RouteToolFixture() override
    {
        qunsetenv("TORVEL_FAKE_ROUTE");
        qunsetenv("TORVEL_FAKE_ROUTE_MARKER");
    }
};

TEST_F(RouteToolFixture, TheToolsTableIsReadOnlyWhenItEndsWithZero)
{
    const QList<DefaultRoute> printed{
        {QStringLiteral("192.168.1.1"), QStringLiteral("192.168.1.23"), 35},
        {QStringLiteral("On-link"), QStringLiteral("10.8.0.6"), 5},
    };
    struct Case {
        const char *mode;
        bool output;
    } cases[] = {
        {"table", true},
        {"noisy", true}, // 2 MB on standard error first: were it not drained, the tool would stall
        {"exit 1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        behave(c.mode);
        // The tool runs twice for each case, once for its raw text and once for the finished
        // routes, so that both ways in are held to the same exit code rule.
        const std::optional<QString> table = runTask(runner.runRoutePrint());
        ASSERT_EQ(table.has_value(), c.output);
        EXPECT_EQ(runTask(runner.readDefaultRoutes()), c.output ? printed : QList<DefaultRoute>());
        if (!table)
            continue;
        // The accented letter is the single byte F4. Read as UTF-8 it would be invalid and turn
        // into a replacement character.
        EXPECT_TRUE(table->contains(QStringLiteral("Contr\u00f4leur Ethernet\r\n"))) << "one character a byte";
        EXPECT_EQ(torvel::parseRoutePrint(*table), printed);
    }
}

TEST_F(RouteToolFixture, AMissingToolGivesNothing)
{
    // Nothing was put into the temporary folder, so the start itself fails. That has to come back
    // as an ordinary empty result.
    RouteRunner missing(dir.file(QStringLiteral("route.exe")), clock);
    EXPECT_EQ(runTask(missing.runRoutePrint()), std::nullopt);
    EXPECT_TRUE(runTask(missing.readDefaultRoutes()).isEmpty());
}

// The tool prints its first line, tells the test it has, and hangs; the
// clock then passes the 3 seconds.
TEST_F(RouteToolFixture, AToolThatHangsIsKilledAfterThreeSeconds)
{
    const QString marker = dir.file(QStringLiteral("printed"));
    behave("hang");
    qputenv("TORVEL_FAKE_ROUTE_MARKER", marker.toLocal8Bit());
    bool done = false;
    // Starts with a value, so that the nullopt at the end shows that the run really delivered its
    // result.
    std::optional<QString> table = QStringLiteral("not yet");
    // The references are parameters and not captures: a coroutine keeps its parameters in its own
    // frame, but captures live in the lambda object, which is gone at the end of this statement
    // while the coroutine is still suspended.
    auto follow = [](QCoro::Task<std::optional<QString>> run, bool &done,
                     std::optional<QString> &table) -> QCoro::Task<void> {
        table = co_await run;
        done = true;
    }(runner.runRoutePrint(), done, table);
    // Waits in real time for the tool to be running and to have printed, so that the time limit
    // strikes a process with output already under way. The manual clock stands still meanwhile.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(marker); }, 20s));
    // Stops at 2,999 ms, where the run must still be going; the next millisecond reaches the limit
    // exactly.
    clock->advance(RouteRunner::defaultTimeout - 1ms);
    EXPECT_FALSE(done);
    clock->advance(1ms);
    // Ending the process takes real time even though the limit has passed, so the result has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return done; }, 20s));
    EXPECT_EQ(table, std::nullopt);
}

TEST(RouteToolPath, TheToolLiesInSystemRootOrTheDefaultFolder)
{
    // Starts out empty, so each variable's effect shows as it is added. PATH is not searched,
    // windir changes nothing, and without SystemRoot the usual C:\Windows folder is taken.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
    EXPECT_EQ(torvel::routeToolPath(environment), QStringLiteral("C:\\Windows\\System32\\route.exe"));
    environment.insert(QStringLiteral("windir"), QStringLiteral("D:\\W"));
    EXPECT_EQ(torvel::routeToolPath(environment), QStringLiteral("C:\\Windows\\System32\\route.exe"))
        << "only SystemRoot counts";
    environment.insert(QStringLiteral("SystemRoot"), QStringLiteral("E:\\Win"));
    EXPECT_EQ(torvel::routeToolPath(environment), QStringLiteral("E:\\Win\\System32\\route.exe"));
}

} // namespace default_routes_tests
