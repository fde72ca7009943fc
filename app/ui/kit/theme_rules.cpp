/*
 * Plain functions that turn a colour scheme, a tone, an input state or a screen size into the
 * colours, gradients, scales and margins to draw with. Blending runs through lerp: over mixes a
 * colour into a base with it, and the tinted gradients and tone fills use over on the scheme's
 * surfaceContainerLowest. toneColor picks the base colour that toneInk darkens and toneFill thins.
 * The scheme built in lightScheme is created once and shared; the results otherwise follow from
 * arguments and constants.
 */
#include "ui/kit/theme_rules.h"

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

// Undoes the sRGB curve for a channel in 0..1: a straight line near black, a power curve above it.
// A channel of 0.5 gives about 0.214.
qreal channelLuminance(qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

qreal relativeLuminance(const QColor &c)
{
    return 0.2126 * channelLuminance(c.redF()) + 0.7152 * channelLuminance(c.greenF()) +
           0.0722 * channelLuminance(c.blueF());
}

// Rounds first and clamps last, so a t outside 0..1 extrapolates but still gives a valid channel:
// 200 to 250 at t = 2 makes 300, kept at 255.
int mixChannel(int from, int to, qreal t) { return std::clamp(int(std::lround(from + (to - from) * t)), 0, 255); }

} // namespace

const ColorScheme &lightScheme()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const ColorScheme scheme{
        .surface = QColor(0xFF, 0xF8, 0xF6),
        .surfaceContainerLowest = QColor(0xFF, 0xFF, 0xFF),
        .surfaceContainerLow = QColor(0xFB, 0xF1, 0xEF),
        .surfaceContainerHigh = QColor(0xF0, 0xE4, 0xE3),
        .onSurface = brand::ink,
        .onSurfaceVariant = QColor(0x58, 0x4E, 0x63),
        .primary = brand::coral,
        .onPrimary = QColor(0xFF, 0xFF, 0xFF),
        .primaryContainer = QColor(0xFF, 0xDA, 0xD8),
        .secondary = brand::violet,
        .secondaryContainer = QColor(0xEA, 0xDD, 0xFF),
        .onSecondaryContainer = QColor(0x25, 0x00, 0x5A),
        .outline = QColor(0x7C, 0x72, 0x86),
        .outlineVariant = QColor(0xD8, 0xCD, 0xD6),
        .error = QColor(0xBA, 0x1A, 0x1A),
        .inverseSurface = QColor(0x33, 0x2B, 0x40),
    };
    return scheme;
}

// The alpha argument alone sets the mix. The colour's own alpha is interpolated like any channel,
// so the result is sure to be opaque only when both colours are.
QColor over(const QColor &base, const QColor &color, qreal alpha) { return lerp(base, color, alpha); }

QColor lerp(const QColor &from, const QColor &to, qreal t)
{
    return QColor(mixChannel(from.red(), to.red(), t), mixChannel(from.green(), to.green(), t),
                  mixChannel(from.blue(), to.blue(), t), mixChannel(from.alpha(), to.alpha(), t));
}

