// Floods of connections against the real server on 127.0.0.1: idle
// connections and unfinished 60 KiB heads, from one address and from several
// loopback addresses (127.0.0.2 and up, each seen as its own phone address),
// while the phone at 127.0.0.1 still claims the session. The flood sockets
// are plain descriptors of this process; the soft limit on open files is
// raised to the hard limit, and the flood shrinks to what that allows.

#include "lan/support/lan_server_fixture.h"

#include "support/rss_reading.h"
#include "support/run_task.h"
#include "support/sanitizer_runtime.h"

#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace torvel {
namespace {

// Raises the soft limit on open files for one test and puts it back after.
class FileLimit {
public:
    FileLimit() { ::getrlimit(RLIMIT_NOFILE, &saved_); }
    ~FileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    FileLimit(const FileLimit &) = delete;
    FileLimit &operator=(const FileLimit &) = delete;
    // The soft limit after raising it as far as the hard limit allows.
    rlim_t raise()
    {
        rlimit raised = saved_;
        raised.rlim_cur = saved_.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &raised);
        rlimit now{};
        ::getrlimit(RLIMIT_NOFILE, &now);
        return now.rlim_cur;
    }
    void set(rlim_t soft)
    {
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }

private:
    rlimit saved_{};
};

// Plain client sockets from chosen loopback addresses; closed with the set.
class FloodSockets {
public:
    ~FloodSockets() { closeAll(); }
    // A non-blocking connection from `source` to 127.0.0.1:port; false when
    // no descriptor was left.
    bool open(quint8 source, quint16 port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000000u | source);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
            (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
            ::close(fd);
            return false;
        }
        fds_.push_back(fd);
        return true;
    }
    // Sends what the last socket's send buffer takes of `bytes` (a head
    // that never ends).
    void sendToLast(const QByteArray &bytes)
    {
        pollfd p{fds_.back(), POLLOUT, 0};
        ::poll(&p, 1, 1000); // the connection completes on loopback at once
        ::send(fds_.back(), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }
    // Sockets that the server closed (an end of stream or a reset).
    int closedByServer() const
    {
        std::vector<pollfd> polls;
        for (const int fd : fds_)
            polls.push_back({fd, POLLIN | POLLRDHUP, 0});
        ::poll(polls.data(), polls.size(), 0);
        int closed = 0;
        for (const pollfd &p : polls) {
            if (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) {
                ++closed;
            } else if (p.revents & POLLIN) {
                char byte;
                const ssize_t got = ::recv(p.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno == ECONNRESET))
                    ++closed;
            }
        }
        return closed;
    }
    int size() const { return int(fds_.size()); }
    void closeAll()
    {
        for (const int fd : fds_)
            ::close(fd);
        fds_.clear();
    }

private:
    std::vector<int> fds_;
};

class LanServerFlood : public test::LanServerFixture {
protected:
    void SetUp() override
    {
        // 127.0.0.1 is the phone; 127.0.0.N is 192.168.1.N, except 127.0.0.250,
        // which stands for an address outside the local network.
        resolver = [](const QHostAddress &socketPeer) -> std::optional<QHostAddress> {
            const quint32 last = socketPeer.toIPv4Address() & 0xFF;
            if (last == 1)
                return QHostAddress(QStringLiteral("192.168.1.20"));
            if (last == 250)
                return QHostAddress(QStringLiteral("8.8.8.8"));
            return QHostAddress(QStringLiteral("192.168.1.%1").arg(last));
        };
    }
    bool phoneClaims()
    {
        test::LanTestClient client(port);
        client.send(requestBytes("POST", "/api/claim", "{\"code\":\"" + session->code().toLatin1() + "\"}",
                                 {{"content-type", "application/json"}}));
        const auto reply = client.reply();
        return reply && reply->status == 200;
    }
    int ticks = 0;
};

