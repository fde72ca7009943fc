/*
 * Provides the shell's shared services and the flow for leaving the application. goHomeOrExit()
 * gives the router two callbacks, one that asks in a dialog and one that runs the exit action, and
 * awaits the result. The exit action comes from a provider, so the flow itself does not name how
 * the application ends.
 */
#include "ui/shell/shell_services.h"

#include "frame/l10n/app_localizations.h"
#include "ui/kit/dialog_service.h"
#include "ui/routes/app_router.h"
#include "ui/shell/shell_rules.h"

#include <QCoreApplication>

namespace torvel {

const Provider<SearchFocusRequests> &searchFocusRequestsProvider()
{
    static const Provider<SearchFocusRequests> p("searchFocusRequestsProvider",
                                                 [](ProviderRef &) { return std::make_shared<SearchFocusRequests>(); });
    return p;
}

const Provider<AppExitAction> &appExitActionProvider()
{
    static const Provider<AppExitAction> p("appExitActionProvider", [](ProviderRef &) {
        // The co_return is what makes this lambda a coroutine; quit() merely asks the event loop
        // to end, so the task still completes normally.
        return std::make_shared<AppExitAction>(AppExitAction{[]() -> QCoro::Task<void> {
            QCoreApplication::quit();
            co_return;
        }});
    });
    return p;
}

QCoro::Task<bool> confirmExit(ProviderContainer &container, const AppLocalizations &l10n)
{
    std::shared_ptr<DialogService> dialogs = container.read(dialogServiceProvider());
    DialogRequest request{.kind = DialogKind::confirm,
                          .title = shellText(l10n, ShellText::exitTitle),
                          .message = shellText(l10n, ShellText::exitMessage),
                          .confirmLabel = shellText(l10n, ShellText::exit),
                          .cancelLabel = shellText(l10n, ShellText::stay),
                          .look = {.icon = QStringLiteral("logout")}};
    // Named first: g++ 12 may destroy a temporary of a co_await expression twice.
    auto shown = dialogs->request(std::move(request));
    const DialogAnswer answer = co_await std::move(shown);
    // A dialog closed without an answer counts as staying, the same as an answer of false.
    co_return answer && answer->toBool();
}

// The local action keeps the callable alive while its task is awaited; a missing action or an
// empty run ends the flow quietly.
QCoro::Task<void> runAppExitAction(ProviderContainer &container)
{
    auto action = container.read(appExitActionProvider());
    if (action && action->run) {
        auto run = action->run();
        co_await std::move(run);
    }
}

// The container and the texts are held by address and used when the router asks, possibly after a
// suspension, so both must outlive the task.
QCoro::Task<void> goHomeOrExit(ProviderContainer &container, const AppLocalizations &l10n, AppRouter &router,
                               std::function<bool()> stillMounted)
{
    ProviderContainer *c = &container;
    const AppLocalizations *texts = &l10n;
    std::function<QCoro::Task<bool>()> ask = [c, texts] { return confirmExit(*c, *texts); };
    std::function<QCoro::Task<void>()> leave = [c] { return runAppExitAction(*c); };
    // Calls the overload that takes the router first; the different arguments keep this from
    // calling itself.
    auto task = torvel::goHomeOrExit(router, std::move(ask), std::move(leave), std::move(stillMounted));
    co_await std::move(task);
}

} // namespace torvel