QColor withAlpha(const QColor &color, qreal alpha)
{
    QColor c = color;
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

qreal contrastRatio(const QColor &a, const QColor &b)
{
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    // Larger over smaller makes the order of arguments irrelevant, and 0.05 keeps the divisor
    // above zero for black: white on black gives 1.05 / 0.05 = 21. Alpha plays no part.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

GradientValue brandGradient() { return {{{0, brand::coral}, {0.5, brand::pink}, {1, brand::violet}}, {0, 0}, {1, 1}}; }

GradientValue brandStripGradient() { return {{{0, brand::coral}, {1, brand::pink}}, {0, 0}, {1, 0}}; }

GradientValue tintedSurfaceGradient(const ColorScheme &scheme, const QColor &first, const QColor &second)
{
    const QColor &base = scheme.surfaceContainerLowest;
    // The tint deepens from 16 % to 26 % along the diagonal. On a white base, a first colour with
    // red 139 gives 255 − 116 × 0.16 = 236.
    return {{{0, over(base, first, 0.16)}, {1, over(base, second, 0.26)}}, {0, 0}, {1, 1}};
}

GradientValue brandTintGradient(const ColorScheme &scheme)
{
    return tintedSurfaceGradient(scheme, brand::violet, brand::blue);
}

GradientValue alertTintGradient(const ColorScheme &scheme)
{
    return tintedSurfaceGradient(scheme, brand::coral, brand::pink);
}

QColor toneColor(Tone tone, const ColorScheme &scheme)
{
    // With no default label a compiler can warn when a new Tone lacks a case. Neutral leaves the
    // switch for the scheme's muted text colour.
    switch (tone) {
    case Tone::brand: return brand::coral;
    case Tone::success: return brand::green;
    case Tone::info: return brand::blue;
    case Tone::accent: return brand::violet;
    case Tone::danger: return scheme.error;
    case Tone::badge: return brand::amber;
    case Tone::neutral: break;
    }
    return scheme.onSurfaceVariant;
}

QColor toneInk(Tone tone, const ColorScheme &scheme)
{
    // Coloured tones move 35 % towards ink to read on their pale fill: a red channel of 186
    // becomes 186 − 156 × 0.35 = 131. Neutral is left as it is.
    return lerp(toneColor(tone, scheme), brand::ink, tone == Tone::neutral ? 0.0 : 0.35);
}

QColor toneFill(Tone tone, const ColorScheme &scheme)
{
    return over(scheme.surfaceContainerLowest, toneColor(tone, scheme), 0.12);
}

HintMode effectiveHintMode(HintMode mode, std::optional<FormFactor> formFactor, bool keysLead)
{
    // The desktop step must come first: touch on a desktop with keys leading turns into mouse and
    // then remote, while touch on a phone stays touch.
    const HintMode shown = mode == HintMode::touch && formFactor == FormFactor::desktop ? HintMode::mouse : mode;
    return shown == HintMode::mouse && keysLead ? HintMode::remote : shown;
}

bool reduceMotionOf(std::optional<bool> setting, std::optional<bool> platformDisablesAnimations)
{
    return setting.value_or(false) || platformDisablesAnimations.value_or(false);
}

FocusFeedback focusFeedback(bool focused, bool hovered, bool reduceMotion)
{
    FocusFeedback f;
    if (focused)
        f = {1.04, 3, 1};
    else if (hovered)
        f = {1.02, 2, 0.45};
    // Only the growth is dropped; the ring stays, so focus remains visible.
    if (reduceMotion)
        f.scale = 1;
    return f;
}

double focusedRowPadding(double listWidth, double focusScale, double ringWidth)
{
    constexpr double least = 8;
    if (!std::isfinite(listWidth) || !std::isfinite(focusScale) || !std::isfinite(ringWidth) || focusScale <= 0)
        return least;
    // A row of W − 2p grown by s about its centre, ring r included, spans
    // s (W / 2 − p + r) either side of it; that stays within W / 2 for
    // p ≥ ((s − 1) W / 2 + s r) / s.
    const double s = std::max(1.0, focusScale);
    // With W = 400, s = 1.04 and r = 3 this is (8 + 3.12) / 1.04 = 10.7, rounded up to 11.
    const double need = ((s - 1) * std::max(0.0, listWidth) / 2 + s * std::max(0.0, ringWidth)) / s;
    return std::max(least, std::ceil(need));
}

TextScaler TextScaler::large(const TextScaler &inner) { return inner.large_ ? inner : TextScaler(inner.inner_, true); }

TextScaler TextScaler::clamped(qreal minimum, qreal maximum) const
{
    if (minimum == 0 && std::isinf(maximum))
        return *this;
    if (minimum == maximum)
        return linear(minimum);
    if (!large_)
        return linear(std::clamp(inner_, minimum, maximum));
    // Bounds apply to the final factor, so they are divided by 1.25 before limiting the inner one:
    // inner 1.5 with maximum 1.5 becomes 1.2, and factor() gives 1.5. The minimum must not exceed
    // the maximum, as std::clamp requires.
    return TextScaler(std::clamp(inner_, minimum / kLarge, maximum / kLarge), true);
}

TextScaler screenTextScaler(FormFactor formFactor, qreal platformFactor)
{
    const TextScaler platform = TextScaler::linear(platformFactor);
    return formFactor == FormFactor::tv ? TextScaler::large(platform) : platform;
}

} // namespace torvel
