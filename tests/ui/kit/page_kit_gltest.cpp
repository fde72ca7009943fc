// Dialogs, the sort menu, the television text field, the page kit and the
// wheel over horizontal rows in a real window: keys and wheel turns sent
// in, the item tree read back (focus, texts, geometry, mirroring) and
// screenshots in English, French and Arabic.

#include "ui/kit/code_dots.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/kit_rules.h"
#include "ui/kit/theme.h"
#include "ui/kit/tv_text_field.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/routes/app_router.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace torvel {
namespace {

using test::dialogOpen;
using test::dialogShown;
using test::inLanguage;
using test::KeyScript;
using test::must;
using test::ProbedItem;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// The path is joined from the compile-time TORVEL_TESTS_DIR and a bare file name, so a sample has
// to lie in tests/ui/kit. The QPointer turns null by itself when the item is destroyed, which is
// why callers assert it before use. `properties` serves samples that need a value at mount time,
// as the dialog walk does with its folder.
QPointer<QQuickItem> mountKit(UiHarness &ui, const char *file, const QVariantMap &properties = {})
{
    return test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/kit/") + QLatin1String(file), properties);
}

// An item that carries no text reads as an empty string, so a test fails on the comparison and
// prints both sides instead of reading an empty optional.
QString textOf(const UiProbe &probe, const char *key) { return must(probe, key).text.value_or(QString()); }

// One row per harness run. `cancel` holds UTF-8 bytes, so it has to be read with fromUtf8: the
// Arabic word would be garbled by a Latin-1 conversion. `mirrored` is the expected layout
// direction and is compared with what the item tree reports.
struct Language {
    const char *code;
    bool mirrored;
    const char *cancel;
};
const Language kLanguages[] = {{"en", false, "Cancel"}, {"fr", false, "Annuler"}, {"ar", true, "إلغاء"}};

// One notch of a mouse wheel. Each event is stamped later than the one
// before, as a real wheel's are: Qt's Flickable ignores a turn that comes
// no later than the last one it saw.
void wheel(QQuickWindow *window, QPointF at, QPoint angle, Qt::KeyboardModifiers modifiers = {})
{
    // Static, so the stamps go on rising across all tests of the process and not just within one
    // window. The first event is stamped 1100, the next 1200.
    static quint64 stamp = 1'000;
    // The pixel delta is left null and the scroll phase empty, as for a plain notched wheel and
    // not a touchpad. The angle is in eighths of a degree: 120 is one notch of 15 degrees, and a
    // negative y turns the wheel towards the user.
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    stamp += 100;
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(window, &event);
    QCoreApplication::processEvents();
}

// The buttons of a dialog stand at the end side, in a row or stacked, and
// follow the writing direction: in Arabic the confirming one is at the left
// end. The arrows never leave the dialog.
TEST(DialogActions, RowAndStackAtTheEndSideInEveryLanguage)
{
    QStringList shots;
    for (const Language &language : kLanguages) {
        for (const int width : {1280, 360}) {
            // 600 merely tells the two tried widths apart. With 1280 and 360 the test shows that
            // both layouts exist, not at which width one gives way to the other.
            const bool stacked = width < 600;
            SCOPED_TRACE(std::string(language.code) + (stacked ? " stacked" : " row"));
            UiHarness ui(inLanguage(language.code));
            ui.window()->resize(width, 720);
            auto sample = mountKit(ui, "DialogActionsSample.qml");
            ASSERT_TRUE(sample);
            ui.settle();
            ui.settle();
            UiProbe probe(ui.window());
            const QRectF area = must(probe, "actions-dialog-actions").rect;
            const QRectF confirm = must(probe, "actions-dialog-confirm").rect;
            const QRectF cancel = must(probe, "actions-dialog-cancel").rect;
            const QRectF other = must(probe, "actions-dialog-use-anyway").rect;
            EXPECT_EQ(probe.focusKey(), QStringLiteral("actions-dialog-confirm"));
            // The focused button is drawn 4 % larger around its centre.
            const auto slack = [](const QRectF &b) { return b.width() * 0.02 + 0.5; };
            if (stacked) {
                // From top to bottom the stack runs use-anyway, cancel, confirm. The strict
                // comparisons also ask for a gap: buttons that touch would fail.
                EXPECT_LT(other.bottom(), cancel.top());
                EXPECT_LT(cancel.bottom(), confirm.top()) << "the confirming button stands last";
                // Growing by 4 % around the centre pushes each side out by 2 %, so a button 200
                // wide may miss the area's edge by 200 * 0.02 + 0.5 = 4.5. The same allowance is
                // given to the unfocused buttons, where just the half pixel is needed.
                for (const QRectF &b : {confirm, cancel, other}) {
                    if (language.mirrored)
                        EXPECT_NEAR(b.left(), area.left(), slack(b)) << "stacked at the left end";
                    else
                        EXPECT_NEAR(b.right(), area.right(), slack(b)) << "stacked at the right end";
                }
            } else {
                // Centres are compared, not top edges: the focused button grows around its centre,
                // so its top moves up while its centre stays in line with the others.
                EXPECT_NEAR(confirm.center().y(), cancel.center().y(), 0.5) << "one row";
                // Read from the left, the mirrored row is confirm, cancel, use-anyway, and the
                // other one is use-anyway, cancel, confirm. Both start with the confirming button
                // at the end edge and walk back from it.
                if (language.mirrored) {
                    EXPECT_NEAR(confirm.left(), area.left(), slack(confirm)) << "the confirming button at the left end";
                    EXPECT_LT(confirm.right(), cancel.left());
                    EXPECT_LT(cancel.right(), other.left());
                } else {
                    EXPECT_NEAR(confirm.right(), area.right(), slack(confirm));
                    EXPECT_GT(confirm.left(), cancel.right());
                    EXPECT_GT(cancel.left(), other.right());
                }
            }
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(
                ui.window(),
                QStringLiteral("dialog-actions-%1-%2").arg(stacked ? "stacked" : "row", QLatin1String(language.code)));

            KeyScript keys(ui.window());
            // Three presses are one more than it takes to cross three buttons, so the last press
            // of a script pushes against the dialog's edge even from the far button. The focus is
            // not reset between scripts: Right starts wherever Left ended.
            for (const char *script : {"Up Up Up", "Left Left Left", "Right Right Right", "Down Down Down"}) {
                keys.send(QString::fromLatin1(script));
                ui.settle();
                // The prefix accepts any control of the dialog. Which one has the focus depends on
                // layout and direction; what counts here is that it is not one of the page behind.
                EXPECT_TRUE(UiProbe(ui.window()).focusKey().startsWith(QStringLiteral("actions-dialog-"))) << script;
            }
            EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("dialog-actions-sheet"), 2).isEmpty());
}

TEST(ConfirmDialog, OpensOnCancelAndAnswersByKeyInEveryLanguage)
{
    QStringList shots;
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(inLanguage(language.code));
        const QString location = ui.router().location();
        KeyScript keys(ui.window());
        // Empty means not answered yet, which a plain bool could not tell from a dismissal. The
        // coroutines below write to it through a reference, so it has to be declared before them
        // and outlive them.
        std::optional<bool> answer;
        // A QCoro task runs at once up to its first suspension, so calling `ask` already puts the
        // question. The captures live in the lambda object and not in the coroutine's frame, so
        // the lambda must stay a named variable while a task is pending; a temporary one would
        // leave dangling references.
        auto ask = [&ui, &answer]() -> QCoro::Task<void> {
            answer = co_await showConfirmDialog(ui.container(), QStringLiteral("Clear history?"),
                                                QStringLiteral("Everything you watched is forgotten."),
                                                QStringLiteral("Clear history"));
        };

        // Escape dismisses: false, and the page stays.
        auto first = ask();
        ui.settle();
        ASSERT_TRUE(dialogShown(ui));
        {
            UiProbe probe(ui.window());
            // The focus on Cancel is what makes a bare Return answer false in the table further
            // down. If the dialog opened on the confirm button, an absent-minded press would clear
            // the history.
            EXPECT_EQ(probe.focusKey(), QStringLiteral("confirm-dialog-cancel")) << test::dump(probe).toStdString();
            // `ask` passes no cancel label, so this text comes from the translations and changes
            // with the language. The confirm label is handed in by the caller and stays English in
            // all three runs.
            EXPECT_EQ(textOf(probe, "confirm-dialog-cancel-label"), QString::fromUtf8(language.cancel));
            EXPECT_EQ(textOf(probe, "confirm-dialog-confirm-label"), QStringLiteral("Clear history"));
            EXPECT_EQ(must(probe, "confirm-dialog-cancel").mirrored, language.mirrored);
            // The confirm button lies towards the end edge.
            const bool confirmRight =
                must(probe, "confirm-dialog-confirm").rect.left() > must(probe, "confirm-dialog-cancel").rect.left();
            // For English and French the confirm button has the larger left coordinate, so true is
            // compared with true; in Arabic it has the smaller one and false is compared with
            // false.
            EXPECT_EQ(confirmRight, !language.mirrored);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("dialog-confirm-%1").arg(language.code));
        }
        keys.send(QStringLiteral("Escape"));
        // The coroutine resumes through the event loop, so the answer may arrive some time after
        // the key has been handled.
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        // An optional equals false only when it holds a value and that value is false. Had the
        // wait run out, the empty optional would fail here too.
        EXPECT_EQ(answer, false);
        // Escape and Back are also keys a page may act on. An unchanged location shows that the
        // dialog used the key up and the router did not navigate.
        EXPECT_EQ(ui.router().location(), location);
        ui.settle();
        EXPECT_FALSE(dialogOpen(ui));

