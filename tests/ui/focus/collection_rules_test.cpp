// The arithmetic of the focusable collections: the arrow tables of lists,
// grids and poster grids (both writing directions, short last rows, empty
// collections), the spans of rows, the scroll that shows a span and the
// repair of remembered indices when a collection shrinks.

#include "ui/focus/collection_rules.h"
#include "ui/focus/focus_collection.h"
#include "ui/focus/list_position_memory.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using D = NavDirection;
constexpr auto kMove = CollectionMove::move;
constexpr auto kLeave = CollectionMove::leave;
// The poster grid's own outcome: at a row start it asks before the focus may leave, where a plain
// grid leaves at once.
constexpr auto kAsk = CollectionMove::startEdge;

// One key press: `from` is the index that has the focus, and `rtl` reverses what Left and Right
// mean. An expected value of {} stands for a key that is ignored.
struct GridCase {
    CollectionLayout layout;
    int count, columns;
    bool rtl;
    D key;
    int from;
    CollectionMove expected;
};

std::string describe(const CollectionMove &m)
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added later. ignore breaks out to the return at the end.
    switch (m.kind) {
    case CollectionMove::move: return "move to " + std::to_string(m.target);
    case CollectionMove::leave: return "leave";
    case CollectionMove::startEdge: return "ask the start edge";
    case CollectionMove::ignore: break;
    }
    return "ignore";
}

TEST(CollectionMoves, GridAndPosterTables)
{
    const auto grid = CollectionLayout::grid;
    const auto poster = CollectionLayout::poster;
    // Down goes one row further, or to the last item when the next row is too short. With 7 items
    // in 3 columns, 4 + 3 = 7 is past the end, but a later row exists, so the answer is 6. From 6
    // no row follows and the focus leaves. Likewise 6 + 4 = 10 in the ten tiles becomes 9.
    const GridCase cases[] = {
        // 7 items in 3 columns: rows 0-2, 3-5 and the short row 6.
        {grid, 7, 3, false, D::down, 4, {kMove, 6}},
        {grid, 7, 3, false, D::down, 3, {kMove, 6}},
        {grid, 7, 3, false, D::down, 6, {kLeave}},
        {grid, 7, 3, false, D::right, 2, {kLeave}},
        {grid, 7, 3, false, D::right, 6, {kLeave}},
        {grid, 7, 3, false, D::left, 3, {kLeave}},
        {grid, 7, 3, false, D::up, 1, {kLeave}},
        {grid, 7, 3, false, D::up, 6, {kMove, 3}},
        {grid, 7, 3, false, D::right, 0, {kMove, 1}},
        // Right to left: Left goes towards the row end.
        {grid, 7, 3, true, D::left, 0, {kMove, 1}},
        {grid, 7, 3, true, D::left, 2, {kLeave}},
        {grid, 7, 3, true, D::right, 1, {kMove, 0}},
        // Poster grids wrap at the row end and ask at the row start.
        {poster, 7, 3, false, D::right, 2, {kMove, 3}},
        {poster, 7, 3, false, D::right, 6, {kLeave}},
        {poster, 7, 3, false, D::left, 3, {kAsk}},
        {poster, 7, 3, false, D::left, 4, {kMove, 3}},
        {poster, 7, 3, true, D::right, 3, {kAsk}},
        {poster, 7, 3, true, D::left, 2, {kMove, 3}},
        // 10 tiles in 4 columns.
        {poster, 10, 4, false, D::down, 5, {kMove, 9}},
        {poster, 10, 4, false, D::down, 6, {kMove, 9}},
        {poster, 10, 4, false, D::down, 8, {kLeave}},
        {poster, 10, 4, false, D::right, 3, {kMove, 4}},
        {poster, 10, 4, false, D::right, 9, {kLeave}},
        {poster, 10, 4, false, D::left, 4, {kAsk}},
        // An exactly full last row: Down from it leaves.
        {grid, 6, 3, false, D::down, 4, {kLeave}},
        // No items: every key is ignored.
        {grid, 0, 3, false, D::down, 0, {}},
        {poster, 0, 3, false, D::left, 0, {}},
    };
    for (const GridCase &c : cases) {
        // The message spells out the whole case, since every row of the table fails at this same
        // line.
        const CollectionMove got = gridMove(c.layout, c.key, c.from, c.count, c.columns, c.rtl);
        EXPECT_EQ(got, c.expected) << (c.layout == poster ? "poster " : "grid ") << c.count << " in " << c.columns
                                   << (c.rtl ? " rtl" : "") << " key " << int(c.key) << " from " << c.from << ": "
                                   << describe(got);
    }
}

