// The key layer, the focus navigator and the focus surface in a real window:
// keys sent into the window, the item tree read back (focus, geometry,
// mirroring), screenshots in English, French and Arabic.

#include "player/transport_action_sink.h"
#include "ui/focus/key_dispatcher.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QKeyEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace torvel {
namespace {

using test::dump;
using test::inLanguage;
using test::KeyScript;
using test::mount;
using test::pixelAt;
using test::servicesOf;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// Sends one key press straight to the window and answers whether anything
// took it.
bool pressTaken(QQuickWindow *window, int key)
{
    // sendEvent() delivers at once and does not take ownership, so the event can live on the stack
    // and its accepted flag can be read afterwards.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    // The release is sent so that no key stays held for the next call; the answer rests on the
    // press alone.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    return press.isAccepted();
}

// Waits until the surface `key` of the focus sheet is drawn `width` wide (its
// scale animates).
bool sheetWidthReaches(QQuickWindow *window, const char *key, qreal width)
{
    // Polls for up to 20 s and reads the item tree anew each time. The tolerance of 0.01 is far
    // below the 3.4 px between resting and hovered, so a scale that has barely begun or is midway
    // does not pass.
    return QTest::qWaitFor(
        [&] {
            const auto *found = UiProbe(window).find(QString::fromLatin1(key));
            return found && std::abs(found->rect.width() - width) < 0.01;
        },
        20000);
}

// Moves the mouse onto the sheet's surface `key` and returns once any scale
// the move started there has run its course: the move also leaves the
// hovered "focus-resting", whose scale back runs as long, with the same
// animation clock, and is waited for.
void hoverSheetSurface(QQuickWindow *window, const char *key)
{
    // Starts from a point near the window's left edge, so that the next move enters
    // "focus-resting" from outside.
    QTest::mouseMove(window, QPoint(2, 700));
    QTest::mouseMove(window, UiProbe(window).find(QStringLiteral("focus-resting"))->rect.center().toPoint());
    // 170 * 1.02 is 173.4, the hovered width. A failed assertion leaves this helper only; the
    // calling test goes on.
    ASSERT_TRUE(sheetWidthReaches(window, "focus-resting", 170 * 1.02));
    QTest::mouseMove(window, UiProbe(window).find(QString::fromLatin1(key))->rect.center().toPoint());
    ASSERT_TRUE(sheetWidthReaches(window, "focus-resting", 170));
}

// A page to push above a branch root, so that going back has something to pop.
const QString kDetails = QStringLiteral("/movies/detail?key=x:7");

TEST(KeyLayer, EscapePopsAPushedPageButNotABranchRoot)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    KeyScript keys(ui.window());
    keys.send(QStringLiteral("Escape"));
    // Without letting the window settle, an unchanged location could simply mean that the key had
    // not been worked off yet.
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/home")) << "a branch root stays";

    ui.router().pushLocation(kDetails);
    ui.settle();
    keys.send(QStringLiteral("Escape"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/home"));

    // The platform back key goes back the same way; the mouse back button too.
    ui.router().pushLocation(kDetails);
    ui.settle();
    keys.send(QStringLiteral("Back"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/home"));
    // Each way back gets a freshly pushed page, because the one before has already been popped.
    ui.router().pushLocation(kDetails);
    ui.settle();
    QTest::mouseClick(ui.window(), Qt::BackButton, Qt::NoModifier, QPoint(600, 300));
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/home"));
}

TEST(KeyLayer, EscapeNeverAsksABranchRootButTheBackKeyDoes)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    auto sample = mount(ui, "NestedSample.qml", {{QStringLiteral("takesBack"), true}});
    ASSERT_TRUE(sample);
    // Registering the sample under the id of the top page is what lets the key layer ask it.
    // `backAsked` then counts how often its own back was called.
    servicesOf(ui)->registerPage(ui.router().topPageId(), sample);
    KeyScript keys(ui.window());
    keys.send(QStringLiteral("Escape"));
    QTest::mouseClick(ui.window(), Qt::BackButton, Qt::NoModifier, QPoint(600, 600));
    EXPECT_EQ(sample->property("backAsked").toInt(), 0) << "no exit question from Escape or the mouse";
    keys.send(QStringLiteral("Back"));
    EXPECT_EQ(sample->property("backAsked").toInt(), 1) << "the platform back reaches the page's own back";
    // The page took the back for itself, so the branch root stays where it is.
    EXPECT_EQ(ui.router().location(), QStringLiteral("/home"));
}

TEST(KeyLayer, OnTelevisionEscapeIsNotBackButTheBackKeyIs)
{
    // The same page and keys as on the desktop, with another form factor: here Escape and the
    // mouse back button must both leave the pushed page alone.
    UiHarness ui({.formFactor = FormFactor::tv, .location = QStringLiteral("/home")});
    KeyScript keys(ui.window());
    ui.router().pushLocation(kDetails);
    ui.settle();
    keys.send(QStringLiteral("Escape"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), kDetails);
    QTest::mouseClick(ui.window(), Qt::BackButton, Qt::NoModifier, QPoint(600, 300));
    ui.settle();
    EXPECT_EQ(ui.router().location(), kDetails);
    // Shows that the page could be popped all along, so the two checks above did not pass for want
    // of a way back.
    keys.send(QStringLiteral("Back"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/home"));
}

TEST(KeyLayer, WithAPopupOpenEscapeClosesThePopupOnly)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    KeyScript keys(ui.window());
    ui.router().pushLocation(kDetails);
    ui.settle();
    auto sample = mount(ui, "PopupSample.qml");
    ASSERT_TRUE(sample);
    // Taken as a plain QObject: the test reads its properties and calls its methods by name and
    // needs no popup class.
    auto *popup = sample->property("popup").value<QObject *>();
    ASSERT_TRUE(popup);

    keys.send(QStringLiteral("Down"));
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("popup-opener")) << "the page's first item";
    keys.send(QStringLiteral("Return"));
    ui.settle();
    // A popup that is still playing its enter transition is visible but not yet opened, so either
    // one will do.
    ASSERT_TRUE(popup->property("opened").toBool() || popup->property("visible").toBool());

    // Arrows move inside the popup, the topmost root.
    keys.send(QStringLiteral("Down"));
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("popup-first"));
    keys.send(QStringLiteral("Down"));
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("popup-second"));
    keys.send(QStringLiteral("Down"));
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("popup-second")) << "nothing below it in the popup";

