/*
 * Pure index and offset arithmetic behind FocusCollection, with no state kept between calls.
 * handleKey passes the focused index to listMove or gridMove and acts on the returned kind. For
 * scrolling, a span from listSpan or gridSpan, widened by the caller, goes to rowVisibleOffset,
 * whose empty result means no scroll. setItemCount runs repairIndices before it stores the new
 * count.
 */
#include "ui/focus/collection_rules.h"

#include <algorithm>

namespace torvel {

namespace {

CollectionMove moveTo(int target, int count)
{
    // Callers pass index ± step unchecked; a step past either end becomes a leave here.
    if (target < 0 || target >= count)
        return {CollectionMove::leave};
    return {CollectionMove::move, target};
}

// Whether the key points towards the end of a row in this text direction.
bool towardsRowEnd(NavDirection key, bool rightToLeft)
{
    return key == (rightToLeft ? NavDirection::left : NavDirection::right);
}

} // namespace

CollectionMove listMove(NavDirection key, int index, int count, bool vertical, bool rightToLeft)
{
    if (count <= 0)
        return {};
    if (vertical != isVertical(key))
        return {CollectionMove::leave};
    if (vertical)
        return moveTo(key == NavDirection::down ? index + 1 : index - 1, count);
    return moveTo(towardsRowEnd(key, rightToLeft) ? index + 1 : index - 1, count);
}

CollectionMove gridMove(CollectionLayout layout, NavDirection key, int index, int count, int columns, bool rightToLeft)
{
    if (count <= 0)
        return {};
    const int c = std::max(1, columns);
    const int i = std::clamp(index, 0, count - 1);
    const int rowStart = (i / c) * c;
    const int rowEnd = std::min(rowStart + c, count) - 1;
    switch (key) {
    case NavDirection::up: return moveTo(i - c, count);
    case NavDirection::down:
        if (i + c < count)
            return {CollectionMove::move, i + c};
        // A later row exists but is too short: with 10 items in 4 columns, down from 7 misses 11,
        // yet row 2 starts at 8, so focus lands on 9. From 8, the next row would start at 12, so
        // the key leaves.
        if ((i / c + 1) * c < count)
            return {CollectionMove::move, count - 1};
        return {CollectionMove::leave};
    case NavDirection::left:
    case NavDirection::right: break;
    }
    if (towardsRowEnd(key, rightToLeft)) {
        if (i != rowEnd)
            return {CollectionMove::move, i + 1};
        if (layout == CollectionLayout::poster && i != count - 1)
            return {CollectionMove::move, i + 1};
        return {CollectionMove::leave};
    }
    if (i != rowStart)
        return {CollectionMove::move, i - 1};
    return {layout == CollectionLayout::poster ? CollectionMove::startEdge : CollectionMove::leave};
}

ScrollSpan listSpan(int index, qreal extent, qreal leading)
{
    const qreal start = leading + index * extent;
    return {start, start + extent};
}

ScrollSpan gridSpan(int index, int columns, qreal rowExtent, qreal rowSpacing, qreal top)
{
    const qreal start = top + (index / std::max(1, columns)) * (rowExtent + rowSpacing);
    return {start, start + rowExtent};
}

std::optional<qreal> rowVisibleOffset(qreal start, qreal end, qreal viewport, qreal minimum, qreal maximum,
                                      qreal offset)
{
    qreal target;
    if (start < offset)
        target = start;
    else if (end > offset + viewport)
        target = end - viewport;
    else
        return std::nullopt;
    // Content shorter than the viewport puts maximum below minimum, which std::clamp does not
    // allow; the inner max then pins the target to minimum.
    target = std::clamp(target, minimum, std::max(minimum, maximum));
    if (target == offset)
        return std::nullopt;
    return target;
}

CollectionIndices repairIndices(CollectionIndices indices, int previous, int count)
{
    // A remembered index past the end is forgotten, while a pending one moves to the new last
    // item: shrinking 10 to 4 turns remembered 6, pending 8 into -1 and 3.
    if (count < previous && indices.remembered >= count)
        indices.remembered = -1;
    if (indices.pending >= count)
        indices.pending = count > 0 ? count - 1 : -1;
    return indices;
}

int clampIndex(int index, int count) { return count <= 0 ? 0 : std::clamp(index, 0, count - 1); }

} // namespace torvel
