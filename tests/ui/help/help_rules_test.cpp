// The About page's rules: the version, platform and device-type texts in the
// three languages, and the columns on each side of 760. The help page's
// columns on each side of 840, and how a copy or share of the diagnostics
// tells its outcome. The contact card's: the support links of the build
// settings, the channel names, the address under a code and the tiles by
// width.

#include "frame/l10n/app_localizations.h"
#include "frame/log.h"
#include "frame/provider_container.h"
#include "frame/state_error.h"
#include "support/enum_table_checks.h"
#include "ui/help/help_page.h"
#include "ui/help/help_rules.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/text_actions.h"

#include "support/run_task.h"

#include <QStringList>

#include <limits>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Checks the texts and widths shown by the About page, contact card and help page, mostly with
// tables of inputs and expected results. The functions take their localizations as an argument, so
// a test can go through the languages with no state to restore. The tests of the diagnostics
// action build a ProviderContainer with its snackbar provider replaced, run the coroutine to its
// end, then read what the fake action and the snackbar received.
const AppLocalizations &helpRulesEnglish() { return appLocalizationsFor(AppLanguage::en); }

TEST(HelpRules, TheVersionTextIsTheLabelOrUnknownWithoutPackageInformation)
{
    struct Case {
        std::optional<PackageInfo> package;
        QString en;
        QString fr;
        QString ar;
    };
    // A build number follows the version after a plus sign: 1.0.0 with 45 gives 1.0.0+45, and an
    // empty build adds nothing. The version alone decides whether the text is known, so the last
    // row gives the fallback although it has a build.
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
    // 99 matches no row above. An enum can hold such a value after a cast, and there must still be
    // a text to show.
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
    // The gap comes off first, 760 - 24 = 736, and the rest is shared 5 to 4, about 408.9 and
    // 327.1. When stacked, as at 759, both get the full width and the gap is ignored.
    EXPECT_EQ(aboutColumns(760, 24), (AboutColumns{true, 736.0 * 5 / 9, 736.0 * 4 / 9}));
    EXPECT_EQ(aboutColumns(1260, 0), (AboutColumns{true, 700, 560}));
    EXPECT_EQ(aboutColumns(-5, 24), (AboutColumns{false, 0, 0}));
}

// contact card

