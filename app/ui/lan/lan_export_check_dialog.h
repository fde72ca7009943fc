#pragma once
// The dialog in which the person at the television types the four-digit
// number a phone shows before a backup is sent to it: the number goes to
// the session as soon as four digits are there, a wrong one clears the
// dots and tells the tries left, the request is refused after 120 s or on
// cancel, and the dialog answers exactly once.

#include "frame/l10n/app_localizations.h"
#include "frame/timer_clock.h"
#include "lan/lan_backup_session.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

// In this order: compared by position.
enum class LanExportCheckOutcome { sent, rejected, timedOut, blocked, closed };
TORVEL_ENUM_TABLE(LanExportCheckOutcome, {sent, u"sent"}, {rejected, u"rejected"}, {timedOut, u"timedOut"},
                  {blocked, u"blocked"}, {closed, u"closed"});

// "That number does not match. 2 tries left." in the language's plural form.
QString exportCheckTriesText(const AppLocalizations &l10n, int triesLeft);

class LanExportCheckDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the LAN backup screen opens the dialog")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(int digitCount READ digitCount NOTIFY changed)
    Q_PROPERTY(int wrongCount READ wrongCount NOTIFY changed)
    Q_PROPERTY(QString triesLine READ triesLine NOTIFY changed)
    Q_PROPERTY(QString passwordLine READ passwordLine NOTIFY changed)
    Q_PROPERTY(QString countdownLine READ countdownLine NOTIFY changed)
    Q_PROPERTY(bool closed READ isClosed NOTIFY changed)

public:
    static constexpr int kDigits = 4;
    static constexpr qint64 kLimitMs = 120'000;

    LanExportCheckDialog(LanBackupSession *session, std::shared_ptr<TimerClock> clock, const AppLocalizations &l10n,
                         QObject *parent = nullptr);
    ~LanExportCheckDialog() override;

    // A digit key (main row, numeric pad or the keypad); ignored beyond four.
    Q_INVOKABLE void typeDigit(int digit);
    Q_INVOKABLE void removeDigit();
    // Typed or pasted text replaces the digits; only the first four are kept.
    Q_INVOKABLE void setDigits(const QString &text);
    // The clipboard's text, as typed.
    Q_INVOKABLE void paste();
    // Escape, the keypad's cancel and the back action.
    Q_INVOKABLE void cancel();
    // A key reaching the dialog: Escape cancels, digit keys type (handled
    // even beyond four), Backspace and Delete remove, the paste shortcut
    // pastes; others pass.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool repeat);
    int digitCount() const { return int(digits_.size()); }
    // The session moved on, or the request went away: closed.
    void onSessionChanged();

    const QString &digits() const { return digits_; }
    int wrongCount() const { return wrongCount_; }
    std::optional<int> shownTries() const { return shownTries_; }
    bool isClosed() const { return outcome_.has_value(); }
    std::optional<LanExportCheckOutcome> outcome() const { return outcome_; }
    qint64 remainingMs() const;

    QString title() const;
    QString message() const;
    // Empty without tries to show.
    QString triesLine() const;
    // Empty when the request is not known.
    QString passwordLine() const;
    QString countdownLine() const;

signals:
    void changed();
    void finished(torvel::LanExportCheckOutcome outcome);

private:
    void submit();
    void timeOut();
    void finish(LanExportCheckOutcome outcome);
    void callSession(const std::function<void()> &call);

    QPointer<LanBackupSession> session_;
    const AppLocalizations &l10n_;
    LanRequestPtr request_;
    qint64 elapsedSeconds_ = 0;
    int wrongCount_ = 0;
    std::optional<int> shownTries_;
    std::optional<LanExportCheckOutcome> outcome_;
    bool busy_ = false;
    QString digits_;
    std::unique_ptr<ClockTimer> limitTimer_;
    std::unique_ptr<ClockTimer> tickTimer_;
    QMetaObject::Connection sessionChanged_;
};

} // namespace torvel
