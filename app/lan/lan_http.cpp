/*
 * Serves HTTP/1.x on one accepted socket, one request at a time, as a state machine driven by
 * socket signals and timers. Bytes gather in buffer_ until a head is whole; the request is then
 * emitted and reading pauses while the phase is handling. The handler may call readBody for the
 * body and answers with writeReply, which leads to the next head, a close or a linger.
 * writeAndClose sends a last reply and reports how it went. Endings meet in end(), which settles
 * open completers, gives back the shared head budget and schedules deletion.
 */
#include "lan/lan_http.h"

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace torvel {

namespace {

constexpr qsizetype kChunkLineMax = 1024;
constexpr qsizetype kTrailerMax = 64 * 1024;
// While a handler runs nothing is read, so Qt holds at most this much and TCP flow control then
// slows the sender.
constexpr qint64 kReadBufferBytes = 256 * 1024;
constexpr qint64 kChunkedGrowStep = 1024 * 1024;

bool isTokenText(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

// Digits only, so signs and inner spaces are refused. Eighteen digits stay below 10^18, which fits
// a qint64 without an overflow check.
std::optional<qint64> decimalLength(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The size in a chunk's first line, with any extension after the semicolon ignored: "1a;x=1" gives
// 1 * 16 + 10 = 26. Fifteen hex digits reach at most 2^60 - 1, so the sum cannot overflow.
std::optional<qint64> hexChunkSize(QByteArray line)
{
    if (const auto semi = line.indexOf(';'); semi >= 0)
        line.truncate(semi);
    line = line.trimmed();
    if (line.isEmpty() || line.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : line) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Timers are stopped at once and deleted later: a timer may be dropped from
// inside its own timeout.
void retireTimer(std::unique_ptr<ClockTimer> &timer)
{
    if (!timer)
        return;
    timer->stop();
    // The release leaves the pointer null, which parseHead relies on to tell that no head deadline
    // is running.
    timer.release()->deleteLater();
}

} // namespace

// The first match wins when a name is repeated. Names are stored in lower case, so an argument
// with capitals finds nothing.
std::optional<QByteArray> LanHttpRequest::header(const QByteArray &lowerName) const
{
    for (const auto &[name, value] : headers) {
        if (name == lowerName)
            return value;
    }
    return std::nullopt;
}

// Adds the length and connection lines itself, so the given headers should not carry them. Names
// and values are written as they are, without a check for line breaks.
QByteArray lanReplyHead(int status, const QList<QPair<QByteArray, QByteArray>> &headers, qsizetype contentLength,
                        bool close)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "content-length: " + QByteArray::number(contentLength) + "\r\n";
    head += close ? "connection: close\r\n" : "connection: keep-alive\r\n";
    head += "\r\n";
    return head;
}

LanHttpConnection::LanHttpConnection(QTcpSocket *socket, QHostAddress remote, std::shared_ptr<LanPeerLoad> load,
                                     std::shared_ptr<TimerClock> clock, LanHeadLimits limits,
                                     QByteArray badRequestReply, QObject *parent)
    : QObject(parent), socket_(socket), remote_(std::move(remote)),
      load_(load ? std::move(load) : std::make_shared<LanPeerLoad>()), clock_(std::move(clock)), limits_(limits),
      badRequestReply_(std::move(badRequestReply))
{
    socket_->setParent(this);
    socket_->setReadBufferSize(kReadBufferBytes);
    connect(socket_, &QTcpSocket::readyRead, this, &LanHttpConnection::onReadable);
    connect(socket_, &QTcpSocket::bytesWritten, this, &LanHttpConnection::onWritten);
    connect(socket_, &QTcpSocket::disconnected, this, &LanHttpConnection::onDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] { errored_ = true; });
    startIdle();
    // Bytes that came before the connects above raise no new signal. The read is deferred to the
    // event loop so that the creator can first connect to requestArrived.
    if (socket_->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &LanHttpConnection::onReadable);
}

LanHttpConnection::~LanHttpConnection() = default;

std::unique_ptr<ClockTimer> LanHttpConnection::timerFor(qint64 ms, void (LanHttpConnection::*slot)())
{
    auto timer = clock_->createTimer(false);
    connect(timer.get(), &ClockTimer::timeout, this, slot);
    // A deadline already past gives a negative span, which becomes 0 and fires on a coming turn of
    // the event loop rather than inside this call.
    timer->start(std::chrono::milliseconds(std::max<qint64>(0, ms)));
    return timer;
}

void LanHttpConnection::startIdle()
{
    retireTimer(headTimer_);
    retireTimer(idleTimer_);
    idleTimer_ = timerFor(limits_.idleMs, &LanHttpConnection::onIdle);
}

void LanHttpConnection::onIdle()
{
    // Once part of a head is buffered the head deadline governs instead, and a request being
    // handled is not idle.
    if (phase_ == Phase::head && buffer_.isEmpty())
        destroyNow();
}

void LanHttpConnection::onHeadDeadline()
{
    if (phase_ == Phase::head)
        failHead();
}

QByteArray LanHttpConnection::takeFromSocket()
{
    QByteArray bytes = socket_->readAll();
    if (!bytes.isEmpty())
        emit bytesRead(bytes.size());
    return bytes;
}

// Keeps this connection's share of load_->headBytes equal to the head bytes it holds, by adding
// only the difference: going from 100 to 300 adds 200, and leaving the head phase returns all 300.
// The result tells whether the total of all connections sharing the load is within budget.
bool LanHttpConnection::holdHead()
{
    const qint64 held = phase_ == Phase::head ? buffer_.size() : 0;
    load_->headBytes += held - headHeld_;
    headHeld_ = held;
    return load_->headBytes <= limits_.peerHeadBudget;
}

void LanHttpConnection::takeHead()
{
    buffer_ += takeFromSocket();
    if (!holdHead()) {
        destroyNow();
        return;
    }
    parseHead();
    // Parsing may have dropped blank lines or moved on to handling, so the share is settled again.
    // Without this the request would keep charging its head to the budget.
    holdHead();
}

void LanHttpConnection::onReadable()
{
    if (gone_)
        return;
    switch (phase_) {
    case Phase::head: takeHead(); break;
    case Phase::body:
        buffer_ += takeFromSocket();
        feedBody();
        break;
    // Reading on matters although the bytes are dropped: closing a socket with unread input can
    // reset the connection and cost the phone the reply.
    case Phase::lingering: takeFromSocket(); break;
    case Phase::handling:
    case Phase::closing:
    case Phase::gone:
        // Left in the socket: the reading side waits for the handler.
        break;
    }
}

void LanHttpConnection::failHead()
{
    phase_ = Phase::handling;
    retireTimer(headTimer_);
    retireTimer(idleTimer_);
    buffer_.clear();
    current_ = std::make_shared<LanHttpRequest>();
    current_->chunked = true; // whatever follows is unread
    writeReply(badRequestReply_, {}, true);
}

void LanHttpConnection::parseHead()
{
    // Blank lines before a request line are tolerated, as some clients send one after a body. They
    // start no head deadline.
    while (buffer_.startsWith("\r\n"))
        buffer_.remove(0, 2);
    if (buffer_.isEmpty())
        return;
    // Started by the first bytes of a head and not restarted by later ones, so sending a head in
    // small pieces does not prolong it.
    if (!headTimer_) {
        retireTimer(idleTimer_);
        retireTimer(headTimer_);
        headTimer_ = timerFor(limits_.headDeadlineMs, &LanHttpConnection::onHeadDeadline);
    }
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0) {
        const qsizetype firstBreak = buffer_.indexOf('\n');
        const qsizetype lineSoFar = firstBreak < 0 ? buffer_.size() : firstBreak;
        // Checks the limits before the head is complete, so an endless one is refused early. The
        // extra byte leaves room for a carriage return and the extra four for the closing blank
        // line; the exact checks follow once the end is found.
        if (lineSoFar > limits_.requestLine + 1 || buffer_.size() > limits_.requestLine + limits_.headBytes + 4 ||
            buffer_.count('\n') > limits_.headLines + 1)
            failHead();
        return;
    }
    // Keeps the last line's own break but not the blank line, so splitting leaves one empty piece
    // at the end. With no headers at all, only the request line remains.
    const QByteArray head = buffer_.left(end + 2);
    QList<QByteArray> lines = head.split('\n');
    lines.removeLast(); // after the head's last line break
    QByteArray requestLine = lines.first();
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    if (requestLine.size() > limits_.requestLine || head.size() - lines.first().size() > limits_.headBytes ||
        lines.size() - 1 > limits_.headLines) {
        failHead();
        return;
    }
    auto request = std::make_shared<LanHttpRequest>();
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isTokenText(parts[0]) || !parts[1].startsWith('/') ||
        (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")) {
        failHead();
        return;
    }
    request->method = QString::fromLatin1(parts[0]);
    QByteArray target = parts[1];
    // Handlers see the bare path: "/a?b=1#c" becomes "/a". Percent escapes are left undecoded.
    if (const auto q = target.indexOf('?'); q >= 0)
        target.truncate(q);
    if (const auto h = target.indexOf('#'); h >= 0)
        target.truncate(h);
    request->path = QString::fromLatin1(target);
    request->keepAlive = parts[2] == "HTTP/1.1";
    std::optional<QByteArray> transferEncoding;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // The split was at line feeds, so a line without a carriage return ended in a bare one and
        // is refused.
        if (!line.endsWith('\r')) {
            failHead();
            return;
        }
        line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            failHead();
            return;
        }
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A space is not a token character, so this also refuses "Host : x" and folded lines that
        // begin with white space.
        if (!isTokenText(name) || value.contains('\r') || value.contains('\0')) {
            failHead();
            return;
        }
        if (name == "content-length") {
            const auto length = decimalLength(value);
            // A repeated length is accepted only when it states the same number; otherwise the
            // body's end would be ambiguous.
            if (!length || (request->contentLength && *request->contentLength != *length)) {
                failHead();
                return;
            }
            request->contentLength = length;
        } else if (name == "transfer-encoding") {
            if (transferEncoding || value.toLower() != "chunked") {
                failHead();
                return;
            }
            transferEncoding = value;
            request->chunked = true;
        } else if (name == "connection" && value.toLower() == "close") {
            request->keepAlive = false;
        }
        request->headers.append({name, value});
    }
    // The two framings could place the end of the body differently, so a head with both is
    // refused.
    if (request->chunked && request->contentLength) {
        failHead();
        return;
    }
    // What follows the head stays in the buffer: the start of the body, or the next request if the
    // phone sent it early.
    buffer_.remove(0, end + 4);
    retireTimer(headTimer_);
    request->arrivalMs = clock_->nowMs();
    request->remote = remote_;
    request->bodyRead = !request->hasUnreadBody();
    current_ = request;
    phase_ = Phase::handling;
    // Comes last because a handler may reply within the signal, which resets current_ and changes
    // the phase.
    emit requestArrived(request);
}

