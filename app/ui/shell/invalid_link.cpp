#include "ui/shell/invalid_link.h"

#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/shell/shell_services.h"
#include "ui/shell/shell_texts.h"

#include <QQmlEngine>

namespace torvel {

InvalidLinkActions::~InvalidLinkActions() = default;

void InvalidLinkActions::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit textsChanged();
}

namespace {

QString invalidLinkText(const L10nTexts *texts, ShellText text)
{
    return texts ? shellText(texts->localizations(), text) : QString();
}

} // namespace

QString InvalidLinkActions::title() const { return invalidLinkText(texts_, ShellText::invalidLinkTitle); }

QString InvalidLinkActions::message() const { return invalidLinkText(texts_, ShellText::invalidLinkMessage); }

QString InvalidLinkActions::backLabel() const { return invalidLinkText(texts_, ShellText::back); }

QString InvalidLinkActions::homeLabel() const { return invalidLinkText(texts_, ShellText::home); }

void InvalidLinkActions::back()
{
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container)
        return;
    const int l10nId = qmlTypeId("Torvel", 1, 0, "L10n");
    QQmlEngine *engine = qmlEngine(this);
    auto *l10n = engine && l10nId >= 0 ? engine->singletonInstance<L10nBridge *>(l10nId) : nullptr;
    const AppLocalizations &texts = l10n ? l10n->localizations() : appLocalizationsFor(AppLanguage::en);
    auto router = container->read(appRouterProvider());
    goHomeOrExit(*container, texts, *router, [alive = scope_.token()] { return alive.alive(); }); // runs on by itself
}

void InvalidLinkActions::home()
{
    if (ProviderContainer *container = UiServices::containerOf(this))
        goToLocation(*container->read(appRouterProvider()), QStringLiteral("/home"));
}

} // namespace torvel
