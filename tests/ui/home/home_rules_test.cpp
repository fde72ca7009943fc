// The home page's rules: tile counts and widths of its three kinds of rows
// on each form factor, the rows' heights at two text scales, the page's
// body, sections, row forms, pill and first focus from what the watches
// gave, and where the focus goes once the Continue watching row is gone.

#include "ui/home/home_rules.h"

#include <gtest/gtest.h>

#include <limits>

// A namespace of its own: the tests compile in batches.
namespace torvel::home_rules_test {
namespace {

using K = HomeRowKind;
constexpr qreal kNaN = std::numeric_limits<qreal>::quiet_NaN();

TEST(HomeRules, TileCountsAndWidthsFollowTheFormFactorAndWidth)
{
    const struct {
        FormFactor form;
        qreal width;
        K kind;
        qreal count, tile;
    } cases[] = {
        // Desktop: ⌊(W − 32) / (B + 16)⌋ + 0.2.
        {FormFactor::desktop, 1280, K::poster, 6.2, 1148.8 / 6.2},
        {FormFactor::desktop, 1920, K::poster, 9.2, 1740.8 / 9.2},
        {FormFactor::desktop, 1280, K::continueWatching, 3.2, 374},
        {FormFactor::desktop, 1920, K::continueWatching, 5.2, 1804.8 / 5.2},
        {FormFactor::desktop, 1280, K::channels, 3.2, 374},
        {FormFactor::desktop, 1920, K::channels, 5.2, 1804.8 / 5.2},
        // Never below the phone's count.
        {FormFactor::desktop, 400, K::poster, 3.2, 99},
        {FormFactor::desktop, 500, K::continueWatching, 1.8, (452 - 12.8) / 1.8},
        // No usable width: the phone's count and the fallback tile.
        {FormFactor::desktop, kNaN, K::poster, 3.2, 120},
        {FormFactor::desktop, 0, K::channels, 1.6, 120},
        // Phone and television: fixed counts.
        {FormFactor::phone, 400, K::poster, 3.2, 99},
        {FormFactor::phone, 400, K::continueWatching, 1.8, 339.2 / 1.8},
        {FormFactor::phone, 400, K::channels, 1.6, 214},
        {FormFactor::tv, 1280, K::poster, 5, 233.6},
        {FormFactor::tv, 1280, K::continueWatching, 3.5, 1192 / 3.5},
        {FormFactor::tv, 1280, K::channels, 4, 296},
        {FormFactor::tv, 1920, K::poster, 5, 361.6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << enumText(c.form).toStdString() << " " << c.width << " " << int(c.kind));
        EXPECT_DOUBLE_EQ(homeTileCount(c.form, c.width, c.kind), c.count);
        EXPECT_NEAR(homeTileWidth(c.form, c.width, c.kind), c.tile, 1e-9);
    }
}

TEST(HomeRules, RowHeightsGrowWithTheTextScale)
{
    const LineStyle title{.fontSize = 16, .lineHeight = 1.25};
    const LineStyle caption{.fontSize = 12, .lineHeight = 1.3};
    // 176 × 3 / 2 + 2 × 20 + 34 + 15.6; at 1.5: + 2 × 30 + 34 + 23.4.
    EXPECT_NEAR(posterRowHeight(title, caption, 1, 176), 353.6, 1e-9);
    EXPECT_NEAR(posterRowHeight(title, caption, 1.5, 176), 381.4, 1e-9);
    // Missing sizes and line heights count 14 and 1.4.
    EXPECT_NEAR(posterRowHeight({}, {}, 1, 100), 150 + 39.2 + 34 + 19.6, 1e-9);
    // A channel row is at least 72; a large title makes it taller.
    EXPECT_DOUBLE_EQ(channelRowHeight(title, 1), 72);
    EXPECT_DOUBLE_EQ(channelRowHeight(title, 1.5), 72);
    EXPECT_NEAR(channelRowHeight({.fontSize = 32, .lineHeight = 1.5}, 1.5), 88, 1e-9);
    EXPECT_DOUBLE_EQ(channelRowHeight({.fontSize = 32, .lineHeight = 1.5}, 1), 72); // 48 + 16 is below 72
}

TEST(HomeRules, ARowFormPutsAFailureFirstThenLoadingThenEmpty)
{
    EXPECT_EQ(homeRowForm({}), HomeRowForm::loading);
    EXPECT_EQ(homeRowForm({.failed = true}), HomeRowForm::error);
    // A failure wins even over an earlier list.
    EXPECT_EQ(homeRowForm({.hasList = true, .count = 5, .failed = true}), HomeRowForm::error);
    EXPECT_EQ(homeRowForm({.hasList = true, .count = 0}), HomeRowForm::hidden);
    EXPECT_EQ(homeRowForm({.hasList = true, .count = 3}), HomeRowForm::items);
}

HomeInputs homeReady()
{
    HomeInputs in;
    in.known = true;
    in.playlistId = 7;
    const HomeWatch empty{.hasList = true};
    in.continueWatching = in.channels = in.movies = in.series = in.moreMovies = empty;
    return in;
}

TEST(HomeRules, ThePageBodyFollowsThePlaylistAndTheWatches)
{
    HomeInputs in;
    EXPECT_EQ(homeLayoutFor(in).view, HomeView::loading);
    in.known = true;
    EXPECT_EQ(homeLayoutFor(in).view, HomeView::noPlaylist);
    EXPECT_TRUE(homeLayoutFor(in).sections.isEmpty());

    in = homeReady();
    EXPECT_EQ(homeLayoutFor(in).view, HomeView::nothing);
    // A watch still without an answer shows its loading row; the loading
    // page stands only while no section is registered.
    in.moreMovies = {};
    EXPECT_EQ(homeLayoutFor(in).view, HomeView::content);
    EXPECT_EQ(homeLayoutFor(in).sections, QStringList{QStringLiteral("series")});
    EXPECT_EQ(homeLayoutFor(in).seriesForm, HomeRowForm::loading);
    // …but not the Continue watching watch when the switch is off.
    in = homeReady();
    in.continueOn = false;
    in.continueWatching = {};
    EXPECT_EQ(homeLayoutFor(in).view, HomeView::nothing);
    // A failed watch shows its error row: the page has content.
    in = homeReady();
    in.channels = {.failed = true};
    const HomeLayout failed = homeLayoutFor(in);
    EXPECT_EQ(failed.view, HomeView::content);
    EXPECT_EQ(failed.sections, QStringList{QStringLiteral("channels")});
    EXPECT_EQ(failed.channelsForm, HomeRowForm::error);
}

TEST(HomeRules, SectionsComeInTheirOrderAndOnlyWhenShown)
{
    HomeInputs in = homeReady();
    in.heroCount = 4;
    in.syncFailed = true;
    in.continueWatching = {.hasList = true, .count = 2};
    in.channels = {};
    in.movies = {.hasList = true, .count = 20};
    in.series = {.hasList = true, .count = 3};
    const HomeLayout all = homeLayoutFor(in);
    EXPECT_EQ(all.sections, (QStringList{"hero", "stale", "cw", "channels", "movies", "series"}));
    EXPECT_EQ(all.channelsForm, HomeRowForm::loading);
    EXPECT_EQ(all.seriesRowKey, QStringLiteral("home-series"));

    in.continueOn = false;
    in.syncFailed = false;
    in.channels = {.hasList = true};
    EXPECT_EQ(homeLayoutFor(in).sections, (QStringList{"hero", "movies", "series"}));
}

TEST(HomeRules, MoreMoviesStandsInOnlyForSeriesThatLoadedEmpty)
{
    const struct {
        HomeWatch series, more;
        const char *rowKey;
        HomeRowForm form;
    } cases[] = {
        {{.hasList = true}, {.hasList = true, .count = 1}, "home-more-movies", HomeRowForm::items},
        // 20 movies or fewer: the further list is empty and the row hidden.
        {{.hasList = true}, {.hasList = true, .count = 0}, "home-more-movies", HomeRowForm::hidden},
        {{.hasList = true}, {}, "home-more-movies", HomeRowForm::loading},
        {{.hasList = true}, {.failed = true}, "home-more-movies", HomeRowForm::error},
        // While the series load or after their failure: Latest series.
        {{}, {.hasList = true, .count = 5}, "home-series", HomeRowForm::loading},
        {{.failed = true}, {.hasList = true, .count = 5}, "home-series", HomeRowForm::error},
        {{.hasList = true, .count = 2}, {.hasList = true, .count = 5}, "home-series", HomeRowForm::items},
    };
    for (const auto &c : cases) {
        HomeInputs in = homeReady();
        in.movies = {.hasList = true, .count = 20};
        in.series = c.series;
        in.moreMovies = c.more;
        const HomeLayout out = homeLayoutFor(in);
        SCOPED_TRACE(c.rowKey);
        EXPECT_EQ(out.seriesRowKey, QLatin1String(c.rowKey));
        EXPECT_EQ(out.seriesForm, c.form);
        EXPECT_EQ(out.sections.contains(QStringLiteral("series")), c.form != HomeRowForm::hidden);
    }
}

TEST(HomeRules, ThePillAndTheFailureBannerNeverShowTogether)
{
    HomeInputs in = homeReady();
    in.movies = {.hasList = true, .count = 3};
    in.freshnessKnown = true;
    EXPECT_EQ(homeLayoutFor(in).pill, HomePill::start);
    in.heroCount = 3;
    EXPECT_EQ(homeLayoutFor(in).pill, HomePill::overHero);
    in.syncFailed = true;
    EXPECT_EQ(homeLayoutFor(in).pill, HomePill::none);
    EXPECT_EQ(homeLayoutFor(in).sections.mid(0, 2), (QStringList{"hero", "stale"}));
    in.heroCount = 0;
    EXPECT_EQ(homeLayoutFor(in).sections.value(0), QStringLiteral("stale"));
    // Without a known freshness there is no pill.
    in.syncFailed = false;
    in.freshnessKnown = false;
    EXPECT_EQ(homeLayoutFor(in).pill, HomePill::none);
}

TEST(HomeRules, TheFirstRowTakesTheTelevisionsFocusEvenWhenItTurnsOutHidden)
{
    HomeInputs in = homeReady();
    in.tv = true;
    in.movies = {.hasList = true, .count = 3};
    // Continue watching is on but empty: its hidden row holds the flag.
    EXPECT_EQ(homeLayoutFor(in).autofocusSection, HomeAutofocus::continueWatching);
    in.continueOn = false;
    EXPECT_EQ(homeLayoutFor(in).autofocusSection, HomeAutofocus::channels);
    // The hero's button takes it; nothing does off the television.
    in.heroCount = 2;
    EXPECT_EQ(homeLayoutFor(in).autofocusSection, HomeAutofocus::none);
    in.heroCount = 0;
    in.tv = false;
    EXPECT_EQ(homeLayoutFor(in).autofocusSection, HomeAutofocus::none);
    // With no row at all the nothing-here panel keeps it.
    in.tv = true;
    in.movies = {.hasList = true, .count = 0};
    ASSERT_EQ(homeLayoutFor(in).view, HomeView::nothing);
    EXPECT_EQ(homeLayoutFor(in).autofocusSection, HomeAutofocus::none);
}

TEST(HomeRules, TheFocusMovesToTheNextSectionElseTheNearestAbove)
{
    EXPECT_EQ(homeRefocusCandidates({"hero", "stale", "cw", "channels", "movies"}),
              (QStringList{"channels", "movies", "stale", "hero"}));
    EXPECT_EQ(homeRefocusCandidates({"hero", "cw"}), QStringList{"hero"});
    EXPECT_EQ(homeRefocusCandidates({"cw"}), QStringList{});
}

} // namespace
} // namespace torvel::home_rules_test