    keys.send(QStringLiteral("Escape"));
    ui.settle();
    EXPECT_FALSE(popup->property("visible").toBool());
    EXPECT_EQ(ui.router().location(), kDetails) << "the page under the popup stays";
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("popup-opener")) << "the focus came back";

    // The mouse back button closes an open popup rather than the page.
    QMetaObject::invokeMethod(popup, "open");
    ui.settle();
    QTest::mouseClick(ui.window(), Qt::BackButton, Qt::NoModifier, QPoint(500, 200));
    ui.settle();
    EXPECT_FALSE(popup->property("visible").toBool());
    EXPECT_EQ(ui.router().location(), kDetails);

    // The same key that closed the popup before now pops the page, as the popup no longer stands
    // in front of it.
    keys.send(QStringLiteral("Escape"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/home")) << "without the popup Escape goes back";
}

TEST(KeyLayer, MediaKeysReachTheSinkHandlerElsePassOn)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    // Read from the harness's own container, so this is the sink the window's key layer dispatches
    // to.
    auto sink = ui.container().read(transportActionSinkProvider());
    EXPECT_FALSE(pressTaken(ui.window(), Qt::Key_MediaPlay)) << "no player: the key passes on";

    std::vector<TransportAction> actions;
    // The handler writes to a local vector, so it is cleared again before the test ends. The token
    // is what clearHandler() needs for that.
    const int token = sink->setHandler([&](TransportAction a) { actions.push_back(a); });
    for (int key : {int(Qt::Key_MediaTogglePlayPause), int(Qt::Key_MediaStop), int(Qt::Key_AudioForward)})
        EXPECT_TRUE(pressTaken(ui.window(), key)) << key;
    // Checked while a handler is installed, so the key passes on because of what it is and not for
    // want of a handler.
    EXPECT_FALSE(pressTaken(ui.window(), Qt::Key_F5)) << "not a media key";
    EXPECT_EQ(actions, (std::vector{TransportAction::playPause, TransportAction::stop, TransportAction::fastForward}));
    sink->clearHandler(token);
}

