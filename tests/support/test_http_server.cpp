/*
 * Serves scripted HTTP responses on the loopback address from a thread of its own, so that a test
 * can block while its client talks to it. A listener makes one connection object per socket; this
 * reads a request, picks a handler, records the request, writes the head and then pumps the body
 * until it may read the next one. Tests and connections meet in one shared struct, with routes and
 * records under a mutex and the counters atomic. Handlers run on the server thread. Options must
 * be set before the listener exists, and sockets are created and deleted on the server thread.
 */
#include "support/test_http_server.h"

#include "support/run_task.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <limits>
#include <map>
#include <stdexcept>

namespace torvel::test {

// ---------------------------------------------------------------------------
// Records and responses

static bool sameName(const QByteArray &a, const QByteArray &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Takes the first header whose name matches in any letter case. An absent header and an empty one
// both give an empty value; hasHeader tells them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers)
        if (sameName(k, name))
            return v;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (sameName(h.first, name))
            return true;
    return false;
}

TestResponse TestResponse::text(int status, QByteArray body, QByteArray contentType)
{
    TestResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers.append({"Content-Type", std::move(contentType)});
    return r;
}

TestResponse TestResponse::json(int status, QByteArray body)
{
    return text(status, std::move(body), "application/json");
}

TestResponse TestResponse::html(int status, QByteArray body)
{
    return text(status, std::move(body), "text/html; charset=utf-8");
}

// The body stays empty, so sendHead announces a Content-Length of 0.
TestResponse TestResponse::redirect(int status, QByteArray location)
{
    TestResponse r;
    r.status = status;
    r.headers.append({"Location", std::move(location)});
    return r;
}

// Stores just the path. The file is opened when the response is sent, so a file missing by then
// turns into a 404.
TestResponse TestResponse::file(QString path, QByteArray contentType)
{
    TestResponse r;
    r.filePath = std::move(path);
    r.headers.append({"Content-Type", std::move(contentType)});
    return r;
}

// The request is still recorded, but no byte is written and the connection stays busy, so later
// requests on it are not parsed.
TestResponse TestResponse::hang()
{
    TestResponse r;
    r.neverRespond = true;
    return r;
}

// Appends without replacing: a second Content-Type gives two header lines. A Content-Length given
// here suppresses the computed one, so a test can announce a length the body does not have.
TestResponse &TestResponse::withHeader(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

TestResponse &TestResponse::withDelay(std::chrono::milliseconds d)
{
    delay = d;
    return *this;
}

// Sets the size of the pieces written and the pause between them. This is separate from chunked
// transfer encoding, which withChunkedEncoding turns on.
TestResponse &TestResponse::inChunks(qsizetype size, std::chrono::milliseconds pause)
{
    chunkSize = size;
    chunkDelay = pause;
    return *this;
}

TestResponse &TestResponse::withChunkedEncoding()
{
    chunked = true;
    return *this;
}

// The head still announces the full length. With a 10-byte body and a limit of 4, the client reads
// Content-Length: 10, gets 4 bytes and sees the connection close.
TestResponse &TestResponse::truncatedAfter(qsizetype bytes)
{
    truncateAfter = bytes;
    return *this;
}

static QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// ---------------------------------------------------------------------------
// Certificate

static QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    // The pointer leads into the BIO's own memory; the byte array copies it, so the BIO may be
    // freed afterwards.
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(n));
}

