/*
 * Carries out GET requests over plain or TLS sockets of its own and presents them as a
 * QNetworkReply, with a pool that keeps idle connections for later requests to the same origin. A
 * zero timer starts the request; a pooled or new socket is attached, the head is sent, and pump
 * then drives head, body and signals until complete or failWith ends the reply. phase_ is the
 * state they share: a handler of an emitted signal may abort the reply, so pump tests it again
 * after emitting. A socket belongs to the pool or to one reply, and changes hands without its old
 * signal connections.
 */
#include "frame/http/http_wire_reply.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <limits>

namespace torvel {

namespace {

// The limits QtNetwork puts on a response head: beyond them the head is
// handed on without its headers.
constexpr int kWireMaxHeaderFields = 100;
// Applies to each line that takeLine reads, so to chunk size and trailer lines as well as to
// headers.
constexpr qsizetype kWireMaxHeaderLine = 8 * 1024;
constexpr qsizetype kWireMaxHeadBytes = 256 * 1024;
constexpr int kWireMaxTrailerLines = 100;

// Errors without a counterpart become UnknownNetworkError. A close by the peer does not get here
// from onSocketError, which hands it to peerClosed first.
QNetworkReply::NetworkError replyErrorOfSocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::TemporaryError: return QNetworkReply::TemporaryNetworkFailureError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The size of a chunk from its size line (extensions after ";" ignored).
std::optional<qint64> chunkSizeOf(const QByteArray &line)
{
    QByteArray digits = line;
    if (const qsizetype semicolon = digits.indexOf(';'); semicolon >= 0)
        digits.truncate(semicolon);
    digits = digits.trimmed();
    // Fifteen hex digits are 60 bits and fit a qint64; sixteen could overflow. "1a;x=y" gives 26,
    // while an empty field, a sign or an "0x" prefix gives none.
    if (digits.isEmpty() || digits.size() > 15 || !std::all_of(digits.begin(), digits.end(), isHexDigit))
        return std::nullopt;
    return digits.toLongLong(nullptr, 16);
}

std::optional<qint64> decimalLength(const QByteArray &text)
{
    const QByteArray digits = text.trimmed();
    // Eighteen decimal digits fit a qint64 whatever they are. "+5" and "5, 5" give none.
    if (digits.isEmpty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

// The pool's key: connections are shared only between URLs whose scheme, lower-cased host and port
// agree. The default port is written out, so an https URL with and without an explicit 443 gives
// the same key.
QString originOf(const QUrl &url)
{
    const bool tls = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + url.host().toLower() + u':' +
           QString::number(url.port(tls ? 443 : 80));
}

} // namespace

// connectAfresh connects with NoProxy, so this tells whether the proxy settings ask for just that.
// The first entry of the list is the preferred one.
bool reachableWithoutProxy(const QUrl &url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    return proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy;
}

// ---------------------------------------------------------------------------
// HttpWirePool

namespace {
// Connections kept at most; the oldest goes first.
constexpr size_t kWireMostKept = 8;
} // namespace

// An idle time of zero or less turns keeping off: keep then ends every socket it gets.
HttpWirePool::HttpWirePool(std::chrono::milliseconds idle, QObject *parent) : QObject(parent), idle_(idle) {}

HttpWirePool::~HttpWirePool()
{
    while (!kept_.empty()) {
        // Sockets are deleted at once here, because deleteLater needs an event loop, which may no
        // longer run.
        Kept k = release(kept_.size() - 1);
        k.socket->abort();
        delete k.socket;
    }
}

// Takes an entry out of the pool and leaves its socket without parent, timer or pool handlers. The
// caller owns the socket from then on and has to adopt or destroy it. The index must be below the
// size of kept_.
HttpWirePool::Kept HttpWirePool::release(size_t at)
{
    Kept k = kept_[at];
    kept_.erase(kept_.begin() + qsizetype(at));
    disconnect(k.socket, nullptr, this, nullptr);
    delete k.idle;
    k.idle = nullptr;
    k.socket->setParent(nullptr);
    return k;
}

// Looks from the newest entry to the oldest. Each match leaves the pool; one that cannot be used
// is ended and the search goes on, and since release only shifts later entries, the smaller
// indexes stay valid. The socket returned has no parent until attach gives it one.
QTcpSocket *HttpWirePool::take(const QUrl &url)
{
    const QString origin = originOf(url);
    for (size_t i = kept_.size(); i-- > 0;) {
        if (kept_[i].origin != origin)
            continue;
        QTcpSocket *socket = release(i).socket;
        // Unread bytes on an idle connection belong to no request and would be taken for the start
        // of the next reply.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            return socket;
        socket->abort();
        socket->deleteLater();
    }
    return nullptr;
}

// Takes over the socket in every case, whether it is kept or ended. The caller must have removed
// its own signal handlers before.
void HttpWirePool::keep(const QUrl &url, QTcpSocket *socket)
{
    if (idle_.count() <= 0) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Entries are appended, so index 0 is the oldest. Removing it before the ninth is added keeps
    // the count at 8 or below.
    if (kept_.size() >= kWireMostKept) {
        QTcpSocket *oldest = release(0).socket;
        oldest->abort();
        oldest->deleteLater();
    }
    socket->setParent(this);
    auto *idle = new QTimer(this);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, this, [this, socket] { drop(socket); });
    idle->start(idle_);
    // Whatever an idle connection hears (its close, an error, unasked bytes)
    // ends it.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
    kept_.push_back(Kept{originOf(url), socket, idle});
}

// A socket that the pool no longer holds is ignored. release runs before abort because abort can
// emit disconnected, which would lead back here.
void HttpWirePool::drop(QTcpSocket *socket)
{
    for (size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i].socket == socket) {
            release(i);
            socket->abort();
            socket->deleteLater();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// HttpWireReply

HttpWireReply::HttpWireReply(const QNetworkRequest &request, QObject *parent, HttpWirePool *pool)
    : QNetworkReply(parent), pool_(pool)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    QNetworkReply::open(QIODevice::ReadOnly);
    // Connecting may fail at once: it starts from the event loop, once the
    // caller has connected to the signals. A timer rather than a posted call,
    // so that it also runs in an event loop nested inside a posted call.
    kick_.setSingleShot(true);
    // The timer has two uses: its first shot starts the connection, later ones, set by queuePump,
    // run pump. An abort before the first shot has moved phase_ to done, and pump then returns at
    // once.
    connect(&kick_, &QTimer::timeout, this, [this] {
        if (phase_ == Phase::connecting && !connectStarted_) {
            start();
            return;
        }
        pump();
    });
    kick_.start(0);
}

void HttpWireReply::start()
{
    connectStarted_ = true;
    if (QTcpSocket *kept = pool_ ? pool_->take(request().url()) : nullptr) {
        // A kept socket is already connected and, for https, encrypted, so neither signal will
        // come and the head is sent directly. The flag allows one retry.
        reused_ = true;
        attach(kept);
        sendHead();
        return;
    }
    connectAfresh();
}

void HttpWireReply::connectAfresh()
{
    const QUrl url = request().url();
    const bool tls = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    QTcpSocket *socket = nullptr;
    if (tls) {
        auto *ssl = new QSslSocket(this);
        // Has to be set before connectToHostEncrypted, which starts the handshake with the
        // configuration the socket holds.
        ssl->setSslConfiguration(request().sslConfiguration());
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
    }
    socket->setProxy(QNetworkProxy::NoProxy);
    // The handlers go on before connecting starts, so that a failure reported right away is not
    // lost.
    attach(socket);
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    if (tls)
        static_cast<QSslSocket *>(socket)->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
}

// Makes the reply the owner of the socket and listens to it. For TLS the head waits for encrypted
// rather than connected, since it must not go out before the handshake is done.
void HttpWireReply::attach(QTcpSocket *socket)
{
    socket->setParent(this);
    if (auto *ssl = qobject_cast<QSslSocket *>(socket)) {
        // Passed on directly: QSslSocket goes on or gives up when this signal returns, so a
        // handler has to call ignoreSslErrors within it.
        connect(ssl, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) { emit sslErrors(errors); });
        connect(ssl, &QSslSocket::encrypted, this, [this] {
            emit encrypted();
            sendHead();
        });
    } else {
        connect(socket, &QTcpSocket::connected, this, &HttpWireReply::sendHead);
    }
    connect(socket, &QTcpSocket::readyRead, this, &HttpWireReply::pump);
    connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 written) {
        // requestSent is emitted once per reply, when the whole head is written, even if a retry
        // sends the head a second time.
        headLeftToWrite_ -= written;
        if (headLeftToWrite_ <= 0 && !requestSentEmitted_ && phase_ != Phase::done) {
            requestSentEmitted_ = true;
            emit requestSent();
        }
    });
    connect(socket, &QTcpSocket::errorOccurred, this, &HttpWireReply::onSocketError);
    connect(socket, &QTcpSocket::disconnected, this, &HttpWireReply::peerClosed);
    if (readBufferLimit_ > 0)
        socket->setReadBufferSize(readBufferLimit_);
    socket_ = socket;
}

