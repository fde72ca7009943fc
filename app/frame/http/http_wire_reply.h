#pragma once
// A reply to a GET read straight off its own TCP (or TLS) connection, with
// the HTTP/1.1 framing parsed here: status line, headers, Content-Length and
// chunked transfer coding. The HTTP client uses it for streamed downloads,
// which may run for gigabytes: a connection that closes before the framing
// of the body came to its end ends the reply at once with
// RemoteHostClosedError, whatever the state of the reader's buffer.
//
// It behaves as a QNetworkReply of QtNetwork does towards the client: the
// same signals (encrypted, sslErrors, requestSent, metaDataChanged,
// readyRead, downloadProgress, errorOccurred, finished), the status in
// HttpStatusCodeAttribute, a bounded read buffer that holds the network back
// while the reader is busy, and a head whose block is too large handed on
// without its headers. With a pool, a connection whose reply came to the end
// of its framing is kept there for the next request to the same origin, and
// a request takes a kept one first (connecting afresh, once, when the peer
// closed that one before any byte of the answer).

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

class QTcpSocket;

namespace torvel {

// Interim (1xx) replies a request takes before its answer; one more is a
// protocol failure.
inline constexpr int kWireMaxInterimReplies = 32;

// Open connections that finished replies left, by origin, each kept until
// its idle time passes, its peer closes it or it sends anything unasked.
class HttpWirePool : public QObject {
public:
    explicit HttpWirePool(std::chrono::milliseconds idle, QObject *parent = nullptr);
    ~HttpWirePool() override;

    // A kept connection to the origin of `url`, handed over; null when none.
    QTcpSocket *take(const QUrl &url);
    void keep(const QUrl &url, QTcpSocket *socket);
    int size() const { return int(kept_.size()); }

private:
    struct Kept {
        QString origin;
        QTcpSocket *socket = nullptr;
        QTimer *idle = nullptr;
    };
    void drop(QTcpSocket *socket);
    Kept release(size_t at);

    std::chrono::milliseconds idle_;
    std::vector<Kept> kept_; // the most recently kept last
};

// Whether a GET to this address goes out without a proxy, so that it can be
// read by an HttpWireReply.
bool reachableWithoutProxy(const QUrl &url);

class HttpWireReply : public QNetworkReply {
public:
    // Starts connecting at once. The request's headers are sent as they
    // are, after Host; its TLS configuration applies to https.
    explicit HttpWireReply(const QNetworkRequest &request, QObject *parent = nullptr, HttpWirePool *pool = nullptr);
    ~HttpWireReply() override;

    void abort() override;
    void close() override;
    void ignoreSslErrors() override;
    void setReadBufferSize(qint64 size) override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    enum class Phase { connecting, head, body, done };
    enum class Framing { none, length, chunked, untilClose };
    enum class ChunkStep { size, data, dataEnd, trailer };

    void start();
    void connectAfresh();
    void attach(QTcpSocket *socket);
    void sendHead();
    void onSocketError();
    // The peer of a kept connection closed it before any byte of the answer:
    // the request goes out again on a new one. False when it did not.
    bool retryOnFreshConnection();
    // Reads what the socket holds, as far as the read buffer has room.
    void pump();
    void queuePump();
    bool readHead();
    bool startBody();
    void readBody();
    bool readChunked(qint64 room);
    void append(QByteArray data);
    void peerClosed();
    void complete();
    void failWith(NetworkError code, const QString &text);
    void endConnection();
    // After the end of the framing: whether the connection may serve another request.
    bool reusable() const;
    // A line of the head or of the chunk framing; false while incomplete
    // (or after a failure).
    bool takeLine(QByteArray &line);
    // The first bytes of what is still to be read (held piece of a line first).
    qint64 peekAhead(char *data, qint64 size);

    QPointer<QTcpSocket> socket_;
    QPointer<HttpWirePool> pool_;
    bool reused_ = false;    // the connection came from the pool
    bool keepAlive_ = false; // the answer lets its connection stay open
    bool http11_ = true;
    QTimer kick_; // starts the connection, then resumes reading
    Phase phase_ = Phase::connecting;
    Framing framing_ = Framing::none;
    ChunkStep chunkStep_ = ChunkStep::size;
    qint64 bodyLeft_ = 0; // of the announced length, or of the current chunk
    qint64 received_ = 0;
    std::optional<qint64> announced_;
    int status_ = 0;
    int interimReplies_ = 0;
    QByteArray reason_;
    QList<std::pair<QByteArray, QByteArray>> headers_;
    qsizetype headBytes_ = 0;
    bool headDropped_ = false;
    // The start of a line whose end has not come yet, taken out of the
    // socket: a piece left in a full socket buffer would keep the socket from
    // reading on (it listens to the network only while its buffer has room).
    QByteArray partialLine_;
    std::deque<QByteArray> pieces_;
    qsizetype firstOffset_ = 0; // read position in the first piece
    qint64 buffered_ = 0;
    qint64 readBufferLimit_ = 0;
    qint64 headLeftToWrite_ = 0;
    bool requestSentEmitted_ = false;
    bool connectStarted_ = false;
    bool pumping_ = false;
    bool closedByPeer_ = false;
    bool framingEnded_ = false;
};

} // namespace torvel