// Makes a self-signed P-256 certificate and its key in memory. The signature has to come after the
// other fields, since it covers them.
static TestCertificate generateCertificate()
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509 *cert = X509_new();
    if (!key || !cert)
        throw std::runtime_error("test certificate: key generation failed");
    // The X.509 version field counts from zero, so 2 means version 3, which extensions require.
    X509_set_version(cert, 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // With the top bit cleared the serial stays below 2^63, so its DER integer needs no extra
    // leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    // Valid from an hour ago, so that a small clock difference does not reject it, and for seven
    // days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Torvel test server"),
                               -1, -1, 0);
    // Subject and issuer are the same name, as in a self-signed certificate. The call copies the
    // name, so both entries must be in it already.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const char *ext : {"subjectAltName=IP:127.0.0.1,DNS:localhost", "basicConstraints=critical,CA:TRUE",
                            "keyUsage=critical,digitalSignature,keyCertSign"}) {
        const QByteArray text(ext);
        // Cut at the first equals sign: "basicConstraints=critical,CA:TRUE" becomes the name
        // "basicConstraints" and the value "critical,CA:TRUE".
        const int eq = text.indexOf('=');
        X509_EXTENSION *e = X509V3_EXT_conf(nullptr, &ctx, text.left(eq).constData(), text.mid(eq + 1).constData());
        if (!e)
            throw std::runtime_error("test certificate: extension failed");
        // The certificate takes a copy, so the extension is freed here.
        X509_add_ext(cert, e, -1);
        X509_EXTENSION_free(e);
    }
    if (X509_sign(cert, key, EVP_sha256()) <= 0)
        throw std::runtime_error("test certificate: signing failed");

    TestCertificate out;
    BIO *certBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    out.certificatePem = bioText(certBio);
    BIO_free(certBio);
    BIO *keyBio = BIO_new(BIO_s_mem());
    // Written without a cipher, so the listener can load the key with no passphrase.
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    out.privateKeyPem = bioText(keyBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

// Generated once per process at the first call, and initialised once even when threads race for
// it. The listener and certificate() thus use the same certificate, which is what lets a client
// pin it.
const TestCertificate &testCertificate()
{
    static const TestCertificate cert = generateCertificate();
    return cert;
}

// ---------------------------------------------------------------------------
// Server

namespace {

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// Once more than this waits in the socket, pump stops until some of it is written, which keeps an
// endless body from filling the memory.
constexpr qsizetype kWriteHighWater = 1024 * 1024;
constexpr qsizetype kDefaultPiece = 64 * 1024;

// The mutex guards the two route maps, the fallback, the stalled paths and the recorded requests.
// The two flags are not guarded: they are set before the server thread starts and not changed
// afterwards.
struct Shared {
    mutable QMutex mutex;
    std::map<QString, TestHandler> exact;
    std::map<QString, TestHandler> prefixes;
    TestHandler fallback;
    QSet<QString> stallPaths;
    QList<RecordedRequest> requests;
    std::atomic<int> accepted{0};
    std::atomic<int> open{0};
    bool tls = false;
    bool silent = false;
};

TestResponse notFound(const RecordedRequest &) { return TestResponse::text(404, "not found"); }

// One accepted socket and its request cycle. It handles one request at a time: busy_ holds back
// parsing until the response is finished, while further input gathers in buffer_.
class Connection : public QObject {
public:
    Connection(QTcpSocket *socket, Shared *shared, int id, bool tls)
        : socket_(socket), shared_(shared), id_(id), tls_(tls)
    {
        socket_->setParent(this);
        // A bounded read buffer makes the peer's sending stall when a connection stops reading;
        // without a bound Qt would go on taking the data in.
        socket_->setReadBufferSize(256 * 1024);
        connect(socket_, &QTcpSocket::disconnected, this, &Connection::closed);
        connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            // Other errors leave the connection alone while the socket is still connected.
            if (e == QAbstractSocket::RemoteHostClosedError || socket_->state() == QAbstractSocket::UnconnectedState)
                closed();
        });
        if (shared_->silent) {
            // Read and drop, so that a close by the peer is still seen.
            connect(socket_, &QTcpSocket::readyRead, this, [this] { socket_->readAll(); });
            return;
        }
        connect(socket_, &QTcpSocket::readyRead, this, &Connection::readMore);
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
            // During a pause between pieces the timer resumes the pump. Resuming here as well
            // would cut the pause short.
            if (pumping_ && !waitingTimer_)
                pump();
        });
        if (auto *ssl = qobject_cast<QSslSocket *>(socket_))
            connect(ssl, &QSslSocket::encryptedBytesWritten, this, [this] {
                if (pumping_ && !waitingTimer_)
                    pump();
            });
    }