        // The answers of other keys, each to a new dialog: the remote's Back
        // dismisses too; activating straight away cancels; the arrow towards
        // the end edge reaches the confirm button.
        const struct {
            // Keys are sent one after another from the freshly opened dialog, where Cancel has the
            // focus. "Right Return" therefore moves to confirm and activates it; in Arabic the
            // confirm button lies on the left, so the arrow is the opposite one.
            QString keys;
            bool answer;
        } answers[] = {
            {QStringLiteral("Back"), false},
            {QStringLiteral("Return"), false},
            {language.mirrored ? QStringLiteral("Left Return") : QStringLiteral("Right Return"), true},
        };
        // Holds the tasks of all three questions until the language's run is over, so none is
        // dropped while its dialog is still being answered.
        std::vector<QCoro::Task<void>> asked;
        for (const auto &c : answers) {
            SCOPED_TRACE(c.keys.toStdString());
            // The previous answer must be cleared before the next question is put. Otherwise the
            // wait below would return at once with the old value, and two cases with the same
            // answer would pass without the second dialog being answered.
            answer.reset();
            asked.push_back(ask());
            ui.settle();
            keys.send(c.keys);
            EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
            EXPECT_EQ(answer, c.answer);
            EXPECT_EQ(ui.router().location(), location) << "the keys went to the dialog, not the page";
        }
        ui.settle();
        EXPECT_FALSE(dialogOpen(ui));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("dialog-confirm-sheet"), 3).isEmpty());
}

TEST(SortMenu, OpensOnTheCurrentOrderAndHandsOverTheChoice)
{
    QStringList shots;
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(inLanguage(language.code));
        // The sample keeps the values handed over by the menu in its `calls` list. The steps below
        // depend on one another through it: it is empty after the two dismissals, holds one entry
        // after the first choice and two after the second.
        auto sample = mountKit(ui, "SortSample.qml");
        ASSERT_TRUE(sample);
        KeyScript keys(ui.window());
        // The menu's rows take the focus once its list is built, which a
        // busy machine may leave for a later frame.
        const auto menuFocused = [&] {
            // The prefix matches whichever row has the focus, so this only tells that the menu is
            // ready. Which row it opened on is checked separately by the callers.
            return test::waitUntil([&] { return UiProbe(ui.window()).focusKey().startsWith(u"sort-menu-row-"); });
        };
        // The button focused and activated: the menu's rows take the focus.
        const auto openMenu = [&] {
            // The focus is put on the button by hand so that each opening starts from the same
            // control, wherever the step before left it.
            UiProbe(ui.window()).item(QStringLiteral("sort-sample-button"))->forceActiveFocus();
            keys.send(QStringLiteral("Return"));
            ui.settle();
            // The result is false when no row takes the focus in time. Callers assert it, because
            // keys sent without an open menu would go to the sample and make the later checks
            // meaningless.
            return menuFocused();
        };

        // "number" is not a movie order: its own label, the first row
        // focused and none checked.
        {
            UiProbe probe(ui.window());
            // The exact wording is checked in English alone. The other languages go on with the
            // checks that do not depend on text.
            if (std::string(language.code) == "en") {
                EXPECT_EQ(textOf(probe, "sort-sample-button-label"), QStringLiteral("Sort: Number"));
                EXPECT_EQ(textOf(probe, "sort-sample-compact-label"), QStringLiteral("Number"));
            }
            // This is the button that has no choices to offer. It is drawn faded here, and the end
            // of the loop shows that activating it does nothing.
            EXPECT_NEAR(probe.item(QStringLiteral("sort-sample-none"))->opacity(), 0.38, 1e-6);
        }
        ASSERT_TRUE(openMenu());
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(probe.focusKey(), QStringLiteral("sort-menu-row-0")) << test::dump(probe).toStdString();
            // The current order matches none of the six rows, so no radio may be on. Checking just
            // the focused row would miss a stray mark further down.
            for (int i = 0; i < 6; ++i) {
                QQuickItem *radio = probe.item(QStringLiteral("sort-menu-row-%1-radio").arg(i));
                ASSERT_TRUE(radio) << i;
                EXPECT_EQ(radio->property("name").toString(), QStringLiteral("radioOff")) << i;
            }
        }
        // Escape, and the remote's Back, leave the order and call nothing.
        keys.send(QStringLiteral("Escape"));
        ui.settle();
        EXPECT_FALSE(dialogOpen(ui));
        // The first dismissal closed the menu, so it has to be opened anew to try the other key.
        ASSERT_TRUE(openMenu());
        keys.send(QStringLiteral("Back"));
        ui.settle();
        EXPECT_FALSE(dialogOpen(ui));
        // Read after both dismissals: neither may hand over a value, not even the order that was
        // current before.
        EXPECT_TRUE(sample->property("calls").toList().isEmpty());

        // On a current order the menu opens on it, checked.
        sample->setProperty("current", QStringLiteral("az"));
        ui.settle();
        // Here the Arabic wording is the one pinned, because both parts of the label are
        // translated: the word for sorting and the letters that stand for the range from A to Z.
        if (std::string(language.code) == "ar") {
            EXPECT_EQ(textOf(UiProbe(ui.window()), "sort-sample-button-label"), QStringLiteral("الترتيب: أ–ي"));
        }
        ASSERT_TRUE(openMenu());
        ASSERT_TRUE(dialogShown(ui));
        {
            UiProbe probe(ui.window());
            // Rows count from 0, so "az" is the second one. The menu opened on row 0 before, when
            // the order was unknown; the difference shows that the focus follows the current
            // order.
            EXPECT_EQ(probe.focusKey(), QStringLiteral("sort-menu-row-1"));
            EXPECT_EQ(probe.item(QStringLiteral("sort-menu-row-1-radio"))->property("name").toString(),
                      QStringLiteral("radioOn"));
            EXPECT_EQ(must(probe, "sort-menu-row-1-label").mirrored, language.mirrored);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("dialog-sort-%1").arg(language.code));
        }
        // From row 1 the two Downs lead to row 3, which stands for "recent". Had the menu opened
        // on another row, a different value would arrive in `calls`.
        keys.send(QStringLiteral("Down Down Return"));
        ui.settle();
        EXPECT_FALSE(dialogOpen(ui));
        // The whole list is compared and not just its last entry, so a choice handed over twice,
        // or one left from the dismissals, would show.
        EXPECT_EQ(sample->property("calls").toStringList(), QStringList{QStringLiteral("recent")});

        // The current order chosen again is handed over again.
        sample->setProperty("current", QStringLiteral("recent"));
        ASSERT_TRUE(openMenu());
        // The current order is now the one just chosen, so the menu opens on its row and Return
        // alone picks it. The menu does not swallow a choice that changes nothing: the list grows
        // from one entry to two.
        keys.send(QStringLiteral("Return"));
        ui.settle();
        EXPECT_EQ(sample->property("calls").toStringList(),
                  (QStringList{QStringLiteral("recent"), QStringLiteral("recent")}));

        // Without choices nothing opens.
        UiProbe(ui.window()).item(QStringLiteral("sort-sample-none"))->forceActiveFocus();
        keys.send(QStringLiteral("Return"));
        ui.settle();
        EXPECT_FALSE(dialogOpen(ui));
        // Still the two entries of the steps above: the button without choices neither opened a
        // menu nor handed anything over.
        EXPECT_EQ(sample->property("calls").toList().size(), 2);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("dialog-sort-sheet"), 3).isEmpty());
}

