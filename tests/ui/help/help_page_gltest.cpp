// The help page in the application's real window: the first focus on a
// desktop and a television, the diagnostics card through the report job's
// states (held, failed, Retry, text), Copy onto the real clipboard, Share on
// a desktop, a long report scrolled inside its box, the nine questions with
// their links and the way back, reduce motion, the columns on each side of
// 840 and their mirroring, and the row to the device information page.
// Screenshots in English, French and Arabic, and on a television.

#include "frame/package_info.h"
#include "frame/state_error.h"
#include "ui/help/diagnostics_report.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/text_actions.h"
#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/secrets_fixture.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/focus_walk.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace help_page_window_tests {

using namespace torvel;
using test::KeyScript;
using test::must;
using test::shown;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// The tests that loop over languages pass `code` to the harness and put it in screenshot names.
// `mirrored` chooses which arrow key leads to the questions and on which side each column is
// expected.
struct HelpLanguage {
    const char *code;
    bool mirrored;
};
const HelpLanguage kHelpPageLanguages[] = {{"en", false}, {"fr", false}, {"ar", true}};

// Lines count from 1 and each ends in a newline, the last one too: 6 gives six lines ending in
// "...flags only\n". Checks on the whole report therefore include that final newline.
QString helpReportLines(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("Line %1 of the summary: counts and flags only\n").arg(i);
    return text;
}

// The page's world: the package information (settled unless a test holds
// it) and the report jobs the container makes, each rendering `report`;
// the first one fails when `failFirst` is set.
struct HelpWorld {
    // Held by a shared pointer because the override made in options() keeps the same feed. A test
    // can settle it through this member while the window is already running.
    std::shared_ptr<PackageInfoFeed> package =
        std::make_shared<PackageInfoFeed>(PackageInfo{QStringLiteral("1.0.0"), QStringLiteral("45")});
    // Counts the jobs made so far. The provider's lambda holds a copy of the pointer, so its
    // increments are seen here after options() has returned.
    std::shared_ptr<int> jobs = std::make_shared<int>(0);
    // Copied by value in options(), as `report` is, so both must be set before that call. A later
    // change does not reach the harness.
    bool failFirst = false;
    QString report = helpReportLines(6);
    // A platform with a share sheet (this system has none); what it was given.
    bool shareSheet = false;
    // Filled by the replaced share action, one entry for each call, so the list shows both the
    // text and how often it was shared.
    std::shared_ptr<QStringList> shared = std::make_shared<QStringList>();

    // Builds a snapshot of this world. Flags, the report and the pointers are read now, while the
    // feed, the counter and the shared list stay common to the world and the harness. To use
    // another feed, replace `package` before calling this.
    UiHarnessOptions options(const char *language = "en", FormFactor formFactor = FormFactor::desktop) const
    {
        UiHarnessOptions o = test::inLanguage(language, {.formFactor = formFactor});
        o.location = QStringLiteral("/help");
        o.overrides.push_back(packageInfoProvider().overrideWithValue(package));
        // Without the flag neither share provider is overridden, so the page gets the answer this
        // system itself gives.
        if (shareSheet) {
            o.overrides.push_back(shareSheetAvailableProvider().overrideWithValue(std::make_shared<bool>(true)));
            // The captured list belongs to the closure, which the TextAction keeps. The text is a
            // parameter taken by value, so it lives in the coroutine's own frame.
            o.overrides.push_back(shareTextActionProvider().overrideWithValue(
                std::make_shared<TextAction>([shared = shared](QString text) -> QCoro::Task<void> {
                    shared->append(std::move(text));
                    co_return;
                })));
        }
        // A factory instead of a fixed value: it runs each time the container builds the provider,
        // so a Retry or a second visit to the page gets a job of its own.
        o.overrides.push_back(diagnosticsTextProvider().overrideWith(
            [jobs = jobs, failFirst = failFirst, report = report](ProviderRef &ref) {
                // Counted when the job is made, not when it asks for its inputs. A job still
                // waiting for the package information is already number 1.
                const int number = ++*jobs;
                return std::make_shared<DiagnosticsTextJob>(ref.container(), [=](QString version) {
                    // The number belongs to this job for good, so job 1 fails however late it
                    // asks, and job 2, the one Retry makes, gets past this line.
                    if (failFirst && number == 1)
                        throw StateError("the database is not there");
                    DiagnosticsInputs in;
                    in.appVersion = version;
                    // Replaces the rendering and ignores what was collected, so the job's text is
                    // exactly `report` and tests can compare it character by character.
                    in.render = [report](const DiagnosticsReport &) { return report; };
                    return in;
                });
            }));
        return o;
    }
};

// A new probe for each call, so that polling from waitUntil looks at the window again every time
// and not at an earlier reading.
QString helpFocus(UiHarness &ui) { return UiProbe(ui.window()).focusKey(); }

bool helpShown(UiHarness &ui, const char *key) { return shown(UiProbe(ui.window()), key); }

// Gives false when the wait runs out. Callers use ASSERT_TRUE where the following steps need the
// item.
bool helpWaitShown(UiHarness &ui, const char *key)
{
    return test::waitUntil([&] { return helpShown(ui, key); });
}

