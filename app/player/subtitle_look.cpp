/*
 * Derives every subtitle length from the size of a box: the font from its shorter side, the
 * shadows and side padding from that font, the bottom padding from the height. scaledSubtitleStyle
 * runs the same formula on the whole screen and shrinks the result, so a small preview keeps the
 * screen's proportions.
 */
#include "player/subtitle_look.h"

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

bool positive(qreal v) { return std::isfinite(v) && v > 0; }

} // namespace

qreal subtitleSizeFactor(SubSize size)
{
    switch (size) {
    case SubSize::small: return 0.045;
    case SubSize::medium: return 0.058;
    case SubSize::large: return 0.072;
    case SubSize::xlarge: return 0.088;
    }
    return 0.058;
}

SubtitleLook subtitleStyleFor(SubBackground background, SubSize size, QSizeF box)
{
    const qreal shorter = std::min(box.width(), box.height());
    // For a 1920 by 1080 box and the medium size, r is 1080, the font 1080 * 0.058 = 62.64 and the
    // bottom padding 0.08 * 1080 = 86.4.
    const qreal r = positive(shorter) ? shorter : 540;
    const qreal h = positive(box.height()) ? box.height() : r;
    SubtitleLook look;
    look.fontSize = std::max(r * subtitleSizeFactor(size), kSubtitleMinFontSize);
    switch (background) {
    case SubBackground::none:
        look.background = QColor(0, 0, 0, 0);
        look.shadows = {{0, 0.18 * look.fontSize}, {0.06 * look.fontSize, 0.08 * look.fontSize}};
        break;
    case SubBackground::translucent: look.background = QColor::fromRgbF(0, 0, 0, 0.55f); break;
    case SubBackground::solid: look.background = QColor(0, 0, 0); break;
    }
    look.padding = QMarginsF(look.fontSize, 0, look.fontSize, 0.08 * h);
    return look;
}

SubtitleLook scaledSubtitleStyle(SubBackground background, std::optional<QSizeF> screen, SubSize size, QSizeF preview)
{
    const qreal p = std::min(preview.width(), preview.height());
    const qreal s = screen ? std::min(screen->width(), screen->height()) : 0;
    // Past this test 0 < p < s holds, so the division below is by a positive number and k stays
    // under 1.
    if (!screen || !positive(p) || !std::isfinite(s) || p >= s)
        return subtitleStyleFor(background, size, preview);
    // The minimum font size applies before the shrinking, so a preview may go below it: small text
    // on a 1080 screen is 48.6, and a 270 preview shows it at 12.15.
    SubtitleLook look = subtitleStyleFor(background, size, *screen);
    const qreal k = p / s;
    look.fontSize *= k;
    for (auto &shadow : look.shadows)
        shadow = {shadow.offsetY * k, shadow.blur * k};
    look.padding *= k;
    return look;
}

std::optional<QSizeF> screenLandscapeSize(QSizeF physical, qreal devicePixelRatio)
{
    if (!positive(devicePixelRatio) || !positive(physical.width()) || !positive(physical.height()))
        return std::nullopt;
    const qreal w = physical.width() / devicePixelRatio;
    const qreal h = physical.height() / devicePixelRatio;
    return QSizeF(std::max(w, h), std::min(w, h));
}

} // namespace torvel
