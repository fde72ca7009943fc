// The rules of the home page's rows: the page buttons' step and target, when
// they are there and enabled, the widest "See all", the See-all tile's form,
// the television's reveal of an entered row, offsets read in the row's own
// direction, and the rows' texts in the three languages.

#include "ui/home/home_row_rules.h"
#include "ui/home/home_texts.h"
#include "ui/kit/tile_rules.h"

#include "frame/l10n/l10n_bridge.h"

#include <gtest/gtest.h>

#include <limits>

// A namespace of its own: the tests compile in batches.
namespace torvel::home_row_rules_test {
namespace {

// Every ordered comparison with NaN is false, so a rule written as a plain range check can let it
// through. The tables below feed it in to pin down the result.
constexpr qreal kNaN = std::numeric_limits<qreal>::quiet_NaN();
constexpr qreal kInf = std::numeric_limits<qreal>::infinity();
// A 176 tile and its gap.
constexpr qreal kE = 192;

// A row loses 48 to its side margins and gets 16 back because the last tile needs no gap after it;
// the quotient is rounded down. For 1184 this is 1152 / 192 = 6 exactly, for 1183 it is 1151 /
// 192, just under 6, so 5. The last case has a quotient far beyond the range of int, where a
// conversion would be undefined, hence the cap.
TEST(HomeRowRules, APageStepIsTheTilesThatFitAtLeastOne)
{
    const struct {
        qreal width, extent;
        int step;
    } cases[] = {
        {1280, kE, 6},          // (1280 − 48 + 16) / 192 = 6.5
        {1184, kE, 6},          // exactly six
        {1183, kE, 5},          // just short of six
        {719, kE, 3},           //
        {100, kE, 1},           // not one whole tile: still one
        {-50, kE, 1},           // a width that is not positive
        {kNaN, kE, 1},          //
        {kInf, kE, 1},          // nor finite
        {1280, 0, 1},           // an unusable extent
        {1280, -kE, 1},         //
        {1280, kNaN, 1},        //
        {1e300, 1e-6, 1 << 30}, // at most 2^30
    };
    for (const auto &c : cases)
        EXPECT_EQ(homePageStep(c.width, c.extent), c.step) << c.width << " / " << c.extent;
}

// The target is (round(offset / extent) + direction × step) × extent, held between 0 and the
// maximum. From 4.4 tiles: 4 + 6 = 10. From 8.6 backwards: 9 − 6 = 3. From 14: tile 20 lies at
// 3840, so the move stops at 3000. An extent that cannot be divided by skips the snapping and
// leaves only the clamp.
TEST(HomeRowRules, APageMoveSnapsToTheNearestTileThenStepsWithinTheExtents)
{
    // An empty optional stands for a position that is not known yet, which is distinct from a
    // known 0.
    const std::optional<qreal> unknown;
    const struct {
        const char *name;
        std::optional<qreal> offset, maximum;
        qreal extent;
        int direction, step;
        qreal target;
    } cases[] = {
        {"Next from the start", 0.0, 3000.0, kE, 1, 6, 6 * kE},
        {"Next from the middle of tile 4 snaps to it, then one step", 4.4 * kE, 3000.0, kE, 1, 6, 10 * kE},
        {"a half rounds away from zero", 2.5 * kE, 3000.0, kE, 1, 1, 4 * kE},
        {"just under a half rounds down", 2.49 * kE, 3000.0, kE, 1, 1, 3 * kE},
        {"Previous snaps and steps back", 8.6 * kE, 3000.0, kE, -1, 6, 3 * kE},
        {"Next near the end stops at the maximum", 14.0 * kE, 3000.0, kE, 1, 6, 3000},
        {"Previous from 0 stays", 0.0, 3000.0, kE, -1, 6, 0},
        {"Previous near the start stops at 0", 2.0 * kE, 3000.0, kE, -1, 6, 0},
        {"all tiles fit: nowhere to go", 0.0, 0.0, kE, 1, 6, 0},
        {"a negative maximum counts 0", 100.0, -40.0, kE, 1, 6, 0},
        {"an unknown maximum counts 0", 100.0, unknown, kE, 1, 6, 0},
        {"an unknown offset gives 0", unknown, 3000.0, kE, 1, 6, 0},
        {"an extent of 0 keeps the offset", 500.0, 3000.0, 0, 1, 6, 500},
        {"an extent of 0 clamps the offset to the maximum", 3500.0, 3000.0, 0, 1, 6, 3000},
        {"a negative extent clamps the offset to 0", -20.0, 3000.0, -kE, -1, 6, 0},
        {"an extent that is not a number keeps the offset", 500.0, 3000.0, kNaN, 1, 6, 500},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(homePageTarget(c.offset, c.maximum, c.extent, c.direction, c.step), c.target) << c.name;
}

// The three flags are: buttons shown, Previous enabled, Next enabled. Previous needs an offset
// above 0.5 and Next one below the maximum less 0.5, so a leftover fraction of a pixel does not
// keep a button alive at an end. An unknown position disables both but leaves them shown; below
// 720 wide all three are false.
TEST(HomeRowRules, PageButtonsFrom720WideEnabledByThePosition)
{
    const std::optional<qreal> unknown;
    const struct {
        const char *name;
        qreal width;
        std::optional<qreal> offset, maximum;
        HomePageButtons buttons;
    } cases[] = {
        {"three tiles fit: offset 0, maximum 0", 1280, 0.0, 0.0, {true, false, false}},
        {"at the start", 1280, 0.0, 2000.0, {true, false, true}},
        {"half a pixel in is still the start", 1280, 0.5, 2000.0, {true, false, true}},
        {"past half a pixel", 1280, 0.51, 2000.0, {true, true, true}},
        {"half a pixel from the end is the end", 1280, 1999.5, 2000.0, {true, true, false}},
        {"at the end", 1280, 2000.0, 2000.0, {true, true, false}},
        {"no position yet", 1280, unknown, unknown, {true, false, false}},
        {"exactly 720", 720, 10.0, 2000.0, {true, true, true}},
        {"below 720: no page buttons", 719, 10.0, 2000.0, {false, false, false}},
        {"a width that is not a number", kNaN, 10.0, 2000.0, {false, false, false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(homePageButtons(c.width, c.offset, c.maximum), c.buttons) << c.name;
}

// The limit is the smaller of 240 and 0.45 of the width: 500 gives 225 and 320 gives 144. The two
// meet near 533.33, where 0.45 gives 239.9985. An infinite width simply hits the 240 cap, while
// NaN and negative widths give 0.
TEST(HomeRowRules, SeeAllIsNeverWiderThan240NorThanNearlyHalfTheRow)
{
    const struct {
        qreal width, maximum;
    } cases[] = {
        {1280, 240}, {719, 240}, {533.33, 240}, {500, 225}, {320, 144}, {0, 0}, {-10, 0}, {kNaN, 0}, {kInf, 240},
    };
    // The tolerance of 0.01 is needed for the 533.33 row, whose exact product falls slightly short
    // of 240.
    for (const auto &c : cases)
        EXPECT_NEAR(homeSeeAllMaxWidth(c.width), c.maximum, 0.01) << c.width;
}

// The bound is exclusive: 96 itself already gets the other form. A height that is not a number
// counts as low.
TEST(HomeRowRules, TheSeeAllTileLiesInARowBelow96High)
{
    EXPECT_TRUE(seeAllTileInRow(95.9));
    EXPECT_FALSE(seeAllTileInRow(96));
    EXPECT_FALSE(seeAllTileInRow(300));
    EXPECT_TRUE(seeAllTileInRow(0));
    EXPECT_TRUE(seeAllTileInRow(kNaN));
}

// A row needs a scroll when its end lies beyond offset + viewport; the target then is end −
// viewport, at most the maximum. So 900 − 720 = 180, and 3000 − 720 = 2280 is cut to 2000. A row
// ending at 100 under an offset of 400 is hidden above, not below, and causes no move.
TEST(HomeRowRules, AnEnteredRowScrollsThePageOnlyWhenItsBottomIsHidden)
{
    const struct {
        const char *name;
        qreal end, viewport, offset, minimum, maximum;
        std::optional<qreal> target;
    } cases[] = {
        {"the bottom shows", 600, 720, 0, 0, 2000, std::nullopt},
        {"the bottom on the edge", 720, 720, 0, 0, 2000, std::nullopt},
        {"the bottom below: it comes to the edge", 900, 720, 0, 0, 2000, 180.0},
        {"the row above the view is left alone", 100, 720, 400, 0, 2000, std::nullopt},
        {"never past the maximum", 3000, 720, 0, 0, 2000, 2000.0},
        {"no viewport yet", 900, 0, 0, 0, 2000, std::nullopt},
    };
    // An empty target means that the page must not be moved, which differs from a target of 0, a
    // scroll to the top.
    for (const auto &c : cases)
        EXPECT_EQ(keepVisibleAtEndOffset(c.end, c.viewport, c.offset, c.minimum, c.maximum), c.target) << c.name;
}

TEST(HomeRowRules, OffsetsAreReadFromTheRowsStartInItsOwnDirection)
{
    // A row whose content runs from -24 to 1000.
    EXPECT_EQ(homeRowPosition(-24, -24, 1000, false), (HomeRowPosition{0, 1024}));
    // Read left to right, the offset is contentX less the minimum: 300 + 24 = 324, out of 1000 +
    // 24 = 1024.
    EXPECT_EQ(homeRowPosition(300, -24, 1000, false), (HomeRowPosition{324, 1024}));
    // Mirrored, the start is the right edge: the largest contentX.
    EXPECT_EQ(homeRowPosition(1000, -24, 1000, true), (HomeRowPosition{0, 1024}));
    // Mirrored, it is the maximum less contentX: 1000 − 676 = 324, the same distance from the
    // row's start as in the unmirrored case.
    EXPECT_EQ(homeRowPosition(676, -24, 1000, true), (HomeRowPosition{324, 1024}));
    EXPECT_EQ(homeRowPosition(0, 0, -50, false).maximum, 0) << "a row that fits has no extent";
    // With both bounds at −24 there is nothing to scroll. The raw distance −24 + 700 = 676 is
    // therefore clamped to the extent of 0.
    EXPECT_EQ(homeRowPosition(-700, -24, -24, true), (HomeRowPosition{0, 0}))
        << "a mirrored row that fits is at its start";
    // homeRowContentX must undo homeRowPosition in both directions, at the start, between and at
    // the end. Offset 324 goes through contentX 300 unmirrored and 676 mirrored, and has to come
    // back as 324.
    for (const bool mirrored : {false, true}) {
        for (const qreal offset : {0.0, 324.0, 1024.0}) {
            const qreal x = homeRowContentX(offset, -24, 1000, mirrored);
            EXPECT_DOUBLE_EQ(homeRowPosition(x, -24, 1000, mirrored).offset, offset) << mirrored;
        }
    }
}

// Each language's table row is compared with all five texts, so a text missing from one language
// shows up as a mismatch.
TEST(HomeRowTexts, TheRowsTextsInTheThreeLanguages)
{
    const struct {
        AppLanguage language;
        const char *seeAll, *previous, *next, *failed, *retry;
    } cases[] = {
        {AppLanguage::en, "See all", "Previous page", "Next page", "Couldn't load this row", "Retry"},
        {AppLanguage::fr, "Tout voir", "Page précédente", "Page suivante", "Impossible de charger cette ligne",
         "Réessayer"},
        {AppLanguage::ar, "عرض الكل", "الصفحة السابقة", "الصفحة التالية", "تعذّر تحميل هذا الصف", "إعادة المحاولة"},
    };
    for (const auto &c : cases) {
        L10nTexts texts(c.language, nullptr);
        const HomeRowTexts t = HomeRowTexts::of(&texts);
        // The expected texts are UTF-8 bytes in plain char arrays. Reading them as Latin-1 would
        // break the French accents and all of the Arabic.
        EXPECT_EQ(t.seeAll, QString::fromUtf8(c.seeAll));
        EXPECT_EQ(t.previousPage, QString::fromUtf8(c.previous));
        EXPECT_EQ(t.nextPage, QString::fromUtf8(c.next));
        EXPECT_EQ(t.rowFailed, QString::fromUtf8(c.failed));
        EXPECT_EQ(t.retry, QString::fromUtf8(c.retry));
    }
    // A null texts object is an accepted input: the lookup falls back to English and does not
    // fail.
    EXPECT_EQ(HomeRowTexts::of(nullptr).seeAll, QStringLiteral("See all")) << "English without texts";
}

} // namespace
} // namespace torvel::home_row_rules_test
