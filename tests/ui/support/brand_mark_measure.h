#pragma once
// Measures the brand glyph in an image of a mark on the brand gradient.

#include "ui/kit/theme_rules.h"

#include <QImage>

#include <algorithm>

namespace torvel::test {

// The height in pixels of the cream ring in the middle column, with the
// partial coverage of its first and last rows.
inline qreal brandRingHeight(const QImage &mark)
{
    const int x = mark.width() / 2;
    // The most green of the gradient's stops (violet).
    const qreal background = brand::violet.green();
    const auto cover = [&](int y) {
        return std::clamp((qGreen(mark.pixel(x, y)) - background) / (brand::cream.green() - background), 0.0, 1.0);
    };
    int top = 0;
    while (top < mark.height() && cover(top) == 0)
        ++top;
    int bottom = mark.height() - 1;
    while (bottom > top && cover(bottom) == 0)
        --bottom;
    return (bottom - top - 1) + cover(top) + cover(bottom);
}

// The width in pixels of the glyph's 66 design units, from the ring's outer
// diameter of 46 units.
inline qreal brandGlyphSpan(const QImage &mark) { return brandRingHeight(mark) * 66 / 46; }

} // namespace torvel::test
