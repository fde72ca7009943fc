// The About page, the release notes page and the update page in the
// application's real window: initial focus and the way up to Back, each
// tile's location and the way back to it, "Check for updates" without
// update checking, package information that arrives late, the two columns
// on each side of 760 and their mirroring, the cards of the release notes,
// and both forms of the update page with their way out. Screenshots in
// English, French and Arabic, and on a television.

#include "frame/l10n/l10n.h"
#include "frame/package_info.h"
#include "ui/kit/dialog_service.h"
#include "ui/routes/app_router.h"
#include "ui/shell/shell_services.h"

#include "support/key_script.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"
#include "ui/update/support/fake_update_controller.h"
#include "ui/update/update_texts.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace help_pages_window_tests {

using namespace torvel;
using test::FakeUpdateController;
using test::KeyScript;
using test::must;
using test::shown;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// One language of a test loop. The mirrored flag is an expectation, not an input: inLanguage gets
// the code alone, and the tests then compare the flag with what the window reports.
struct PageLanguage {
    const char *code;
    bool mirrored;
};
// A language added here runs through every loop over this table and gets its own screenshots, as
// the code goes into their names. Arabic is the row that exercises the right-to-left branches.
const PageLanguage kHelpLanguages[] = {{"en", false}, {"fr", false}, {"ar", true}};

// Takes the feed by shared pointer, so a caller that keeps its own copy can still settle the feed
// after the window has been built with it.
ProviderOverride packageOf(std::shared_ptr<PackageInfoFeed> feed)
{
    return packageInfoProvider().overrideWithValue(std::move(feed));
}

// A feed that has its value from the start. The pages show these two parts joined by a plus sign,
// as 1.0.0+45.
std::shared_ptr<PackageInfoFeed> build45()
{
    return std::make_shared<PackageInfoFeed>(PackageInfo{QStringLiteral("1.0.0"), QStringLiteral("45")});
}

// Makes a new probe on each call, so repeated calls look at the window as it is at that moment.
QString focusOf(UiHarness &ui) { return UiProbe(ui.window()).focusKey(); }

// Polls instead of comparing once, because focus may arrive some event loop turns after the key or
// the navigation. It returns false when the wait ends without a match, and callers then print
// focusOf to show where the focus was instead.
bool focusReaches(UiHarness &ui, const QString &key)
{
    return test::waitUntil([&] { return focusOf(ui) == key; });
}

// Settles the window after the key, so the caller can read the result straight away. Results that
// take longer, such as a change of location, are still waited for by the tests.
void sendKey(UiHarness &ui, const char *key)
{
    KeyScript(ui.window()).send(QString::fromLatin1(key));
    ui.settle();
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves this helper but not the
// calling test, which goes on to its next check.
void clickOn(UiHarness &ui, const char *key)
{
    // The probe is a named local because item is bound by reference and is used until the click is
    // sent.
    const UiProbe probe(ui.window());
    const test::ProbedItem &item = must(probe, key);
    ASSERT_TRUE(item.visible) << key;
    QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, item.rect.center().toPoint());
    ui.settle();
}

// The page's body is 760 wide in a window of 792 (16 on each side).
void resizeAbout(UiHarness &ui, int bodyWidth)
{
    // A body of 759 gives a window of 791, and 760 gives 792. The height is the same for both, so
    // the two layouts differ by width alone.
    ui.window()->resize(bodyWidth + 32, 900);
    ui.settle();
    ui.settle();
}

// An item without text reads as an empty string, so a comparison with real text fails as an
// ordinary check. The result is a QString of its own and outlives the temporary probe.
QString textOf(UiHarness &ui, const char *key) { return must(UiProbe(ui.window()), key).text.value_or(QString()); }

TEST(AboutPage, TheLicencesTileIsFocusedAndUpReachesBack)
{
    // Each pass builds a new window, so the focus reached in the first form factor cannot carry
    // over into the second.
    for (const FormFactor formFactor : {FormFactor::desktop, FormFactor::tv}) {
        SCOPED_TRACE(int(formFactor));
        UiHarness ui({.formFactor = formFactor, .location = QStringLiteral("/about")});
        ASSERT_TRUE(focusReaches(ui, QStringLiteral("about-licenses"))) << focusOf(ui).toStdString();
        sendKey(ui, "Up");
        EXPECT_TRUE(focusReaches(ui, QStringLiteral("about-back"))) << focusOf(ui).toStdString();
        // The platform reads the same in both passes; the form factor changes the device type
        // alone.
        EXPECT_EQ(textOf(ui, "about-platform-value"), QStringLiteral("Linux"));
        EXPECT_EQ(textOf(ui, "about-device-type-value"),
                  formFactor == FormFactor::tv ? QStringLiteral("TV") : QStringLiteral("Desktop"));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join(u'\n').toStdString();
    }
}

