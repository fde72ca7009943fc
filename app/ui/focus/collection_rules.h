#pragma once
// The arithmetic of the focusable collections (FocusList, FocusGrid,
// PosterGrid), free of any view: where an arrow key moves from an index,
// which span of the content an index occupies, where a scroll must go to
// show a span, and how remembered indices are repaired when the item count
// shrinks.

#include "ui/focus/focus_geometry.h"

#include <optional>

namespace torvel {

enum class CollectionLayout { list, grid, poster };

// What an arrow key does in a collection.
struct CollectionMove {
    enum Kind {
        ignore,    // not a key of this collection (or it has no items)
        move,      // focus `target`
        leave,     // the key points out of the collection
        startEdge, // ask the owner first (poster grids), else leave
    };
    Kind kind = ignore;
    int target = -1;
    friend bool operator==(const CollectionMove &, const CollectionMove &) = default;
};

// One-axis list of `count` items. Vertical: Up and Down move, Left and Right
// leave. Horizontal: Left and Right move (mirrored in right-to-left text),
// Up and Down leave.
CollectionMove listMove(NavDirection key, int index, int count, bool vertical, bool rightToLeft);

// Grid of `count` items in `columns` columns. Down from a row above a
// shorter last row lands on the last item; poster grids wrap at the row end
// to the next row and ask the owner at the row start.
CollectionMove gridMove(CollectionLayout layout, NavDirection key, int index, int count, int columns, bool rightToLeft);

struct ScrollSpan {
    qreal start = 0;
    qreal end = 0;
};
// Item `index` of a list: `leading` + index × extent, one extent long.
ScrollSpan listSpan(int index, qreal extent, qreal leading);
// The row of item `index` of a grid.
ScrollSpan gridSpan(int index, int columns, qreal rowExtent, qreal rowSpacing, qreal top);

// The scroll offset that shows start..end in a viewport at offset `offset`,
// clamped to minimum..maximum; none when it is already shown.
std::optional<qreal> rowVisibleOffset(qreal start, qreal end, qreal viewport, qreal minimum, qreal maximum,
                                      qreal offset);

// Remembered and pending indices after the item count went from `previous`
// to `count`; -1 is none.
struct CollectionIndices {
    int remembered = -1;
    int pending = -1;
    friend bool operator==(const CollectionIndices &, const CollectionIndices &) = default;
};
CollectionIndices repairIndices(CollectionIndices indices, int previous, int count);

// `index` clamped to 0..count-1; 0 when there are no items.
int clampIndex(int index, int count);

} // namespace torvel
