// The guide grid's rules in Paris time: the first window, the nine-day
// range (with the 25-hour day of the change back from summer time), the
// cells of a row, the moves of the arrows and of Earlier and Later, the
// jump to a day, and the geometry of the rows and the ruler.

#include "ui/live/guide_grid_rules.h"

#include <QDateTime>

#include <limits>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace torvel::guide_grid_rules_test {
namespace {

const QTimeZone kParis("Europe/Paris");

// Qt counts milliseconds since the epoch and utcFromMicros takes microseconds, hence the factor of
// 1000. The fields are Paris wall-clock time, so the same hour maps to a different UTC instant in
// winter (UTC+1) and in summer (UTC+2).
UtcTime paris(int y, int mo, int d, int h, int mi)
{
    return utcFromMicros(QDateTime(QDate(y, mo, d), QTime(h, mi), kParis).toMSecsSinceEpoch() * 1000);
}
// A time of 2026-03-20 in Paris.
UtcTime at(int h, int mi) { return paris(2026, 3, 20, h, mi); }

// The day of the month is kept because many windows cross midnight; the month and the seconds are
// dropped. Two times within the same minute therefore read alike, and tests that need more
// precision compare UtcTime values or durations instead.
QString hm(UtcTime t)
{
    return QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(t), Qt::UTC).toTimeZone(kParis).toString("dd HH:mm");
}
QString windowText(GuideWindow w) { return hm(w.start) + "-" + hm(w.end); }

// Nothing orders start and stop here, which the cell tests use to build programmes of zero and
// negative length.
Programme show(UtcTime start, UtcTime stop, const char *title)
{
    return Programme({.startUtc = start, .stopUtc = stop, .title = QString::fromUtf8(title)});
}

// Writes each cell as title, start and end, so one string checks the order, the number and the
// cuts of the cells together. A cell without a programme reads "?".
QString cellsText(const QList<GuideCell> &cells)
{
    QStringList out;
    for (const GuideCell &c : cells)
        out << (c.programme ? (*c.programme)->title : QStringLiteral("?")) + " " + hm(c.start) + "-" + hm(c.end);
    return out.join(", ");
}

// Rows whose cells come from fixed programmes, whatever the window.
GuideRowCells rowsOf(QList<QList<Programme>> rows)
{
    // The rows are captured by value because the returned function outlives the argument. A row
    // number outside the list gives an empty programme list, which guideCellsOf turns into one "?"
    // cell over the whole window, so a caller still finds a cell to focus.
    return [rows](int row, const GuideWindow &window) {
        return guideCellsOf(row >= 0 && row < rows.size() ? rows[row] : QList<Programme>{}, window);
    };
}

// For today the window starts half an hour before the current half hour: 14:47 goes down to 14:30
// and then back to 14:00, and 00:10 ends up at 23:30 the day before. For another day it starts at
// that day's midnight.
TEST(GuideWindowRules, FirstWindowsRangesAndDays)
{
    const GuideWindow range = guideRange(at(14, 47), kParis);
    // Yesterday, today and the seven days after it: from midnight on the 19th to the midnight that
    // ends the 27th, with the end exclusive.
    EXPECT_EQ(windowText(range), "19 00:00-28 00:00");
    struct Case {
        int offset;
        UtcTime now;
        std::chrono::minutes span;
        const char *window;
    } cases[] = {
        {0, at(14, 47), 120min, "20 14:00-20 16:00"},
        {0, at(0, 10), 120min, "19 23:30-20 01:30"},
        {0, at(14, 0), 60min, "20 13:30-20 14:30"},
        {3, at(14, 47), 240min, "23 00:00-23 04:00"},
        {7, at(14, 47), 24h, "27 00:00-28 00:00"},
        {-1, at(0, 10), 60min, "19 00:00-19 01:00"},
        // Longer than the nine days: from the range's start (summer time
        // begins on the 29th).
        {0, at(14, 47), 300h, "19 00:00-31 13:00"},
    };
    // The 300-hour case runs past the range's end. From the 19th at 00:00, 300 hours are 12 days
    // and 12 hours, which would be noon on the 31st, but the clocks go forward on the 29th and so
    // it reads 13:00.
    for (const Case &c : cases) {
        const GuideWindow range = guideRange(c.now, kParis);
        EXPECT_EQ(windowText(initialGuideWindow(c.offset, c.now, range, c.span, kParis)), c.window)
            << c.offset << " " << hm(c.now).toStdString();
    }
    // The text forms are in UTC, so 14:00 in Paris in winter prints as 13:00Z.
    EXPECT_EQ(GuideWindow({at(14, 0), at(16, 0)}).toString(),
              "GuideWindow(2026-03-20T13:00:00.000Z, 2026-03-20T15:00:00.000Z)");
    EXPECT_EQ(GuideFocus({2, 1, at(14, 0)}).toString(),
              "GuideFocus(row: 2, index: 1, anchor: 2026-03-20T13:00:00.000Z)");
}