// Starts reading the current request's body and returns a completer for its outcome. It may be
// complete on return, when there is no body, the connection is gone or all bytes are already here.
// Going past the limit ends the read as bodyTooLarge; the deadline is an absolute time on this
// connection's clock.
CompleterPtr LanHttpConnection::readBody(qint64 limit, qint64 deadlineAtMs)
{
    bodyDone_ = makeCompleter();
    auto done = bodyDone_;
    if (gone_ || !current_) {
        done->complete(int(bodyBroken));
        return done;
    }
    body_.clear();
    if (current_->bodyRead) {
        done->complete(int(bodyComplete));
        return done;
    }
    bodyLimit_ = limit;
    bodyLeft_ = current_->contentLength.value_or(0);
    // Memory is set aside only for a declared length within the limit, so a huge claim reserves
    // nothing. A chunked body has no length and counts as 0 here.
    if (bodyLeft_ <= limit)
        body_.reserve(bodyLeft_);
    chunkStep_ = ChunkStep::size;
    chunkLeft_ = 0;
    phase_ = Phase::body;
    retireTimer(bodyTimer_);
    bodyTimer_ = timerFor(deadlineAtMs - clock_->nowMs(), &LanHttpConnection::onBodyDeadline);
    // Bytes that arrived during handling have already raised their signal and were left in the
    // socket, so they must be fetched here.
    buffer_ += takeFromSocket();
    feedBody();
    return done;
}

