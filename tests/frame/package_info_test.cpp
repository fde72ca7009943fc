// The package information and the version label over it: what the build
// gives, the label's form, and how both follow a reading that settles late.

#include "frame/package_info.h"
#include "frame/provider_container.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(PackageInfo, TheLabelIsTheVersionThenPlusAndTheBuildNumberWhenThereIsOne)
{
    struct Case {
        PackageInfo info;
        QString label;
    };
    const Case cases[] = {
        {{QStringLiteral("1.0.0"), QString()}, QStringLiteral("1.0.0")},
        {{QStringLiteral("1.0.0"), QStringLiteral("45")}, QStringLiteral("1.0.0+45")},
        {{QStringLiteral("2.3.1"), QStringLiteral("0")}, QStringLiteral("2.3.1+0")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(versionLabelOf(c.info), c.label) << c.label.toStdString();
}

TEST(PackageInfo, TheBuildGivesTheProjectVersionAndADigitsOnlyOrEmptyBuildNumber)
{
    const std::optional<PackageInfo> built = builtPackageInfo();
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->version.split(QLatin1Char('.')).size(), 3) << built->version.toStdString();
    for (const QChar c : built->buildNumber)
        EXPECT_TRUE(c >= QLatin1Char('0') && c <= QLatin1Char('9')) << built->buildNumber.toStdString();

    ProviderContainer container;
    const auto feed = container.read(packageInfoProvider());
    EXPECT_TRUE(feed->settled());
    EXPECT_EQ(feed->latest(), built);
    EXPECT_EQ(container.read(appVersionLabelProvider())->latest(), versionLabelOf(*built));
}

TEST(PackageInfo, TheLabelIsPendingUntilTheReadingSettlesThenFollowsIt)
{
    const auto pending = std::make_shared<PackageInfoFeed>();
    ProviderContainer container({packageInfoProvider().overrideWithValue(pending)});
    const auto label = container.read(appVersionLabelProvider());
    QSignalSpy changes(label.get(), &AppVersionLabel::changed);
    EXPECT_FALSE(label->latest().has_value());

    pending->settle(PackageInfo{QStringLiteral("1.0.0"), QStringLiteral("45")});
    EXPECT_EQ(label->latest(), QStringLiteral("1.0.0+45"));
    EXPECT_EQ(changes.count(), 1);

    // A reading settles once.
    pending->settle(std::nullopt);
    EXPECT_EQ(label->latest(), QStringLiteral("1.0.0+45"));
    EXPECT_EQ(changes.count(), 1);
}

TEST(PackageInfo, AFailedReadingGivesTheLabelUnknown)
{
    const auto failing = std::make_shared<PackageInfoFeed>();
    ProviderContainer container({packageInfoProvider().overrideWithValue(failing)});
    const auto label = container.read(appVersionLabelProvider());
    failing->settle(std::nullopt);
    EXPECT_TRUE(failing->settled());
    EXPECT_EQ(label->latest(), QStringLiteral("unknown"));
}

} // namespace
} // namespace torvel
