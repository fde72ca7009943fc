#include "ui/help/help_rules.h"

#include "ui/help/help_texts.h"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>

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

// legal pages

namespace {

qreal clampedLegalOffset(qreal offset, LegalScrollRange range)
{
    return std::clamp(offset, range.min, std::max(range.min, range.max));
}

} // namespace

LegalScrollStep legalScrollStep(qreal view, qreal offset, std::optional<qreal> target, qreal cardTop, qreal cardHeight,
                                int key, bool first, LegalScrollRange range)
{
    const qreal from = target.value_or(offset);
    const qreal top = cardTop - (from - offset);
    const qreal bottom = top + cardHeight;
    const qreal most = legalScrollPageShare * view;
    std::optional<qreal> wanted;
    if (key == Qt::Key_Down && bottom > view - legalScrollEdgeRoom)
        wanted = from + std::min(most, bottom - (view - legalScrollEdgeRoom));
    else if (key == Qt::Key_Up && top < legalScrollEdgeRoom)
        wanted = from - std::min(most, legalScrollEdgeRoom - top);
    if (wanted) {
        const qreal to = clampedLegalOffset(*wanted, range);
        if (std::abs(to - from) < 1)
            return {LegalScrollKind::pass, 0};
        return {LegalScrollKind::scrollTo, to};
    }
    if (first && key == Qt::Key_Up)
        return {LegalScrollKind::focusUpThenTop, 0};
    return {LegalScrollKind::pass, 0};
}

qreal legalRevealOffset(qreal view, qreal offset, qreal cardTop, qreal cardHeight, LegalScrollRange range)
{
    const qreal at = cardHeight >= view ? 0 : 0.1 * view;
    return clampedLegalOffset(offset + cardTop - at, range);
}

// help page

HelpColumns helpColumns(qreal width)
{
    const qreal whole = std::isfinite(width) ? std::max<qreal>(width, 0) : 0;
    if (whole < helpTwoColumnWidth)
        return {false, whole, whole};
    const qreal shared = whole - helpColumnGap;
    return {true, shared * 5 / 11, shared * 6 / 11};
}

} // namespace torvel
