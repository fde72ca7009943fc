#pragma once
// The firewall dialog before and around LAN pairing: the model decides what
// it shows (the explanation the first time, the check in progress, the
// public-network and blocked cards, the repair and its outcome) and when it
// may close; the host draws it. explainFirewallOnce is the gate the pairing
// start goes through.

#include "frame/async/screen_scope.h"
#include "frame/provider_container.h"
#include "platform/firewall_repair.h"
#include "platform/firewall_status.h"
#include "ui/kit/dialog_service.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class AppLocalizations;
class Completer;
class SettingsStore;

// What the dialog asks of the firewall: the helper's three runs, or a
// test's own answers.
struct FirewallActions {
    std::function<QCoro::Task<FirewallStatus>()> readStatus;
    std::function<QCoro::Task<FirewallFixResult>()> runFix;
    std::function<QCoro::Task<bool>()> openSettings;
};

FirewallActions firewallActionsOf(std::shared_ptr<const FirewallHelper> helper);

// The container's firewall actions: those of its FirewallHelper, none
// without one (as on this system).
const Provider<FirewallActions> &firewallActionsProvider();

// The fixed texts of the dialog in its language.
class FirewallDialogLabels {
    Q_GADGET
    QML_VALUE_TYPE(firewallDialogLabels)
    Q_PROPERTY(QString checking MEMBER checking CONSTANT)
    Q_PROPERTY(QString publicTitle MEMBER publicTitle CONSTANT)
    Q_PROPERTY(QString publicText MEMBER publicText CONSTANT)
    Q_PROPERTY(QString openSettings MEMBER openSettings CONSTANT)
    Q_PROPERTY(QString blockedTitle MEMBER blockedTitle CONSTANT)
    Q_PROPERTY(QString blockedText MEMBER blockedText CONSTANT)
    Q_PROPERTY(QString fix MEMBER fix CONSTANT)
    Q_PROPERTY(QString fixing MEMBER fixing CONSTANT)
    Q_PROPERTY(QString notNow MEMBER notNow CONSTANT)
    Q_PROPERTY(QString continueLabel MEMBER continueLabel CONSTANT)
public:
    QString checking;
    QString publicTitle;
    QString publicText;
    QString openSettings;
    QString blockedTitle;
    QString blockedText;
    QString fix;
    QString fixing;
    QString notNow;
    QString continueLabel;
    bool operator==(const FirewallDialogLabels &) const = default;
};

// The outcome of a repair, in the order the lines are listed.
enum class FirewallFixOutcome { fixed, switchNetwork, cancelled, failed };

class FirewallDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the firewall dialog is opened by the LAN pairing start")
    Q_PROPERTY(bool firstTime READ firstTime CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString explainer READ explainer CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool showsPublicCard READ showsPublicCard NOTIFY changed)
    Q_PROPERTY(bool showsBlockedCard READ showsBlockedCard NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The outcome line's key ("firewall-fixed" …) and text; empty without one.
    Q_PROPERTY(QString outcomeKey READ outcomeKey NOTIFY changed)
    Q_PROPERTY(QString outcomeText READ outcomeText NOTIFY changed)
    // The outcome line's icon (a KitIcon name) and its colour (a Theme tone).
    Q_PROPERTY(QString outcomeIcon READ outcomeIcon NOTIFY changed)
    Q_PROPERTY(int outcomeTone READ outcomeTone NOTIFY changed)
    Q_PROPERTY(torvel::FirewallDialogLabels labels READ labels CONSTANT)
    // Counts the repairs that ended: each asks for the focus on Continue.
    Q_PROPERTY(int continueFocusRequests READ continueFocusRequests NOTIFY continueFocusRequested)

public:
    // The helper runs the confirmation through `confirm`.
    using Confirm = std::function<QCoro::Task<bool>(DialogRequest)>;

    FirewallDialogModel(bool firstTime, FirewallActions actions, Confirm confirm, const AppLocalizations &l10n,
                        QObject *parent = nullptr);
    ~FirewallDialogModel() override;

    // Starts following the status being read; the model updates when it
    // arrives (the unknown status when the read fails).
    void followStatus(QCoro::Task<FirewallStatus> status);

    bool firstTime() const { return firstTime_; }
    QString title() const;
    QString explainer() const;
    bool checking() const { return !status_.has_value(); }
    bool showsPublicCard() const;
    bool showsBlockedCard() const;
    bool busy() const { return busy_; }
    std::optional<FirewallFixOutcome> outcome() const { return outcome_; }
    std::optional<FirewallStatus> status() const { return status_; }
    QString outcomeKey() const;
    QString outcomeText() const;
    QString outcomeIcon() const;
    int outcomeTone() const;
    FirewallDialogLabels labels() const;
    int continueFocusRequests() const { return continueFocusRequests_; }

    // The buttons and keys of the dialog. Each does nothing while a repair
    // runs; "Not now" exists only the first time, "Fix" only on the blocked
    // card.
    Q_INVOKABLE void chooseContinue();
    Q_INVOKABLE void chooseNotNow();
    // Escape, Back, a press outside: closes with false, refused while busy.
    Q_INVOKABLE bool dismiss();
    Q_INVOKABLE void fix();
    Q_INVOKABLE void openNetworkSettings();

    // Set once the dialog closed: its answer.
    std::optional<bool> result() const { return result_; }
    std::shared_ptr<Completer> closed() const { return closed_; }

    // The request of the repair's confirmation.
    DialogRequest fixConfirmation() const;

signals:
    void changed();
    // After a repair: the host gives the Continue button the focus (after
    // the next frame) when it does not have it.
    void continueFocusRequested();

private:
    // Runs the confirmed repair, then reads the status again.
    void repair();
    void close(bool answer);

    bool firstTime_;
    FirewallActions actions_;
    Confirm confirm_;
    const AppLocalizations *l10n_;
    std::optional<FirewallStatus> status_;
    bool busy_ = false;
    std::optional<FirewallFixOutcome> outcome_;
    int continueFocusRequests_ = 0;
    std::optional<bool> result_;
    std::shared_ptr<Completer> closed_;
    ScreenScope scope_;
};

