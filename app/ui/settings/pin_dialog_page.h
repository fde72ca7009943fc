#pragma once
// The PIN prompt page's state: the typed digits, the running check, the
// wrong-PIN and lockout notices with their one-second countdown, and the one
// close that answers whoever pushed the page. The page asks the parental
// service to check four digits at a time; the digits never leave this object
// except for that check.

#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "frame/timer_clock.h"
#include "parental/parental_controller.h"
#include "parental/pin_purpose.h"
#include "ui/kit/screen_page.h"
#include "ui/settings/pin_code_entry.h"
#include "ui/settings/pin_lockout.h"

#include <QObject>
#include <QString>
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

class PinDialogPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The purpose and the category come from the page's location; the
    // purpose by name, and the category (-1 for none).
    Q_PROPERTY(QString purposeName READ purposeName NOTIFY changed)
    Q_PROPERTY(qint64 categoryId READ categoryIdOrNone NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
    Q_PROPERTY(QString noticeIcon READ noticeIcon NOTIFY changed)
    Q_PROPERTY(bool noticeBusy READ noticeBusy NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(torvel::PinCodeEntry *entry READ entry CONSTANT)
    Q_PROPERTY(torvel::PinLockout *lockout READ lockout CONSTANT)

public:
    explicit PinDialogPage(QObject *parent = nullptr);
    // A dialog over given services, started at once (tests).
    PinDialogPage(PinPurpose purpose, std::optional<qint64> categoryId, PinDialogServices services,
                  QObject *parent = nullptr);
    ~PinDialogPage() override;

    // The typed digits: four are checked; none while a check runs or a
    // wait is in force.
    PinCodeEntry *entry() const { return entry_; }
    PinLockout *lockout() const { return lockout_; }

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

    bool checking() const { return checking_; }
    bool closed() const { return closed_; }
    std::optional<int> triesLeft() const { return triesLeft_; }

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

protected:
    void start() override;
    void pageLocationChanged() override;
    void languageChanged() override { emit changed(); }
    void disposing() override { lockout_->stop(); }

private:
    void begin(PinDialogServices services);
    void followParental();
    void scheduleStartupCheck();
    void startupCheck();
    QCoro::Task<void> submit(QString digits);
    void startLockout(Millis remaining);
    void showEnabledDigits();
    void close(bool accepted);

    PinPurpose purpose_ = PinPurpose::openCategory;
    std::optional<qint64> categoryId_;
    PinDialogServices services_;
    PinCodeEntry *entry_;
    PinLockout *lockout_;

    bool checking_ = false;
    bool checkFailed_ = false;
    std::optional<int> triesLeft_;
    bool closed_ = false;
    bool startupScheduled_ = false;
};

} // namespace torvel
