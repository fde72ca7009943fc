/*
 * Checks which video slot wins when several report themselves, and how subtitles are sized for a
 * given box. The registry tests feed one registry with reports, removals and a disposal, then read
 * back its entries, sequences and signal count. The subtitle tests compare computed looks with
 * proportions of the box height, for a box alone and for a preview that shrinks the look of a
 * screen. The last test covers the screen size such a preview starts from.
 */
#include "player/player_presence.h"
#include "player/subtitle_look.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using namespace torvel;

namespace {

using Entry = VideoSlotRegistry::SlotEntry;

// The slot starts fully visible; a test of clipping narrows visibleRect afterwards. No sequence is
// set, as the registry hands those out.
Entry entry(bool active, QRectF full = {10, 10, 320, 180}, bool routeCurrent = true)
{
    Entry e;
    e.fullRect = full;
    e.visibleRect = full;
    e.active = active;
    e.routeCurrent = routeCurrent;
    return e;
}

TEST(VideoSlotRegistryTest, ASlotGetsANewerSequenceEachTimeItTurnsActive)
{
    VideoSlotRegistry registry;
    // Only the addresses matter: they identify the slots, so the equal values do no harm.
    const int a = 0, b = 0;
    registry.reportSlot(&a, entry(true));
    registry.reportSlot(&b, entry(false));
    // The second slot reported later but is not active, so it does not compete.
    EXPECT_EQ(registry.newestActiveSlot(), &a);
    registry.reportSlot(&b, entry(true));
    registry.reportSlot(&a, entry(false));
    EXPECT_EQ(registry.newestActiveSlot(), &b);
    const quint64 bSequence = registry.slotOf(&b)->sequence;
    // Back to the first: a new, higher sequence; it wins while both are active.
    registry.reportSlot(&a, entry(true));
    EXPECT_GT(registry.slotOf(&a)->sequence, bSequence);
    EXPECT_EQ(registry.newestActiveSlot(), &a);
    // A move while active keeps the sequence.
    const quint64 aSequence = registry.slotOf(&a)->sequence;
    // Only the rectangle differs, so the slot has not turned active anew and keeps its rank.
    registry.reportSlot(&a, entry(true, {0, 0, 100, 100}));
    EXPECT_EQ(registry.slotOf(&a)->sequence, aSequence);
}

TEST(VideoSlotRegistryTest, OnlyAChangedReportNotifies)
{
    VideoSlotRegistry registry;
    QSignalSpy changed(&registry, &VideoSlotRegistry::changed);
    const int a = 0;
    registry.reportSlot(&a, entry(true));
    registry.reportSlot(&a, entry(true));
    EXPECT_EQ(changed.count(), 1);
    Entry clipped = entry(true);
    clipped.visibleRect = {10, 10, 320, 90};
    registry.reportSlot(&a, clipped);
    registry.reportSlot(&a, entry(true, {10, 10, 320, 180}, false));
    // One signal for the first report, one for the clipped rectangle and one for the route; the
    // repeated report added none.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(registry.slotOf(&a)->routeCurrent);
    registry.removeSlot(&a);
    registry.removeSlot(&a);
    // The second removal finds no slot and stays silent.
    EXPECT_EQ(changed.count(), 4);
    // Disposal clears and notifies once; later reports and removals do nothing.
    registry.reportSlot(&a, entry(true));
    registry.dispose();
    // The new report makes five and the disposal six.
    EXPECT_EQ(changed.count(), 6);
    registry.reportSlot(&a, entry(true));
    registry.removeSlot(&a);
    EXPECT_EQ(changed.count(), 6);
    EXPECT_EQ(registry.slotOf(&a), nullptr);
}

TEST(SubtitleLookTest, FontSizeMarginsAndBackgroundsForABox)
{
    struct Case {
        SubSize size;
        SubBackground background;
        QSizeF box;
        qreal font, side, bottom;
        int shadows;
        int alpha;
    };
    // Sizes follow the box height: medium is 0.058 * 1080 = 62.64, and the bottom margin 0.08 *
    // 1080 = 86.4. The side margins equal the final font size, so the small text raised from 0.045
    // * 200 = 9 to 14 has margins of 14. An empty box counts as 540 high: 0.072 * 540 = 38.88.
    const Case cases[] = {
        {SubSize::medium, SubBackground::translucent, {1920, 1080}, 62.64, 62.64, 86.4, 0, 140},
        {SubSize::xlarge, SubBackground::solid, {1920, 1080}, 95.04, 95.04, 86.4, 0, 255},
        {SubSize::small, SubBackground::none, {356, 200}, 14, 14, 16, 2, 0},              // 9 raised to 14
        {SubSize::large, SubBackground::translucent, {0, 0}, 38.88, 38.88, 43.2, 0, 140}, // unknown box: 540
    };
    for (const auto &c : cases) {
        const SubtitleLook look = subtitleStyleFor(c.background, c.size, c.box);
        EXPECT_NEAR(look.fontSize, c.font, 1e-9) << c.box.width();
        EXPECT_NEAR(look.padding.left(), c.side, 1e-9);
        EXPECT_NEAR(look.padding.right(), c.side, 1e-9);
        EXPECT_EQ(look.padding.top(), 0);
        EXPECT_NEAR(look.padding.bottom(), c.bottom, 1e-9);
        EXPECT_EQ(int(look.shadows.size()), c.shadows);
        EXPECT_EQ(look.background.alpha(), c.alpha);
    }
    const SubtitleLook none = subtitleStyleFor(SubBackground::none, SubSize::medium, {1920, 1080});
    // Stops the test here if the count is wrong, since both shadows are indexed next.
    ASSERT_EQ(none.shadows.size(), 2u);
    EXPECT_EQ(none.shadows[0], (SubtitleShadow{0, 0.18 * 62.64}));
    EXPECT_NEAR(none.shadows[1].offsetY, 0.06 * 62.64, 1e-9);
    EXPECT_NEAR(none.shadows[1].blur, 0.08 * 62.64, 1e-9);
}

TEST(SubtitleLookTest, APreviewSmallerThanTheScreenShowsTheScreensLookShrunk)
{
    const QSizeF screen(1920, 1080), preview(380, 213.75);
    // The factor is about 0.198, which brings 62.64 down to 12.3975. That is below 14 and must
    // stay so, because the minimum applies to the screen's size before shrinking.
    const qreal k = 213.75 / 1080;
    const SubtitleLook look = scaledSubtitleStyle(SubBackground::none, screen, SubSize::medium, preview);
    EXPECT_NEAR(look.fontSize, 62.64 * k, 1e-9);
    EXPECT_NEAR(look.padding.bottom(), 86.4 * k, 1e-9);
    EXPECT_NEAR(look.shadows[0].blur, 0.18 * 62.64 * k, 1e-9);
    // The screen's minimum, shrunk: below 14 in the preview.
    const SubtitleLook small = scaledSubtitleStyle(SubBackground::solid, QSizeF(300, 200), SubSize::small, {160, 90});
    // On the screen 9 is raised to 14, then shrunk by 90 / 200 to 6.3.
    EXPECT_NEAR(small.fontSize, 14 * 90.0 / 200, 1e-9);
    // No screen, or a preview as large: the preview's own look.
    EXPECT_NEAR(scaledSubtitleStyle(SubBackground::solid, std::nullopt, SubSize::medium, preview).fontSize,
                std::max(213.75 * 0.058, 14.0), 1e-9);
    // Here 720 * 0.058 = 41.76 is well above the minimum; in the check before, 12.3975 is raised
    // to 14.
    EXPECT_NEAR(scaledSubtitleStyle(SubBackground::solid, QSizeF(640, 360), SubSize::medium, {1280, 720}).fontSize,
                720 * 0.058, 1e-9);
}

TEST(SubtitleLookTest, TheScreenSizeIsTheLogicalViewLongestSideFirst)
{
    struct Case {
        QSizeF physical;
        qreal ratio;
        std::optional<QSizeF> expected;
    };
    const qreal inf = std::numeric_limits<qreal>::infinity();
    // 2560x1440 at ratio 2 is 1280x720 in logical units, and a portrait view has its sides
    // swapped. A ratio of zero or less, an empty side or an infinite one gives no size.
    const Case cases[] = {
        {{2560, 1440}, 2, QSizeF(1280, 720)}, {{1080, 1920}, 1, QSizeF(1920, 1080)}, {{1280, 720}, 0, std::nullopt},
        {{1280, 720}, -1, std::nullopt},      {{0, 720}, 1, std::nullopt},           {{inf, 720}, 1, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.physical.width() << "x" << c.physical.height() << " @" << c.ratio);
        EXPECT_EQ(screenLandscapeSize(c.physical, c.ratio), c.expected);
    }
}

} // namespace
