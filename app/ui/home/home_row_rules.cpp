/*
 * Turns a row's measurements into page steps, scroll targets and button states, as pure functions
 * with no shared state. homePageStep gives a tile count of the kind homePageTarget takes as its
 * step. homeRowPosition and homeRowContentX convert between a view's contentX and a distance from
 * the row's start, so the paging arithmetic needs no right-to-left case.
 */
#include "ui/home/home_row_rules.h"

#include "ui/kit/tile_rules.h"

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

qreal clampedTo(qreal v, qreal maximum) { return std::clamp(v, qreal(0), maximum); }

// An unknown, infinite, NaN or negative maximum becomes 0, which keeps the bounds of std::clamp in
// order.
qreal usableMaximum(std::optional<qreal> maximum)
{
    return maximum && std::isfinite(*maximum) && *maximum > 0 ? *maximum : 0;
}

} // namespace

int homePageStep(qreal rowWidth, qreal extent)
{
    if (!positiveFinite(rowWidth) || !positiveFinite(extent))
        return 1;
    // n tiles take n extents less one gap, so a gap is added back: width 1000 and extent 192 give
    // floor(968 / 192) = 5. The limit applies before the cast, because casting an oversized value
    // to int is undefined.
    const qreal tiles = std::floor((rowWidth - 2 * kHomeRowEndPadding + kHomeRowTileGap) / extent);
    return int(std::clamp(tiles, qreal(1), qreal(kHomePageStepLimit)));
}

qreal homePageTarget(std::optional<qreal> offset, std::optional<qreal> maximum, qreal extent, int direction, int step)
{
    if (!offset || !std::isfinite(*offset))
        return 0;
    const qreal max = usableMaximum(maximum);
    if (!positiveFinite(extent))
        return clampedTo(*offset, max);
    // std::round rounds halves away from zero.
    const qreal nearest = std::round(*offset / extent);
    // Offset 500, extent 192 and step 5 towards the end: 500 / 192 rounds to 3, so the target is 8
    // * 192 = 1536, or the maximum if that is less.
    return clampedTo((nearest + qreal(direction) * qreal(step)) * extent, max);
}

HomePageButtons homePageButtons(qreal rowWidth, std::optional<qreal> offset, std::optional<qreal> maximum)
{
    HomePageButtons buttons;
    // An infinite width shows the buttons; NaN fails the comparison and hides them.
    buttons.shown = std::isfinite(rowWidth) ? rowWidth >= kHomePageButtonsMinWidth : rowWidth > 0;
    if (!buttons.shown || !offset || !maximum || !std::isfinite(*offset) || !std::isfinite(*maximum))
        return buttons;
    buttons.previous = *offset > 0.5;
    buttons.next = *offset < *maximum - 0.5;
    return buttons;
}

qreal homeSeeAllMaxWidth(qreal rowWidth)
{
    if (std::isnan(rowWidth) || rowWidth <= 0)
        return 0;
    return std::min(0.45 * rowWidth, qreal(240));
}

std::optional<qreal> keepVisibleAtEndOffset(qreal end, qreal viewport, qreal offset, qreal minimum, qreal maximum)
{
    if (!std::isfinite(end) || !std::isfinite(viewport) || !std::isfinite(offset) || viewport <= 0)
        return std::nullopt;
    if (end <= offset + viewport)
        return std::nullopt;
    // End 900, viewport 600 and offset 100 give 300. The inner max keeps the clamp's bounds
    // ordered when the maximum is below the minimum.
    const qreal target = std::clamp(end - viewport, minimum, std::max(minimum, maximum));
    if (target == offset)
        return std::nullopt;
    return target;
}

HomeRowPosition homeRowPosition(qreal contentX, qreal minimumX, qreal maximumX, bool mirrored)
{
    const qreal maximum = std::max(qreal(0), maximumX - minimumX);
    // Mirrored, with contentX from -500 to 0, a contentX of -200 is 200 from the start.
    const qreal offset = mirrored ? maximumX - contentX : contentX - minimumX;
    // A row whose tiles all fit may sit anywhere in a mirrored view: it is
    // at its start.
    return {std::clamp(offset, qreal(0), maximum), maximum};
}

qreal homeRowContentX(qreal offset, qreal minimumX, qreal maximumX, bool mirrored)
{
    return mirrored ? maximumX - offset : minimumX + offset;
}

} // namespace torvel