// An item without a text gives an empty string, so a comparison simply fails instead of reading an
// empty optional.
QString helpTextOf(UiHarness &ui, const char *key) { return must(UiProbe(ui.window()), key).text.value_or(QString()); }

// May be null when no item has the key. The result is the live item, not a reading of it, so its
// height and properties can be followed over time.
QQuickItem *helpItem(UiHarness &ui, const char *key) { return UiProbe(ui.window()).item(QString::fromLatin1(key)); }

// False means either that the item is disabled or that there is none. isEnabled() also takes a
// disabled ancestor into account, so it does not matter whether the button or its container was
// switched off.
bool helpEnabled(UiHarness &ui, const char *key)
{
    QQuickItem *item = helpItem(ui, key);
    return item && item->isEnabled();
}

// Scrolls the page so that the item's middle is in the middle of the window
// when it lies outside it.
void helpReveal(UiHarness &ui, const char *key)
{
    // Both items are needed to scroll. If one is missing nothing moves, and the caller's own
    // lookup reports the missing key.
    QQuickItem *item = helpItem(ui, key);
    QQuickItem *flick = helpItem(ui, "help-scroll");
    if (!item || !flick)
        return;
    // Scene coordinates are window coordinates, so the result can be compared with the window's
    // height. An item only partly inside counts as outside and is scrolled.
    const QRectF inWindow = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (inWindow.top() >= 0 && inWindow.bottom() <= ui.window()->height())
        return;
    // The position is taken relative to the scrolled content, where it does not depend on how far
    // the page is scrolled now.
    auto *content = flick->property("contentItem").value<QQuickItem *>();
    const qreal middle = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
    // The furthest the page can scroll, and 0 when the content is shorter than the view. Without
    // the lower bound the clamp below could get an upper limit under its lower one, which
    // std::clamp does not allow.
    const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
    // For a view 1100 high, content of 2000 and an item's middle at 1900, centring asks for 1900 -
    // 550 = 1350, and the clamp gives 900, the end of the page.
    flick->setProperty("contentY", std::clamp<qreal>(middle - flick->height() / 2, 0, most));
    ui.settle();
}

// Clicks with a real mouse event at the item's centre, so whatever covers the item would get the
// click. The ASSERT leaves only this helper: the calling test goes on, with the failure recorded.
void helpClick(UiHarness &ui, const char *key)
{
    helpReveal(ui, key);
    // Probed after the scroll, because a rectangle read before it would send the click to the
    // item's old place.
    const UiProbe probe(ui.window());
    const test::ProbedItem &item = must(probe, key);
    ASSERT_TRUE(item.visible) << key;
    QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, item.rect.center().toPoint());
    ui.settle();
}

// Settles after sending, so that focus and positions can be read directly afterwards. A change of
// page may take longer and is awaited by the callers.
void helpKeys(UiHarness &ui, const char *keys)
{
    KeyScript(ui.window()).send(QString::fromLatin1(keys));
    ui.settle();
}

// The body is the window less two side paddings of 32.
void helpBodyWidth(UiHarness &ui, int body, int height = 1100)
{
    // For example, a body of 840 needs a window 904 wide, and 839 needs 903.
    ui.window()->resize(body + 64, height);
    ui.settle();
    ui.settle();
}

// Returned by value, so the probe passed in may be a temporary that is gone after the call.
QRectF helpRect(const UiProbe &probe, const char *key) { return must(probe, key).rect; }

// The item must exist: there is no null check. It serves both the page ("help-scroll") and the
// report's box ("help-report-scroll"), whose positions are independent.
qreal helpContentY(UiHarness &ui, const char *key) { return helpItem(ui, key)->property("contentY").toReal(); }

// The question's card has ended its opening.
bool helpOpened(UiHarness &ui, const char *key)
{
    // The card's height grows until it meets its `openHeight`. The comparison is relative and
    // would not work against 0, which is no matter here because even a closed card has a height.
    QQuickItem *card = helpItem(ui, key);
    return card && qFuzzyCompare(card->height(), card->property("openHeight").toReal());
}

SnackbarService &helpSnackbar(UiHarness &ui) { return *ui.container().read(snackbarServiceProvider()); }