// While a text field has the focus Escape and the media keys stay with it;
// the remote's Back, which an ordinary field does not take, goes back.
TEST(KeyLayer, OnlyTheRemotesBackActsWhileATextFieldHasTheFocus)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    KeyScript keys(ui.window());
    ui.router().pushLocation(kDetails);
    ui.settle();
    auto sample = mount(ui, "TextFieldSample.qml");
    ASSERT_TRUE(sample);
    auto *field = UiProbe(ui.window()).item(QStringLiteral("text-sample-field"));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    // All that follows depends on the key layer seeing a text field in focus, hence the assertion.
    ASSERT_TRUE(servicesOf(ui)->keys()->isTypingInTextField());

    auto sink = ui.container().read(transportActionSinkProvider());
    int actions = 0;
    // With a handler installed, a count of zero shows that the field kept the media key. Without
    // one the sink would have had nothing to run anyway.
    const int token = sink->setHandler([&](TransportAction) { ++actions; });
    keys.send(QStringLiteral("Escape MediaPlay"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), kDetails);
    EXPECT_EQ(actions, 0);
    // Letters still arrive after Escape, so the field has kept the focus as well.
    keys.send(QStringLiteral("a b"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("ab"));
    sink->clearHandler(token);
    keys.send(QStringLiteral("Back"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/home")) << "the remote's Back is never held by a field";
}

TEST(KeyLayer, EarlyHandlersSeeKeysFirstAndABackAControlTookDoesNotPop)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    ui.router().pushLocation(kDetails);
    ui.settle();
    auto sample = mount(ui, "NestedSample.qml");
    ASSERT_TRUE(sample);
    KeyDispatcher *keys = servicesOf(ui)->keys();
    ASSERT_TRUE(keys);

    // The sample stands as the page's screen: its pre-handler takes F2.
    servicesOf(ui)->registerPage(ui.router().topPageId(), sample);
    EXPECT_TRUE(pressTaken(ui.window(), Qt::Key_F2));
    EXPECT_EQ(sample->property("preTaken").toInt(), 1);
    // Sent before the hook is set, to show that F3 has no taker of its own; the same key is taken
    // once the hook is there.
    EXPECT_FALSE(pressTaken(ui.window(), Qt::Key_F3));
    // The hook answers whether it took the key. It is emptied again below so that it does not act
    // on the keys that follow.
    keys->setShellShortcutHook([](const KeyInput &k) { return k.key == Qt::Key_F3; });
    EXPECT_TRUE(pressTaken(ui.window(), Qt::Key_F3)) << "the shell's shortcut hook";
    keys->setShellShortcutHook({});

    // A panel that closes on Back takes the press: the page stays.
    UiProbe(ui.window()).item(QStringLiteral("back-panel"))->forceActiveFocus();
    KeyScript(ui.window()).send(QStringLiteral("Back"));
    ui.settle();
    // The panel acted once on the Back, and the press must not pop the page in addition.
    EXPECT_EQ(sample->property("panelClosed").toInt(), 1);
    EXPECT_EQ(ui.router().location(), kDetails);

    // Back held while the application leaves the foreground is forgotten.
    QTest::keyPress(ui.window(), Qt::Key_Back);
    EXPECT_TRUE(keys->backGuard().hasPending());
    // Emits the signal by hand. The application's real state does not change; the key layer only
    // hears that it did.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(keys->backGuard().hasPending());
    // Ends the key press begun above, so that the Back sent next is a new one.
    QTest::keyRelease(ui.window(), Qt::Key_Back);

    // Away from the panel, which would take the Back again.
    UiProbe(ui.window()).item(QStringLiteral("nested-top"))->forceActiveFocus();
    KeyScript(ui.window()).send(QStringLiteral("Back"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/home")) << "a Back no control took goes back";
}

// Walks one form from top to bottom and back with the arrows, once per language. The same steps
// must hold in the mirrored Arabic layout, so the sideways arrow and the horizontal measurements
// depend on `rtl`.
TEST(FocusTraversal, RowsOfATelevisionFormInEveryLanguage)
{
    for (const char *language : {"en", "fr", "ar"}) {
        const bool rtl = QLatin1String(language) == QLatin1String("ar");
        SCOPED_TRACE(language);
        // A page above the shell, so the form has the whole window.
        UiHarness ui(inLanguage(language, {.formFactor = FormFactor::tv, .location = QStringLiteral("/welcome")}));
        KeyScript keys(ui.window());
        auto form = mount(ui, "FormSample.qml");
        ASSERT_TRUE(form);
        // Reads the window anew on each call, so it gives the focus as it is after the last key.
        auto focus = [&] { return UiProbe(ui.window()).focusKey(); };
        // The second field lies towards the end of the row, which is the left in Arabic.
        const QString toSecond = rtl ? QStringLiteral("Left") : QStringLiteral("Right");

        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(focus(), QStringLiteral("form-header")) << "the first arrow focuses the first item";
        keys.send(QStringLiteral("Up"));
        EXPECT_EQ(focus(), QStringLiteral("form-header")) << "the top row stays";
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(focus(), QStringLiteral("form-name"));
        keys.send(toSecond);
        EXPECT_EQ(focus(), QStringLiteral("form-server"));
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(focus(), QStringLiteral("form-save"));
        keys.send(QStringLiteral("Up"));
        EXPECT_EQ(focus(), QStringLiteral("form-server")) << "the field whose start edge is nearest the button's";
        // Four steps from the server field: the save button first, as above, then into the list
        // and down to row 2.
        keys.send(QStringLiteral("Down Down Down Down"));
        EXPECT_EQ(focus(), QStringLiteral("form-row-2"));
        // The row the focus left shrinks back to its size over the focus
        // motion; its edge is measured once it has.
        EXPECT_TRUE(test::waitUntil([&] {
            const QQuickItem *left = UiProbe(ui.window()).item(QStringLiteral("form-row-1"));
            return left && qFuzzyCompare(left->scale(), 1.0);
        }));
        ui.settle();
        {
            // One reading serves all the measurements in this block, so they describe the same
            // moment.
            UiProbe probe(ui.window());
            const auto *list = probe.find(QStringLiteral("form-list"));
            const auto *row = probe.find(QStringLiteral("form-row-2"));
            ASSERT_TRUE(list && row) << dump(probe).toStdString();
            // A content offset above zero shows that the list really scrolled and that row 2 was
            // not in view from the start.
            EXPECT_GT(probe.item(QStringLiteral("form-list"))->property("contentY").toReal(), 0);
            EXPECT_NEAR(row->rect.bottom(), list->rect.bottom() - 8, 4) << "scrolled in at the bottom, ring and all";
            const auto *name = probe.find(QStringLiteral("form-name"));
            const QRectF other = probe.find(QStringLiteral("form-row-1"))->rect;
            // Measured on row 1, which is no longer focused and so has its plain size. The inset
            // of 8 px is counted from the list's right edge in Arabic and from its left edge
            // otherwise.
            EXPECT_NEAR(rtl ? list->rect.right() - other.right() : other.left() - list->rect.left(), 8, 0.5)
                << "rows start at the start edge";
            const auto *server = probe.find(QStringLiteral("form-server"));
            EXPECT_EQ(name->mirrored, rtl);
            // Comparing with `rtl` checks both directions in one line: the server field must lie
            // left of the name field in Arabic and must not in English or French.
            EXPECT_EQ(server->rect.x() < name->rect.x(), rtl) << "the second field lies towards the end";
        }
        // Rows 3, 4, 5 and 6 take four steps, the footer the fifth.
        keys.send(QStringLiteral("Down Down Down Down Down"));
        EXPECT_EQ(focus(), QStringLiteral("form-footer")) << "after the list's last row";
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(focus(), QStringLiteral("form-footer")) << "the last row stays";
        keys.send(QStringLiteral("Up"));
        EXPECT_EQ(focus(), QStringLiteral("form-row-6"));
        EXPECT_TRUE(UiProbe(ui.window()).allLints().isEmpty())
            << UiProbe(ui.window()).allLints().join('\n').toStdString();
        ui.settle();
        test::saveScreenshot(ui.window(), QStringLiteral("focus-form-%1").arg(QLatin1String(language)));
    }
}

TEST(FocusTraversal, ReversalReturnsAndGeometryPicksTheNearest)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    KeyScript keys(ui.window());
    auto sheet = mount(ui, "FocusSheet.qml");
    ASSERT_TRUE(sheet);
    auto focus = [&] { return UiProbe(ui.window()).focusKey(); };
    keys.send(QStringLiteral("Right"));
    EXPECT_EQ(focus(), QStringLiteral("focus-focused"));
    // The first step goes to "focus-hovered", the second past the disabled surface to
    // "focus-resting".
    keys.send(QStringLiteral("Right Right"));
    EXPECT_EQ(focus(), QStringLiteral("focus-resting")) << "the disabled one and shown-only ones are skipped";
    keys.send(QStringLiteral("Right"));
    EXPECT_EQ(focus(), QStringLiteral("focus-card"));
    keys.send(QStringLiteral("Left"));
    EXPECT_EQ(focus(), QStringLiteral("focus-resting"));
    keys.send(QStringLiteral("Up"));
    EXPECT_EQ(focus(), QStringLiteral("focus-resting")) << "nothing above";
}

TEST(FocusTraversal, GroupEdgesLabelsAndTheClimb)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    KeyScript keys(ui.window());
    auto sample = mount(ui, "NestedSample.qml");
    ASSERT_TRUE(sample);
    auto focus = [&] { return UiProbe(ui.window()).focusKey(); };
    // Puts the focus on an item directly, so each check starts from a known place instead of the
    // end of the one before.
    auto focusOn = [&](const char *key) { UiProbe(ui.window()).item(QString::fromLatin1(key))->forceActiveFocus(); };

    // "stop-1" is at the edge of its group both upwards and downwards, so neither arrow may move
    // the focus, while a sideways step inside the group still works.
    focusOn("stop-1");
    keys.send(QStringLiteral("Up"));
    EXPECT_EQ(focus(), QStringLiteral("stop-1")) << "a group that stops keeps the focus at its edge";
    keys.send(QStringLiteral("Down"));
    EXPECT_EQ(focus(), QStringLiteral("stop-1"));
    keys.send(QStringLiteral("Right"));
    EXPECT_EQ(focus(), QStringLiteral("stop-2"));

    focusOn("leave-1");
    keys.send(QStringLiteral("Up"));
    EXPECT_EQ(focus(), QStringLiteral("stop-1")) << "a group that lets go: the enclosing one chooses";
    focusOn("leave-2");
    keys.send(QStringLiteral("Down"));
    EXPECT_EQ(focus(), QStringLiteral("nested-bottom"));
    // The way back wins over geometry here: without it an upward step from "nested-bottom" leads
    // to "leave-1", as the climb further down shows.
    keys.send(QStringLiteral("Up"));
    EXPECT_EQ(focus(), QStringLiteral("leave-2")) << "the reverse key returns where the focus came from";

    FocusNavigator *navigator = servicesOf(ui)->keys()->navigator();
    EXPECT_EQ(navigator->findByLabel(QStringLiteral("bottom-label")),
              UiProbe(ui.window()).item(QStringLiteral("nested-bottom")));
    // An unknown label gives a null item.
    EXPECT_FALSE(navigator->findByLabel(QStringLiteral("no-such-label")));
    EXPECT_TRUE(FocusNavigator::isWithinSubtree(UiProbe(ui.window()).item(QStringLiteral("stop-2")), sample));
    EXPECT_FALSE(FocusNavigator::isWithinSubtree(sample, sample)) << "an item is not within its own subtree";

    // The climb: from the bottom, a step per turn up to the stop section.
    focusOn("nested-bottom");
    auto *stopSection = UiProbe(ui.window()).item(QStringLiteral("nested-stop-group"));
    bool finished = false;
    // Connected before the climb starts, because its first step is taken inside the call itself.
    QObject::connect(navigator, &FocusNavigator::climbFinished, [&] { finished = true; });
    navigator->climbFocusUp(sample, stopSection);
    EXPECT_EQ(focus(), QStringLiteral("leave-1")) << "the first step at once";
    // The climb goes from "nested-bottom" by "leave-1" to "stop-1" and ends there, as that item
    // lies in the stop section.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
    EXPECT_EQ(focus(), QStringLiteral("stop-1"));
    // False means there is no further step to take: the focus is already inside the section the
    // climb leads to.
    EXPECT_FALSE(navigator->hopFocusUp(sample, stopSection)) << "inside the stop section";
    focusOn("back-panel");
    // True although the focus does not move, so the answer alone does not tell whether a step got
    // anywhere.
    EXPECT_TRUE(navigator->hopFocusUp(sample, stopSection));
    EXPECT_EQ(focus(), QStringLiteral("back-panel")) << "nothing above: the step stays, the climb would end";
}

// Tab follows Qt's own chain, which scrolls nothing by itself.
TEST(FocusTraversal, TabAndBacktabBringTheItemTheyFocusIntoView)
{
    UiHarness ui({.location = QStringLiteral("/welcome")});
    KeyScript keys(ui.window());
    auto form = mount(ui, "FormSample.qml");
    ASSERT_TRUE(form);
    // Starts just above the list, so that tabbing on has to run through the rows down to the last
    // one.
    UiProbe(ui.window()).item(QStringLiteral("form-save"))->forceActiveFocus();
    // The count is limited to 12, so a broken chain fails at the assertion below instead of
    // looping for ever.
    for (int i = 0; i < 12 && UiProbe(ui.window()).focusKey() != QStringLiteral("form-row-6"); ++i)
        keys.send(QStringLiteral("Tab"));
    ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("form-row-6"));
    // The row's whole rectangle must lie within the list; a partly scrolled row does not count as
    // in view.
    auto inView = [&](const char *key) {
        UiProbe probe(ui.window());
        const auto *list = probe.find(QStringLiteral("form-list"));
        const auto *row = probe.find(QString::fromLatin1(key));
        return list && row && list->rect.contains(row->rect);
    };
    // The scroll is given time to end before the row is measured.
    ui.settle();
    EXPECT_TRUE(inView("form-row-6")) << dump(UiProbe(ui.window())).toStdString();
    // Goes back up the same chain to a field above the list, which needs the scroll in the other
    // direction.
    for (int i = 0; i < 12 && UiProbe(ui.window()).focusKey() != QStringLiteral("form-name"); ++i)
        keys.send(QStringLiteral("Backtab"));
    ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("form-name"));
    ui.settle();
    EXPECT_TRUE(inView("form-name"));
}

