#include "ui/help/help_rules.h"

#include "ui/help/help_texts.h"

#include <algorithm>

namespace torvel {

QString aboutVersionText(const AppLocalizations &l10n, const std::optional<PackageInfo> &package)
{
    if (!package || package->version.isEmpty())
        return helpText(l10n, HelpText::unknown);
    return versionLabelOf(*package);
}

QString aboutPlatformText(const AppLocalizations &l10n, DevicePlatform platform)
{
    switch (platform) {
    case DevicePlatform::linux_: return helpText(l10n, HelpText::platformLinux);
    case DevicePlatform::android: return helpText(l10n, HelpText::platformAndroid);
    case DevicePlatform::windows: return helpText(l10n, HelpText::platformWindows);
    }
    return helpText(l10n, HelpText::platformOther);
}

QString aboutDeviceTypeText(const AppLocalizations &l10n, FormFactor formFactor)
{
    switch (formFactor) {
    case FormFactor::tv: return helpText(l10n, HelpText::deviceTv);
    case FormFactor::phone: return helpText(l10n, HelpText::devicePhone);
    case FormFactor::desktop: return helpText(l10n, HelpText::deviceDesktop);
    }
    return helpText(l10n, HelpText::deviceDesktop);
}

AboutColumns aboutColumns(qreal width, qreal gap)
{
    const qreal whole = std::max<qreal>(width, 0);
    if (whole < aboutTwoColumnWidth)
        return {false, whole, whole};
    const qreal shared = std::max<qreal>(whole - gap, 0);
    return {true, shared * 5 / 9, shared * 4 / 9};
}

} // namespace torvel
