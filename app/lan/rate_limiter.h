#pragma once
// Events per key in a sliding window (the pairing server keys its limits by
// the phone's address). At most 4,096 keys are held: a flood of distinct
// keys makes a new key wait rather than pushing an old one out.

#include "frame/timer_clock.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>

namespace torvel {

// A constructor argument out of its range; names the argument.
class LanArgumentError : public std::invalid_argument {
public:
    LanArgumentError(QString name, const QString &message)
        : std::invalid_argument((name + QStringLiteral(": ") + message).toStdString()), name_(std::move(name)),
          message_(message)
    {}
    const QString &name() const { return name_; }
    const QString &message() const { return message_; }

private:
    QString name_;
    QString message_;
};

class RateLimiter {
public:
    static constexpr int kMaxKeys = 4096;

    // Throws LanArgumentError ("limit": "must be >= 1"; "window": "must be
    // positive").
    RateLimiter(int limit, std::chrono::milliseconds window, std::shared_ptr<TimerClock> clock);

    // True when the event is allowed, and then counts it.
    bool tryAcquire(const QString &key);
    // How long until the key may act again; zero when it may now.
    std::chrono::milliseconds retryAfter(const QString &key) const;
    // Events of the key still inside the window; records nothing.
    int count(const QString &key);

    int limit() const { return limit_; }
    qsizetype keyCount() const { return entries_.size(); }

private:
    void prune(std::deque<qint64> &queue, qint64 now) const;
    void sweep(qint64 now);

    int limit_;
    qint64 windowMs_;
    std::shared_ptr<TimerClock> clock_;
    QHash<QString, std::deque<qint64>> entries_;
    qint64 lastSweep_;
};

} // namespace torvel
