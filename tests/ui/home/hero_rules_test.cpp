// The home hero's rules: which movies and series become its pages and in
// which order, what a page shows of its item, the poster's and the text
// block's places by width, and the index kept when the list changes length.

#include "ui/home/hero_carousel.h"
#include "ui/home/hero_rules.h"

#include "data/item_key.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvel {
namespace {

// "m1" … with a poster unless `pictured` is false.
Movie heroMovie(const char *key, bool pictured = true)
{
    // The name repeats the bare key, so a test can recognise each page by its title alone. The key
    // itself carries the "u:" prefix that parseItemKey reads.
    return Movie(
        {.playlistId = 1,
         .key = parseItemKey(QStringLiteral("u:") + QLatin1String(key)),
         .name = QString::fromLatin1(key),
         .poster = pictured ? std::optional<QString>(QStringLiteral("http://127.0.0.1:9/p.jpg")) : std::nullopt});
}

// By default a series is pictured by its backdrop and has no cover. Passing std::nullopt as the
// backdrop means no value at all, which the ordering rules treat differently from a blank one.
Series heroSeries(const char *key, std::optional<QString> backdrop = QStringLiteral("http://127.0.0.1:9/b.jpg"),
                  std::optional<QString> cover = std::nullopt)
{
    return Series({.playlistId = 1,
                   .key = parseItemKey(QStringLiteral("u:") + QLatin1String(key)),
                   .name = QString::fromLatin1(key),
                   .cover = std::move(cover),
                   .backdrop = std::move(backdrop)});
}

// Yields m1 to m<n> in that order, so the number in a title is also the movie's 1-based place in
// the input. With n = 0 the list is empty.
std::vector<Movie> heroMovies(int n)
{
    std::vector<Movie> out;
    // The QByteArray made by toLatin1() lives until the end of the full expression, so constData()
    // stays valid while heroMovie copies the characters into its strings.
    for (int i = 1; i <= n; ++i)
        out.push_back(heroMovie(QStringLiteral("m%1").arg(i).toLatin1().constData()));
    return out;
}

// The series counterpart, s1 to s<n>. The different letter lets a mixed list show which side each
// page came from.
std::vector<Series> heroSeriesList(int n)
{
    std::vector<Series> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(heroSeries(QStringLiteral("s%1").arg(i).toLatin1().constData()));
    return out;
}

// The titles of the pages in order.
QStringList heroTitles(const QList<HomeHeroItem> &items)
{
    QStringList out;
    for (const HomeHeroItem &item : items)
        out << item.title();
    return out;
}

// Movies and series alternate, movie first, up to three of each; free places up to six then go to
// whichever side has items left. With 5 movies and 1 series: m1, s1, m2, then no second series
// exists, so m3, m4 and m5 fill up. With 8 and 8 both sides stop at three, since 3 + 3 already
// makes six.
TEST(HeroRules, ItemsInterleaveThreeOfEachAndFillFromTheLongerSide)
{
    struct Case {
        int movies, series;
        QStringList expected;
    } cases[] = {
        {5, 1, {"m1", "s1", "m2", "m3", "m4", "m5"}},
        {1, 5, {"m1", "s1", "s2", "s3", "s4", "s5"}},
        {3, 3, {"m1", "s1", "m2", "s2", "m3", "s3"}},
        {8, 8, {"m1", "s1", "m2", "s2", "m3", "s3"}},
        {2, 2, {"m1", "s1", "m2", "s2"}},
        // A tie of taken items fills with movies; none left, nothing more.
        {4, 3, {"m1", "s1", "m2", "s2", "m3", "s3"}},
        {0, 2, {"s1", "s2"}},
        {7, 0, {"m1", "m2", "m3", "m4", "m5", "m6"}},
        {0, 0, {}},
    };
    for (const Case &c : cases) {
        // Names the counts in a failure message, because the same expectation line serves every
        // row of the table.
        SCOPED_TRACE(testing::Message() << c.movies << " movies, " << c.series << " series");
        EXPECT_EQ(heroTitles(heroItemsFrom(heroMovies(c.movies), heroSeriesList(c.series))), c.expected);
    }
}

// The pictured items are interleaved first: m1 and m2 with covered and s1 give m1, covered, m2,
// s1. Two of the six places remain, and the bare items fill them in the same alternating way with
// bare1 and blank. That leaves bare2 and none without a page.
TEST(HeroRules, ItemsWithoutArtworkComeAfterThoseWithIt)
{
    // The recency order within each group stays; a series is pictured by its
    // backdrop, or by its cover only when it has no backdrop value at all.
    const std::vector<Movie> movies{heroMovie("bare1", false), heroMovie("m1"), heroMovie("bare2", false),
                                    heroMovie("m2")};
    // The series "blank" has a usable cover, yet its backdrop of two spaces is a value and so
    // keeps the cover from counting. Only "covered", whose backdrop is absent, is pictured by its
    // cover. Input order matters: covered comes before s1 in the result because it does so here.
    const std::vector<Series> series{
        heroSeries("blank", QStringLiteral("  "), QStringLiteral("http://127.0.0.1:9/c.jpg")),
        heroSeries("none", std::nullopt, std::nullopt),
        heroSeries("covered", std::nullopt, QStringLiteral("http://127.0.0.1:9/c.jpg")),
        heroSeries("s1"),
    };
    EXPECT_EQ(heroTitles(heroItemsFrom(movies, series)), (QStringList{"m1", "covered", "m2", "s1", "bare1", "blank"}));
}

// One movie and one series are given values at the edges of the rules, such as blank texts, padded
// texts and a rating out of range, and each accessor is checked before the view built from the
// same items.
TEST(HeroRules, APageShowsItsItemsValues)
{
    MovieInfo info;
    // Whitespace on both ends, including the newline, has to be gone from the description, while
    // the spaces between the words stay.
    info.plot = QStringLiteral("  A long voyage.\n ");
    Movie movie({.playlistId = 4,
                 .key = parseItemKey(QStringLiteral("x:17")),
                 .name = QStringLiteral("Dune"),
                 .poster = QStringLiteral(" "),
                 .rating = 12.345,
                 .year = 2021,
                 .info = info});
    const HomeHeroItem m(movie);
    EXPECT_TRUE(m.isMovie());
    EXPECT_EQ(m.title(), QStringLiteral("Dune"));
    EXPECT_EQ(m.posterText(), std::nullopt) << "a blank poster is none";
    EXPECT_EQ(m.backdropText(), std::nullopt) << "a movie has no backdrop";
    EXPECT_EQ(m.description(), std::optional<QString>(QStringLiteral("A long voyage.")));
    EXPECT_EQ(m.keyText(), QStringLiteral("x:17"));
    EXPECT_EQ(heroYearText(m), QStringLiteral("2021"));
    EXPECT_EQ(heroRatingText(m), QStringLiteral("10.0")) << "clamped to 10";

    // The Arabic title serves the direction check on the view further down. The plot holds only
    // spaces, so trimming leaves nothing and the description must be absent, not an empty text.
    const HomeHeroItem s(Series({.playlistId = 4,
                                 .key = parseItemKey(QStringLiteral("x:s9")),
                                 .name = QStringLiteral("الميناء"),
                                 .cover = QStringLiteral("http://127.0.0.1:9/c.jpg"),
                                 .backdrop = QStringLiteral(""),
                                 .rating = 7.46,
                                 .plot = QStringLiteral("   ")}));
    EXPECT_FALSE(s.isMovie());
    EXPECT_EQ(s.posterText(), std::optional<QString>(QStringLiteral("http://127.0.0.1:9/c.jpg")));
    EXPECT_EQ(s.backdropText(), std::nullopt);
    EXPECT_EQ(s.description(), std::nullopt) << "a blank plot is none";
    EXPECT_EQ(heroYearText(s), QString());
    // One decimal is shown and the value is rounded, not cut: 7.46 gives 7.5, where cutting would
    // give 7.4.
    EXPECT_EQ(heroRatingText(s), QStringLiteral("7.5"));

    // A movie without stored information has no description; ratings that
    // are not positive finite numbers show no chip.
    for (const std::optional<double> rating :
         {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-2.0),
          std::optional<double>(std::numeric_limits<double>::quiet_NaN()),
          std::optional<double>(std::numeric_limits<double>::infinity())}) {
        // Infinity is hidden like a missing rating and not clamped to 10.0 as 12.345 was, so the
        // finite check has to come before the clamp. No info is set either, which covers the
        // absent description.
        const HomeHeroItem bare(Movie({.key = parseItemKey(QStringLiteral("u:b")), .name = "B", .rating = rating}));
        EXPECT_EQ(heroRatingText(bare), QString());
        EXPECT_EQ(bare.description(), std::nullopt);
    }

