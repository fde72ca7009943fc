#include "frame/platform_environment.h"

namespace torvel {

QString PlatformEnvironment::systemLocaleTag() const
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

const Provider<PlatformEnvironment> &platformEnvironmentProvider()
{
    static const Provider<PlatformEnvironment> p("platformEnvironmentProvider",
                                                 [](ProviderRef &) { return std::make_shared<PlatformEnvironment>(); });
    return p;
}

std::optional<FormFactor> formFactorFromEnvironment()
{
    return parseEnum<FormFactor>(qEnvironmentVariable("TORVEL_FORM_FACTOR"));
}

} // namespace torvel
