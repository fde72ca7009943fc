#pragma once
// The arithmetic of the home page's rows, free of any view: how far the page
// buttons of the pointer layout move the row and when they are enabled, how
// wide "See all" may grow, which form the See-all tile takes, where the page
// scrolls when the focus enters a row on a television, and how a horizontal
// view's offsets read in the row's own direction (from its start, the right
// edge in right-to-left text).

#include <QtGlobal>

#include <optional>

namespace torvel {

// Every row keeps 24 at each end and 16 between tiles.
inline constexpr qreal kHomeRowEndPadding = 24;
inline constexpr qreal kHomeRowTileGap = 16;
// Page buttons from this row width on.
inline constexpr qreal kHomePageButtonsMinWidth = 720;
inline constexpr int kHomePageStepLimit = 1 << 30;
// The page buttons' moves and the television's reveal of a row.
inline constexpr int kHomePageScrollMs = 200;
inline constexpr int kHomeRowRevealMs = 120;

// The tiles one page button moves: ⌊(W − 48 + 16) / extent⌋ within
// 1..2^30; 1 when W or the extent is not a positive finite number.
int homePageStep(qreal rowWidth, qreal extent);

// Where a page button moves the row (-1 towards the start, +1 towards the
// end) from `offset`: the nearest whole tile (halves away from zero) plus
// the direction's steps, times the extent, within 0..maximum (a negative or
// unknown maximum counts 0). An unknown offset gives 0; an extent that is
// not a positive finite number gives the offset within 0..maximum.
qreal homePageTarget(std::optional<qreal> offset, std::optional<qreal> maximum, qreal extent, int direction, int step);

// Which page buttons are there and enabled: shown from 720 wide; enabled
// only with an attached position, Previous above 0.5, Next below the
// maximum minus 0.5.
struct HomePageButtons {
    bool shown = false;
    bool previous = false;
    bool next = false;
    friend bool operator==(const HomePageButtons &, const HomePageButtons &) = default;
};
HomePageButtons homePageButtons(qreal rowWidth, std::optional<qreal> offset, std::optional<qreal> maximum);

// The widest "See all" of the pointer header: min(0.45 × W, 240), 0 for a
// width that is not a positive number.
qreal homeSeeAllMaxWidth(qreal rowWidth);

// The television's reveal of an entered row: the offset that brings the
// span's end into a viewport at `offset`, within minimum..maximum, only
// when the end lies below the viewport; none otherwise.
std::optional<qreal> keepVisibleAtEndOffset(qreal end, qreal viewport, qreal offset, qreal minimum, qreal maximum);

// A horizontal view's position in the row's own direction: the distance
// from the row's start and the largest one. `contentX` runs between
// `minimumX` and `maximumX`; a mirrored row starts at `maximumX`. The
// distance is kept within 0..maximum.
struct HomeRowPosition {
    qreal offset = 0;
    qreal maximum = 0;
    friend bool operator==(const HomeRowPosition &, const HomeRowPosition &) = default;
};
HomeRowPosition homeRowPosition(qreal contentX, qreal minimumX, qreal maximumX, bool mirrored);
// The view's contentX for a distance from the row's start.
qreal homeRowContentX(qreal offset, qreal minimumX, qreal maximumX, bool mirrored);

} // namespace torvel
