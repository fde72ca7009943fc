#pragma once
// A scripted HTTP client over a real socket to 127.0.0.1: it sends exactly
// the bytes a test gives (heads, slow or chunked bodies, half-closes) and
// reads the server's replies as they arrive.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpSocket>

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

namespace torvel::test {

struct LanTestReply {
    int status = 0;
    // Header names in lower case, in arrival order.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray &name) const;
    nlohmann::ordered_json json() const;
    QString error() const;
};

// Runs the event loop until `done` holds; the real-time cap only keeps a
// broken test from hanging.
bool spinUntil(const std::function<bool()> &done, int capMs = 10000);

class LanTestClient {
public:
    explicit LanTestClient(quint16 port);
    bool isConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes);
    // The next whole reply; none when the connection closed first.
    std::optional<LanTestReply> reply(int capMs = 10000);
    // Whatever bytes arrived so far (a reply may still be partial).
    QByteArray received();
    bool waitClosed(int capMs = 10000);
    bool isClosed() const { return closed_; }
    void shutdownWrite();
    void abort() { socket_.abort(); }
    QTcpSocket &socket() { return socket_; }

private:
    std::optional<LanTestReply> parse();
    QTcpSocket socket_;
    QByteArray buffer_;
    bool closed_ = false;
};

// A plain socket that keeps its own side open after the server half-closes
// (a Qt socket closes itself when it reads the end of the stream).
class PosixTestClient {
public:
    explicit PosixTestClient(quint16 port);
    ~PosixTestClient();
    PosixTestClient(const PosixTestClient &) = delete;
    PosixTestClient &operator=(const PosixTestClient &) = delete;
    // False once the server cut the connection.
    bool send(const QByteArray &bytes);
    // Reads what arrived, without waiting.
    QByteArray &received();
    // Cuts the connection (a reset).
    void abort();

private:
    int fd_ = -1;
    QByteArray received_;
};

} // namespace torvel::test
