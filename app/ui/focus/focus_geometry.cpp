/*
 * Chooses which rectangle or view item an arrow key reaches and how far a viewport must scroll to
 * show it. The functions keep no state: they take window rectangles or item positions and return
 * an index into the caller's own vector, a step or an offset, so the caller must keep its items in
 * the same order as the rectangles. The navigator asks viewStep first, so that a lazily built view
 * can create its next item, then decides with rowsChoice or directionalChoice, and scrolls with
 * revealOffset once the focus has moved. Rectangles with a collapsed side are never chosen.
 */
#include "ui/focus/focus_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace torvel {

bool isVertical(NavDirection d) { return d == NavDirection::up || d == NavDirection::down; }

NavDirection opposite(NavDirection d)
{
    switch (d) {
    case NavDirection::up: return NavDirection::down;
    case NavDirection::down: return NavDirection::up;
    case NavDirection::left: return NavDirection::right;
    // Leaves the switch for the final return, so every path returns a value; without a default
    // label a compiler can still warn about an enumerator added later.
    case NavDirection::right: break;
    }
    return NavDirection::left;
}

bool isUsableRect(const QRectF &rect) { return rect.left() < rect.right() && rect.top() < rect.bottom(); }

namespace {

// Distance from `value` to the span [low, high]; 0 inside it.
qreal distanceToSpan(qreal value, qreal low, qreal high)
{
    if (value < low)
        return low - value;
    if (value > high)
        return value - high;
    return 0;
}

} // namespace

// Works in passes: keep what lies beyond the edge, sort it by distance, take the first in the
// band, and fall back to the out-of-band choice if no passed control blocks it.
std::optional<size_t> directionalChoice(const QRectF &from, NavDirection direction,
                                        const std::vector<QRectF> &candidates, const std::vector<QRectF> &passed)
{
    const bool vertical = isVertical(direction);
    const QPointF f = from.center();
    const qreal middle = vertical ? f.y() : f.x();
    // Whether a rectangle's centre lies beyond the edge of `from` in that
    // direction, and whether it overlaps `from`'s extent across it.
    const auto beyond = [&](const QRectF &r) {
        // The centre is tested, not the near edge, so a slight overlap does not hide a neighbour.
        // Going down from a rectangle spanning 100 to 140, one spanning 130 to 170 counts, since
        // its centre 150 is past 140.
        const bool up = direction == NavDirection::up, left = direction == NavDirection::left;
        const qreal centre = vertical ? r.center().y() : r.center().x();
        return (up || left) ? centre <= (vertical ? from.top() : from.left())
                            : centre >= (vertical ? from.bottom() : from.right());
    };
    // Strict comparisons: rectangles that merely share an edge line are not in the same band.
    const auto inBand = [&](const QRectF &r) {
        return vertical ? (r.left() < from.right() && r.right() > from.left())
                        : (r.top() < from.bottom() && r.bottom() > from.top());
    };
    // Distance along the direction (centre beyond the edge) for each eligible one.
    std::vector<std::pair<qreal, size_t>> eligible;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const QRectF &r = candidates[i];
        if (!isUsableRect(r) || r == from || !beyond(r))
            continue;
        eligible.emplace_back(std::abs((vertical ? r.center().y() : r.center().x()) - middle), i);
    }
    if (eligible.empty())
        return std::nullopt;
    // Stable, so at equal distance the earlier candidate wins; the in-band search can then stop at
    // its first hit.
    std::stable_sort(eligible.begin(), eligible.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // The band: `from`'s extent across the direction.
    for (const auto &[distance, i] : eligible) {
        if (inBand(candidates[i]))
            return i;
    }
    // A control passed over in the band: the line goes on through it.
    for (const QRectF &r : passed) {
        if (isUsableRect(r) && r != from && beyond(r) && inBand(r))
            return std::nullopt;
    }
    // Out of band: the closest across the direction, then along it.
    size_t best = eligible.front().second;
    qreal bestAcross = std::numeric_limits<qreal>::infinity();
    qreal bestAlong = std::numeric_limits<qreal>::infinity();
    for (const auto &[distance, i] : eligible) {
        const QRectF &r = candidates[i];
        // Measured from the centre of `from`, not from its band. With that centre at x 50, a
        // candidate spanning 60 to 90 is 10 across and beats one spanning 80 to 120, which is 30
        // across, even if the latter is much closer along the direction.
        const qreal across = vertical ? distanceToSpan(from.center().x(), r.left(), r.right())
                                      : distanceToSpan(from.center().y(), r.top(), r.bottom());
        if (across < bestAcross || (across == bestAcross && distance < bestAlong)) {
            best = i;
            bestAcross = across;
            bestAlong = distance;
        }
    }
    return best;
}

