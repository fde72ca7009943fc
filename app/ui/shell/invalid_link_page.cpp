/*
 * Serves the invalid-link page as a screen page: the texts are computed on demand from the current
 * language object and are empty without one, and the actions reach the router through the page's
 * container, doing nothing when there is none.
 */
#include "ui/shell/invalid_link_page.h"

#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/shell/shell_services.h"
#include "ui/shell/shell_texts.h"

namespace torvel {

InvalidLinkPage::~InvalidLinkPage() = default;

namespace {

QString invalidLinkText(const L10nTexts *texts, ShellText text)
{
    return texts ? shellText(texts->localizations(), text) : QString();
}

} // namespace

QString InvalidLinkPage::title() const { return invalidLinkText(texts(), ShellText::invalidLinkTitle); }

QString InvalidLinkPage::message() const { return invalidLinkText(texts(), ShellText::invalidLinkMessage); }

QString InvalidLinkPage::backLabel() const { return invalidLinkText(texts(), ShellText::back); }

QString InvalidLinkPage::homeLabel() const { return invalidLinkText(texts(), ShellText::home); }

void InvalidLinkPage::back()
{
    ProviderContainer *shown = container();
    if (!shown)
        return;
    auto router = shown->read(appRouterProvider());
    // Captures the scope's token rather than the page, because the check can run after back() has
    // returned and the page has been destroyed.
    goHomeOrExit(*shown, l10n(), *router, [alive = scope().token()] { return alive.alive(); }); // runs on by itself
}

void InvalidLinkPage::home()
{
    if (ProviderContainer *shown = container())
        goToLocation(*shown->read(appRouterProvider()), QStringLiteral("/home"));
}

} // namespace torvel
