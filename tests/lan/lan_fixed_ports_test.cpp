// The pairing server's own ports on this machine: the first free one of
// 8686, 8687, 8688 and 9696 is taken in that order, and any port once all
// four are held. These ports are shared with everything else on the
// machine, so the suite runs alone (a CTest resource lock) and stands aside
// when another program already holds one of them.
#include "lan/lan_clock.h"
#include "lan/lan_pairing_server.h"
#include "lan/pairing_session.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include <memory>
#include <vector>

namespace torvel {
namespace {

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));

quint16 boundPort(const LanPairingServer &server) { return quint16(server.hostPort()->section(u':', 1).toUInt()); }

TEST(LanFixedPorts, TheFirstFreeOfTheFourPortsIsTakenThenAnyPort)
{
    const QList<quint16> fixed{8686, 8687, 8688, 9696};
    for (const quint16 port : fixed) {
        QTcpServer probe;
        if (!probe.listen(kLoopback, port))
            GTEST_SKIP() << "port " << port << " is held by another program";
    }
    const std::shared_ptr<TimerClock> clock = monotonicTimerClock();
    struct Case {
        int held; // how many of the four, from the first, are held
        std::optional<quint16> expected;
    };
    for (const Case &c : {Case{0, 8686}, Case{1, 8687}, Case{2, 8688}, Case{3, 9696}, Case{4, std::nullopt}}) {
        SCOPED_TRACE(c.held);
        std::vector<std::unique_ptr<QTcpServer>> holders;
        for (int i = 0; i < c.held; ++i) {
            holders.push_back(std::make_unique<QTcpServer>());
            ASSERT_TRUE(holders.back()->listen(kLoopback, fixed[i]));
        }
        PairingSession session(clock);
        LanServerOptions options;
        options.clock = clock;
        LanPairingServer server({}, nullptr, {}, {}, LanMode::addPlaylist, &session, options);
        server.bind(kLoopback);
        const quint16 port = boundPort(server);
        if (c.expected)
            EXPECT_EQ(port, *c.expected);
        else
            EXPECT_FALSE(fixed.contains(port)) << port;
        EXPECT_NE(port, 0);
    }
}

} // namespace
} // namespace torvel
