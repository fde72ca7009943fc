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
// without its headers. It keeps no connection for a later request.

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <optional>

class QTcpSocket;

namespace torvel {

// Whether a GET to this address goes out without a proxy, so that it can be
// read by an HttpWireReply.
bool reachableWithoutProxy(const QUrl &url);

class HttpWireReply : public QNetworkReply {
public:
    // Starts connecting at once. The request's headers are sent as they
    // are, after Host; its TLS configuration applies to https.
    explicit HttpWireReply(const QNetworkRequest &request, QObject *parent = nullptr);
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

    void sendHead();
    void onSocketError();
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
    // A line of the head or of the chunk framing; false while incomplete
    // (or after a failure).
    bool takeLine(QByteArray &line);

    QPointer<QTcpSocket> socket_;
    QTimer kick_; // starts the connection, then resumes reading
    Phase phase_ = Phase::connecting;
    Framing framing_ = Framing::none;
    ChunkStep chunkStep_ = ChunkStep::size;
    qint64 bodyLeft_ = 0; // of the announced length, or of the current chunk
    qint64 received_ = 0;
    std::optional<qint64> announced_;
    int status_ = 0;
    QByteArray reason_;
    QList<std::pair<QByteArray, QByteArray>> headers_;
    qsizetype headBytes_ = 0;
    bool headDropped_ = false;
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