TEST(AboutPage, EachTileOpensItsPageAndBackReturnsToTheTile)
{
    UiHarness ui({.location = QStringLiteral("/about")});
    ASSERT_TRUE(focusReaches(ui, QStringLiteral("about-licenses")));
    // The rows are in focus order from top to bottom, since the loop presses Down once to get from
    // one row to the next. A tile added to the page between two of these needs its row at the same
    // place.
    const struct {
        const char *tile;
        const char *location;
    } tiles[] = {
        {"about-licenses", "/about/licenses"},
        {"about-privacy", "/about/legal/privacy"},
        {"about-terms", "/about/legal/terms"},
        {"about-whats-new", "/about/whats-new"},
    };
    bool first = true;
    for (const auto &tile : tiles) {
        SCOPED_TRACE(tile.tile);
        // The first tile already has the focus when the page opens. The second pass presses Down
        // from about-licenses and must land on about-privacy.
        if (!first)
            sendKey(ui, "Down");
        first = false;
        ASSERT_TRUE(focusReaches(ui, QString::fromLatin1(tile.tile))) << focusOf(ui).toStdString();
        sendKey(ui, "Return");
        EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QLatin1String(tile.location); }))
            << ui.router().location().toStdString();
        sendKey(ui, "Back");
        EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QLatin1String("/about"); }));
        // This also sets up the next pass: its Down starts from the tile that Back returned to, so
        // a lost focus would make the next tile's check fail too.
        EXPECT_TRUE(focusReaches(ui, QString::fromLatin1(tile.tile))) << focusOf(ui).toStdString();
    }
}

// A build for a platform with an updater but without its settings.
TEST(AboutPage, CheckForUpdatesWithoutUpdateCheckingSaysTheVersionIsTheLatest)
{
    // The controller is built for a Windows profile, whatever system runs the test. With a Linux
    // profile the same click gives another message, which the update page tests below check.
    UiHarness ui({.location = QStringLiteral("/about"),
                  .overrides = {updateControllerProvider().overrideWithValue(
                      createUpdateController(DeviceProfile::desktopDefault(DevicePlatform::windows)))}});
    ASSERT_TRUE(focusReaches(ui, QStringLiteral("about-licenses")));
    clickOn(ui, "about-check-updates");
    SnackbarService *snackbar = test::servicesOf(ui)->snackbar();
    EXPECT_TRUE(test::waitUntil([&] { return snackbar->message() == QLatin1String("You have the latest version."); }))
        << snackbar->message().toStdString();
    // The answer comes as a snackbar on the spot, and the check does not navigate to the update
    // page.
    EXPECT_EQ(ui.router().location(), QStringLiteral("/about"));
}

TEST(AboutPage, PendingPackageInformationReadsUnknownThenUpdatesInPlace)
{
    // The feed starts without a value. The test keeps this pointer so that it can settle the very
    // feed the page is watching.
    auto pending = std::make_shared<PackageInfoFeed>();
    UiHarness ui({.location = QStringLiteral("/about"), .overrides = {packageOf(pending)}});
    ASSERT_TRUE(focusReaches(ui, QStringLiteral("about-licenses")));
    EXPECT_TRUE(textOf(ui, "about-header-version").contains(QStringLiteral("Unknown")));
    EXPECT_TRUE(textOf(ui, "about-version-value").contains(QStringLiteral("Unknown")));
    // Moves the focus off the tile that gets it on opening. If the page were built anew when the
    // information arrives, the focus would fall back to about-licenses and the last check would
    // notice.
    sendKey(ui, "Down");
    ASSERT_TRUE(focusReaches(ui, QStringLiteral("about-privacy")));

    pending->settle(PackageInfo{QStringLiteral("1.0.0"), QStringLiteral("45")});
    ui.settle();
    EXPECT_TRUE(textOf(ui, "about-header-version").contains(QStringLiteral("1.0.0+45")));
    EXPECT_TRUE(textOf(ui, "about-version-value").contains(QStringLiteral("1.0.0+45")));
    // Compared once and without polling, as the focus must not have moved at all.
    EXPECT_EQ(focusOf(ui), QStringLiteral("about-privacy")) << "the focus stays where it was";
}

