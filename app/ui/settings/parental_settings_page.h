#pragma once
// The parental settings page ("/settings/parental"): which body it shows
// (the load error, the skeleton, the set-up offer or the "on" body with its
// options), the lockout countdown moved by a one-second ticker, and its
// actions, each asking for the PIN where parental control needs it. It
// follows every change of the parental service.

#include "frame/clock.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/timer_clock.h"
#include "parental/pin_lockout.h"
#include "ui/kit/screen_page.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace torvel {

class ParentalController;
class ProviderContainer;

class ParentalSettingsLabels {
    Q_GADGET
    QML_VALUE_TYPE(parentalSettingsLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString introTitle MEMBER introTitle CONSTANT)
    Q_PROPERTY(QString introText MEMBER introText CONSTANT)
    Q_PROPERTY(QString setUp MEMBER setUp CONSTANT)
    Q_PROPERTY(QString onTitle MEMBER onTitle CONSTANT)
    Q_PROPERTY(QString onText MEMBER onText CONSTANT)
    Q_PROPERTY(QString adultLockTitle MEMBER adultLockTitle CONSTANT)
    Q_PROPERTY(QString adultLockText MEMBER adultLockText CONSTANT)
    Q_PROPERTY(QString changePinTitle MEMBER changePinTitle CONSTANT)
    Q_PROPERTY(QString changePinText MEMBER changePinText CONSTANT)
    Q_PROPERTY(QString turnOffTitle MEMBER turnOffTitle CONSTANT)
    Q_PROPERTY(QString turnOffText MEMBER turnOffText CONSTANT)
public:
    QString title;
    QString introTitle;
    QString introText;
    QString setUp;
    QString onTitle;
    QString onText;
    QString adultLockTitle;
    QString adultLockText;
    QString changePinTitle;
    QString changePinText;
    QString turnOffTitle;
    QString turnOffText;
    bool operator==(const ParentalSettingsLabels &) const = default;
};

// What the page acts with.
struct ParentalSettingsServices {
    std::shared_ptr<ParentalController> parental;
    std::shared_ptr<TimerClock> clock;
    // The container the PIN pages, the dialogs and the snackbar are reached through.
    ProviderContainer *container = nullptr;
    // Whether the page is still the one shown; unset counts as shown.
    std::function<bool()> onScreen;
};

class ParentalSettingsPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::ParentalSettingsLabels labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    // The body's name ("error", "loading", "setup" or "on"), for its key.
    Q_PROPERTY(QString bodyName READ bodyName NOTIFY changed)
    Q_PROPERTY(bool autoLockAdult READ autoLockAdult NOTIFY changed)
    // The countdown of a running lockout; empty without one.
    Q_PROPERTY(QString lockoutText READ lockoutText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    enum class Body { Error, Loading, Setup, On };
    Q_ENUM(Body)

    static constexpr Millis kTick{1000};

    explicit ParentalSettingsPage(QObject *parent = nullptr);
    ~ParentalSettingsPage() override;

    Body body() const;
    QString bodyName() const;
    bool autoLockAdult() const;
    QString lockoutText() const;
    bool busy() const { return busy_; }
    Millis remaining() const { return remaining_; }

    torvel::ParentalSettingsLabels labels() const;

    Q_INVOKABLE void setUp();
    Q_INVOKABLE void changePin();
    Q_INVOKABLE void toggleAutoLockAdult();
    Q_INVOKABLE void turnOff();
    Q_INVOKABLE void retry();

signals:
    void changed();

protected:
    void start() override;
    void languageChanged() override { emit changed(); }
    void disposing() override;

private:
    void begin(ParentalSettingsServices services);
    void refresh();
    void tick();
    bool shown() const;
    // Runs one action at a time; the page ignores the others meanwhile.
    void runAction(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> runGuarded(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> setUpFlow();
    QCoro::Task<void> changePinFlow();
    QCoro::Task<void> toggleFlow();
    QCoro::Task<void> turnOffFlow();
    QCoro::Task<void> retryFlow();
    void saveFailed();

    ParentalSettingsServices services_;
    std::unique_ptr<ClockTimer> ticker_;
    Millis remaining_{0};
    bool busy_ = false;
    bool retrying_ = false;
};

} // namespace torvel
