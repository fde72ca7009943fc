/*
 * Accepts TCP connections on one IPv4 address and hands each raw descriptor on through the
 * accepted signal. listen opens and binds a non-blocking socket and sets a read notifier on it; a
 * wake-up runs onReadable, which takes connections until none is queued, the batch is full or an
 * accept fails hard. Such a failure goes to pause, which silences the notifier until a timer on
 * the injected clock calls resume. close undoes all of this, and listen may then be called again.
 */
#include "lan/lan_listener.h"

#include "frame/log.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvel {

LanListener::LanListener(std::shared_ptr<TimerClock> clock, qint64 pauseMs, QObject *parent)
    : QObject(parent), clock_(std::move(clock)), pauseMs_(pauseMs)
{}

LanListener::~LanListener() { close(); }

int LanListener::listen(const QHostAddress &address, quint16 port)
{
    close();
    bool isV4 = false;
    const quint32 ip = address.toIPv4Address(&isV4);
    if (!isV4)
        return EAFNOSUPPORT;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(ip);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&where), sizeof where) != 0 || ::listen(fd, kBacklog) != 0) {
        // Saved first, because closing the descriptor can overwrite errno.
        const int error = errno;
        ::close(fd);
        return error;
    }
    // Asks the system for the bound port, which differs from the requested one when that was 0.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    fd_ = fd;
    port_ = ntohs(bound.sin_port);
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &LanListener::onReadable);
    return 0;
}

void LanListener::close()
{
    if (pauseTimer_) {
        pauseTimer_->stop();
        // Deleted later rather than here, so that the timer outlives its own timeout signal if
        // close is reached from it.
        pauseTimer_.release()->deleteLater();
    }
    paused_ = false;
    if (notifier_) {
        notifier_->setEnabled(false);
        delete notifier_;
        notifier_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void LanListener::onReadable()
{
    // The descriptor and the pause flag are checked again each round, because a receiver of
    // accepted may close the listener meanwhile.
    for (int i = 0; i < kAcceptBatch && fd_ >= 0 && !paused_; ++i) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(fd_, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            switch (errno) {
            case EAGAIN:
#if EAGAIN != EWOULDBLOCK
            case EWOULDBLOCK:
#endif
                return;
            // These concern one connection or an interrupted call, so the next is tried; each
            // still uses up a place in the batch.
            case EINTR:
            case ECONNABORTED:
            case EPROTO: continue;
            default: {
                const int error = errno;
                // Out of descriptors or memory (or any other failure of the
                // listening socket): the pending connection stays queued, and
                // trying again at once would only wake this loop again.
                pause(error);
                return;
            }
            }
        }
        const QHostAddress address =
            peer.sin_family == AF_INET ? QHostAddress(ntohl(peer.sin_addr.s_addr)) : QHostAddress();
        emit accepted(fd, address);
    }
}

void LanListener::pause(int error)
{
    ++acceptFailures_;
    paused_ = true;
    if (notifier_)
        notifier_->setEnabled(false);
    // The flag is not reset by resume or close, so later pauses of this object stay out of the
    // log.
    if (!pauseLogged_) {
        pauseLogged_ = true;
        logLine(QStringLiteral("lan: cannot accept a connection (%1); pausing for %2 ms")
                    .arg(QString::fromLatin1(::strerrorname_np(error) ? ::strerrorname_np(error) : "error"))
                    .arg(pauseMs_));
    }
    if (!pauseTimer_) {
        pauseTimer_ = clock_->createTimer(false);
        connect(pauseTimer_.get(), &ClockTimer::timeout, this, &LanListener::resume);
    }
    pauseTimer_->start(std::chrono::milliseconds(pauseMs_));
}

void LanListener::resume()
{
    paused_ = false;
    if (notifier_)
        notifier_->setEnabled(true);
}

} // namespace torvel
