// The device information page's labels in the three languages, the login
// storage card by what the store said, and the grid's tile width.

#include "ui/help/device_info_rules.h"

#include "frame/l10n/l10n.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

namespace torvel {
namespace device_info_rules_test {
namespace {

const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
const AppLocalizations &fr = appLocalizationsFor(AppLanguage::fr);
const AppLocalizations &ar = appLocalizationsFor(AppLanguage::ar);

QString ltr(const QString &text) { return isolateLtr(text); }

DeviceProfile androidProfile(QString maker, QString model)
{
    return DeviceProfile::make(DevicePlatform::android, false, false, 0, false, 30, std::move(model), std::move(maker),
                               0, 0, 0, 0, true);
}

TEST(DeviceInfoLabels, TheDesktopDefaultProfile)
{
    const DeviceProfile p = DeviceProfile::desktopDefault(DevicePlatform::linux_);
    const auto rows = deviceInfoRows(en, p, FormFactor::desktop, std::nullopt);
    ASSERT_EQ(rows.size(), 8u);
    QStringList values;
    for (const DeviceInfoRow &row : rows)
        values << row.value;
    EXPECT_EQ(values, (QStringList{ltr("Linux"), "Linux", "Desktop", "Unknown", "Unknown", "Not available", "Available",
                                   "Unknown"}));
    QStringList labels;
    for (const DeviceInfoRow &row : rows)
        labels << row.label;
    EXPECT_EQ(labels, (QStringList{"Device", "System", "Type", "Display", "Memory", "Picture-in-picture", "File picker",
                                   "App version"}));
    EXPECT_EQ(rows[2].icon, QStringLiteral("desktop"));
    EXPECT_EQ(deviceInfoRows(en, p, FormFactor::tv, QStringLiteral("2.3.1+45"))[2].icon, QStringLiteral("television"));
    EXPECT_EQ(deviceInfoRows(en, p, FormFactor::tv, QStringLiteral("2.3.1+45"))[7].value, ltr("2.3.1+45"));
}

TEST(DeviceInfoLabels, DeviceNames)
{
    struct Case {
        QString maker, model, expected;
    };
    const Case cases[] = {
        {"Samsung", "SM-T510", "Samsung SM-T510"},
        {"Google", "google Pixel 7", "google Pixel 7"},
        {" ", "", "Unknown"},
        {"LENOVO", "", "LENOVO"},
        {"", "ThinkPad", "ThinkPad"},
        {"Dell", "Dell XPS 13", "Dell XPS 13"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(deviceNameLabel(en, androidProfile(c.maker, c.model)), c.expected) << c.model.toStdString();
    // A filler that the detector reads as empty.
    EXPECT_EQ(deviceNameLabel(fr, androidProfile(cleanFirmwareText("To Be Filled By O.E.M."),
                                                 cleanFirmwareText("System Product Name"))),
              QStringLiteral("Inconnu"));
}

TEST(DeviceInfoLabels, Systems)
{
    DeviceProfile onLinux = DeviceProfile::desktopDefault(DevicePlatform::linux_);
    EXPECT_EQ(systemLabel(en, onLinux), QStringLiteral("Linux"));
    onLinux.systemName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(systemLabel(ar, onLinux), ltr("Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(systemLabel(en, DeviceProfile::desktopDefault(DevicePlatform::windows)), QStringLiteral("Windows"));
    DeviceProfile android = androidProfile("a", "b");
    EXPECT_EQ(systemLabel(en, android), QStringLiteral("Android (") + ltr("API 30") + u')');
    android.androidApiLevel = 0;
    EXPECT_EQ(systemLabel(en, android), QStringLiteral("Android"));
}

TEST(DeviceInfoLabels, DisplaysAndTheUltraHdBadge)
{
    auto withDisplay = [](int w, int h, int mw, int mh) {
        return DeviceProfile::make(DevicePlatform::linux_, false, false, 0, false, 0, "m", "", w, h, mw, mh, false);
    };
    const DeviceProfile upTo = withDisplay(1920, 1080, 3840, 2160);
    EXPECT_EQ(displayLabel(en, upTo), ltr("1920 \u00D7 1080") + " (up to " + ltr("3840 \u00D7 2160") + ")");
    EXPECT_EQ(displayLabel(fr, upTo), ltr("1920 \u00D7 1080") + " (jusqu’à " + ltr("3840 \u00D7 2160") + ")");
    EXPECT_TRUE(displayLabel(ar, upTo).startsWith(ltr("1920 \u00D7 1080")));
    EXPECT_TRUE(hasUltraHdPanel(upTo));
    EXPECT_EQ(deviceInfoRows(en, upTo, FormFactor::desktop, std::nullopt)[3].badge, QStringLiteral("4K panel"));
    EXPECT_TRUE(hasUltraHdPanel(withDisplay(1080, 1920, 2160, 3840)));
    EXPECT_FALSE(hasUltraHdPanel(withDisplay(1920, 1080, 2560, 1440)));
    EXPECT_EQ(displayLabel(en, withDisplay(2560, 1440, 2560, 1440)), ltr("2560 \u00D7 1440"));
    EXPECT_EQ(deviceInfoRows(en, withDisplay(2560, 1440, 2560, 1440), FormFactor::desktop, std::nullopt)[3].badge,
              QString());
    EXPECT_EQ(displayLabel(en, withDisplay(0, 1080, 3840, 2160)), QStringLiteral("Unknown"));
}

TEST(DeviceInfoLabels, Memory)
{
    struct Case {
        qint64 bytes;
        bool low;
        QString en, fr;
    };
    const Case cases[] = {
        {3758096384LL, false, ltr("4") + " GB", ltr("4") + " Go"},
        {400LL * 1000 * 1000, false, ltr("1") + " GB", ltr("1") + " Go"},
        {16663539712LL, false, ltr("16") + " GB", ltr("16") + " Go"},
        {1610612736LL, true, ltr("2") + " GB, low-memory device", ltr("2") + " Go, appareil à mémoire limitée"},
        {0, true, "Low-memory device", "Appareil à mémoire limitée"},
        {0, false, "Unknown", "Inconnu"},
    };
    for (const Case &c : cases) {
        const DeviceProfile p =
            DeviceProfile::make(DevicePlatform::android, false, false, c.bytes, c.low, 30, "m", "", 0, 0, 0, 0, false);
        EXPECT_EQ(memoryLabel(en, p), c.en) << c.bytes;
        EXPECT_EQ(memoryLabel(fr, p), c.fr) << c.bytes;
        EXPECT_FALSE(memoryLabel(ar, p).isEmpty());
    }
    const DeviceProfile four =
        DeviceProfile::make(DevicePlatform::linux_, false, false, 3758096384LL, false, 0, "m", "", 0, 0, 0, 0, false);
    EXPECT_TRUE(memoryLabel(ar, four).startsWith(ltr("4"))) << "the number isolated in Arabic";
}

TEST(DeviceInfoLoginCard, EachInputGivesItsCard)
{
    const LoginStorageCardView unchecked = loginStorageCard(en, std::nullopt, DevicePlatform::linux_);
    EXPECT_EQ(unchecked.kind, LoginCardKind::unchecked);
    EXPECT_EQ(unchecked.status, QStringLiteral("Storage could not be checked"));
    EXPECT_EQ(unchecked.icon, QStringLiteral("warning"));
    EXPECT_EQ(unchecked.pill, QString());

    const LoginStorageCardView fallback = loginStorageCard(en, true, DevicePlatform::linux_);
    EXPECT_EQ(fallback.status, QStringLiteral("Obfuscated, not encrypted"));
    EXPECT_EQ(fallback.pill, QStringLiteral("Fallback in use"));
    EXPECT_EQ(fallback.gradientFrom, QStringLiteral("#FF5A5F"));
    EXPECT_EQ(fallback.gradientTo, QStringLiteral("#8B5CFF"));

    const LoginStorageCardView onLinux = loginStorageCard(en, false, DevicePlatform::linux_);
    EXPECT_EQ(onLinux.status, QStringLiteral("Protected by the system"));
    EXPECT_EQ(
        onLinux.explanation,
        QStringLiteral("Passwords are kept in your desktop's keyring (Secret Service), not in the app's database."));
    EXPECT_EQ(onLinux.icon, QStringLiteral("verifiedUser"));
    EXPECT_EQ(onLinux.iconColor, QStringLiteral("#19C79A"));
    EXPECT_EQ(onLinux.gradientTo, QStringLiteral("#3D6BFF"));
    EXPECT_EQ(loginStorageCard(en, false, DevicePlatform::android).explanation,
              QStringLiteral("Passwords are kept in Android's secure storage (Keystore), not in the app's database."));
    EXPECT_EQ(
        loginStorageCard(en, false, DevicePlatform::windows).explanation,
        QStringLiteral("Passwords are protected by Windows Data Protection (DPAPI), not kept in the app's database."));
    EXPECT_EQ(loginStorageCard(fr, false, DevicePlatform::linux_).status, QStringLiteral("Protégés par le système"));
}

TEST(DeviceInfoGrid, TwoTilesARowFrom840)
{
    EXPECT_EQ(deviceTileWidth(839), 839);
    EXPECT_EQ(deviceTileWidth(840), (840 - 16) / 2.0);
    EXPECT_EQ(deviceTileWidth(1120), (1120 - 16) / 2.0);
    EXPECT_EQ(deviceTileWidth(-5), 0);
}

} // namespace
} // namespace device_info_rules_test
} // namespace torvel
