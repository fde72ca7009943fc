// The navigation shell in a real window: the desktop Search shortcut,
// switching destinations, back and the exit question, the television rail's
// hand-over with the content, the layouts by form factor and window size,
// mirroring, and the invalid-link page; screenshots in three languages.

#include "ui/focus/key_dispatcher.h"
#include "ui/focus/list_position_memory.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/shell/shell_services.h"
#include "ui/shell/shell_state.h"

#include "support/key_script.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::dump;
using test::inLanguage;
using test::KeyScript;
using test::mount;
using test::servicesOf;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// The tests that take their rows from this list work out the writing direction by comparing with
// "ar", so Arabic is the one entry that covers mirroring. Another right-to-left language added
// here would be checked as left to right until those comparisons are widened.
const char *const kLanguages[] = {"en", "fr", "ar"};

// The count belongs to the harness's own container. Tests either compare it with a value read just
// before the step, or expect an absolute number because the harness is new and its count starts at
// 0.
int searchRequests(UiHarness &ui) { return ui.container().read(searchFocusRequestsProvider())->count(); }

// Makes a new probe on each call, so the key returned is not taken from a probe built before the
// last key press or click.
QString focusKey(UiHarness &ui) { return UiProbe(ui.window()).focusKey(); }

// Callers read rectangles and heights as soon as this returns, so the new size must have reached
// the layout by then.
void resize(UiHarness &ui, int width, int height)
{
    ui.window()->resize(width, height);
    ui.settle();
    ui.settle();
}

// A key press carrying the character it produced, as a keyboard layout
// that types "/" with Shift sends it.
void pressProducing(UiHarness &ui, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // The event is built by hand because key code, modifiers and text have to vary independently
    // here: a layout may report the 7 key with Shift and still produce "/". sendEvent delivers
    // before it returns, so events on the stack are enough.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(ui.window(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(ui.window(), &release);
    ui.settle();
}

// Clicks the centre of the item's probed rectangle and then settles. An item that is missing or
// hidden fails the assertion and prints the probe's dump, but the assertion leaves only this
// helper: the calling test goes on with its next line, and later failures may merely follow from
// this one.
void click(UiHarness &ui, const QString &key)
{
    UiProbe probe(ui.window());
    const auto *item = probe.find(key);
    ASSERT_TRUE(item && item->visible) << key.toStdString() << "\n" << dump(probe).toStdString();
    QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, item->rect.center().toPoint());
    ui.settle();
}

