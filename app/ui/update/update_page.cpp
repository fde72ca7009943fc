/*
 * Holds the update page's state and its ways out. start() reads two facts from the update
 * controller, and the first decides whether a back key or back request is answered here with the
 * exit question or handed back as unhandled. The exit question is asynchronous, so its answer is
 * acted on only if the page is still the one shown.
 */
#include "ui/update/update_page.h"

#include "frame/l10n/l10n.h"
#include "frame/provider_container.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/shell/shell_services.h"
#include "ui/update/update_texts.h"
#include "update/update_controller.h"

namespace torvel {

void UpdatePage::start()
{
    // Both facts are read once; a later change in the controller does not reach this page.
    const auto service = container()->read(updateControllerProvider());
    working_ = service->isWorking();
    systemPackages_ = service->updatesFromSystemPackages();
    emit changed();
}

QString UpdatePage::title() const { return updateText(l10n(), UpdateText::checkForUpdates); }
QString UpdatePage::message() const
{
    return systemPackages_ ? updateText(l10n(), UpdateText::systemPackages) : updateText(l10n(), UpdateText::upToDate);
}
QString UpdatePage::backLabel() const { return updateText(l10n(), UpdateText::back); }
QString UpdatePage::helpLabel() const { return updateText(l10n(), UpdateText::help); }
QString UpdatePage::aboutLabel() const { return updateText(l10n(), UpdateText::about); }

bool UpdatePage::handleKey(int key)
{
    // False leaves the key to whoever handles it next, which covers every key while no controller
    // works.
    if (!working_ || !isBackKey(key))
        return false;
    askToExit();
    return true;
}

bool UpdatePage::handleBack()
{
    if (!working_)
        return false;
    askToExit();
    return true;
}

void UpdatePage::back()
{
    ProviderContainer *c = container();
    if (!c)
        return;
    // The callback holds the token rather than the page, so it can be asked after the page is
    // gone.
    const ScreenScope::Token alive = scope().token();
    goHomeOrExit(*c, l10n(), *c->read(appRouterProvider()), [alive] { return alive.alive(); }); // runs on by itself
}

void UpdatePage::openHelp() { pushLocation(QStringLiteral("/help")); }
void UpdatePage::openAbout() { pushLocation(QStringLiteral("/about")); }

void UpdatePage::pushLocation(const QString &location)
{
    if (ProviderContainer *c = container())
        c->read(appRouterProvider())->pushLocation(location);
}

bool UpdatePage::stillShown() const
{
    if (disposed())
        return false;
    ProviderContainer *c = container();
    // Without a page number there is nothing to compare, so having a container is enough.
    if (!c || !pageNumber())
        return c != nullptr;
    return c->read(appRouterProvider())->topPageId() == *pageNumber();
}

void UpdatePage::askToExit()
{
    ProviderContainer *c = container();
    // A second back press while the question is open is dropped.
    if (!c || asking_)
        return;
    asking_ = true;
    run(confirmExit(*c, l10n()), [this, c](bool exit) {
        // Reset for either answer, so a refusal lets the next back press ask again.
        asking_ = false;
        if (exit && stillShown())
            runAppExitAction(*c); // runs on by itself
    });
}

} // namespace torvel
