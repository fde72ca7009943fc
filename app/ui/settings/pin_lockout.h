#pragma once
// The wait after too many wrong PINs: whether it is in force, what is left
// of it, and the one-second ticker that reads the parental service's
// remaining wait until it is over.

#include "frame/timer_clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace torvel {

class PinLockout : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool lockedOut READ lockedOut NOTIFY changed)

public:
    explicit PinLockout(QObject *parent = nullptr);
    ~PinLockout() override;

    // The ticker's clock; the wait still in force, read at each tick; and
    // whether the ticks still count (the page is open and shown).
    void follow(std::shared_ptr<TimerClock> clock, std::function<Millis()> remainingNow, std::function<bool()> live);

    bool lockedOut() const { return lockedOut_; }
    Millis remaining() const { return remaining_; }

    void start(Millis remaining);
    void stop();

signals:
    void changed();
    // The wait is over.
    void ended();

private:
    void tick();

    std::shared_ptr<TimerClock> clock_;
    std::function<Millis()> remainingNow_;
    std::function<bool()> live_;
    bool lockedOut_ = false;
    Millis remaining_{0};
    std::unique_ptr<ClockTimer> ticker_;
};

} // namespace torvel