// Each form factor gets its own block, so the first window is destroyed before the second is made.
// Both worlds have a share sheet, so a missing Share button on the television can only come from
// the form factor.
TEST(HelpPage, NothingIsFocusedFirstOnADesktopAndTheDecoderButtonOnATelevisionWithoutShare)
{
    {
        HelpWorld world;
        world.shareSheet = true;
        UiHarness ui(world.options());
        ASSERT_TRUE(helpWaitShown(ui, "help-report"));
        // Compares the prefix, so focus on whichever item of the page fails the check, not just on
        // one expected button.
        EXPECT_FALSE(helpFocus(ui).startsWith(QStringLiteral("help-"))) << helpFocus(ui).toStdString();
        EXPECT_TRUE(helpShown(ui, "help-share"));
        EXPECT_TRUE(helpShown(ui, "help-copy"));
        EXPECT_EQ(helpTextOf(ui, "help-bar-title"), QStringLiteral("Help"));
        EXPECT_TRUE(helpTextOf(ui, "help-step-2-number").contains(QStringLiteral("2")));
        const UiProbe probe(ui.window());
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
    }
    {
        HelpWorld world;
        world.shareSheet = true;
        UiHarness ui(world.options("en", FormFactor::tv));
        ASSERT_TRUE(helpWaitShown(ui, "help-report"));
        // Here the harness starts on the page itself and no key has been pressed, so the focus
        // must come from the page. It may arrive after the report, hence the wait.
        EXPECT_TRUE(test::waitUntil([&] { return helpFocus(ui) == QStringLiteral("help-open-decoder"); }))
            << helpFocus(ui).toStdString();
        EXPECT_FALSE(helpShown(ui, "help-share")) << "no Share on a television";
        EXPECT_TRUE(helpShown(ui, "help-copy"));
        // The round trip through the playback settings shows that the button is really active and
        // that Back restores the focus to it, not merely to the page.
        helpKeys(ui, "Return");
        EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/settings/playback"); }))
            << ui.router().location().toStdString();
        helpKeys(ui, "Back");
        EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/help"); }));
        EXPECT_TRUE(test::waitUntil([&] { return helpFocus(ui) == QStringLiteral("help-open-decoder"); }));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join(u'\n').toStdString();
    }
}

// Opened by keys from the settings (on a desktop and a television, in both
// mirrorings), the page focuses "Open decoder settings" (not itself, with
// no ring); the first Down goes down, never up to Back; the arrow towards
// the questions' column reaches the first question, not the one beside the
// button; and every item of the page is reached and left both ways.
TEST(HelpPage, OpenedByKeysTheDecoderButtonHasTheFocusAndTheQuestionsAreEnteredAtTheFirst)
{
    // Two form factors in three languages, six windows in all. The trace names the combination,
    // since the keys in a failure message are the same in each.
    for (const FormFactor formFactor : {FormFactor::desktop, FormFactor::tv}) {
        for (const HelpLanguage &language : kHelpPageLanguages) {
            SCOPED_TRACE(std::string(language.code) + (formFactor == FormFactor::tv ? " tv" : " desktop"));
            HelpWorld world;
            UiHarnessOptions options = world.options(language.code, formFactor);
            // Replaces the "/help" set by options(): the page has to be entered from the settings
            // row by keys, because that way of opening is what gives a desktop its first focus.
            options.location = QStringLiteral("/settings");
            UiHarness ui(std::move(options));
            ASSERT_TRUE(helpWaitShown(ui, "settings-row-help"));
            ASSERT_TRUE(test::openByKeys(ui, QStringLiteral("settings-row-help")));
            ASSERT_TRUE(helpWaitShown(ui, "help-report"));
            ASSERT_TRUE(test::waitUntil([&] { return helpFocus(ui) == QStringLiteral("help-open-decoder"); }))
                << helpFocus(ui).toStdString();
            test::saveScreenshot(ui.window(),
                                 QStringLiteral("help-opened-%1%2")
                                     .arg(QLatin1String(language.code), formFactor == FormFactor::tv ? "-tv" : ""));
            helpKeys(ui, "Down");
            // Which item comes next is left open. Only its place is checked, so the content under
            // the button may change.
            const QString below = helpFocus(ui);
            EXPECT_NE(below, QStringLiteral("help-bar-back")) << "the first Down goes down";
            {
                const UiProbe probe(ui.window());
                // y grows downwards, so the next item must begin strictly below the button's
                // bottom edge. An item beside the button would fail.
                EXPECT_GT(must(probe, below.toLatin1().constData()).rect.top(),
                          must(probe, "help-open-decoder").rect.bottom())
                    << below.toStdString();
            }
            helpKeys(ui, "Up");
            ASSERT_EQ(helpFocus(ui), QStringLiteral("help-open-decoder"));
            // The questions' column is at the end of the reading direction: right of the button in
            // English and French, left of it in Arabic.
            helpKeys(ui, language.mirrored ? "Left" : "Right");
            EXPECT_EQ(helpFocus(ui), QStringLiteral("help-faq-1")) << "the questions are entered at the first";
            helpKeys(ui, language.mirrored ? "Right" : "Left");
            ASSERT_EQ(helpFocus(ui), QStringLiteral("help-open-decoder")) << "and left back to the button";
            // Starts with the focus back on the button, as the assertion before it guarantees. The
            // walk's own faults come first, then a few keys from different parts of the page show
            // that it really got around.
            const test::FocusWalkResult walk = test::walkFocus(ui, {.page = test::topScreen(ui)});
            EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join('\n').toStdString();
            for (const char *key : {"help-bar-back", "help-faq-9", "help-copy", "help-device-info"})
                EXPECT_TRUE(walk.reached.contains(QLatin1String(key))) << key;
        }
    }
}

