// The About page's rules: the version, platform and device-type texts in the
// three languages, and the columns on each side of 760.

#include "frame/l10n/app_localizations.h"
#include "ui/help/help_rules.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

const AppLocalizations &helpRulesEnglish() { return appLocalizationsFor(AppLanguage::en); }

TEST(HelpRules, TheVersionTextIsTheLabelOrUnknownWithoutPackageInformation)
{
    struct Case {
        std::optional<PackageInfo> package;
        QString en;
        QString fr;
        QString ar;
    };
    const Case cases[] = {
        {PackageInfo{QStringLiteral("1.0.0"), QString()}, QStringLiteral("1.0.0"), QStringLiteral("1.0.0"),
         QStringLiteral("1.0.0")},
        {PackageInfo{QStringLiteral("1.0.0"), QStringLiteral("45")}, QStringLiteral("1.0.0+45"),
         QStringLiteral("1.0.0+45"), QStringLiteral("1.0.0+45")},
        {std::nullopt, QStringLiteral("Unknown"), QStringLiteral("Inconnu"), QStringLiteral("غير معروف")},
        {PackageInfo{QString(), QStringLiteral("45")}, QStringLiteral("Unknown"), QStringLiteral("Inconnu"),
         QStringLiteral("غير معروف")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.en.toStdString());
        EXPECT_EQ(aboutVersionText(helpRulesEnglish(), c.package), c.en);
        EXPECT_EQ(aboutVersionText(appLocalizationsFor(AppLanguage::fr), c.package), c.fr);
        EXPECT_EQ(aboutVersionText(appLocalizationsFor(AppLanguage::ar), c.package), c.ar);
    }
}

TEST(HelpRules, EveryPlatformAndFormFactorHasItsText)
{
    const std::pair<DevicePlatform, QString> platforms[] = {
        {DevicePlatform::linux_, QStringLiteral("Linux")},
        {DevicePlatform::android, QStringLiteral("Android")},
        {DevicePlatform::windows, QStringLiteral("Windows")},
    };
    for (const auto &[platform, text] : platforms)
        EXPECT_EQ(aboutPlatformText(helpRulesEnglish(), platform), text);
    EXPECT_EQ(aboutPlatformText(helpRulesEnglish(), static_cast<DevicePlatform>(99)), QStringLiteral("Other"));

    const std::pair<FormFactor, QString> formFactors[] = {
        {FormFactor::tv, QStringLiteral("TV")},
        {FormFactor::phone, QStringLiteral("Phone or tablet")},
        {FormFactor::desktop, QStringLiteral("Desktop")},
    };
    for (const auto &[formFactor, text] : formFactors)
        EXPECT_EQ(aboutDeviceTypeText(helpRulesEnglish(), formFactor), text);
    EXPECT_EQ(aboutDeviceTypeText(appLocalizationsFor(AppLanguage::fr), FormFactor::phone),
              QStringLiteral("Téléphone ou tablette"));
}

TEST(HelpRules, TheColumnsStandSideBySideFrom760)
{
    EXPECT_EQ(aboutColumns(759, 24), (AboutColumns{false, 759, 759}));
    EXPECT_EQ(aboutColumns(760, 24), (AboutColumns{true, 736.0 * 5 / 9, 736.0 * 4 / 9}));
    EXPECT_EQ(aboutColumns(1260, 0), (AboutColumns{true, 700, 560}));
    EXPECT_EQ(aboutColumns(-5, 24), (AboutColumns{false, 0, 0}));
}

} // namespace
} // namespace torvel