void LanHttpConnection::onBodyDeadline()
{
    if (phase_ == Phase::body)
        finishBody(bodyTimeout);
}

void LanHttpConnection::feedBody()
{
    if (!current_->chunked) {
        // Takes no more than the body: with 10 bytes left and 14 buffered, 4 stay for the next
        // request.
        const qint64 take = std::min<qint64>(bodyLeft_, buffer_.size());
        body_ += buffer_.left(take);
        buffer_.remove(0, take);
        bodyLeft_ -= take;
        if (body_.size() > bodyLimit_)
            finishBody(bodyTooLarge);
        else if (bodyLeft_ == 0)
            finishBody(bodyComplete);
        return;
    }
    // Runs until the bytes run out or the body ends; chunkStep_ keeps the place between calls.
    // "5\r\nhello\r\n0\r\n\r\n" goes through size 5, data, dataEnd, size 0 and trailers, where the
    // empty line completes it.
    for (;;) {
        switch (chunkStep_) {
        case ChunkStep::size: {
            const qsizetype eol = buffer_.indexOf("\r\n");
            if (eol < 0) {
                if (buffer_.size() > kChunkLineMax)
                    finishBody(bodyBroken);
                return;
            }
            const auto size = hexChunkSize(buffer_.left(eol));
            buffer_.remove(0, eol + 2);
            if (!size) {
                finishBody(bodyBroken);
                return;
            }
            chunkLeft_ = *size;
            chunkStep_ = *size == 0 ? ChunkStep::trailers : ChunkStep::data;
            // From here bodyLeft_ counts the trailer bytes seen, as a chunked body has no
            // remaining length to track.
            bodyLeft_ = 0;
            break;
        }
        case ChunkStep::data: {
            const qint64 take = std::min<qint64>(chunkLeft_, buffer_.size());
            // A large body of unknown length grows once to the limit (pages
            // are touched only as they fill) instead of being copied at each
            // doubling.
            if (body_.size() + take > kChunkedGrowStep && body_.capacity() < body_.size() + take)
                body_.reserve(std::max<qint64>(bodyLimit_ + 1, body_.size() + take));
            body_ += buffer_.left(take);
            buffer_.remove(0, take);
            chunkLeft_ -= take;
            if (body_.size() > bodyLimit_) {
                finishBody(bodyTooLarge);
                return;
            }
            if (chunkLeft_ > 0)
                return;
            chunkStep_ = ChunkStep::dataEnd;
            break;
        }
        case ChunkStep::dataEnd:
            if (buffer_.size() < 2)
                return;
            if (!buffer_.startsWith("\r\n")) {
                finishBody(bodyBroken);
                return;
            }
            buffer_.remove(0, 2);
            chunkStep_ = ChunkStep::size;
            break;
        case ChunkStep::trailers: {
            const qsizetype eol = buffer_.indexOf("\r\n");
            if (eol < 0) {
                if (buffer_.size() > kTrailerMax)
                    finishBody(bodyBroken);
                return;
            }
            // Trailer fields are discarded; only their total size is limited.
            buffer_.remove(0, eol + 2);
            if (eol == 0) {
                finishBody(bodyComplete);
                return;
            }
            bodyLeft_ += eol;
            if (bodyLeft_ > kTrailerMax) {
                finishBody(bodyBroken);
                return;
            }
            break;
        }
        }
    }
}

