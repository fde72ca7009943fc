#pragma once
// The small HTTP/1.1 layer under the pairing server: one connection reads
// request heads within bounds (line 8 KiB, head 64 KiB and 100 lines, 20 s
// from its first byte), hands each request on, reads a body only when the
// handler asks for it (declared or chunked, under a limit and a deadline),
// writes replies, lingers at most 2 s after a reply that left a body unread,
// and closes keep-alive connections idle for 10 s. Every wait runs on the
// injected clock.

#include "frame/async/async_completer.h"
#include "frame/timer_clock.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class QTcpSocket;

namespace torvel {

// Raised by checks and handlers to answer {"error": code}.
class LanHttpError : public std::runtime_error {
public:
    LanHttpError(int status, QString code, std::optional<qint64> retryAfterMs = std::nullopt)
        : std::runtime_error(code.toStdString()), status_(status), code_(std::move(code)), retryAfterMs_(retryAfterMs)
    {}
    int status() const { return status_; }
    const QString &code() const { return code_; }
    std::optional<qint64> retryAfterMs() const { return retryAfterMs_; }

private:
    int status_;
    QString code_;
    std::optional<qint64> retryAfterMs_;
};

struct LanHttpRequest {
    QString method;
    // The path without the query.
    QString path;
    // Header names in lower case, values trimmed, in arrival order.
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<qint64> contentLength;
    bool chunked = false;
    bool keepAlive = true;
    // The body was read to its end.
    bool bodyRead = false;
    // Clock time when the head was complete; body deadlines count from it.
    qint64 arrivalMs = 0;
    // The phone's address, as the server resolved it when it accepted the
    // connection.
    QHostAddress remote;

    std::optional<QByteArray> header(const QByteArray &lowerName) const;
    bool hasUnreadBody() const { return !bodyRead && (chunked || contentLength.value_or(0) > 0); }
};
using LanHttpRequestPtr = std::shared_ptr<LanHttpRequest>;

// The bounds of a request head.
struct LanHeadLimits {
    qsizetype requestLine = 8 * 1024;
    qsizetype headBytes = 64 * 1024;
    int headLines = 100;
    qint64 headDeadlineMs = 20'000;
    qint64 idleMs = 10'000;
    qint64 lingerMs = 2'000;
    // Bytes of unfinished heads that all connections of one address may hold
    // together; the connection that would pass it is cut.
    qint64 peerHeadBudget = 256 * 1024;
};

// What the connections of one address hold at the server.
struct LanPeerLoad {
    int connections = 0;
    qint64 headBytes = 0;
};

class LanHttpConnection : public QObject {
    Q_OBJECT
public:
    // Body outcomes of readBody's completer (an int).
    enum BodyOutcome { bodyComplete = 0, bodyTooLarge = 413, bodyBroken = 400, bodyTimeout = 408 };

    // `badRequestReply` is the whole reply to a head that breaks a bound;
    // `load` is shared by the connections of the phone at `remote`.
    LanHttpConnection(QTcpSocket *socket, QHostAddress remote, std::shared_ptr<LanPeerLoad> load,
                      std::shared_ptr<TimerClock> clock, LanHeadLimits limits, QByteArray badRequestReply,
                      QObject *parent = nullptr);
    ~LanHttpConnection() override;

    // Starts taking in the body of the current request; the completer gives a
    // BodyOutcome once the body ended, passed `limit` or `deadlineAtMs`
    // passed, or the connection broke. The bytes are in takeBody().
    CompleterPtr readBody(qint64 limit, qint64 deadlineAtMs);
    QByteArray takeBody() { return std::exchange(body_, {}); }

    // Writes a whole reply. `close` asks the client to close; a body left
    // unread makes the connection linger and close.
    void writeReply(const QByteArray &head, const QByteArray &body, bool close);
    // Writes a reply and closes; the completer gives true once the bytes
    // were flushed and the connection closed within the deadlines.
    CompleterPtr writeAndClose(const QByteArray &head, const QByteArray &body, qint64 flushMs, qint64 closeMs);

    // Waiting for the head of a request (idle, or a head under way): no
    // request of this connection is being answered.
    bool waitsForRequest() const { return phase_ == Phase::head && !gone_; }
    // What the connections of this one's address hold together.
    const LanPeerLoad &peerLoad() const { return *load_; }

    // Hands what was written to the system without waiting.
    void flushNow();
    // Cuts the connection at once.
    void destroyNow();

signals:
    void requestArrived(torvel::LanHttpRequestPtr request);
    // The connection is closed; it deletes itself later.
    void finished();
    // Bytes taken from the socket (lingering discards included).
    void bytesRead(qint64 count);

private:
    enum class Phase { head, handling, body, lingering, closing, gone };
    enum class ChunkStep { size, data, dataEnd, trailers };

    void onReadable();
    // Counts an unfinished head against its address's budget; false when the
    // budget is passed.
    bool holdHead();
    void takeHead();
    QByteArray takeFromSocket();
    void parseHead();
    void feedBody();
    void finishBody(int outcome);
    void failHead();
    void startIdle();
    void startLinger();
    void end();
    std::unique_ptr<ClockTimer> timerFor(qint64 ms, void (LanHttpConnection::*slot)());
    void onHeadDeadline();
    void onIdle();
    void onBodyDeadline();
    void onLingerEnd();
    void onWriteDeadline();
    void onWritten();
    void onDisconnected();

    QTcpSocket *socket_;
    QHostAddress remote_;
    std::shared_ptr<LanPeerLoad> load_;
    qint64 headHeld_ = 0;
    std::shared_ptr<TimerClock> clock_;
    LanHeadLimits limits_;
    Phase phase_ = Phase::head;
    QByteArray buffer_;
    LanHttpRequestPtr current_;
    std::unique_ptr<ClockTimer> headTimer_;
    std::unique_ptr<ClockTimer> idleTimer_;
    std::unique_ptr<ClockTimer> bodyTimer_;
    std::unique_ptr<ClockTimer> lingerTimer_;
    std::unique_ptr<ClockTimer> writeTimer_;
    CompleterPtr bodyDone_;
    CompleterPtr writeDone_;
    QByteArray body_;
    qint64 bodyLimit_ = 0;
    qint64 bodyLeft_ = 0;
    ChunkStep chunkStep_ = ChunkStep::size;
    qint64 chunkLeft_ = 0;
    QByteArray badRequestReply_;
    qint64 closeMs_ = 0;
    bool shutWrite_ = false;
    bool errored_ = false;
    bool gone_ = false;
};

// A reply head: status line, the given headers, the content length.
QByteArray lanReplyHead(int status, const QList<QPair<QByteArray, QByteArray>> &headers, qsizetype contentLength,
                        bool close);

} // namespace torvel
