// The focusable lists and grids in a real window: their key tables with the
// focus leaving to the neighbouring collection or header, the start-edge
// question of poster grids, a horizontal list in Arabic, a far item focused
// after its frame, the focus coming back after its row was destroyed, the position memory across a rebuild with fewer
// rows, held keys through 100,000 rows and through a poster grid with reused cells, and screenshots in English, French
// and Arabic.

#include "ui/focus/focus_collection.h"
#include "ui/focus/list_position_memory.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/list_feed.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::dump;
using test::inLanguage;
using test::KeyScript;
using test::mount;
using test::UiHarness;
using test::UiProbe;

FocusCollection *collectionOf(UiHarness &ui, const QString &key)
{
    QQuickItem *item = UiProbe(ui.window()).item(key);
    return item ? item->property("collection").value<FocusCollection *>() : nullptr;
}

struct Sample {
    UiHarness ui;
    QPointer<QQuickItem> item;
    KeyScript keys{ui.window()};

    explicit Sample(const QVariantMap &properties = {}, const char *language = "en")
        : ui(inLanguage(language, {.location = QStringLiteral("/home")})),
          item(mount(ui, "CollectionSample.qml", properties))
    {}
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    // Focuses item `index` of collection `key` and lets it settle.
    void focusOn(const QString &key, int index)
    {
        FocusCollection *c = collectionOf(ui, key);
        ASSERT_TRUE(c) << key.toStdString();
        c->owner()->forceActiveFocus();
        c->focusListItem(index);
        ui.settle();
        ASSERT_EQ(focus(), key + QLatin1Char('-') + QString::number(index)) << dump(UiProbe(ui.window())).toStdString();
    }
    // Each step: the key from where the focus is, and where it lands.
    void walk(const std::vector<std::pair<QString, QString>> &steps)
    {
        for (const auto &[key, expected] : steps) {
            const QString from = focus();
            keys.send(key);
            ui.settle();
            EXPECT_EQ(focus(), expected) << key.toStdString() << " from " << from.toStdString();
        }
    }
};

TEST(FocusCollections, GridKeysAndLeavingToTheNeighbours)
{
    Sample s;
    ASSERT_TRUE(s.item);
    s.focusOn(QStringLiteral("sample-grid"), 4);
    s.walk({{"Down", "sample-grid-6"},    // the last item of the shorter row
            {"Right", "sample-poster-0"}, // Right from the last item leaves
            {"Left", "sample-grid-6"},    // and comes back to where it left
            {"Down", "sample-rail-0"},    // Down from the last row leaves
            {"Up", "sample-grid-6"}});    // and Up comes back to where it left
    s.focusOn(QStringLiteral("sample-grid"), 2);
    s.walk({{"Right", "sample-poster-0"}});
    s.focusOn(QStringLiteral("sample-grid"), 1);
    s.walk({{"Up", "sample-head-2"}}); // the header above the grid
    s.focusOn(QStringLiteral("sample-grid"), 0);
    s.walk({{"Left", "sample-vlist-0"}});
    EXPECT_EQ(s.item->property("activated").toStringList(), QStringList());
    s.focusOn(QStringLiteral("sample-grid"), 5);
    s.keys.send(QStringLiteral("Return"));
    EXPECT_EQ(s.item->property("activated").toStringList(), QStringList{QStringLiteral("grid-5")});
    EXPECT_TRUE(UiProbe(s.ui.window()).allLints().isEmpty())
        << UiProbe(s.ui.window()).allLints().join('\n').toStdString();

    // An empty grid cannot take the focus: traversal passes over it.
    s.item->setProperty("gridCount", 0);
    s.ui.settle();
    s.focusOn(QStringLiteral("sample-vlist"), 0);
    s.walk({{"Right", "sample-poster-0"}});
}

