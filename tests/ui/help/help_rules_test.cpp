// The About page's rules: the version, platform and device-type texts in the
// three languages, and the columns on each side of 760. The help page's
// columns on each side of 840, and how a copy or share of the diagnostics
// tells its outcome.

#include "frame/l10n/app_localizations.h"
#include "frame/provider_container.h"
#include "frame/state_error.h"
#include "ui/help/help_page.h"
#include "ui/help/help_rules.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/text_actions.h"

#include "support/run_task.h"

#include <QStringList>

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

// help page
namespace torvel::help_page_rules {

TEST(HelpPageRules, TwoColumnsOfFiveAndSixPartsFrom840)
{
    struct Case {
        qreal width;
        HelpColumns columns;
    };
    const Case cases[] = {
        {839, {false, 839, 839}},
        {840, {true, (840 - 24) * 5.0 / 11, (840 - 24) * 6.0 / 11}},
        {1120, {true, 1096 * 5.0 / 11, 1096 * 6.0 / 11}},
        {0, {false, 0, 0}},
        {-5, {false, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(helpColumns(c.width), c.columns);
    }
    const HelpColumns at840 = helpColumns(840);
    EXPECT_DOUBLE_EQ(at840.startWidth + helpColumnGap + at840.endWidth, 840);
}

// A copy or share stand-in that succeeds or fails and records what it got.
struct RecordedTextAction {
    bool fails = false;
    std::shared_ptr<QStringList> got = std::make_shared<QStringList>();

    TextAction action() const
    {
        return [fails = fails, got = got](QString text) -> QCoro::Task<void> {
            got->append(text);
            if (fails)
                throw TextActionUnavailable("not here");
            co_return;
        };
    }
};

TEST(HelpPageRules, TheActionTellsItsOutcomeOnlyWhereThereIsASnackbar)
{
    struct Case {
        const char *name;
        bool fails;
        bool confirm;
        bool host;
        const char *shown; // none: nothing shown
    };
    const Case cases[] = {
        {"a confirmed copy", false, true, true, "Diagnostics copied"},
        {"a share", false, false, true, nullptr},
        {"a failed copy", true, true, true, "That did not work. Please try again."},
        {"a failed share", true, false, true, "That did not work. Please try again."},
        {"a copy without a host", false, true, false, nullptr},
        {"a failure without a host", true, true, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto snackbar = std::make_shared<SnackbarService>();
        std::vector<ProviderOverride> overrides;
        if (c.host)
            overrides.push_back(snackbarServiceProvider().overrideWithValue(snackbar));
        else
            overrides.push_back(snackbarServiceProvider().overrideWith(
                [](ProviderRef &) -> std::shared_ptr<SnackbarService> { throw StateError("no snackbar here"); }));
        ProviderContainer container(std::move(overrides));
        RecordedTextAction fake{c.fails};
        EXPECT_NO_THROW(test::runTask(runDiagnosticsAction(container, helpRulesEnglish(), fake.action(),
                                                           QStringLiteral("report\ntext\n"), c.confirm)));
        EXPECT_EQ(*fake.got, QStringList{QStringLiteral("report\ntext\n")}) << "exactly the text, once";
        EXPECT_EQ(snackbar->message(), c.shown ? QString::fromUtf8(c.shown) : QString());
    }
}

TEST(HelpPageRules, TheLanguageIsTheOneOfThePressEvenWhenTheActionIsMissing)
{
    auto snackbar = std::make_shared<SnackbarService>();
    ProviderContainer container({snackbarServiceProvider().overrideWithValue(snackbar)});
    test::runTask(
        runDiagnosticsAction(container, appLocalizationsFor(AppLanguage::fr), TextAction(), QStringLiteral("x"), true));
    EXPECT_EQ(snackbar->message(), QStringLiteral("Cela n’a pas fonctionné. Veuillez réessayer."));
}

TEST(HelpPageRules, SharingIsNotAvailableOnThisSystem)
{
    ProviderContainer container;
    const std::shared_ptr<TextAction> share = container.read(shareTextActionProvider());
    ASSERT_TRUE(share && *share);
    EXPECT_THROW(test::runTask((*share)(QStringLiteral("text"))), TextActionUnavailable);
}

} // namespace torvel::help_page_rules