// A server may close a kept connection just as the next request goes out. If nothing of a reply
// has come on a reused connection, the request is sent again on a new one; it is a GET, which HTTP
// allows to be repeated. Clearing reused_ limits this to one retry.
bool HttpWireReply::retryOnFreshConnection()
{
    if (!reused_ || phase_ != Phase::head || status_ != 0 || headBytes_ > 0 || !partialLine_.isEmpty() || !socket_ ||
        socket_->bytesAvailable() > 0)
        return false;
    reused_ = false;
    closedByPeer_ = false;
    QTcpSocket *stale = socket_;
    socket_ = nullptr;
    disconnect(stale, nullptr, this, nullptr);
    stale->abort();
    stale->deleteLater();
    // sendHead does nothing in any other phase, so this comes before connecting.
    phase_ = Phase::connecting;
    connectAfresh();
    return true;
}

HttpWireReply::~HttpWireReply()
{
    if (socket_) {
        // Without this, abort could call slots of a reply that is half destroyed.
        disconnect(socket_, nullptr, this, nullptr);
        socket_->abort();
    }
}

void HttpWireReply::sendHead()
{
    if (phase_ != Phase::connecting || !socket_)
        return;
    const QUrl url = request().url();
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    // A URL without a path gives an empty target or one like "?q=1", which becomes "/" or "/?q=1".
    if (!target.startsWith('/'))
        target.prepend('/');
    QUrl authority = url;
    authority.setUserInfo(QString());
    QByteArray head =
        "GET " + target + " HTTP/1.1\r\nHost: " + authority.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    bool connectionSet = false;
    for (const QByteArray &name : request().rawHeaderList()) {
        if (name.compare("Host", Qt::CaseInsensitive) == 0)
            continue;
        connectionSet = connectionSet || name.compare("Connection", Qt::CaseInsensitive) == 0;
        head += name + ": " + request().rawHeader(name) + "\r\n";
    }
    if (!connectionSet)
        head += "Connection: Keep-Alive\r\n";
    head += "\r\n";
    // Phase and byte count are set before the write, since pump ignores data while connecting and
    // the bytesWritten handler counts down from the size.
    phase_ = Phase::head;
    headLeftToWrite_ = head.size();
    socket_->write(head);
}