TEST(ContactCardRules, TilesShareTheWidthAndCodesStopAt168)
{
    struct Case {
        qreal width;
        int count;
        // Columns, tile width and code size. The code is the tile less 32, held between 0 and 168:
        // a tile of 150 gives 118, one of 20 gives 0.
        ContactTileLayout layout;
    };
    // Tiles stand 16 apart and share a row only while each gets 200: 416 gives (416 - 16) / 2 =
    // 200, but 415 would give 199.5 and stays at one column. The count caps the columns, though
    // zero links still give one. An infinite or undefined width falls back to a single tile of
    // 200.
    const Case cases[] = {
        {500, 3, {2, 242, 168}}, // the third tile on a second row
        {300, 3, {1, 300, 168}},
        {150, 3, {1, 150, 118}},
        {std::numeric_limits<qreal>::infinity(), 3, {1, 200, 168}},
        {std::numeric_limits<qreal>::quiet_NaN(), 3, {1, 200, 168}},
        {415, 3, {1, 415, 168}},
        {416, 3, {2, 200, 168}},
        {1000, 3, {3, (1000.0 - 32) / 3, 168}},
        {1000, 2, {2, 492, 168}},
        {1000, 0, {1, 1000, 168}},
        {20, 3, {1, 20, 0}},
        {-10, 3, {1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.count << " links");
        EXPECT_EQ(contactTileLayout(c.width, c.count), c.layout);
    }
}

TEST(ContactCardRules, TheAddressUnderACodeLosesItsSchemeAndTrailingSlashes)
{
    // The scheme is matched in any letter case and taken off once, so the row with two keeps the
    // inner one. Slashes at the end go as well. When nothing would be left the input comes back
    // unchanged, so the line under the code is not blank. Other schemes stay.
    const std::pair<const char *, const char *> cases[] = {
        {"https://a.example/help//", "a.example/help"},
        {"HTTP://x", "x"},
        {"mailto:help@example.com", "help@example.com"},
        {"MailTo:help@example.com", "help@example.com"},
        {"https://", "https://"},
        {"mailto:", "mailto:"},
        {"https://http://x/", "http://x"},
        {"https://wa.me/15550100", "wa.me/15550100"},
        {"a.example/", "a.example"},
        {"ftp://a.example", "ftp://a.example"},
    };
    for (const auto &[address, shown] : cases)
        EXPECT_EQ(supportAddressLabel(QString::fromUtf8(address)), QString::fromUtf8(shown)) << address;
}

TEST(ContactCardRules, TheChannelsAreNamedInEachLanguageAndWhatsAppAlike)
{
    test::expectCompleteEnumTable(SupportChannel::email, "SupportChannel");
    struct Case {
        SupportChannel channel;
        const char *fr;
        const char *en;
        const char *ar;
    };
    // The texts run French, English, Arabic here, not English first as in the version table, so
    // mind the order when adding a row.
    const Case cases[] = {
        {SupportChannel::website, "Site web", "Website", "الموقع الإلكتروني"},
        {SupportChannel::whatsapp, "WhatsApp", "WhatsApp", "WhatsApp"},
        {SupportChannel::email, "E-mail", "Email", "البريد الإلكتروني"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(supportChannelLabel(appLocalizationsFor(AppLanguage::fr), c.channel), QString::fromUtf8(c.fr));
        EXPECT_EQ(supportChannelLabel(appLocalizationsFor(AppLanguage::en), c.channel), QString::fromUtf8(c.en));
        EXPECT_EQ(supportChannelLabel(appLocalizationsFor(AppLanguage::ar), c.channel), QString::fromUtf8(c.ar));
    }
}

TEST(ContactCardRules, TheBuildSettingsGiveTheValidLinksInOrderAndLogTheOthers)
{
    const QString site = QStringLiteral("https://help.example.com/support/");
    const QString chat = QStringLiteral("https://wa.me/15550100");
    const QString email = QStringLiteral("help@example.com");
    const SupportLink siteLink{QStringLiteral("Support website"), site, SupportChannel::website};
    const SupportLink chatLink{QStringLiteral("Support chat on WhatsApp"), chat, SupportChannel::whatsapp};
    // The setting is a bare address and the link adds mailto:, whereas the web links keep their
    // text as set.
    const SupportLink emailLink{QStringLiteral("Support e-mail"), QStringLiteral("mailto:help@example.com"),
                                SupportChannel::email};
    struct Case {
        const char *name;
        QString site;
        QString chat;
        QString email;
        SupportLinks links;
        const char *logged; // the start of the one line logged, or none
    };
    // Each setting is judged on its own: a refused one loses its link and logs one line, while the
    // others keep their order. Blanks around a value are trimmed first, so a value of blanks alone
    // counts as not set, which is allowed and logs nothing.
    const Case cases[] = {
        {"all valid", site, chat, email, {siteLink, chatLink, emailLink}, nullptr},
        {"all valid, blanks around",
         QStringLiteral("  ") + site,
         chat + QStringLiteral("\n"),
         QStringLiteral(" ") + email,
         {siteLink, chatLink, emailLink},
         nullptr},
        {"all empty", QString(), QString(), QString(), {}, nullptr},
        {"only blanks", QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral(" "), {}, nullptr},
        {"an http site",
         QStringLiteral("http://help.example.com/"),
         chat,
         email,
         {chatLink, emailLink},
         "contact card: the support website"},
        {"a site without a host",
         QStringLiteral("https:///help"),
         chat,
         email,
         {chatLink, emailLink},
         "contact card: the support website"},
        {"a site with a login",
         QStringLiteral("https://user:pw@help.example.com/"),
         chat,
         email,
         {chatLink, emailLink},
         "contact card: the support website"},
        {"a chat link with spaces",
         site,
         QStringLiteral("https://wa.me/1 555 0100"),
         email,
         {siteLink, emailLink},
         "contact card: the support chat link"},
        {"a chat link that is no address",
         site,
         QStringLiteral("+1 555 0100"),
         email,
         {siteLink, emailLink},
         "contact card: the support chat link"},
        {"an address without @",
         site,
         chat,
         QStringLiteral("help.example.com"),
         {siteLink, chatLink},
         "contact card: the support e-mail"},
        {"an address with two @",
         site,
         chat,
         QStringLiteral("help@desk@example.com"),
         {siteLink, chatLink},
         "contact card: the support e-mail"},
        {"an address with a header",
         site,
         chat,
         QStringLiteral("help@example.com?subject=hi"),
         {siteLink, chatLink},
         "contact card: the support e-mail"},
        {"an address with a space",
         site,
         chat,
         QStringLiteral("help desk@example.com"),
         {siteLink, chatLink},
         "contact card: the support e-mail"},
        {"an address without a domain",
         site,
         chat,
         QStringLiteral("help@"),
         {siteLink, chatLink},
         "contact card: the support e-mail"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // It must exist before the call to catch its lines, and is made anew so that one row's
        // line is not counted in the next.
        ScopedLogCapture log;
        EXPECT_EQ(supportLinksFrom(c.site, c.chat, c.email), c.links);
        const QStringList lines = log.lines();
        if (c.logged) {
            // An assert because lines[0] is read next, which is invalid on an empty list. Its
            // failure ends the test, later rows included.
            ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
            EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8(c.logged))) << lines[0].toStdString();
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        }
    }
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
    // The 24 gap comes off before the split into 11 parts: 840 leaves 816, about 370.9 for five
    // parts and 445.1 for six. Below 840 both columns take the full width, and a negative width
    // counts as zero.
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
    // The widths and the gap must fill the page exactly. The rows above write the gap as 24, so
    // changing the constant means changing them too.
    EXPECT_DOUBLE_EQ(at840.startWidth + helpColumnGap + at840.endWidth, 840);
}

// A copy or share stand-in that succeeds or fails and records what it got.
struct RecordedTextAction {
    bool fails = false;
    std::shared_ptr<QStringList> got = std::make_shared<QStringList>();

    TextAction action() const
    {
        // Copies are captured instead of this, so the action can outlive the recorder. They live
        // in the lambda object, not in the coroutine's frame, so the action must exist until its
        // task ends.
        return [fails = fails, got = got](QString text) -> QCoro::Task<void> {
            got->append(text);
            if (fails)
                throw TextActionUnavailable("not here");
            // This makes the lambda a coroutine, so the exception above is kept in the task and
            // appears where it is awaited, not at the call.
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
        // Without a host, reading the provider throws instead of giving a null service, and the
        // action must still end without an exception.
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
        // The service is made for every row but reaches the container only with a host. Without
        // one this is empty in any case, and the check for exceptions carries the row.
        EXPECT_EQ(snackbar->message(), c.shown ? QString::fromUtf8(c.shown) : QString());
    }
}

TEST(HelpPageRules, TheLanguageIsTheOneOfThePressEvenWhenTheActionIsMissing)
{
    auto snackbar = std::make_shared<SnackbarService>();
    ProviderContainer container({snackbarServiceProvider().overrideWithValue(snackbar)});
    // An empty TextAction cannot be called, so it counts as a failed one: the failure text appears
    // although confirm is true. Its language comes from the localizations passed in.
    test::runTask(
        runDiagnosticsAction(container, appLocalizationsFor(AppLanguage::fr), TextAction(), QStringLiteral("x"), true));
    EXPECT_EQ(snackbar->message(), QStringLiteral("Cela n’a pas fonctionné. Veuillez réessayer."));
}

TEST(HelpPageRules, SharingIsNotAvailableOnThisSystem)
{
    ProviderContainer container;
    const std::shared_ptr<TextAction> share = container.read(shareTextActionProvider());
    // The pointer and the function it holds are both checked before the call below. An action is
    // provided even where sharing is impossible, and it says so by throwing.
    ASSERT_TRUE(share && *share);
    EXPECT_THROW(test::runTask((*share)(QStringLiteral("text"))), TextActionUnavailable);
    EXPECT_FALSE(*container.read(shareSheetAvailableProvider())) << "so no Share button is shown";
}

} // namespace torvel::help_page_rules