// Qt leaves the focus on an item that is hidden, and drops it to the group
// around one that is disabled: neither may leave the keys nowhere.
TEST(FocusTraversal, AFocusedItemThatGoesOutOfSightOrIsDisabledLeavesTheFocusNearby)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    KeyScript keys(ui.window());
    auto sample = mount(ui, "HidingSample.qml");
    ASSERT_TRUE(sample);
    auto focus = [&] { return UiProbe(ui.window()).focusKey(); };
    auto focusOn = [&](const char *key) { UiProbe(ui.window()).item(QString::fromLatin1(key))->forceActiveFocus(); };
    // The focus may move some time after the item has gone, so it is awaited and not read at once.
    auto waitForFocus = [&](const char *key) {
        return QTest::qWaitFor([&] { return focus() == QLatin1String(key); }, 20000);
    };

    // Hidden: the one that took its place, the nearest, gets the focus.
    focusOn("hiding-middle");
    sample->setProperty("middleShown", false);
    EXPECT_TRUE(waitForFocus("hiding-replacement")) << focus().toStdString();

    // Hidden while the page moves the focus itself: the page's choice stays.
    sample->setProperty("middleShown", true);
    focusOn("hiding-middle");
    sample->setProperty("middleShown", false);
    // Set in the same turn as the hiding, before the event loop runs again. A later rescue of the
    // focus must find it already placed and leave it there.
    focusOn("hiding-apart");
    // Nothing is expected to happen, so there is nothing to wait for. Settling twice gives a late
    // move the time to show itself.
    ui.settle();
    ui.settle();
    EXPECT_EQ(focus(), QStringLiteral("hiding-apart"));

    // Disabled: the next arrow goes on from where it stood, not from the
    // page's first item.
    focusOn("hiding-last");
    sample->setProperty("lastEnabled", false);
    ui.settle();
    // From the page's first item this arrow would have nowhere useful to go, so the result shows
    // that the place of the disabled item was remembered.
    keys.send(QStringLiteral("Up"));
    EXPECT_EQ(focus(), QStringLiteral("hiding-replacement"));

    // The last one hidden with nothing below: the nearest above.
    sample->setProperty("lastEnabled", true);
    // The middle item is still hidden from the step before, which makes its replacement the
    // nearest one above.
    focusOn("hiding-last");
    sample->setProperty("lastShown", false);
    EXPECT_TRUE(waitForFocus("hiding-replacement")) << focus().toStdString();
}

