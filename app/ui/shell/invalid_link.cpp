/*
 * Looks the page's texts up in the shell's catalogue whenever they are read, so textsChanged is
 * enough to refresh them, and passes its two actions on to the container's router. Without a
 * container both actions do nothing.
 */
#include "ui/shell/invalid_link.h"

#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/shell/shell_services.h"
#include "ui/shell/shell_texts.h"

namespace torvel {

InvalidLinkActions::~InvalidLinkActions() = default;

namespace {

QString invalidLinkText(const L10nTexts *texts, ShellText text)
{
    return texts ? shellText(texts->localizations(), text) : QString();
}

} // namespace

QString InvalidLinkActions::title() const { return invalidLinkText(texts(), ShellText::invalidLinkTitle); }

QString InvalidLinkActions::message() const { return invalidLinkText(texts(), ShellText::invalidLinkMessage); }

QString InvalidLinkActions::backLabel() const { return invalidLinkText(texts(), ShellText::back); }

QString InvalidLinkActions::homeLabel() const { return invalidLinkText(texts(), ShellText::home); }

void InvalidLinkActions::back()
{
    ProviderContainer *shown = container();
    if (!shown)
        return;
    auto router = shown->read(appRouterProvider());
    // The flow may still be waiting for an answer when the page goes away; the token lets it ask
    // whether the page lives without touching the page.
    goHomeOrExit(*shown, l10n(), *router, [alive = scope().token()] { return alive.alive(); }); // runs on by itself
}

void InvalidLinkActions::home()
{
    if (ProviderContainer *shown = container())
        goToLocation(*shown->read(appRouterProvider()), QStringLiteral("/home"));
}

} // namespace torvel