// A task that awaits `task` and drops its answer.
template <typename T>
QCoro::Task<void> awaited(QCoro::Task<T> task)
{
    // The dialogs answer with different types, while the table of the test below stores a single
    // function type returning Task<void>. The parameter is taken by value, so the awaited task is
    // moved into this coroutine's frame and lives until it has finished.
    co_await task;
}

// Every dialog and sheet the kit draws, walked by the arrows from the
// control that takes the focus first: each control the keys reach shows
// its whole focus ring, grown to its focused size (no clip of a list, a
// scroller or a frame cuts into it). In English and Arabic, on a desktop
// and a television.
TEST(KitDialogs, NoFocusedRingIsClippedInAnyDialogOrSheet)
{
    // Only the row at index 6 is a dangerous one, so it takes a sheet of seven rows to show that
    // look; the sheets of one and three rows have none. The icon index wraps at 7, so more rows
    // would reuse the icons from the start.
    const auto sheetRows = [](int count, bool toned) {
        const char *icons[] = {"checkCircle", "refresh", "edit", "rename", "badge", "network", "delete"};
        std::vector<SheetRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(SheetRow{.icon = QString::fromLatin1(icons[i % 7]),
                                    .label = QStringLiteral("Action number %1").arg(i + 1),
                                    .danger = i == 6,
                                    .tone = toned ? int(Theme::Info) : SheetRow::kNoTone});
        return rows;
    };
    using Open = std::function<QCoro::Task<void>(ProviderContainer &)>;
    // An entry is shown in one of two ways. With `open` set, the dialog comes up through the
    // container; with a null `open`, the sample is told the name in `frame` instead. `reached` is
    // the least number of different controls the arrow walk must find.
    struct Dialog {
        const char *name;
        Open open;
        // The sample's frame to show instead (DialogFramesSample.qml).
        const char *frame = "";
        int reached = 2;
    };
    // Entries that stop after the function keep the default of two controls. The others have to
    // write the empty `frame` just to get to the count behind it, as the members are filled in
    // order.
    const std::vector<Dialog> dialogs = {
        {"confirm",
         [](ProviderContainer &c) {
             return awaited(showConfirmDialog(c, QStringLiteral("Clear history?"), QStringLiteral("Everything goes."),
                                              QStringLiteral("Clear history")));
         }},
        {"alert",
         [](ProviderContainer &c) {
             DialogRequest request{.title = QStringLiteral("This title is no longer offered"),
                                   .message = QStringLiteral("Remove it from the list?"),
                                   .confirmLabel = QStringLiteral("Remove"),
                                   .cancelLabel = QStringLiteral("Cancel")};
             request.look.icon = QStringLiteral("delete");
             return awaited(showConfirmDialog(c, std::move(request)));
         }},
        {"framed",
         [](ProviderContainer &c) {
             DialogRequest request{.title = QStringLiteral("Remove Home list?"),
                                   .message = QStringLiteral("Its channels on this device will be deleted."),
                                   .confirmLabel = QStringLiteral("Remove")};
             request.look.badgeIcon = QStringLiteral("delete");
             request.look.badgeTone = int(Theme::Danger);
             request.look.danger = true;
             return awaited(showConfirmDialog(c, std::move(request)));
         }},
        {"entry",
         [](ProviderContainer &c) {
             DialogRequest request{.title = QStringLiteral("Rename playlist"), .confirmLabel = QStringLiteral("Save")};
             request.look.badgeIcon = QStringLiteral("rename");
             request.entry = {.text = QStringLiteral("Home list"),
                              .label = QStringLiteral("Name"),
                              .key = QStringLiteral("sample-entry")};
             return awaited(showTextEntry(c, std::move(request)));
         }},
        {"picker",
         [](ProviderContainer &c) {
             // The current language is the last of the four choices, and a walk that finds four
             // controls is asked for. The null passed for the handler is enough because the test
             // leaves the picker with Escape and chooses nothing. No `awaited` is needed: the
             // result is already a Task<void>.
             ChoicePicker picker;
             picker.title = QStringLiteral("Language");
             picker.current = QStringLiteral("ar");
             for (const auto &[label, value] : std::vector<std::pair<const char *, const char *>>{
                      {"Follow the system", "system"}, {"English", "en"}, {"Français", "fr"}, {"العربية", "ar"}})
                 picker.choices.push_back(
                     DialogChoice{QString::fromUtf8(label), QString::fromLatin1(value), QStringLiteral("As set")});
             return openChoicePicker(c, std::move(picker), nullptr);
         },
         "", 4},
        {"sort",
         [](ProviderContainer &c) {
             // This one goes to the dialog service directly with a bare choice request, without a
             // title or labels, and asks for six controls: one for each order.
             DialogRequest request{.kind = DialogKind::choice};
             for (int i = 0; i < 6; ++i)
                 request.choices.push_back({QStringLiteral("Order %1").arg(i + 1), i});
             return awaited(c.read(dialogServiceProvider())->request(std::move(request)));
         },
         "", 6},
        {"sheet-one-row",
         [sheetRows](ProviderContainer &c) { return awaited(openOptionsSheet(c, {.rows = sheetRows(1, false)})); }, "",
         1},
        {"sheet",
         [sheetRows](ProviderContainer &c) {
             return awaited(openOptionsSheet(c, {.heading = QStringLiteral("Dune"), .rows = sheetRows(3, false)}));
         },
         "", 3},
        {"sheet-toned",
         [sheetRows](ProviderContainer &c) {
             return awaited(openOptionsSheet(c, {.heading = QStringLiteral("Home list"),
                                                 .rows = sheetRows(7, true),
                                                 .message = QStringLiteral("What would you like to do?")}));
         },
         "", 7},
        {"options-dialog",
         [sheetRows](ProviderContainer &c) {
             // The same heading, rows and message as in "sheet-toned", so the two entries differ
             // in `framed` alone and a clipped ring in just one of them points at its frame.
             return awaited(openOptionsSheet(c, {.heading = QStringLiteral("Home list"),
                                                 .rows = sheetRows(7, true),
                                                 .message = QStringLiteral("What would you like to do?"),
                                                 .framed = true}));
         },
         "", 7},
        {"dialog-frame", nullptr, "frame", 2},
        {"bottom-sheet", nullptr, "sheet", 3},
        {"file-dialog", nullptr, "file", 5},
    };
    // Gives the file dialog a folder and two files to list. It stands outside the loops because
    // its path is handed to the sample in all four runs and the folder must exist until the last
    // of them ends.
    test::TempDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("Older backups"));
    for (const char *name : {"a.json", "b.json"}) {
        // Opening for writing creates the file, and the end of the scope closes it again. The
        // files stay empty, as nothing here reads them.
        QFile f(folder.file(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The directions are tried in changing order so that controls beside a list, and not just
    // those in line with it, are come upon. Each entry is pressed up to 8 times, so a dialog gets
    // at most 12 * 8 = 96 presses.
    const char *walk[] = {"Down", "Right", "Left", "Up", "Down", "Left", "Right", "Up", "Right", "Down", "Left", "Up"};
    for (const char *language : {"en", "ar"}) {
        for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
            SCOPED_TRACE(std::string(language) + (form == FormFactor::tv ? " tv" : ""));
            UiHarnessOptions options = inLanguage(language);
            options.formFactor = form;
            UiHarness ui(options);
            // One sample serves all dialogs of a run. Each of them must therefore be closed again
            // before the next is shown, which the wait at the end of the loop body sees to.
            auto sample = mountKit(ui, "DialogFramesSample.qml", {{QStringLiteral("folder"), folder.path()}});
            ASSERT_TRUE(sample);
            KeyScript keys(ui.window());
            for (const Dialog &d : dialogs) {
                SCOPED_TRACE(d.name);
                // Keeps the dialog's task alive until the dialog has been closed at the end of
                // this round. It stays empty for the entries that the sample shows itself.
                std::optional<QCoro::Task<void>> asked;
                if (d.open) {
                    asked.emplace(d.open(ui.container()));
                    ui.settlePopups();
                    // The test stops here if nothing opened: the walk would otherwise move the
                    // focus about the page behind and measure the wrong controls.
                    ASSERT_TRUE(dialogOpen(ui));
                } else {
                    sample->setProperty("shown", QString::fromLatin1(d.frame));
                    ui.settlePopups();
                }
                ui.settle();
                // Each control the arrows reach, its ring checked once.
                QSet<QQuickItem *> reached;
                QStringList clipped;
                const auto check = [&] {
                    // There may be no focused surface for a moment, and a control may be met many
                    // times on the walk. Both cases return early, so a control is measured at the
                    // first visit and counted once.
                    QQuickItem *surface = test::focusedSurface(ui.window());
                    if (!surface || reached.contains(surface))
                        return;
                    reached.insert(surface);
                    // Findings are collected, not asserted on the spot, so one run names every
                    // clipped control of the dialog.
                    clipped << test::focusedRingClipping(ui);
                };
                // Before any key is sent: the control that has the focus on opening counts as
                // reached, and for a sheet of one row it is the one that fulfils the count.
                check();
                for (const char *key : walk) {
                    for (int i = 0; i < 8; ++i) {
                        // A press that leaves the focus where it was means the edge is reached,
                        // and the next direction begins. From the first of seven rows, six Downs
                        // lead to the last and the seventh changes nothing. The limit of 8 ends
                        // the loop where the focus keeps moving, such as in a list that wraps
                        // around.
                        QQuickItem *before = ui.window()->activeFocusItem();
                        keys.send(QString::fromLatin1(key));
                        ui.settle();
                        check();
                        if (ui.window()->activeFocusItem() == before)
                            break;
                    }
                }
                // Guards the check below, which would pass trivially if the arrows were stuck on
                // one control. More controls than expected are fine, so extra buttons in a dialog
                // do not break the test.
                EXPECT_GE(reached.size(), d.reached) << UiProbe(ui.window()).focusKey().toStdString();
                EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
                // All of them are left by Escape. The wait then differs: a dialog opened through
                // the container has to be gone, while the sample has to clear its own `shown`
                // property.
                keys.send(QStringLiteral("Escape"));
                if (d.open)
                    ASSERT_TRUE(test::waitUntil([&] { return !dialogOpen(ui); }));
                else
                    ASSERT_TRUE(test::waitUntil([&] { return sample->property("shown").toString().isEmpty(); }));
                ui.settlePopups();
            }
            EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
        }
    }
}

TEST(PageScaffold, PaddingWidthScrollingAndBackInEveryLanguage)
{
    QStringList shots;
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(inLanguage(language.code, {.location = QStringLiteral("/home")}));
        // Puts a second page above /home, so that Back at the end of the test has somewhere to
        // return to. The sample is mounted afterwards, in the page that is on top by then.
        ui.router().pushLocation(QStringLiteral("/about"));
        ui.settle();
        auto sample = mountKit(ui, "ScaffoldSample.qml");
        ASSERT_TRUE(sample);
        const auto *scroll =
            qobject_cast<QQuickItem *>(sample->property("scaffold")
                                           .value<QQuickItem *>()
                                           ->findChild<QQuickItem *>(QStringLiteral("scaffold-scroll")));
        ASSERT_TRUE(scroll);
        // Taken before any `pageWidth` is set, as the reference for all later distances and as the
        // full width the page is given back.
        const QRectF page = UiProbe(ui.window()).find(QStringLiteral("scaffold-sample"))->rect;
        // The padding and width of the content at a page width.
        const auto checkContent = [&](qreal width, qreal padding) {
            SCOPED_TRACE(width);
            sample->setProperty("pageWidth", width);
            ui.settle();
            UiProbe probe(ui.window());
            // The content takes the page less its padding, but at most 1120. A page of 1280 would
            // have 1216 to give and gets 1120, with (1280 - 1120) / 2 = 80 free on each side.
            // Because the content is centred, the same left distance holds for the mirrored
            // layout.
            const qreal content = std::min(1120.0, width - 2 * padding);
            const ProbedItem &bar = must(probe, "scaffold-bar");
            EXPECT_NEAR(bar.rect.width(), content, 0.5);
            EXPECT_NEAR(bar.rect.left() - page.left(), (width - content) / 2, 0.5);
            EXPECT_NEAR(bar.rect.top() - page.top(), 16, 0.5);
            EXPECT_NEAR(must(probe, "scaffold-body").rect.top(), bar.rect.bottom() + 24, 0.5);
        };
        // 840 is the first width with the wide padding: there the content is 840 - 64 = 776, while
        // one pixel less gives 839 - 32 = 807. Trying both sides pins the step exactly.
        checkContent(page.width(), 32);
        checkContent(840, 32);
        checkContent(839, 16);
        // Back to the full width, so that the focus checks and the screenshot do not show the
        // narrow layout of the last step.
        sample->setProperty("pageWidth", page.width());
        // Focus coming into the page lands on Back.
        sample->property("scaffold").value<QQuickItem *>()->forceActiveFocus();
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(probe.focusKey(), QStringLiteral("scaffold-bar-back")) << test::dump(probe).toStdString();
            const ProbedItem &back = must(probe, "scaffold-bar-back");
            const ProbedItem &title = must(probe, "scaffold-bar-title");
            EXPECT_EQ(back.mirrored, language.mirrored);
            // Compares two truths: Back lies to the right of the title exactly when the layout is
            // mirrored.
            EXPECT_EQ(back.rect.left() > title.rect.left(), language.mirrored) << "Back stands at the start edge";
            EXPECT_EQ(textOf(probe, "scaffold-bar-title"), QStringLiteral("Storage"));
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("page-scaffold-%1").arg(language.code));
        }

        // The page scrolls as a whole: the wheel over the body moves the
        // title bar away with it, and the end leaves 32 (and the 16 of the
        // padding) under the body.
        const QPointF overBody = UiProbe(ui.window()).find(QStringLiteral("scaffold-row-2"))->rect.center();
        wheel(ui.window(), overBody, QPoint(0, -120));
        // The wheel starts a flick that moves over several frames, so the position is waited for
        // and not read at once. The flick is then stopped, as the page would otherwise go on
        // moving during the next steps.
        EXPECT_TRUE(test::waitUntil([&] { return scroll->property("contentY").toReal() > 0; }));
        QMetaObject::invokeMethod(const_cast<QQuickItem *>(scroll), "cancelFlick");
        // Added up from the top: padding 16, title bar, gap 24, body, then 32 and 16. With a bar
        // of 48 and a body of 600 that makes 736. It is built from measured heights, so it holds
        // whatever the fonts of a language make of them.
        EXPECT_NEAR(scroll->property("contentHeight").toReal(),
                    16 + must(UiProbe(ui.window()), "scaffold-bar").rect.height() + 24 +
                        must(UiProbe(ui.window()), "scaffold-body").rect.height() + 32 + 16,
                    0.5);

        // A fixed page: the body fills the rest and the page does not scroll.
        sample->setProperty("scrolls", false);
        // The wheel above has left the page scrolled. Without the reset the bar and the body would
        // sit higher than the page's own edge and the comparison with `page.bottom()` would be off
        // by that distance.
        const_cast<QQuickItem *>(scroll)->setProperty("contentY", 0);
        ui.settle();
        {
            UiProbe probe(ui.window());
            const ProbedItem &bar = must(probe, "scaffold-bar");
            const ProbedItem &body = must(probe, "scaffold-body");
            EXPECT_NEAR(body.rect.bottom(), page.bottom(), 0.5);
            EXPECT_NEAR(body.rect.top(), bar.rect.bottom() + 24, 0.5);
            EXPECT_FALSE(scroll->property("interactive").toBool());
        }

        // Back asks the router to go back one page.
        KeyScript(ui.window()).send(QStringLiteral("Return"));
        // The Return just sent relies on the focus having stayed on Back since it was checked
        // above. Moving the focus in a step between would make the key go elsewhere and the
        // location stay at /about.
        ui.settle();
        EXPECT_EQ(ui.router().location(), QStringLiteral("/home"));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("page-scaffold-sheet"), 3).isEmpty());
}