// The hold is timed on key timers the test moves by hand.
TEST(RemoteActivation, ReleaseActivatesHoldLongPressesAndAMovedFocusEatsTheRelease)
{
    // Declared before the harness, so it is destroyed after the key layer that uses its timers.
    test::ManualKeyTimers timers;
    // Overriding the provider hands the key layer the test's clock, so a hold lasts as long as
    // advance() says and not as long as the machine takes.
    UiHarness ui({.location = QStringLiteral("/home"),
                  .overrides = {keyLayerTimersProvider().overrideWithValue(
                      std::make_shared<KeyTimerFactory>(timers.factory()))}});
    KeyScript keys(ui.window());
    auto sheet = mount(ui, "FocusSheet.qml");
    ASSERT_TRUE(sheet);
    auto activated = [&] { return sheet->property("activated").toStringList(); };
    UiProbe(ui.window()).item(QStringLiteral("focus-focused"))->forceActiveFocus();

    // Press and release are sent apart, since the activation belongs to the release.
    QTest::keyPress(ui.window(), Qt::Key_Return);
    EXPECT_TRUE(activated().isEmpty()) << "nothing on the press";
    QTest::keyRelease(ui.window(), Qt::Key_Return);
    EXPECT_EQ(activated(), QStringList{QStringLiteral("focus-focused")});

    QTest::keyPress(ui.window(), Qt::Key_Select);
    // Stops one millisecond short of the limit; the single one after it must set off the long
    // press.
    timers.advance(kLongPressMs - 1);
    EXPECT_EQ(sheet->property("longPresses").toInt(), 0) << "not before its time";
    timers.advance(1);
    EXPECT_EQ(sheet->property("longPresses").toInt(), 1);
    QTest::keyRelease(ui.window(), Qt::Key_Select);
    EXPECT_EQ(activated().size(), 1) << "the release after a long press does nothing";

    // Enter held, focus moved on: neither acts, the next press works.
    QTest::keyPress(ui.window(), Qt::Key_Enter, Qt::KeypadModifier);
    keys.send(QStringLiteral("Right"));
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("focus-hovered"));
    QTest::keyRelease(ui.window(), Qt::Key_Enter, Qt::KeypadModifier);
    // Twice the hold time, so that a timer left running for the abandoned press would have fired
    // by now.
    timers.advance(2 * kLongPressMs);
    EXPECT_EQ(activated().size(), 1);
    EXPECT_EQ(sheet->property("longPresses").toInt(), 1);
    // A new press on the surface that now has the focus gives the second entry in `activated`.
    keys.send(QStringLiteral("Enter"));
    EXPECT_EQ(activated().last(), QStringLiteral("focus-hovered"));

    // Space activates the card only.
    keys.send(QStringLiteral("Space"));
    EXPECT_EQ(activated().size(), 2);
    UiProbe(ui.window()).item(QStringLiteral("focus-card"))->forceActiveFocus();
    // Both keys count as a tap on the card, hence two. On the ordinary surface above Space left
    // the list of activations at two.
    keys.send(QStringLiteral("Space Return"));
    EXPECT_EQ(sheet->property("cardTaps").toInt(), 2);
}

