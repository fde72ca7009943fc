#pragma once
// The new-PIN page: type four digits, type them again, a warning for an easy
// PIN, then the save action its opener gave. The page stands at
// "/parental/setup?ticket=<n>": the opener registers its save action in
// memory under a ticket (`PinSetupTickets`) and pushes that location; the
// page takes the action of a live ticket once. A location without one (a
// link, a restored location) closes with false at once, so no link can
// reach a save action.

#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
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
// showPinSetup with the parental service's setPin.
QCoro::Task<bool> showPinSetupForNewPin(ProviderContainer &container);

// The container entry of the new-PIN set-up as the setup page on the router.
ProviderOverride pinSetupOnTheRouter();

// What the page acts with.
struct PinSetupServices {
    PinSaveAction save; // none: the page closes with false at once
    std::function<void(bool saved)> close;
    // Whether the page is still the one shown; unset counts as shown.
    std::function<bool()> onScreen;
};

class PinSetupState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString pageLocation READ pageLocation WRITE setPageLocation NOTIFY changed)
    Q_PROPERTY(QVariant pageId READ pageId WRITE setPageId NOTIFY changed)
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(int digitCount READ digitCount NOTIFY changed)
    Q_PROPERTY(int errorGeneration READ errorGeneration NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool weakWarning READ weakWarning NOTIFY changed)
    Q_PROPERTY(bool digitsEnabled READ digitsEnabled NOTIFY changed)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
    Q_PROPERTY(QString noticeIcon READ noticeIcon NOTIFY changed)
    Q_PROPERTY(bool noticeBusy READ noticeBusy NOTIFY changed)
    Q_PROPERTY(QString chooseAnotherLabel READ chooseAnotherLabel NOTIFY changed)
    Q_PROPERTY(QString keepItLabel READ keepItLabel NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)

public:
    static constexpr int kDigits = 4;

    explicit PinSetupState(QObject *parent = nullptr);
    // A page over given services, started at once (tests).
    explicit PinSetupState(PinSetupServices services, QObject *parent = nullptr);
    ~PinSetupState() override;

    void classBegin() override {}
    void componentComplete() override;

    QString pageLocation() const { return pageLocation_; }
    void setPageLocation(const QString &location);
    QVariant pageId() const { return pageId_ ? QVariant(*pageId_) : QVariant(); }
    void setPageId(const QVariant &id);
    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);

    int step() const { return step_; }
    QString icon() const;
    QString title() const;
    QString message() const;
    int digitCount() const { return int(digits_.size()); }
    int errorGeneration() const { return errorGeneration_; }
    bool saving() const { return saving_; }
    bool weakWarning() const { return weakWarning_; }
    bool mismatch() const { return mismatch_; }
    bool saveFailed() const { return saveFailed_; }
    bool digitsEnabled() const { return !saving_ && !weakWarning_; }
    QString noticeText() const;
    QString noticeIcon() const;
    bool noticeBusy() const { return saving_; }
    QString chooseAnotherLabel() const;
    QString keepItLabel() const;
    bool closed() const { return closed_; }

    // The text holder: four digits complete the step.
    void setDigits(const QString &text);
    Q_INVOKABLE void typeDigit(const QString &digit);
    Q_INVOKABLE void removeDigit();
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

private:
    void start(PinSetupServices services);
    void completeStep();
    QCoro::Task<void> save(QString pin);
    void close(bool saved);

    QString pageLocation_;
    std::optional<quint64> pageId_;
    QPointer<L10nTexts> texts_;
    PinSetupServices services_;
    bool started_ = false;

    int step_ = 1;
    QString digits_;
    std::optional<QString> firstPin_;
    std::optional<QString> pendingPin_;
    bool saving_ = false;
    bool mismatch_ = false;
    bool weakWarning_ = false;
    bool saveFailed_ = false;
    int errorGeneration_ = 0;
    bool closed_ = false;
    ScreenScope scope_;
};

} // namespace torvel
