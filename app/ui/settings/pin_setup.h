#pragma once
// The new-PIN page: type four digits, type them again, a warning for an easy
// PIN, then the save action its opener gave. The page stands at
// "/parental/setup?ticket=<n>": the opener registers its save action in
// memory under a ticket (`PinSetupTickets`) and pushes that location; the
// page takes the action of a live ticket once. A location without one (a
// link, a restored location) closes with false at once, so no link can
// reach a save action.

#include "frame/provider_container.h"
#include "ui/kit/screen_page.h"
#include "ui/settings/pin_code_entry.h"
#include "ui/settings/pin_setup_step.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace torvel {

class AppRouter;
class ParentalController;

// The eighteen easy PINs: the eight ascending runs 0123 … 6789 and 7890,
// and a digit four times, 0000 … 9999.
bool isWeakPin(const QString &pin);

// Stores the confirmed PIN (four ASCII digits); fails by raising.
using PinSaveAction = std::function<QCoro::Task<void>(QString pin)>;

// The parental service's setPin and changePin as save actions; they fail
// when the service has gone.
PinSaveAction setPinAction(std::weak_ptr<ParentalController> parental);
PinSaveAction changePinAction(std::weak_ptr<ParentalController> parental);

// The save actions of the setup pages opened in this run, by ticket.
class PinSetupTickets {
public:
    quint64 add(PinSaveAction save);
    // The ticket's action, once: a second page with the same ticket gets none.
    std::optional<PinSaveAction> claim(quint64 ticket);
    void remove(quint64 ticket);
    bool isLive(quint64 ticket) const { return actions_.count(ticket) > 0; }

private:
    struct Entry {
        PinSaveAction save;
        bool claimed = false;
    };
    quint64 next_ = 1;
    std::map<quint64, Entry> actions_;
};

const Provider<PinSetupTickets> &pinSetupTicketsProvider();

// "/parental/setup?ticket=<n>".
QString pinSetupLocation(quint64 ticket);

// Pushes the setup page over the current screen; true when a PIN was saved.
QCoro::Task<bool> showPinSetup(ProviderContainer &container, PinSaveAction onSave);

// The container entry of the new-PIN set-up as the setup page on the router.
ProviderOverride pinSetupOnTheRouter();

// What the page acts with.
struct PinSetupServices {
    PinSaveAction save; // none: the page closes with false at once
    std::function<void(bool saved)> close;
    // Whether the page is still the one shown; unset counts as shown.
    std::function<bool()> onScreen;
};

class PinSetupPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool weakWarning READ weakWarning NOTIFY changed)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
    Q_PROPERTY(QString noticeIcon READ noticeIcon NOTIFY changed)
    Q_PROPERTY(bool noticeBusy READ noticeBusy NOTIFY changed)
    Q_PROPERTY(QString chooseAnotherLabel READ chooseAnotherLabel NOTIFY changed)
    Q_PROPERTY(QString keepItLabel READ keepItLabel NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(torvel::PinCodeEntry *entry READ entry CONSTANT)
    Q_PROPERTY(torvel::PinSetupStep *step READ step CONSTANT)

public:
    explicit PinSetupPage(QObject *parent = nullptr);
    // A page over given services, started at once (tests).
    explicit PinSetupPage(PinSetupServices services, QObject *parent = nullptr);
    ~PinSetupPage() override;

    // The typed digits: four complete the step; none while saving or
    // warning.
    PinCodeEntry *entry() const { return entry_; }
    PinSetupStep *step() const { return step_; }

    bool saving() const { return saving_; }
    bool weakWarning() const { return weakWarning_; }
    bool saveFailed() const { return saveFailed_; }
    QString noticeText() const;
    QString noticeIcon() const;
    bool noticeBusy() const { return saving_; }
    QString chooseAnotherLabel() const;
    QString keepItLabel() const;
    bool closed() const { return closed_; }

    Q_INVOKABLE void chooseAnother();
    Q_INVOKABLE void keepIt();
    Q_INVOKABLE void cancel() { close(false); }
    // Escape at any time; the digits of both key sets, Backspace and Delete
    // while neither saving nor warning.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool repeat);
    Q_INVOKABLE bool handleBack();

signals:
    void changed();
    void focusKeyRequested(int index);
    // The warning's "Choose another" takes the focus.
    void focusChooseAnotherRequested();

protected:
    void start() override;
    void languageChanged() override { emit changed(); }

private:
    void begin(PinSetupServices services);
    void completeStep(const QString &typed);
    QCoro::Task<void> save(QString pin);
    void showEnabledDigits();
    void close(bool saved);

    PinSetupServices services_;
    PinCodeEntry *entry_;
    PinSetupStep *step_;

    std::optional<QString> pendingPin_;
    bool saving_ = false;
    bool weakWarning_ = false;
    bool saveFailed_ = false;
    bool closed_ = false;
};

} // namespace torvel