TEST(RemoteActivation, ClicksFocusFirstAndRightClickRunsTheLongPress)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    auto sheet = mount(ui, "FocusSheet.qml");
    ASSERT_TRUE(sheet);
    UiProbe probe(ui.window());
    const QPoint resting = probe.find(QStringLiteral("focus-resting"))->rect.center().toPoint();
    const QPoint focused = probe.find(QStringLiteral("focus-focused"))->rect.center().toPoint();
    const QPoint hovered = probe.find(QStringLiteral("focus-hovered"))->rect.center().toPoint();
    const QPoint disabled = probe.find(QStringLiteral("focus-disabled"))->rect.center().toPoint();

    QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, resting);
    ui.settle();
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("focus-resting")) << "focused before its action";
    EXPECT_EQ(sheet->property("activated").toStringList(), QStringList{QStringLiteral("focus-resting")});

    // The surface clicked is not the focused one, so the click has to move the focus as well as
    // run the long press.
    QTest::mouseClick(ui.window(), Qt::RightButton, Qt::NoModifier, focused);
    ui.settle();
    EXPECT_EQ(sheet->property("longPresses").toInt(), 1);
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("focus-focused"));

    // This surface has no long press, so the right-click neither acts nor takes the focus.
    QTest::mouseClick(ui.window(), Qt::RightButton, Qt::NoModifier, hovered);
    ui.settle();
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("focus-focused")) << "no long press: nothing happens";
    QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, disabled);
    ui.settle();
    EXPECT_EQ(sheet->property("activated").toStringList().size(), 1) << "a disabled surface does nothing";

    // Touch: a tap activates, a long press runs the long press.
    static QPointingDevice *touch = QTest::createTouchDevice();
    // Each of these temporary sequences sends its event at the end of its statement, so press and
    // release arrive one after the other.
    QTest::touchEvent(ui.window(), touch).press(0, hovered);
    QTest::touchEvent(ui.window(), touch).release(0, hovered);
    ui.settle();
    EXPECT_EQ(sheet->property("activated").toStringList().last(), QStringLiteral("focus-hovered"));
    // Moves the focus away first; otherwise the last check could not tell whether the touch
    // brought it to "focus-focused".
    UiProbe(ui.window()).item(QStringLiteral("focus-resting"))->forceActiveFocus();
    QTest::touchEvent(ui.window(), touch).press(0, focused);
    // Qt's tap handler times the hold: by the events' time stamps it is long
    // once a second has passed, and its long press comes from its own timer,
    // whenever a busy machine runs it.
    QTest::qWait(1000);
    // The right-click above made the first long press, so the touch has to bring the count to two.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->property("longPresses").toInt() == 2; }, 20000));
    QTest::touchEvent(ui.window(), touch).release(0, focused);
    ui.settle();
    // The release that ends the hold must not add another one.
    EXPECT_EQ(sheet->property("longPresses").toInt(), 2);
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("focus-focused")) << "focused before its long press";
}