TEST(GuideWindowRules, TheDayOfTheChangeBackHasTwentyFiveHours)
{
    // 2026-10-25: 03:00 summer time is 02:00 again.
    const UtcTime noon = paris(2026, 10, 25, 12, 0);
    // Midnight on the 25th is 22:00 UTC on the 24th (UTC+2), and the next midnight is 23:00 UTC on
    // the 25th (UTC+1): 25 hours. Adding a fixed 24 hours to a midnight would end the day at 23:00
    // local time.
    EXPECT_EQ(dayWindow(noon, 0, kParis).length(), 25h);
    EXPECT_EQ(dayWindow(noon, 1, kParis).length(), 24h);
    EXPECT_EQ(windowText(dayWindow(noon, -1, kParis)), "24 00:00-25 00:00");
    const GuideWindow range = guideRange(noon, kParis);
    // Nine calendar days holding one 25-hour day make 217 hours. The end printed as "02" on the
    // next check is 2 November.
    EXPECT_EQ(range.length(), 9 * 24h + 1h);
    EXPECT_EQ(windowText(range), "24 00:00-02 00:00");
    // In the repeated hour the half hour is that pass's own: 02:47 the
    // second time (01:47 UTC) goes down to 02:30 of the same pass.
    const UtcTime secondPass =
        utcFromMicros(QDateTime(QDate(2026, 10, 25), QTime(1, 47), Qt::UTC).toMSecsSinceEpoch() * 1000);
    // 01:47 UTC reads 02:47 at UTC+1 and must go down to 01:30 UTC. A floor that went through the
    // bare local time 02:30 could land in the other pass, giving 77 minutes here or a negative
    // difference for the first pass.
    EXPECT_EQ(secondPass - floorToHalfHour(secondPass, kParis), 17min);
    const UtcTime firstPass = secondPass - 1h;
    EXPECT_EQ(firstPass - floorToHalfHour(firstPass, kParis), 17min);
    // A zone three quarters of an hour off UTC floors by its own clock.
    const QTimeZone kathmandu("Asia/Kathmandu");
    // Kathmandu is at UTC+5:45, so 10:20 there is 04:35 UTC. A floor on the UTC half hour would
    // give 04:30 UTC, which is 10:15 on the local clock; the right answer, 10:00, is 04:15 UTC.
    const UtcTime t = utcFromMicros(QDateTime(QDate(2026, 3, 20), QTime(10, 20), kathmandu).toMSecsSinceEpoch() * 1000);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(floorToHalfHour(t, kathmandu)), Qt::UTC)
                  .toTimeZone(kathmandu)
                  .time(),
              QTime(10, 0));
}

