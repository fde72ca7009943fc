// The details kit's rules: the five rating stars and the chip's numbers,
// the release year, the written running time in the three languages, the
// resume offer of a movie, the text block's key rule, the page's layout by
// width and the two backdrop variants.

#include "ui/kit/detail_art.h"
#include "ui/library/details_kit.h"
#include "ui/library/details_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace torvel;

namespace {

using K = MovieStarKind;

TEST(DetailsRules, StarsOfARating)
{
    // NaN compares false with everything, so a clamp by comparisons alone can let it through. The
    // table expects it to act as 0 in the stars and in both texts.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double rating;
        std::array<K, 5> stars;
        const char *text;
        const char *label;
    } cases[] = {
        {0.5, {K::half, K::empty, K::empty, K::empty, K::empty}, "0.5", "0.5"},
        // 0.7 of the first star is below 0.75: still half.
        {1.4, {K::half, K::empty, K::empty, K::empty, K::empty}, "1.4", "1.4"},
        {1.5, {K::full, K::empty, K::empty, K::empty, K::empty}, "1.5", "1.5"},
        {7.3, {K::full, K::full, K::full, K::half, K::empty}, "7.3", "7.3"},
        {9.5, {K::full, K::full, K::full, K::full, K::full}, "9.5", "9.5"},
        {10, {K::full, K::full, K::full, K::full, K::full}, "10.0", "10.0"},
        // Clamped for the stars and the text, not for the label.
        {12, {K::full, K::full, K::full, K::full, K::full}, "10.0", "12.0"},
        {0.4, {K::empty, K::empty, K::empty, K::empty, K::empty}, "0.4", "0.4"},
        {-3, {K::empty, K::empty, K::empty, K::empty, K::empty}, "0.0", "-3.0"},
        {nan, {K::empty, K::empty, K::empty, K::empty, K::empty}, "0.0", "0.0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(starKindsFor(c.rating), c.stars) << c.rating;
        EXPECT_EQ(ratingChipText(c.rating), QString::fromLatin1(c.text)) << c.rating;
        EXPECT_EQ(ratingAccessibleText(c.rating), QString::fromLatin1(c.label)) << c.rating;
    }
    // The same 3.65 stars as icon names, where the empty kind becomes the outlined star.
    EXPECT_EQ(DetailsKit::starIcons(7.3), QStringList({"star", "star", "star", "starHalf", "starOutline"}));
    EXPECT_EQ(toString(MovieStarKind::half), QStringLiteral("MovieStarKind.half"));
    EXPECT_TRUE(showsRating(7.3));
    // Zero, a missing rating and NaN all count as not rated, although the functions above still
    // give a text for 0 and NaN.
    EXPECT_FALSE(showsRating(0));
    EXPECT_FALSE(showsRating(std::nullopt));
    EXPECT_FALSE(showsRating(nan));
}

// The year is read from the first four characters once outer blanks are gone, and it counts from
// 1900 to 2100, both ends included. "05/01/2019" starts with "05/0", which is no number, so the
// year at its end is not found. "201" is too short.
TEST(DetailsRules, ReleaseYear)
{
    struct Case {
        std::optional<QString> text;
        std::optional<int> year;
    } cases[] = {
        {QStringLiteral("2019-05-01"), 2019},
        {QStringLiteral("  2021-03-04 "), 2021},
        {QStringLiteral("05/01/2019"), {}},
        {QStringLiteral("1899"), {}},
        {QStringLiteral("1900"), 1900},
        {QStringLiteral("2100-12-31"), 2100},
        {QStringLiteral("2101"), {}},
        {QStringLiteral("abc"), {}},
        {QStringLiteral("201"), {}},
        {QStringLiteral(""), {}},
        {std::nullopt, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(releaseYearOf(c.text), c.year) << c.text.value_or(QStringLiteral("(none)")).toStdString();
}

// Seconds are rounded to whole minutes before they are split into hours. 89 s is 1.48 and gives 1,
// 90 s is 1.5 and gives 2. 25 s would round to 0 but is shown as 1, the least that is written.
// Splitting first would turn 7'170 s into 1 h and 59.5 min, which could then round to 60 min.
TEST(DetailsRules, RuntimeInTheThreeLanguages)
{
    struct Case {
        qint64 seconds;
        const char *en;
        const char *ar;
    } cases[] = {
        {25, "1 min", "1 د"},
        {89, "1 min", "1 د"},
        {90, "2 min", "2 د"},
        {3'600, "1 h 0 min", "1 س 0 د"},
        {3'660, "1 h 1 min", "1 س 1 د"},
        {5'400, "1 h 30 min", "1 س 30 د"},
        // 119.5 minutes round to 120.
        {7'170, "2 h 0 min", "2 س 0 د"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatRuntime(appLocalizationsFor(AppLanguage::en), c.seconds), QString::fromUtf8(c.en));
        // French is held to the English column because the two write hours and minutes alike.
        EXPECT_EQ(formatRuntime(appLocalizationsFor(AppLanguage::fr), c.seconds), QString::fromUtf8(c.en));
        EXPECT_EQ(formatRuntime(appLocalizationsFor(AppLanguage::ar), c.seconds), QString::fromUtf8(c.ar));
    }
}

// A place is offered when it lies beyond 30 s and, if a duration above zero is known, before 95 %
// of it. 50 of 60 minutes is 83 % and is offered; 57 of 60 is exactly 95 % and is not. An unknown
// duration and one of 0 both skip the second test.
TEST(DetailsRules, ResumeOffer)
{
    using std::chrono::milliseconds;
    const auto entry = [](std::optional<qint64> position, std::optional<qint64> duration) {
        HistoryEntry e;
        e.itemKey = QStringLiteral("x:1");
        e.positionMs = position;
        e.durationMs = duration;
        return std::optional<HistoryEntry>(e);
    };
    const qint64 minute = 60'000;
    struct Case {
        const char *name;
        std::optional<HistoryEntry> entry;
        std::optional<Micros> offered;
    } cases[] = {
        {"no entry", std::nullopt, std::nullopt},
        {"30 s, unknown duration", entry(30'000, std::nullopt), std::nullopt},
        {"31 s, unknown duration", entry(31'000, std::nullopt), milliseconds(31'000)},
        {"31 s, duration 0", entry(31'000, 0), milliseconds(31'000)},
        {"50 of 60 min", entry(50 * minute, 60 * minute), milliseconds(50 * minute)},
        {"57 of 60 min is 95 %", entry(57 * minute, 60 * minute), std::nullopt},
        {"70 of 60 min", entry(70 * minute, 60 * minute), std::nullopt},
        {"no position", entry(std::nullopt, 60 * minute), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resumePositionFor(c.entry), c.offered) << c.name;
    HistoryEntry hidden = *entry(31'000, std::nullopt);
    // The flag does not withdraw the offer: the same 31 s are offered as for the visible entry.
    hidden.hiddenFromCw = true;
    EXPECT_EQ(resumePositionFor(hidden), Micros(milliseconds(31'000))) << "hidden from continue watching";
}

TEST(DetailsRules, TextBlockKeys)
{
    // Content 2000 high in a 500 viewport: the extent is 1500; the block's
    // top sits at 424, so its reveal offset is 400.
    const auto at = [](double offset, std::optional<double> reveal = 400.0, bool positioned = true) {
        // The values in order are whether there is a position, the offset, the extent, the
        // viewport's height and the reveal offset.
        return SectionsScroll{positioned, offset, 1500, 500, reveal};
    };
    using S = SectionsKey;
    // An answer holds whether the key is taken and the offset to scroll to, if any. A step is 80 %
    // of 500, so 400: down from 1200 would reach 1600 and is held at 1500, up from 700 would reach
    // 300 and is held at 400. Being 0.4 away from a limit counts as being there, so fractional
    // offsets cause no tiny last scroll.
    struct Case {
        const char *name;
        S key;
        SectionsScroll scroll;
        SectionsKeyAnswer answer;
    } cases[] = {
        {"down scrolls 80 %", S::down, at(400), {true, 800}},
        {"down stops at the end", S::down, at(1200), {true, 1500}},
        {"down at the end is taken without moving", S::down, at(1499.6), {true, std::nullopt}},
        {"up scrolls back", S::up, at(1500), {true, 1100}},
        {"up stops at the reveal offset", S::up, at(700), {true, 400}},
        {"up at the block's top leaves", S::up, at(400.4), {false, std::nullopt}},
        {"up without a reveal offset leaves", S::up, at(900, std::nullopt), {false, std::nullopt}},
        {"other keys pass", S::other, at(900), {false, std::nullopt}},
        {"no position: nothing", S::down, at(0, 400, false), {false, std::nullopt}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(movieSectionsKey(c.key, c.scroll), c.answer) << c.name;

    // The reveal offset leaves 24 above the block and is held between 0 and the extent: 424 - 24 =
    // 400, 10 - 24 = -14 becomes 0, and 1800 - 24 = 1776 becomes 1500.
    EXPECT_DOUBLE_EQ(sectionsRevealOffset(424, 1500), 400);
    EXPECT_DOUBLE_EQ(sectionsRevealOffset(10, 1500), 0);
    EXPECT_DOUBLE_EQ(sectionsRevealOffset(1800, 1500), 1500);
    // Taking focus scrolls down to the block and does not scroll back up: from 0 it jumps to 400,
    // from 600 it stays.
    EXPECT_EQ(sectionsFocusJump(at(0)), std::optional<double>(400));
    EXPECT_EQ(sectionsFocusJump(at(600)), std::nullopt) << "already past the block's top";
    EXPECT_EQ(sectionsFocusJump(at(0, std::nullopt)), std::nullopt);
}

// The layout switches at a width of 720, and the side padding grows from 24 to 48 with it. The
// last number is the width less both paddings, held between 0 and 1200: 719 - 48 = 671, 720 - 96 =
// 624, and 2000 - 96 = 1904 becomes 1200. The tv flag changes the two sizes 180 and 116, but not
// the padding or the content width.
TEST(DetailsRules, LayoutByWidth)
{
    struct Case {
        double width;
        bool tv;
        MovieDetailsLayout layout;
    } cases[] = {
        {719, false, {false, 180, 116, 24, 671}},  {720, false, {true, 180, 116, 48, 624}},
        {1280, false, {true, 180, 116, 48, 1184}}, {2000, false, {true, 180, 116, 48, 1200}},
        {1280, true, {true, 280, 168, 48, 1184}},  {0, false, {false, 180, 116, 24, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(movieDetailsLayout(c.width, c.tv), c.layout) << c.width << (c.tv ? " tv" : "");
}

TEST(DetailsRules, BackdropVariants)
{
    EXPECT_EQ(detailBackdropLook(DetailBackdropVariant::movie), (DetailBackdropLook{0.10, false}))
        << "the movie's band: 10 % and the plain box";
    EXPECT_EQ(detailBackdropLook(DetailBackdropVariant::series), (DetailBackdropLook{0.12, true}))
        << "the series' band: 12 % and the name gradient";
    // The variant also goes by name, and the name has to lead to the same look as the enum. A name
    // that is not known falls back to the movie's.
    EXPECT_EQ(DetailArt::backdropLook(QStringLiteral("series")), detailBackdropLook(DetailBackdropVariant::series));
    EXPECT_EQ(DetailArt::backdropLook(QStringLiteral("other")), detailBackdropLook(DetailBackdropVariant::movie));
}

} // namespace
