#pragma once
// The rules of the TV guide grid, free of any window: the stretch of time
// the grid shows, the focused programme, how a channel's programmes become
// the cells of its row, the moves of the arrow keys and the Earlier and
// Later buttons, the jump to a day, and the geometry that turns time into
// width. Time points are absolute; days and half hours are counted in the
// zone given.

#include "data/catalog_values.h"
#include "frame/clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace torvel {

// [start, end) of the grid's timeline.
struct GuideWindow {
    UtcTime start{};
    UtcTime end{};
    bool operator==(const GuideWindow &) const = default;
    std::chrono::microseconds length() const { return end - start; }
    bool contains(UtcTime t) const { return start <= t && t < end; }
    // "GuideWindow(2026-03-29T12:00:00.000Z, 2026-03-29T14:00:00.000Z)".
    QString toString() const;
};

// The focused cell: a row of the channel list, a cell of that row, and the
// time point that vertical moves keep.
struct GuideFocus {
    int row = 0;
    int index = 0;
    UtcTime anchor{};
    bool operator==(const GuideFocus &) const = default;
    // "GuideFocus(row: 2, index: 1, anchor: 2026-03-29T12:00:00.000Z)".
    QString toString() const;
};

// A stretch of a row inside the window; no programme for the row without
// information.
struct GuideCell {
    UtcTime start{};
    UtcTime end{};
    std::optional<Programme> programme;
    bool operator==(const GuideCell &) const = default;
    // "GuideCell(start, end, title)" ("-" without a programme).
    QString toString() const;
};

// The time point's standard text form (UTC, milliseconds).
QString guideTimeText(UtcTime t);

// From local midnight of yesterday to local midnight after the seventh day
// from today.
GuideWindow guideRange(UtcTime now, const QTimeZone &zone);
// The local calendar day `dayOffset` days after the one of `t`.
GuideWindow dayWindow(UtcTime t, int dayOffset, const QTimeZone &zone);
// The same local date and hour, minutes down to 00 or 30, no seconds.
UtcTime floorToHalfHour(UtcTime t, const QTimeZone &zone);
// The window kept inside the range with its length.
GuideWindow clampWindow(GuideWindow window, GuideWindow range);
// A day's midnight (offset not 0), or the last half hour less 30 minutes
// (today), with the span's length, inside the range.
GuideWindow initialGuideWindow(int dayOffset, UtcTime now, GuideWindow range, std::chrono::minutes span,
                               const QTimeZone &zone);
// 30 minutes times the whole half hours that fit in `timelineWidth` at
// `pixelsPerMinute` (at least one); 60 minutes without a usable width.
std::chrono::minutes guideSpanFor(double timelineWidth, double pixelsPerMinute);

// The cells of a row from its programmes: programmes overlapping the window
// with a stop after their start, by start, each cut at the end of the one
// before; one cell without programme over the window when none is left.
QList<GuideCell> guideCellsOf(const QList<Programme> &programmes, GuideWindow window);
// The first cell holding `t`, else the one starting nearest to it (the
// first on a tie); 0 for no cells.
int cellIndexAt(const QList<GuideCell> &cells, UtcTime t);

// ---- moves --------------------------------------------------------------------

// The cells a row has in a window (from the programme cache).
using GuideRowCells = std::function<QList<GuideCell>(int row, const GuideWindow &window)>;

struct GuideState {
    GuideWindow window;
    GuideFocus focus;
    bool operator==(const GuideState &) const = default;
};

// Where the rows' list stands: its scroll offset, the rows' fixed extent,
// the viewport's height and the largest offset.
struct GuideScroll {
    double offset = 0;
    double rowHeight = 0;
    double viewport = 0;
    double maxOffset = 0;
};

struct GuideMove {
    GuideState state;
    bool handled = false;
    bool windowMoved = false;
    // The list's new offset when the row must be scrolled into view.
    std::optional<double> scrollOffset;
};

// Up (-1) or Down (+1); outside the rows the key is not handled.
GuideMove moveFocusRow(const GuideState &state, int delta, int rowCount, const GuideRowCells &cells,
                       const GuideScroll &scroll);
// The previous cell, else one span earlier within the range, anchored on the
// minute before the old window while the row's earlier programmes are not
// read yet; always handled.
GuideMove moveFocusEarlier(const GuideState &state, GuideWindow range, std::chrono::minutes span,
                           const GuideRowCells &cells);
// The next cell inside the window, else one span later within the range;
// always handled.
GuideMove moveFocusLater(const GuideState &state, GuideWindow range, std::chrono::minutes span,
                         const GuideRowCells &cells);
// The Earlier (-1) and Later (+1) buttons: the move from the row's first or
// last cell; the state changes only when the window moved.
GuideMove pageGuideWindow(const GuideState &state, int direction, GuideWindow range, std::chrono::minutes span,
                          const GuideRowCells &cells);
// The window of the day strip's offset (-1 to 7), the focus on the cell at
// that day's midnight, or at now for today, in the same row.
GuideState jumpToGuideDay(std::optional<GuideFocus> focus, int dayOffset, UtcTime now, GuideWindow range,
                          std::chrono::minutes span, const GuideRowCells &cells, const QTimeZone &zone);
// The focus's index taken again from its anchor in its row.
GuideFocus reanchorGuideFocus(GuideFocus focus, GuideWindow window, const GuideRowCells &cells);

// ---- geometry -----------------------------------------------------------------

// The length grown by the text scale `factor` when above 1.
double scaleWithText(double length, double factor);

struct GuideGeometry {
    double columnWidth = 0;
    double pixelsPerMinute = 0;
    double rulerHeight = 0;
    double rowHeight = 0; // the fixed extent of a row, the 4 below it included
    double timelineWidth = 0;
    double viewportHeight = 0;
    bool operator==(const GuideGeometry &) const = default;
};
GuideGeometry guideGeometryFor(double areaWidth, double areaHeight, bool narrow, double textFactor);

// Units per minute: the timeline's width over the window's whole minutes.
double guideScaleFor(double timelineWidth, GuideWindow window);
// Where `t` lies from the timeline's start edge.
double guideOffsetOf(UtcTime t, GuideWindow window, double scale);
// A stretch's left edge drawn in a box `boxWidth` wide: from the start edge
// in left-to-right text, from the right edge in right-to-left text.
inline double guideVisualX(double fromStart, double width, double boxWidth, bool rightToLeft)
{
    return rightToLeft ? boxWidth - fromStart - width : fromStart;
}
// The ruler's ticks: every half hour from the first at or after the start,
// while before the end.
QList<UtcTime> guideRulerTicks(GuideWindow window, const QTimeZone &zone);

// A tick of the ruler as drawn: x from the left edge of the timeline, and
// its time of day.
class GuideRulerTick {
    Q_GADGET
    QML_VALUE_TYPE(guideRulerTick)
    Q_PROPERTY(double x MEMBER x CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)

public:
    double x = 0;
    QString label;
    bool operator==(const GuideRulerTick &) const = default;
};

} // namespace torvel
