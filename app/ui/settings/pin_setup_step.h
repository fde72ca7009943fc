#pragma once
// The step of the new-PIN page: choosing the PIN (1) or typing it again
// (2), with the step's badge, title and message. It keeps the first PIN
// until the second entry decides, and whether the last second entry
// differed from it.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

class ScreenPage;

class PinSetupStep : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int number READ number NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    enum class Entered { confirmNext, same, different };

    // The texts are the page's.
    explicit PinSetupStep(ScreenPage *page);

    int number() const { return number_; }
    QString icon() const;
    QString title() const;
    QString message() const;
    bool mismatch() const { return mismatch_; }

    // Four digits typed at this step: the first PIN moves on to the second
    // step; a second one that differs starts again at the first step.
    Entered enter(const QString &pin);
    // Back to the first step; the first PIN is forgotten.
    void restart();
    // The first PIN is forgotten (the page closed).
    void forget() { firstPin_.reset(); }

signals:
    void changed();

private:
    ScreenPage *page_;
    int number_ = 1;
    std::optional<QString> firstPin_;
    bool mismatch_ = false;
};

} // namespace torvel