TEST(HelpPage, AHeldReportDisablesBothButtonsAndAFailedOneKeepsThemDisabledUntilRetryGivesText)
{
    // The suffix is separate from the language because "en" occurs twice, and the television's
    // screenshots must not overwrite the desktop's.
    struct Case {
        const char *language;
        FormFactor formFactor;
        const char *suffix;
    };
    const Case cases[] = {{"en", FormFactor::desktop, "en"},
                          {"fr", FormFactor::desktop, "fr"},
                          {"ar", FormFactor::desktop, "ar"},
                          {"en", FormFactor::tv, "en-tv"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.suffix);
        HelpWorld world;
        world.shareSheet = true;
        world.package = std::make_shared<PackageInfoFeed>(); // still being read: the job waits
        world.failFirst = true;
        UiHarness ui(world.options(c.language, c.formFactor));
        helpBodyWidth(ui, 1000, 900);
        ASSERT_TRUE(helpWaitShown(ui, "help-report-loading"));
        EXPECT_FALSE(helpShown(ui, "help-report"));
        EXPECT_FALSE(helpEnabled(ui, "help-copy"));
        // A television has no Share button, and helpEnabled() would give false for the missing
        // item, so the check would say nothing there.
        if (c.formFactor != FormFactor::tv) {
            EXPECT_FALSE(helpEnabled(ui, "help-share"));
        }
        helpReveal(ui, "help-diagnostics");
        test::saveScreenshot(ui.window(), QStringLiteral("help-report-loading-") + QLatin1String(c.suffix));

        // The override holds this same feed, so settling it releases the waiting job. The job then
        // asks for its inputs as number 1 and gets the StateError.
        world.package->settle(PackageInfo{QStringLiteral("1.0.0"), QStringLiteral("45")});
        ASSERT_TRUE(helpWaitShown(ui, "help-report-error"));
        EXPECT_FALSE(helpShown(ui, "help-report-loading"));
        EXPECT_FALSE(helpEnabled(ui, "help-copy")) << "still disabled after the failure";
        if (c.formFactor != FormFactor::tv) {
            EXPECT_FALSE(helpEnabled(ui, "help-share"));
        }
        EXPECT_NE(helpFocus(ui), QStringLiteral("help-report-error-action")) << "Retry is not focused first";
        helpReveal(ui, "help-diagnostics");
        test::saveScreenshot(ui.window(), QStringLiteral("help-report-failed-") + QLatin1String(c.suffix));

        helpClick(ui, "help-report-error-action");
        ASSERT_TRUE(helpWaitShown(ui, "help-report"));
        // One job from opening the page and one from Retry. A higher count would mean that the
        // page collected again without being asked.
        EXPECT_EQ(*world.jobs, 2) << "Retry collected the report again";
        EXPECT_TRUE(helpEnabled(ui, "help-copy"));
        if (c.formFactor != FormFactor::tv) {
            EXPECT_TRUE(helpEnabled(ui, "help-share"));
        }
        EXPECT_TRUE(helpTextOf(ui, "help-report-text").contains(QStringLiteral("Line 6 of the summary")));
        // Matters in the Arabic case, where the page around the report is mirrored and the text
        // item must not be.
        EXPECT_FALSE(must(UiProbe(ui.window()), "help-report-text").mirrored) << "the report reads left to right";
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join(u'\n').toStdString();
    }
}