TEST(FocusCollections, ClicksFocusThenActivateAndRightClicksLongPress)
{
    Sample s;
    ASSERT_TRUE(s.item);
    s.focusOn(QStringLiteral("sample-vlist"), 0);
    const auto centre = [&](const char *key) {
        const auto *found = UiProbe(s.ui.window()).find(QString::fromLatin1(key));
        return found ? found->rect.center().toPoint() : QPoint();
    };
    QTest::mouseClick(s.ui.window(), Qt::LeftButton, Qt::NoModifier, centre("sample-grid-4"));
    s.ui.settle();
    EXPECT_EQ(s.focus(), QStringLiteral("sample-grid-4"));
    QTest::mouseClick(s.ui.window(), Qt::RightButton, Qt::NoModifier, centre("sample-grid-1"));
    s.ui.settle();
    EXPECT_EQ(s.focus(), QStringLiteral("sample-grid-1"));
    QTest::mouseClick(s.ui.window(), Qt::RightButton, Qt::NoModifier, centre("sample-vlist-2"));
    s.ui.settle();
    EXPECT_EQ(s.item->property("activated").toStringList(),
              (QStringList{QStringLiteral("grid-4"), QStringLiteral("grid-long-1")}))
        << "the list has no long press";
    // Down: the grid goes on from the right-clicked item.
    s.walk({{"Down", "sample-grid-4"}});

    // A touch long press is not a long press in a collection.
    static QPointingDevice *touch = QTest::createTouchDevice();
    QTest::touchEvent(s.ui.window(), touch).press(0, centre("sample-grid-2"));
    QTest::qWait(1000);
    QTest::touchEvent(s.ui.window(), touch).release(0, centre("sample-grid-2"));
    s.ui.settle();
    EXPECT_EQ(s.item->property("activated").toStringList().size(), 2) << "no long press, no tap";
}

TEST(FocusCollections, PosterGridWrapsAndAsksAtTheRowStart)
{
    Sample s;
    ASSERT_TRUE(s.item);
    s.focusOn(QStringLiteral("sample-poster"), 2);
    s.walk({{"Right", "sample-poster-3"}});
    s.item->setProperty("startEdgeAnswer", true);
    s.walk({{"Left", "sample-poster-3"}});
    EXPECT_EQ(s.item->property("startEdgeAsked").toInt(), 1) << "asked first; it took the key";
    s.item->setProperty("startEdgeAnswer", false);
    s.walk({{"Left", "sample-grid-0"}});
    EXPECT_EQ(s.item->property("startEdgeAsked").toInt(), 2) << "asked, then left";
    s.focusOn(QStringLiteral("sample-poster"), 6);
    s.walk({{"Right", "sample-poster-6"}}); // nothing lies right of the poster grid: the focus stays

    // Ten tiles in four columns.
    s.item->setProperty("posterCount", 10);
    s.item->setProperty("posterColumns", 4);
    s.ui.settle();
    s.focusOn(QStringLiteral("sample-poster"), 5);
    s.walk({{"Down", "sample-poster-9"}});
    s.focusOn(QStringLiteral("sample-poster"), 6);
    s.walk({{"Down", "sample-poster-9"}, {"Right", "sample-poster-9"}});
    s.focusOn(QStringLiteral("sample-poster"), 8);
    s.walk({{"Down", "sample-rail-0"}});
    s.focusOn(QStringLiteral("sample-poster"), 3);
    s.walk({{"Right", "sample-poster-4"}, {"Left", "sample-grid-0"}}); // the grid's own last item
    EXPECT_EQ(s.item->property("startEdgeAsked").toInt(), 3);
}