// A table of its own, because each language needs two texts. `longMessage` must be too long for
// one line of the bar at its greatest width and still fit in two; the test checks the line count,
// so a new wording has to keep to that.
struct SnackbarCase {
    const char *code;
    bool mirrored;
    const char *message;
    const char *longMessage;
};
const SnackbarCase kSnackbars[] = {
    {"en", false, "Playlist added.",
     "The catalog of this playlist could not be refreshed; the last one stored stays on screen until the next try."},
    {"fr", false, "Liste de lecture ajoutée.",
     "Le catalogue de cette liste n’a pas pu être actualisé ; le dernier enregistré reste affiché jusqu’au prochain "
     "essai."},
    {"ar", true, "تمت إضافة قائمة التشغيل.",
     "تعذّر تحديث فهرس قائمة التشغيل هذه؛ يبقى آخر فهرس محفوظ معروضًا حتى المحاولة التالية، ثم يُحدَّث تلقائيًا."},
};

TEST(SnackbarHost, TheCurrentMessageAtTheBottomCentreInEveryLanguage)
{
    QStringList shots;
    for (const SnackbarCase &c : kSnackbars) {
        SCOPED_TRACE(c.code);
        UiHarness ui(inLanguage(c.code, {.viewPadding = QMarginsF(0, 0, 0, 20)}));
        SnackbarService *snackbar = test::servicesOf(ui)->snackbar();
        // The window's area starting at 0,0, since the probed rectangles are compared within the
        // window and not on the screen.
        const QRectF window(QPointF(0, 0), QSizeF(ui.window()->size()));
        // The bar is in the item tree from the start and merely hidden, so `find` can be followed
        // without a check for a missing item.
        EXPECT_FALSE(UiProbe(ui.window()).find(QStringLiteral("snackbar"))->visible);

        // Both messages are sent before anything is drawn. The first one must stay on show: the
        // second may neither replace it nor be lost.
        snackbar->show(QString::fromUtf8(c.message));
        snackbar->show(QString::fromUtf8(c.longMessage));
        ui.settle();
        {
            UiProbe probe(ui.window());
            const ProbedItem &bar = must(probe, "snackbar");
            EXPECT_TRUE(bar.visible);
            // The shown text may contain the invisible marks U+200E and U+200F that steer the
            // writing direction. They are taken out so that the comparison is about the words
            // alone.
            EXPECT_EQ(
                textOf(probe, "snackbar-message").remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}]"))),
                QString::fromUtf8(c.message));
            EXPECT_EQ(must(probe, "snackbar-message").mirrored, c.mirrored);
            EXPECT_NEAR(bar.rect.center().x(), window.center().x(), 0.5);
            // Above the bottom padding the platform reports.
            EXPECT_NEAR(bar.rect.bottom(), window.bottom() - 24 - 20, 0.5);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("snackbar-%1").arg(c.code));
        }

        // The next message waits its turn; a long one wraps in at most 560.
        snackbar->dismiss();
        ui.settle();
        {
            UiProbe probe(ui.window());
            const ProbedItem &bar = must(probe, "snackbar");
            const ProbedItem &message = must(probe, "snackbar-message");
            EXPECT_TRUE(bar.visible);
            // An exact width and not an upper limit: the long text wants more than one line, so
            // the bar has to use all it may have.
            EXPECT_NEAR(bar.rect.width(), 560, 0.5);
            EXPECT_TRUE(bar.rect.contains(message.rect)) << test::dump(probe).toStdString();
            auto *text = probe.item(QStringLiteral("snackbar-message"));
            // Two lines without truncation show that the text wraps in full; an elided text could
            // also fit into the bar.
            EXPECT_EQ(text->property("lineCount").toInt(), 2);
            EXPECT_FALSE(text->property("truncated").toBool());
            shots << test::saveScreenshot(ui.window(), QStringLiteral("snackbar-long-%1").arg(c.code));
        }
        // The second message was the last one waiting, so after this the bar has to hide.
        snackbar->dismiss();
        ui.settle();
        EXPECT_FALSE(UiProbe(ui.window()).find(QStringLiteral("snackbar"))->visible);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("snackbar-sheet"), 2).isEmpty());
}

