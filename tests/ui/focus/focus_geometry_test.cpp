// The traversal geometry over rectangles: the rows policy of television
// forms (nearest start edge in both directions of writing, the top row, empty
// rectangles, a header above a scrolled list, rows built from their first
// member), the standard directional choice, reading order, reversal,
// the nearest to where a hidden item stood, scrolling into view and the
// item an arrow reaches in a lazily built list or grid.

#include "ui/focus/focus_geometry.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

std::vector<RowsCandidate> plainCandidates(const std::vector<QRectF> &rects)
{
    std::vector<RowsCandidate> out;
    for (const QRectF &r : rects)
        out.push_back({r, {}});
    return out;
}

std::string describeChoice(const RowsChoice &c)
{
    switch (c.kind) {
    case RowsChoice::moved: return "moved to " + std::to_string(c.index);
    case RowsChoice::stay: return "stay";
    case RowsChoice::standard: break;
    }
    return "standard";
}

TEST(RowsPolicy, TwoFieldsSideBySideAndAButtonBelow)
{
    // 0 and 1: the fields; 2: the button, whose left edge is nearer the
    // second field's and whose right edge is nearer the first field's.
    const auto form = plainCandidates({QRectF(0, 0, 200, 40), QRectF(220, 0, 200, 40), QRectF(150, 60, 120, 40)});
    struct Case {
        const char *name;
        size_t from;
        bool down;
        bool rtl;
        std::string expected;
    };
    const Case cases[] = {
        {"down from the first field", 0, true, false, "moved to 2"},
        {"down from the second field", 1, true, false, "moved to 2"},
        {"up from the button: nearest left edge", 2, false, false, "moved to 1"},
        {"up from the button in right-to-left: nearest right edge", 2, false, true, "moved to 0"},
        {"down from a field in right-to-left", 1, true, true, "moved to 2"},
        {"up in the top row stays", 0, false, false, "stay"},
        {"up in the top row stays in right-to-left", 1, false, true, "stay"},
        {"down in the last row stays", 2, true, false, "stay"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeChoice(rowsChoice(form, {}, c.from, c.down, c.rtl)), c.expected);
    }
}

TEST(RowsPolicy, EqualDistanceGoesToTheEarlierInTheRow)
{
    const auto form = plainCandidates({QRectF(100, 0, 50, 40), QRectF(300, 0, 50, 40), QRectF(200, 60, 50, 40)});
    EXPECT_EQ(describeChoice(rowsChoice(form, {}, 2, false, false)), "moved to 0");
}

TEST(RowsPolicy, EmptyRectanglesAreNeverChosen)
{
    const auto form =
        plainCandidates({QRectF(0, 0, 200, 40), QRectF(0, 60, 200, 0), QRectF(0, 80, 0, 40), QRectF(10, 140, 100, 40)});
    EXPECT_EQ(describeChoice(rowsChoice(form, {}, 0, true, false)), "moved to 3");
    EXPECT_EQ(describeChoice(rowsChoice(form, {}, 3, false, false)), "moved to 0");
}

TEST(RowsPolicy, RowsAreBuiltFromTheirFirstCandidate)
{
    // The second lies lower but its centre (35) is within the first's span
    // (0 to 40): one row. The third's centre (45) starts the next row.
    const auto form = plainCandidates({QRectF(0, 0, 100, 40), QRectF(120, 15, 100, 40), QRectF(240, 25, 100, 40)});
    EXPECT_EQ(describeChoice(rowsChoice(form, {}, 0, true, false)), "moved to 2");
    EXPECT_EQ(describeChoice(rowsChoice(form, {}, 1, true, false)), "moved to 2");
    EXPECT_EQ(describeChoice(rowsChoice(form, {}, 2, false, false)), "moved to 1") << "the nearer left edge";
    // A taller candidate centred within the row joins it too.
    const auto tall = plainCandidates({QRectF(0, 0, 100, 40), QRectF(120, 2, 100, 70), QRectF(0, 80, 100, 40)});
    EXPECT_EQ(describeChoice(rowsChoice(tall, {}, 1, true, false)), "moved to 2");
}