TEST(AboutPage, TwoColumnsFrom760MirroredInArabicWithTheVersionKeptInOrder)
{
    for (const PageLanguage &language : kHelpLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(test::inLanguage(language.code,
                                      {.location = QStringLiteral("/about"), .overrides = {packageOf(build45())}}));
        ASSERT_TRUE(focusReaches(ui, QStringLiteral("about-licenses")));
        const QString lang = QString::fromLatin1(language.code);

        // Both widths are set on the same window, so the test also covers the change from one
        // column to two while the page is open.
        resizeAbout(ui, 759);
        {
            // The probe is made after the resize and lives in its own block, so the rectangles of
            // one width cannot be mixed up with those of the other.
            const UiProbe probe(ui.window());
            const QRectF start = must(probe, "about-start-column").rect;
            const QRectF links = must(probe, "about-links").rect;
            // Stacked means that the links begin at or below the end of the first column: with
            // that column ending at 500, a top of 500 or more passes.
            EXPECT_GE(links.top(), start.bottom()) << "stacked below 760";
            EXPECT_NEAR(links.width(), start.width(), 0.5);
        }
        test::saveScreenshot(ui.window(), QStringLiteral("about-759-") + lang);

        resizeAbout(ui, 760);
        {
            const UiProbe probe(ui.window());
            const QRectF start = must(probe, "about-start-column").rect;
            const QRectF links = must(probe, "about-links").rect;
            EXPECT_NEAR(start.top(), links.top(), 0.5) << "side by side from 760";
            // The start column takes five parts and the links four. Widths of 400 and 320 would
            // give 1.25, and the tolerance accepts about 1.24 to 1.26.
            EXPECT_NEAR(start.width() / links.width(), 5.0 / 4.0, 0.01);
            // The start column lies at the left in English and French and at the right in Arabic,
            // so the edges that must not overlap change sides.
            if (language.mirrored)
                EXPECT_LE(links.right(), start.left()) << "the wide column at the right";
            else
                EXPECT_GE(links.left(), start.right());
            EXPECT_EQ(must(probe, "about-licenses").mirrored, language.mirrored);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
        const QString version = textOf(ui, "about-version-value");
        // The version must carry the marks that isolateLtr adds, which keep its digits and plus
        // sign in left-to-right order inside Arabic text. The check uses contains because other
        // text may surround the version.
        EXPECT_TRUE(version.contains(isolateLtr(u"1.0.0+45"))) << version.toStdString();
        EXPECT_TRUE(textOf(ui, "about-licence").contains(QStringLiteral("GPL-3.0-or-later")));
        test::saveScreenshot(ui.window(), QStringLiteral("about-760-") + lang);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join(u'\n').toStdString();
    }
    // The television window is there for its screenshots; the column geometry is checked in the
    // loop above.
    UiHarness tv(
        {.formFactor = FormFactor::tv, .location = QStringLiteral("/about"), .overrides = {packageOf(build45())}});
    ASSERT_TRUE(focusReaches(tv, QStringLiteral("about-licenses")));
    test::saveScreenshot(tv.window(), QStringLiteral("about-760-en-tv"));
    resizeAbout(tv, 759);
    test::saveScreenshot(tv.window(), QStringLiteral("about-759-en-tv"));
}

TEST(WhatsNewPage, BackIsFocusedAndDownVisitsTheFourCardsInOrder)
{
    for (const PageLanguage &language : kHelpLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(test::inLanguage(language.code, {.location = QStringLiteral("/about/whats-new")}));
        ASSERT_TRUE(focusReaches(ui, QStringLiteral("whats-new-back"))) << focusOf(ui).toStdString();
        // The version in the heading is isolated in every language, not just in Arabic, so one
        // expectation serves the whole loop.
        EXPECT_TRUE(textOf(ui, "whats-new-heading").contains(isolateLtr(u"1.0")));
        test::saveScreenshot(ui.window(), QStringLiteral("whats-new-") + QLatin1String(language.code));
        {
            const UiProbe probe(ui.window());
            const QRectF card = must(probe, "whats-new-card-0").rect;
            EXPECT_LE(card.width(), 680.0);
            // The card is held to the side where reading starts, 32 from the window's edge. In a
            // window 1000 wide its left edge is at 32 in English, and its right edge at 968 in
            // Arabic.
            if (language.mirrored)
                EXPECT_NEAR(card.right(), ui.window()->width() - 32, 0.5) << "at the start side";
            else
                EXPECT_NEAR(card.left(), 32, 0.5) << "at the start side";
        }
        // Starts from Back, so the first Down must reach whats-new-card-0 and the fourth
        // whats-new-card-3.
        for (int i = 0; i < 4; ++i) {
            sendKey(ui, "Down");
            EXPECT_TRUE(focusReaches(ui, QStringLiteral("whats-new-card-%1").arg(i))) << focusOf(ui).toStdString();
        }
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join(u'\n').toStdString();
    }
    UiHarness tv({.formFactor = FormFactor::tv, .location = QStringLiteral("/about/whats-new")});
    ASSERT_TRUE(focusReaches(tv, QStringLiteral("whats-new-back")));
    test::saveScreenshot(tv.window(), QStringLiteral("whats-new-en-tv"));
}

TEST(UpdatePage, WithoutUpdateCheckingTheLatestVersionShowsWithBackFocused)
{
    for (const PageLanguage &language : kHelpLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(test::inLanguage(language.code, {.location = QStringLiteral("/update")}));
        ASSERT_TRUE(focusReaches(ui, QStringLiteral("update-back"))) << focusOf(ui).toStdString();
        // The page has two forms, and exactly one may show: the latest version message here, the
        // panel when there is an update to act on.
        EXPECT_TRUE(shown(UiProbe(ui.window()), "update-latest"));
        EXPECT_FALSE(shown(UiProbe(ui.window()), "update-page-panel"));
        test::saveScreenshot(ui.window(), QStringLiteral("update-latest-") + QLatin1String(language.code));
        // Comparing with a std::string compares the characters; two const char pointers would
        // compare addresses.
        if (language.code == std::string("en")) {
            EXPECT_EQ(textOf(ui, "update-latest-title"), QStringLiteral("Check for updates"));
        }
        // Return presses the focused Back. The window was opened directly at /update, so there is
        // no earlier page to return to and /home is the fallback.
        sendKey(ui, "Return");
        EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QLatin1String("/home"); }))
            << "Back goes home when nothing lies beneath: " << ui.router().location().toStdString();
    }
    UiHarness tv({.formFactor = FormFactor::tv, .location = QStringLiteral("/update")});
    ASSERT_TRUE(focusReaches(tv, QStringLiteral("update-back")));
    test::saveScreenshot(tv.window(), QStringLiteral("update-latest-en-tv"));
}

