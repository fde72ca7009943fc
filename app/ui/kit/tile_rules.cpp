/*
 * Arithmetic that fits tiles into a width and derives row heights from artwork ratios and text
 * lines. scaledLineHeight supplies the text part of the height rules, and positiveFinite is the
 * shared check that sends unusable inputs to a fallback. No state is kept between calls.
 */
#include "ui/kit/tile_rules.h"

#include <algorithm>
#include <cmath>

namespace torvel {

bool positiveFinite(qreal value) { return std::isfinite(value) && value > 0; }

namespace {

// A tile width that cannot be used stands for the fallback width.
qreal usableTileWidth(qreal width) { return positiveFinite(width) ? width : kTileFallbackWidth; }

} // namespace

qreal scaledLineHeight(const LineStyle &style, qreal textScale)
{
    const qreal scale = positiveFinite(textScale) ? textScale : 1.0;
    const qreal size = style.fontSize && positiveFinite(*style.fontSize) ? *style.fontSize : kDefaultFontSize;
    const qreal height = style.lineHeight && positiveFinite(*style.lineHeight) ? *style.lineHeight : kDefaultLineHeight;
    return size * scale * height;
}

qreal tileWidthForColumns(qreal width, qreal count)
{
    if (!positiveFinite(width) || !positiveFinite(count))
        return kTileFallbackWidth;
    // Takes off both side margins and the gaps between tiles: 3.5 tiles in 400 leave 400 − 48 − 40
    // = 312, so each is about 89 wide.
    const qreal tile = (width - 48 - (count - 1) * 16) / count;
    return tile > 0 ? tile : kTileFallbackWidth;
}

int gridColumnsFor(int maxColumns, qreal width, qreal targetTileWidth)
{
    const int most = std::max(1, maxColumns);
    if (!positiveFinite(width) || !std::isfinite(targetTileWidth) || targetTileWidth + 16 <= 0)
        return 1;
    // n tiles have only n − 1 gaps, so one extra gap is added to the width to divide evenly: 400
    // with a target of 100 gives 368 / 116, so 3.
    const qreal fit = std::floor((width - 48 + 16) / (targetTileWidth + 16));
    // Clamped while still floating point, so a huge quotient cannot overflow the int.
    return int(std::clamp<qreal>(fit, 1, most));
}

qreal visibleTileCount(FormFactor formFactor, qreal width, qreal base, qreal phoneCount, qreal tvCount)
{
    switch (formFactor) {
    case FormFactor::tv: return tvCount;
    case FormFactor::phone: return phoneCount;
    case FormFactor::desktop: break;
    }
    if (!positiveFinite(width) || !std::isfinite(base) || base + 16 <= 0)
        return phoneCount;
    // The 0.2 lets a slice of the next tile show: 1280 with a base of 200 gives 5.2.
    const qreal count = std::floor((width - 48 + 16) / (base + 16)) + 0.2;
    return std::max(count, phoneCount);
}

qreal continueRowHeight(const LineStyle &caption, qreal textScale, const LineStyle &title, qreal tileWidth)
{
    return usableTileWidth(tileWidth) * 9 / 16 + 24 + scaledLineHeight(title, textScale) +
           scaledLineHeight(caption, textScale);
}

qreal searchStripBaseHeight(const LineStyle &caption, qreal textScale, const LineStyle &title)
{
    return std::max<qreal>(72, scaledLineHeight(title, textScale) + scaledLineHeight(caption, textScale) + 32);
}

qreal searchPosterStripHeight(const LineStyle &caption, qreal textScale, const LineStyle &title, qreal tileWidth)
{
    return usableTileWidth(tileWidth) * 3 / 2 + 2 * scaledLineHeight(title, textScale) + 22 +
           scaledLineHeight(caption, textScale) + 4;
}

// Negated instead of written with <, because NaN fails the comparison and must give true.
bool seeAllTileInRow(qreal tileHeight) { return !(tileHeight >= kSeeAllColumnMinHeight); }

} // namespace torvel