void HttpWireReply::onSocketError()
{
    if (!socket_ || phase_ == Phase::done)
        return;
    const QAbstractSocket::SocketError error = socket_->error();
    // A close by the peer is no failure in itself: it ends a body without announced length, and
    // data already received may still be unread.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        peerClosed();
        return;
    }
    if (retryOnFreshConnection())
        return;
    failWith(replyErrorOfSocket(error), socket_->errorString());
}

// Runs pump from the event loop instead of inside the caller, and folds several requests into one
// shot.
void HttpWireReply::queuePump()
{
    if (!kick_.isActive())
        kick_.start(0);
}

void HttpWireReply::pump()
{
    // pumping_ blocks a second entry from a handler of metaDataChanged, which is emitted while
    // reading is under way.
    if (pumping_ || phase_ == Phase::done || phase_ == Phase::connecting || !socket_)
        return;
    pumping_ = true;
    const qint64 before = received_;
    if (phase_ == Phase::head && readHead())
        startBody();
    // Runs in the same call as the head, because body bytes that arrived with it need not bring
    // another readyRead from the socket.
    if (phase_ == Phase::body && !framingEnded_)
        readBody();
    pumping_ = false;
    if (phase_ == Phase::done)
        return; // failed, or ended by a handler of the signals above
    if (received_ > before) {
        // One pair of signals covers all that this call read; a total of -1 means the length is
        // unknown.
        emit downloadProgress(received_, announced_.value_or(-1));
        if (phase_ == Phase::done)
            return;
        emit readyRead();
        if (phase_ == Phase::done)
            return;
    }
    // Comes after readyRead, so the reader has heard of the last bytes before finished.
    if (phase_ == Phase::body && framingEnded_) {
        complete();
        return;
    }
    // The peer closed: once nothing more can be taken from the connection
    // (what is left waits only for room in the read buffer), the reply ends.
    const bool waitingForRoom = phase_ == Phase::body && readBufferLimit_ > 0 && buffered_ >= readBufferLimit_ &&
                                socket_ && socket_->bytesAvailable() > 0;
    if (closedByPeer_ && !waitingForRoom) {
        if (retryOnFreshConnection())
            return;
        // The close is a regular end only for a body framed by it; a reply that still lacks bytes,
        // a chunk or its head fails.
        if (phase_ == Phase::body && framing_ == Framing::untilClose)
            complete();
        else
            failWith(RemoteHostClosedError, QStringLiteral("Connection closed"));
    }
}