// This system has no updater: the update page and the about page's check
// both say where its updates come from, in each language.
TEST(UpdatePage, WithoutAnUpdaterTheUpdatePageAndTheCheckNameTheSystemsPackages)
{
    for (const PageLanguage &language : kHelpLanguages) {
        SCOPED_TRACE(language.code);
        const QString lang = QString::fromLatin1(language.code);
        // The result is dereferenced at once, so each code in kHelpLanguages must be one that
        // appLanguageFromCode knows.
        const AppLocalizations &l10n = appLocalizationsFor(*appLanguageFromCode(lang));
        const QString packages = updateText(l10n, UpdateText::systemPackages);
        // If both texts were equal in some language, the checks below could not tell the system
        // packages message from the latest version message.
        ASSERT_NE(packages, updateText(l10n, UpdateText::upToDate));
        UiHarness ui(test::inLanguage(
            language.code, {.location = QStringLiteral("/update"),
                            .overrides = {updateControllerProvider().overrideWithValue(
                                createUpdateController(DeviceProfile::desktopDefault(DevicePlatform::linux_)))}}));
        ASSERT_TRUE(focusReaches(ui, QStringLiteral("update-back"))) << focusOf(ui).toStdString();
        EXPECT_EQ(textOf(ui, "update-latest-message"), packages);
        EXPECT_EQ(must(UiProbe(ui.window()), "update-latest-message").mirrored, language.mirrored);
        test::saveScreenshot(ui.window(), QStringLiteral("update-packages-") + lang);

        // Goes on in the same window, so the about page's check uses the same overridden
        // controller as the update page.
        ui.router().go(QStringLiteral("/about"));
        ui.settle();
        ASSERT_TRUE(focusReaches(ui, QStringLiteral("about-licenses"))) << focusOf(ui).toStdString();
        clickOn(ui, "about-check-updates");
        SnackbarService *snackbar = test::servicesOf(ui)->snackbar();
        EXPECT_TRUE(test::waitUntil([&] { return snackbar->message() == packages; }))
            << snackbar->message().toStdString();
        test::saveScreenshot(ui.window(), QStringLiteral("about-check-packages-") + lang);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join(u'\n').toStdString();
    }
}