TEST(RowsPolicy, AHeaderAboveAScrolledListAndAFooterBelowIt)
{
    // The list's viewport spans 100 to 400 and is scrolled by 500: its rows
    // lie at content 500.., shown from 100. Row 2 is partly out of view at
    // the bottom, row 3 entirely; the footer sits at 410, below the viewport.
    const std::vector<NavScroller> scrollers{{QRectF(0, 100, 400, 300), 500, true}};
    const std::vector<RowsCandidate> screen{
        {QRectF(0, 20, 200, 40), {}},    // 0: header
        {QRectF(0, 110, 200, 40), {0}},  // 1: first row of the list
        {QRectF(0, 380, 200, 40), {0}},  // 2: partly out of view
        {QRectF(0, 440, 200, 40), {0}},  // 3: out of view
        {QRectF(0, 410, 200, 40), {}},   // 4: footer below the list
        {QRectF(220, 110, 20, 20), {0}}, // 5: beside row 1, in the list
    };
    struct Case {
        const char *name;
        size_t from;
        bool down;
        std::string expected;
    };
    const Case cases[] = {
        {"up from the first row reaches the header", 1, false, "moved to 0"},
        {"down from the header reaches the first row", 0, true, "moved to 1"},
        {"down from a row partly out of view reaches the next, out of view", 2, true, "moved to 3"},
        {"down from the last row of the list reaches the footer", 3, true, "moved to 4"},
        {"up from the footer reaches the last row", 4, false, "moved to 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeChoice(rowsChoice(screen, scrollers, c.from, c.down, false)), c.expected);
    }
    // Without its layout offset the footer (410) would come before row 3.
    EXPECT_EQ(describeChoice(
                  rowsChoice(plainCandidates({screen[2].rect, screen[3].rect, screen[4].rect}), {}, 0, true, false)),
              "moved to 2");
}

TEST(RowsPolicy, TheMainScrollableHoldsTheMostCandidates)
{
    // Two vertical lists: the second holds more, so it is the main one; the
    // first counts as lying beside it (its centre is above the main centre).
    const std::vector<NavScroller> scrollers{{QRectF(0, 0, 100, 100), 0, true}, {QRectF(0, 200, 400, 300), 900, true}};
    const std::vector<RowsCandidate> screen{
        {QRectF(0, 10, 100, 40), {0}},
        {QRectF(0, 210, 100, 40), {1}},
        {QRectF(0, 260, 100, 40), {1}},
    };
    EXPECT_EQ(describeChoice(rowsChoice(screen, scrollers, 1, false, false)), "moved to 0");
    EXPECT_EQ(describeChoice(rowsChoice(screen, scrollers, 0, true, false)), "moved to 1");
    EXPECT_EQ(describeChoice(rowsChoice(screen, scrollers, 7, true, false)), "standard") << "no such current item";
}

TEST(DirectionalChoice, NearestInBandElseNearestAcross)
{
    // A 3 × 2 grid of 100 × 50 cells with 10 px gaps, and a wide bar below.
    std::vector<QRectF> cells;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            cells.emplace_back(col * 110, row * 60, 100, 50);
    cells.emplace_back(0, 200, 320, 40); // 6
    struct Case {
        const char *name;
        size_t from;
        NavDirection direction;
        std::optional<size_t> expected;
    };
    const Case cases[] = {
        {"right", 0, NavDirection::right, 1},
        {"down", 1, NavDirection::down, 4},
        {"left at the edge", 3, NavDirection::left, std::nullopt},
        {"up at the top", 2, NavDirection::up, std::nullopt},
        {"down to the bar", 4, NavDirection::down, 6},
        {"up from the bar: the nearest in band", 6, NavDirection::up, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QRectF> others;
        std::vector<size_t> index;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i != c.from) {
                others.push_back(cells[i]);
                index.push_back(i);
            }
        }
        const auto got = directionalChoice(cells[c.from], c.direction, others);
        EXPECT_EQ(got ? std::optional(index[*got]) : std::nullopt, c.expected);
    }
    // Out of band: nothing below overlaps the column; the nearest across wins.
    const std::vector<QRectF> outOfBand{QRectF(400, 100, 50, 50), QRectF(150, 300, 50, 50)};
    EXPECT_EQ(directionalChoice(QRectF(0, 0, 100, 50), NavDirection::down, outOfBand), 1u);
    EXPECT_FALSE(directionalChoice(QRectF(0, 0, 100, 50), NavDirection::down, {QRectF(0, 100, 0, 50)}))
        << "an empty rectangle is never chosen";
}