private:
    void closed()
    {
        // Both the disconnect and the error signal can lead here, so the guard keeps the open
        // count from dropping twice.
        if (closed_)
            return;
        closed_ = true;
        pumping_ = false;
        shared_->open--;
        // Deferred, because this runs inside a signal of the socket, which is a child of this
        // object.
        deleteLater();
    }

    void readMore()
    {
        if (closed_ || stalled_)
            return;
        buffer_ += socket_->readAll();
        parse();
    }

    // Handles the requests in the buffer in turn. haveHead_ remembers a parsed head while its body
    // is still arriving, so the next call goes on with the body. When a response is fully written
    // within startResponse, the loop goes straight on to a request already waiting.
    void parse()
    {
        while (!busy_ && !closed_) {
            if (!haveHead_) {
                const qsizetype end = buffer_.indexOf("\r\n\r\n");
                if (end < 0) {
                    // The limit is checked while the blank line is still missing; a head that has
                    // its end in the buffer is not measured.
                    if (buffer_.size() > kMaxHeaderBytes)
                        fail(431);
                    return;
                }
                if (!parseHead(buffer_.left(end)))
                    return;
                buffer_.remove(0, end + 4);
                haveHead_ = true;
                if (stallBody_) {
                    // Leave the body unread: the peer's send stalls once the buffers fill.
                    stalled_ = true;
                    response_ = TestResponse::hang();
                    startResponse();
                    return;
                }
            }
            // Either more bytes are needed or an error reply has gone out; in the second case
            // busy_ is set and stops further parsing.
            if (!readBody())
                return;
            haveHead_ = false;
            response_ = choose();
            startResponse();
        }
    }

    bool parseHead(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        // The request line must be exactly method, target and version, separated by single spaces.
        if (first.size() != 3) {
            fail(400);
            return false;
        }
        req_ = RecordedRequest{};
        req_.method = first[0];
        req_.target = first[1];
        req_.connectionId = id_;
        req_.tls = tls_;
        http10_ = first[2] == "HTTP/1.0";
        const qsizetype q = req_.target.indexOf('?');
        // The path is decoded and the target kept raw: "/a%20b?x=1" gives the path "/a b", which
        // is what routes are matched against, and the query "x=1".
        req_.path = QUrl::fromPercentEncoding(q < 0 ? req_.target : req_.target.left(q));
        if (q >= 0)
            req_.query = QUrlQuery(QString::fromUtf8(req_.target.mid(q + 1)));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray raw = lines[i];
            if (raw.endsWith('\r'))
                raw.chop(1);
            // Kept before the checks below, so a test can also see lines that have no colon or odd
            // spacing.
            req_.rawHeaderLines.append(raw);
            const QByteArray line = raw.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            req_.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        chunkedBody_ = req_.header("Transfer-Encoding").toLower().contains("chunked");
        bool ok = false;
        // An absent or unreadable length counts as no body, so what follows the head is then taken
        // as the next request. Chunked encoding wins over a length when both are present.
        contentLength_ = req_.header("Content-Length").toLongLong(&ok);
        if (!ok)
            contentLength_ = 0;
        {
            QMutexLocker lock(&shared_->mutex);
            stallBody_ = shared_->stallPaths.contains(req_.path);
        }
        return true;
    }

    // True when the whole body is in; the request's body is then set.
    bool readBody()
    {
        if (!chunkedBody_) {
            if (buffer_.size() < contentLength_)
                return false;
            req_.body = buffer_.left(contentLength_);
            buffer_.remove(0, contentLength_);
            return true;
        }
        // Decoding restarts at the front of the buffer on each call, since nothing is removed
        // until the last chunk is in. For "4\r\nWiki\r\n0\r\n\r\n" the first size line ends at 1,
        // the next chunk starts at 1+2+4+2 = 9, its size is 0, and 14 bytes are removed.
        QByteArray body;
        qsizetype pos = 0;
        while (true) {
            const qsizetype eol = buffer_.indexOf("\r\n", pos);
            if (eol < 0)
                return false;
            bool ok = false;
            // Sizes are hexadecimal; an extension after a semicolon is ignored.
            const qsizetype size = buffer_.mid(pos, eol - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok) {
                fail(400);
                return false;
            }
            if (size == 0) {
                // The search for the blank line also steps over trailer lines, which are dropped.
                const qsizetype end = buffer_.indexOf("\r\n\r\n", eol);
                if (end < 0 && buffer_.mid(eol, 4) != "\r\n\r\n")
                    return false;
                req_.body = body;
                buffer_.remove(0, (end < 0 ? eol : end) + 4);
                return true;
            }
            if (buffer_.size() < eol + 2 + size + 2)
                return false;
            body += buffer_.mid(eol + 2, size);
            pos = eol + 2 + size + 2;
        }
    }

    // An exact path wins, then the longest matching prefix, then the fallback, then a plain 404.
    // With prefixes "/a" and "/a/b", the path "/a/b/c" goes to the second.
    TestResponse choose()
    {
        TestHandler handler;
        {
            QMutexLocker lock(&shared_->mutex);
            if (auto it = shared_->exact.find(req_.path); it != shared_->exact.end()) {
                handler = it->second;
            } else {
                qsizetype best = -1;
                for (const auto &[prefix, h] : shared_->prefixes)
                    if (req_.path.startsWith(prefix) && prefix.size() > best) {
                        best = prefix.size();
                        handler = h;
                    }
            }
            if (!handler)
                handler = shared_->fallback ? shared_->fallback : TestHandler(notFound);
        }
        try {
            // Called on a copy with the mutex released, so a handler may itself add routes or read
            // the records without a deadlock. Its own request is not recorded yet at this point.
            return handler(req_);
        } catch (const std::exception &e) {
            return TestResponse::text(500, QByteArray("handler failed: ") + e.what());
        } catch (...) {
            return TestResponse::text(500, "handler failed");
        }
    }

    // Answers a malformed request and closes. It goes to sendHead directly, so the request is not
    // recorded, and the cleared req_ keeps its Range or method from shaping the reply.
    void fail(int status)
    {
        TestResponse r = TestResponse::text(status, reasonPhrase(status));
        r.closeConnection = true;
        response_ = r;
        req_ = RecordedRequest{};
        busy_ = true;
        sendHead();
    }

    void startResponse()
    {
        {
            QMutexLocker lock(&shared_->mutex);
            // Recorded before the delay and before a byte is written, so a client that has its
            // answer will find its request in the list.
            shared_->requests.append(req_);
        }
        busy_ = true;
        if (response_.neverRespond)
            return;
        if (response_.delay.count() > 0)
            QTimer::singleShot(response_.delay, this, [this] { sendHead(); });
        else
            sendHead();
    }

    // Settles the status and the byte range to send, writes the head and starts the pump. The
    // status is a local copy because a file can turn it into 206, 404 or 416.
    void sendHead()
    {
        if (closed_)
            return;
        TestResponse &r = response_;
        int status = r.status;
        HeaderList extra;
        bodyOffset_ = 0;
        bodyEnd_ = r.body.size();
        file_.reset();
        if (!r.filePath.isEmpty()) {
            file_ = std::make_unique<QFile>(r.filePath);
            if (!file_->open(QIODevice::ReadOnly)) {
                file_.reset();
                status = 404;
                r.body = "no such file";
                bodyEnd_ = r.body.size();
            } else {
                const qint64 size = file_->size();
                extra.append({QByteArray("Accept-Ranges"), QByteArray("bytes")});
                const QByteArray range = req_.header("Range").trimmed();
                bodyOffset_ = 0;
                bodyEnd_ = size;
                // A list of ranges or another unit is ignored, and the whole file goes out with
                // the response's own status.
                if (range.startsWith("bytes=") && !range.contains(',')) {
                    const QByteArray spec = range.mid(6);
                    const qsizetype dash = spec.indexOf('-');
                    bool okA = false, okB = false;
                    // For a file of 100 bytes, "10-19" sends bytes 10 to 19, "90-" and "90-500"
                    // send 90 to 99, "-5" sends 95 to 99, and "100-" is refused with 416.
                    const qint64 a = spec.left(dash).toLongLong(&okA);
                    const qint64 b = spec.mid(dash + 1).toLongLong(&okB);
                    qint64 from = 0, to = size - 1;
                    bool valid = dash >= 0;
                    if (valid && okA) {
                        from = a;
                        if (okB)
                            to = std::min(b, size - 1);
                        valid = from < size && (!okB || b >= a);
                    } else if (valid && okB && spec.left(dash).isEmpty()) {
                        from = std::max<qint64>(0, size - b);
                        valid = b > 0 && size > 0;
                    } else {
                        valid = false;
                    }
                    if (valid) {
                        status = 206;
                        bodyOffset_ = from;
                        // The range's last byte is inclusive, while bodyEnd_ is one past the end.
                        bodyEnd_ = to + 1;
                        extra.append({"Content-Range", QByteArray("bytes ") + QByteArray::number(from) + '-' +
                                                           QByteArray::number(to) + '/' + QByteArray::number(size)});
                    } else {
                        status = 416;
                        file_.reset();
                        r.body.clear();
                        bodyEnd_ = 0;
                        extra.append({"Content-Range", QByteArray("bytes */") + QByteArray::number(size)});
                    }
                }
            }
        }
        const bool head = req_.method == "HEAD";
        const bool noBody = head || status == 204 || status == 304 || (status >= 100 && status < 200);
        // Endless and produced bodies have no known length, so they are sent chunked without being
        // asked to.
        chunkedOut_ = (r.chunked || r.endless || r.bodyProducer) && !noBody && !r.endlessHeader;
        closeAfter_ = r.closeConnection || http10_ || req_.header("Connection").toLower() == "close" || r.endless ||
                      r.endlessHeader;

        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' +
                         (r.reason.isEmpty() ? reasonPhrase(status) : r.reason) + "\r\n";
        // The computed length is left out when the response brings its own. A HEAD reply to a
        // plain body still announces the length that a GET would send.
        bool hasLength = false;
        for (const auto &[k, v] : r.headers) {
            if (sameName(k, "Content-Length"))
                hasLength = true;
            out += k + ": " + v + "\r\n";
        }
        for (const auto &[k, v] : extra)
            out += k + ": " + v + "\r\n";
        if (chunkedOut_)
            out += "Transfer-Encoding: chunked\r\n";
        else if (!hasLength && !(status == 204 || status == 304))
            out += "Content-Length: " + QByteArray::number(bodyEnd_ - bodyOffset_) + "\r\n";
        out += closeAfter_ ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        // For an endless header the blank line is never written: the head stops inside an X-Filler
        // value, and pump goes on filling it.
        out += r.endlessHeader ? QByteArray("X-Filler: ") : QByteArray("\r\n");
        socket_->write(out);

        sent_ = 0;
        if (noBody && !r.endlessHeader) {
            finish(false);
            return;
        }
        pumping_ = true;
        firstPiece_ = true;
        pump();
    }

    // Writes piece after piece until the body ends, the socket holds too much or a pause is due.
    // It can be entered again from the write signals and from the timer, so its progress lives in
    // members.
    void pump()
    {
        while (pumping_ && !closed_) {
            if (socket_->bytesToWrite() > kWriteHighWater)
                return; // resumed by bytesWritten
            const TestResponse &r = response_;
            const bool endless = r.endless || r.endlessHeader;
            const bool produced = bool(r.bodyProducer) && !r.endlessHeader;
            // Bodies without a known end get the largest value, so a truncation limit is then the
            // one thing that brings the count down to zero.
            qint64 remaining = endless || produced ? std::numeric_limits<qint64>::max() : (bodyEnd_ - bodyOffset_);
            if (r.truncateAfter)
                remaining = std::min<qint64>(remaining, *r.truncateAfter - sent_);
            if (remaining <= 0) {
                // Reaching zero counts as a cut when the body was unbounded or bytes of it are
                // left over; otherwise the response is complete.
                finish(endless || produced || bodyOffset_ < bodyEnd_);
                return;
            }
            // A pause comes before each piece but the first. delayDone_ marks the pause as served,
            // so that the call from the timer sends instead of waiting again.
            if (!firstPiece_ && r.chunkDelay.count() > 0 && !delayDone_) {
                waitingTimer_ = true;
                QTimer::singleShot(r.chunkDelay, this, [this] {
                    waitingTimer_ = false;
                    delayDone_ = true;
                    pump();
                });
                return;
            }
            delayDone_ = false;
            firstPiece_ = false;
            // A chosen size wins. Otherwise files and filler go in 64 KiB pieces, so a 150 KiB
            // file takes 64, 64 and 22, and a body in memory goes out at once.
            const qint64 piece = std::min<qint64>(remaining, r.chunkSize > 0      ? r.chunkSize
                                                             : (file_ || endless) ? kDefaultPiece
                                                                                  : remaining);
            QByteArray data;
            if (produced) {
                data = response_.bodyProducer();
                // An empty piece is how a producer ends its body, which then closes in the regular
                // way with the final chunk.
                if (data.isEmpty()) {
                    finish(false);
                    return;
                }
                if (data.size() > remaining)
                    data.truncate(remaining);
            } else if (endless) {
                data = QByteArray(piece, 'x');
            } else if (file_) {
                file_->seek(bodyOffset_);
                data = file_->read(piece);
                // The file gave less than the head announced, so the connection is cut, as it
                // cannot be reused.
                if (data.isEmpty()) {
                    finish(true);
                    return;
                }
            } else {
                data = r.body.mid(bodyOffset_, piece);
            }
            bodyOffset_ += data.size();
            // Counts body bytes without chunk framing, which is what the truncation limit is
            // compared with.
            sent_ += data.size();
            if (chunkedOut_)
                socket_->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
            else
                socket_->write(data);
        }
    }

    // Ends the response. A cut leaves out the final chunk and closes, so the client can tell that
    // the body is incomplete; bytes already queued are still written by disconnectFromHost.
    void finish(bool cut)
    {
        pumping_ = false;
        file_.reset();
        if (cut) {
            socket_->disconnectFromHost();
            return;
        }
        if (chunkedOut_)
            socket_->write("0\r\n\r\n");
        if (closeAfter_) {
            socket_->disconnectFromHost();
            return;
        }
        // The next request is picked up from the event loop, because this may be running
        // underneath parse().
        busy_ = false;
        // A request may already wait in the buffer.
        QTimer::singleShot(0, this, [this] {
            if (!closed_) {
                buffer_ += socket_->readAll();
                parse();
            }
        });
    }

    QTcpSocket *socket_;
    Shared *shared_;
    int id_;
    bool tls_;
    QByteArray buffer_;
    bool haveHead_ = false, busy_ = false, closed_ = false, stalled_ = false, stallBody_ = false;
    bool http10_ = false, chunkedBody_ = false, chunkedOut_ = false, closeAfter_ = false;
    bool pumping_ = false, firstPiece_ = true, waitingTimer_ = false, delayDone_ = false;
    // bodyOffset_ is the next byte to send and bodyEnd_ is one past the last, both counted in the
    // file or in the body in memory.
    qint64 contentLength_ = 0, bodyOffset_ = 0, bodyEnd_ = 0, sent_ = 0;
    RecordedRequest req_;
    TestResponse response_;
    std::unique_ptr<QFile> file_;
};

