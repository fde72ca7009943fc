#pragma once
// The sizes of tiles in rows and grids that several screens share: how many
// columns fit, how wide a tile is for a number of tiles (a row may show three
// and a half), how many tiles a home row shows, and the heights of the
// continue-watching tiles and the search strips from the text styles.
// Every rule reckons 24 at each side and 16 between tiles. A width that is
// not a positive finite number gives the rule's fallback.

#include "frame/device_profile.h"

#include <QtGlobal>

#include <optional>

namespace torvel {

// True for a positive finite number: a width, count or scale a rule can use.
bool positiveFinite(qreal value);

// A text style as these rules see it: its font size and line-height factor,
// each possibly unset (14 and 1.4 then).
struct LineStyle {
    std::optional<qreal> fontSize;
    std::optional<qreal> lineHeight;
};

inline constexpr qreal kTileFallbackWidth = 120;
inline constexpr qreal kDefaultFontSize = 14;
inline constexpr qreal kDefaultLineHeight = 1.4;
// A See-all tile lies in a row below this height, in a column from it.
inline constexpr qreal kSeeAllColumnMinHeight = 96;

// The height of one line of `style` with its size scaled by `textScale` (a
// scale that is not a positive finite number counts 1).
qreal scaledLineHeight(const LineStyle &style, qreal textScale);

// (W − 48 − (n − 1) × 16) / n; 120 when W or n is not a positive finite
// number or the result is not positive. n may be fractional.
qreal tileWidthForColumns(qreal width, qreal count);

// ⌊(W − 32) / (T + 16)⌋ kept within 1..maxColumns; 1 when W is not a
// positive finite number.
int gridColumnsFor(int maxColumns, qreal width, qreal targetTileWidth);

// The tiles a row of base tile width `base` shows across W: the fixed phone
// or television count, and on a desktop ⌊(W − 32) / (base + 16)⌋ + 0.2, never
// below the phone count (the phone count when W is not a positive finite
// number).
qreal visibleTileCount(FormFactor formFactor, qreal width, qreal base, qreal phoneCount, qreal tvCount);

// A continue-watching tile w wide: the 16:9 artwork, 24 of spacing, a title
// line and a caption line.
qreal continueRowHeight(const LineStyle &caption, qreal textScale, const LineStyle &title, qreal tileWidth);
// A search strip of channel tiles: a title and a caption line and 32, at
// least 72.
qreal searchStripBaseHeight(const LineStyle &caption, qreal textScale, const LineStyle &title);
// A search strip of posters w wide: the 2:3 artwork, two title lines, 22, a
// caption line and 4.
qreal searchPosterStripHeight(const LineStyle &caption, qreal textScale, const LineStyle &title, qreal tileWidth);

// A row's See-all tile (home and search) lays its circle and label in a row
// below 96 high (and for a height that is not a number), in a column
// otherwise.
bool seeAllTileInRow(qreal tileHeight);

} // namespace torvel
