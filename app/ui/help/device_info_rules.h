#pragma once
// The device information page's rules: the value of each fact by language,
// the login storage card by what the credential store said, and the grid of
// tiles by width.

#include "frame/device_profile.h"
#include "frame/l10n/app_localizations.h"

#include <QString>

#include <optional>
#include <vector>

namespace torvel {

// The maker and model: "Unknown" when both are empty; the model alone when
// it already begins with the maker's name; else the maker, a space and the
// model. Not yet isolated.
QString deviceNameLabel(const AppLocalizations &l10n, const DeviceProfile &profile);
// The system: "Android" or "Android (API n)", "Windows", and on Linux the
// os-release name (isolated), "Linux" without one.
QString systemLabel(const AppLocalizations &l10n, const DeviceProfile &profile);
// "Desktop", "Phone or tablet" or "TV".
QString deviceTypeLabel(const AppLocalizations &l10n, FormFactor formFactor);
// The current size, with the largest mode after it when that is larger;
// "Unknown" without a size.
QString displayLabel(const AppLocalizations &l10n, const DeviceProfile &profile);
// The largest mode is at least 3840 × 2160, in either orientation.
bool hasUltraHdPanel(const DeviceProfile &profile);
// The memory in whole gigabytes (nearest, at least 1), ", low-memory device"
// after it when flagged; without a size "Low-memory device" or "Unknown".
QString memoryLabel(const AppLocalizations &l10n, const DeviceProfile &profile);

// One tile of the grid.
struct DeviceInfoRow {
    QString key;  // element key suffix ("device", "system", ...)
    QString icon; // kit icon name
    QString label;
    QString value;
    QString badge; // empty: none
    bool operator==(const DeviceInfoRow &) const = default;
};

// The eight facts in their order; `appVersion` none while unknown.
std::vector<DeviceInfoRow> deviceInfoRows(const AppLocalizations &l10n, const DeviceProfile &profile,
                                          FormFactor formFactor, const std::optional<QString> &appVersion);

// The login storage card by "fallback in use" (none: the read failed).
enum class LoginCardKind { unchecked, fallback, protectedBySystem };
struct LoginStorageCardView {
    LoginCardKind kind = LoginCardKind::unchecked;
    QString status;
    QString explanation;
    QString icon;         // "warning" or "verifiedUser"
    QString iconColor;    // coral or teal
    QString gradientFrom; // the two accents of the background
    QString gradientTo;
    QString pill; // empty: no pill
    bool operator==(const LoginStorageCardView &) const = default;
};
LoginStorageCardView loginStorageCard(const AppLocalizations &l10n, std::optional<bool> fallbackInUse,
                                      DevicePlatform platform);

// The grid: from 840 wide two tiles a row, each (width − 16) / 2; below,
// each tile the whole width.
inline constexpr qreal deviceGridTwoColumnWidth = 840;
inline constexpr qreal deviceGridGap = 16;
qreal deviceTileWidth(qreal gridWidth);

} // namespace torvel
