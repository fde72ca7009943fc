#pragma once
// The look of text subtitles for a box: one formula for the player's
// subtitle view and the settings' preview.

#include "frame/settings/setting_descriptors.h"

#include <QColor>
#include <QMarginsF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace torvel {

struct SubtitleShadow {
    qreal offsetY = 0;
    qreal blur = 0;
    bool operator==(const SubtitleShadow &) const = default;
};

struct SubtitleLook {
    qreal fontSize = 14;
    QColor background;                   // behind the glyphs
    std::vector<SubtitleShadow> shadows; // black
    QMarginsF padding;                   // left, top, right, bottom
    bool operator==(const SubtitleLook &) const = default;
};

inline constexpr qreal kSubtitleMinFontSize = 14;
inline constexpr int kSubtitleFontWeight = 600;
inline constexpr qreal kSubtitleLineHeight = 1.35;

qreal subtitleSizeFactor(SubSize size);

// The look for subtitles drawn over a box of that size; an unknown or empty
// box counts as 540 high.
SubtitleLook subtitleStyleFor(SubBackground background, SubSize size, QSizeF box);

// The look for a preview box: the screen's look shrunk in proportion when the
// preview is smaller than the screen, else the preview's own.
SubtitleLook scaledSubtitleStyle(SubBackground background, std::optional<QSizeF> screen, SubSize size, QSizeF preview);

// The app view's logical size (`physical` over `devicePixelRatio`) as
// (longest side, shortest side); none when the ratio is not positive or a
// side is not a positive finite number.
std::optional<QSizeF> screenLandscapeSize(QSizeF physical, qreal devicePixelRatio);

} // namespace torvel
