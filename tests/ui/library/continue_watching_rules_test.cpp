// The continue-watching tile's rules (title, artwork, progress, minutes left
// in the three languages), the series title read back from a recorded
// episode title, and the columns of the two grids.

#include "ui/library/continue_watching_page.h"
#include "ui/library/continue_watching_rules.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace torvel;

namespace {

// Fields not named here keep their defaults, so each test sets only the names, images or type its
// rule reads. Position and duration have the same type, so swapping the two arguments would
// compile and quietly turn a tile half way through into a finished one.
ContinueWatchingEntry movieEntry(std::optional<qint64> position, std::optional<qint64> duration)
{
    return {.playlistId = 1,
            .type = MediaKind::movie,
            .itemKey = QStringLiteral("x:1"),
            .name = QStringLiteral("Dune"),
            .positionMs = position,
            .durationMs = duration};
}

TEST(ContinueWatchingRules, TitleFallsBackFromTheRecordedNameToTheCatalogNames)
{
    // An entry stays a movie in all of these cases, so the third one also shows that the series'
    // name is reached without the entry being an episode.
    struct Case {
        const char *name;
        QString recorded;
        std::optional<QString> movie, series;
        QString title;
    };
    // An empty pair of braces gives a null string for the recorded name and no value for a catalog
    // name. Blankness is judged with the spaces ignored, yet a name that is kept keeps them: "
    // Dune " comes back with both of its spaces.
    const Case cases[] = {
        {"the recorded name as stored", QStringLiteral(" Dune "), QStringLiteral("Dune II"), {}, " Dune "},
        {"blank name: the movie's", QStringLiteral("  "), QStringLiteral("Dune II"), QStringLiteral("Harbour"),
         "Dune II"},
        {"blank movie name: the series'", {}, QStringLiteral(" "), QStringLiteral("Harbour"), "Harbour"},
        {"nothing: empty", {}, std::nullopt, QStringLiteral("\t"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ContinueWatchingEntry e = movieEntry(10, 100);
        e.name = c.recorded;
        e.movieName = c.movie;
        e.seriesName = c.series;
        EXPECT_EQ(continueTileTitle(e), c.title);
    }
}

TEST(ContinueWatchingRules, ArtworkTakesTheFirstImageThatIsNotBlank)
{
    struct Case {
        const char *name;
        MediaKind kind;
        std::optional<QString> episode, cover, poster, recorded;
        QString art;
    };
    const QString ep = QStringLiteral("http://img/ep.jpg"), cover = QStringLiteral("http://img/cover.jpg"),
                  poster = QStringLiteral("http://img/poster.jpg"), rec = QStringLiteral("http://img/rec.jpg");
    // Each case also fills images that must lose or be ignored: the movie cases carry an episode
    // image and a series cover, so a rule that forgot to look at the type would pick the wrong
    // one. A blank recorded image gives an empty string, not its space.
    const Case cases[] = {
        {"episode: its own image first", MediaKind::episode, ep, cover, poster, rec, ep},
        {"episode: then the series cover", MediaKind::episode, QStringLiteral(" "), cover, poster, rec, cover},
        {"episode: never the movie poster", MediaKind::episode, std::nullopt, std::nullopt, poster, rec, rec},
        {"movie: its poster", MediaKind::movie, ep, cover, poster, rec, poster},
        {"movie: the recorded image last", MediaKind::movie, ep, cover, QStringLiteral(""), rec, rec},
        {"nothing at all", MediaKind::movie, std::nullopt, std::nullopt, std::nullopt, QStringLiteral(" "), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ContinueWatchingEntry e = movieEntry(10, 100);
        e.type = c.kind;
        e.episodeImage = c.episode;
        e.seriesCover = c.cover;
        e.moviePoster = c.poster;
        e.image = c.recorded;
        EXPECT_EQ(continueTileArtwork(e), c.art);
    }
}

TEST(ContinueWatchingRules, ProgressAndMinutesLeft)
{
    struct Case {
        const char *name;
        std::optional<qint64> position, duration;
        std::optional<double> progress;
        std::optional<qint64> minutes;
    };
    // Minutes are rounded up: 100,000 ms is 1.67 minutes and shows as 2, 60,000 ms is exactly 1,
    // and 60,001 ms is already 2. Progress is position over duration, held at 1 when the position
    // lies beyond the end. At or past the end there is a full strip but no minutes.
    const Case cases[] = {
        {"exactly 95 %: 100,000 ms left", 1'900'000, 2'000'000, 0.95, 2},
        {"1 ms left", 1'999'999, 2'000'000, 1'999'999.0 / 2'000'000, 1},
        {"exactly a minute left", 1'940'000, 2'000'000, 0.97, 1},
        {"a minute and 1 ms left", 1'939'999, 2'000'000, 1'939'999.0 / 2'000'000, 2},
        {"no duration", 50'000, std::nullopt, std::nullopt, std::nullopt},
        {"a duration below 1 ms", 50'000, 0, std::nullopt, std::nullopt},
        {"position 0", 0, 2'000'000, std::nullopt, std::nullopt},
        {"no position", std::nullopt, 2'000'000, std::nullopt, std::nullopt},
        {"at the end", 2'000'000, 2'000'000, 1.0, std::nullopt},
        {"beyond the duration: a full strip", 3'000'000, 2'000'000, 1.0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ContinueWatchingEntry e = movieEntry(c.position, c.duration);
        const std::optional<double> progress = continueProgress(e);
        // Stops the test on a mismatch, so that the expected value below is not read when it is
        // unset.
        ASSERT_EQ(progress.has_value(), c.progress.has_value());
        if (progress) {
            EXPECT_DOUBLE_EQ(*progress, *c.progress);
        }
        EXPECT_EQ(continueMinutesLeft(e), c.minutes);
        const ContinueTileView view = ContinueTileView::of(e);
        // The view holds plain numbers in place of optionals. -1 stands for no progress and 0 for
        // no minutes; neither can be a real value, since progress is above 0 when present and the
        // minutes are rounded up to at least 1.
        EXPECT_DOUBLE_EQ(view.progress, c.progress.value_or(-1));
        EXPECT_EQ(view.minutesLeft, c.minutes.value_or(0));
    }
}

TEST(ContinueWatchingRules, MinutesLineInTheThreeLanguages)
{
    struct Case {
        AppLanguage language;
        qint64 minutes;
        const char *text;
    };
    // Arabic needs four forms: one and two are written as words without a digit, 3 takes the
    // plural noun, and 11 and 100 take the singular. 1250 shows that no thousands separator is
    // inserted.
    const Case cases[] = {
        {AppLanguage::en, 1, "1 min left"},       {AppLanguage::en, 2, "2 min left"},
        {AppLanguage::en, 1250, "1250 min left"}, {AppLanguage::fr, 1, "1 min restante"},
        {AppLanguage::fr, 2, "2 min restantes"},  {AppLanguage::ar, 1, "تبقّت دقيقة واحدة"},
        {AppLanguage::ar, 2, "تبقّت دقيقتان"},     {AppLanguage::ar, 3, "تبقّت 3 دقائق"},
        {AppLanguage::ar, 11, "تبقّت 11 دقيقة"},   {AppLanguage::ar, 100, "تبقّت 100 دقيقة"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(continueMinutesText(appLocalizationsFor(c.language), c.minutes), QString::fromUtf8(c.text));
    }
    // Unset and 0 both have to give no text, because the tile view turns unset minutes into 0.
    for (std::optional<qint64> none : {std::optional<qint64>(), std::optional<qint64>(0)})
        EXPECT_EQ(continueMinutesText(appLocalizationsFor(AppLanguage::ar), none), QString());
}

TEST(ContinueWatchingRules, SeriesTitleFromTheRecordedEpisodeTitle)
{
    struct Case {
        const char *name;
        std::optional<QString> series;
    };
    // The name is both the input and the trace label. The title is what stands before the season
    // or special marker, trimmed; with nothing before the marker there is no title. A lower-case
    // "s2" or a word such as "Spy" is no marker, so those names come back whole.
    const Case cases[] = {
        {"Harbour · S2 E5", QStringLiteral("Harbour")},
        {"Harbour · S2 E5 · SP", QStringLiteral("Harbour")},
        {"S1 E2 · Pilot", std::nullopt},
        {"SP", std::nullopt},
        {"  Harbour · S2  ", QStringLiteral("Harbour")},
        {"الميناء · S1 E3", QStringLiteral("الميناء")},
        {"Harbour · s2 e5", QStringLiteral("Harbour · s2 e5")},
        {"Spy · Games", QStringLiteral("Spy · Games")},
        {" · S1 E1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seriesTitleFromHistoryName(QString::fromUtf8(c.name)), c.series);
    }
}

TEST(ContinueWatchingRules, GridColumnsOffAndOnTheTelevision)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double width;
        int columns;
    };
    // The limits fit tiles of at least 150 with gaps of 16 and 48 of side margins: two tiles need
    // 2 * 150 + 16 + 48 = 364, four need 696. The count is held between 1 and 4, and NaN falls to
    // 1.
    for (const Case &c : {Case{640, 3}, Case{363, 1}, Case{364, 2}, Case{200, 1}, Case{0, 1}, Case{-5, 1}, Case{nan, 1},
                          Case{696, 4}, Case{2560, 4}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(continueGridColumns(c.width), c.columns);
    }
    // 1,280 wide: three and a half tiles of 340.6 give floor(1248 / 356.6) = 3.
    for (const Case &c : {Case{1280, 3}, Case{1920, 3}, Case{400, 3}, Case{0, 3}, Case{nan, 3}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(continueTvColumns(c.width), c.columns);
    }
    // Three columns have two gaps, hence 32: (640 - 80) / 3 is about 186.7 and (1280 - 80) / 3 is
    // 400. In the last check 20 - 48 - 16 is negative, and the width is held at 0.
    EXPECT_DOUBLE_EQ(continueTileWidth(640, 3), (640.0 - 48 - 32) / 3);
    EXPECT_DOUBLE_EQ(continueTileWidth(1280, 3), (1280.0 - 48 - 32) / 3);
    EXPECT_DOUBLE_EQ(continueTileWidth(20, 2), 0);
}

TEST(ContinueWatchingRules, TileViewKeepsTheTitlesOwnDirection)
{
    // The first letter with a direction decides. The Arabic title stays right-to-left despite the
    // Latin "S1 E3" after it, and the digits of "2049" have no strong direction, so the "D" makes
    // that title left-to-right.
    ContinueWatchingEntry e = movieEntry(10, 100);
    e.name = QStringLiteral("الميناء · S1 E3");
    EXPECT_TRUE(ContinueTileView::of(e).titleRightToLeft);
    e.name = QStringLiteral("2049 Dune");
    EXPECT_FALSE(ContinueTileView::of(e).titleRightToLeft);
}

} // namespace
