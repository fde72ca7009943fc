#pragma once
// The PIN prompt page's state: the typed digits, the running check, the
// wrong-PIN and lockout notices with their one-second countdown, and the one
// close that answers whoever pushed the page. The page asks the parental
// service to check four digits at a time; the digits never leave this object
// except for that check.

#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "frame/timer_clock.h"
#include "parental/parental_controller.h"
#include "parental/pin_purpose.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

// The prompt's title and message for a purpose; `name` is the category's
// remembered name (empty: not known).
QString pinPromptTitle(const AppLocalizations &l10n, PinPurpose purpose, const QString &name);
QString pinPromptMessage(const AppLocalizations &l10n, PinPurpose purpose);

// What the notice line under the dots shows.
struct PinNoticeInputs {
    bool checking = false;
    bool lockedOut = false;
    Millis remaining{0};
    std::optional<int> triesLeft;
    bool checkFailed = false;
};
struct PinNotice {
    QString text; // empty: no notice
    QString icon;
    bool busy = false;
    bool operator==(const PinNotice &) const = default;
};
PinNotice pinNoticeFor(const AppLocalizations &l10n, const PinNoticeInputs &inputs);

// The ticker's clock of the PIN prompt (the system's; tests move their own).
const Provider<TimerClock> &pinPromptClockProvider();

// What the page acts with.
struct PinDialogServices {
    std::shared_ptr<ParentalController> parental;
    std::shared_ptr<TimerClock> clock;
    // Closes the page with the result (pops its route).
    std::function<void(bool accepted)> close;
    // Whether the page is still the one shown; unset counts as shown.
    std::function<bool()> onScreen;
    // Runs the callback after the next frame of the page's window.
    std::function<void(std::function<void()>)> afterFrame;
};

class PinDialog : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The page's location; the purpose and the category come from it.
    Q_PROPERTY(QString pageLocation READ pageLocation WRITE setPageLocation NOTIFY changed)
    Q_PROPERTY(QVariant pageId READ pageId WRITE setPageId NOTIFY changed)
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    // The purpose by name, and the category (-1 for none).
    Q_PROPERTY(QString purposeName READ purposeName NOTIFY changed)
    Q_PROPERTY(qint64 categoryId READ categoryIdOrNone NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(int digitCount READ digitCount NOTIFY changed)
    Q_PROPERTY(int errorGeneration READ errorGeneration NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool lockedOut READ lockedOut NOTIFY changed)
    Q_PROPERTY(bool digitsEnabled READ digitsEnabled NOTIFY changed)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
    Q_PROPERTY(QString noticeIcon READ noticeIcon NOTIFY changed)
    Q_PROPERTY(bool noticeBusy READ noticeBusy NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)

public:
    static constexpr int kDigits = 4;

    explicit PinDialog(QObject *parent = nullptr);
    // A dialog over given services, started at once (tests).
    PinDialog(PinPurpose purpose, std::optional<qint64> categoryId, PinDialogServices services,
              QObject *parent = nullptr);
    ~PinDialog() override;

    void classBegin() override {}
    void componentComplete() override;

    QString pageLocation() const { return pageLocation_; }
    void setPageLocation(const QString &location);
    QVariant pageId() const { return pageId_ ? QVariant(*pageId_) : QVariant(); }
    void setPageId(const QVariant &id);
    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);

    PinPurpose purpose() const { return purpose_; }
    QString purposeName() const;
    std::optional<qint64> categoryId() const { return categoryId_; }
    qint64 categoryIdOrNone() const { return categoryId_.value_or(-1); }
    QString title() const;
    QString message() const;
    QString noticeText() const { return notice().text; }
    QString noticeIcon() const { return notice().icon; }
    bool noticeBusy() const { return notice().busy; }
    PinNotice notice() const;

    int digitCount() const { return int(digits_.size()); }
    int errorGeneration() const { return errorGeneration_; }
    bool checking() const { return checking_; }
    bool lockedOut() const { return lockedOut_; }
    bool digitsEnabled() const { return !checking_ && !lockedOut_; }
    bool closed() const { return closed_; }
    Millis remaining() const { return remaining_; }
    std::optional<int> triesLeft() const { return triesLeft_; }

    // The text holder: a longer text is cut to its first four characters,
    // and four digits are checked.
    void setDigits(const QString &text);
    // The keypad's keys: a digit ("0".."9", Arabic-Indic ones too) while
    // fewer than four are typed, and the removal of the last one. Both are
    // ignored while a check runs or a wait is in force.
    Q_INVOKABLE void typeDigit(const QString &digit);
    Q_INVOKABLE void removeDigit();
    // Cancel, Escape and back: closes with false.
    Q_INVOKABLE void cancel() { close(false); }
    // The keys the page takes before its items: Escape, the digits of both
    // key sets, Backspace and Delete.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool repeat);
    // Back closes the page with false; it never pops by itself.
    Q_INVOKABLE bool handleBack();

signals:
    void changed();
    // The keypad moves its focus to key `index`.
    void focusKeyRequested(int index);

private:
    void start(PinDialogServices services);
    void followParental();
    void scheduleStartupCheck();
    void startupCheck();
    QCoro::Task<void> submit();
    void startLockout(Millis remaining);
    void tick();
    void stopTicker();
    void close(bool accepted);

    QString pageLocation_;
    std::optional<quint64> pageId_;
    QPointer<L10nTexts> texts_;
    PinPurpose purpose_ = PinPurpose::openCategory;
    std::optional<qint64> categoryId_;
    PinDialogServices services_;
    bool started_ = false;

    QString digits_;
    bool checking_ = false;
    bool lockedOut_ = false;
    bool checkFailed_ = false;
    Millis remaining_{0};
    std::unique_ptr<ClockTimer> ticker_;
    std::optional<int> triesLeft_;
    int errorGeneration_ = 0;
    bool closed_ = false;
    bool startupScheduled_ = false;
    ScreenScope scope_;
};

} // namespace torvel
