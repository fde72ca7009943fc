/*
 * Holds the arithmetic of the guide grid as free functions that keep no state of their own.
 * Programmes become ordered cells in guideCellsOf, and each move takes a GuideState, asks the
 * `cells` callback for the row's cells and returns a new state. An index has meaning only for the
 * cells of one row in one window, so it is taken again through cellIndexAt whenever the row or
 * window changes. The anchor is a time point and outlives such changes. New windows pass through
 * clampWindow before cells are looked up in them.
 */
#include "ui/live/guide_grid_rules.h"

#include "data/value_support.h"
#include "guide/programme_days.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

using namespace std::chrono_literals;

// The date depends on the zone: 23:30 UTC is already the next day at an offset of +1 hour.
QDate localDateOf(UtcTime t, const QTimeZone &zone) { return toDateTime(t).toTimeZone(zone).date(); }

// The cell's index held within the row's cells (0 for none).
int clampedIndex(int index, qsizetype count) { return count <= 0 ? 0 : std::clamp(index, 0, int(count) - 1); }

GuideWindow shifted(GuideWindow window, std::chrono::minutes by)
{
    return {addSaturated(window.start, by), addSaturated(window.end, by)};
}

} // namespace

QString guideTimeText(UtcTime t)
{
    return QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(t), Qt::UTC).toString(Qt::ISODateWithMs);
}

QString GuideWindow::toString() const
{
    return QStringLiteral("GuideWindow(%1, %2)").arg(guideTimeText(start), guideTimeText(end));
}

QString GuideFocus::toString() const
{
    return QStringLiteral("GuideFocus(row: %1, index: %2, anchor: %3)").arg(row).arg(index).arg(guideTimeText(anchor));
}

QString GuideCell::toString() const
{
    return QStringLiteral("GuideCell(%1, %2, %3)")
        .arg(guideTimeText(start), guideTimeText(end), programme ? (*programme)->title : QStringLiteral("-"));
}

GuideWindow guideRange(UtcTime now, const QTimeZone &zone)
{
    const QDate today = localDateOf(now, zone);
    // The end is exclusive, so offset 8 lets in the whole of day 7: days -1 to 7.
    return {localDayStart(today, -1, zone), localDayStart(today, 8, zone)};
}

GuideWindow dayWindow(UtcTime t, int dayOffset, const QTimeZone &zone)
{
    const QDate today = localDateOf(t, zone);
    // Both ends are taken from the calendar, not 24 hours apart, so a day with a clock change
    // keeps its true length.
    return {localDayStart(today, dayOffset, zone), localDayStart(today, dayOffset + 1, zone)};
}

UtcTime floorToHalfHour(UtcTime t, const QTimeZone &zone)
{
    // With the offset in force at t, so the repeated hour of a change back
    // from summer time keeps its own half hours.
    const qint64 offsetSecs = zone.offsetFromUtc(toDateTime(t));
    const auto local =
        std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()) + std::chrono::seconds(offsetSecs);
    const auto floored = std::chrono::floor<std::chrono::minutes>(local);
    // The remainder of a negative count is negative in C++, so for times before 1970 a remainder
    // of -10 becomes minute 50.
    const auto minutesOfHour = (floored.count() % 60 + 60) % 60;
    // Half hours are those of the local clock: at an offset of +5:45, 12:10 UTC is 17:55 local,
    // goes down to 17:30 and comes back as 11:45 UTC.
    const auto halfHour = floored - std::chrono::minutes(minutesOfHour % 30);
    return UtcTime(std::chrono::duration_cast<std::chrono::microseconds>(halfHour - std::chrono::seconds(offsetSecs)));
}

GuideWindow clampWindow(GuideWindow window, GuideWindow range)
{
    const auto length = window.length();
    // Tested before the end: a window longer than the range is pinned to the range's start and
    // keeps its length, where the branch below would put its start before the range.
    if (length >= range.length() || window.start < range.start)
        return {range.start, range.start + length};
    if (window.end > range.end)
        return {range.end - length, range.end};
    return window;
}

GuideWindow initialGuideWindow(int dayOffset, UtcTime now, GuideWindow range, std::chrono::minutes span,
                               const QTimeZone &zone)
{
    // For today at 20:40 the floor is 20:30 and the window starts at 20:00, so some of what has
    // just aired stays in view.
    const UtcTime start =
        dayOffset != 0 ? localDayStart(localDateOf(now, zone), dayOffset, zone) : floorToHalfHour(now, zone) - 30min;
    return clampWindow({start, start + span}, range);
}

std::chrono::minutes guideSpanFor(double timelineWidth, double pixelsPerMinute)
{
    // The negated comparison also catches NaN, which a test for <= 0 would let through.
    if (!std::isfinite(timelineWidth) || timelineWidth <= 0 || !(pixelsPerMinute > 0))
        return 60min;
    // A width of 1000 at 4 per minute holds 250 minutes, that is 8.33 half hours, and gives a span
    // of 240 minutes.
    const double halves = std::floor(timelineWidth / pixelsPerMinute / 30);
    // A width beyond any guide still gives a span that adds without overflow.
    const double bounded = std::clamp(halves, 1.0, 1e9);
    return std::chrono::minutes(30 * qint64(bounded));
}

