// The page kit's breakpoints, the fitting of a title's widest word, the code
// dots, the edge fade and the wheel over a horizontal row.

#include "ui/kit/kit_rules.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvel {
namespace {

TEST(PageKitRules, Breakpoints)
{
    // Each pair of widths sits on either side of a threshold, so an off-by-one or a swapped < and
    // <= fails here.
    EXPECT_FALSE(pageHeaderSideBySide(439));
    EXPECT_TRUE(pageHeaderSideBySide(440));
    EXPECT_FALSE(pageTitleBarWide(839));
    EXPECT_TRUE(pageTitleBarWide(840));
    EXPECT_EQ(pageSidePadding(839), 16);
    EXPECT_EQ(pageSidePadding(840), 32);
}

TEST(PageKitRules, FitWordScale)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The scale is available / word, held between 0.7 and 1: 100 / 140 is about 0.714 and stands,
    // 60 / 140 is about 0.43 and rises to 0.7. A width that is zero, negative, infinite or NaN
    // leaves the word unscaled.
    const struct {
        double word;
        double available;
        double scale;
    } cases[] = {
        {140, 100, 100.0 / 140}, {140, 60, 0.7},         {140, 140, 1}, {80, 100, 1}, {140, 0, 1}, {140, -5, 1},
        {140, inf, 1},           {140, std::nan(""), 1},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(fitWordScale(c.word, c.available), c.scale) << c.word << " in " << c.available;

    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(20);
    const QFontMetricsF metrics(font);
    // The tab has to split words, or "extraordinarily long" would be measured as one wider word.
    const QString text = QStringLiteral("Catch-up\u00A0and  extraordinarily\tlong words");
    EXPECT_DOUBLE_EQ(widestWordWidth(font, text), metrics.horizontalAdvance(QStringLiteral("extraordinarily")));
    EXPECT_DOUBLE_EQ(widestWordWidth(font, QStringLiteral("   ")), 0);
}

TEST(PageKitRules, CodeDots)
{
    const struct {
        int count;
        // Counts are clamped to 0 to 4.
        int filled;
    } counts[] = {{-3, 0}, {0, 0}, {2, 2}, {4, 4}, {6, 4}};
    for (const auto &c : counts)
        EXPECT_EQ(codeDotsFilled(c.count), c.filled) << c.count;
    EXPECT_DOUBLE_EQ(codeShakeOffset(0), 0);
    EXPECT_NEAR(codeShakeOffset(0.125), 35, 1e-9);
    EXPECT_NEAR(codeShakeOffset(0.5), 0, 1e-9);
    EXPECT_NEAR(codeShakeOffset(1), 0, 1e-9);
    // Only a rise in the second argument over the first shakes, and a true flag suppresses it.
    EXPECT_FALSE(codeDotsShake(2, 2, false));
    EXPECT_FALSE(codeDotsShake(2, 0, false));
    EXPECT_TRUE(codeDotsShake(2, 3, false));
    EXPECT_FALSE(codeDotsShake(2, 3, true));
}

TEST(PageKitRules, EdgeFadeAndWheel)
{
    // 48 / 480 gives 0.1, while 48 / 80 would be 0.6 and is capped at 0.5; a zero size gives 0
    // rather than a division by zero.
    EXPECT_DOUBLE_EQ(edgeFadeStop(480), 0.1);
    EXPECT_DOUBLE_EQ(edgeFadeStop(80), 0.5);
    EXPECT_DOUBLE_EQ(edgeFadeStop(0), 0);
    EXPECT_FALSE(edgeFadeShown(0.5));
    EXPECT_TRUE(edgeFadeShown(0.6));

    EXPECT_EQ(wheelRowDelta(0, 120, false), 120.0);
    EXPECT_EQ(wheelRowDelta(0, -120, false), -120.0);
    EXPECT_EQ(wheelRowDelta(0, 120, true), std::nullopt) << "Shift is the toolkit's";
    EXPECT_EQ(wheelRowDelta(50, 50, false), std::nullopt) << "a mostly horizontal swipe is the toolkit's";
    EXPECT_EQ(wheelRowDelta(0, 0, false), std::nullopt);

    EXPECT_EQ(wheelRowOffset(0, 120, 0, 500), 120.0);
    // 450 + 120 overshoots, so it stops at the limit of 500. Once clamping leaves the offset where
    // it was, the result is nullopt instead.
    EXPECT_EQ(wheelRowOffset(450, 120, 0, 500), 500.0);
    EXPECT_EQ(wheelRowOffset(500, 120, 0, 500), std::nullopt) << "at the end the page scrolls";
    EXPECT_EQ(wheelRowOffset(0, -120, 0, 500), std::nullopt);
    EXPECT_EQ(wheelRowOffset(0, 120, 0, -10), std::nullopt) << "content that fits";
}

} // namespace
} // namespace torvel