TEST(CollectionMoves, ListTable)
{
    // Only the keys along the list move; those across it leave. The writing direction turns
    // horizontal lists alone: from 2, Left gives 1 left to right and 3 right to left, while a
    // vertical list still leaves on Right. A step before the first or past the last item leaves,
    // and an empty list ignores the key.
    struct Case {
        bool vertical, rtl;
        D key;
        int from, count;
        CollectionMove expected;
    } const cases[] = {
        {true, false, D::down, 0, 5, {kMove, 1}},  {true, false, D::up, 0, 5, {kLeave}},
        {true, false, D::down, 4, 5, {kLeave}},    {true, false, D::left, 2, 5, {kLeave}},
        {true, true, D::right, 2, 5, {kLeave}},    {false, false, D::right, 2, 5, {kMove, 3}},
        {false, false, D::left, 2, 5, {kMove, 1}}, {false, true, D::left, 2, 5, {kMove, 3}},
        {false, true, D::right, 0, 5, {kLeave}},   {false, false, D::up, 2, 5, {kLeave}},
        {true, false, D::down, 0, 0, {}},
    };
    for (const Case &c : cases) {
        const CollectionMove got = listMove(c.key, c.from, c.count, c.vertical, c.rtl);
        EXPECT_EQ(got, c.expected) << (c.vertical ? "vertical" : "horizontal") << (c.rtl ? " rtl" : "") << " key "
                                   << int(c.key) << " from " << c.from << ": " << describe(got);
    }
}

TEST(CollectionScroll, SpansAndTheScrollThatShowsThem)
{
    // 200 rows of 40 come before this one, after a lead of 8: 200 * 40 + 8 = 8008, and its own 40
    // end it at 8048.
    const ScrollSpan row = listSpan(200, 40, 8);
    EXPECT_EQ(row.start, 8008);
    EXPECT_EQ(row.end, 8048);
    // Index 7 in 3 columns is in row 7 / 3 = 2. Two rows of 100 with gaps of 20 put its start at 2
    // * 120 = 240; the end at 340 leaves out the gap that follows.
    const ScrollSpan cell = gridSpan(7, 3, 100, 20, 0); // third row
    EXPECT_EQ(cell.start, 240);
    EXPECT_EQ(cell.end, 340);

    // Viewport of 300 at offset 100 over 0..1000.
    EXPECT_EQ(rowVisibleOffset(150, 200, 300, 0, 1000, 100), std::nullopt) << "already shown";
    EXPECT_EQ(rowVisibleOffset(50, 90, 300, 0, 1000, 100), 50) << "above: its start at the top";
    // The end decides here: 450 - 300 = 150 is the smallest offset that shows it.
    EXPECT_EQ(rowVisibleOffset(380, 450, 300, 0, 1000, 100), 150) << "below: its end at the bottom";
    // 1400 - 300 = 1100 would pass the end of the range, so 1000 is expected.
    EXPECT_EQ(rowVisibleOffset(1250, 1400, 300, 0, 1000, 100), 1000) << "clamped to the maximum";
    // The minimum may be negative: the wanted -20 stops at -8, not at 0.
    EXPECT_EQ(rowVisibleOffset(-20, 10, 300, -8, 1000, 100), -8) << "clamped to the minimum";
    // The wanted -20 clamps to 0, the current offset, so no scroll is asked for even though the
    // span is not fully in view.
    EXPECT_EQ(rowVisibleOffset(-20, 10, 300, 0, 1000, 0), std::nullopt) << "clamped to where it is";
}