// The text field's state as the test reads it.
struct Field {
    // Both pointers belong to the mounted form and are not owned here. Either may be null when the
    // lookup fails, so a test asserts them before calling the methods, which use `input`
    // unchecked.
    QQuickItem *input = nullptr;
    TvTextKeys *keys = nullptr;
    QString text() const { return input->property("text").toString(); }
    int cursor() const { return input->property("cursorPosition").toInt(); }
    void set(const QString &text, int cursor) const
    {
        // The text has to be set first. A TextInput ignores a cursor position beyond the end of
        // its present text, and setting a new text moves the cursor, so the other order would lose
        // the position.
        input->setProperty("text", text);
        input->setProperty("cursorPosition", cursor);
    }
};

// Goes down two levels: the form's `field` is the text field component, and that component's own
// `field` is the input inside it. The key handler is looked for among the component's direct
// children by type. Whatever is not found stays null.
Field fieldOf(QQuickItem *form)
{
    Field f;
    auto *root = form->property("field").value<QQuickItem *>();
    f.input = root ? root->property("field").value<QQuickItem *>() : nullptr;
    for (QObject *child : root ? root->children() : QObjectList{})
        if (auto *keys = qobject_cast<TvTextKeys *>(child))
            f.keys = keys;
    return f;
}

// Sends to the window, which passes the events on to the item with the focus, as for a real key.
// The text travels apart from the key code, so characters without a key of their own can be typed
// by giving Key_unknown.
void sendText(QQuickWindow *window, int key, const QString &text, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &release);
    QCoreApplication::processEvents();
}