TEST(FocusSurfaceLook, StatesInTheThreeLanguagesAndTheRingOutsideTheEdge)
{
    struct Case {
        const char *language;
        QStringList labels;
        QString title;
    };
    const Case cases[] = {
        {"en",
         {"Focused", "Hovered", "Disabled", "Resting", "Shown focused", "Card"},
         QStringLiteral("Focus surfaces")},
        {"fr",
         {"Focalisé", "Survolé", "Désactivé", "Au repos", "Focus affiché", "Carte"},
         QStringLiteral("Surfaces de focus")},
        {"ar",
         {QString::fromUtf8("مُركَّز"), QString::fromUtf8("تحت المؤشر"), QString::fromUtf8("معطَّل"),
          QString::fromUtf8("ساكن"), QString::fromUtf8("تركيز معروض"), QString::fromUtf8("بطاقة")},
         QString::fromUtf8("أسطح التركيز")},
    };
    // Collects what saveScreenshot() returns for each language, for the contact sheet after the
    // loop.
    QStringList shots;
    for (const Case &c : cases) {
        const bool rtl = QLatin1String(c.language) == QLatin1String("ar");
        SCOPED_TRACE(c.language);
        UiHarness ui(inLanguage(c.language, {.location = QStringLiteral("/home")}));
        auto sheet =
            mount(ui, "FocusSheet.qml", {{QStringLiteral("labels"), c.labels}, {QStringLiteral("title"), c.title}});
        ASSERT_TRUE(sheet);
        UiProbe(ui.window()).item(QStringLiteral("focus-focused"))->forceActiveFocus();
        // Moves in from outside, so that the surface sees the mouse enter.
        QTest::mouseMove(ui.window(), QPoint(2, 700));
        QTest::mouseMove(ui.window(),
                         UiProbe(ui.window()).find(QStringLiteral("focus-hovered"))->rect.center().toPoint());
        // The 120 ms scales of the focus and the hover.
        EXPECT_TRUE(sheetWidthReaches(ui.window(), "focus-focused", 170 * 1.04));
        EXPECT_TRUE(sheetWidthReaches(ui.window(), "focus-hovered", 170 * 1.02));
        ui.settle();

        UiProbe probe(ui.window());
        const auto *focused = probe.find(QStringLiteral("focus-focused"));
        const auto *hovered = probe.find(QStringLiteral("focus-hovered"));
        const auto *resting = probe.find(QStringLiteral("focus-resting"));
        const auto *shown = probe.find(QStringLiteral("focus-shown"));
        ASSERT_TRUE(focused && hovered && resting && shown) << dump(probe).toStdString();
        EXPECT_TRUE(focused->activeFocus);
        EXPECT_EQ(focused->mirrored, rtl);
        EXPECT_EQ(hovered->rect.x() < focused->rect.x(), rtl) << "the row runs from the start edge";
        // Scales: 104 % focused (also when only shown), 102 % hovered.
        EXPECT_NEAR(focused->rect.width(), 170 * 1.04, 0.5);
        // This surface does not have the focus and is merely shown with it, yet it must have the
        // full focused width.
        EXPECT_NEAR(shown->rect.width(), 170 * 1.04, 0.5);
        EXPECT_NEAR(hovered->rect.width(), 170 * 1.02, 0.5);
        EXPECT_NEAR(resting->rect.width(), 170, 0.5);
        EXPECT_NEAR(probe.item(QStringLiteral("focus-disabled"))->opacity(), 0.38, 1e-6);
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();

        const QImage frame = ui.window()->grabWindow();
        const QColor ring(0x3D, 0x6B, 0xFF);
        // Taken 30 px above the focused surface, well clear of its ring.
        const QColor background = pixelAt(frame, QPointF(focused->rect.center().x(), focused->rect.top() - 30));
        // The ring is 3 px wide and grows with the surface, so it is 3.12 px wide on screen.
        const qreal ringWidth = 3 * 1.04;
        const qreal y = focused->rect.center().y();
        // Half a ring width outside each side is the middle of the ring, 1.56 px from the edge,
        // where smoothing at its borders matters least.
        for (qreal edge : {focused->rect.left() - ringWidth / 2, focused->rect.right() + ringWidth / 2})
            EXPECT_LT(test::colorDistance(pixelAt(frame, QPointF(edge, y)), ring), 24) << "the ring at " << edge;
        // 1.5 px beyond the ring's outer border, 4.62 px from the surface's edge, the plain
        // background must show again.
        EXPECT_LT(test::colorDistance(pixelAt(frame, QPointF(focused->rect.left() - ringWidth - 1.5, y)), background),
                  24)
            << "nothing beyond 3 px";
        // Here the colours must differ: 3 px inside the edge a ring drawn over the box would still
        // be seen.
        EXPECT_GT(test::colorDistance(pixelAt(frame, QPointF(focused->rect.left() + 3, y + 30)), ring), 100)
            << "the ring lies outside the edge, not over the box";
        // A resting surface is not scaled, so 1.5 px outside its edge is where the middle of a
        // ring would be.
        EXPECT_LT(test::colorDistance(pixelAt(frame, QPointF(resting->rect.left() - 1.5, resting->rect.center().y())),
                                      background),
                  24)
            << "a resting surface has no ring";

        const QString name = QStringLiteral("focus-surface-%1").arg(QLatin1String(c.language));
        shots << test::saveScreenshot(ui.window(), name);
        EXPECT_FALSE(shots.last().isEmpty());
        EXPECT_TRUE(UiProbe(ui.window()).missingGlyphs().isEmpty());
    }
    // Puts the shots of the three languages side by side for comparison; an empty answer means
    // that the sheet was not saved.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("focus-surface-sheet"), 3).isEmpty());
}