std::optional<size_t> firstInReadingOrder(const std::vector<QRectF> &candidates, bool rightToLeft)
{
    // The first row: the topmost candidate and those whose centre lies
    // within its height; of them the one nearest the start edge.
    std::optional<size_t> top;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (isUsableRect(candidates[i]) && (!top || candidates[i].top() < candidates[*top].top()))
            top = i;
    }
    if (!top)
        return std::nullopt;
    // The row stays fixed to the topmost rectangle while `best` moves, so the row cannot grow
    // downwards as better candidates are found.
    const QRectF ref = candidates[*top];
    size_t best = *top;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const QRectF &r = candidates[i];
        if (!isUsableRect(r) || r.center().y() < ref.top() || r.center().y() > ref.bottom())
            continue;
        const QRectF &b = candidates[best];
        if (rightToLeft ? r.right() > b.right() : r.left() < b.left())
            best = i;
    }
    return best;
}

std::optional<size_t> nearestToRect(const QRectF &lost, const std::vector<QRectF> &candidates)
{
    // Each axis contributes 0 where the two spans overlap. A rectangle 30 to the right and 40
    // below gives a gap of 50.
    const auto gap = [&](const QRectF &r) {
        const qreal dx = std::max({qreal(0), r.left() - lost.right(), lost.left() - r.right()});
        const qreal dy = std::max({qreal(0), r.top() - lost.bottom(), lost.top() - r.bottom()});
        return std::hypot(dx, dy);
    };
    const auto centres = [&](const QRectF &r) {
        const QPointF d = r.center() - lost.center();
        return std::hypot(d.x(), d.y());
    };
    std::optional<size_t> best;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const QRectF &r = candidates[i];
        if (!isUsableRect(r))
            continue;
        if (!best) {
            best = i;
            continue;
        }
        const QRectF &b = candidates[*best];
        const qreal g = gap(r), bg = gap(b);
        if (g < bg || (g == bg && centres(r) < centres(b)))
            best = i;
    }
    return best;
}

// Moves the candidates into one tall virtual column, groups them into rows there, and picks from
// the row next to the current one.
RowsChoice rowsChoice(const std::vector<RowsCandidate> &candidates, const std::vector<NavScroller> &scrollers,
                      size_t current, bool down, bool rightToLeft)
{
    const size_t n = candidates.size();
    if (current >= n)
        return {};

    // The main scrollable: the vertical one that holds the most candidates
    // as their nearest; the first met wins a tie.
    std::map<size_t, int> counts;
    // Remembers the order in which scrollers were first met; the map iterates by index and would
    // settle ties differently.
    std::vector<size_t> order;
    for (const auto &c : candidates) {
        if (c.scrollers.empty())
            continue;
        const size_t s = c.scrollers.front();
        if (s >= scrollers.size() || !scrollers[s].vertical)
            continue;
        if (!counts.count(s))
            order.push_back(s);
        ++counts[s];
    }
    std::optional<size_t> main;
    for (size_t s : order) {
        if (!main || counts[s] > counts[*main])
            main = s;
    }
    if (main && scrollers[*main].viewport.isEmpty())
        main.reset();

    std::vector<QRectF> sortRects(n);
    for (size_t i = 0; i < n; ++i) {
        const RowsCandidate &c = candidates[i];
        qreal shift = 0;
        if (main) {
            const NavScroller &m = scrollers[*main];
            const bool inMain = std::find(c.scrollers.begin(), c.scrollers.end(), *main) != c.scrollers.end();
            // Adding the offset turns window positions into content positions, so scrolling does
            // not change the rows: an item at window y -300 with offset 500 sorts at 200 plus the
            // shift. The large constants keep the three groups apart as long as coordinates stay
            // well below ten million.
            if (inMain)
                shift = m.offset + 10'000'000.0;
            else if (c.rect.center().y() >= m.viewport.center().y())
                shift = 20'000'000.0;
        }
        sortRects[i] = c.rect.translated(0, shift);
    }

    // Collapsed rectangles take no part.
    std::vector<size_t> sorted;
    for (size_t i = 0; i < n; ++i) {
        if (isUsableRect(candidates[i].rect))
            sorted.push_back(i);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) {
        if (sortRects[a].top() != sortRects[b].top())
            return sortRects[a].top() < sortRects[b].top();
        return sortRects[a].left() < sortRects[b].left();
    });

    std::vector<std::vector<size_t>> rows;
    for (size_t i : sorted) {
        if (!rows.empty()) {
            // Compared with the row's first item, not its latest, so a staircase of overlapping
            // items does not merge into one row. If the first spans 0 to 40, an item spanning 30
            // to 70 has its centre at 50 and starts a new row.
            const QRectF &ref = sortRects[rows.back().front()];
            const qreal centre = sortRects[i].center().y();
            if (centre >= ref.top() && centre <= ref.bottom()) {
                rows.back().push_back(i);
                continue;
            }
        }
        rows.push_back({i});
    }

    std::optional<size_t> row;
    for (size_t r = 0; r < rows.size() && !row; ++r) {
        if (std::find(rows[r].begin(), rows[r].end(), current) != rows[r].end())
            row = r;
    }
    // The current item is missing from the rows when its own rectangle is collapsed; the default
    // result then hands over to the standard choice.
    if (!row)
        return {};
    // Must precede the lookup below: the row index is unsigned, and subtracting 1 from 0 would
    // wrap.
    if (down ? *row + 1 >= rows.size() : *row == 0)
        return {RowsChoice::stay, current};
    const auto &target = rows[down ? *row + 1 : *row - 1];

    const QRectF &from = candidates[current].rect;
    const qreal edge = rightToLeft ? from.right() : from.left();
    size_t best = target.front();
    qreal bestDistance = std::numeric_limits<qreal>::infinity();
    for (size_t i : target) {
        const QRectF &r = candidates[i].rect;
        const qreal distance = std::abs((rightToLeft ? r.right() : r.left()) - edge);
        // Rows are ordered by top before left, so the tie on distance needs its own comparison;
        // the leftmost wins in both writing directions.
        if (distance < bestDistance || (distance == bestDistance && sortRects[i].left() < sortRects[best].left())) {
            best = i;
            bestDistance = distance;
        }
    }
    return {RowsChoice::moved, best};
}

