// The theme's rules: text scaling, motion, hint modes, a list's room for
// its focused row, tone colours, the scheme's contrast, gradients and the
// shadow images.

#include "ui/kit/brand_mark.h"
#include "ui/kit/shadow_images.h"
#include "ui/kit/theme.h"
#include "ui/kit/theme_rules.h"

#include "support/enum_table_checks.h"
#include "ui/support/brand_mark_measure.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace torvel {
namespace {

TEST(ThemeRules, TextScalerEnlargesOnTelevisionAndClampsThroughTheInnerFactor)
{
    struct Case {
        FormFactor formFactor;
        qreal platform;
        qreal minimum;
        qreal maximum;
        qreal factor;
        bool large;
    };
    // The factor is the platform's times 1.25 on television, then held within the bounds: 1.4
    // gives 1.75, or 1.5 under that maximum, and 0.8 gives 1.0, raised to 1.2. Equal bounds fix
    // the factor, and the result no longer counts as large even on television.
    const Case cases[] = {
        {FormFactor::tv, 1.0, 0, qInf(), 1.25, true},      {FormFactor::tv, 1.0, 0, 1.5, 1.25, true},
        {FormFactor::tv, 1.4, 0, qInf(), 1.75, true},      {FormFactor::tv, 1.4, 0, 1.5, 1.5, true},
        {FormFactor::tv, 0.8, 1.2, 2.0, 1.2, true},        {FormFactor::tv, 1.4, 1.1, 1.1, 1.1, false},
        {FormFactor::desktop, 1.0, 0, qInf(), 1.0, false}, {FormFactor::desktop, 1.4, 0, 1.2, 1.2, false},
        {FormFactor::phone, 2.0, 1.0, 1.0, 1.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << enumText(c.formFactor).toStdString() << " base " << c.platform << " ["
                                        << c.minimum << ", " << c.maximum << "]");
        const TextScaler scaler = screenTextScaler(c.formFactor, c.platform).clamped(c.minimum, c.maximum);
        EXPECT_DOUBLE_EQ(scaler.factor(), c.factor);
        // Scaling is linear, so one factor serves every font size.
        EXPECT_DOUBLE_EQ(scaler.scale(14), 14 * c.factor);
        EXPECT_EQ(scaler.isLarge(), c.large);
    }
    const TextScaler tv = screenTextScaler(FormFactor::tv, 1.0);
    EXPECT_DOUBLE_EQ(tv.scale(14), 17.5);
    EXPECT_EQ(TextScaler::large(tv), tv) << "an enlarged scaler is never wrapped twice";
    // Clamping without bounds must give an equal scaler, not a new kind that merely has the same
    // factor.
    EXPECT_EQ(tv.clamped(), tv);
    EXPECT_NE(tv, TextScaler::linear(1.25)) << "equal factors of other kinds are other scalers";
}

TEST(ThemeRules, ReduceMotionAndHintModes)
{
    struct Motion {
        std::optional<bool> setting;
        std::optional<bool> platform;
        bool reduced;
    };
    // Either source alone is enough to reduce motion. A setting of false does not overrule the
    // platform's request, and an absent value counts as no request.
    const Motion motions[] = {{false, true, true},
                              {true, false, true},
                              {false, false, false},
                              {std::nullopt, std::nullopt, false},
                              {std::nullopt, true, true}};
    for (const Motion &m : motions)
        EXPECT_EQ(reduceMotionOf(m.setting, m.platform), m.reduced)
            << m.setting.value_or(-1) << " " << m.platform.value_or(-1);

    struct Hint {
        HintMode mode;
        std::optional<FormFactor> formFactor;
        bool keysLead;
        HintMode effective;
    };
    // Two steps explain the table: on the desktop touch first becomes mouse, and mouse becomes
    // remote when keys lead. That is why touch with keys on the desktop ends as remote. Phones,
    // television and an unknown form factor keep the given mode in these cases.
    const Hint hints[] = {
        {HintMode::touch, FormFactor::desktop, false, HintMode::mouse},
        {HintMode::touch, FormFactor::tv, false, HintMode::touch},
        {HintMode::touch, FormFactor::phone, false, HintMode::touch},
        {HintMode::touch, std::nullopt, false, HintMode::touch},
        {HintMode::remote, FormFactor::desktop, false, HintMode::remote},
        {HintMode::mouse, FormFactor::phone, false, HintMode::mouse},
        // Worked with keys, a mouse hint names the keys instead.
        {HintMode::mouse, FormFactor::desktop, true, HintMode::remote},
        {HintMode::touch, FormFactor::desktop, true, HintMode::remote},
        {HintMode::touch, FormFactor::phone, true, HintMode::touch},
        {HintMode::remote, FormFactor::tv, true, HintMode::remote},
    };
    for (const Hint &h : hints)
        EXPECT_EQ(effectiveHintMode(h.mode, h.formFactor, h.keysLead), h.effective)
            << enumText(h.mode).toStdString() << " on " << (h.formFactor ? enumText(*h.formFactor).toStdString() : "?")
            << (h.keysLead ? " by keys" : "");

    test::expectCompleteEnumTable(Tone::neutral, "Tone");
    test::expectCompleteEnumTable(HintMode::mouse, "HintMode");
}

TEST(ThemeRules, AListLeavesRoomForTheFocusedRowsGrowth)
{
    // The list's width, the focus scale and ring: the padding.
    struct Case {
        double width, scale, ring, padding;
    };
    // A row of width w − 2p, grown by s with a ring r on both sides, fits when s(w/2 − p + r) ≤
    // w/2. Solved for p this is (w/2 × (s − 1) + s × r) / s, rounded up, with 8 as the least. For
    // a width of 200 it gives (4 + 3.12) / 1.04 = 6.85, so 8 applies.
    const Case cases[] = {
        {284, 1.04, 3, 9},  // (5.68 + 3.12) / 1.04 = 8.46
        {200, 1.04, 3, 8},  // below the least
        {960, 1.04, 3, 22}, // (19.2 + 3.12) / 1.04 = 21.46
        {960, 1.0, 3, 8},   // reduce motion: no growth
        {std::nan(""), 1.04, 3, 8},
    };
    for (const Case &c : cases) {
        const double p = focusedRowPadding(c.width, c.scale, c.ring);
        EXPECT_DOUBLE_EQ(p, c.padding) << c.width << " at " << c.scale;
        // A width that is not a number has no geometry to check; only its fallback padding of 8
        // matters.
        if (std::isfinite(c.width)) {
            const double row = c.width - 2 * p;
            // Tests the purpose, not the formula: at width 284 the row is 266, and 1.04 × (133 +
            // 3) = 141.44 stays within 142. The tiny allowance absorbs floating-point error.
            EXPECT_LE(c.scale * (row / 2 + c.ring), c.width / 2 + 1e-9) << c.width;
        }
    }
}

TEST(ThemeRules, ToneColoursByPosition)
{
    struct Case {
        Tone tone;
        const char *color;
        const char *ink;
        const char *fill;
    };
    const Case cases[] = {
        {Tone::brand, "#ff5a5f", "#b0424f", "#ffebec"},   {Tone::success, "#19c79a", "#1b8975", "#e3f8f3"},
        {Tone::info, "#3d6bff", "#324db7", "#e8edff"},    {Tone::accent, "#8b5cff", "#6544b7", "#f1ebff"},
        {Tone::danger, "#ba1a1a", "#831922", "#f7e4e4"},  {Tone::badge, "#ffb547", "#b07d3f", "#fff6e9"},
        {Tone::neutral, "#584e63", "#584e63", "#ebeaec"},
    };
    const ColorScheme &scheme = lightScheme();
    for (const Case &c : cases) {
        SCOPED_TRACE(enumText(c.tone).toStdString());
        EXPECT_EQ(toneColor(c.tone, scheme).name(), QLatin1String(c.color));
        EXPECT_EQ(toneInk(c.tone, scheme).name(), QLatin1String(c.ink));
        EXPECT_EQ(toneFill(c.tone, scheme).name(), QLatin1String(c.fill));
        // The name of a colour leaves out its alpha, so a translucent fill would pass the check
        // above. Opacity needs its own line.
        EXPECT_EQ(toneFill(c.tone, scheme).alpha(), 255);
    }
    // These tones must follow the scheme's roles, so a changed scheme carries them along; the
    // literal colours above would not show that link.
    EXPECT_EQ(toneColor(Tone::brand, scheme), scheme.primary);
    EXPECT_EQ(toneColor(Tone::accent, scheme), scheme.secondary);
    EXPECT_EQ(toneColor(Tone::neutral, scheme), scheme.onSurfaceVariant);

    Theme theme(FormFactor::desktop, 1.0, true, nullptr);
    // The theme takes a tone as a plain integer, so it can be handed a position outside the enum
    // and has to answer with something usable.
    EXPECT_EQ(theme.toneInk(99), toneInk(Tone::neutral, scheme)) << "an unknown position reads as neutral";
    EXPECT_EQ(theme.effectiveHintMode(int(HintMode::touch)), int(HintMode::mouse));
}

TEST(ThemeRules, TextOnEverySurfaceReadsAtFourAndAHalfToOne)
{
    const ColorScheme &s = lightScheme();
    // Both text colours are checked against each of these, so a new surface that carries text
    // belongs in this list too.
    const std::pair<const char *, QColor> surfaces[] = {{"surface", s.surface},
                                                        {"lowest", s.surfaceContainerLowest},
                                                        {"low", s.surfaceContainerLow},
                                                        {"high", s.surfaceContainerHigh}};
    for (const auto &[name, surface] : surfaces) {
        EXPECT_GE(contrastRatio(s.onSurface, surface), 4.5) << name;
        EXPECT_GE(contrastRatio(s.onSurfaceVariant, surface), 4.5) << name;
    }
    // Anchors the formula at its known extreme: (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
}

TEST(ThemeRules, GradientsBlendOverTheLowestSurface)
{
    const ColorScheme &s = lightScheme();
    const GradientValue alert = alertTintGradient(s);
    ASSERT_EQ(alert.stops.size(), 2u);
    // The expected stop is the brand colour mixed into the surface at the given strength. The
    // mixing happens when the gradient is made, so the stops are opaque and look the same over
    // whatever lies behind.
    EXPECT_EQ(alert.stops[0].color, over(s.surfaceContainerLowest, brand::coral, 0.16));
    EXPECT_EQ(alert.stops[1].color, over(s.surfaceContainerLowest, brand::pink, 0.26));
    EXPECT_EQ(alert.stops[1].color.alpha(), 255);
    EXPECT_EQ(brandTintGradient(s).stops[0].color, over(s.surfaceContainerLowest, brand::violet, 0.16));
    EXPECT_EQ(alert.start, QPointF(0, 0));
    EXPECT_EQ(alert.end, QPointF(1, 1));

    // The strip's y stays 0, so it runs along x only, unlike the tints, which run from corner to
    // corner.
    EXPECT_EQ(brandStripGradient().start, QPointF(0, 0));
    EXPECT_EQ(brandStripGradient().end, QPointF(1, 0));
    EXPECT_EQ(brandStripGradient().stops.front().color, brand::coral);
    EXPECT_EQ(brandGradient().stops.size(), 3u);
}

TEST(ShadowImages, NinePatchesReachByTheirBlurAndFallWithTheirOffset)
{
    const ShadowToken *card = shadowToken(QStringLiteral("cardShadow"));
    ASSERT_TRUE(card);
    EXPECT_FALSE(shadowToken(QStringLiteral("noShadow")));
    // 3 × 14.36 = 43.08, rounded up to 44, and 8 for the offset make 52. The same padding goes on
    // all four sides.
    const int pad = shadowPadding(*card);
    EXPECT_EQ(pad, 52) << "blur 24 as sigma 14.36, three sigmas rounded up, and the offset of 8";
    const QImage image = makeShadowImage(*card, 16);
    // The shape is 36 pixels wide at this radius, so the image measures 36 + 2 × 52 = 140. Its
    // middle, 70, is also pad + 18, the centre of the shape.
    ASSERT_EQ(image.size(), QSize(36 + 2 * pad, 36 + 2 * pad));
    const int mid = image.width() / 2;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the far corner is clear";
    EXPECT_GT(qAlpha(image.pixel(mid, pad + 18)), 0) << "under the shape";
    // Compares rows 114 and 26, which lie equally far outside the shape's lower and upper edges,
    // so only the offset can make them differ.
    EXPECT_GT(qAlpha(image.pixel(mid, image.height() - pad / 2)), qAlpha(image.pixel(mid, pad / 2)))
        << "an offset of (0, 8) casts more below than above";
    // The limit is 255 × 0.11, rounded to 28. The plain sum of 10 % would be 25.5, so a little is
    // left for rounding.
    EXPECT_LE(qAlpha(image.pixel(mid, pad + 18)), int(std::lround(255 * 0.11)))
        << "two layers of 6 % and 4 % never exceed their sum";

    const ShadowToken *hairline = shadowToken(QStringLiteral("hairlineBorder"));
    ASSERT_TRUE(hairline);
    const QImage line = makeShadowImage(*hairline, 8);
    // An unblurred token without offset needs no padding, so row 0 of the image is already the
    // shape's edge.
    EXPECT_EQ(shadowPadding(*hairline), 0);
    EXPECT_GT(qAlpha(line.pixel(line.width() / 2, 0)), 0) << "a 1-pixel edge";
    EXPECT_EQ(qAlpha(line.pixel(line.width() / 2, line.height() / 2)), 0) << "nothing inside";

    // The address carries the token's name and the radius, so each pair names an image of its own.
    EXPECT_EQ(shadowImageUrl(QStringLiteral("brandShadow"), 16).toString(),
              QStringLiteral("image://torvelshadow/brandShadow/16"));
}

// Whether every pixel of `full` outside `kept` is fully transparent.
bool shadowRimIsClear(const QImage &full, const QRect &kept)
{
    // Looks at each pixel, since a single faint one outside the kept part would show as a hard cut
    // in the shadow.
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            if (!kept.contains(x, y) && qAlpha(full.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

TEST(ShadowImages, ServedImagesLoseOnlyTheirClearRimAndKeepTheShape)
{
    struct Case {
        const char *token;
        int radius;
    };
    for (const Case &c : {Case{"cardShadow", 12}, Case{"cardShadow", 16}, Case{"focusGlowShadow", 12},
                          Case{"brandShadow", 24}, Case{"overlayAccentGlow", 8}, Case{"hairlineBorder", 8}}) {
        SCOPED_TRACE(c.token);
        const ShadowToken *token = shadowToken(QString::fromLatin1(c.token));
        ASSERT_TRUE(token);
        const int pad = shadowPadding(*token);
        const QImage full = makeShadowImage(*token, c.radius);
        const TrimmedShadow trimmed = trimmedShadow(QString::fromLatin1(c.token), c.radius);
        const ShadowReach r = trimmed.reach;
        // A reach is how far the visible shadow goes beyond the shape on one side. Between 0 and
        // the padding, the rectangle below stays inside the full image and never cuts into the
        // shape.
        for (int side : {r.left, r.top, r.right, r.bottom}) {
            EXPECT_GE(side, 0);
            EXPECT_LE(side, pad);
        }
        // Rebuilds the cut from the reach. With a full width of 140 and a padding of 52, a reach
        // of 30 left and right would start at 22 and be 36 + 60 = 96 wide.
        const QRect kept(pad - r.left, pad - r.top, full.width() - 2 * pad + r.left + r.right,
                         full.height() - 2 * pad + r.top + r.bottom);
        // Stops here on a wrong size, since comparing the pixels would then say nothing useful.
        ASSERT_EQ(trimmed.image.size(), kept.size());
        EXPECT_EQ(trimmed.image, full.copy(kept)) << "the pixels kept are the image's own";
        EXPECT_TRUE(shadowRimIsClear(full, kept)) << "only fully clear pixels are cut";
    }

    // The card shadow fades out well before its blur's three sigmas, and its
    // offset of (0, 8) still casts further below than above.
    const ShadowReach card = trimmedShadow(QStringLiteral("cardShadow"), 12).reach;
    EXPECT_LT(card.left, shadowPadding(*shadowToken(QStringLiteral("cardShadow"))));
    // The offset is purely vertical, so the two sides must reach equally far.
    EXPECT_EQ(card.left, card.right);
    EXPECT_GT(card.bottom, card.top);
    // With a padding of 0 there is no rim to cut, so the reach is zero on each side.
    EXPECT_EQ(trimmedShadow(QStringLiteral("hairlineBorder"), 8).reach, ShadowReach{});
    // An unknown token gives a null image, and so does a known token with the out-of-range radius
    // of 300 on the next line.
    EXPECT_TRUE(trimmedShadow(QStringLiteral("noShadow"), 12).image.isNull());
    EXPECT_TRUE(trimmedShadow(QStringLiteral("cardShadow"), 300).image.isNull());

    // A clear image keeps its shape's square.
    QImage clear(40, 40, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    // The second argument is the padding: 40 − 2 × 10 leaves the shape's 20 pixels. Trimming by
    // visible pixels alone would leave nothing here.
    const TrimmedShadow none = trimShadowImage(clear, 10);
    EXPECT_EQ(none.image.size(), QSize(20, 20));
    EXPECT_EQ(none.reach, ShadowReach{});
}

TEST(BrandMark, GlyphTakesEightyTwoPercentAndTheDotIsGreenInBothVariants)
{
    // The expected spans are 44 × 0.82 = 36.08 and 88 × 0.82 = 72.16, so the glyph grows in step
    // with the tile.
    EXPECT_NEAR(test::brandGlyphSpan(paintBrandMark(44, false)), 36.08, 1.0);
    EXPECT_NEAR(test::brandGlyphSpan(paintBrandMark(88, false)), 72.16, 1.0);

    // The dot's centre (74.5, 45.55) in design units.
    const qreal scale = 44 * 0.82 / 66;
    // The glyph is 66 design units wide and centred on (54, 54), which falls on the tile's centre
    // (22, 22). The scale is about 0.547, so the dot lands on 22 + 11.2 and 22 − 4.6, which is
    // pixel (33, 17).
    const QPoint dot(int(22 + (74.5 - 54) * scale), int(22 + (45.55 - 54) * scale));
    for (bool onSurface : {false, true}) {
        const QColor c = paintBrandMark(44, onSurface).pixelColor(dot);
        // Adds up the differences of the three channels, so smoothing at the dot's edge may shift
        // the colour slightly but another hue fails.
        EXPECT_LE(std::abs(c.red() - brand::green.red()) + std::abs(c.green() - brand::green.green()) +
                      std::abs(c.blue() - brand::green.blue()),
                  30)
            << (onSurface ? "neutral tile " : "gradient tile ") << c.name().toStdString();
    }
    const QImage neutral = paintBrandMark(44, true);
    // The glyph begins about (44 − 36.08) / 2 = 3.96 pixels in, so column 3 at mid height shows
    // the bare tile.
    EXPECT_EQ(neutral.pixelColor(3, 22), lightScheme().surfaceContainerLowest) << "the neutral tile";
    EXPECT_NE(neutral.pixelColor(22, 22 - 11), neutral.pixelColor(3, 22)) << "the ring is drawn";
}

TEST(ProgressRing, ArcRunsClockwiseFromTwelveOverTheTrack)
{
    // Calls paint directly on an image, so no window or scene is needed. The white ground is
    // neither of the ring's colours and can't be mistaken for one.
    const auto paint = [](qreal progress) {
        ProgressRing ring;
        ring.setSize(QSizeF(48, 48));
        ring.setProgress(progress);
        ring.setColor(Qt::red);
        ring.setTrackColor(Qt::blue);
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        ring.paint(&painter);
        return image;
    };
    // Points on the ring (radius 21 around 24, 24) at 3, 6 and 9 o'clock.
    const QPoint three(45, 24), six(24, 45), nine(3, 24);
    const QImage none = paint(0);
    EXPECT_EQ(none.pixelColor(three), QColor(Qt::blue));
    // A negative progress draws the track alone, as 0 does.
    EXPECT_EQ(paint(-1).pixelColor(six), QColor(Qt::blue));
    // 0.3 of a turn is 108 degrees: past three o'clock at 90, but short of six at 180. An arc
    // running the other way would colour nine o'clock instead.
    const QImage quarter = paint(0.3);
    EXPECT_EQ(quarter.pixelColor(three), QColor(Qt::red));
    EXPECT_EQ(quarter.pixelColor(six), QColor(Qt::blue));
    EXPECT_EQ(quarter.pixelColor(nine), QColor(Qt::blue));
    EXPECT_EQ(paint(1.5).pixelColor(nine), QColor(Qt::red)) << "values above 1 draw the whole ring";
}

} // namespace
} // namespace torvel
