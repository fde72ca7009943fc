#pragma once
// The four digits typed on a PIN page: the typed digits, the generation of
// the last wrong entry (the dots shake when it grows) and whether the keys
// take digits. Four typed digits complete the entry: `completed` hands them
// to the page, which decides what they mean.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class PinCodeEntry : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int digitCount READ digitCount NOTIFY changed)
    Q_PROPERTY(int errorGeneration READ errorGeneration NOTIFY changed)
    Q_PROPERTY(bool digitsEnabled READ digitsEnabled NOTIFY changed)

public:
    static constexpr int kDigits = 4;

    explicit PinCodeEntry(QObject *parent = nullptr);

    QString digits() const { return digits_; }
    int digitCount() const { return int(digits_.size()); }
    int errorGeneration() const { return errorGeneration_; }
    // Whether the keypad's digit keys type (the page turns them off while
    // it checks, saves, waits or warns).
    bool digitsEnabled() const { return enabled_; }
    void setDigitsEnabled(bool enabled);

    // The text holder: a longer text is cut to its first four characters;
    // four new digits complete the entry while it takes digits.
    void setDigits(const QString &text);
    // The keypad's keys: a digit ("0".."9", Arabic-Indic ones too) while
    // fewer than four are typed, and the removal of the last one.
    Q_INVOKABLE void typeDigit(const QString &digit);
    Q_INVOKABLE void removeDigit();
    // The digits of both key sets, Backspace and Delete without Control,
    // Alt or Meta: taken also while they do nothing, so that they reach
    // nothing else.
    bool handleKey(int key, int modifiers);

    void clear();
    // A wrong entry: the digits go and the dots shake.
    void markWrong();
    // The page closed: no key types any more and the digits go.
    void end();

signals:
    void changed();
    void completed(const QString &digits);

private:
    QString digits_;
    int errorGeneration_ = 0;
    bool enabled_ = true;
    bool ended_ = false;
};

} // namespace torvel