TEST(FocusCollections, TheStartEdgeGivesTheFocusBackToTheRegionItCameFrom)
{
    Sample s({{QStringLiteral("startEdgeRestores"), true}});
    ASSERT_TRUE(s.item);
    s.focusOn(QStringLiteral("sample-poster"), 3);
    s.walk({{"Left", "sample-grid-0"}}); // nothing kept yet: it leaves
    s.focusOn(QStringLiteral("sample-vlist"), 4);
    s.focusOn(QStringLiteral("sample-poster"), 6);
    s.walk({{"Left", "sample-vlist-4"}}); // past the grid, to the kept row
    EXPECT_EQ(s.item->property("startEdgeAsked").toInt(), 2);
}

TEST(FocusCollections, AHorizontalListInArabicRunsRightToLeft)
{
    Sample s({}, "ar");
    ASSERT_TRUE(s.item);
    s.focusOn(QStringLiteral("sample-rail"), 2);
    s.walk({{"Left", "sample-rail-3"}, {"Right", "sample-rail-2"}});
    UiProbe probe(s.ui.window());
    const auto *first = probe.find(QStringLiteral("sample-rail-0"));
    const auto *second = probe.find(QStringLiteral("sample-rail-1"));
    const auto *rail = probe.find(QStringLiteral("sample-rail"));
    ASSERT_TRUE(first && second && rail);
    EXPECT_TRUE(first->mirrored);
    EXPECT_LT(second->rect.right(), first->rect.left()) << "the second item lies left of the first";
    EXPECT_NEAR(first->rect.right(), rail->rect.right() - 8, 1) << "the first item at the start (right) edge";
    // Walking towards the end scrolls it into view, however fast the keys come.
    s.keys.send(QStringLiteral("Left Left Left Left Left Left Left Left Left"));
    EXPECT_TRUE(test::waitUntil([&] { return s.focus() == QStringLiteral("sample-rail-11"); }))
        << s.focus().toStdString();
    FocusCollection *list = collectionOf(s.ui, QStringLiteral("sample-rail"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(test::waitUntil([&] { return !list->scrolling(); }));
    s.ui.settle();
    UiProbe after(s.ui.window());
    const auto *last = after.find(QStringLiteral("sample-rail-11"));
    ASSERT_TRUE(last);
    EXPECT_GE(last->rect.left(), rail->rect.left()) << dump(after).toStdString();
    EXPECT_LE(last->rect.right(), rail->rect.right());
}

TEST(FocusCollections, AFarItemIsFocusedAfterTheFrameThatBuiltIt)
{
    Sample s({{QStringLiteral("listCount"), 100000}});
    ASSERT_TRUE(s.item);
    FocusCollection *list = collectionOf(s.ui, QStringLiteral("sample-vlist"));
    ASSERT_TRUE(list);
    s.focusOn(QStringLiteral("sample-vlist"), 0);
    EXPECT_LT(list->builtCount(), 25) << "only what is in view (and its cache) is built";
    list->focusListItem(200);
    EXPECT_EQ(list->pendingIndex(), 200);
    EXPECT_EQ(s.focus(), QStringLiteral("sample-vlist-0")) << "not before the frame";
    ASSERT_TRUE(test::waitUntil([&] { return s.focus() == QStringLiteral("sample-vlist-200"); }))
        << s.focus().toStdString();
    EXPECT_EQ(list->pendingIndex(), -1);
    EXPECT_EQ(list->rememberedIndex(), 200);
    auto *view = list->view();
    EXPECT_TRUE(test::waitUntil([&] { return !list->scrolling(); }));
    EXPECT_NEAR(view->property("contentY").toReal(), 201 * 56 + 8 - view->height(), 1) << "scrolled by 200 rows";
    EXPECT_LT(list->builtCount(), 25);

    // Jumps again, under reduce motion: the cell that had the focus is
    // reused for the new row and keeps it, and the collection knows where
    // it is, so the next Down goes on from there.
    list->setReduceMotion(true);
    for (int target : {2200, 4200}) {
        list->focusListItem(target);
        ASSERT_TRUE(test::waitUntil([&] { return list->rememberedIndex() == target; })) << target;
        EXPECT_EQ(s.focus(), QStringLiteral("sample-vlist-%1").arg(target));
    }
    s.walk({{"Down", "sample-vlist-4201"}});
}

// A list asked for a row it has not built while the focus is outside it (a
// pick in a side pane hands the focus to the grid it filled): the row takes
// the focus once built, unless the focus moved on meanwhile.
TEST(FocusCollections, ARequestFromOutsideTheListHoldsUntilTheRowIsBuiltUnlessTheFocusMovedOn)
{
    Sample s({{QStringLiteral("listCount"), 1000}});
    ASSERT_TRUE(s.item);
    FocusCollection *list = collectionOf(s.ui, QStringLiteral("sample-vlist"));
    ASSERT_TRUE(list);
    QQuickItem *head = UiProbe(s.ui.window()).item(QStringLiteral("sample-head-0"));
    QQuickItem *other = UiProbe(s.ui.window()).item(QStringLiteral("sample-head-1"));
    ASSERT_TRUE(head && other);

    head->forceActiveFocus();
    list->focusListItem(300);
    EXPECT_EQ(list->pendingIndex(), 300);
    ASSERT_TRUE(test::waitUntil([&] { return s.focus() == QStringLiteral("sample-vlist-300"); }))
        << s.focus().toStdString();
    EXPECT_EQ(list->pendingIndex(), -1);

    head->forceActiveFocus();
    list->focusListItem(600);
    other->forceActiveFocus();
    ASSERT_TRUE(test::waitUntil([&] { return list->pendingIndex() == -1; }));
    s.ui.settle();
    EXPECT_EQ(s.focus(), QStringLiteral("sample-head-1"));
}

TEST(FocusCollections, AReorderedWatchListFocusesTheSameItemAgain)
{
    Sample s;
    ASSERT_TRUE(s.item);
    auto feed = std::make_shared<test::Feed>();
    auto model = test::feedModel(feed);
    model->start();
    feed->push(test::items(30));
    ASSERT_TRUE(test::waitUntil([&] { return model->deliveries() == 1; }));
    s.item->setProperty("listModel", QVariant::fromValue(static_cast<QObject *>(model.get())));
    s.ui.settle();
    s.focusOn(QStringLiteral("sample-vlist"), 5);
    EXPECT_EQ(model->focusedRow(), 5);

    auto reversed = test::items(30);
    std::reverse(reversed.begin(), reversed.end());
    feed->push(reversed);
    EXPECT_TRUE(test::waitUntil([&] { return s.focus() == QStringLiteral("sample-vlist-24"); }))
        << s.focus().toStdString();
    EXPECT_EQ(model->focusedRow(), 24);
    s.item->setProperty("listModel", QVariant());
}

// A focused row that is destroyed leaves the scope's focus with the list's
// own view (a focus scope of its own): coming back, the list still gives it
// to a row, not to the view.
TEST(FocusCollections, AListWhoseFocusedRowWasDestroyedGivesTheFocusToARowWhenItComesBack)
{
    Sample s;
    ASSERT_TRUE(s.item);
    s.focusOn(QStringLiteral("sample-vlist"), 3);
    s.walk({{"Right", "sample-grid-0"}});
    FocusCollection *list = collectionOf(s.ui, QStringLiteral("sample-vlist"));
    ASSERT_TRUE(list && list->view());
    QQuickItem *row = UiProbe(s.ui.window()).item(QStringLiteral("sample-vlist-3"));
    ASSERT_TRUE(row);
    // What the row's destruction leaves: no row holds the view's focus, and
    // the view holds the list's.
    row->setFocus(false);
    list->view()->setFocus(true);
    s.keys.send(QStringLiteral("Left"));
    s.ui.settle();
    EXPECT_TRUE(s.focus().startsWith(QStringLiteral("sample-vlist-"))) << s.focus().toStdString();
    EXPECT_NE(s.ui.window()->activeFocusItem(), list->view());
}

TEST(FocusCollections, AFocusedRowMadeAnewWithItsModelGetsTheFocusBackWhileTheListHoldsIt)
{
    Sample s;
    ASSERT_TRUE(s.item);
    s.focusOn(QStringLiteral("sample-vlist"), 3);
    FocusCollection *list = collectionOf(s.ui, QStringLiteral("sample-vlist"));
    ASSERT_TRUE(list && list->view());
    // A new model: every row is made again, the focused one too.
    s.item->setProperty("listCount", 31);
    EXPECT_TRUE(test::waitUntil([&] { return s.focus() == QStringLiteral("sample-vlist-3"); }))
        << s.focus().toStdString();
    EXPECT_NE(s.ui.window()->activeFocusItem(), list->view());
    s.walk({{"Down", "sample-vlist-4"}});
}

TEST(FocusCollections, ThePositionKeyRestoresClampedAfterARebuild)
{
    {
        Sample s({{QStringLiteral("listKey"), QStringLiteral("shellRail")}, {QStringLiteral("listCount"), 12}});
        ASSERT_TRUE(s.item);
        s.focusOn(QStringLiteral("sample-vlist"), 0);
        s.walk({{"Down", "sample-vlist-1"}, {"Down", "sample-vlist-2"}});
        s.focusOn(QStringLiteral("sample-vlist"), 9);
        EXPECT_EQ(ListPositionMemory::instance().indexOf(QStringLiteral("shellRail")), 9);
    }
    Sample again({{QStringLiteral("listKey"), QStringLiteral("shellRail")}, {QStringLiteral("listCount"), 5}});
    ASSERT_TRUE(again.item);
    again.focusOn(QStringLiteral("sample-grid"), 0);
    again.walk({{"Left", "sample-vlist-4"}}); // the remembered row 9, clamped to the five rows
}

TEST(FocusCollections, HeldDownJumpsThroughAHundredThousandRowsWithReusedCells)
{
    Sample s({{QStringLiteral("listCount"), 100000}});
    ASSERT_TRUE(s.item);
    FocusCollection *list = collectionOf(s.ui, QStringLiteral("sample-vlist"));
    ASSERT_TRUE(list);
    s.focusOn(QStringLiteral("sample-vlist"), 0);
    const int madeBefore = s.item->property("cellsMade").toInt();

    // A single press that needs a scroll animates it.
    s.focusOn(QStringLiteral("sample-vlist"), 6);
    s.keys.send(QStringLiteral("Down"));
    EXPECT_TRUE(list->scrolling()) << "a single press animates";
    s.ui.settle();

    // About five seconds of auto-repeat at 30 a second.
    QQuickWindow *window = s.ui.window();
    const auto press = [&](bool repeat) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(window, &event);
        if (repeat) {
            EXPECT_FALSE(list->scrolling()) << "held repeats jump";
        }
        QCoreApplication::processEvents();
    };
    press(false);
    s.ui.settle();
    for (int i = 0; i < 150; ++i)
        press(true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    s.ui.settle();
    EXPECT_EQ(s.focus(), QStringLiteral("sample-vlist-158")) << "every repeat advances the focus";
    EXPECT_LT(s.item->property("cellsMade").toInt() - madeBefore, 30) << "cells are reused, not made anew";
    EXPECT_LT(list->builtCount(), 25);
}

TEST(FocusCollections, HeldDownThroughAPosterGridReusesItsRowsAndTheirCells)
{
    Sample s({{QStringLiteral("posterCount"), 3000}});
    ASSERT_TRUE(s.item);
    FocusCollection *poster = collectionOf(s.ui, QStringLiteral("sample-poster"));
    ASSERT_TRUE(poster);
    s.focusOn(QStringLiteral("sample-poster"), 0);
    const int madeBefore = s.item->property("cellsMade").toInt();

    QQuickWindow *window = s.ui.window();
    const auto press = [&](bool repeat) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(window, &event);
        s.ui.settle();
    };
    press(false);
    for (int i = 0; i < 150; ++i)
        press(true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    s.ui.settle();
    EXPECT_EQ(s.focus(), QStringLiteral("sample-poster-453")) << "151 rows of three down";
    // Without reuse every row scrolled in would make its three cells anew.
    EXPECT_LT(s.item->property("cellsMade").toInt() - madeBefore, 30) << "rows and their cells are reused";
    EXPECT_LE(poster->builtCount(), 33) << "only the rows in view and their cache (320 px) are built";
    // The reused cells stand in their columns and take the keys.
    const UiProbe probe(window);
    const auto *first = probe.find(QStringLiteral("sample-poster-454"));
    const auto *second = probe.find(QStringLiteral("sample-poster-455"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->rect.top(), second->rect.top());
    EXPECT_GT(second->rect.left(), first->rect.left());
    s.walk({{"Right", "sample-poster-454"}, {"Up", "sample-poster-451"}, {"Right", "sample-poster-452"}});
}

TEST(FocusHelpers, EnteringARegionRevealsTheSectionFromItsStart)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    auto sample = mount(ui, "SectionSample.qml");
    ASSERT_TRUE(sample);
    UiProbe probe(ui.window());
    QQuickItem *content = probe.item(QStringLiteral("section-content"));
    ASSERT_TRUE(content);
    probe.item(QStringLiteral("section-outside"))->forceActiveFocus();
    ui.settle();
    // Focus enters the taller second section at its bottom: the section is
    // shown from its start (kept at the end, then at the start).
    probe.item(QStringLiteral("section-1-item"))->forceActiveFocus();
    ASSERT_TRUE(test::waitUntil([&] { return sample->property("revealed").toInt() == 1; }));
    EXPECT_NEAR(content->property("contentY").toReal(), 320 - 8, 0.5);
    // Moves inside the region reveal nothing.
    probe.item(QStringLiteral("section-0-item"))->forceActiveFocus();
    ui.settle();
    ui.settle();
    EXPECT_EQ(sample->property("revealed").toInt(), 1);
    // Off (not a television), nothing either.
    sample->setProperty("revealOn", false);
    probe.item(QStringLiteral("section-outside"))->forceActiveFocus();
    probe.item(QStringLiteral("section-1-item"))->forceActiveFocus();
    ui.settle();
    ui.settle();
    EXPECT_EQ(sample->property("revealed").toInt(), 1);
}

TEST(FocusCollections, ScreenshotsInEveryLanguage)
{
    struct Lang {
        const char *code;
        QString title;
    } const languages[] = {{"en", QStringLiteral("Lists and grids")},
                           {"fr", QStringLiteral("Listes et grilles")},
                           {"ar", QStringLiteral("القوائم والشبكات")}};
    QStringList shots;
    for (const Lang &l : languages) {
        SCOPED_TRACE(l.code);
        Sample s({{QStringLiteral("title"), l.title}}, l.code);
        ASSERT_TRUE(s.item);
        s.focusOn(QStringLiteral("sample-grid"), 4);
        s.ui.settle();
        UiProbe probe(s.ui.window());
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        const auto *first = probe.find(QStringLiteral("sample-grid-0"));
        const auto *next = probe.find(QStringLiteral("sample-grid-1"));
        ASSERT_TRUE(first && next);
        const bool rtl = QLatin1String(l.code) == QLatin1String("ar");
        EXPECT_EQ(first->mirrored, rtl);
        EXPECT_EQ(next->rect.x() < first->rect.x(), rtl) << "the grid's rows run in the writing direction";
        shots << test::saveScreenshot(s.ui.window(), QStringLiteral("focus-collections-%1").arg(QLatin1String(l.code)));
    }
    test::saveContactSheet(shots, QStringLiteral("focus-collections"));
}

} // namespace
} // namespace torvel
