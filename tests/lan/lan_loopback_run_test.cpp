// The loopback run of the program: the pairing page listens on 127.0.0.1
// only and takes a phone on this machine, where the program's own parts
// refuse a loopback phone.

#include "frame/provider_container.h"
#include "lan/lan_providers.h"
#include "lan/support/lan_test_client.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// The page's address and a GET of the page from 127.0.0.1 through a server
// of the container's factory, bound to the container's first address.
struct PageVisit {
    QString hostPort;
    int status = 0;
    QString error;
    // Closed without a reply.
    bool refused = false;
};

PageVisit visitThePage(std::vector<ProviderOverride> overrides)
{
    ProviderContainer container(std::move(overrides));
    const QList<LanCandidate> candidates = test::runTask((*container.read(lanCandidateListerProvider()))());
    if (candidates.isEmpty())
        return {};
    auto clock = std::make_shared<test::ManualTimerClock>();
    PairingSession session(clock);
    LanServerParts parts;
    parts.assets = {{QStringLiteral("index.html"), "<!doctype html><p>page</p>"}};
    parts.deviceName = QStringLiteral("TV");
    parts.duplicateFinder = [](PlaylistDraft) -> QCoro::Task<std::optional<Playlist>> { co_return std::nullopt; };
    parts.session = &session;
    parts.clock = clock;
    std::unique_ptr<LanPairingServer> server = (*container.read(lanServerFactoryProvider()))(std::move(parts));
    // The page's fixed ports may be taken on a test machine: the list ends
    // on any free port.
    server->bind(candidates.first().address);
    PageVisit visit;
    visit.hostPort = server->hostPort().value_or(QString());
    test::LanTestClient client(quint16(visit.hostPort.section(u':', 1).toUInt()));
    client.send("GET /?t=x HTTP/1.1\r\nhost: " + visit.hostPort.toLatin1() + "\r\n\r\n");
    if (const auto reply = client.reply()) {
        visit.status = reply->status;
        visit.error = reply->error();
    } else {
        visit.refused = client.isClosed();
    }
    (void)test::runTask(server->stop());
    server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return visit;
}

TEST(LanLoopbackRun, ThePageListensOnLoopbackOnlyAndServesAPhoneThere)
{
    const PageVisit visit = visitThePage(lanLoopbackOverrides());
    EXPECT_TRUE(visit.hostPort.startsWith(QStringLiteral("127.0.0.1:"))) << visit.hostPort.toStdString();
    EXPECT_EQ(visit.status, 200) << visit.error.toStdString();
}

TEST(LanLoopbackRun, IsOffUnlessAskedForAndTheOrdinaryServerRefusesALoopbackPhone)
{
    qunsetenv("TORVEL_LAN_LOOPBACK");
    EXPECT_FALSE(lanLoopbackFromEnvironment());
    qputenv("TORVEL_LAN_LOOPBACK", "0");
    EXPECT_FALSE(lanLoopbackFromEnvironment());
    qputenv("TORVEL_LAN_LOOPBACK", "1");
    EXPECT_TRUE(lanLoopbackFromEnvironment());
    qunsetenv("TORVEL_LAN_LOOPBACK");

    // The ordinary factory on the loopback address (as the tests bind it):
    // the loopback phone is refused.
    LanCandidate loopback;
    loopback.address = QHostAddress(QHostAddress::LocalHost);
    std::vector<ProviderOverride> ordinary;
    ordinary.push_back(lanCandidateListerProvider().overrideWithValue(std::make_shared<LanCandidateLister>(
        [loopback]() -> QCoro::Task<QList<LanCandidate>> { co_return QList<LanCandidate>{loopback}; })));
    const PageVisit visit = visitThePage(std::move(ordinary));
    EXPECT_TRUE(visit.refused) << visit.status;
}

} // namespace
} // namespace torvel
