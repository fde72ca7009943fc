// Floods of connections against the real server on 127.0.0.1: idle
// connections and unfinished 60 KiB heads, from one address and from several
// loopback addresses (127.0.0.2 and up, each seen as its own phone address),
// while the phone at 127.0.0.1 still claims the session; then devices that
// open every connection again as soon as the server closes it. The flood
// sockets are plain descriptors of this process; the soft limit on open
// files is raised to the hard limit, and the flood shrinks to what that
// allows.

#include "lan/support/lan_server_fixture.h"

#include "support/rss_reading.h"
#include "support/run_task.h"
#include "support/sanitizer_runtime.h"

#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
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

// A non-blocking connection from 127.0.0.`source` to 127.0.0.1:port; -1
// when no descriptor was left.
int connectFrom(quint8 source, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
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
        return -1;
    }
    return fd;
}

// Plain client sockets from chosen loopback addresses; closed with the set.
class FloodSockets {
public:
    ~FloodSockets() { closeAll(); }
    // False when no descriptor was left.
    bool open(quint8 source, quint16 port)
    {
        const int fd = connectFrom(source, port);
        if (fd < 0)
            return false;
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

// Connections from chosen loopback addresses, each opened again from its
// address as soon as the server closes it. The first ones are opened on the
// test's thread, as the server takes them; once started, a thread of its
// own watches and reopens them, as another device on the network would.
class ReopeningFlood {
public:
    explicit ReopeningFlood(quint16 port) : port_(port) {}
    ~ReopeningFlood()
    {
        stop();
        for (const int fd : fds_) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    ReopeningFlood(const ReopeningFlood &) = delete;
    ReopeningFlood &operator=(const ReopeningFlood &) = delete;

    bool open(quint8 source)
    {
        const int fd = connectFrom(source, port_);
        if (fd < 0)
            return false;
        fds_.push_back(fd);
        sources_.push_back(source);
        return true;
    }
    int size() const { return int(fds_.size()); }
    void start()
    {
        thread_ = std::thread([this] { run(); });
    }
    void stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Connections opened again after the server closed them.
    int reopened() const { return reopened_.load(); }

private:
    void run()
    {
        std::vector<pollfd> polls(fds_.size());
        while (!stopping_) {
            for (size_t i = 0; i < fds_.size(); ++i) {
                if (fds_[i] < 0 && (fds_[i] = connectFrom(sources_[i], port_)) >= 0)
                    ++reopened_;
                polls[i] = {fds_[i], POLLRDHUP, 0};
            }
            if (::poll(polls.data(), polls.size(), 20) <= 0)
                continue;
            for (size_t i = 0; i < fds_.size(); ++i) {
                if (polls[i].fd < 0 || !(polls[i].revents & (POLLHUP | POLLRDHUP | POLLERR)))
                    continue;
                ::close(fds_[i]);
                fds_[i] = connectFrom(sources_[i], port_);
                if (fds_[i] >= 0)
                    ++reopened_;
            }
        }
    }

    quint16 port_;
    std::vector<int> fds_;
    std::vector<quint8> sources_;
    std::atomic<bool> stopping_ = false;
    std::atomic<int> reopened_ = 0;
    std::thread thread_;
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
        int held; // connections the server keeps once the phone left
    };
    const std::vector<Case> cases = {
        {"idle, one address", {2}, false, cap},
        {"heads, one address", {2}, true, int(LanServerConfig::headBytesPerPeer / kHeadBytes)},
        {"idle, four addresses", {2, 3, 4, 5}, false, 4 * cap},
        {"heads, four addresses", {2, 3, 4, 5}, true, 4 * int(LanServerConfig::headBytesPerPeer / kHeadBytes)},
        {"heads, outside address", {250}, true, 0},
        // Eight addresses fill the server: one idle connection gives way to
        // the phone, and this flood does not open it again.
        {"idle, eight addresses", {2, 3, 4, 5, 6, 7, 8, 9}, false, LanServerConfig::maxConnections - 1},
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
        EXPECT_TRUE(phoneClaims());
        EXPECT_TRUE(test::spinUntil([&] { return ticks >= ticksBefore + 5; })) << "the main thread is held";

        EXPECT_TRUE(
            test::spinUntil([&] { return flood.closedByServer() == flood.size() - server->openConnections(); }));
        EXPECT_EQ(server->openConnections(), c.held);
        EXPECT_LE(server->openConnections(), LanServerConfig::maxConnections);
        EXPECT_EQ(flood.closedByServer(), count - c.held);
        if (!test::underAddressSanitizer()) {
            EXPECT_LT(test::statusKb("VmRSS:") - before, kGrowthBoundKb);
        }

        test::runTask(server->stop());
        EXPECT_FALSE(server->isListening());
        EXPECT_EQ(server->openConnections(), 0);
        EXPECT_TRUE(test::spinUntil([&] { return flood.closedByServer() == flood.size(); }));
    }
}

// Devices that open every connection again as soon as the server closes it,
// while the phone claims. The server's clock stands still: no idle timeout
// or other timer of the server makes room, and the phone is answered while
// the flood goes on. Each flood stays within what the server holds plus its
// listen backlog; a larger one only fills the system's queue of connections
// not yet accepted, which no rule of the server reaches.
TEST_F(LanServerFlood, AddressesReopeningEveryClosedConnectionNeverKeepThePhoneOut)
{
    // The whole process's growth while the flood stands.
    constexpr qint64 kGrowthBoundKb = 32 * 1024;
    constexpr int cap = LanServerConfig::maxConnectionsPerPeer;
    struct Case {
        const char *what;
        QList<quint8> sources;
        int perSource;
    };
    const std::vector<Case> cases = {
        {"one address, over its own cap", {2}, cap + 8},
        {"six addresses", {2, 3, 4, 5, 6, 7}, cap},
        {"eight addresses", {2, 3, 4, 5, 6, 7, 8, 9}, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start();
        const qint64 before = test::statusKb("VmRSS:");
        int mostOpen = 0;
        int mostFromOne = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            mostOpen = std::max(mostOpen, server->openConnections());
            for (const quint8 source : c.sources)
                mostFromOne =
                    std::max(mostFromOne, server->openConnectionsFrom(QStringLiteral("192.168.1.%1").arg(source)));
        });
        watch.start(1);

        ReopeningFlood flood(port);
        for (int i = 0; i < c.perSource; ++i) {
            for (const quint8 source : c.sources) {
                ASSERT_TRUE(flood.open(source));
                if (flood.size() % 32 == 0) {
                    ASSERT_TRUE(test::spinUntil([&] { return server->connectionsTaken() == flood.size(); }));
                }
            }
        }
        ASSERT_TRUE(test::spinUntil([&] { return server->connectionsTaken() == flood.size(); }));
        flood.start();
        ASSERT_TRUE(test::spinUntil([&] { return flood.reopened() >= 200; })) << "the flood runs";
        const bool fills = flood.size() > LanServerConfig::maxConnections;
        if (fills) {
            EXPECT_EQ(server->openConnections(), LanServerConfig::maxConnections);
        }

        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(attempt);
            EXPECT_TRUE(phoneClaims());
        }
        const int reopenedByTheEnd = flood.reopened() + 200;
        EXPECT_TRUE(test::spinUntil([&] { return flood.reopened() >= reopenedByTheEnd; }))
            << "the flood went on past the phone's answers";

        EXPECT_LE(mostOpen, LanServerConfig::maxConnections);
        EXPECT_LE(mostFromOne, cap);
        if (!test::underAddressSanitizer()) {
            EXPECT_LT(test::statusKb("VmRSS:") - before, kGrowthBoundKb);
        }
        flood.stop();
        test::runTask(server->stop());
        EXPECT_EQ(server->openConnections(), 0);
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