TEST(CollectionIndices, ShrinkingRepairsRememberedAndPending)
{
    // The pair is {remembered, pending}, with -1 for none. When a collection shrinks, a remembered
    // index past the end is dropped, while a pending one moves to the last item: from 10 to 3
    // items, remembered 5 becomes -1 and pending 7 becomes 2. Index 3 of 4 is still valid and
    // stays, growth changes neither, and an empty collection clears both.
    struct Case {
        CollectionIndices before;
        int previous, count;
        CollectionIndices expected;
    } const cases[] = {
        {{5, -1}, 10, 3, {-1, -1}}, {{-1, 7}, 10, 3, {-1, 2}}, {{2, 7}, 10, 3, {2, 2}},
        {{5, 7}, 10, 0, {-1, -1}},  {{5, 9}, 10, 12, {5, 9}},  {{3, -1}, 10, 4, {3, -1}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(repairIndices(c.before, c.previous, c.count), c.expected)
            << c.before.remembered << "/" << c.before.pending << " from " << c.previous << " to " << c.count;
    }
    EXPECT_EQ(clampIndex(200, 20), 19);
    EXPECT_EQ(clampIndex(-1, 20), 0);
    // An empty collection gives 0, not -1, so the result alone does not prove that such an item
    // exists.
    EXPECT_EQ(clampIndex(5, 0), 0);
}

TEST(CollectionIndices, ACollectionRepairsItsOwnWhenItShrinks)
{
    FocusCollection c;
    c.setItemCount(10);
    // Reports the focus as an item would; no view or window is needed to drive the collection.
    c.itemFocusChanged(5, true);
    EXPECT_EQ(c.rememberedIndex(), 5);
    c.setItemCount(3);
    EXPECT_EQ(c.rememberedIndex(), -1) << "row 5 is gone";

    // Grows back first, so that 7 is a valid index when it is asked for.
    c.setItemCount(10);
    c.focusListItem(7); // not built: pending
    EXPECT_EQ(c.pendingIndex(), 7);
    c.setItemCount(3);
    EXPECT_EQ(c.pendingIndex(), 2);
    c.setItemCount(0);
    EXPECT_EQ(c.pendingIndex(), -1);
}

TEST(CollectionIndices, InitialIndexTakesThePositionKeyClamped)
{
    FocusCollection c;
    c.setItemCount(6);
    c.setInitialIndex(2);
    EXPECT_EQ(c.initialListIndex(), 2);
    // The position memory is a shared instance, so the key has to be this test's own: a position
    // left under it by another test would break the next expectation.
    c.setPositionKey(QStringLiteral("collection-rules-test"));
    EXPECT_EQ(c.initialListIndex(), 2) << "nothing remembered yet";
    c.itemFocusChanged(4, true);
    EXPECT_EQ(ListPositionMemory::instance().indexOf(QStringLiteral("collection-rules-test")), 4);
    // Losing the focus clears the collection's own index, but the 4 stored under the key remains
    // and is what later calls start from.
    c.itemFocusChanged(4, false);
    EXPECT_EQ(c.rememberedIndex(), -1);
    c.setItemCount(3);
    EXPECT_EQ(c.initialListIndex(), 2) << "the remembered 4, clamped";
    // With no row focused or remembered, this gives the same answer as the initial index.
    EXPECT_EQ(c.focusedListIndex(), 2);
    c.setItemCount(0);
    // With no rows the initial index is 0, whereas the remembered and pending indices use -1 for
    // none.
    EXPECT_EQ(c.initialListIndex(), 0);
}

} // namespace
} // namespace torvel