ViewStep viewStep(ViewShape shape, int columns, int index, int count, NavDirection direction, bool rightToLeft)
{
    // Also covers an index of -1, which the navigator starts from when it asks the view for the
    // item at a point.
    if (index < 0 || index >= count)
        return {};
    const bool vertical = isVertical(direction);
    if ((shape == ViewShape::horizontalList && vertical) || (shape == ViewShape::verticalList && !vertical))
        return {};
    // At least 1, because it is a divisor below.
    const int across = shape == ViewShape::grid ? std::max(1, columns) : 1;
    if (vertical) {
        const int step = shape == ViewShape::verticalList ? 1 : across;
        if (direction == NavDirection::up)
            return index - step >= 0 ? ViewStep{ViewStep::to, index - step} : ViewStep{};
        if (index + step < count)
            return {ViewStep::to, index + step};
        // A last row shorter than this one: its last item is the nearest below.
        const int lastRow = (count - 1) / step;
        // With 10 items in 4 columns, Down from 7 finds no item 11, but row 1 is above last row 2,
        // so it lands on 9. Down from 8 is already in the last row and leaves the view.
        return index / step < lastRow ? ViewStep{ViewStep::to, count - 1} : ViewStep{};
    }
    // Right-to-left text swaps the two keys: Left then moves to the next index.
    const bool forward = (direction == NavDirection::right) != rightToLeft;
    const int column = shape == ViewShape::grid ? index % across : index;
    if (forward) {
        const bool lastInRow = shape == ViewShape::grid ? column == across - 1 : false;
        // Differs from the row start, which returns `outside`: on `rowEnd` the navigator stops the
        // move instead of searching the surrounding controls.
        if (lastInRow || index + 1 >= count)
            return {ViewStep::rowEnd, index};
        return {ViewStep::to, index + 1};
    }
    return column > 0 ? ViewStep{ViewStep::to, index - 1} : ViewStep{};
}

qreal revealOffset(qreal itemStart, qreal itemSize, qreal viewSize, qreal offset, bool keepAtEnd)
{
    const qreal itemEnd = itemStart + itemSize;
    const bool pastEnd = itemEnd > offset + viewSize;
    const bool beforeStart = itemStart < offset;
    // Both conditions hold at once when the item is longer than the view and sticks out on both
    // sides; the order of the tests then decides which end is shown. Otherwise the order makes no
    // difference.
    if (keepAtEnd) {
        if (pastEnd)
            return itemEnd - viewSize;
        if (beforeStart)
            return itemStart;
    } else {
        if (beforeStart)
            return itemStart;
        if (pastEnd)
            return itemEnd - viewSize;
    }
    return offset;
}

qreal scrollOnStep(qreal itemStart, qreal itemEnd, qreal viewSize, qreal beyond, bool towardsEnd, qreal margin)
{
    // For an item from 100 to 140 in a view of 400 with margin 8, the limit is 92 towards the end
    // and 252 towards the start. A negative limit, when the item already lies within the margin,
    // becomes 0 below.
    const qreal keep = towardsEnd ? itemStart - margin : viewSize - margin - itemEnd;
    return std::max<qreal>(0, std::min(beyond, keep));
}

qreal focusRingRoom(qreal itemSize)
{
    // Growth of 4 % about the centre adds 2 % on each side. An item of 310 needs 3 + 7 + 1 = 11; a
    // negative size counts as 0.
    return std::max<qreal>(8, 3 + std::ceil(std::max<qreal>(0, itemSize) * 0.02) + 1);
}

} // namespace torvel
