#pragma once
// The help area's rules: the About page's texts of the version, the
// platform and the device type, and its columns by width.

#include "frame/device_profile.h"
#include "frame/l10n/app_localizations.h"
#include "frame/package_info.h"

#include <QString>

#include <optional>

namespace torvel {

// The version label of the package information, "Unknown" without one; not
// yet isolated.
QString aboutVersionText(const AppLocalizations &l10n, const std::optional<PackageInfo> &package);
// "Linux", "Android", "Windows".
QString aboutPlatformText(const AppLocalizations &l10n, DevicePlatform platform);
// "TV", "Phone or tablet", "Desktop".
QString aboutDeviceTypeText(const AppLocalizations &l10n, FormFactor formFactor);

// The About page's columns: from 760 wide two side by side, the start one
// five ninths and the end one four ninths of what is left beside `gap`;
// below, one column of the whole width (both widths are the width then).
struct AboutColumns {
    bool sideBySide = false;
    qreal startWidth = 0;
    qreal endWidth = 0;

    bool operator==(const AboutColumns &) const = default;
};
inline constexpr qreal aboutTwoColumnWidth = 760;
AboutColumns aboutColumns(qreal width, qreal gap = 0);

} // namespace torvel