bool HttpWireReply::takeLine(QByteArray &line)
{
    if (!socket_->canReadLine()) {
        // What there is of the line is held here, so that the socket's
        // buffer empties and the socket reads on; a line past the limit is
        // not kept.
        const qint64 room = kWireMaxHeaderLine + 1 - partialLine_.size();
        if (room > 0)
            partialLine_ += socket_->read(std::min(socket_->bytesAvailable(), room));
        // One byte more than the limit is let in above, so 8,193 held bytes show the line as too
        // long.
        if (partialLine_.size() > kWireMaxHeaderLine) {
            line.clear();
            headDropped_ = true;
        }
        return false;
    }
    line = partialLine_ + socket_->readLine();
    partialLine_.clear();
    headBytes_ += line.size();
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > kWireMaxHeaderLine)
        headDropped_ = true;
    return true;
}

// True once the whole head is in (or it was dropped for its size).
bool HttpWireReply::readHead()
{
    // Reading can stop after any line and go on in a later call: status_ stays 0 until the status
    // line is read, and headers_ collects what follows.
    QByteArray line;
    while (phase_ == Phase::head) {
        const bool got = takeLine(line);
        if (status_ == 0) {
            if (headDropped_) {
                failWith(ProtocolFailure, QStringLiteral("status line too long"));
                return false;
            }
            if (!got)
                return false;
            if (line.isEmpty())
                continue; // a stray line end before the status line
            const QList<QByteArray> parts = line.split(' ');
            bool ok = false;
            const int status = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
            // "HTTP/1.1 200 OK" splits at the blanks into three parts, and the second must be a
            // number of three characters from 100 to 999.
            if (!line.startsWith("HTTP/1.") || !ok || status < 100 || status > 999 || parts[1].size() != 3) {
                failWith(ProtocolFailure, QStringLiteral("invalid status line"));
                return false;
            }
            status_ = status;
            http11_ = !line.startsWith("HTTP/1.0");
            const qsizetype afterStatus = line.indexOf(' ', line.indexOf(' ') + 1);
            reason_ = afterStatus < 0 ? QByteArray() : line.mid(afterStatus + 1);
            continue;
        }
        // Tested before got, because a line too long to hold comes back as false. A 101st header
        // field or more than 256 KiB also ends the head; the result is true so that startBody can
        // pass on the status.
        if (headDropped_ || headBytes_ > kWireMaxHeadBytes || headers_.size() > kWireMaxHeaderFields) {
            headDropped_ = true;
            headers_.clear();
            return true;
        }
        if (!got)
            return false;
        if (line.isEmpty())
            return true;
        if ((line.startsWith(' ') || line.startsWith('\t')) && !headers_.isEmpty()) {
            // A line that begins with a blank or tab continues the header before it.
            headers_.last().second += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            failWith(ProtocolFailure, QStringLiteral("invalid header line"));
            return false;
        }
        headers_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return false;
}

// Turns the finished head into attributes, raw headers and a framing for the body. Interim replies
// are consumed first; if the next head is still incomplete, pump comes back here once it is in.
bool HttpWireReply::startBody()
{
    // Interim replies: the real one follows, after a bounded number of them.
    while (status_ < 200 && !headDropped_) {
        if (status_ == 101) {
            failWith(ProtocolFailure, QStringLiteral("unexpected protocol switch"));
            return false;
        }
        if (++interimReplies_ > kWireMaxInterimReplies) {
            failWith(ProtocolFailure, QStringLiteral("more than %1 interim replies").arg(kWireMaxInterimReplies));
            return false;
        }
        // With status_ at 0 readHead expects a new status line; the other values belong to the
        // interim head and must not leak into the real one.
        status_ = 0;
        reason_.clear();
        headers_.clear();
        headBytes_ = 0;
        if (!readHead())
            return false;
    }
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status_);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, reason_);
    if (headDropped_) {
        // As QtNetwork does: the status goes on without its headers, and
        // nothing more is read.
        phase_ = Phase::body;
        framing_ = Framing::none;
        // Goes out before the failure, so that listeners can read the status first.
        emit metaDataChanged();
        failWith(ProtocolFailure, QStringLiteral("response head too large"));
        return false;
    }
    // Repeated names are joined, as QtNetwork joins them.
    QList<std::pair<QByteArray, QByteArray>> joined;
    std::optional<QByteArray> transferEncoding;
    QList<QByteArray> lengths;
    QByteArray connection;
    for (const auto &[name, value] : std::as_const(headers_)) {
        if (name.compare("Connection", Qt::CaseInsensitive) == 0)
            connection += ',' + value.toLower();
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            transferEncoding = transferEncoding ? *transferEncoding + ", " + value : value;
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            lengths.append(value);
        // Values "a" and "b" of one name become "a, b". Set-Cookie values are joined by line
        // breaks instead, since cookie dates contain commas.
        auto same = std::find_if(joined.begin(), joined.end(),
                                 [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (same == joined.end())
            joined.append({name, value});
        else
            same->second += (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ") + value;
    }
    for (const auto &[name, value] : std::as_const(joined))
        setRawHeader(name, value);
    const auto hasToken = [&](const QByteArray &token) {
        const QList<QByteArray> tokens = connection.split(',');
        return std::any_of(tokens.begin(), tokens.end(), [&](const QByteArray &t) { return t.trimmed() == token; });
    };
    // HTTP/1.1 connections stay open unless the server says close, HTTP/1.0 ones only with
    // keep-alive. Tokens are compared whole, so "closed" does not count.
    keepAlive_ = http11_ ? !hasToken("close") : hasToken("keep-alive");

    // These statuses have no body, whatever length the headers announce; waiting for one would
    // stall the reply.
    const bool bodyless = status_ == 204 || status_ == 304;
    if (bodyless) {
        framing_ = Framing::none;
    } else if (transferEncoding) {
        // Transfer-Encoding takes precedence over Content-Length. "gzip, chunked" is read in
        // chunks, "gzip" alone until the close.
        const QByteArray last = transferEncoding->split(',').last().trimmed().toLower();
        framing_ = last == "chunked" ? Framing::chunked : Framing::untilClose;
        chunkStep_ = ChunkStep::size;
    } else if (!lengths.isEmpty()) {
        const std::optional<qint64> length = decimalLength(lengths.first());
        // Repeated lengths are compared as numbers: "5" and "05" agree, "5" and "6" fail, as the
        // end of the body would be unclear.
        const bool agree = std::all_of(lengths.begin(), lengths.end(),
                                       [&](const QByteArray &l) { return decimalLength(l) == length; });
        if (!length || !agree) {
            failWith(ProtocolFailure, QStringLiteral("invalid Content-Length"));
            return false;
        }
        framing_ = Framing::length;
        announced_ = length;
        bodyLeft_ = *length;
    } else {
        framing_ = Framing::untilClose;
    }
    phase_ = Phase::body;
    emit metaDataChanged();
    // A handler of the signal may have ended the reply, and socket_ is then null.
    if (phase_ != Phase::body)
        return false;
    // An empty body ends at once, since readBody would wait for bytes that do not come.
    framingEnded_ = framing_ == Framing::none || (framing_ == Framing::length && bodyLeft_ == 0);
    return !framingEnded_;
}

void HttpWireReply::readBody()
{
    while (phase_ == Phase::body && !framingEnded_) {
        // With a limit of 1,000 and 600 bytes unread, 400 more are taken from the socket.
        const qint64 room =
            readBufferLimit_ > 0 ? readBufferLimit_ - buffered_ : std::numeric_limits<qint64>::max() / 2;
        if (room <= 0)
            return; // the reader frees room, then reading goes on
        const qint64 available = socket_->bytesAvailable();
        switch (framing_) {
        case Framing::length: {
            // Bounded by bodyLeft_, so bytes past the body stay in the socket, where reusable sees
            // them.
            const qint64 n = std::min({available, bodyLeft_, room});
            if (n <= 0)
                return;
            append(socket_->read(n));
            bodyLeft_ -= n;
            if (bodyLeft_ == 0) {
                framingEnded_ = true;
                return;
            }
            break;
        }
        case Framing::untilClose: {
            const qint64 n = std::min(available, room);
            if (n <= 0)
                return;
            append(socket_->read(n));
            break;
        }
        case Framing::chunked:
            if (!readChunked(room))
                return;
            break;
        case Framing::none: return;
        }
    }
}

// False when nothing more can be read now.
bool HttpWireReply::readChunked(qint64 room)
{
    // Makes one step per call; true means that another may follow. After failWith socket_ is null,
    // so each failure returns false at once.
    QByteArray line;
    switch (chunkStep_) {
    case ChunkStep::size: {
        if (!takeLine(line)) {
            if (headDropped_)
                failWith(ProtocolFailure, QStringLiteral("invalid chunk size line"));
            return false;
        }
        const std::optional<qint64> size = chunkSizeOf(line);
        if (!size) {
            failWith(ProtocolFailure, QStringLiteral("invalid chunk size line"));
            return false;
        }
        bodyLeft_ = *size;
        // A chunk of size 0 is the last one; trailer lines, if there are some, and a blank line
        // follow.
        chunkStep_ = *size == 0 ? ChunkStep::trailer : ChunkStep::data;
        headers_.clear(); // now counts the trailer's lines
        return true;
    }
    case ChunkStep::data: {
        const qint64 n = std::min({socket_->bytesAvailable(), bodyLeft_, room});
        if (n <= 0)
            return false;
        append(socket_->read(n));
        bodyLeft_ -= n;
        if (bodyLeft_ == 0)
            chunkStep_ = ChunkStep::dataEnd;
        return true;
    }
    case ChunkStep::dataEnd: {
        // More data than the chunk's size fails as soon as it shows, not when
        // (if ever) a line end follows it.
        char end[2];
        const qint64 peeked = peekAhead(end, 2);
        // "X" or "\rX" fails now, while a lone "\r" waits for its "\n".
        if ((peeked >= 1 && end[0] != '\r' && end[0] != '\n') || (peeked == 2 && end[0] == '\r' && end[1] != '\n')) {
            failWith(ProtocolFailure, QStringLiteral("chunk longer than its size"));
            return false;
        }
        if (!takeLine(line))
            return false;
        if (!line.isEmpty()) {
            failWith(ProtocolFailure, QStringLiteral("chunk not followed by its line end"));
            return false;
        }
        chunkStep_ = ChunkStep::size;
        return true;
    }
    case ChunkStep::trailer:
        if (!takeLine(line)) {
            if (headDropped_)
                failWith(ProtocolFailure, QStringLiteral("invalid trailer"));
            return false;
        }
        if (line.isEmpty()) {
            framingEnded_ = true;
            return false;
        }
        // Trailer lines are only counted, not published; the 101st fails the reply.
        headers_.append({line, {}});
        if (headers_.size() > kWireMaxTrailerLines) {
            failWith(ProtocolFailure, QStringLiteral("invalid trailer"));
            return false;
        }
        return true;
    }
    return false;
}

qint64 HttpWireReply::peekAhead(char *data, qint64 size)
{
    // takeLine may already have moved a "\r" from the socket to partialLine_, so the held bytes
    // come first: with "\r" held and "\n" in the socket, the result is 2.
    const qint64 held = std::min<qint64>(size, partialLine_.size());
    memcpy(data, partialLine_.constData(), size_t(held));
    if (held == size)
        return held;
    return held + std::max<qint64>(0, socket_->peek(data + held, size - held));
}

void HttpWireReply::append(QByteArray data)
{
    if (data.isEmpty())
        return;
    received_ += data.size();
    buffered_ += data.size();
    pieces_.push_back(std::move(data));
}

void HttpWireReply::peerClosed()
{
    if (phase_ == Phase::done)
        return;
    // Only noted here. The error and disconnected signals may both arrive, and bytes may still be
    // unread, so the end is left to pump.
    closedByPeer_ = true;
    queuePump();
}

// The framing of the body came to its end, and the reader was told of its data.
void HttpWireReply::complete()
{
    if (phase_ == Phase::done)
        return;
    // Set first, so that no handler or late signal can end the reply a second time.
    phase_ = Phase::done;
    if (reusable()) {
        QTcpSocket *socket = socket_;
        // The reply lets go before the pool adds its own handlers; otherwise later events of the
        // socket would reach both.
        socket_ = nullptr;
        disconnect(socket, nullptr, this, nullptr);
        pool_->keep(request().url(), socket);
    } else {
        endConnection();
    }
    setFinished(true);
    emit readChannelFinished();
    emit finished();
}

// The first failure wins; later calls do nothing. Data already in pieces_ stays readable unless
// abort has emptied it.
void HttpWireReply::failWith(NetworkError code, const QString &text)
{
    if (phase_ == Phase::done)
        return;
    phase_ = Phase::done;
    framing_ = Framing::none;
    endConnection();
    setError(code, text);
    emit errorOccurred(code);
    setFinished(true);
    emit finished();
}

// The conditions protect the next request on the connection: the body must have ended by its own
// framing, no byte may be left over, and neither side may have asked to close.
bool HttpWireReply::reusable() const
{
    return pool_ && socket_ && keepAlive_ && !closedByPeer_ && framing_ != Framing::untilClose &&
           socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesAvailable() == 0 &&
           partialLine_.isEmpty() && request().rawHeader("Connection").toLower() != "close";
}

void HttpWireReply::endConnection()
{
    if (!socket_)
        return;
    QTcpSocket *socket = socket_;
    socket_ = nullptr;
    // abort can emit disconnected, which must not reach peerClosed. deleteLater is used because
    // this can run inside one of the socket's own signals.
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void HttpWireReply::abort()
{
    // Once finished, unread data is kept and nothing happens. Before that, it is dropped ahead of
    // the failure, so a handler of finished finds none of it.
    if (phase_ == Phase::done && isFinished())
        return;
    pieces_.clear();
    buffered_ = 0;
    firstOffset_ = 0;
    failWith(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void HttpWireReply::close()
{
    abort();
    QNetworkReply::close();
}

void HttpWireReply::ignoreSslErrors()
{
    // The cast gives null without a socket and for plain http, and the call then has no effect.
    if (auto *ssl = qobject_cast<QSslSocket *>(socket_.data()))
        ssl->ignoreSslErrors();
}

void HttpWireReply::setReadBufferSize(qint64 size)
{
    // Bounds the unread pieces_ and the socket's own buffer separately, so the two together can
    // hold about twice the limit; 0 means no limit.
    readBufferLimit_ = size;
    QNetworkReply::setReadBufferSize(size);
    if (socket_)
        socket_->setReadBufferSize(size);
}

qint64 HttpWireReply::bytesAvailable() const { return buffered_ + QNetworkReply::bytesAvailable(); }

// Copies across piece borders, with firstOffset_ marking how far the first piece is used. With
// pieces of 5 and 4 bytes and maxSize 7, the first goes whole, the second gives 2, and buffered_
// falls from 9 to 2.
qint64 HttpWireReply::readData(char *data, qint64 maxSize)
{
    qint64 copied = 0;
    while (copied < maxSize && !pieces_.empty()) {
        const QByteArray &front = pieces_.front();
        const qint64 n = std::min<qint64>(maxSize - copied, front.size() - firstOffset_);
        memcpy(data + copied, front.constData() + firstOffset_, size_t(n));
        copied += n;
        firstOffset_ += n;
        if (firstOffset_ == front.size()) {
            pieces_.pop_front();
            firstOffset_ = 0;
        }
    }
    buffered_ -= copied;
    // Taking data made room, so what waits in the socket, or the end after a close, can be handled
    // now.
    if (phase_ == Phase::body && socket_ && (socket_->bytesAvailable() > 0 || closedByPeer_))
        queuePump();
    // -1 says that nothing will follow, 0 that nothing is there yet.
    if (copied == 0 && phase_ == Phase::done)
        return -1;
    return copied;
}

} // namespace torvel