// Controls that cannot take the focus (disabled) are passed over: the arrow
// reaches what lies beyond them in its band; with only such controls in the
// band that way, nothing aside is chosen.
TEST(DirectionalChoice, DisabledControlsArePassedOverNeverLeftAside)
{
    // A row of chips 100 wide, 10 apart; a field above the row's far end.
    const QRectF chip0(0, 100, 100, 48), chip1(110, 100, 100, 48), chip2(220, 100, 100, 48);
    const QRectF field(0, 0, 400, 48), clear(360, 0, 40, 48), below(0, 200, 400, 48);
    struct Case {
        const char *name;
        QRectF from;
        NavDirection direction;
        std::vector<QRectF> candidates, passed;
        std::optional<size_t> expected;
    };
    const Case cases[] = {
        {"the next enabled chip beyond a disabled one", chip0, NavDirection::right, {clear, chip2}, {chip1}, 1},
        {"only disabled chips that way: the focus stays",
         chip0,
         NavDirection::right,
         {clear},
         {chip1, chip2},
         std::nullopt},
        {"without them the nearest aside", chip0, NavDirection::right, {clear}, {}, 0},
        {"a disabled control aside is no line", chip0, NavDirection::right, {clear}, {QRectF(110, 200, 100, 48)}, 0},
        {"down over a disabled button to the row below", field, NavDirection::down, {below}, {chip0}, 0},
        {"a disabled control behind does not count", chip2, NavDirection::right, {clear}, {chip1}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(directionalChoice(c.from, c.direction, c.candidates, c.passed), c.expected);
    }
}

// An arrow that finds nothing to focus scrolls by what lies beyond, as far
// as keeps the focused item in view.
TEST(ScrollOnStep, ByWhatLiesBeyondKeepingTheFocusedItemInView)
{
    struct Case {
        qreal itemStart, itemEnd, view, beyond;
        bool towardsEnd;
        qreal step;
    };
    const Case cases[] = {
        {400, 450, 600, 120, true, 120},  // all that lies below
        {100, 150, 600, 500, true, 92},   // until the item reaches the top (margin 8)
        {400, 450, 600, 0, true, 0},      // nothing beyond
        {4, 50, 600, 300, true, 0},       // the item already at the top
        {400, 450, 600, 300, false, 142}, // up: until the item reaches the bottom
        {100, 150, 600, 60, false, 60},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(scrollOnStep(c.itemStart, c.itemEnd, c.view, c.beyond, c.towardsEnd, 8), c.step)
            << c.itemStart << " " << c.towardsEnd;
}

TEST(DirectionalChoice, ReadingOrderAndReversal)
{
    const std::vector<QRectF> row{QRectF(200, 0, 100, 40), QRectF(0, 5, 100, 40), QRectF(0, 100, 300, 40)};
    EXPECT_EQ(firstInReadingOrder(row, false), 1u);
    EXPECT_EQ(firstInReadingOrder(row, true), 0u);
    EXPECT_FALSE(firstInReadingOrder({QRectF(0, 0, 0, 0)}, false));

    TraversalHistory<int> history;
    history.record(NavDirection::down, 1);
    history.record(NavDirection::down, 2);
    EXPECT_FALSE(history.takeReversal(NavDirection::down));
    EXPECT_EQ(history.takeReversal(NavDirection::up), 2) << "the opposite key returns";
    EXPECT_EQ(history.takeReversal(NavDirection::up), 1);
    EXPECT_FALSE(history.takeReversal(NavDirection::up));
    history.record(NavDirection::right, 5);
    EXPECT_FALSE(history.takeReversal(NavDirection::down)) << "a perpendicular move forgets";
    EXPECT_TRUE(history.empty());
}

TEST(NearestToRect, TheSmallestGapThenTheNearestCentreThenTheEarlier)
{
    const QRectF lost(100, 100, 200, 40);
    struct Case {
        const char *what;
        std::vector<QRectF> candidates;
        std::optional<size_t> expected;
    };
    const Case cases[] = {
        {"one overlapping where it stood beats one just below",
         {QRectF(100, 160, 200, 40), QRectF(120, 110, 100, 40)},
         1},
        {"the smaller gap, whatever the sizes", {QRectF(0, 300, 600, 40), QRectF(320, 100, 40, 40)}, 1},
        {"equal gaps: the nearer centre", {QRectF(0, 150, 600, 40), QRectF(100, 150, 200, 40)}, 1},
        {"all equal: the earlier", {QRectF(100, 150, 200, 40), QRectF(100, 150, 200, 40)}, 0},
        {"an empty rectangle is never chosen", {QRectF(100, 100, 0, 40), QRectF(100, 400, 200, 40)}, 1},
        {"nothing usable", {QRectF(100, 100, 0, 0)}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nearestToRect(lost, c.candidates), c.expected) << c.what;
}

TEST(RevealOffset, KeepsVisibleAtTheEndOrTheStart)
{
    struct Case {
        qreal start, size, offset;
        bool atEnd;
        qreal expected;
    };
    const Case cases[] = {
        {50, 40, 0, true, 0},       // in view: no change
        {290, 40, 0, true, 30},     // past the end: its end at the end
        {-20, 40, 0, true, -20},    // before the start: brought in at the start
        {100, 40, 120, false, 100}, // before the start: its start at the start
        {500, 40, 120, false, 240}, // past the end: brought in at the end
        {0, 600, 100, true, 300},   // taller than the view: its end
        {0, 600, 100, false, 0},    // taller than the view: its start
    };
    for (const auto &c : cases)
        EXPECT_EQ(revealOffset(c.start, c.size, 300, c.offset, c.atEnd), c.expected) << c.start << " " << c.offset;
}

TEST(FocusRingRoom, CoversTheRingOfAnItemGrownByFourPercent)
{
    // Each side grows by 2 % of the size; the ring lies 3 px outside.
    for (const qreal size : {0.0, 48.0, 160.0, 200.0, 277.33, 320.0, 640.0, 1920.0}) {
        const qreal room = focusRingRoom(size);
        EXPECT_GE(room, size * 0.02 + 3) << size;
        EXPECT_GE(room, 8) << size;
    }
    EXPECT_EQ(focusRingRoom(200), 8) << "small items keep the room they always had";
    EXPECT_EQ(focusRingRoom(-5), 8);
}

TEST(ViewStep, TheItemAnArrowReachesInAListOrAGrid)
{
    using enum NavDirection;
    const ViewStep outside{}, stays{ViewStep::rowEnd, -1};
    auto to = [](int i) { return ViewStep{ViewStep::to, i}; };
    struct Case {
        const char *name;
        ViewShape shape;
        int columns, index, count;
        NavDirection direction;
        bool rightToLeft;
        ViewStep expected;
    };
    const Case cases[] = {
        {"a row: forward", ViewShape::horizontalList, 0, 5, 20, right, false, to(6)},
        {"a row: back", ViewShape::horizontalList, 0, 5, 20, left, false, to(4)},
        {"a mirrored row: Left goes forward", ViewShape::horizontalList, 0, 5, 20, left, true, to(6)},
        {"a mirrored row: Right goes back", ViewShape::horizontalList, 0, 5, 20, right, true, to(4)},
        {"a row's end keeps the focus", ViewShape::horizontalList, 0, 19, 20, right, false, stays},
        {"a mirrored row's end keeps the focus", ViewShape::horizontalList, 0, 19, 20, left, true, stays},
        {"a row's start: the controls before it choose", ViewShape::horizontalList, 0, 0, 20, left, false, outside},
        {"a row across: the controls around it choose", ViewShape::horizontalList, 0, 5, 20, down, false, outside},
        {"a column: down", ViewShape::verticalList, 0, 5, 20, down, false, to(6)},
        {"a column: up", ViewShape::verticalList, 0, 5, 20, up, false, to(4)},
        {"a column's bottom", ViewShape::verticalList, 0, 19, 20, down, false, outside},
        {"a column's top", ViewShape::verticalList, 0, 0, 20, up, false, outside},
        {"a column across", ViewShape::verticalList, 0, 5, 20, right, false, outside},
        {"a grid: forward in the row", ViewShape::grid, 4, 5, 40, right, false, to(6)},
        {"a grid: the row's last column keeps the focus", ViewShape::grid, 4, 7, 40, right, false, stays},
        {"a mirrored grid: the row's last column", ViewShape::grid, 4, 7, 40, left, true, stays},
        {"a grid: the row's first column, back", ViewShape::grid, 4, 4, 40, left, false, outside},
        {"a grid: back in the row", ViewShape::grid, 4, 5, 40, left, false, to(4)},
        {"a grid: down a row", ViewShape::grid, 4, 5, 40, down, false, to(9)},
        {"a grid: up a row", ViewShape::grid, 4, 5, 40, up, false, to(1)},
        {"a grid: up from the first row", ViewShape::grid, 4, 2, 40, up, false, outside},
        {"a grid: down onto a shorter last row", ViewShape::grid, 3, 38, 40, down, false, to(39)},
        {"a grid: down from the last row", ViewShape::grid, 3, 39, 40, down, false, outside},
        {"a grid: the last item of a shorter row", ViewShape::grid, 3, 39, 40, right, false, stays},
        {"an index outside the view", ViewShape::grid, 3, 40, 40, right, false, outside},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewStep expected = c.expected;
        if (expected.kind == ViewStep::rowEnd)
            expected.index = c.index;
        const ViewStep got = viewStep(c.shape, c.columns, c.index, c.count, c.direction, c.rightToLeft);
        EXPECT_EQ(got.kind, expected.kind);
        EXPECT_EQ(got.index, expected.index);
    }
}

} // namespace
} // namespace torvel
