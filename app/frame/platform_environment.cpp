/*
 * Answers questions about the platform from environment variables and the primary screen, with a
 * fixed fallback when they say nothing.
 */
#include "frame/platform_environment.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace torvel {

QString PlatformEnvironment::systemLocaleTag() const
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        // A variable set to an empty text counts as unset, and the next one is tried.
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

qreal PlatformEnvironment::textScaleFactor() const
{
    // Without an application object there is no screen to ask for.
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return 1.0;
    const qreal factor = screen->logicalDotsPerInch() / 96.0;
    // 144 dots per inch give 1.5; 480 would give 5 and is held to 3. Zero or less counts as
    // unknown and gives 1.
    return factor > 0 ? std::clamp(factor, 0.5, 3.0) : 1.0;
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
