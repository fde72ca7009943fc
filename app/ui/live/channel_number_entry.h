#pragma once
// Digits typed on the live screen or in the player, collected into one
// channel number: at most five digits, committed two seconds after the last
// one. Which zap a committed number runs is the owner's choice (the origin
// of the last digit decides).

#include "frame/async/screen_scope.h"
#include "ui/focus/key_timer.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace torvel {

class ChannelNumberEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live TV controller")
    Q_PROPERTY(QList<int> typed READ typed NOTIFY typedChanged)
public:
    static constexpr int commitDelayMs = 2000;
    static constexpr int maxDigits = 5;

    ChannelNumberEntry(KeyTimerFactory timers, std::function<void(int)> onCommit, QObject *parent = nullptr);
    ~ChannelNumberEntry() override;

    // Digits outside 0..9, and any digit once five are typed, are ignored.
    void addDigit(int digit);
    // The digits typed so far, in typing order.
    QList<int> typed() const { return digits_; }
    // Cancels the pending commit; a disposed entry takes and delivers nothing.
    void dispose();

signals:
    void typedChanged();

private:
    void commit();

    KeyTimerFactory timers_;
    std::function<void(int)> onCommit_;
    QList<int> digits_;
    std::unique_ptr<KeyTimer> timer_;
    ScreenScope scope_;
};

} // namespace torvel