class Listener : public QTcpServer {
public:
    // Reads the TLS flag once, here, so it has to be set beforehand.
    explicit Listener(Shared *shared) : shared_(shared)
    {
        if (shared_->tls) {
            const TestCertificate &c = testCertificate();
            cert_ = QSslCertificate(c.certificatePem, QSsl::Pem);
            key_ = QSslKey(c.privateKeyPem, QSsl::Ec, QSsl::Pem);
        }
    }

    QSslCertificate cert_;

protected:
    // Counts the connection before the socket is adopted. On failure the open count is taken back,
    // while the accepted count keeps the attempt.
    void incomingConnection(qintptr descriptor) override
    {
        const int id = ++shared_->accepted;
        shared_->open++;
        // Silence wins over TLS: the socket stays plain, so a client's handshake gets no answer.
        if (shared_->tls && !shared_->silent) {
            auto *ssl = new QSslSocket;
            if (!ssl->setSocketDescriptor(descriptor)) {
                delete ssl;
                shared_->open--;
                return;
            }
            ssl->setLocalCertificate(cert_);
            ssl->setPrivateKey(key_);
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            (new Connection(ssl, shared_, id, true))->setParent(parent());
            // Started after the connection object has attached its signals. Connections are
            // children of the home object, not of the listener.
            ssl->startServerEncryption();
            return;
        }
        auto *socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            shared_->open--;
            return;
        }
        (new Connection(socket, shared_, id, false))->setParent(parent());
    }