TEST(FocusSurfaceLook, WithoutActionsNoHoverAndHoveringTheFocusedOneKeepsItsRing)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    auto sheet = mount(ui, "FocusSheet.qml");
    ASSERT_TRUE(sheet);
    auto widthOf = [&](const char *key) { return UiProbe(ui.window()).find(QString::fromLatin1(key))->rect.width(); };
    auto hover = [&](const char *key) {
        hoverSheetSurface(ui.window(), key);
        ui.settle();
    };
    // This surface was given no actions, and so it reports itself as not interactive.
    auto *plain = UiProbe(ui.window()).item(QStringLiteral("focus-plain"));
    EXPECT_FALSE(plain->property("interactive").toBool());
    hover("focus-plain");
    EXPECT_FALSE(plain->property("hovered").toBool()) << "no hover feedback without actions";
    // The full resting width within 0.01: even the start of a hover scale would be noticed.
    EXPECT_NEAR(widthOf("focus-plain"), 170, 0.01);

    UiProbe(ui.window()).item(QStringLiteral("focus-focused"))->forceActiveFocus();
    hover("focus-focused");
    // The tolerance of 0.5 keeps the two states apart, as the hover width of 173.4 lies 3.4 px
    // below the 176.8 expected here.
    EXPECT_NEAR(widthOf("focus-focused"), 170 * 1.04, 0.5) << "focus wins over hover";
    const auto *focused = UiProbe(ui.window()).find(QStringLiteral("focus-focused"));
    const QImage frame = ui.window()->grabWindow();
    // The hover must not replace the ring's colour either, so the pixel in the middle of the ring
    // is compared as well.
    EXPECT_LT(test::colorDistance(pixelAt(frame, QPointF(focused->rect.left() - 1.5, focused->rect.center().y())),
                                  QColor(0x3D, 0x6B, 0xFF)),
              24)
        << "the full focus ring, not the lighter hover ring";

    // Having no actions rules out the hover look but not the focus, which an arrow key may still
    // bring here.
    plain->forceActiveFocus();
    EXPECT_TRUE(sheetWidthReaches(ui.window(), "focus-plain", 170 * 1.04));
    ui.settle();
    EXPECT_NEAR(widthOf("focus-plain"), 170 * 1.04, 0.5) << "it still takes the focus and shows it";
}

TEST(FocusSurfaceLook, ReduceMotionChangesTheRingAtOnceWithoutScaling)
{
    // The setting is stored as text and is in place before the window exists, so no scale can have
    // begun without it.
    UiHarness ui(
        {.settings = {{QStringLiteral("reduceMotion"), QStringLiteral("true")}}, .location = QStringLiteral("/home")});
    auto sheet = mount(ui, "FocusSheet.qml");
    ASSERT_TRUE(sheet);
    UiProbe(ui.window()).item(QStringLiteral("focus-focused"))->forceActiveFocus();
    ui.settle();
    UiProbe probe(ui.window());
    // Measured straight after settling, without waiting for a width: the surface must still be at
    // its plain 170.
    EXPECT_NEAR(probe.find(QStringLiteral("focus-focused"))->rect.width(), 170, 0.01);
    const QImage frame = ui.window()->grabWindow();
    const auto *focused = probe.find(QStringLiteral("focus-focused"));
    // Without the scale the ring keeps its plain 3 px, so its middle lies 1.5 px outside the edge
    // and must already have the full colour.
    EXPECT_LT(test::colorDistance(pixelAt(frame, QPointF(focused->rect.left() - 1.5, focused->rect.center().y())),
                                  QColor(0x3D, 0x6B, 0xFF)),
              24);
}

} // namespace
} // namespace torvel
