#include "ui/shell/invalid_link.h"

#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/shell/shell_services.h"
#include "ui/shell/shell_texts.h"

#include <QPointer>
#include <QQmlEngine>

namespace torvel {

InvalidLinkActions::~InvalidLinkActions() = default;

QString InvalidLinkActions::text(L10nTexts *texts, const QString &name) const
{
    if (!texts)
        return {};
    const struct {
        QLatin1String name;
        ShellText text;
    } names[] = {
        {QLatin1String("title"), ShellText::invalidLinkTitle},
        {QLatin1String("message"), ShellText::invalidLinkMessage},
        {QLatin1String("back"), ShellText::back},
        {QLatin1String("home"), ShellText::home},
    };
    for (const auto &entry : names)
        if (name == entry.name)
            return shellText(texts->localizations(), entry.text);
    qWarning("InvalidLinkActions.text: no text named %s", qPrintable(name));
    return {};
}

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
    QPointer<InvalidLinkActions> self(this);
    goHomeOrExit(*container, texts, *router, [self] { return !self.isNull(); }); // runs on by itself
}

void InvalidLinkActions::home()
{
    if (ProviderContainer *container = UiServices::containerOf(this))
        goToLocation(*container->read(appRouterProvider()), QStringLiteral("/home"));
}

} // namespace torvel