void LanHttpConnection::finishBody(int outcome)
{
    retireTimer(bodyTimer_);
    if (phase_ == Phase::body)
        phase_ = Phase::handling;
    // Only a complete body counts as read. After any other outcome the request still has unread
    // input, so its reply lingers instead of reusing the connection.
    if (current_ && outcome == bodyComplete)
        current_->bodyRead = true;
    if (outcome != bodyComplete)
        body_.clear();
    // The member is emptied before completing, so the completer is settled once and a callback may
    // safely start something new.
    if (auto done = std::exchange(bodyDone_, nullptr))
        done->complete(outcome);
}

void LanHttpConnection::writeReply(const QByteArray &head, const QByteArray &body, bool close)
{
    if (gone_ || phase_ == Phase::lingering || phase_ == Phase::closing)
        return;
    socket_->write(head);
    socket_->write(body);
    // Checked ahead of keep-alive, because the rest of an unread body would be parsed as the next
    // request.
    if (current_ && current_->hasUnreadBody()) {
        startLinger();
        return;
    }
    if (close || (current_ && !current_->keepAlive)) {
        phase_ = Phase::closing;
        retireTimer(writeTimer_);
        writeTimer_ = timerFor(60'000, &LanHttpConnection::onWriteDeadline);
        // Qt sends what is still pending before it disconnects; the timer bounds the wait for a
        // phone that stops reading.
        socket_->disconnectFromHost();
        return;
    }
    current_.reset();
    phase_ = Phase::head;
    startIdle();
    // The next request may already be buffered, with no signal to come. Deferring it lets the
    // current handler return and keeps a run of early requests from recursing; the phase is
    // checked again because readyRead may have got there first.
    QTimer::singleShot(0, this, [this] {
        if (phase_ != Phase::head || gone_)
            return;
        takeHead();
    });
}

void LanHttpConnection::startLinger()
{
    phase_ = Phase::lingering;
    retireTimer(idleTimer_);
    retireTimer(headTimer_);
    retireTimer(lingerTimer_);
    lingerTimer_ = timerFor(limits_.lingerMs, &LanHttpConnection::onLingerEnd);
    buffer_.clear();
    takeFromSocket();
    // Called directly too, since no bytesWritten follows if the reply has already left.
    onWritten();
}

void LanHttpConnection::onLingerEnd() { destroyNow(); }

void LanHttpConnection::onWriteDeadline() { destroyNow(); }

// Sends a final reply and closes. flushMs bounds the writing; once all is written, onWritten
// restarts the timer with closeMs for the disconnect.
CompleterPtr LanHttpConnection::writeAndClose(const QByteArray &head, const QByteArray &body, qint64 flushMs,
                                              qint64 closeMs)
{
    writeDone_ = makeCompleter();
    auto done = writeDone_;
    if (gone_) {
        done->complete(false);
        return done;
    }
    phase_ = Phase::closing;
    closeMs_ = closeMs;
    retireTimer(idleTimer_);
    retireTimer(writeTimer_);
    writeTimer_ = timerFor(flushMs, &LanHttpConnection::onWriteDeadline);
    socket_->write(head);
    socket_->write(body);
    return done;
}

void LanHttpConnection::onWritten()
{
    if (gone_ || socket_->bytesToWrite() > 0)
        return;
    if (phase_ == Phase::lingering && !shutWrite_) {
        // Half-close: the reply is out; what the phone still sends is read
        // and dropped until it closes or the linger ends.
        shutWrite_ = true;
        socket_->flush();
        ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
    } else if (phase_ == Phase::closing && writeDone_ && socket_->state() == QAbstractSocket::ConnectedState) {
        retireTimer(writeTimer_);
        writeTimer_ = timerFor(closeMs_, &LanHttpConnection::onWriteDeadline);
        socket_->disconnectFromHost();
    }
}

void LanHttpConnection::onDisconnected()
{
    if (writeDone_ && phase_ == Phase::closing && !errored_ && socket_->bytesToWrite() == 0) {
        // Taken out before end(), which would complete it with false.
        auto done = std::exchange(writeDone_, nullptr);
        done->complete(true);
    }
    end();
}

void LanHttpConnection::flushNow()
{
    if (!gone_)
        socket_->flush();
}

void LanHttpConnection::destroyNow()
{
    if (gone_)
        return;
    // Aborting a connected socket emits disconnected at once and so runs end() already; the call
    // below then does nothing, but it is needed when the socket was no longer connected.
    socket_->abort();
    end();
}

void LanHttpConnection::end()
{
    if (gone_)
        return;
    // Set before anything else so that callbacks and signals raised below cannot enter the
    // teardown twice.
    gone_ = true;
    phase_ = Phase::gone;
    // With the phase no longer head, this returns the connection's whole share to the load.
    holdHead();
    retireTimer(headTimer_);
    retireTimer(idleTimer_);
    retireTimer(bodyTimer_);
    retireTimer(lingerTimer_);
    retireTimer(writeTimer_);
    if (auto done = std::exchange(bodyDone_, nullptr))
        done->complete(int(bodyBroken));
    if (auto done = std::exchange(writeDone_, nullptr))
        done->complete(false);
    emit finished();
    // Deferred because the caller is often one of this object's own slots, still on the stack.
    deleteLater();
}

} // namespace torvel