QList<GuideCell> guideCellsOf(const QList<Programme> &programmes, GuideWindow window)
{
    QList<Programme> kept;
    for (const Programme &p : programmes) {
        // The first two tests are strict because a programme that only touches an edge of the
        // window has no width in it.
        if (p->stopUtc > window.start && p->startUtc < window.end && p->stopUtc > p->startUtc)
            kept.append(p);
    }
    // Stable, so of two programmes with the same start the one listed first gets the stretch, and
    // the other keeps only what lasts beyond it.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Programme &a, const Programme &b) { return a->startUtc < b->startUtc; });
    QList<GuideCell> cells;
    UtcTime cursor = window.start;
    for (const Programme &p : kept) {
        // The cursor is the end of the last cell: after 12:00–13:00, a programme of 12:30–13:30 is
        // cut to 13:00–13:30, and one of 12:15–12:45 is dropped below.
        const UtcTime start = std::max({p->startUtc, window.start, cursor});
        const UtcTime end = std::min(p->stopUtc, window.end);
        if (end <= start)
            continue;
        cells.append({start, end, p});
        cursor = end;
    }
    // Gaps between programmes get no cell, but a row without any programme gets one, so that it
    // can still take the focus.
    if (cells.isEmpty())
        cells.append({window.start, window.end, std::nullopt});
    return cells;
}

int cellIndexAt(const QList<GuideCell> &cells, UtcTime t)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (cells[i].start <= t && t < cells[i].end)
            return int(i);
    }
    int best = 0;
    for (qsizetype i = 1; i < cells.size(); ++i) {
        // Measured to a cell's start, never its end: at 13:10, between cells 12:00–13:00 and
        // 13:30–14:00, the second wins with 20 minutes against 70.
        const auto distance = [&](qsizetype k) { return t > cells[k].start ? t - cells[k].start : cells[k].start - t; };
        if (distance(i) < distance(best))
            best = int(i);
    }
    return best;
}

GuideMove moveFocusRow(const GuideState &state, int delta, int rowCount, const GuideRowCells &cells,
                       const GuideScroll &scroll)
{
    const int row = state.focus.row + delta;
    if (row < 0 || row >= rowCount)
        return {state, false, false, std::nullopt};
    GuideMove move{state, true, false, std::nullopt};
    move.state.focus.row = row;
    // The anchor itself is left alone, so passing through a row with one long programme does not
    // pull later rows towards that programme's start.
    move.state.focus.index = cellIndexAt(cells(row, state.window), state.focus.anchor);
    const double top = row * scroll.rowHeight;
    const double bottom = top + scroll.rowHeight;
    // Scrolls by the least that shows the whole row: with rows of 60, a viewport of 300 and offset
    // 0, row 5 ends at 360 and gives offset 60.
    double offset = scroll.offset;
    if (top < offset)
        offset = top;
    else if (bottom > offset + scroll.viewport)
        offset = bottom - scroll.viewport;
    offset = std::clamp(offset, 0.0, std::max(0.0, scroll.maxOffset));
    if (offset != scroll.offset)
        move.scrollOffset = offset;
    return move;
}

GuideMove moveFocusEarlier(const GuideState &state, GuideWindow range, std::chrono::minutes span,
                           const GuideRowCells &cells)
{
    GuideMove move{state, true, false, std::nullopt};
    GuideFocus &focus = move.state.focus;
    const QList<GuideCell> row = cells(focus.row, state.window);
    // The stored index may come from cells that have since changed, so it is brought into the row
    // before use.
    const int index = clampedIndex(focus.index, row.size());
    if (index > 0) {
        focus.index = index - 1;
        focus.anchor = std::max(row[index - 1].start, state.window.start);
        return move;
    }
    if (state.window.start <= range.start) {
        focus.index = index;
        return move;
    }
    const GuideWindow window = clampWindow(shifted(state.window, -span), range);
    // For a window starting at 20:00 this is 19:59, inside whatever ran up to the old edge.
    UtcTime t = state.window.start - 1min;
    // Needed when the old window began less than a minute after the range's start.
    if (t < window.start)
        t = window.start;
    const QList<GuideCell> next = cells(focus.row, window);
    focus.index = cellIndexAt(next, t);
    // Until the earlier programmes are read the row is one cell without
    // one: the anchor stays on the minute before, so that once they land
    // the focus is on the programme that aired just before, not on the
    // window's first.
    const bool known =
        std::any_of(next.begin(), next.end(), [](const GuideCell &c) { return c.programme.has_value(); });
    // With 19:30–20:00 read, the anchor becomes 19:30; otherwise 19:59 stays for
    // reanchorGuideFocus to use. An empty list counts as not known, so `next` is not indexed then.
    focus.anchor = known ? std::max(next[focus.index].start, window.start) : t;
    move.state.window = window;
    move.windowMoved = true;
    return move;
}

