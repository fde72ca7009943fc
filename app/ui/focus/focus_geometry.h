#pragma once
// The geometry of focus traversal, over rectangles only: the standard
// directional choice, the television rows policy, the reversal history and
// scrolling into view. The navigator gathers the rectangles from the item
// tree and focuses what these functions choose.

#include <QRectF>

#include <optional>
#include <utility>
#include <vector>

namespace torvel {

enum class NavDirection { up, down, left, right };

bool isVertical(NavDirection d);
NavDirection opposite(NavDirection d);

// A rectangle that can take focus: neither side collapsed.
bool isUsableRect(const QRectF &rect);

// The standard directional choice from `from` among `candidates` (window
// rectangles; the current item is not among them): the nearest whose centre
// lies beyond `from`'s edge in that direction, preferring those that overlap
// `from`'s band across the direction; among the others the one closest
// across the direction. None when nothing lies that way. `passed` are the
// controls that cannot take the focus now (disabled): the arrow passes over
// them to what lies beyond in the band, and when one of them lies in the
// band that way the line goes on through it, so nothing out of the band is
// chosen (the focus stays rather than leaving the line).
std::optional<size_t> directionalChoice(const QRectF &from, NavDirection direction,
                                        const std::vector<QRectF> &candidates, const std::vector<QRectF> &passed = {});

// The first candidate in reading order: top first, then the start edge
// (left, or right in right-to-left text).
std::optional<size_t> firstInReadingOrder(const std::vector<QRectF> &candidates, bool rightToLeft);

// The candidate nearest to `lost` (where an item that went out of sight
// stood): the smallest gap between the rectangles (none when they overlap),
// then the nearest centres; on a tie the earlier one. None when no candidate
// is usable.
std::optional<size_t> nearestToRect(const QRectF &lost, const std::vector<QRectF> &candidates);

// A scrollable area the rows policy knows of: its viewport in window
// coordinates, its current scroll offset and whether it scrolls vertically.
struct NavScroller {
    QRectF viewport;
    qreal offset = 0;
    bool vertical = true;
};

struct RowsCandidate {
    QRectF rect;
    // The scrollables that hold the candidate, nearest first (indexes into
    // the scroller list).
    std::vector<size_t> scrollers;
};

struct RowsChoice {
    enum Kind {
        moved,    // focus `index`
        stay,     // no row that way: focus stays, nothing else is tried
        standard, // the current item is in no row: use the standard choice
    } kind = standard;
    size_t index = 0;
};

// Up and Down by rows (`down` false is Up). What lies above the main
// vertical scrollable comes first, then its content in content order
// (scrolled out of view or not), then what lies beside or below it; rows are
// built from the first candidate of each; the target row's candidate is the
// one whose start edge (left, or right in right-to-left text) is nearest to
// the current one's, the earlier one on a tie.
RowsChoice rowsChoice(const std::vector<RowsCandidate> &candidates, const std::vector<NavScroller> &scrollers,
                      size_t current, bool down, bool rightToLeft);

// The moves made in one scope along one line, so that the opposite key
// returns to where focus came from.
template <typename Node>
class TraversalHistory {
public:
    // The node to return to when `direction` reverses the last move; a
    // perpendicular move forgets the history.
    std::optional<Node> takeReversal(NavDirection direction)
    {
        if (entries_.empty() || entries_.front().first == direction)
            return std::nullopt;
        if (isVertical(entries_.front().first) != isVertical(direction)) {
            entries_.clear();
            return std::nullopt;
        }
        Node node = entries_.back().second;
        entries_.pop_back();
        return node;
    }
    void record(NavDirection direction, Node from) { entries_.emplace_back(direction, from); }
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<std::pair<NavDirection, Node>> entries_;
};

// The scroll offset that brings an item into view: `itemStart` and
// `itemSize` in content coordinates, the viewport of `viewSize` at
// `offset`. At the end: an item past the end is aligned with the end; at the
// start: an item before the start is aligned with the start; either way an
// item out of view on the other side is brought in on that side. The result
// is not clamped.
qreal revealOffset(qreal itemStart, qreal itemSize, qreal viewSize, qreal offset, bool keepAtEnd);

// An arrow from item `index` of a lazily built view of `count` items (a
// list along one axis, or a grid of `columns` columns filled row by row):
// `outside` when the view has nothing to say that way (another axis, or
// past its start or its bottom: the enclosing controls choose), `to` the
// item it reaches (which the view builds before the choice is made),
// `rowEnd` past the end of a row in the writing direction (the focus stays
// there). Right and Left follow the writing direction.
struct ViewStep {
    enum Kind { outside, to, rowEnd } kind = outside;
    int index = -1;
    bool operator==(const ViewStep &) const = default;
};
enum class ViewShape { horizontalList, verticalList, grid };
ViewStep viewStep(ViewShape shape, int columns, int index, int count, NavDirection direction, bool rightToLeft);

// How far a scrollable moves on an arrow that found nothing to focus that
// way, so that what it holds beyond its viewport comes into view: by what
// lies beyond (`beyond`, along the axis), at most as far as keeps the
// focused item (from `itemStart` to `itemEnd` in viewport coordinates, of a
// viewport `viewSize` long) wholly in view with `margin`. Towards the
// content's end with `towardsEnd` (the item moves towards the start), else
// towards its start. Zero when it cannot move.
qreal scrollOnStep(qreal itemStart, qreal itemEnd, qreal viewSize, qreal beyond, bool towardsEnd, qreal margin);

// Room kept on each side of a revealed item of `itemSize` (along the axis
// that scrolls) so that its focus ring, 3 px outside an edge that grows by
// 4 % about the centre, is not clipped: 8 px, more for items over 200 px.
qreal focusRingRoom(qreal itemSize);

} // namespace torvel