TEST(HelpPage, CopyPutsExactlyTheReportOnTheClipboardAndSaysSo)
{
    HelpWorld world;
    UiHarness ui(world.options());
    ASSERT_TRUE(helpWaitShown(ui, "help-report"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A known other text, so that the equality below cannot be met by something an earlier test
    // left on the clipboard.
    clipboard->setText(QStringLiteral("what was there before"));
    const QString shownText = ui.container().read(diagnosticsTextProvider())->text();
    ASSERT_EQ(shownText, world.report);
    // The trimmed report is looked for in the box, so the final newline need not be shown there.
    // The clipboard is compared with the whole report, newline included.
    EXPECT_TRUE(helpTextOf(ui, "help-report-text").contains(world.report.trimmed()));

    helpClick(ui, "help-copy");
    // The message is awaited before the clipboard is read, so the copy has had time to happen.
    EXPECT_TRUE(test::waitUntil([&] { return helpSnackbar(ui).message() == QStringLiteral("Diagnostics copied"); }))
        << helpSnackbar(ui).message().toStdString();
    EXPECT_EQ(clipboard->text(), world.report);
    EXPECT_EQ(ui.router().location(), QStringLiteral("/help"));
}

// This system has no share sheet: no Share button, Copy alone. Where there
// is one, Share hands it exactly the report and says nothing itself.
TEST(HelpPage, ShareIsShownOnlyWhereThePlatformCanShare)
{
    {
        HelpWorld world;
        UiHarness ui(world.options());
        ASSERT_TRUE(helpWaitShown(ui, "help-report"));
        EXPECT_FALSE(helpShown(ui, "help-share"));
        EXPECT_TRUE(helpShown(ui, "help-copy"));
        // The row of actions is exactly as high as Copy. A Share button that was hidden but still
        // took a line of its own would make the row higher.
        EXPECT_EQ(helpRect(UiProbe(ui.window()), "help-report-actions").height(),
                  helpRect(UiProbe(ui.window()), "help-copy").height())
            << "one row of buttons, no room kept";
    }
    {
        HelpWorld world;
        world.shareSheet = true;
        UiHarness ui(world.options());
        ASSERT_TRUE(helpWaitShown(ui, "help-report"));
        helpClick(ui, "help-share");
        ASSERT_TRUE(test::waitUntil([&] { return !world.shared->isEmpty(); }));
        // Comparing the whole list also checks the count: a second call would add a second entry.
        EXPECT_EQ(*world.shared, QStringList{world.report});
        // Gives a late message or dialog the chance to appear before the checks that there is
        // none.
        ui.settle();
        EXPECT_TRUE(helpSnackbar(ui).message().isEmpty()) << helpSnackbar(ui).message().toStdString();
        EXPECT_EQ(ui.router().location(), QStringLiteral("/help"));
        EXPECT_FALSE(test::dialogOpen(ui));
    }
}

TEST(HelpPage, ALongReportScrollsInsideItsBoxThenDownMovesToCopy)
{
    HelpWorld world;
    // Set before options() copies it. Sixty lines are more than the box can show at once, which
    // the scrolling below depends on.
    world.report = helpReportLines(60);
    UiHarness ui(world.options());
    helpBodyWidth(ui, 1000, 700);
    ASSERT_TRUE(helpWaitShown(ui, "help-report"));
    // The box stops growing at 220. The same number is used below to work out the last scroll
    // position.
    EXPECT_DOUBLE_EQ(must(UiProbe(ui.window()), "help-report").rect.height(), 220);

    helpItem(ui, "help-report")->forceActiveFocus();
    ASSERT_TRUE(test::waitUntil([&] { return helpFocus(ui) == QStringLiteral("help-report"); }));
    ui.settle();
    // Read only after the focus has settled, because focusing the box may itself scroll the page.
    // From here on Down must not move the page while the box still has text to show.
    const qreal page = helpContentY(ui, "help-scroll");
    EXPECT_DOUBLE_EQ(helpContentY(ui, "help-report-scroll"), 0);

    helpKeys(ui, "Down");
    const qreal first = helpContentY(ui, "help-report-scroll");
    EXPECT_GT(first, 0) << "the text moved inside its box";
    EXPECT_EQ(helpFocus(ui), QStringLiteral("help-report"));
    EXPECT_DOUBLE_EQ(helpContentY(ui, "help-scroll"), page) << "the page stays where it was";

    // The last scroll position is the content's height less the box's: content 1000 high would end
    // at 780.
    const qreal bottom = helpItem(ui, "help-report-scroll")->property("contentHeight").toReal() - 220;
    int presses = 1;
    // The press above is already counted, hence the start at 1. The limit of 40 ends the loop when
    // the focus never leaves the box, and the check after it then fails.
    while (helpFocus(ui) == QStringLiteral("help-report") && presses < 40) {
        helpKeys(ui, "Down");
        ++presses;
    }
    EXPECT_EQ(helpFocus(ui), QStringLiteral("help-copy")) << presses;
    EXPECT_DOUBLE_EQ(helpContentY(ui, "help-report-scroll"), bottom) << "the whole text was shown first";
    // The count includes the press that moved to Copy, so more than 2 means that at least two
    // presses kept the focus in the box.
    EXPECT_GT(presses, 2);
    helpKeys(ui, "Up");
    EXPECT_EQ(helpFocus(ui), QStringLiteral("help-report"));
    EXPECT_DOUBLE_EQ(helpContentY(ui, "help-report-scroll"), bottom) << "returning keeps the text where it was";
    // The first Up only brought the focus back into the box. This second one is the first that may
    // scroll.
    helpKeys(ui, "Up");
    EXPECT_LT(helpContentY(ui, "help-report-scroll"), bottom) << "Up scrolls back";
}

TEST(HelpPage, TheQuestionsOpenInPlaceKeepTheirStateAndTheirLinksLeadAway)
{
    for (const HelpLanguage &language : kHelpPageLanguages) {
        SCOPED_TRACE(language.code);
        // Exact wording is compared in English only. In the other languages the same steps are
        // followed by key, so their texts can change freely.
        const bool english = QLatin1String(language.code) == QLatin1String("en");
        HelpWorld world;
        UiHarness ui(world.options(language.code));
        helpBodyWidth(ui, 1000, 1400);
        ASSERT_TRUE(helpWaitShown(ui, "help-report"));
        {
            const UiProbe probe(ui.window());
            for (int i = 1; i <= 9; ++i) {
                // Builds "help-faq-1" to "help-faq-9". The joined keys below are temporaries,
                // which live until the end of the whole check, long enough for the pointer passed
                // on.
                const QByteArray key = "help-faq-" + QByteArray::number(i);
                EXPECT_TRUE(shown(probe, key.constData())) << key.constData();
                EXPECT_FALSE(shown(probe, (key + "-answer").constData())) << "closed at first";
                EXPECT_FALSE(shown(probe, (key + "-link").constData()));
                EXPECT_GE(must(probe, key.constData()).rect.height(), 56);
            }
        }
        if (english) {
            EXPECT_EQ(helpTextOf(ui, "help-faq-4-question"), QStringLiteral("Can I reorder or hide categories?"));
        }

        helpClick(ui, "help-faq-4");
        EXPECT_TRUE(helpWaitShown(ui, "help-faq-4-answer"));
        EXPECT_TRUE(helpWaitShown(ui, "help-faq-4-link"));
        if (english) {
            EXPECT_EQ(helpTextOf(ui, "help-faq-4-link-label"), QStringLiteral("Manage categories"));
        }
        helpClick(ui, "help-faq-4");
        // Awaited, because motion is not reduced here and the answer may stay visible while the
        // card closes.
        EXPECT_TRUE(test::waitUntil([&] { return !helpShown(ui, "help-faq-4-answer"); }));
        EXPECT_FALSE(helpShown(ui, "help-faq-4-link")) << "closing removes the answer and its link";

        // Question 4 was closed a moment ago, so this opens it again. Both stay open for the
        // screenshot and for the return from the link.
        helpClick(ui, "help-faq-4");
        helpClick(ui, "help-faq-6");
        EXPECT_TRUE(helpWaitShown(ui, "help-faq-6-link"));
        EXPECT_TRUE(helpShown(ui, "help-faq-4-answer")) << "opening one closes no other";
        EXPECT_TRUE(helpShown(ui, "help-faq-6-answer"));
        // Question 5 lies between the two and was not clicked, so it must still be closed.
        EXPECT_FALSE(helpShown(ui, "help-faq-5-answer"));
        {
            const UiProbe probe(ui.window());
            EXPECT_EQ(must(probe, "help-faq-4").mirrored, language.mirrored);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
        // An answer can be visible while its card is still growing, so the screenshot waits until
        // both cards have their full height.
        EXPECT_TRUE(test::waitUntil([&] { return helpOpened(ui, "help-faq-4") && helpOpened(ui, "help-faq-6"); }));
        ui.settle();
        test::saveScreenshot(ui.window(), QStringLiteral("help-faq-open-") + QLatin1String(language.code));

        helpClick(ui, "help-faq-4-link");
        EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/categories"); }))
            << ui.router().location().toStdString();
        // Going back must find the page as it was left: the card open and the focus on the link
        // that was followed, not on the page's first item.
        helpKeys(ui, "Back");
        EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/help"); }));
        EXPECT_TRUE(helpWaitShown(ui, "help-faq-4-answer")) << "still open after the return";
        EXPECT_TRUE(test::waitUntil([&] { return helpFocus(ui) == QStringLiteral("help-faq-4-link"); }))
            << helpFocus(ui).toStdString();

        helpClick(ui, "help-faq-6-link");
        EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/help/device"); }));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join(u'\n').toStdString();
    }
}

TEST(HelpPage, WithReduceMotionAQuestionOpensInOneFrame)
{
    HelpWorld world;
    UiHarnessOptions options = world.options();
    // Given as a stored setting, in its text form, before the harness is built, so it holds from
    // the first frame.
    options.settings[QStringLiteral("reduceMotion")] = QStringLiteral("true");
    UiHarness ui(options);
    helpBodyWidth(ui, 1000, 1200);
    ASSERT_TRUE(helpWaitShown(ui, "help-faq-1"));
    QQuickItem *card = helpItem(ui, "help-faq-1");
    // Measured before the first click, as the height to which the card must return.
    const qreal closed = card->height();
    helpClick(ui, "help-faq-1");
    EXPECT_GT(card->property("openHeight").toReal(), closed);
    // Read right after the click has settled, without waiting as helpOpened() callers do. The
    // check before it makes sure that `openHeight` is more than the closed height, so the equality
    // means something.
    EXPECT_DOUBLE_EQ(card->height(), card->property("openHeight").toReal()) << "open in the first frame";
    EXPECT_DOUBLE_EQ(helpItem(ui, "help-faq-1-chevron")->rotation(), 180);
    helpClick(ui, "help-faq-1");
    EXPECT_DOUBLE_EQ(card->height(), closed);
    EXPECT_DOUBLE_EQ(helpItem(ui, "help-faq-1-chevron")->rotation(), 0);
}

// Select, Return, keypad Enter and Space each toggle the focused question.
TEST(HelpPage, EveryActivationKeyAndSpaceToggleAQuestion)
{
    HelpWorld world;
    UiHarnessOptions options = world.options();
    // With motion reduced, the height is final once the key press has settled and can be compared
    // at once.
    options.settings[QStringLiteral("reduceMotion")] = QStringLiteral("true");
    UiHarness ui(options);
    helpBodyWidth(ui, 1000, 1200);
    ASSERT_TRUE(helpWaitShown(ui, "help-faq-1"));
    QQuickItem *card = helpItem(ui, "help-faq-1");
    card->forceActiveFocus();
    ui.settle();
    ASSERT_EQ(helpFocus(ui), QStringLiteral("help-faq-1"));
    const qreal closed = card->height();
    // Return and keypad Enter are different keys in Qt, so both are tried. Each key is pressed
    // twice, which leaves the card closed for the next one.
    for (const int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select}) {
        SCOPED_TRACE(key);
        KeyScript(ui.window()).press(key);
        ui.settle();
        EXPECT_GT(card->height(), closed) << "opened";
        KeyScript(ui.window()).press(key);
        ui.settle();
        EXPECT_DOUBLE_EQ(card->height(), closed) << "closed again";
        EXPECT_EQ(helpFocus(ui), QStringLiteral("help-faq-1"));
    }
}

TEST(HelpPage, TwoColumnsFrom840MirroredInArabicAndOneColumnInReadingOrderBelow)
{
    for (const HelpLanguage &language : kHelpPageLanguages) {
        SCOPED_TRACE(language.code);
        HelpWorld world;
        UiHarness ui(world.options(language.code));
        // The report is awaited before anything is measured, because the diagnostics card shows
        // other content while it is loading.
        ASSERT_TRUE(helpWaitShown(ui, "help-report"));
        const QString lang = QString::fromLatin1(language.code);

        // One pixel under the limit: the window becomes 903 wide.
        helpBodyWidth(ui, 839);
        {
            const UiProbe probe(ui.window());
            const QRectF intro = helpRect(probe, "help-intro");
            const QRectF quick = helpRect(probe, "help-quick-fix");
            const QRectF faq = helpRect(probe, "help-faq");
            const QRectF report = helpRect(probe, "help-diagnostics");
            const QRectF device = helpRect(probe, "help-device-info");
            EXPECT_DOUBLE_EQ(intro.width(), 839);
            EXPECT_DOUBLE_EQ(faq.width(), 839);
            // A gap of exactly 24 between one card's bottom and the next one's top checks order
            // and spacing together: introduction, quick fix, questions, report, device row.
            EXPECT_DOUBLE_EQ(quick.top() - intro.bottom(), 24);
            EXPECT_DOUBLE_EQ(faq.top() - quick.bottom(), 24);
            EXPECT_DOUBLE_EQ(report.top() - faq.bottom(), 24);
            EXPECT_DOUBLE_EQ(device.top() - report.bottom(), 24);
        }
        test::saveScreenshot(ui.window(), QStringLiteral("help-839-") + lang);

        helpBodyWidth(ui, 840);
        {
            const UiProbe probe(ui.window());
            const QRectF intro = helpRect(probe, "help-intro");
            const QRectF faq = helpRect(probe, "help-faq");
            const QRectF report = helpRect(probe, "help-diagnostics");
            const QRectF quick = helpRect(probe, "help-quick-fix");
            EXPECT_DOUBLE_EQ(faq.top(), intro.top()) << "side by side from 840";
            // The columns share 840 - 24 = 816 in the ratio 5 to 6, about 370.9 and 445.1. The
            // tolerance allows whole pixels: 371 / 445 is 0.8337, within 0.001 of 0.8333.
            EXPECT_NEAR(intro.width() / faq.width(), 5.0 / 6.0, 0.001);
            EXPECT_DOUBLE_EQ(intro.width() + 24 + faq.width(), 840);
            // The questions now have their own column, so the report moves up to follow the quick
            // fix directly.
            EXPECT_DOUBLE_EQ(report.top() - quick.bottom(), 24);
            if (language.mirrored) {
                // In Arabic the introduction's column lies to the right, so the gap is measured
                // from the questions' right edge to the introduction's left edge.
                EXPECT_DOUBLE_EQ(intro.left() - faq.right(), 24) << "the start column at the right";
            } else {
                EXPECT_DOUBLE_EQ(faq.left() - intro.right(), 24);
            }
            EXPECT_EQ(must(probe, "help-open-decoder").mirrored, language.mirrored);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << probe.missingGlyphs().join('\n').toStdString();
        }
        test::saveScreenshot(ui.window(), QStringLiteral("help-840-") + lang);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join(u'\n').toStdString();
    }
    HelpWorld world;
    UiHarness tv(world.options("en", FormFactor::tv));
    ASSERT_TRUE(helpWaitShown(tv, "help-report"));
    // A body of 1152, so a window 1216 wide. The number in the screenshot's name stands for the
    // two-column layout, not for this width.
    helpBodyWidth(tv, 1152, 900);
    test::saveScreenshot(tv.window(), QStringLiteral("help-840-en-tv"));

    helpClick(tv, "help-faq-4");
    helpClick(tv, "help-faq-6");
    EXPECT_TRUE(test::waitUntil([&] { return helpOpened(tv, "help-faq-4") && helpOpened(tv, "help-faq-6"); }));
    tv.settle();
    test::saveScreenshot(tv.window(), QStringLiteral("help-faq-open-en-tv"));

    // The same window is narrowed with two questions still open, so the change to one column is
    // also tried with tall cards.
    helpBodyWidth(tv, 839, 900);
    {
        const UiProbe probe(tv.window());
        EXPECT_GT(helpRect(probe, "help-faq").top(), helpRect(probe, "help-quick-fix").bottom())
            << "one column below 840 on a television too";
    }
    test::saveScreenshot(tv.window(), QStringLiteral("help-839-en-tv"));
    EXPECT_TRUE(tv.warnings().isEmpty()) << tv.warnings().join(u'\n').toStdString();
}

// Resizes one live window across the limit, so it is the move of the existing cards that is
// checked, not only the layout each width would get at the start.
TEST(HelpPage, NarrowedFrom900To800TheQuestionsMoveBetweenTheQuickFixAndTheReport)
{
    HelpWorld world;
    UiHarness ui(world.options());
    ASSERT_TRUE(helpWaitShown(ui, "help-report"));
    helpBodyWidth(ui, 900);
    {
        const UiProbe probe(ui.window());
        EXPECT_DOUBLE_EQ(helpRect(probe, "help-faq").top(), helpRect(probe, "help-intro").top());
        EXPECT_DOUBLE_EQ(helpRect(probe, "help-diagnostics").top() - helpRect(probe, "help-quick-fix").bottom(), 24);
    }
    helpBodyWidth(ui, 800);
    {
        const UiProbe probe(ui.window());
        const QRectF quick = helpRect(probe, "help-quick-fix");
        const QRectF faq = helpRect(probe, "help-faq");
        const QRectF report = helpRect(probe, "help-diagnostics");
        EXPECT_DOUBLE_EQ(faq.top() - quick.bottom(), 24) << "the questions under the quick fix";
        EXPECT_DOUBLE_EQ(report.top() - faq.bottom(), 24) << "and above the report";
        // Equal left edges show that the questions really joined the column and are not just lower
        // down beside it.
        EXPECT_DOUBLE_EQ(faq.left(), quick.left());
    }
}

// The forms a secret could take in a text: as it is and percent-encoded.
QStringList helpSecretForms(const QString &secret)
{
    // The encoded form is added only when it differs: "a b" gives "a b" and "a%20b", while "abc"
    // gives one form. Letter case needs no forms of its own, since the caller's search ignores it.
    QStringList forms{secret};
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    if (encoded != secret)
        forms << encoded;
    return forms;
}

TEST(HelpPage, OverAnInstallationFullOfSecretsTheBoxAndTheClipboardHoldNone)
{
    // Declared before the harness and so destroyed after it: what its overrides refer to is still
    // there while the window closes.
    test::SecretsFixture installation;
    UiHarnessOptions options;
    options.location = QStringLiteral("/help");
    // HelpWorld and its fixed text are not used here, so the report comes from the fixture's
    // installation. That takes longer, hence the wait of up to 30 seconds.
    options.overrides = installation.overrides();
    UiHarness ui(options);
    ASSERT_TRUE(test::waitUntil([&] { return helpShown(ui, "help-report"); }, std::chrono::seconds(30)));
    const QString shownText = helpTextOf(ui, "help-report-text");
    // The heading shows that there is a real report in the box. Without this the searches below
    // would also pass on an empty text.
    ASSERT_TRUE(shownText.contains(QStringLiteral("Torvel Player diagnostics"))) << shownText.toStdString();

    QGuiApplication::clipboard()->setText(QStringLiteral("what was there before"));
    helpClick(ui, "help-copy");
    EXPECT_TRUE(test::waitUntil([&] { return helpSnackbar(ui).message() == QStringLiteral("Diagnostics copied"); }));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, ui.container().read(diagnosticsTextProvider())->text());

    const QStringList secrets = installation.secrets();
    // With an empty list the loop would check nothing and still pass.
    ASSERT_FALSE(secrets.isEmpty());
    // The box and the clipboard are searched separately, because each gets the text in its own
    // way.
    for (const QString &secret : secrets) {
        for (const QString &form : helpSecretForms(secret)) {
            EXPECT_FALSE(shownText.contains(form, Qt::CaseInsensitive)) << form.toStdString();
            EXPECT_FALSE(copied.contains(form, Qt::CaseInsensitive)) << form.toStdString();
        }
    }
}

TEST(HelpPage, TheDeviceInformationRowArrivesAtTheDevicePage)
{
    HelpWorld world;
    UiHarness ui(world.options());
    ASSERT_TRUE(helpWaitShown(ui, "help-device-info"));
    // If the row is missing nothing is focused, and the wait that follows fails instead of a null
    // pointer being used.
    if (QQuickItem *row = helpItem(ui, "help-device-info"))
        row->forceActiveFocus();
    ASSERT_TRUE(test::waitUntil([&] { return helpFocus(ui) == QStringLiteral("help-device-info"); }));
    helpKeys(ui, "Return");
    EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/help/device"); }))
        << ui.router().location().toStdString();
    EXPECT_TRUE(helpWaitShown(ui, "device-info-login-status"));
    EXPECT_TRUE(helpShown(ui, "device-info-version-value"));
    helpKeys(ui, "Back");
    EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/help"); }));
    EXPECT_TRUE(test::waitUntil([&] { return helpFocus(ui) == QStringLiteral("help-device-info"); }));
}

TEST(HelpPage, LeavingThePageDropsTheReportSoTheNextVisitCollectsANewOne)
{
    HelpWorld world;
    UiHarnessOptions options = world.options();
    // The page needs another one under it, so that Back removes it from the stack and its report
    // can be dropped.
    options.location = QStringLiteral("/about");
    UiHarness ui(options);
    ui.router().pushLocation(QStringLiteral("/help"));
    ASSERT_TRUE(helpWaitShown(ui, "help-report"));
    EXPECT_EQ(*world.jobs, 1);
    helpKeys(ui, "Back");
    ASSERT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/about"); }));
    // The job may be dropped a little later than the location changes, so this is awaited before
    // the page is opened again. Otherwise the second visit could still find the old job.
    EXPECT_TRUE(test::waitUntil([&] { return !ui.container().exists(diagnosticsTextProvider()); }));
    ui.router().pushLocation(QStringLiteral("/help"));
    ASSERT_TRUE(helpWaitShown(ui, "help-report"));
    // The count rises only when the factory runs, so 2 shows that the second visit got a new job
    // and not the first one's text.
    EXPECT_EQ(*world.jobs, 2);
}

} // namespace help_page_window_tests