private:
    Shared *shared_;
    QSslKey key_;
};

} // namespace

class TestHttpServer::Impl {
public:
    Shared shared;
    QThread thread;
    QObject *home = nullptr; // lives on the server thread; parent of the listener and connections
    Listener *listener = nullptr;
    quint16 port = 0;
};

TestHttpServer::TestHttpServer() : TestHttpServer(Options{}) {}

// The blocking call creates the listener on the server thread, where its socket events are
// handled, and returns once the port is known, so port() is valid as soon as the constructor ends.
TestHttpServer::TestHttpServer(Options options) : impl_(std::make_unique<Impl>())
{
    impl_->shared.tls = options.tls;
    impl_->shared.silent = options.silent;
    impl_->thread.setObjectName(QStringLiteral("test-http-server"));
    impl_->thread.start();
    impl_->home = new QObject;
    impl_->home->moveToThread(&impl_->thread);
    Impl *d = impl_.get();
    QMetaObject::invokeMethod(
        d->home,
        [d] {
            d->listener = new Listener(&d->shared);
            d->listener->setParent(d->home);
            // Port 0 lets the system pick a free one, so servers in parallel tests do not collide.
            if (!d->listener->listen(QHostAddress::LocalHost, 0))
                qFatal("test http server: cannot listen on 127.0.0.1");
            d->port = d->listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

TestHttpServer::~TestHttpServer()
{
    Impl *d = impl_.get();
    QMetaObject::invokeMethod(
        d->home,
        [d] {
            d->listener->close();
            delete d->listener;
            d->listener = nullptr;
            // Taken as a copy, since each deleted child removes itself from the parent's own list.
            // The listener is gone already, so no new connection can join.
            const QObjectList connections = d->home->children();
            qDeleteAll(connections);
        },
        Qt::BlockingQueuedConnection);
    impl_->thread.quit();
    impl_->thread.wait();
    // Deleted after the thread has ended, when no event can reach it any more.
    delete impl_->home;
}

// Replaces an earlier handler for the same path and applies from the next request on, so a test
// can change an answer while the server runs.
void TestHttpServer::route(const QString &path, TestHandler handler)
{
    QMutexLocker lock(&impl_->shared.mutex);
    impl_->shared.exact[path] = std::move(handler);
}

void TestHttpServer::route(const QString &path, TestResponse response)
{
    // The response is copied for each request, so changes made to it while sending do not carry
    // over to the next one.
    route(path, [response](const RecordedRequest &) { return response; });
}

void TestHttpServer::routePrefix(const QString &prefix, TestHandler handler)
{
    QMutexLocker lock(&impl_->shared.mutex);
    impl_->shared.prefixes[prefix] = std::move(handler);
}

void TestHttpServer::setFallback(TestHandler handler)
{
    QMutexLocker lock(&impl_->shared.mutex);
    impl_->shared.fallback = std::move(handler);
}

void TestHttpServer::stallRequestBodies(const QString &path)
{
    QMutexLocker lock(&impl_->shared.mutex);
    impl_->shared.stallPaths.insert(path);
}

quint16 TestHttpServer::port() const { return impl_->port; }
bool TestHttpServer::isTls() const { return impl_->shared.tls; }

QUrl TestHttpServer::url(const QString &pathAndQuery) const { return QUrl(urlText(pathAndQuery)); }

// Uses the address that the test certificate names. The path is filled in last, so a "%20" in it
// is not mistaken for a place marker.
QString TestHttpServer::urlText(const QString &pathAndQuery) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(isTls() ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(pathAndQuery);
}

// Returns a snapshot; requests that arrive later do not show up in it.
QList<RecordedRequest> TestHttpServer::requests() const
{
    QMutexLocker lock(&impl_->shared.mutex);
    return impl_->shared.requests;
}

std::optional<RecordedRequest> TestHttpServer::lastRequest() const
{
    QMutexLocker lock(&impl_->shared.mutex);
    if (impl_->shared.requests.isEmpty())
        return std::nullopt;
    return impl_->shared.requests.last();
}

int TestHttpServer::requestCount() const
{
    QMutexLocker lock(&impl_->shared.mutex);
    return int(impl_->shared.requests.size());
}

// Compares the decoded path without its query, so "/a?x=1" and "/a?x=2" both count for "/a".
int TestHttpServer::requestCount(const QString &path) const
{
    QMutexLocker lock(&impl_->shared.mutex);
    int n = 0;
    for (const auto &r : impl_->shared.requests)
        if (r.path == path)
            ++n;
    return n;
}

void TestHttpServer::clearRequests()
{
    QMutexLocker lock(&impl_->shared.mutex);
    impl_->shared.requests.clear();
}

bool TestHttpServer::waitForRequests(const QString &path, int count, std::chrono::milliseconds deadline) const
{
    // The mutex is taken anew for each check and not held while waiting, so the server thread can
    // go on recording.
    return waitUntil([&] { return requestCount(path) >= count; }, deadline);
}

// Grows for the life of the server; clearRequests leaves it alone.
int TestHttpServer::connectionsAccepted() const { return impl_->shared.accepted; }
int TestHttpServer::openConnections() const { return impl_->shared.open; }

QSslCertificate TestHttpServer::certificate() const
{
    if (!isTls())
        return QSslCertificate();
    return QSslCertificate(testCertificate().certificatePem, QSsl::Pem);
}

} // namespace torvel::test