TEST_F(LanServerFlood, IdleConnectionsAndUnfinishedHeadsAreBoundedAndThePhoneStillGetsIn)
{
    constexpr int kWanted = 2000;
    constexpr qint64 kHeadBytes = 60 * 1024;
    // The whole process's growth while the flood stands: the flood's own
    // bookkeeping, the connections the caps let in and the heads the budget
    // lets them hold, with room for the allocator.
    constexpr qint64 kGrowthBoundKb = 32 * 1024;
    constexpr int cap = LanServerConfig::maxConnectionsPerPeer;

    FileLimit limit;
    const rlim_t soft = limit.raise();
    const int count = int(std::min<rlim_t>(kWanted, soft > 512 ? soft - 512 : 0));
    if (count < kWanted)
        std::cout << "open-file limit " << soft << ": the flood has " << count << " connections\n";
    ASSERT_GT(count, 8 * cap) << "too few descriptors for a flood";

    QByteArray head = "GET / HTTP/1.1\r\nhost: 127.0.0.1\r\nx-pad: ";
    head += QByteArray(kHeadBytes - head.size(), 'a'); // no end of head

    struct Case {
        const char *what;
        QList<quint8> sources;
        bool heads;
        int held;           // connections the server keeps
        bool phoneAnswered; // while the flood stands
    };
    const std::vector<Case> cases = {
        {"idle, one address", {2}, false, cap, true},
        {"heads, one address", {2}, true, int(LanServerConfig::headBytesPerPeer / kHeadBytes), true},
        {"idle, four addresses", {2, 3, 4, 5}, false, 4 * cap, true},
        {"heads, four addresses", {2, 3, 4, 5}, true, 4 * int(LanServerConfig::headBytesPerPeer / kHeadBytes), true},
        {"heads, outside address", {250}, true, 0, true},
        // Eight addresses fill the server: the phone waits for the idle
        // connections to time out.
        {"idle, eight addresses", {2, 3, 4, 5, 6, 7, 8, 9}, false, LanServerConfig::maxConnections, false},
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [this] { ++ticks; });
    tick.start(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start();
        const qint64 before = test::statusKb("VmRSS:");
        FloodSockets flood;
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(flood.open(c.sources[i % c.sources.size()], port));
            if (c.heads)
                flood.sendToLast(head);
            // The server takes each batch before the next, within its backlog.
            if (flood.size() % 32 == 0 || i + 1 == count) {
                ASSERT_TRUE(test::spinUntil([&] { return server->connectionsTaken() == flood.size(); }));
            }
        }
        if (c.held == 0) {
            EXPECT_EQ(server->bytesTakenIn(), 0) << "a refused address is not read";
        }
        const int ticksBefore = ticks;
        EXPECT_EQ(phoneClaims(), c.phoneAnswered);
        EXPECT_TRUE(test::spinUntil([&] { return ticks >= ticksBefore + 5; })) << "the main thread is held";

        EXPECT_TRUE(
            test::spinUntil([&] { return flood.closedByServer() == flood.size() - server->openConnections(); }));
        EXPECT_EQ(server->openConnections(), c.held);
        EXPECT_LE(server->openConnections(), LanServerConfig::maxConnections);
        EXPECT_EQ(flood.closedByServer(), count - c.held);
        if (!test::underAddressSanitizer()) {
            EXPECT_LT(test::statusKb("VmRSS:") - before, kGrowthBoundKb);
        }

        if (!c.phoneAnswered) {
            clock->advance(std::chrono::milliseconds(LanServerConfig::idleMs));
            EXPECT_TRUE(phoneClaims()) << "once the idle connections timed out";
        }
        test::runTask(server->stop());
        EXPECT_FALSE(server->isListening());
        EXPECT_EQ(server->openConnections(), 0);
        EXPECT_TRUE(test::spinUntil([&] { return flood.closedByServer() == flood.size(); }));
    }
}

TEST_F(LanServerFlood, AcceptingPausesWhileTheProcessIsOutOfDescriptorsAndSaysSoOnce)
{
    if (test::underAnySanitizer())
        GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own to check memory";
    ScopedLogCapture log;
    start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [this] { ++ticks; });
    tick.start(1);
    FloodSockets waiting;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(waiting.open(2, port));
    {
        FileLimit limit;
        // The lowest free descriptor becomes the limit: the next accept has
        // none left.
        const int lowest = ::dup(0);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        limit.set(rlim_t(lowest));
        ASSERT_TRUE(test::spinUntil([&] { return ticks >= 50; }));
        EXPECT_EQ(server->acceptFailures(), 1) << "tried again without a pause";
        clock->advance(std::chrono::milliseconds(LanServerConfig::acceptPauseMs - 1));
        ASSERT_TRUE(test::spinUntil([&] { return ticks >= 100; }));
        EXPECT_EQ(server->acceptFailures(), 1);
        clock->advance(1ms);
        ASSERT_TRUE(test::spinUntil([&] { return server->acceptFailures() == 2; }));
        EXPECT_EQ(server->connectionsTaken(), 0);
    }
    // Descriptors again: the connections that waited are taken after the
    // pause, and the phone gets in.
    clock->advance(std::chrono::milliseconds(LanServerConfig::acceptPauseMs));
    EXPECT_TRUE(test::spinUntil([&] { return server->connectionsTaken() == 3; }));
    EXPECT_TRUE(phoneClaims());
    EXPECT_EQ(server->acceptFailures(), 2);
    EXPECT_EQ(log.lines().filter(QStringLiteral("cannot accept")).size(), 1) << log.lines().join(u'\n').toStdString();
}

} // namespace
} // namespace torvel