GuideMove moveFocusLater(const GuideState &state, GuideWindow range, std::chrono::minutes span,
                         const GuideRowCells &cells)
{
    GuideMove move{state, true, false, std::nullopt};
    GuideFocus &focus = move.state.focus;
    const QList<GuideCell> row = cells(focus.row, state.window);
    const int index = clampedIndex(focus.index, row.size());
    if (index + 1 < row.size() && row[index + 1].start < state.window.end) {
        focus.index = index + 1;
        focus.anchor = std::max(row[index + 1].start, state.window.start);
        return move;
    }
    if (state.window.end >= range.end) {
        focus.index = index;
        return move;
    }
    const GuideWindow window = clampWindow(shifted(state.window, span), range);
    focus.index = cellIndexAt(cells(focus.row, window), window.start);
    // The window's own start serves as anchor whether or not the programmes are read, so this
    // needs no case like the one in moveFocusEarlier.
    focus.anchor = window.start;
    move.state.window = window;
    move.windowMoved = true;
    return move;
}

GuideMove pageGuideWindow(const GuideState &state, int direction, GuideWindow range, std::chrono::minutes span,
                          const GuideRowCells &cells)
{
    // The index is put on the row's edge in a copy, which makes the move below shift the window
    // instead of stepping to a neighbouring cell.
    GuideState from = state;
    GuideMove move;
    if (direction < 0) {
        from.focus.index = 0;
        move = moveFocusEarlier(from, range, span, cells);
    } else {
        from.focus.index = int(std::max<qsizetype>(0, cells(state.focus.row, state.window).size() - 1));
        move = moveFocusLater(from, range, span, cells);
    }
    // At the range's limit the caller's state goes back, not the copy, or the focus would jump to
    // the row's edge.
    if (!move.windowMoved)
        return {state, true, false, std::nullopt};
    return move;
}

GuideFocus reanchorGuideFocus(GuideFocus focus, GuideWindow window, const GuideRowCells &cells)
{
    focus.index = cellIndexAt(cells(focus.row, window), focus.anchor);
    return focus;
}

GuideState jumpToGuideDay(std::optional<GuideFocus> focus, int dayOffset, UtcTime now, GuideWindow range,
                          std::chrono::minutes span, const GuideRowCells &cells, const QTimeZone &zone)
{
    GuideState state;
    state.window = initialGuideWindow(dayOffset, now, range, span, zone);
    // The window comes first because another day's anchor is its clamped start; index 0 only fills
    // the place until the next line.
    state.focus = {focus ? focus->row : 0, 0, dayOffset != 0 ? state.window.start : now};
    state.focus = reanchorGuideFocus(state.focus, state.window, cells);
    return state;
}

double scaleWithText(double length, double factor) { return factor > 1 ? length * factor : length; }

GuideGeometry guideGeometryFor(double areaWidth, double areaHeight, bool narrow, double textFactor)
{
    GuideGeometry g;
    g.columnWidth = narrow ? 96 : 232;
    g.pixelsPerMinute = narrow ? 3 : 4;
    g.rulerHeight = scaleWithText(48, textFactor);
    // The 4 is added after scaling and does not grow: a factor of 1.5 gives 84 + 4 = 88.
    g.rowHeight = scaleWithText(56, textFactor) + 4;
    // An area narrower than the column gives 0, which guideSpanFor answers with 60 minutes.
    g.timelineWidth = std::max(0.0, areaWidth - g.columnWidth);
    g.viewportHeight = std::max(0.0, areaHeight - g.rulerHeight);
    return g;
}

double guideScaleFor(double timelineWidth, GuideWindow window)
{
    // At least one minute, so an empty window does not divide by zero. A width of 1000 over 240
    // minutes gives about 4.17, so the whole half hours fill the timeline.
    const auto minutes = std::chrono::floor<std::chrono::minutes>(window.length()).count();
    return timelineWidth / double(std::max<qint64>(1, minutes));
}

double guideOffsetOf(UtcTime t, GuideWindow window, double scale)
{
    // Microseconds to minutes with the fraction kept; negative for a time before the window.
    const double minutes = double((t - window.start).count()) / 60'000'000.0;
    return minutes * scale;
}

QList<UtcTime> guideRulerTicks(GuideWindow window, const QTimeZone &zone)
{
    QList<UtcTime> ticks;
    UtcTime tick = floorToHalfHour(window.start, zone);
    // A start of 12:10 floors to 12:00, outside the window, so the first tick is 12:30.
    if (tick < window.start)
        tick += 30min;
    // The count limit bounds the list for a very long window.
    for (; tick < window.end && ticks.size() < 10'000; tick += 30min)
        ticks.append(tick);
    return ticks;
}

} // namespace torvel