// The test is one long walk whose steps build on each other: focus alone leaves the field
// read-only, an activation turns editing on and asks for the keyboard once, Back or loss of focus
// turns it off. The request count is never reset, so it adds up to 2 at the end.
TEST(TvTextField, OnTelevisionFocusPassesOverItAndActivationEdits)
{
    UiHarness ui({.formFactor = FormFactor::tv});
    auto form = mountKit(ui, "TextFieldForm.qml");
    ASSERT_TRUE(form);
    const Field field = fieldOf(form);
    ASSERT_TRUE(field.input && field.keys);
    KeyScript keys(ui.window());
    const auto focus = [&] { return UiProbe(ui.window()).focusKey(); };

    // Starts on the control to the left, so that the field is entered by an arrow key, as on a
    // remote, and not by setting its focus directly.
    UiProbe(ui.window()).item(QStringLiteral("field-left"))->forceActiveFocus();
    field.set(QStringLiteral("abcdef"), 0);
    keys.send(QStringLiteral("Right"));
    EXPECT_EQ(focus(), QStringLiteral("field-text-input"));
    EXPECT_FALSE(field.keys->editing());
    EXPECT_EQ(field.keys->keyboardRequests(), 0) << "focus passing over it asks for no keyboard";
    // Read-only and without the input method flag the field can hold the focus and show a caret
    // while the platform has no reason to bring up a keyboard.
    EXPECT_TRUE(field.input->property("readOnly").toBool());
    EXPECT_FALSE(field.input->flags() & QQuickItem::ItemAcceptsInputMethod);

    // Left at 0 moves the focus; at 3 the caret.
    keys.send(QStringLiteral("Left"));
    EXPECT_EQ(focus(), QStringLiteral("field-left"));
    keys.send(QStringLiteral("Right"));
    // The caret is set after the focus has come back into the field. At 3 there is still text
    // before it, so Left is the field's and gives 2.
    field.set(QStringLiteral("abcdef"), 3);
    keys.send(QStringLiteral("Left"));
    EXPECT_EQ(focus(), QStringLiteral("field-text-input"));
    EXPECT_EQ(field.cursor(), 2);
    // Shift+Left is the field's: it selects.
    keys.press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(focus(), QStringLiteral("field-text-input"));
    // The caret stood at 2, so one step back with Shift covers the position from 1 to 2, which is
    // the "b" of "abcdef".
    EXPECT_EQ(field.input->property("selectedText").toString(), QStringLiteral("b"));

    // A typed letter inserts without editing; its release is eaten.
    field.set(QStringLiteral("abcdef"), 6);
    // Cleared first, because the form remembers the last release it saw. Afterwards it must not be
    // X: the press was used by the field, and a release alone reaching the page could set
    // something off there.
    form->setProperty("lastReleased", 0);
    keys.send(QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("abcdefx"));
    EXPECT_FALSE(field.keys->editing());
    EXPECT_EQ(field.keys->keyboardRequests(), 0);
    EXPECT_NE(form->property("lastReleased").toInt(), int(Qt::Key_X));

    // Backspace after an emoji of several code units removes it whole.
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    // The emoji is two code points, each a surrogate pair in UTF-16, so it takes four units. With
    // the "a" before it, position 5 is the end of the text. Removing one unit or one code point
    // would leave a broken or a different sign.
    field.set(QStringLiteral("a") + thumb, 5);
    keys.press(Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QStringLiteral("a"));
    // Sent with an unknown key code, so the field has to go by the text of the event and must
    // insert all four units at once.
    sendText(ui.window(), Qt::Key_unknown, thumb);
    EXPECT_EQ(field.text(), QStringLiteral("a") + thumb);

    // Ctrl+A is not an edit.
    keys.press(Qt::Key_A, Qt::ControlModifier);
    // Neither an "a" typed in nor a lost text: the combination with Ctrl must be told apart from
    // the plain letter.
    EXPECT_EQ(field.text(), QStringLiteral("a") + thumb);

    // Select starts editing; Back ends it; a second Back reaches the page.
    keys.send(QStringLiteral("Select"));
    EXPECT_TRUE(field.keys->editing());
    // The first request so far. Typing, moving and deleting above have all worked without one.
    EXPECT_EQ(field.keys->keyboardRequests(), 1);
    EXPECT_FALSE(field.input->property("readOnly").toBool());
    EXPECT_TRUE(field.input->flags() & QQuickItem::ItemAcceptsInputMethod);
    // Cleared so that the check after the first Back cannot be answered by an older key. The first
    // Back must be used up by ending the edit, with the focus left in the field.
    form->setProperty("lastPressed", 0);
    keys.send(QStringLiteral("Back"));
    EXPECT_FALSE(field.keys->editing());
    EXPECT_EQ(focus(), QStringLiteral("field-text-input"));
    EXPECT_NE(form->property("lastPressed").toInt(), int(Qt::Key_Back));
    keys.send(QStringLiteral("Back"));
    EXPECT_EQ(form->property("lastPressed").toInt(), int(Qt::Key_Back)) << "the second Back reaches the page";

    // Leaving while editing ends editing; coming back does not edit.
    keys.send(QStringLiteral("Return"));
    EXPECT_TRUE(field.keys->editing());
    // The focus is moved by the program and not by a key, so the end of editing has to follow from
    // the loss of focus itself.
    UiProbe(ui.window()).item(QStringLiteral("field-below"))->forceActiveFocus();
    EXPECT_FALSE(field.keys->editing());
    keys.send(QStringLiteral("Up"));
    EXPECT_EQ(focus(), QStringLiteral("field-text-input"));
    EXPECT_FALSE(field.keys->editing());
    // One for Select and one for Return. Coming back with Up has moved the focus in without adding
    // a third.
    EXPECT_EQ(field.keys->keyboardRequests(), 2) << "one request per activation, none for the focus";
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

TEST(TvTextField, OnADesktopArrowsLeaveAtTheEndsOnly)
{
    UiHarness ui;
    auto form = mountKit(ui, "TextFieldForm.qml");
    ASSERT_TRUE(form);
    const Field field = fieldOf(form);
    ASSERT_TRUE(field.input && field.keys);
    KeyScript keys(ui.window());
    const auto focus = [&] { return UiProbe(ui.window()).focusKey(); };

    field.input->forceActiveFocus();
    // In contrast to the television, the field can be edited as soon as it has the focus, with no
    // activation before.
    EXPECT_FALSE(field.input->property("readOnly").toBool());
    // Typing is the field's own.
    field.set(QStringLiteral("abc"), 3);
    keys.send(QStringLiteral("d"));
    EXPECT_EQ(field.text(), QStringLiteral("abcd"));

    // Position 3 lies inside the text, so Right is the field's own and the caret goes to 4. Down
    // has no meaning in a single line and moves on to the next control even from there.
    field.set(QStringLiteral("abcdef"), 3);
    keys.send(QStringLiteral("Right"));
    EXPECT_EQ(focus(), QStringLiteral("field-text-input"));
    EXPECT_EQ(field.cursor(), 4);
    keys.send(QStringLiteral("Down"));
    EXPECT_EQ(focus(), QStringLiteral("field-below")) << "Down with a caret moves the focus";

    field.input->forceActiveFocus();
    // 6 is the length of the text. With the caret at the end Right has nothing left to pass and
    // leaves the field.
    field.set(QStringLiteral("abcdef"), 6);
    keys.send(QStringLiteral("Right"));
    EXPECT_EQ(focus(), QStringLiteral("field-right"));

    field.input->forceActiveFocus();
    // Selects "bcd". The key that moved the focus away with a bare caret now has to stay with the
    // field.
    QMetaObject::invokeMethod(field.input, "select", Q_ARG(int, 1), Q_ARG(int, 4));
    keys.send(QStringLiteral("Down"));
    EXPECT_EQ(focus(), QStringLiteral("field-text-input")) << "with a range selected Down stays";
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

TEST(PageKit, BreakpointsFittedTitlesAndInputsInEveryLanguage)
{
    QStringList shots;
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(inLanguage(language.code));
        auto gallery = mountKit(ui, "PageKitGallery.qml");
        ASSERT_TRUE(gallery);
        {
            UiProbe probe(ui.window());
            // A page header stacks below 440.
            const ProbedItem &wideBadge = must(probe, "kit-header-wide-badge");
            const ProbedItem &wideText = must(probe, "kit-header-wide-text");
            // Side by side means that text and badge begin at the same height. In the narrow
            // header the text must begin below the badge's lower edge instead.
            EXPECT_NEAR(wideText.rect.top(), wideBadge.rect.top(), 0.5);
            const ProbedItem &narrowBadge = must(probe, "kit-header-narrow-badge");
            const ProbedItem &narrowText = must(probe, "kit-header-narrow-text");
            EXPECT_GE(narrowText.rect.top(), narrowBadge.rect.bottom() + 23.5);
            // A title bar puts its actions beside the title from 840.
            const ProbedItem &wideTitle = must(probe, "kit-titlebar-wide-title");
            const ProbedItem &wideActions = must(probe, "kit-titlebar-wide-actions");
            // The actions begin above the title's lower edge, so the two overlap in height and
            // stand beside each other. For the narrow bar the comparison is turned round: the
            // actions begin at or below that edge.
            EXPECT_LT(wideActions.rect.top(), wideTitle.rect.bottom());
            const ProbedItem &narrowTitle = must(probe, "kit-titlebar-narrow-title");
            const ProbedItem &narrowActions = must(probe, "kit-titlebar-narrow-actions");
            EXPECT_GE(narrowActions.rect.top(), narrowTitle.rect.bottom());
            QQuickItem *wideTitleItem = probe.item(QStringLiteral("kit-titlebar-wide-title"));
            QQuickItem *narrowTitleItem = probe.item(QStringLiteral("kit-titlebar-narrow-title"));
            EXPECT_GT(wideTitleItem->property("font").value<QFont>().pixelSize(),
                      narrowTitleItem->property("font").value<QFont>().pixelSize());
            // A header action without its label is a 48 circle: its own size.
            // Drawn, the focused one is 4 % larger, and where the focus lands
            // once the gallery shows depends on the direction (the item
            // nearest the page's hidden focus: in Arabic this one).
            QQuickItem *searchAction = probe.item(QStringLiteral("kit-action-search"));
            ASSERT_TRUE(searchAction);
            EXPECT_DOUBLE_EQ(searchAction->width(), 48);
            EXPECT_DOUBLE_EQ(searchAction->height(), 48);
            EXPECT_GT(must(probe, "kit-action-guide").rect.width(), 48);
            EXPECT_EQ(must(probe, "kit-titlebar-wide-back").mirrored, language.mirrored);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("page-kit-headers-%1").arg(language.code));
        }

        // The fitted titles' columns: the word (w wide in the style) in
        // 100/140 w and in 60/140 w, as a 140-px word in 100 and in 60.
        QQuickItem *fitItem = UiProbe(ui.window()).item(QStringLiteral("kit-fit-100"));
        ASSERT_TRUE(fitItem);
        const QFont styleFont = fitItem->property("style").value<TextStyle>().font;
        // The columns are derived from the measured word, so the ratios hold for any font the
        // machine provides. If the word measures 210, the columns become 150 and 90, which is
        // again 100/140 and 60/140 of it.
        const qreal word = widestWordWidth(styleFont, QStringLiteral("Extraordinary"));
        gallery->setProperty("fitNarrow", word * 100 / 140);
        gallery->setProperty("fitNarrowest", word * 60 / 140);
        // The widths are set before the page is shown, so the titles are already fitted to them
        // when they are read below.
        test::showGalleryPage(ui, gallery, "settings");
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(probe.focusKey(), QStringLiteral("kit-nav-storage"));
            // The fitted titles: the widest word's ratio, at least 0.7.
            QQuickItem *fit100 = probe.item(QStringLiteral("kit-fit-100"));
            QQuickItem *fit60 = probe.item(QStringLiteral("kit-fit-60"));
            QQuickItem *fitWide = probe.item(QStringLiteral("kit-fit-wide"));
            // 100/140 is about 0.714, just above the lower limit, so the exact ratio is used. For
            // the narrower column 60/140 is about 0.43 and the limit of 0.7 takes over. A column
            // with room to spare gives 1.0: a title is not enlarged.
            EXPECT_NEAR(fit100->property("fitScale").toReal(), 100.0 / 140, 1e-9);
            EXPECT_DOUBLE_EQ(fit60->property("fitScale").toReal(), 0.7);
            EXPECT_DOUBLE_EQ(fitWide->property("fitScale").toReal(), 1.0);
            EXPECT_LT(fit100->property("font").value<QFont>().pixelSize(), styleFont.pixelSize());
            // Shrunk, the word fits its column on one line; where even 70 %
            // is too wide it wraps. No title is elided.
            EXPECT_LE(widestWordWidth(fit100->property("font").value<QFont>(), QStringLiteral("Extraordinary")),
                      fit100->width());
            EXPECT_EQ(fit100->property("lineCount").toInt(), 1);
            // At 0.7 a word of 140 still takes 98, which cannot go into 60, so it has to break
            // over at least two lines.
            EXPECT_GE(fit60->property("lineCount").toInt(), 2);
            for (QQuickItem *fit : {fit100, fit60, fitWide})
                EXPECT_FALSE(fit->property("truncated").toBool()) << fit->objectName().toStdString();
            // Pills stand apart, each label inside its own pill.
            const QRectF tinted = must(probe, "kit-pill-tinted").rect;
            const QRectF muted = must(probe, "kit-pill-muted").rect;
            const QRectF both = must(probe, "kit-pill-both").rect;
            EXPECT_FALSE(tinted.intersects(muted));
            EXPECT_FALSE(muted.intersects(both));
            for (const char *pill : {"kit-pill-tinted", "kit-pill-muted", "kit-pill-both"}) {
                const QString label = QString::fromLatin1(pill) + QStringLiteral("-label");
                // The label's key is the pill's key with "-label" added. Containment is checked
                // along with a single line, as a label that wrapped could still lie inside a
                // taller pill.
                EXPECT_TRUE(must(probe, pill).rect.contains(must(probe, label.toLatin1().constData()).rect)) << pill;
                EXPECT_EQ(probe.item(label)->property("lineCount").toInt(), 1) << pill;
            }
            // The navigation rows show their titles inside the row, after the
            // tile (the unfocused row: the focused one is scaled up).
            const ProbedItem &navRow = must(probe, "kit-nav-off");
            const ProbedItem &navTitle = must(probe, "kit-nav-off-title");
            EXPECT_TRUE(navTitle.visible);
            EXPECT_GT(navTitle.rect.width(), 100);
            EXPECT_TRUE(navRow.rect.contains(navTitle.rect)) << test::dump(probe).toStdString();
            // Measured from the start edge, which is the right one in Arabic, so that the same
            // distance of 80 is expected in both directions.
            const qreal titleFromStart = language.mirrored ? navRow.rect.right() - navTitle.rect.right()
                                                           : navTitle.rect.left() - navRow.rect.left();
            EXPECT_NEAR(titleFromStart, 16 + 48 + 16, 0.5);
            // The key icon stands before the password, clear of it.
            QQuickItem *keyIcon = probe.item(QStringLiteral("kit-password-key"));
            QQuickItem *passwordInput = probe.item(QStringLiteral("kit-password-field-input"));
            ASSERT_TRUE(keyIcon && passwordInput);
            // The text begins after the input's left padding, so that point is mapped to the scene
            // and not the item's own edge. Left is right for Arabic as well, since the password
            // field is not mirrored.
            const qreal textLeft =
                passwordInput->mapToScene(QPointF(passwordInput->property("leftPadding").toReal(), 0)).x();
            EXPECT_GE(textLeft, keyIcon->mapToScene(QPointF(keyIcon->width(), 0)).x() + 4);

            // Code dots: four filled at most, none below zero.
            EXPECT_EQ(probe.item(QStringLiteral("kit-dots-over"))->property("filled").toInt(), 4);
            EXPECT_EQ(probe.item(QStringLiteral("kit-dots-negative"))->property("filled").toInt(), 0);
            EXPECT_EQ(probe.item(QStringLiteral("kit-dots"))->property("filled").toInt(), 2);

            // Passwords: obscured, left to right, the error text wins.
            QQuickItem *input = probe.item(QStringLiteral("kit-password-field-input"));
            ASSERT_TRUE(input);
            EXPECT_EQ(input->property("echoMode").toInt(), 2 /* TextInput.Password */);
            // The hints are a set of flags, so each one is tested by itself and others may be set
            // beside them. They tell an input method not to keep or suggest what is typed.
            EXPECT_TRUE(input->property("inputMethodHints").toInt() & Qt::ImhSensitiveData);
            EXPECT_TRUE(input->property("inputMethodHints").toInt() & Qt::ImhNoPredictiveText);
            EXPECT_EQ(textOf(probe, "kit-password-error-note"), QStringLiteral("The passwords differ."));
            EXPECT_EQ(must(probe, "kit-password-field").mirrored, false);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("page-kit-settings-%1").arg(language.code));
        }

        // The eye reveals the password and keeps it.
        QQuickItem *reveal = UiProbe(ui.window()).item(QStringLiteral("kit-password-reveal"));
        // The eye is worked by key, not by a click, so the test also shows that it can take the
        // focus and keeps it after the switch.
        reveal->forceActiveFocus();
        const QString before =
            UiProbe(ui.window()).item(QStringLiteral("kit-password-field-input"))->property("text").toString();
        KeyScript(ui.window()).send(QStringLiteral("Return"));
        ui.settle();
        QQuickItem *input = UiProbe(ui.window()).item(QStringLiteral("kit-password-field-input"));
        EXPECT_EQ(input->property("echoMode").toInt(), 0 /* TextInput.Normal */);
        EXPECT_EQ(input->property("text").toString(), before);
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("kit-password-reveal"));
        EXPECT_EQ(UiProbe(ui.window()).item(QStringLiteral("kit-password-reveal-icon"))->property("name").toString(),
                  QStringLiteral("eyeOff"));

        // A rejected code shakes the dots once.
        auto *shake = gallery->findChild<CodeDotsShake *>();
        ASSERT_TRUE(shake);
        // The shake is tied to a change of this number and begins within the assignment, as it is
        // checked without letting the event loop run first.
        gallery->setProperty("errorGeneration", 1);
        EXPECT_TRUE(shake->running());
        EXPECT_EQ(shake->shakes(), 1);
        // Goes from 2 filled dots to 3, as when a user types on. The number of shakes must not
        // follow it.
        gallery->setProperty("count", 3);
        EXPECT_EQ(shake->shakes(), 1) << "a new count is not a new rejection";
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("page-kit-sheet"), 2).isEmpty());
}