// The one firewall dialog shown at a time, for the host to draw.
class FirewallDialogHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the firewall dialog host is a service")
    Q_PROPERTY(torvel::FirewallDialogModel *current READ current NOTIFY currentChanged)

public:
    using QObject::QObject;
    FirewallDialogModel *current() const { return current_; }
    // Shows the model until it closes; its answer (false when it closed
    // without a choice).
    QCoro::Task<bool> show(FirewallDialogModel *model);

signals:
    void currentChanged();

private:
    QPointer<FirewallDialogModel> current_;
};

// The container's one host (the application root draws it).
const Provider<FirewallDialogHost> &firewallDialogHostProvider();

// What the root's QML draws: the dialog its container's host shows now.
class FirewallDialogSlot : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(torvel::FirewallDialogModel *current READ current NOTIFY currentChanged)

public:
    using QObject::QObject;
    FirewallDialogModel *current() const { return host_ ? host_->current() : nullptr; }
    void classBegin() override {}
    void componentComplete() override;

signals:
    void currentChanged();

private:
    std::shared_ptr<FirewallDialogHost> host_;
};

// True while a firewall dialog is open anywhere in the application.
bool firewallDialogOpen();

// Shows the dialog for a status being read and returns its answer.
QCoro::Task<bool> showFirewallDialog(FirewallDialogHost &host, bool firstTime, FirewallActions actions,
                                     FirewallDialogModel::Confirm confirm, const AppLocalizations &l10n,
                                     QCoro::Task<FirewallStatus> status);

// What the gate needs of the screen that starts the pairing.
struct FirewallGateContext {
    // None where there is no firewall to check (this system, or a helper
    // that could not be made).
    std::optional<FirewallActions> firewall;
    SettingsStore *settings = nullptr;
    FirewallDialogHost *host = nullptr;
    FirewallDialogModel::Confirm confirm;
    const AppLocalizations *l10n = nullptr;
    // Whether the screen is still mounted, and whether its route is the
    // current one (true for a screen without a route).
    std::function<bool()> mounted;
    std::function<bool()> onCurrentRoute;
};

// The gate's context from a screen's container: its firewall actions, its
// settings, its dialog host and its confirmations, in the screen's language.
FirewallGateContext firewallGateFor(ProviderContainer &container, const AppLocalizations &l10n,
                                    std::function<bool()> mounted, std::function<bool()> onCurrentRoute);

// True to go on with the LAN session. The first time it explains and waits
// for the user's choice (Continue stores "lan.firewallExplained"); later it
// answers at once and opens the dialog only when the check finds a problem.
// Errors never stop the session.
QCoro::Task<bool> explainFirewallOnce(FirewallGateContext context);

} // namespace torvel
