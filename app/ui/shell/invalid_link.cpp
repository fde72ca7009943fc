#include "ui/shell/invalid_link.h"

#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/shell/shell_services.h"

#include <QPointer>
#include <QQmlEngine>

namespace torvel {

InvalidLinkActions::~InvalidLinkActions() = default;

QString InvalidLinkActions::text(L10nTexts *texts, const QString &name) const
{
    if (!texts)
        return {};
    const AppLocalizations &l10n = texts->localizations();
    if (name == QLatin1String("title"))
        return l10n.pick(u"Ce lien n’est pas valide", u"This link is not valid", u"هذا الرابط غير صالح");
    if (name == QLatin1String("message"))
        return l10n.pick(u"La page que vous avez essayé d’ouvrir n’existe pas ou il lui manque des informations.",
                         u"The page you tried to open does not exist or is missing information.",
                         u"الصفحة التي حاولت فتحها غير موجودة أو تنقصها معلومات.");
    if (name == QLatin1String("back"))
        return l10n.pick(u"Retour", u"Back", u"رجوع");
    if (name == QLatin1String("home"))
        return l10n.pick(u"Accueil", u"Home", u"الرئيسية");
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
