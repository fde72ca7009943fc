#pragma once
// The listening socket of the pairing server. It accepts connections itself,
// so that the server learns a peer's address before anything is read from
// it and can close a connection it does not want at once; when the process
// runs out of descriptors it stops accepting for a short pause (on the
// injected clock) instead of being woken again and again, and says so once
// in the log.

#include "frame/timer_clock.h"

#include <QHostAddress>
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace torvel {

class LanListener : public QObject {
    Q_OBJECT
public:
    // Connections taken from the system in one wake-up; more wait for the
    // next turn of the event loop.
    static constexpr int kAcceptBatch = 32;
    static constexpr int kBacklog = 64;

    LanListener(std::shared_ptr<TimerClock> clock, qint64 pauseMs, QObject *parent = nullptr);
    ~LanListener() override;

    // Listens on one IPv4 address; 0 on success, else the system's error
    // number (EADDRNOTAVAIL when the address is not on this machine).
    int listen(const QHostAddress &address, quint16 port);
    void close();
    bool isListening() const { return fd_ >= 0; }
    quint16 port() const { return port_; }
    // Accepts that failed for lack of descriptors or memory, each followed by
    // a pause.
    int acceptFailures() const { return acceptFailures_; }

signals:
    // A new connection; the receiver owns `descriptor` (a non-blocking
    // socket) and must close it.
    void accepted(qintptr descriptor, const QHostAddress &peer);

private:
    void onReadable();
    void pause(int error);
    void resume();

    std::shared_ptr<TimerClock> clock_;
    qint64 pauseMs_;
    int fd_ = -1;
    quint16 port_ = 0;
    QSocketNotifier *notifier_ = nullptr;
    std::unique_ptr<ClockTimer> pauseTimer_;
    int acceptFailures_ = 0;
    bool paused_ = false;
    bool pauseLogged_ = false;
};

} // namespace torvel