// A harness whose update controller requires release 130.
class RequiredUpdateWindow {
public:
    // The window opens at /home and the required release is shown afterwards. A test that then
    // finds /update has seen the application move there by itself.
    explicit RequiredUpdateWindow(const char *language, FormFactor formFactor = FormFactor::desktop)
        : ui_(test::inLanguage(language,
                               {.formFactor = formFactor,
                                .location = QStringLiteral("/home"),
                                .overrides = {updateControllerProvider().overrideWithValue(
                                                  std::static_pointer_cast<UpdateController>(controller)),
                                              appExitActionProvider().overrideWithValue(std::make_shared<AppExitAction>(
                                                  AppExitAction{[exits = exits]() -> QCoro::Task<void> {
                                                      // Stands in for the real exit with a count, so the
                                                      // process lives on and a test can check how often
                                                      // Exit ran. The lambda holds its own shared pointer
                                                      // to the counter.
                                                      ++*exits;
                                                      co_return;
                                                  }}))}}))
    {
        // Set before show, so the facts already match the window's form factor when the status
        // arrives.
        controller->facts.television = formFactor == FormFactor::tv;
        controller->show(test::releaseStatus(UpdatePhase::idle, true));
        ui_.settle();
    }
    // The controller and the counter must stay declared above ui_. Members are initialised in
    // declaration order, and the initialiser of ui_ uses both; in the other order it would read
    // pointers that are not yet constructed.
    std::shared_ptr<FakeUpdateController> controller = std::make_shared<FakeUpdateController>();
    std::shared_ptr<int> exits = std::make_shared<int>(0);
    UiHarness &ui() { return ui_; }
    DialogService *dialogs() { return test::servicesOf(ui_)->dialogs(); }

private:
    UiHarness ui_;
};