    // What QML reads: the year and rating in left-to-right isolates, the
    // title's and the description's own directions.
    const HeroItemView view = HeroItemView::of(s);
    // U+2066 opens a left-to-right isolate and U+2069 closes it, so the number keeps its order
    // inside right-to-left text such as this Arabic title's page.
    EXPECT_EQ(view.ratingText, QStringLiteral("\u2066") + "7.5" + QStringLiteral("\u2069"));
    EXPECT_TRUE(view.titleRightToLeft);
    EXPECT_EQ(view.kindIcon, QStringLiteral("series"));
    EXPECT_EQ(HeroItemView::of(m).yearText, QStringLiteral("\u2066") + "2021" + QStringLiteral("\u2069"));
    EXPECT_FALSE(HeroItemView::of(m).titleRightToLeft);
}

// The poster is 96 lower than the hero and two thirds as wide as high: 300 gives 204 by 136, 360
// gives 264 by 176. The text keeps 24 at its start, and at its end 24, or the poster's width plus
// 56. What remains is capped at 640 and never negative: 720 − 24 − 192 = 504, 600 − 48 = 552, and
// 30 − 48 becomes 0.
TEST(HeroRules, PosterFromSevenHundredTwentyWideAndTheTextBlockBesideIt)
{
    struct Case {
        qreal width, height;
        HeroLayout expected;
    } cases[] = {
        {719, 300, {.posterShown = false, .textStart = 24, .textEnd = 24, .textWidth = 640}},
        {600, 300, {.posterShown = false, .textStart = 24, .textEnd = 24, .textWidth = 552}},
        {720,
         300,
         {.posterShown = true,
          .posterWidth = 136,
          .posterHeight = 204,
          .textStart = 24,
          .textEnd = 192,
          .textWidth = 504}},
        {1280,
         360,
         {.posterShown = true,
          .posterWidth = 176,
          .posterHeight = 264,
          .textStart = 24,
          .textEnd = 232,
          .textWidth = 640}},
        {400, 300, {.posterShown = false, .textStart = 24, .textEnd = 24, .textWidth = 352}},
        // A hero too low for a poster of positive width shows none.
        {900, 96, {.posterShown = false, .textStart = 24, .textEnd = 24, .textWidth = 640}},
        {30, 300, {.posterShown = false, .textStart = 24, .textEnd = 24, .textWidth = 0}},
        {std::numeric_limits<qreal>::quiet_NaN(), 300, {.posterShown = false, .textWidth = 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const HeroLayout l = heroLayoutFor(c.width, c.height);
        EXPECT_EQ(l.posterShown, c.expected.posterShown);
        // EXPECT_DOUBLE_EQ fails when a side is not a number, so the row with a NaN width also
        // proves that the NaN does not leak into the measures.
        EXPECT_DOUBLE_EQ(l.posterWidth, c.expected.posterWidth);
        EXPECT_DOUBLE_EQ(l.posterHeight, c.expected.posterHeight);
        EXPECT_DOUBLE_EQ(l.textEnd, c.expected.textEnd);
        EXPECT_DOUBLE_EQ(l.textWidth, c.expected.textWidth);
    }
    // These are the two heights that the 1280 and 720 wide rows of the table use.
    EXPECT_EQ(heroHeight(true), 360);
    EXPECT_EQ(heroHeight(false), 300);
}

// An index still inside the list stays; any other becomes count − 1. Index 6 of 6 is already one
// past the end and gives 5. An empty list gives 0, not −1, so the result is never negative.
TEST(HeroRules, AnIndexPastANewEndBecomesTheLast)
{
    struct Case {
        int index, count, expected;
    } cases[] = {{4, 2, 1}, {1, 2, 1}, {0, 6, 0}, {5, 6, 5}, {6, 6, 5}, {3, 0, 0}, {0, 0, 0}, {2, 1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(heroIndexAfterResize(c.index, c.count), c.expected) << c.index << " of " << c.count;
}

} // namespace
} // namespace torvel