// The colour of the grabbed frame at a point of the window.
QColor frameColor(QQuickWindow *window, QPointF at) { return test::pixelAt(window->grabWindow(), at); }

// The sample holds a row inside a wheel scope with fading edges and a plain row outside any, both
// in a page that scrolls vertically. The steps share one window, so the page is stopped and put
// back to 0 wherever a turn has moved it.
TEST(WheelScroll, AWheelOverARowMovesTheRowAndAtItsEndThePage)
{
    UiHarness ui;
    auto page = mountKit(ui, "WheelSample.qml");
    ASSERT_TRUE(page);
    auto *row = page->property("row").value<QQuickItem *>();
    auto *view = row->property("view").value<QQuickItem *>();
    auto *fade = page->property("fade").value<QQuickItem *>();
    auto *plain = page->property("plainRow").value<QQuickItem *>()->property("view").value<QQuickItem *>();
    ASSERT_TRUE(row && view && fade && plain);
    const QColor backdrop = page->property("backdrop").value<QColor>();
    const QPointF overRow = UiProbe(ui.window()).find(QStringLiteral("wheel-row"))->rect.center();
    const QRectF rowRect = UiProbe(ui.window()).find(QStringLiteral("wheel-fade"))->rect;
    // Single pixels are sampled close to the edges and 4 below the top. A QRectF's right() is left
    // plus width and already lies outside, so 2 is taken off to land inside the row.
    const QPointF leftEdge(rowRect.left() + 1, rowRect.top() + 4);
    const QPointF rightEdge(rowRect.right() - 2, rowRect.top() + 4);
    const QPointF middle(rowRect.center().x(), rowRect.top() + 4);
    // Remembered and not taken as 0, since a list with a margin may rest at another position. The
    // next check adds one notch of 120 to it.
    const qreal start = view->property("contentX").toReal();
    EXPECT_FALSE(fade->property("fadeLeft").toBool());
    EXPECT_TRUE(fade->property("fadeRight").toBool());
    // At its start the row is drawn to its left edge and fades out at the right.
    EXPECT_GT(test::colorDistance(frameColor(ui.window(), leftEdge), backdrop), 100);
    // The two limits leave a wide gap on purpose-free middle ground: up to 30 from the backdrop
    // counts as faded out, above 100 as drawn, and a half-faded pixel fulfils neither.
    EXPECT_LE(test::colorDistance(frameColor(ui.window(), rightEdge), backdrop), 30);

    // Down moves the row towards its end, not the page.
    wheel(ui.window(), overRow, QPoint(0, -120));
    ui.settle();
    EXPECT_NEAR(view->property("contentX").toReal(), start + 120, 0.5);
    // The other half of the rule: a turn the row can use must not move the page as well.
    EXPECT_DOUBLE_EQ(page->property("contentY").toReal(), 0);
    EXPECT_TRUE(fade->property("fadeLeft").toBool()) << "scrolled to the middle it fades both edges";
    EXPECT_TRUE(fade->property("fadeRight").toBool());
    // The row's middle is drawn; at both edges the backdrop shows through.
    test::saveScreenshot(ui.window(), QStringLiteral("edge-fade-en"));
    const QColor left = frameColor(ui.window(), leftEdge);
    EXPECT_LE(test::colorDistance(left, backdrop), 30) << left.name().toStdString();
    EXPECT_LE(test::colorDistance(frameColor(ui.window(), rightEdge), backdrop), 30);
    EXPECT_GT(test::colorDistance(frameColor(ui.window(), middle), backdrop), 100);
    // Shift and a mostly horizontal swipe are the toolkit's.
    const qreal moved = view->property("contentX").toReal();
    wheel(ui.window(), overRow, QPoint(0, -120), Qt::ShiftModifier);
    wheel(ui.window(), overRow, QPoint(-10, 0));
    ui.settle();
    // Had the row treated these two turns like a plain one, it would have moved on by just 120.
    // Where else the toolkit leaves it is not prescribed.
    EXPECT_NE(view->property("contentX").toReal(), moved + 120);
    // (Without Shift handling of its own, the toolkit gave that turn to the page.)
    QMetaObject::invokeMethod(page, "cancelFlick");
    // Needed for the later check that the page is still at 0. The flick has to be stopped first,
    // or it would go on changing the position after the reset.
    page->setProperty("contentY", 0);
    ui.settle();

    // At the row's end the turn goes on to the page, which scrolls.
    QMetaObject::invokeMethod(view, "positionViewAtEnd");
    ui.settle();
    // The last turn reaches the end margin.
    wheel(ui.window(), overRow, QPoint(0, -120));
    ui.settle();
    // Taken after the turn that used up the end margin. The next turn must leave this value alone
    // and move the page instead.
    const qreal end = view->property("contentX").toReal();
    EXPECT_DOUBLE_EQ(page->property("contentY").toReal(), 0) << "the turn that moved the row stayed with it";
    EXPECT_FALSE(fade->property("fadeRight").toBool());
    EXPECT_GT(test::colorDistance(frameColor(ui.window(), rightEdge), backdrop), 100)
        << "at its end the row is drawn to its right edge";
    wheel(ui.window(), overRow, QPoint(0, -120));
    // The page moves by an animated flick, so its start is waited for, with a longer limit than
    // elsewhere in these tests.
    EXPECT_TRUE(test::waitUntil([&] { return page->property("contentY").toReal() > 0; }, std::chrono::seconds(20)));
    EXPECT_DOUBLE_EQ(view->property("contentX").toReal(), end);

    // A row outside any scope does not take the vertical wheel.
    QMetaObject::invokeMethod(page, "cancelFlick");
    page->setProperty("contentY", 0);
    ui.settle();
    // Read after the page is back at 0 and settled. Taken earlier, the point would miss the plain
    // row by the distance the page had scrolled.
    const QPointF overPlain = UiProbe(ui.window()).find(QStringLiteral("wheel-plain-row"))->rect.center();
    const qreal plainStart = plain->property("contentX").toReal();
    wheel(ui.window(), overPlain, QPoint(0, -120));
    ui.settle();
    // Just the row is checked: it has to stand still, whatever the page does with the turn.
    EXPECT_DOUBLE_EQ(plain->property("contentX").toReal(), plainStart);
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

TEST(EdgeFade, InARightToLeftLayoutARowAtItsStartFadesAtTheLeftOnly)
{
    UiHarness ui(inLanguage("ar"));
    auto page = mountKit(ui, "WheelSample.qml");
    ASSERT_TRUE(page);
    auto *fade = page->property("fade").value<QQuickItem *>();
    auto *view = page->property("row").value<QQuickItem *>()->property("view").value<QQuickItem *>();
    ASSERT_TRUE(fade && view);
    // Makes sure the list really runs from right to left. Without that the fades below would be
    // checked against the wrong edges.
    ASSERT_EQ(view->property("effectiveLayoutDirection").toInt(), int(Qt::RightToLeft));
    EXPECT_TRUE(fade->property("fadeLeft").toBool());
    EXPECT_FALSE(fade->property("fadeRight").toBool());
    const QColor backdrop = page->property("backdrop").value<QColor>();
    const QRectF rowRect = UiProbe(ui.window()).find(QStringLiteral("wheel-fade"))->rect;
    // The same sample points and limits as in the left-to-right test with the results swapped: the
    // left pixel shows the backdrop and the right one the row.
    EXPECT_LE(test::colorDistance(frameColor(ui.window(), {rowRect.left() + 1, rowRect.top() + 4}), backdrop), 30);
    EXPECT_GT(test::colorDistance(frameColor(ui.window(), {rowRect.right() - 2, rowRect.top() + 4}), backdrop), 100);
    // A plain wheel moves a mirrored row towards its end, to the left.
    const qreal start = view->property("contentX").toReal();
    wheel(ui.window(), rowRect.center(), QPoint(0, -120));
    ui.settle();
    // In a mirrored list the end lies at smaller positions, so the same turn that added 120 in the
    // other layout takes 120 off here.
    EXPECT_NEAR(view->property("contentX").toReal(), start - 120, 0.5);
    EXPECT_TRUE(fade->property("fadeRight").toBool());
    test::saveScreenshot(ui.window(), QStringLiteral("edge-fade-ar"));
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

TEST(Reporters, HeightsAfterTheFrameAndRectanglesWhenTheyMove)
{
    UiHarness ui;
    auto page = mountKit(ui, "WheelSample.qml");
    ASSERT_TRUE(page);
    auto *measured = page->property("measured").value<QQuickItem *>();
    ASSERT_TRUE(measured);
    // The height at mount time is reported as well, so the list starts with one entry before
    // anything changes.
    EXPECT_EQ(page->property("heights").toList(), QVariantList{40.0});
    // Several heights within one frame: only the last is reported.
    measured->setHeight(60);
    measured->setHeight(90);
    // No events run between the two assignments, so both fall before the same frame. The 60 must
    // not show up in the list, only the 90.
    ui.settle();
    EXPECT_EQ(page->property("heights").toList(), (QVariantList{40.0, 90.0}));

    const QVariantList rects = page->property("rects").toList();
    ASSERT_FALSE(rects.isEmpty());
    // The last report is the valid one; layout during mounting may have caused earlier ones.
    const QRectF first = rects.back().toRectF();
    EXPECT_EQ(first.size(), QSizeF(120, 30));
    // Compared with a position mapped to the screen: the reported rectangles are global and not
    // relative to the window or the page.
    EXPECT_EQ(first.topLeft(), UiProbe(ui.window()).item(QStringLiteral("wheel-rect"))->mapToGlobal(QPointF(0, 0)));
    // The page scrolled: the rectangle moved and is reported again, once.
    page->setProperty("contentY", 50);
    ui.settle();
    // The second settling gives a repeated report the time to arrive. The size is then compared
    // exactly, so a rectangle sent again without having moved would fail.
    ui.settle();
    const QVariantList after = page->property("rects").toList();
    ASSERT_EQ(after.size(), rects.size() + 1);
    // Scrolling the page down by 50 carries the item up by the same amount, which the report shows
    // on the screen.
    EXPECT_NEAR(after.back().toRectF().top(), first.top() - 50, 0.01);
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

} // namespace
} // namespace torvel
