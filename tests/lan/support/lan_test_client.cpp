/*
 * Exchanges raw HTTP bytes with a server that runs on this same thread, so waits pump the event
 * loop instead of blocking. In LanTestClient, socket signals append incoming bytes to one buffer
 * and record the close, and parse() cuts whole replies off the front of that buffer, so several
 * replies sent back to back come out one per call. PosixTestClient uses a bare descriptor without
 * signals and reads or writes only when it is called.
 */
#include "lan/support/lan_test_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvel::test {

std::optional<QByteArray> LanTestReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

nlohmann::ordered_json LanTestReply::json() const
{
    // Exceptions are turned off, so a body that is not JSON gives a discarded value, which error()
    // then reports as an empty string.
    return nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
}

QString LanTestReply::error() const
{
    const auto value = json();
    if (!value.is_object() || !value.contains("error") || !value["error"].is_string())
        return {};
    return QString::fromStdString(value["error"].get<std::string>());
}

bool spinUntil(const std::function<bool()> &done, int capMs)
{
    QElapsedTimer cap;
    cap.start();
    while (!done()) {
        if (cap.elapsed() > capMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() leaves deferred deletes in the queue here, so objects given to
        // deleteLater() would outlive the wait without this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

LanTestClient::LanTestClient(quint16 port)
{
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { buffer_ += socket_.readAll(); });
    QObject::connect(&socket_, &QTcpSocket::disconnected, [this] { closed_ = true; });
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, [this] {
        // A refused connection never emits disconnected, so it has to be noted here; an error that
        // leaves the socket connected is not a close.
        if (socket_.state() != QAbstractSocket::ConnectedState)
            closed_ = true;
    });
    socket_.connectToHost(QHostAddress::LocalHost, port);
    spinUntil([this] { return isConnected() || closed_; });
}

void LanTestClient::send(const QByteArray &bytes)
{
    socket_.write(bytes);
    socket_.flush();
}

void LanTestClient::shutdownWrite()
{
    // Bytes still in Qt's own write buffer could not be sent after the raw shutdown.
    socket_.flush();
    ::shutdown(int(socket_.socketDescriptor()), SHUT_WR);
}

QByteArray LanTestClient::received()
{
    QCoreApplication::processEvents();
    return buffer_;
}

std::optional<LanTestReply> LanTestClient::parse()
{
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer_.left(end).split('\n');
    LanTestReply reply;
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    if (status.size() < 2)
        return std::nullopt;
    reply.status = status[1].toInt();
    // Stays 0 without a Content-Length header, and the reply then ends at its blank line.
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        reply.headers.append({name, value});
        if (name == "content-length")
            length = value.toLongLong();
    }
    // Nothing is removed before the whole body is here, so a later call parses the same head
    // again. With the head ending at 40 and a length of 10, the buffer must hold 54 bytes.
    if (buffer_.size() < end + 4 + length)
        return std::nullopt;
    reply.body = buffer_.mid(end + 4, length);
    buffer_.remove(0, end + 4 + length);
    return reply;
}

std::optional<LanTestReply> LanTestClient::reply(int capMs)
{
    std::optional<LanTestReply> parsed;
    spinUntil(
        [&] {
            // Parsing comes before the closed_ test, so a reply that arrives together with the
            // close is still returned.
            parsed = parse();
            return parsed.has_value() || closed_;
        },
        capMs);
    if (!parsed)
        parsed = parse();
    return parsed;
}

bool LanTestClient::waitClosed(int capMs)
{
    return spinUntil([this] { return closed_; }, capMs);
}

PosixTestClient::PosixTestClient(quint16 port)
{
    // The kernel completes a loopback connect from the listen backlog, so this blocking call does
    // not need the server's event loop to run.
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

PosixTestClient::~PosixTestClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool PosixTestClient::send(const QByteArray &bytes)
{
    if (fd_ < 0)
        return false;
    qsizetype done = 0;
    QElapsedTimer cap;
    cap.start();
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a cut connection into an error instead of a SIGPIPE that ends the
        // test process; MSG_DONTWAIT keeps a full socket buffer from blocking the thread the
        // server needs.
        const auto n = ::send(fd_, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && cap.elapsed() < 10000) {
            // The server reads on this thread: let it.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            continue;
        }
        return false;
    }
    return true;
}

void PosixTestClient::abort()
{
    if (fd_ < 0)
        return;
    // Lingering for zero seconds makes close() send a reset instead of an orderly end of stream.
    linger cut{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &cut, sizeof cut);
    ::close(fd_);
    fd_ = -1;
}

QByteArray &PosixTestClient::received()
{
    char buffer[65536];
    for (;;) {
        // A closed descriptor, the end of the stream and an empty socket all end the loop the same
        // way; earlier bytes stay in received_ until the caller clears them.
        const auto n = fd_ < 0 ? -1 : ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            break;
        received_.append(buffer, n);
    }
    return received_;
}

} // namespace torvel::test