TEST(UpdatePage, ARequiredUpdateShowsThePageAndBackAsksBeforeClosing)
{
    RequiredUpdateWindow w("en");
    UiHarness &ui = w.ui();
    ASSERT_TRUE(test::waitUntil([&] { return ui.router().location() == QLatin1String("/update"); }))
        << ui.router().location().toStdString();
    ASSERT_TRUE(focusReaches(ui, QStringLiteral("update-action-install"))) << focusOf(ui).toStdString();
    EXPECT_TRUE(shown(UiProbe(ui.window()), "update-help"));
    EXPECT_TRUE(shown(UiProbe(ui.window()), "update-about"));

    // Both keys must ask the same question. Each pass ends with Stay and the focus back on the
    // install action, which is where the next one starts.
    for (const char *key : {"Escape", "Back"}) {
        SCOPED_TRACE(key);
        sendKey(ui, key);
        ASSERT_TRUE(test::waitUntil([&] { return w.dialogs()->isOpen(); }));
        ui.settlePopups();
        // Cancel has the focus when the dialog opens, so a hasty Return keeps the page instead of
        // closing the application.
        ASSERT_TRUE(focusReaches(ui, QStringLiteral("confirm-dialog-cancel")));
        sendKey(ui, "Return");
        ASSERT_TRUE(test::waitUntil([&] { return !w.dialogs()->isOpen(); }));
        ui.settlePopups();
        EXPECT_EQ(ui.router().location(), QStringLiteral("/update")) << "Stay keeps the page";
        EXPECT_TRUE(focusReaches(ui, QStringLiteral("update-action-install"))) << focusOf(ui).toStdString();
        EXPECT_EQ(*w.exits, 0);
    }

    // A back request that does not come as a key (the mouse's back button)
    // is taken by the page and asks the same question.
    EXPECT_TRUE(ui.router().maybePop());
    ASSERT_TRUE(test::waitUntil([&] { return w.dialogs()->isOpen(); }));
    // Answers through the service instead of a key, as this part is about how the question is
    // raised and not about the dialog's buttons.
    w.dialogs()->answer(false);
    ASSERT_TRUE(test::waitUntil([&] { return !w.dialogs()->isOpen(); }));
    ui.settlePopups();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/update"));
    EXPECT_EQ(*w.exits, 0);

    sendKey(ui, "Back");
    ASSERT_TRUE(test::waitUntil([&] { return w.dialogs()->isOpen(); }));
    ui.settlePopups();
    // Cancel has the focus first, so Right is needed to reach the confirming button before Return.
    sendKey(ui, "Right");
    ASSERT_TRUE(focusReaches(ui, QStringLiteral("confirm-dialog-confirm")));
    sendKey(ui, "Return");
    EXPECT_TRUE(test::waitUntil([&] { return *w.exits == 1; }));
    EXPECT_EQ(*w.exits, 1) << "Exit runs the exit action once";

    // An Exit answered after the page left runs nothing.
    ui.settlePopups();
    // The exit action above merely counted, so the update page is still open and can ask once
    // more.
    sendKey(ui, "Back");
    ASSERT_TRUE(test::waitUntil([&] { return w.dialogs()->isOpen(); }));
    // Leaves the page while its question is open, then answers yes. The count must stay at the 1
    // from the earlier Exit, and the location must stay at /about.
    ui.router().go(QStringLiteral("/about"));
    ui.settle();
    ASSERT_TRUE(w.dialogs()->isOpen()) << "the question outlives the page";
    w.dialogs()->answer(true);
    ui.settle();
    EXPECT_EQ(*w.exits, 1);
    EXPECT_EQ(ui.router().location(), QStringLiteral("/about"));
}

TEST(UpdatePage, HelpAndAboutOpenAndBackReturnsToTheUpdatePage)
{
    RequiredUpdateWindow w("en");
    UiHarness &ui = w.ui();
    ASSERT_TRUE(test::waitUntil([&] { return ui.router().location() == QLatin1String("/update"); }));
    const struct {
        const char *tile;
        const char *location;
    } tiles[] = {{"update-help", "/help"}, {"update-about", "/about"}};
    // Opens the tiles by mouse, so Back must return the focus to the tile that was clicked and not
    // to the install action that has it on opening.
    for (const auto &tile : tiles) {
        SCOPED_TRACE(tile.tile);
        clickOn(ui, tile.tile);
        EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QLatin1String(tile.location); }))
            << ui.router().location().toStdString();
        sendKey(ui, "Back");
        EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QLatin1String("/update"); }))
            << ui.router().location().toStdString();
        EXPECT_TRUE(focusReaches(ui, QString::fromLatin1(tile.tile))) << focusOf(ui).toStdString();
    }
    // Going to another page and back must not count as leaving the application.
    EXPECT_EQ(*w.exits, 0);
}

TEST(UpdatePage, ScreenshotsOfTheRequiredUpdate)
{
    for (const PageLanguage &language : kHelpLanguages) {
        SCOPED_TRACE(language.code);
        RequiredUpdateWindow w(language.code);
        ASSERT_TRUE(focusReaches(w.ui(), QStringLiteral("update-action-install")));
        // Probed after the focus has reached the install action, which shows that the update page
        // has replaced /home.
        const UiProbe probe(w.ui().window());
        EXPECT_LE(must(probe, "update-card").rect.width(), 680.0);
        EXPECT_EQ(must(probe, "update-help").mirrored, language.mirrored);
        test::saveScreenshot(w.ui().window(), QStringLiteral("update-required-page-") + QLatin1String(language.code));
    }
    RequiredUpdateWindow tv("en", FormFactor::tv);
    ASSERT_TRUE(focusReaches(tv.ui(), QStringLiteral("update-action-install")));
    test::saveScreenshot(tv.ui().window(), QStringLiteral("update-required-page-en-tv"));
}

} // namespace help_pages_window_tests
