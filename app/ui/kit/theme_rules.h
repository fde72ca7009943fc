#pragma once
// The values and rules every screen draws with, as plain functions: brand
// colours, the light colour scheme, gradients, tones, hint modes, the
// reduce-motion rule and the enlarged text of television. The QML singleton
// Theme (theme.h) exposes them.

#include "frame/device_profile.h"
#include "frame/enum_table.h"

#include <QColor>
#include <QPointF>

#include <optional>
#include <vector>

namespace torvel {

namespace brand {
inline const QColor coral{0xFF, 0x5A, 0x5F};
inline const QColor pink{0xFF, 0x4F, 0x8B};
inline const QColor violet{0x8B, 0x5C, 0xFF};
inline const QColor blue{0x3D, 0x6B, 0xFF};
inline const QColor ink{0x1E, 0x16, 0x30};
inline const QColor cream{0xFF, 0xF6, 0xEC};
inline const QColor green{0x19, 0xC7, 0x9A};
inline const QColor accent{0x8C, 0xFF, 0xC1};
inline const QColor amber{0xFF, 0xB5, 0x47};
} // namespace brand

// The roles of the application's one light colour scheme.
struct ColorScheme {
    QColor surface;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainerHigh;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor secondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor outline;
    QColor outlineVariant;
    QColor error;
    QColor inverseSurface;
};

const ColorScheme &lightScheme();

// `color` at `alpha` laid over the opaque `base`: the blended opaque colour.
QColor over(const QColor &base, const QColor &color, qreal alpha);
// Each channel `t` of the way from `from` to `to`.
QColor lerp(const QColor &from, const QColor &to, qreal t);
// `color` with its alpha set to `alpha` (0..1).
QColor withAlpha(const QColor &color, qreal alpha);
// The contrast ratio of two opaque colours (1 to 21).
qreal contrastRatio(const QColor &a, const QColor &b);

// A linear gradient: stops along the line from `start` to `end`, both in
// fractions of the filled box (0,0 top-left, 1,1 bottom-right); clamped.
struct GradientStopValue {
    qreal position = 0;
    QColor color;
    bool operator==(const GradientStopValue &) const = default;
};
struct GradientValue {
    std::vector<GradientStopValue> stops;
    QPointF start;
    QPointF end;
    bool operator==(const GradientValue &) const = default;
};

GradientValue brandGradient();
// Coral to pink from the left edge to the right edge (from the start edge to
// the end edge once mirrored for right-to-left text).
GradientValue brandStripGradient();
GradientValue tintedSurfaceGradient(const ColorScheme &scheme, const QColor &first, const QColor &second);
GradientValue brandTintGradient(const ColorScheme &scheme);
GradientValue alertTintGradient(const ColorScheme &scheme);

// The visual tone of a status element, in the order its colours are chosen.
enum class Tone { brand, success, info, accent, danger, badge, neutral };
TORVEL_ENUM_TABLE(Tone, {brand, u"brand"}, {success, u"success"}, {info, u"info"}, {accent, u"accent"},
                  {danger, u"danger"}, {badge, u"badge"}, {neutral, u"neutral"});

QColor toneColor(Tone tone, const ColorScheme &scheme);
// The text and icon colour on a tinted background.
QColor toneInk(Tone tone, const ColorScheme &scheme);
// The tinted background.
QColor toneFill(Tone tone, const ColorScheme &scheme);

// Which input the user operates a screen with.
enum class HintMode { remote, touch, mouse };
TORVEL_ENUM_TABLE(HintMode, {remote, u"remote"}, {touch, u"touch"}, {mouse, u"mouse"});

// `touch` becomes `mouse` on a desktop; an unknown form factor keeps the
// mode. While the user works with keys (the window's last input was a key)
// `mouse` reads as `remote`: the hint names OK and its hold.
HintMode effectiveHintMode(HintMode mode, std::optional<FormFactor> formFactor, bool keysLead = false);

// True when the reduce-motion setting says so, else when the platform asks
// to disable animations; false when neither is known.
bool reduceMotionOf(std::optional<bool> setting, std::optional<bool> platformDisablesAnimations);

// How a focusable surface shows focus and hover: a 3 px ring of the brand
// blue outside its edge and 104 % when focused, a 2 px ring at 45 % and
// 102 % when hovered (focus wins), over 120 ms; no scaling under reduce
// motion. A control without its action is drawn at 38 %.
struct FocusFeedback {
    qreal scale = 1;
    qreal ringWidth = 0;
    qreal ringOpacity = 0;
    bool operator==(const FocusFeedback &) const = default;
};
inline constexpr int kFocusMotionMs = 120;
inline constexpr qreal kDisabledOpacity = 0.38;
FocusFeedback focusFeedback(bool focused, bool hovered, bool reduceMotion);

// The inside margin at a list's sides: 8, or more where a focused row of
// the list's width less that margin, grown by `focusScale` about its centre
// with its ring `ringWidth` outside its edge, would otherwise reach past
// them (and be clipped there).
double focusedRowPadding(double listWidth, double focusScale, double ringWidth);

// A text scaler: a linear factor, or the enlarged text of television (the
// inner linear factor times 1.25).
class TextScaler {
public:
    static constexpr qreal kLarge = 1.25;

    static TextScaler linear(qreal factor) { return TextScaler(factor, false); }
    // Wraps `inner` in the enlarged-text scaler; one that already is one is
    // returned as it is.
    static TextScaler large(const TextScaler &inner);

    bool isLarge() const { return large_; }
    qreal factor() const { return large_ ? inner_ * kLarge : inner_; }
    qreal scale(qreal fontSize) const { return fontSize * factor(); }
    // The scaler whose factor lies in [minimum, maximum]: itself with the
    // default bounds, a linear scaler of the bound when both are equal,
    // else (when enlarged) the inner factor clamped by the bounds over 1.25.
    TextScaler clamped(qreal minimum = 0, qreal maximum = qInf()) const;
    bool operator==(const TextScaler &) const = default;

private:
    TextScaler(qreal inner, bool large) : inner_(inner), large_(large) {}
    qreal inner_ = 1;
    bool large_ = false;
};

// The scaler of the screens: the platform's factor, enlarged on television.
TextScaler screenTextScaler(FormFactor formFactor, qreal platformFactor);

} // namespace torvel
