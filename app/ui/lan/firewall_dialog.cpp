/*
 * Opens the firewall dialog around LAN pairing and turns what happens in it into one yes or no.
 * firewallGateFor gathers what explainFirewallOnce needs from a container; the gate then either
 * waits for showFirewallDialog or leaves the check running behind the pairing. The dialog's
 * coroutine owns the model, gives it the status being read, and resumes with the answer once the
 * host's show ends. Inside the model, status_, busy_, outcome_ and result_ decide what is visible
 * and which buttons act, and changed() tells the QML to read them again. Failures of the firewall
 * calls become ordinary values here, so the pairing sees no exception from them.
 */
#include "ui/lan/firewall_dialog.h"

#include "frame/async/async_completer.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "ui/kit/root_model_host.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_services.h"
#include "ui/lan/lan_texts.h"

namespace torvel {

namespace firewall_dialog {

// Set while a firewall dialog is shown, cleared when it closes, also on error.
bool dialogOpen = false;

struct OpenFlag {
    OpenFlag() { dialogOpen = true; }
    ~OpenFlag() { dialogOpen = false; }
    // Destroying a copy would clear the flag while the dialog is still open, so there are none.
    OpenFlag(const OpenFlag &) = delete;
    OpenFlag &operator=(const OpenFlag &) = delete;
};

// Wraps a known status as a finished task, so a dialog opened after the check takes the same
// followStatus path as one opened during it.
QCoro::Task<FirewallStatus> alreadyRead(FirewallStatus status) { co_return status; }

// Runs detached from the gate: the context is taken by value because the caller's copy is gone
// while this waits.
QCoro::Task<void> showForProblem(FirewallGateContext context, QCoro::Task<FirewallStatus> reading)
{
    try {
        const FirewallStatus status = co_await reading;
        // The read may take a while, so the screen is judged after it, not before: it may have
        // been left or covered, or another firewall dialog may have opened meanwhile.
        if (!firewallMayBlockPhone(status) || !context.mounted() || firewallDialogOpen() || !context.onCurrentRoute())
            co_return;
        auto shown = showFirewallDialog(*context.host, false, *context.firewall, context.confirm, *context.l10n,
                                        alreadyRead(status));
        co_await shown;
    } catch (...) {
        // The background check never reaches the pairing.
    }
}

} // namespace firewall_dialog

// Each function holds its own share of the helper, so copied actions keep it alive even after the
// provider lets go. A null helper is ruled out by the provider below.
FirewallActions firewallActionsOf(std::shared_ptr<const FirewallHelper> helper)
{
    return FirewallActions{
        [helper] { return readFirewallStatus(helper); },
        [helper] { return runFirewallFix(helper); },
        [helper] { return openNetworkSettings(helper); },
    };
}

const Provider<FirewallActions> &firewallActionsProvider()
{
    static const Provider<FirewallActions> p("firewallActionsProvider", [](ProviderRef &ref) {
        std::shared_ptr<const FirewallHelper> helper = ref.read(firewallHelperProvider());
        // A null result means no firewall to check; firewallGateFor then leaves the context's
        // firewall empty and the gate answers true at once.
        return helper ? std::make_shared<FirewallActions>(firewallActionsOf(std::move(helper)))
                      : std::shared_ptr<FirewallActions>();
    });
    return p;
}

// The texts are kept by pointer, so l10n must outlive the model. The completer exists from the
// start, so closed() can be awaited before the dialog is shown.
FirewallDialogModel::FirewallDialogModel(bool firstTime, FirewallActions actions, Confirm confirm,
                                         const AppLocalizations &l10n, QObject *parent)
    : QObject(parent), firstTime_(firstTime), actions_(std::move(actions)), confirm_(std::move(confirm)), l10n_(&l10n),
      closed_(makeCompleter())
{}

FirewallDialogModel::~FirewallDialogModel() = default;

namespace {

// The status read, the unknown status when the read fails.
QCoro::Task<FirewallStatus> statusOrUnknown(QCoro::Task<FirewallStatus> status)
{
    try {
        co_return co_await std::move(status);
    } catch (...) {
        // A failed read still delivers a value, which ends the "checking" state instead of leaving
        // it up for good.
        co_return FirewallStatus::unknown();
    }
}

QCoro::Task<bool> confirmed(FirewallDialogModel::Confirm confirm, DialogRequest request)
{
    try {
        auto asked = confirm(std::move(request));
        co_return co_await asked;
    } catch (...) {
        // A confirmation that could not be asked counts as a no: the repair needs an explicit yes.
        co_return false;
    }
}

struct FixRun {
    FirewallFixResult result = FirewallFixResult::failed;
    FirewallStatus next;
};

// The repair's result and the status read after it.
QCoro::Task<FixRun> runFix(FirewallActions actions)
{
    // The repair and the read have separate try blocks: a failed repair is still followed by a
    // fresh read, and a failed read does not change the repair's result. The actions are a copy in
    // this coroutine's frame, so they last until both are through.
    FixRun run;
    try {
        auto fixing = actions.runFix();
        run.result = co_await fixing;
    } catch (...) {
        run.result = FirewallFixResult::failed;
    }
    try {
        auto reading = actions.readStatus();
        run.next = co_await reading;
    } catch (...) {
        run.next = FirewallStatus::unknown();
    }
    co_return run;
}

} // namespace

void FirewallDialogModel::followStatus(QCoro::Task<FirewallStatus> status)
{
    scope_.run(statusOrUnknown(std::move(status)), [this](FirewallStatus value) {
        // A status arriving after the answer is dropped, so a closed dialog does not change any
        // more.
        if (result_)
            return;
        status_ = value;
        emit changed();
    });
}

QString FirewallDialogModel::title() const
{
    return lanText(*l10n_, firstTime_ ? LanText::firewallTitleFirstTime : LanText::firewallTitleProblem);
}

QString FirewallDialogModel::explainer() const
{
    return firstTime_ ? lanText(*l10n_, LanText::firewallExplainer) : QString();
}

// Neither card shows while status_ is empty, that is, while the check is still running.
bool FirewallDialogModel::showsPublicCard() const { return status_ && needsPrivateNetwork(*status_); }

bool FirewallDialogModel::showsBlockedCard() const
{
    return status_ && firewallRuleState(*status_) == FirewallRuleState::blocked;
}

// This and the next three methods each switch over the same outcomes, so a new FirewallFixOutcome
// needs a case in all four. The return after the switch only serves a value outside the enum.
QString FirewallDialogModel::outcomeKey() const
{
    if (!outcome_)
        return {};
    switch (*outcome_) {
    case FirewallFixOutcome::fixed: return QStringLiteral("firewall-fixed");
    case FirewallFixOutcome::switchNetwork: return QStringLiteral("firewall-fixed-switch-network");
    case FirewallFixOutcome::cancelled: return QStringLiteral("firewall-fix-cancelled");
    case FirewallFixOutcome::failed: return QStringLiteral("firewall-fix-failed");
    }
    return {};
}

QString FirewallDialogModel::outcomeText() const
{
    if (!outcome_)
        return {};
    switch (*outcome_) {
    case FirewallFixOutcome::fixed: return lanText(*l10n_, LanText::firewallFixed);
    case FirewallFixOutcome::switchNetwork: return lanText(*l10n_, LanText::firewallFixedSwitchNetwork);
    case FirewallFixOutcome::cancelled: return lanText(*l10n_, LanText::firewallFixCancelled);
    case FirewallFixOutcome::failed: return lanText(*l10n_, LanText::firewallFixFailed);
    }
    return {};
}

QString FirewallDialogModel::outcomeIcon() const
{
    if (!outcome_)
        return {};
    switch (*outcome_) {
    case FirewallFixOutcome::fixed: return QStringLiteral("check");
    case FirewallFixOutcome::switchNetwork: return QStringLiteral("checkCircle");
    case FirewallFixOutcome::cancelled: return QStringLiteral("info");
    case FirewallFixOutcome::failed: return QStringLiteral("error");
    }
    return {};
}

int FirewallDialogModel::outcomeTone() const
{
    if (!outcome_)
        return Theme::Neutral;
    switch (*outcome_) {
    case FirewallFixOutcome::fixed: return Theme::Success;
    // The rule is repaired but the network type still stands in the way, so the line has the tone
    // of a failure although its icon is a check.
    case FirewallFixOutcome::switchNetwork: return Theme::Danger;
    case FirewallFixOutcome::cancelled: return Theme::Info;
    case FirewallFixOutcome::failed: return Theme::Danger;
    }
    return Theme::Neutral;
}

FirewallDialogLabels FirewallDialogModel::labels() const
{
    FirewallDialogLabels l;
    l.checking = lanText(*l10n_, LanText::firewallChecking);
    l.publicTitle = lanText(*l10n_, LanText::firewallPublicTitle);
    l.publicText = lanText(*l10n_, LanText::firewallPublicText);
    l.openSettings = lanText(*l10n_, LanText::firewallOpenSettings);
    l.blockedTitle = lanText(*l10n_, LanText::firewallBlockedTitle);
    l.blockedText = lanText(*l10n_, LanText::firewallBlockedText);
    l.fix = lanText(*l10n_, LanText::firewallFix);
    l.fixing = lanText(*l10n_, LanText::firewallFixing);
    l.notNow = lanText(*l10n_, LanText::firewallNotNow);
    l.continueLabel = lanText(*l10n_, LanText::firewallContinue);
    return l;
}

void FirewallDialogModel::chooseContinue()
{
    // Allowed during the check too: the user need not wait for the status.
    if (!busy_)
        close(true);
}

void FirewallDialogModel::chooseNotNow()
{
    if (!busy_ && firstTime_)
        close(false);
}

// The return value tells the caller whether the request was taken; it is true as well when the
// dialog had already closed, where close() does nothing.
bool FirewallDialogModel::dismiss()
{
    if (busy_)
        return false;
    close(false);
    return true;
}

void FirewallDialogModel::fix()
{
    if (busy_ || result_ || !showsBlockedCard())
        return;
    // busy_ is still false while the confirmation is open, so the dialog may have been closed or a
    // repair started by the time the yes arrives. Hence the same flags are tested again before
    // repair().
    scope_.run(confirmed(confirm_, fixConfirmation()), [this](bool yes) {
        if (yes && !result_ && !busy_)
            repair();
    });
}

void FirewallDialogModel::openNetworkSettings()
{
    if (busy_ || result_ || !showsPublicCard())
        return;
    // Whether the page opened is not shown.
    [](FirewallActions actions) -> QCoro::Task<void> {
        // The actions come in as a parameter, which the coroutine keeps in its own frame. A
        // capture would die with the lambda object at the end of this statement, while the
        // coroutine may still be suspended.
        try {
            auto opened = actions.openSettings();
            co_await opened;
        } catch (...) {}
    }(actions_);
}

DialogRequest FirewallDialogModel::fixConfirmation() const
{
    DialogRequest request;
    request.kind = DialogKind::confirm;
    request.title = lanText(*l10n_, LanText::firewallFixConfirmTitle);
    request.message = lanText(*l10n_, LanText::firewallFixConfirmText);
    request.cancelLabel = lanText(*l10n_, LanText::firewallFixCancel);
    request.confirmLabel = lanText(*l10n_, LanText::firewallFixNow);
    request.look.key = QStringLiteral("firewall-fix-confirm");
    request.look.cancelKey = QStringLiteral("firewall-fix-cancel");
    request.look.confirmKey = QStringLiteral("firewall-fix-now");
    request.look.confirmIcon = QStringLiteral("adminPanel");
    request.look.maxWidth = 420;
    return request;
}

void FirewallDialogModel::repair()
{
    busy_ = true;
    // The line of an earlier attempt goes away before the new one starts, so an old outcome is not
    // shown next to the running repair.
    outcome_.reset();
    emit changed();
    scope_.run(runFix(actions_), [this](FixRun run) {
        // No test of result_ is needed here: Continue, "Not now" and dismiss() are all refused
        // while busy_ is set.
        busy_ = false;
        // A read that is not known leaves the earlier status in place. Example: the status said
        // blocked, the repair reports done, but the new read is not known; judged is still
        // blocked, so the outcome is failed, not fixed.
        if (run.next.known)
            status_ = run.next;
        const FirewallStatus judged = status_.value_or(FirewallStatus::unknown());
        switch (run.result) {
        case FirewallFixResult::done:
            // "Done" is checked against the status, and the blocked rule comes first: when the
            // rule is still blocked and the network is also public, the outcome is failed, not
            // switchNetwork.
            if (firewallRuleState(judged) == FirewallRuleState::blocked)
                outcome_ = FirewallFixOutcome::failed;
            else if (needsPrivateNetwork(judged))
                outcome_ = FirewallFixOutcome::switchNetwork;
            else
                outcome_ = FirewallFixOutcome::fixed;
            break;
        case FirewallFixResult::cancelled: outcome_ = FirewallFixOutcome::cancelled; break;
        case FirewallFixResult::failed: outcome_ = FirewallFixOutcome::failed; break;
        }
        // Raised before the signal, so a binding that reads the property on it sees the new count.
        ++continueFocusRequests_;
        emit changed();
        emit continueFocusRequested();
    });
}

void FirewallDialogModel::close(bool answer)
{
    // The first answer wins, and the completer is completed once. result_ is set before that, so
    // whoever wakes up on closed() can already read it.
    if (result_)
        return;
    result_ = answer;
    closed_->complete(answer);
}

QCoro::Task<bool> FirewallDialogHost::show(FirewallDialogModel *model)
{
    // The host does not own the model; current_ is a QPointer and turns null when the model is
    // destroyed.
    return showAsCurrentUntilClosed(this, &current_, model);
}

const Provider<FirewallDialogHost> &firewallDialogHostProvider()
{
    static const Provider<FirewallDialogHost> p("firewallDialogHostProvider", [](ProviderRef &) {
        // Deletion waits for the event loop, so releasing the last share inside one of the host's
        // own signals does not destroy it there.
        return std::shared_ptr<FirewallDialogHost>(new FirewallDialogHost,
                                                   [](FirewallDialogHost *h) { h->deleteLater(); });
    });
    return p;
}

void FirewallDialogSlot::componentComplete() { attachRootSlot(this, firewallDialogHostProvider(), &host_); }

bool firewallDialogOpen() { return firewall_dialog::dialogOpen; }

// Callers test firewallDialogOpen() first; this function does not. host and l10n are references
// held across the wait, so both must outlive the dialog.
QCoro::Task<bool> showFirewallDialog(FirewallDialogHost &host, bool firstTime, FirewallActions actions,
                                     FirewallDialogModel::Confirm confirm, const AppLocalizations &l10n,
                                     QCoro::Task<FirewallStatus> status)
{
    // Declared before the model and so destroyed after it: the flag falls only when the model is
    // gone, also when an exception ends the wait.
    firewall_dialog::OpenFlag open;
    auto model = std::make_unique<FirewallDialogModel>(firstTime, std::move(actions), std::move(confirm), l10n);
    model->followStatus(std::move(status));
    auto shown = host.show(model.get());
    const bool answer = co_await shown;
    co_return answer;
}

FirewallGateContext firewallGateFor(ProviderContainer &container, const AppLocalizations &l10n,
                                    std::function<bool()> mounted, std::function<bool()> onCurrentRoute)
{
    FirewallGateContext context;
    if (std::shared_ptr<FirewallActions> actions = container.read(firewallActionsProvider()))
        context.firewall = *actions;
    // The container outlives its screens and their dialogs.
    context.settings = container.read(settingsStoreProvider()).get();
    context.host = container.read(firewallDialogHostProvider()).get();
    // Holds the container by reference, so the context must not be used after the container is
    // gone.
    context.confirm = [&container](DialogRequest request) { return showConfirmDialog(container, std::move(request)); };
    context.l10n = &l10n;
    context.mounted = std::move(mounted);
    context.onCurrentRoute = std::move(onCurrentRoute);
    return context;
}

QCoro::Task<bool> explainFirewallOnce(FirewallGateContext context)
{
    try {
        if (!context.firewall)
            co_return true;
        const bool explained = readSettingOrFallback<bool>(*context.settings, settings::lanFirewallExplained, false);
        // The read starts before the choice between the two ways, so the check is already under
        // way when the explanation opens.
        auto reading = context.firewall->readStatus();
        if (explained) {
            // The task is deliberately not awaited: a QCoro task goes on without its handle, and
            // the pairing continues while the check runs.
            firewall_dialog::showForProblem(context, std::move(reading));
            co_return true;
        }
        // Going on without the explanation stores nothing, so the next start tries to explain
        // again.
        if (!context.mounted() || firewallDialogOpen())
            co_return true;
        auto shown = showFirewallDialog(*context.host, true, *context.firewall, context.confirm, *context.l10n,
                                        std::move(reading));
        const bool answer = co_await shown;
        // Only Continue is remembered. "Not now" or a dismissal returns false, which stops this
        // start, and the explanation appears again next time.
        if (answer) {
            try {
                auto write = context.settings->write(settings::lanFirewallExplained, true);
                co_await write;
            } catch (...) {
                // A failing write only brings the explanation back next time.
            }
        }
        co_return answer;
    } catch (...) {
        co_return true;
    }
}

} // namespace torvel