// Each row starts on branch 0. A press that opens Search must both move to branch 4 and raise the
// request count by exactly one; a press that does not must leave both alone. The later parts
// repeat the two basic shortcuts with Search already current, with a text field focused, and on
// the other form factors.
TEST(ShellKeys, SearchShortcutOnDesktopOnlyAndNeverWhileTyping)
{
    struct Press {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
        bool opens;
    };
    // The rows separate key code from text. Ctrl+F arrives with the control character 0x06, so the
    // letter cannot be read from the text; Shift+7 arrives with key code 7, so there only the text
    // tells that a slash was typed. Ctrl+slash does carry "/" and must still be refused, so the
    // modifiers count as well.
    const Press presses[] = {
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, "\x06", true},
        {"Meta+F", Qt::Key_F, Qt::MetaModifier, "f", true},
        {"slash", Qt::Key_Slash, Qt::NoModifier, "/", true},
        {"numpad slash", Qt::Key_Slash, Qt::KeypadModifier, "/", true},
        {"Shift-produced slash", Qt::Key_7, Qt::ShiftModifier, "/", true},
        {"Ctrl+Alt+F", Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, "", false},
        {"Ctrl+slash", Qt::Key_Slash, Qt::ControlModifier, "/", false},
    };
    UiHarness ui({.location = QStringLiteral("/home")});
    for (const Press &p : presses) {
        SCOPED_TRACE(p.name);
        // Without this return, a row after an opening one would start on branch 4: a refused press
        // would fail its branch check, and an opening press would pass it without having moved.
        ui.router().goBranch(0);
        ui.settle();
        // Read after the branch change, so that only the press itself can account for a
        // difference.
        const int before = searchRequests(ui);
        pressProducing(ui, p.key, p.modifiers, QString::fromLatin1(p.text));
        EXPECT_EQ(ui.router().currentBranch(), p.opens ? 4 : 0);
        EXPECT_EQ(searchRequests(ui), before + (p.opens ? 1 : 0));
    }
    // Search already current: the field is asked for again.
    ui.router().goBranch(4);
    ui.settle();
    // The branch cannot change in this part, so the count is the only sign that the presses were
    // handled. From a count of 5, for example, the two presses must lead to 7.
    const int before = searchRequests(ui);
    pressProducing(ui, Qt::Key_F, Qt::ControlModifier, QString());
    pressProducing(ui, Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"));
    EXPECT_EQ(searchRequests(ui), before + 2);
    EXPECT_EQ(ui.router().location(), QStringLiteral("/search"));

    // A focused text field keeps every key.
    ui.router().goBranch(0);
    ui.settle();
    auto field = test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/focus/TextFieldSample.qml"));
    ASSERT_TRUE(field);
    UiProbe(ui.window()).item(QStringLiteral("text-sample-field"))->forceActiveFocus();
    // Stops here if the key dispatcher does not see the field as being typed in, since the checks
    // below would then describe the ordinary shortcuts and not the text field rule.
    ASSERT_TRUE(servicesOf(ui)->keys()->isTypingInTextField());
    const int typing = searchRequests(ui);
    pressProducing(ui, Qt::Key_F, Qt::ControlModifier, QString());
    pressProducing(ui, Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"));
    EXPECT_EQ(ui.router().currentBranch(), 0);
    EXPECT_EQ(searchRequests(ui), typing);
    // The Ctrl+F press above carried no text, so exactly one slash shows both that the second
    // press reached the field and that it was entered once.
    EXPECT_EQ(UiProbe(ui.window()).item(QStringLiteral("text-sample-field"))->property("text").toString(),
              QStringLiteral("/"))
        << "the slash was typed";

    // A new harness for each form factor brings a new container, which is why the request count
    // below is compared with 0 and not with an earlier reading.
    for (FormFactor formFactor : {FormFactor::tv, FormFactor::phone}) {
        SCOPED_TRACE(enumText(formFactor).toStdString());
        UiHarness other({.formFactor = formFactor, .location = QStringLiteral("/home")});
        pressProducing(other, Qt::Key_F, Qt::ControlModifier, QString());
        pressProducing(other, Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"));
        EXPECT_EQ(other.router().currentBranch(), 0);
        EXPECT_EQ(searchRequests(other), 0);
    }
}

// Starts two levels deep on /live/guide, so that keeping a stack and returning to a root give
// different locations. Leaving for Settings and coming back must show /live/guide; choosing Live
// TV once more must show /live.
TEST(ShellSwitching, TheCurrentDestinationReturnsToItsRootOthersKeepTheirStacks)
{
    // Holds the item keys for one form factor, so the same walk can run on each layout.
    struct Layout {
        FormFactor formFactor;
        const char *live;     // the Live TV control
        const char *settings; // the Settings control (phone: inside More)
    };
    const Layout layouts[] = {
        {FormFactor::desktop, "desktopDestination1", "desktopDestination7"},
        {FormFactor::phone, "phoneNav1", "moreMenuDestination7"},
        {FormFactor::tv, "tvDestination1", "tvDestination7"},
    };
    for (const Layout &l : layouts) {
        SCOPED_TRACE(enumText(l.formFactor).toStdString());
        UiHarness ui({.formFactor = l.formFactor, .location = QStringLiteral("/live/guide")});
        // On a phone this takes two clicks, as the Settings entry exists inside the More sheet;
        // elsewhere the rail's own control is clicked.
        const auto openSettings = [&] {
            if (l.formFactor == FormFactor::phone)
                click(ui, QStringLiteral("phoneNavMore"));
            click(ui, QString::fromLatin1(l.settings));
        };
        openSettings();
        EXPECT_EQ(ui.router().location(), QStringLiteral("/settings"));
        // The entry may be gone from the scene or still be there but hidden. Both count as closed,
        // so the lookup is tested for null before its visibility is read.
        EXPECT_FALSE(UiProbe(ui.window()).find(QStringLiteral("moreMenu-explore")) &&
                     UiProbe(ui.window()).find(QStringLiteral("moreMenu-explore"))->visible)
            << "the sheet closed first";
        click(ui, QString::fromLatin1(l.live));
        EXPECT_EQ(ui.router().location(), QStringLiteral("/live/guide")) << "Live TV kept its stack";
        click(ui, QString::fromLatin1(l.live));
        EXPECT_EQ(ui.router().location(), QStringLiteral("/live")) << "chosen again: back to its root";
        // The location alone would also be /live if the root had been pushed above the guide page.
        // Having nothing to pop shows that the stack was cut back.
        EXPECT_FALSE(ui.router().canPop());

        // Puts a deeper Settings page on screen while Settings is the current destination, to show
        // that the return to the root holds for it as well as for Live TV.
        ui.router().go(QStringLiteral("/settings/epg"));
        ui.settle();
        openSettings();
        EXPECT_EQ(ui.router().location(), QStringLiteral("/settings")) << "Settings chosen while current";

        // Search from the rail asks for its field on a desktop only, also
        // when it is current already.
        if (l.formFactor != FormFactor::phone) {
            // Derives the Search key from the Live TV key: "desktopDestination1" becomes
            // "desktopDestination4". The replacement changes every "1" in the name, so it relies
            // on the key holding just that one.
            const QString search = QString::fromLatin1(l.live).replace(QLatin1Char('1'), QLatin1Char('4'));
            click(ui, search);
            click(ui, search);
            EXPECT_EQ(ui.router().location(), QStringLiteral("/search"));
            // Nothing earlier in this harness asks for the search field, so the absolute count
            // works: two clicks give 2 on a desktop, the first while switching and the second with
            // Search already current, and 0 on a television.
            EXPECT_EQ(searchRequests(ui), l.formFactor == FormFactor::desktop ? 2 : 0);
        }
    }
}

// The window is 1280 wide and still gets the bottom bar, so the phone layout follows the form
// factor and not the width.
TEST(ShellSwitching, ThePhoneBarHighlightsMoreForTheLaterDestinations)
{
    UiHarness ui({.formFactor = FormFactor::phone, .location = QStringLiteral("/playlists")});
    UiProbe probe(ui.window());
    // Asserted before the lines below use the result, because they dereference what the probe
    // finds without testing it again.
    ASSERT_TRUE(probe.find(QStringLiteral("phoneNavMore-indicator"))) << dump(probe).toStdString();
    EXPECT_TRUE(probe.find(QStringLiteral("phoneNavMore-indicator"))->visible);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(probe.find(QStringLiteral("phoneNav%1-indicator").arg(i))->visible) << i;
    // The bar takes y 640 to 720 and the content y 0 to 640, across the full width. Together the
    // two checks rule out a gap or an overlap between them.
    EXPECT_EQ(probe.find(QStringLiteral("phoneNavBar"))->rect, QRectF(0, 720 - 80, 1280, 80));
    EXPECT_EQ(probe.find(QStringLiteral("shellContent"))->rect, QRectF(0, 0, 1280, 720 - 80));
    // The rail item is expected to exist and be hidden. If it stopped being created in this
    // layout, this line would dereference null and not just fail.
    EXPECT_FALSE(probe.find(QStringLiteral("shell-rail"))->visible);
}

// Goes through the question twice in one harness, first answering Stay and then Exit. The second
// round matters in itself: it shows that closing the dialog lets the next back request ask again.
TEST(ShellExit, BackAtHomeAsksOnceStayKeepsRunningExitRunsTheAction)
{
    // The counter is shared between the test and the replaced exit action. The replacement only
    // counts its runs, so choosing Exit leaves the test process running and the result can be read
    // afterwards.
    auto exits = std::make_shared<int>(0);
    UiHarness ui({.location = QStringLiteral("/home"),
                  .overrides = {appExitActionProvider().overrideWithValue(
                      std::make_shared<AppExitAction>(AppExitAction{[exits]() -> QCoro::Task<void> {
                          ++*exits;
                          co_return;
                      }}))}});
    KeyScript keys(ui.window());
    DialogService *dialogs = servicesOf(ui)->dialogs();

    // Escape on a branch root does nothing on a desktop.
    keys.send(QStringLiteral("Escape"));
    ui.settle();
    EXPECT_FALSE(dialogs->isOpen());

    keys.send(QStringLiteral("Back"));
    ui.settle();
    ASSERT_TRUE(dialogs->isOpen());
    // Kept to tell this dialog from a later one. If the next back request replaced it with a new
    // question, isOpen() would still be true and only the serial would differ.
    const int serial = dialogs->serial();
    {
        UiProbe probe(ui.window());
        EXPECT_EQ(probe.find(QStringLiteral("confirm-dialog-title"))->text, QStringLiteral("Exit Torvel Player?"));
        EXPECT_EQ(probe.find(QStringLiteral("confirm-dialog-message"))->text,
                  QStringLiteral("Playback stops and the app closes."));
        EXPECT_EQ(probe.find(QStringLiteral("confirm-dialog-cancel-label"))->text, QStringLiteral("Stay"));
        EXPECT_EQ(probe.find(QStringLiteral("confirm-dialog-confirm-label"))->text, QStringLiteral("Exit"));
        EXPECT_TRUE(probe.find(QStringLiteral("confirm-dialog-icon"))->visible);
        EXPECT_EQ(probe.focusKey(), QStringLiteral("confirm-dialog-cancel")) << "Stay is focused first";
    }
    // Another back request while the question is open is ignored.
    EXPECT_TRUE(ui.router().maybePop());
    ui.settle();
    EXPECT_EQ(dialogs->serial(), serial);
    EXPECT_TRUE(dialogs->isOpen());

    // Stay has the focus at this point, so Return gives the harmless answer without any move to a
    // button.
    keys.send(QStringLiteral("Return"));
    ui.settle();
    EXPECT_FALSE(dialogs->isOpen());
    EXPECT_EQ(*exits, 0) << "Stay keeps running";
    EXPECT_EQ(ui.router().location(), QStringLiteral("/home"));

    keys.send(QStringLiteral("Back"));
    ui.settle();
    ASSERT_TRUE(dialogs->isOpen()) << "the guard was cleared";
    ui.settlePopups();
    test::saveScreenshot(ui.window(), QStringLiteral("shell-exit-en"));
    // The language is the default English one here, so Exit lies to the right of Stay. In a
    // mirrored layout this key would have to change.
    keys.send(QStringLiteral("Right"));
    EXPECT_EQ(focusKey(ui), QStringLiteral("confirm-dialog-confirm"));
    keys.send(QStringLiteral("Return"));
    ui.settle();
    // The counter runs over the whole test: 0 after Stay and 1 after Exit, so the action ran once
    // and only for the second answer.
    EXPECT_EQ(*exits, 1);

    // Back on another destination's root goes home without asking.
    ui.router().goBranch(5);
    ui.settle();
    // Comparing serials also catches a question that opened and closed again before the check,
    // which isOpen() alone would miss.
    const int asked = dialogs->serial();
    keys.send(QStringLiteral("Back"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/home"));
    EXPECT_EQ(dialogs->serial(), asked);
    EXPECT_FALSE(dialogs->isOpen());
}

// One long walk, in which each key press starts from the focus the previous one left. Inserting or
// removing a press shifts the expectations after it, so change the walk in steps that return to
// the same item.
TEST(TvRail, HandsTheFocusOverBothWaysAndStopsAtTheOtherEdges)
{
    for (const char *language : kLanguages) {
        SCOPED_TRACE(language);
        const bool rtl = QLatin1String(language) == QLatin1String("ar");
        // In Arabic the rail stands on the right, so the two horizontal keys swap roles. The
        // vertical ones stay as they are.
        const QString toContent = rtl ? QStringLiteral("Left") : QStringLiteral("Right");
        const QString toRail = rtl ? QStringLiteral("Right") : QStringLiteral("Left");
        // The rail's position is remembered for the process: each language
        // starts from the first destination.
        ListPositionMemory::instance().remember(QStringLiteral("shellRail"), 0);
        // Built after the position was reset, because the rail takes the first focus from that
        // position when the shell appears.
        UiHarness ui(inLanguage(language, {.formFactor = FormFactor::tv, .location = QStringLiteral("/home")}));
        KeyScript keys(ui.window());
        auto form = mount(ui, "FormSample.qml");
        ASSERT_TRUE(form);

        EXPECT_EQ(focusKey(ui), QStringLiteral("tvDestination0")) << "the rail takes the first focus";
        keys.send(toContent);
        EXPECT_EQ(focusKey(ui), QStringLiteral("form-header")) << "the page's first item";
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(focusKey(ui), QStringLiteral("form-name"));
        // The first Up moves from the name field to the header; the other two find nothing above
        // and must not escape to the rail.
        keys.send(QStringLiteral("Up Up Up"));
        EXPECT_EQ(focusKey(ui), QStringLiteral("form-header")) << "Up at the top stays in the content";
        // Steps down to the name field before leaving, so that the return further on can tell the
        // remembered item from the page's first one.
        keys.send(QStringLiteral("Down"));
        keys.send(toRail);
        EXPECT_EQ(focusKey(ui), QStringLiteral("tvDestination0")) << "the content's edge reaches the rail";
        keys.send(toRail);
        EXPECT_EQ(focusKey(ui), QStringLiteral("tvDestination0")) << "nothing beyond the rail";
        keys.send(QStringLiteral("Down Down"));
        EXPECT_EQ(focusKey(ui), QStringLiteral("tvDestination2"));
        keys.send(QStringLiteral("Up Up Up"));
        EXPECT_EQ(focusKey(ui), QStringLiteral("tvDestination0")) << "the rail's top stays on the rail";
        // From destination 0, seven presses reach destination 7 and the eighth goes on to the
        // profile item.
        keys.send(QStringLiteral("Down Down Down Down Down Down Down Down"));
        EXPECT_EQ(focusKey(ui), QStringLiteral("tvRailProfile")) << "below the destinations";
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(focusKey(ui), QStringLiteral("tvRailProfile"));
        keys.send(toContent);
        EXPECT_EQ(focusKey(ui), QStringLiteral("form-name")) << "back to the remembered item";

        // The remembered item scrolled off: the first visible one.
        keys.send(QStringLiteral("Down Down Down Down Down Down Down Down"));
        EXPECT_EQ(focusKey(ui), QStringLiteral("form-row-6"));
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(focusKey(ui), QStringLiteral("form-footer"));
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(focusKey(ui), QStringLiteral("form-footer")) << "Down at the bottom stays in the content";
        keys.send(QStringLiteral("Up"));
        EXPECT_EQ(focusKey(ui), QStringLiteral("form-row-6"));
        keys.send(toRail);
        EXPECT_EQ(focusKey(ui), QStringLiteral("tvDestination0")) << "the destination of the page shown";
        // Moves the list directly and not by keys, since keys would move the focus and change the
        // remembered item. Row 6 stays remembered but is now out of sight, so the return has to
        // choose another item.
        UiProbe(ui.window()).item(QStringLiteral("form-list"))->setProperty("contentY", 0);
        ui.settle();
        keys.send(toContent);
        EXPECT_EQ(focusKey(ui), QStringLiteral("form-header"));

        UiProbe probe(ui.window());
        const QRectF rail = probe.find(QStringLiteral("tvRail"))->rect;
        const QRectF content = probe.find(QStringLiteral("shellContent"))->rect;
        EXPECT_EQ(rail.width(), 256);
        // Compares two truth values so that one line serves both directions. In a 1280 wide
        // window, a 256 wide rail on the right starts at 1024, beyond the content's left edge; on
        // the left it starts before the content.
        EXPECT_EQ(rtl, rail.left() > content.left()) << "the rail is on the start side";
        EXPECT_EQ(probe.find(QStringLiteral("tvDestination0-label"))->mirrored, rtl);
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
    }
}

// The rail starts on item 2, which is also the page shown, and every later step counts from where
// the focus stands.
TEST(TvRail, ChoosingFromTheRailSwitchesAndTheRailRemembersItsItem)
{
    ListPositionMemory::instance().remember(QStringLiteral("shellRail"), 2);
    UiHarness ui({.formFactor = FormFactor::tv, .location = QStringLiteral("/movies")});
    KeyScript keys(ui.window());
    auto form = mount(ui, "FormSample.qml");
    ASSERT_TRUE(form);
    EXPECT_EQ(focusKey(ui), QStringLiteral("tvDestination2")) << "the rail's remembered item";
    // Goes into the content, moves there and comes back, so the focus really leaves the rail
    // before it is expected on the same item again.
    keys.send(QStringLiteral("Right Down Left"));
    EXPECT_EQ(focusKey(ui), QStringLiteral("tvDestination2"));
    keys.send(QStringLiteral("Down Return"));
    EXPECT_EQ(ui.router().location(), QStringLiteral("/series"));
    EXPECT_EQ(focusKey(ui), QStringLiteral("tvDestination3")) << "the focus stays on the rail";
    // Three steps from destination 3 reach destination 6, Playlists.
    keys.send(QStringLiteral("Down Down Down Return"));
    EXPECT_EQ(ui.router().location(), QStringLiteral("/playlists"));
    // From destination 6, one step reaches destination 7 and the next the profile item, where
    // Return opens the menu.
    keys.send(QStringLiteral("Down Down Return"));
    ui.settle();
    ASSERT_EQ(focusKey(ui), QStringLiteral("profileMenuEntry0")) << "the profile menu opened on Account";
    keys.send(QStringLiteral("Down Down Down Return"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/categories"));
    // Returning to Playlists and not to Home shows that the page chosen in the menu was opened
    // above the destination that was current.
    keys.send(QStringLiteral("Back"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/playlists"));
}

// By keys, on a desktop as on a television and in both writing directions:
// a destination is chosen on the rail, Back goes home, and the arrow from
// the home page into the rail lands on Home (the page shown), not on the
// entry used last.
TEST(ShellRail, TheArrowIntoTheRailLandsOnTheDestinationShown)
{
    for (const test::KeysCase &c : test::kKeysCases) {
        SCOPED_TRACE(c.trace());
        const bool tv = c.tv();
        const QString entry = tv ? QStringLiteral("tvDestination") : QStringLiteral("desktopDestination");
        ListPositionMemory::instance().remember(QStringLiteral("shellRail"), 0);
        UiHarness ui(inLanguage(c.language, {.formFactor = c.formFactor, .location = QStringLiteral("/home")}));
        KeyScript keys(ui.window());
        // On a television the rail takes the first focus by itself. On a desktop the test has to
        // put it there, or the key walk would have no defined start.
        if (!tv)
            UiProbe(ui.window()).item(entry + u'0')->forceActiveFocus(Qt::TabFocusReason);
        ui.settle();
        ASSERT_EQ(focusKey(ui), entry + u'0');
        keys.send(QStringLiteral("Down Down Down Return"));
        ui.settle();
        ASSERT_EQ(ui.router().location(), QStringLiteral("/series"));
        EXPECT_EQ(focusKey(ui), entry + u'3');
        // Home is now shown while destination 3 was the last rail entry used. That difference is
        // what the final arrow needs: a rail that merely restored its last entry would land on 3
        // and not on 0.
        keys.send(QStringLiteral("Back"));
        ui.settle();
        ASSERT_EQ(ui.router().location(), QStringLiteral("/home"));
        keys.send(c.toContent());
        ui.settle();
        // Makes sure the focus has left the rail. Otherwise the next arrow would start on the rail
        // and prove nothing about entering it.
        ASSERT_FALSE(focusKey(ui).startsWith(entry)) << "in the home page: " << focusKey(ui).toStdString();
        keys.send(c.toRail());
        ui.settle();
        EXPECT_EQ(focusKey(ui), entry + u'0') << "the destination of the page shown";
        // One step down from Home opens Live TV, which shows that the rail moves on from the entry
        // it landed on and not from an older position.
        keys.send(QStringLiteral("Down Return"));
        ui.settle();
        EXPECT_EQ(ui.router().location(), QStringLiteral("/live"));
    }
}

TEST(ShellLayout, DesktopRailExtendsAt1100AndTelevisionItemsFollowTheHeight)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    struct Width {
        int window;
        qreal rail;
        bool word;
    };
    // The first two widths sit on either side of the change: at 1099 the rail takes 88 and leaves
    // 1011 for the content, at 1100 it takes 264 and leaves 836. The content is thus narrower just
    // above the limit than just below it.
    for (const Width w : {Width{1099, 88, false}, Width{1100, 264, true}, Width{1280, 264, true}}) {
        SCOPED_TRACE(w.window);
        resize(ui, w.window, 720);
        UiProbe probe(ui.window());
        EXPECT_EQ(probe.find(QStringLiteral("desktopRail"))->rect, QRectF(0, 0, w.rail, 720));
        EXPECT_EQ(probe.find(QStringLiteral("shellContent"))->rect, QRectF(w.rail, 0, w.window - w.rail, 720));
        EXPECT_EQ(probe.find(QStringLiteral("desktopRail-brand-word"))->visible, w.word);
        EXPECT_EQ(probe.find(QStringLiteral("desktopDestination3-label"))->visible, w.word)
            << "collapsed, only the selected destination shows its label";
        // Home is the page shown, so its label must be visible at every width, including the
        // collapsed one.
        EXPECT_TRUE(probe.find(QStringLiteral("desktopDestination0-label"))->visible);
    }
    // A short window scrolls the rail.
    resize(ui, 1099, 400);
    auto *scroll = UiProbe(ui.window()).item(QStringLiteral("desktopRailScroll"));
    ASSERT_TRUE(scroll);
    // Content taller than its viewport means that there is something to scroll. The next line asks
    // only that the profile item exists, not that it is in view.
    EXPECT_GT(scroll->property("contentHeight").toReal(), scroll->height());
    EXPECT_TRUE(UiProbe(ui.window()).find(QStringLiteral("desktopRailProfile")));

    UiHarness tv({.formFactor = FormFactor::tv, .location = QStringLiteral("/home")});
    struct Height {
        int window;
        qreal item;
    };
    // A tall and a short window give the two item heights, 52 and 36. Heights between them are not
    // pinned down here.
    for (const Height h : {Height{1080, 52}, Height{400, 36}}) {
        SCOPED_TRACE(h.window);
        resize(tv, 1280, h.window);
        UiProbe probe(tv.window());
        ASSERT_TRUE(probe.find(QStringLiteral("tvDestination0"))) << dump(probe).toStdString();
        // The item's own extent: the rail holds the first focus, whose ring
        // grows the drawn box while it animates.
        EXPECT_EQ(probe.item(QStringLiteral("tvDestination0"))->height(), h.item);
    }
}

// Adds the picture to the caller's list in call order, which becomes the order on the contact
// sheet. A lint problem is reported without stopping, so the picture that shows it is still saved.
void saveShellShots(UiHarness &ui, const QString &name, QStringList &shots)
{
    ui.settlePopups(); // menus and dialogs fade in
    UiProbe probe(ui.window());
    EXPECT_TRUE(probe.allLints().isEmpty()) << name.toStdString() << probe.allLints().join('\n').toStdString();
    shots << test::saveScreenshot(ui.window(), name);
}

TEST(ShellScreens, EveryLayoutInThreeLanguages)
{
    // Outlives the harnesses, which each end with their own block. A language adds six pictures:
    // two desktop widths, one television, two phone and one profile menu, so the sheet gets 18.
    QStringList shots;
    for (const char *language : kLanguages) {
        SCOPED_TRACE(language);
        const bool rtl = QLatin1String(language) == QLatin1String("ar");
        const QString lang = QString::fromLatin1(language);
        {
            UiHarness ui(inLanguage(language, {.location = QStringLiteral("/movies")}));
            for (int width : {1099, 1100}) {
                resize(ui, width, 720);
                UiProbe probe(ui.window());
                const QRectF rail = probe.find(QStringLiteral("desktopRail"))->rect;
                // A rail on the left starts at 0. On the right it starts at the window width less
                // its own: an 88 wide rail at 1099 starts at 1011.
                EXPECT_EQ(rail.left() > 0, rtl) << width;
                EXPECT_EQ(probe.find(QStringLiteral("desktopDestination2-label"))->mirrored, rtl);
                const QRectF pill = probe.find(QStringLiteral("desktopDestination2-indicator"))->rect;
                const QRectF label = probe.find(QStringLiteral("desktopDestination2-label"))->rect;
                EXPECT_EQ(pill.size(), QSizeF(56, 32));
                // The label's place follows the rail's form: beside the indicator when extended,
                // beneath it when collapsed. Beside means to its left in Arabic, so there the
                // label's right edge is compared with the indicator's left edge.
                if (width >= 1100)
                    EXPECT_TRUE(rtl ? label.right() <= pill.left() : label.left() >= pill.right())
                        << "the label stands after the indicator";
                else
                    EXPECT_GE(label.top(), pill.bottom()) << "the label stands under the indicator";
                saveShellShots(ui, QStringLiteral("shell-desktop-%1-%2").arg(width).arg(lang), shots);
            }
        }
        {
            ListPositionMemory::instance().remember(QStringLiteral("shellRail"), 1);
            UiHarness ui(inLanguage(language, {.formFactor = FormFactor::tv, .location = QStringLiteral("/live")}));
            // The rail's selected item (Live TV) and its focused one (Movies):
            // the rail has the first focus on its remembered item.
            EXPECT_EQ(focusKey(ui), QStringLiteral("tvDestination1"));
            KeyScript(ui.window()).send(QStringLiteral("Down"));
            EXPECT_EQ(focusKey(ui), QStringLiteral("tvDestination2"));
            saveShellShots(ui, QStringLiteral("shell-tv-%1").arg(lang), shots);
        }
        {
            UiHarness ui(
                inLanguage(language, {.formFactor = FormFactor::phone, .location = QStringLiteral("/playlists")}));
            saveShellShots(ui, QStringLiteral("shell-phone-%1").arg(lang), shots);
            click(ui, QStringLiteral("phoneNavMore"));
            ui.settle();
            saveShellShots(ui, QStringLiteral("shell-phone-more-%1").arg(lang), shots);
        }
        {
            UiHarness ui(inLanguage(language, {.location = QStringLiteral("/home")}));
            click(ui, QStringLiteral("desktopRailProfile"));
            ui.settle();
            EXPECT_EQ(focusKey(ui), QStringLiteral("profileMenuEntry0"));
            saveShellShots(ui, QStringLiteral("shell-profile-%1").arg(lang), shots);
        }
    }
    test::saveContactSheet(shots, QStringLiteral("shell-sheet"), 4);
}

// A page opened from a menu or sheet keeps the first focus the page gives:
// the closing menu does not hand the focus back to its opener. A menu closed
// without a choice does.
TEST(ShellMenus, APageOpenedFromAMenuKeepsItsOwnFirstFocus)
{
    // A menu is opened by a click, by keys, or by both in that order, and an entry is chosen in
    // the same way. An empty key string sends nothing, so rows can leave out the part they do not
    // need.
    struct Opening {
        const char *name;
        FormFactor formFactor;
        const char *opener;  // clicked to open the menu, or null for keys
        const char *toMenu;  // keys that open the menu from the first focus
        const char *menuKey; // the menu's first focus, or null when it has none
        const char *choose;  // clicked in the menu, or null for keys
        const char *chooseKeys;
    };
    // All three rows choose the entry with index 2, which opens the About page: two Downs from
    // entry 0, or a click on "moreMenuProfile2". A change in the order of the entries has to be
    // followed in each row.
    const Opening openings[] = {
        {"desktop profile menu", FormFactor::desktop, "desktopRailProfile", "", "profileMenuEntry0", nullptr,
         "Down Down Return"},
        {"television profile menu", FormFactor::tv, nullptr, "Down Return", "profileMenuEntry0", nullptr,
         "Down Down Return"},
        {"phone more sheet", FormFactor::phone, "phoneNavMore", "", nullptr, "moreMenuProfile2", ""},
    };
    for (const Opening &o : openings) {
        SCOPED_TRACE(o.name);
        // The television rail starts on its last destination, above Profile.
        ListPositionMemory::instance().remember(QStringLiteral("shellRail"), 7);
        UiHarness ui({.formFactor = o.formFactor, .location = QStringLiteral("/home")});
        KeyScript keys(ui.window());
        // Used only in the failure text below. The focus is expected on the opener, which on the
        // television is not this item, since a Down comes before the menu opens.
        const QString before = focusKey(ui);
        // An assertion that fails in here leaves only the lambda, so the test carries on. For the
        // phone sheet there is no first focus to wait for, and settling has to be enough.
        const auto openMenu = [&] {
            if (o.opener)
                click(ui, QString::fromLatin1(o.opener));
            keys.send(QString::fromLatin1(o.toMenu));
            ui.settle();
            if (o.menuKey) {
                // Polls for the focus, because the menu may take it only after the shell has
                // settled.
                ASSERT_TRUE(test::waitUntil([&] { return focusKey(ui) == QLatin1String(o.menuKey); }))
                    << focusKey(ui).toStdString();
            }
        };
        // The phone sheet has no first focus of its own in the table, so it skips this part and
        // goes straight to choosing a page.
        if (o.menuKey) {
            // Closed without a choice: the focus goes back where it was.
            openMenu();
            const QString opener = o.opener ? QString::fromLatin1(o.opener) : QStringLiteral("tvRailProfile");
            keys.send(QStringLiteral("Escape"));
            ui.settle();
            EXPECT_TRUE(test::waitUntil([&] { return focusKey(ui) == opener; }))
                << focusKey(ui).toStdString() << " before the menu: " << before.toStdString();
        }
        // On the television the focus is on the profile item by now, not on destination 7. The
        // same keys still work: Down has nowhere further to go and Return opens the menu.
        openMenu();
        if (o.choose)
            click(ui, QString::fromLatin1(o.choose));
        keys.send(QString::fromLatin1(o.chooseKeys));
        ui.settle();
        EXPECT_EQ(ui.router().location(), QStringLiteral("/about"));
        EXPECT_TRUE(test::waitUntil([&] { return focusKey(ui) == QStringLiteral("about-licenses"); }))
            << focusKey(ui).toStdString();
        // Pressing a key after the focus check shows that key handling really moved to the new
        // page along with the focus.
        keys.send(QStringLiteral("Up"));
        EXPECT_EQ(focusKey(ui), QStringLiteral("about-back")) << "the keys move from the page's focus";
        if (o.menuKey) {
            // Back on the home page with the opener focused, the menu opens
            // on its first entry again.
            const QString opener = o.opener ? QString::fromLatin1(o.opener) : QStringLiteral("tvRailProfile");
            keys.send(QStringLiteral("Back"));
            EXPECT_EQ(ui.router().location(), QStringLiteral("/home"));
            ASSERT_TRUE(test::waitUntil([&] { return focusKey(ui) == opener; })) << focusKey(ui).toStdString();
            // A click works from any focus. With keys the opener already has the focus, so Return
            // alone is sent and not the whole opening sequence.
            if (o.opener)
                click(ui, opener);
            else
                keys.send(QStringLiteral("Return"));
            EXPECT_TRUE(test::waitUntil([&] { return focusKey(ui) == QLatin1String(o.menuKey); }))
                << focusKey(ui).toStdString();
        }
    }
}

// Each language goes through the page twice over: first as the only page, then pushed above
// Movies, since Back has a different target in each case.
TEST(InvalidLinkPage, TextsFocusAndItsTwoWaysOut)
{
    // The texts are UTF-8 and are compared in full, so a change to a translation has to be made
    // here too.
    struct Texts {
        const char *language, *title, *message, *back, *home;
    };
    const Texts texts[] = {
        {"en", "This link is not valid", "The page you tried to open does not exist or is missing information.", "Back",
         "Home"},
        {"fr", "Ce lien n’est pas valide",
         "La page que vous avez essayé d’ouvrir n’existe pas ou il lui manque des informations.", "Retour", "Accueil"},
        {"ar", "هذا الرابط غير صالح", "الصفحة التي حاولت فتحها غير موجودة أو تنقصها معلومات.", "رجوع", "الرئيسية"},
    };
    QStringList shots;
    for (const Texts &t : texts) {
        SCOPED_TRACE(t.language);
        // This location opens the invalid-link page directly, with no page beneath it to go back
        // to.
        UiHarness ui(inLanguage(t.language, {.location = QStringLiteral("/live/guide/channel")}));
        {
            UiProbe probe(ui.window());
            ASSERT_TRUE(probe.find(QStringLiteral("invalid-link-title"))) << dump(probe).toStdString();
            EXPECT_EQ(probe.find(QStringLiteral("invalid-link-title"))->text, QString::fromUtf8(t.title));
            EXPECT_EQ(probe.find(QStringLiteral("invalid-link-message"))->text, QString::fromUtf8(t.message));
            EXPECT_EQ(probe.find(QStringLiteral("invalid-link-back-label"))->text, QString::fromUtf8(t.back));
            EXPECT_EQ(probe.find(QStringLiteral("invalid-link-home-label"))->text, QString::fromUtf8(t.home));
            EXPECT_EQ(probe.focusKey(), QStringLiteral("invalid-link-back")) << "Back is focused first";
            const QRectF title = probe.find(QStringLiteral("invalid-link-title"))->rect;
            // The title may take at most 632, so a long translation has to wrap or shrink and not
            // widen past that.
            EXPECT_LE(title.width(), 680 - 48);
            EXPECT_EQ(probe.find(QStringLiteral("invalid-link-back"))->mirrored,
                      QLatin1String(t.language) == QLatin1String("ar"));
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
        ui.settle();
        shots << test::saveScreenshot(ui.window(), QStringLiteral("invalid-link-%1").arg(QLatin1String(t.language)));

        // Back with nothing beneath goes home.
        KeyScript(ui.window()).send(QStringLiteral("Return"));
        // Back holds the first focus, so the Return above activates it without any move.
        ui.settle();
        EXPECT_EQ(ui.router().location(), QStringLiteral("/home"));

        // Pushed above a branch, Back pops to it and Home goes home.
        ui.router().goBranch(2);
        // Pushed and not opened with go(), so that /movies stays beneath as the page Back must
        // reveal.
        ui.router().pushLocation(QStringLiteral("/movies/detail"));
        ui.settle();
        click(ui, QStringLiteral("invalid-link-back"));
        EXPECT_EQ(ui.router().location(), QStringLiteral("/movies"));
        // The click on Back left /movies on top, so the second page is pushed above the same place
        // and the two buttons are compared from the same start.
        ui.router().pushLocation(QStringLiteral("/nowhere"));
        ui.settle();
        click(ui, QStringLiteral("invalid-link-home"));
        EXPECT_EQ(ui.router().location(), QStringLiteral("/home"));
        // Home must leave the pushed page behind. If /home had been placed above it, the location
        // would look right but there would still be a page to pop.
        EXPECT_FALSE(ui.router().canPop());
    }
    test::saveContactSheet(shots, QStringLiteral("invalid-link-sheet"), 3);
}

} // namespace
} // namespace torvel
