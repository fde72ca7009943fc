#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for tests, plain or TLS.
//
// Routes map a path to a handler that returns a TestResponse (called once
// the whole request, body included, is in); the response
// says what goes on the wire: status, headers, body, and how it is delivered
// (delayed, in slow chunks, chunked transfer coding, cut short, never ending,
// with a head that never ends, never answered, or a file served with Range
// support). Every request is recorded (method, target, headers, body) for the
// test to inspect.
//
// The server runs on a thread of its own, so it keeps answering while the
// test's thread blocks (libmpv, blocking workers). Handlers run on that
// thread: they must only touch state that is safe to share.
//
// With tls = true the server presents a self-signed certificate for
// 127.0.0.1 and "localhost", generated with OpenSSL when first needed.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace torvel::test {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // as sent: path and query, still percent-encoded
    QString path;      // decoded path, without query
    QUrlQuery query;
    HeaderList headers;               // in the order and spelling they were sent, values trimmed
    QList<QByteArray> rawHeaderLines; // each header line exactly as sent, without CR LF
    QByteArray body;
    int connectionId = 0; // the same for requests that shared one connection
    bool tls = false;

    // The first header of that name (case-insensitive), or an empty array.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct TestResponse {
    int status = 200;
    QByteArray reason; // empty: the usual phrase for the status
    HeaderList headers;
    QByteArray body;

    // Delivery.
    std::chrono::milliseconds delay{0};      // before the status line is sent
    qsizetype chunkSize = 0;                 // body written in pieces of this size (0: one piece)
    std::chrono::milliseconds chunkDelay{0}; // pause before each piece after the first
    bool chunked = false;                    // Transfer-Encoding: chunked instead of Content-Length
    std::optional<qsizetype> truncateAfter;  // close after this many body bytes (full length announced)
    bool endless = false;                    // body never ends (filler bytes, chunked); pace it with
                                             // inChunks(size, pause): unpaced it floods the client
    bool endlessHeader = false;              // after the headers, one header line that never ends
                                             // (filler bytes); paced like an endless body
    bool neverRespond = false;               // read the request, then never answer
    bool closeConnection = false;            // "Connection: close" and close after the reply
    // A body made while it is sent: called for each next piece once the
    // socket has drained, so a slow reader holds the producer back; an empty
    // piece ends the body. Sent with chunked transfer coding; truncateAfter
    // and the chunk pause apply. Make a fresh producer per request.
    std::function<QByteArray()> bodyProducer;

    // Serving a file: body comes from the file, with Range support
    // (206 with Content-Range, 416 when unsatisfiable, Accept-Ranges: bytes).
    QString filePath;

    static TestResponse text(int status, QByteArray body, QByteArray contentType = "text/plain; charset=utf-8");
    static TestResponse json(int status, QByteArray body);
    static TestResponse html(int status, QByteArray body);
    static TestResponse redirect(int status, QByteArray location);
    static TestResponse file(QString path, QByteArray contentType = "application/octet-stream");
    static TestResponse hang(); // never answers

    TestResponse &withHeader(QByteArray name, QByteArray value);
    TestResponse &withDelay(std::chrono::milliseconds d);
    TestResponse &inChunks(qsizetype size, std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    TestResponse &withChunkedEncoding();
    TestResponse &truncatedAfter(qsizetype bytes);
};

using TestHandler = std::function<TestResponse(const RecordedRequest &)>;

class TestHttpServer {
public:
    struct Options {
        bool tls = false;
        // Accept connections but never read or write on them (a peer that
        // stalls before the TLS handshake or before reading a request).
        bool silent = false;
    };

    TestHttpServer();
    explicit TestHttpServer(Options options);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    // Exact path match (decoded path, query ignored); a later route for the
    // same path replaces the earlier one.
    void route(const QString &path, TestHandler handler);
    void route(const QString &path, TestResponse response);
    // Every path that starts with prefix; exact routes win, then the longest prefix.
    void routePrefix(const QString &prefix, TestHandler handler);
    // Used when no route matches; by default 404 "not found".
    void setFallback(TestHandler handler);
    // Requests to path are recorded without their body, which is never read
    // (the sender stalls once the buffers are full), and never answered.
    void stallRequestBodies(const QString &path);

    quint16 port() const;
    bool isTls() const;
    // "http(s)://127.0.0.1:port" + pathAndQuery (which should start with "/").
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;
    QString urlText(const QString &pathAndQuery = QStringLiteral("/")) const;

    QList<RecordedRequest> requests() const;
    std::optional<RecordedRequest> lastRequest() const;
    int requestCount() const;
    int requestCount(const QString &path) const;
    void clearRequests();
    // Runs the calling thread's event loop until `count` requests to path
    // have arrived or the deadline passes; true when they arrived.
    bool waitForRequests(const QString &path, int count = 1,
                         std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

    int connectionsAccepted() const;
    int openConnections() const; // connections not yet closed by either side

    // The certificate the TLS server presents (null for a plain server).
    QSslCertificate certificate() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A self-signed certificate and key (PEM) for 127.0.0.1 and localhost,
// generated once per process with OpenSSL.
struct TestCertificate {
    QByteArray certificatePem;
    QByteArray privateKeyPem;
};
const TestCertificate &testCertificate();

} // namespace torvel::test