// Clamping moves a window and keeps its length: 23:00 to 01:00 across the range's start becomes
// 00:00 to 02:00, and the mirror case moves back at the end. A ten-day window cannot fit in nine
// days, so it starts with the range and overruns its end.
TEST(GuideWindowRules, ClampAndSpan)
{
    const GuideWindow range{at(0, 0), at(0, 0) + 9 * 24h};
    struct Case {
        GuideWindow window;
        GuideWindow want;
    } cases[] = {
        {{at(10, 0), at(12, 0)}, {at(10, 0), at(12, 0)}},
        {{at(0, 0) - 1h, at(0, 0) + 1h}, {at(0, 0), at(2, 0)}},
        {{range.end - 1h, range.end + 1h}, {range.end - 2h, range.end}},
        {{at(0, 0) + 1h, at(0, 0) + 1h + 10 * 24h}, {at(0, 0), at(0, 0) + 10 * 24h}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clampWindow(c.window, range), c.want) << c.window.toString().toStdString();

    // The span is the width divided by the width of a minute, taken down to whole half hours: 984
    // / 4 is 246 minutes, so 240. It is never below 30 in these cases: 119 / 4 is 29.75 and still
    // gives 30. A width that is zero, negative, infinite or not a number, or a zero scale, gives
    // 60 minutes.
    struct Span {
        double width;
        double perMinute;
        std::chrono::minutes span;
    } spans[] = {
        {984, 4, 240min},
        {119, 4, 30min},
        {0, 4, 60min},
        {-5, 3, 60min},
        {720, 3, 240min},
        {std::numeric_limits<double>::infinity(), 4, 60min},
        {std::numeric_limits<double>::quiet_NaN(), 4, 60min},
        {500, 0, 60min},
    };
    for (const Span &s : spans)
        EXPECT_EQ(guideSpanFor(s.width, s.perMinute), s.span) << s.width << " " << s.perMinute;
}

// Cells are in time order whatever the order of the input, and they never overlap: the programme
// that starts first keeps its full length and the next one starts where it ends. So B, from 11:30
// to 13:00, is cut to 12:00 after A, and C, which lies wholly inside A, gets no cell.
TEST(GuideCells, OverlapsGapsAndEmptyRows)
{
    // The end is exclusive: a programme starting at 14:00 is outside. When nothing is left, one
    // cell without a programme covers the whole window, so a row is not left without cells.
    const GuideWindow window{at(9, 0), at(14, 0)};
    struct Case {
        QList<Programme> programmes;
        const char *cells;
    } cases[] = {
        {{show(at(11, 30), at(13, 0), "B"), show(at(10, 0), at(12, 0), "A")},
         "A 20 10:00-20 12:00, B 20 12:00-20 13:00"},
        {{show(at(10, 0), at(12, 0), "A"), show(at(11, 30), at(13, 0), "B"), show(at(11, 0), at(11, 45), "C")},
         "A 20 10:00-20 12:00, B 20 12:00-20 13:00"},
        // Cut at the window's edges; a gap stays empty.
        {{show(at(8, 0), at(9, 30), "Early"), show(at(13, 0), at(15, 0), "Late")},
         "Early 20 09:00-20 09:30, Late 20 13:00-20 14:00"},
        {{}, "? 20 09:00-20 14:00"},
        // Wholly outside, or ending where it starts: no cell.
        {{show(at(14, 0), at(15, 0), "After"), show(at(10, 0), at(10, 0), "Zero"), show(at(11, 0), at(10, 0), "Back")},
         "? 20 09:00-20 14:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cellsText(guideCellsOf(c.programmes, window)), c.cells);
}

TEST(GuideCells, IndexAtATime)
{
    // A runs 10:00 to 11:00 and B 12:00 to 13:00, leaving a gap of an hour. At 11:30 both edges
    // are 30 minutes away, but A's start is 90 minutes off and B's only 30, so B is chosen. At
    // 11:00, A has ended and both starts are 60 minutes away.
    const QList<GuideCell> cells =
        guideCellsOf({show(at(10, 0), at(11, 0), "A"), show(at(12, 0), at(13, 0), "B")}, {at(9, 0), at(14, 0)});
    struct Case {
        UtcTime t;
        int index;
    } cases[] = {
        // In the gap the nearest start counts, not the nearest edge.
        {at(10, 30), 0}, {at(12, 0), 1}, {at(11, 0), 0} /* a tie: the first */, {at(11, 30), 1}, {at(10, 59), 0},
        {at(13, 30), 1}, {at(8, 0), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cellIndexAt(cells, c.t), c.index) << hm(c.t).toStdString();
    // An empty list also gives 0, so the result is not by itself proof that a cell exists at that
    // index.
    EXPECT_EQ(cellIndexAt({}, at(10, 0)), 0);
}

// The anchor is the time the focus holds while it changes rows; only the index is looked up again.
// From "News" at 20:45 the move down finds "Talk", index 1, and a further move finds "Match",
// index 0, with the anchor still at 20:45 rather than at the start of either cell.
TEST(GuideMoves, UpAndDownKeepTheAnchorAndScrollTheRowIntoView)
{
    const GuideRowCells rows = rowsOf({
        {show(at(20, 0), at(21, 0), "News")},
        {show(at(19, 30), at(20, 30), "Film"), show(at(20, 30), at(21, 30), "Talk")},
        {show(at(19, 0), at(22, 0), "Match")},
    });
    const GuideWindow window{at(19, 0), at(21, 0)};
    // Three rows of 60 in a view of 100 leave 80 to scroll, which is maxOffset.
    const GuideScroll scroll{.offset = 0, .rowHeight = 60, .viewport = 100, .maxOffset = 80};
    // The offset is the smallest scroll that shows the whole row. Row 1 spans 60 to 120, so its
    // bottom needs 120 - 100 = 20; row 2 ends at 180 and needs 80. Without a value no scroll is
    // needed. Past the first or last row the move is not handled and the focus stays as it was.
    struct Case {
        GuideFocus from;
        int delta;
        bool handled;
        GuideFocus to;
        std::optional<double> offset;
    } cases[] = {
        {{0, 0, at(20, 0)}, +1, true, {1, 0, at(20, 0)}, 20.0},
        {{0, 0, at(20, 45)}, +1, true, {1, 1, at(20, 45)}, 20.0},
        {{1, 1, at(20, 45)}, +1, true, {2, 0, at(20, 45)}, 80.0},
        {{1, 0, at(20, 0)}, -1, true, {0, 0, at(20, 0)}, std::nullopt},
        {{0, 0, at(20, 0)}, -1, false, {0, 0, at(20, 0)}, std::nullopt},
        {{2, 0, at(20, 0)}, +1, false, {2, 0, at(20, 0)}, std::nullopt},
    };
    for (const Case &c : cases) {
        const GuideMove m = moveFocusRow({window, c.from}, c.delta, 3, rows, scroll);
        EXPECT_EQ(m.handled, c.handled) << c.from.toString().toStdString();
        EXPECT_EQ(m.state.focus, c.to) << m.state.focus.toString().toStdString();
        EXPECT_EQ(m.scrollOffset, c.offset) << c.from.toString().toStdString();
        EXPECT_FALSE(m.windowMoved);
    }
    // A row above the view scrolls up to its top.
    const GuideMove up = moveFocusRow({window, {2, 0, at(20, 0)}}, -1, 3, rows, {130, 60, 100, 200});
    EXPECT_EQ(up.scrollOffset, 60.0);
}

// Earlier and Later step through the cells of the focused row first, and move the window by a page
// only from the row's first or last cell. Here a page is 120 minutes, the same as the windows in
// the cases.
TEST(GuideMoves, EarlierAndLaterWalkCellsThenPageWithinTheRange)
{
    const GuideWindow range{at(0, 0), at(0, 0) + 48h};
    const GuideRowCells rows =
        rowsOf({{show(at(9, 0), at(10, 0), "A"), show(at(10, 0), at(11, 30), "B"), show(at(11, 30), at(13, 0), "C")}});
    // A step anchors on the new cell's visible start: B begins at 10:00, but in a window from
    // 10:30 the anchor is 10:30. Paging later anchors on the new window's start. Paging earlier
    // looks at the minute before the old window, 09:59, finds A and anchors on its start, 09:00.
    // With no programme there, the anchor stays on that minute, 06:59, not on the window's start.
    struct Case {
        const char *what;
        GuideState from;
        bool later;
        GuideState to;
        bool moved;
    } cases[] = {
        {"next cell",
         {{at(10, 0), at(12, 0)}, {0, 0, at(10, 0)}},
         true,
         {{at(10, 0), at(12, 0)}, {0, 1, at(11, 30)}},
         false},
        {"page later",
         {{at(10, 0), at(12, 0)}, {0, 1, at(11, 30)}},
         true,
         {{at(12, 0), at(14, 0)}, {0, 0, at(12, 0)}},
         true},
        {"previous cell, anchor at the window's start",
         {{at(10, 30), at(12, 30)}, {0, 1, at(11, 30)}},
         false,
         {{at(10, 30), at(12, 30)}, {0, 0, at(10, 30)}},
         false},
        {"page earlier onto the minute before",
         {{at(10, 0), at(12, 0)}, {0, 0, at(10, 0)}},
         false,
         {{at(8, 0), at(10, 0)}, {0, 0, at(9, 0)}},
         true},
        {"page earlier before the row's programmes are read: held on the minute before",
         {{at(7, 0), at(9, 0)}, {0, 0, at(7, 0)}},
         false,
         {{at(5, 0), at(7, 0)}, {0, 0, at(6, 59)}},
         true},
        {"an index beyond the row is held in it",
         {{at(10, 0), at(12, 0)}, {0, 9, at(10, 0)}},
         false,
         {{at(10, 0), at(12, 0)}, {0, 0, at(10, 0)}},
         false},
        {"Earlier stops at the range's start",
         {{at(0, 0), at(2, 0)}, {0, 0, at(0, 0)}},
         false,
         {{at(0, 0), at(2, 0)}, {0, 0, at(0, 0)}},
         false},
        {"Later stops at the range's end",
         {{range.end - 2h, range.end}, {0, 0, range.end - 2h}},
         true,
         {{range.end - 2h, range.end}, {0, 0, range.end - 2h}},
         false},
        {"a page is clamped to the range",
         {{range.end - 3h, range.end - 1h}, {0, 0, range.end - 3h}},
         true,
         {{range.end - 2h, range.end}, {0, 0, range.end - 2h}},
         true},
    };
    for (const Case &c : cases) {
        const GuideMove m =
            c.later ? moveFocusLater(c.from, range, 120min, rows) : moveFocusEarlier(c.from, range, 120min, rows);
        // Handled even where the range stops the move, unlike Up and Down at the outer rows, so
        // windowMoved is what tells whether a page was turned.
        EXPECT_TRUE(m.handled) << c.what;
        EXPECT_EQ(m.windowMoved, c.moved) << c.what;
        EXPECT_EQ(m.state.window, c.to.window) << c.what << ": " << m.state.window.toString().toStdString();
        EXPECT_EQ(m.state.focus, c.to.focus) << c.what << ": " << m.state.focus.toString().toStdString();
    }
}

TEST(GuideMoves, PagingStopsAtTheNineDayRange)
{
    // From 14:47 on the 20th: Later ends at midnight after day 7 (the 28th),
    // Earlier at yesterday's midnight (the 19th); the keys stay taken.
    const UtcTime now = at(14, 47);
    const GuideWindow range = guideRange(now, kParis);
    // Without programmes the row is a single cell, first and last at once, so each press pages at
    // once instead of walking cells.
    const GuideRowCells rows = rowsOf({{}});
    GuideState state{initialGuideWindow(0, now, range, 150min, kParis), {0, 0, now}};
    int pages = 0;
    // The page limit only keeps a move that never stops from hanging the test. From the window
    // ending at 16:30 on the 20th there are 175.5 hours to the range's end: 70 full pages of 150
    // minutes and a shorter last one, cut by the clamp.
    for (GuideMove m = moveFocusLater(state, range, 150min, rows); m.windowMoved && pages < 1000;
         m = moveFocusLater(state, range, 150min, rows), ++pages)
        state = m.state;
    EXPECT_EQ(windowText(state.window), "27 21:30-28 00:00");
    const GuideMove still = moveFocusLater(state, range, 150min, rows);
    EXPECT_TRUE(still.handled);
    EXPECT_FALSE(still.windowMoved);
    // The counter goes on from the first loop, hence the higher limit. The way back is 213.5
    // hours, 86 pages with the last one cut short, so the window ends exactly on the range's
    // start.
    for (GuideMove m = moveFocusEarlier(state, range, 150min, rows); m.windowMoved && pages < 2000;
         m = moveFocusEarlier(state, range, 150min, rows), ++pages)
        state = m.state;
    EXPECT_EQ(windowText(state.window), "19 00:00-19 02:30");
    EXPECT_TRUE(moveFocusEarlier(state, range, 150min, rows).handled);
}

// The buttons turn a page whatever cell has the focus. Here the focus is on A with B still to its
// right: moveFocusLater would step to B, while pageGuideWindow moves the window at once.
TEST(GuideMoves, TheButtonsPageFromTheRowsEdgesOnly)
{
    const GuideWindow range{at(0, 0), at(0, 0) + 48h};
    const GuideRowCells rows = rowsOf({{show(at(10, 0), at(11, 0), "A"), show(at(11, 0), at(12, 0), "B")}});
    const GuideState mid{{at(10, 0), at(12, 0)}, {0, 0, at(10, 0)}};
    const GuideMove later = pageGuideWindow(mid, +1, range, 120min, rows);
    EXPECT_TRUE(later.windowMoved);
    EXPECT_EQ(later.state.window, GuideWindow({at(12, 0), at(14, 0)}));
    const GuideMove earlier = pageGuideWindow(mid, -1, range, 120min, rows);
    EXPECT_EQ(earlier.state.window, GuideWindow({at(8, 0), at(10, 0)}));
    // At the range's start nothing changes, not even the focus.
    const GuideState first{{at(0, 0), at(2, 0)}, {0, 0, at(1, 0)}};
    const GuideMove none = pageGuideWindow(first, -1, range, 120min,
                                           rowsOf({{show(at(0, 0), at(1, 0), "N"), show(at(1, 0), at(2, 0), "M")}}));
    EXPECT_FALSE(none.windowMoved);
    EXPECT_EQ(none.state, first);
}

// A jump keeps the row and works out the index and the anchor anew. For day 3 the anchor is the
// window's start, where "Late", begun at 23:00 the evening before, is the first cell. For today it
// is the current time, 14:47, not the start of "Now" at 14:30.
TEST(GuideMoves, JumpToADay)
{
    const UtcTime now = at(14, 47);
    const GuideWindow range = guideRange(now, kParis);
    const GuideRowCells rows =
        rowsOf({{},
                {show(at(14, 30), at(15, 30), "Now"), show(paris(2026, 3, 22, 23, 0), paris(2026, 3, 23, 1, 0), "Late"),
                 show(paris(2026, 3, 23, 1, 0), paris(2026, 3, 23, 2, 0), "Night")}});
    const GuideState day3 = jumpToGuideDay(GuideFocus{1, 2, now}, 3, now, range, 120min, rows, kParis);
    EXPECT_EQ(windowText(day3.window), "23 00:00-23 02:00");
    EXPECT_EQ(day3.focus, GuideFocus({1, 0, paris(2026, 3, 23, 0, 0)}));
    const GuideState today = jumpToGuideDay(day3.focus, 0, now, range, 120min, rows, kParis);
    EXPECT_EQ(windowText(today.window), "20 14:00-20 16:00");
    EXPECT_EQ(today.focus, GuideFocus({1, 0, now}));
    // With no focus yet, the jump starts on row 0.
    const GuideState fresh = jumpToGuideDay(std::nullopt, -1, now, range, 120min, rows, kParis);
    EXPECT_EQ(windowText(fresh.window), "19 00:00-19 02:00");
    EXPECT_EQ(fresh.focus.row, 0);
}

TEST(GuideGeometry, ColumnsRowsAndTheRuler)
{
    // The last two expected numbers are what remains of the width and the height: 1216 - 232 = 984
    // and 600 - 48 = 552. A factor of 1.5 raises 48 to 72 and so leaves 528; a factor below 1
    // shrinks nothing. In the 80 by 20 case the differences are negative and are held at 0.
    struct Case {
        double width;
        double height;
        bool narrow;
        double factor;
        GuideGeometry want;
    } cases[] = {
        {1216, 600, false, 1.0, {232, 4, 48, 60, 984, 552}}, {500, 300, true, 1.0, {96, 3, 48, 60, 404, 252}},
        {1216, 600, false, 1.5, {232, 4, 72, 88, 984, 528}}, {1216, 600, false, 0.8, {232, 4, 48, 60, 984, 552}},
        {80, 20, true, 1.0, {96, 3, 48, 60, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(guideGeometryFor(c.width, c.height, c.narrow, c.factor), c.want) << c.width << " " << c.factor;

    const GuideWindow four{at(14, 0), at(18, 0)};
    // The span is rounded down to 240 minutes, and the scale then stretches those minutes over the
    // full width: 984 / 240 = 4.1 instead of 4, so no strip is left over at the end.
    EXPECT_EQ(guideSpanFor(984, 4), 240min);
    EXPECT_DOUBLE_EQ(guideScaleFor(984, four), 4.1);
    EXPECT_DOUBLE_EQ(guideOffsetOf(at(15, 0), four, 4.1), 246);
    // Seconds count as fractions of a minute: half a minute at 4 per minute is 2.
    EXPECT_DOUBLE_EQ(guideOffsetOf(at(14, 0) + 30s, four, 4), 2);
    // A window shorter than a minute is scaled as one minute; dividing by the real 20 seconds
    // would give 300.
    EXPECT_DOUBLE_EQ(guideScaleFor(100, {at(14, 0), at(14, 0) + 20s}), 100);
    // The start edge is the right one in right-to-left text.
    EXPECT_DOUBLE_EQ(guideVisualX(10, 50, 400, false), 10);
    // Mirrored, the left edge is the full width less the offset and the item's own width: 400 - 10
    // - 50 = 340.
    EXPECT_DOUBLE_EQ(guideVisualX(10, 50, 400, true), 340);
}

// Ticks stand on the local half hours, from the window's start inclusive to its end exclusive:
// 14:10 gives 14:30 first, and a window ending at 16:00 has no tick there. An empty window has
// none.
TEST(GuideGeometry, RulerTicks)
{
    const auto ticksOf = [](GuideWindow w) {
        QStringList out;
        // Cutting the first three characters removes the day and its space, leaving the time.
        for (UtcTime t : guideRulerTicks(w, kParis))
            out << hm(t).mid(3);
        return out.join(' ');
    };
    EXPECT_EQ(ticksOf({at(14, 10), at(16, 10)}), "14:30 15:00 15:30 16:00");
    EXPECT_EQ(ticksOf({at(14, 0), at(16, 0)}), "14:00 14:30 15:00 15:30");
    EXPECT_EQ(ticksOf({at(14, 0), at(14, 0)}), "");
}

} // namespace
} // namespace torvel::guide_grid_rules_test
