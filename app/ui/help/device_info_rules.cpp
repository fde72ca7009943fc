/*
 * Turns a device profile, the form factor, the app version and the credential store's answer into
 * the localised texts, icons and colours of the page, and works out the width of a tile.
 * deviceInfoRows calls the label functions and puts their results in a fixed order, while
 * loginStorageCard and deviceTileWidth stand apart from it. The functions keep no state of their
 * own, so the order of calls does not matter. A fact the profile lacks becomes a wording such as
 * "unknown" instead of a missing row.
 */
#include "ui/help/device_info_rules.h"

#include "frame/l10n/l10n.h"
#include "ui/help/help_texts.h"

#include <algorithm>
#include <cmath>

namespace torvel {

QString deviceNameLabel(const AppLocalizations &l10n, const DeviceProfile &profile)
{
    const QString maker = profile.manufacturer.trimmed();
    const QString model = profile.model.trimmed();
    if (maker.isEmpty() && model.isEmpty())
        return helpText(l10n, HelpText::unknown);
    // The comparison ignores case: maker "Acme" with model "ACME Box 2" gives "ACME Box 2", while
    // model "Box 2" gives "Acme Box 2". With a maker and no model this branch returns the maker
    // without a trailing space.
    if (!maker.isEmpty() && !model.toLower().startsWith(maker.toLower()))
        return model.isEmpty() ? maker : maker + u' ' + model;
    return model.isEmpty() ? maker : model;
}

QString systemLabel(const AppLocalizations &l10n, const DeviceProfile &profile)
{
    // There is no default label, so a compiler can warn when a platform is added. The Linux case
    // leaves the switch and is handled below it.
    switch (profile.platform) {
    case DevicePlatform::android:
        // A level of zero or less counts as not known, and the number is left out.
        if (profile.androidApiLevel <= 0)
            return helpText(l10n, HelpText::platformAndroid);
        return helpText(l10n, HelpText::androidWithApi,
                        isolateLtr(QStringLiteral("API ") + formatThousands(profile.androidApiLevel)));
    case DevicePlatform::windows: return helpText(l10n, HelpText::platformWindows);
    case DevicePlatform::linux_: break;
    }
    if (profile.systemName.trimmed().isEmpty())
        return helpText(l10n, HelpText::platformLinux);
    return isolateLtr(profile.systemName.trimmed());
}

QString deviceTypeLabel(const AppLocalizations &l10n, FormFactor formFactor)
{
    switch (formFactor) {
    case FormFactor::tv: return helpText(l10n, HelpText::deviceTv);
    case FormFactor::phone: return helpText(l10n, HelpText::devicePhone);
    case FormFactor::desktop: break;
    }
    return helpText(l10n, HelpText::deviceDesktop);
}

namespace {

QString deviceSizeText(int width, int height)
{
    // The whole "width × height" text is isolated as one piece, so that the two numbers do not
    // swap places inside a right-to-left sentence.
    return isolateLtr(QString::number(width) + QStringLiteral(" \u00D7 ") + QString::number(height));
}

} // namespace

QString displayLabel(const AppLocalizations &l10n, const DeviceProfile &profile)
{
    if (profile.displayWidth <= 0 || profile.displayHeight <= 0)
        return helpText(l10n, HelpText::unknown);
    const QString current = deviceSizeText(profile.displayWidth, profile.displayHeight);
    // Widened before multiplying, because the product of two large int sides could overflow an
    // int.
    const qint64 area = qint64(profile.displayWidth) * profile.displayHeight;
    const qint64 maxArea = qint64(profile.maxDisplayWidth) * profile.maxDisplayHeight;
    // Areas are compared, not sides, so a largest mode that is only the current one rotated adds
    // nothing. Missing maximum sizes of 0 give area 0 and also end here. 1920 × 1080 is 2073600,
    // below the 8294400 of 3840 × 2160, so that pair prints both sizes.
    if (area >= maxArea)
        return current;
    return helpText(l10n, HelpText::displayUpTo, current,
                    deviceSizeText(profile.maxDisplayWidth, profile.maxDisplayHeight));
}

bool hasUltraHdPanel(const DeviceProfile &profile)
{
    // The largest mode is tested and not the current one, so a panel running at 1920 × 1080 still
    // counts if it can do 3840 × 2160.
    const int larger = std::max(profile.maxDisplayWidth, profile.maxDisplayHeight);
    const int smaller = std::min(profile.maxDisplayWidth, profile.maxDisplayHeight);
    return larger >= 3840 && smaller >= 2160;
}

QString memoryLabel(const AppLocalizations &l10n, const DeviceProfile &profile)
{
    if (profile.totalMemoryBytes <= 0)
        return helpText(l10n, profile.lowMemory ? HelpText::lowMemoryDevice : HelpText::unknown);
    // Nearest whole gigabyte, halves away from zero, never below 1.
    const qint64 gib = std::max<qint64>(1, qint64(std::llround(double(profile.totalMemoryBytes) / 1073741824.0)));
    // 1610612736 bytes are 1.5 gigabytes and show as 2; 419430400 bytes are about 0.39, round to 0
    // and are raised to 1.
    const QString size = helpText(l10n, HelpText::memoryGigabytes, isolateLtr(formatThousands(gib)));
    return profile.lowMemory ? helpText(l10n, HelpText::lowMemorySuffix, size) : size;
}

std::vector<DeviceInfoRow> deviceInfoRows(const AppLocalizations &l10n, const DeviceProfile &profile,
                                          FormFactor formFactor, const std::optional<QString> &appVersion)
{
    const auto availability = [&l10n](bool yes) {
        return helpText(l10n, yes ? HelpText::available : HelpText::notAvailable);
    };
    const QString typeIcon = formFactor == FormFactor::tv      ? QStringLiteral("television")
                             : formFactor == FormFactor::phone ? QStringLiteral("smartphone")
                                                               : QStringLiteral("desktop");
    // An empty version is treated like one that has not arrived: the row stays and says "unknown".
    const bool knownVersion = appVersion && !appVersion->isEmpty();
    // The device name is isolated here because deviceNameLabel returns it bare; systemLabel and
    // displayLabel already isolate the parts that need it.
    return {
        {QStringLiteral("device"),
         QStringLiteral("devicesOther"),
         helpText(l10n, HelpText::rowDevice),
         isolateLtr(deviceNameLabel(l10n, profile)),
         {}},
        {QStringLiteral("system"),
         QStringLiteral("memory"),
         helpText(l10n, HelpText::rowSystem),
         systemLabel(l10n, profile),
         {}},
        {QStringLiteral("type"), typeIcon, helpText(l10n, HelpText::rowType), deviceTypeLabel(l10n, formFactor), {}},
        {QStringLiteral("display"), QStringLiteral("aspectRatio"), helpText(l10n, HelpText::rowDisplay),
         displayLabel(l10n, profile), hasUltraHdPanel(profile) ? helpText(l10n, HelpText::panel4k) : QString()},
        {QStringLiteral("memory"),
         QStringLiteral("storageCard"),
         helpText(l10n, HelpText::rowMemory),
         memoryLabel(l10n, profile),
         {}},
        {QStringLiteral("pip"),
         QStringLiteral("pictureInPicture"),
         helpText(l10n, HelpText::rowPictureInPicture),
         availability(profile.supportsPictureInPicture),
         {}},
        {QStringLiteral("file-picker"),
         QStringLiteral("folderOpen"),
         helpText(l10n, HelpText::rowFilePicker),
         availability(profile.hasFilePicker),
         {}},
        {QStringLiteral("version"),
         QStringLiteral("info"),
         helpText(l10n, HelpText::rowAppVersion),
         knownVersion ? isolateLtr(*appVersion) : helpText(l10n, HelpText::unknown),
         {}},
    };
}

LoginStorageCardView loginStorageCard(const AppLocalizations &l10n, std::optional<bool> fallbackInUse,
                                      DevicePlatform platform)
{
    const QString coral = QStringLiteral("#FF5A5F");
    const QString violet = QStringLiteral("#8B5CFF");
    const QString teal = QStringLiteral("#19C79A");
    const QString blue = QStringLiteral("#3D6BFF");
    // This tests whether there is an answer, not what it is: an optional holding false passes on
    // to the protected card below.
    if (!fallbackInUse)
        return {LoginCardKind::unchecked,
                helpText(l10n, HelpText::storageUnchecked),
                helpText(l10n, HelpText::storageUncheckedText),
                QStringLiteral("warning"),
                coral,
                coral,
                violet,
                {}};
    if (*fallbackInUse)
        return {LoginCardKind::fallback,
                helpText(l10n, HelpText::storageFallback),
                helpText(l10n, HelpText::storageFallbackText),
                QStringLiteral("warning"),
                coral,
                coral,
                violet,
                helpText(l10n, HelpText::fallbackInUse)};
    // The platform only matters on this path; the two warning cards explain themselves without it.
    const HelpText explanation = platform == DevicePlatform::linux_    ? HelpText::storageLinuxText
                                 : platform == DevicePlatform::android ? HelpText::storageAndroidText
                                 : platform == DevicePlatform::windows ? HelpText::storageWindowsText
                                                                       : HelpText::storageOtherText;
    return {LoginCardKind::protectedBySystem,
            helpText(l10n, HelpText::storageProtected),
            helpText(l10n, explanation),
            QStringLiteral("verifiedUser"),
            teal,
            teal,
            blue,
            {}};
}

qreal deviceTileWidth(qreal gridWidth)
{
    // A negative width is raised to 0, so the result is never negative.
    const qreal width = std::max<qreal>(gridWidth, 0);
    // At 839 a tile is 839 wide; at 840 it is (840 − 16) / 2 = 412.
    if (width < deviceGridTwoColumnWidth)
        return width;
    return (width - deviceGridGap) / 2;
}

} // namespace torvel
