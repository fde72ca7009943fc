// The roads of a new user, keys only, on the real program: each road starts
// in a fresh home, adds the fake provider's Xtream login from the welcome
// page and walks on to one destination, watched through the trace lines
// and grabbed onto a contact sheet of its own (e2e-road-<n>-sheet.png).

#include "frame/support/qt_printers.h"
#include "host/e2e_road_kit.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace torvel::test::e2e;

const QRegularExpression &movieDetailsLocation()
{
    static const QRegularExpression pattern(QStringLiteral("^ui: location /movies/detail[?]key="));
    return pattern;
}

// The General settings' language row: its choice dialog, the option at
// `option` (0 the device's language, then English, Arabic, French) chosen;
// true once the language line `line` came and the focus is back on the row.
bool chooseLanguage(App &app, int option, const QString &line)
{
    const QString target = QStringLiteral("choice-dialog-option-%1").arg(option);
    const qsizetype seen = app.focusLines().size();
    pressKey(QStringLiteral("Return"));
    if (!app.waitForFocusAfter(seen).startsWith(QStringLiteral("choice-dialog-option-")))
        return false;
    if (app.focus() != target && moveFocusTo(app, QStringLiteral("Down"), {target}, 4) != target)
        return false;
    const qsizetype mark = app.mark();
    pressKey(QStringLiteral("Return"));
    return app.waitForLineAfter(mark, line) && app.waitForFocus(QStringLiteral("settings-app-language"));
}

// Settings from the rail, into its page, Down to the row `row` of the
// settings home ("settings-row-<row>"), and Return: true once `location`
// is shown.
bool openSettingsRow(App &app, RootGrabs &grabs, const QString &row, const QString &location)
{
    if (!openDestination(app, Destination::settings))
        return false;
    const QString key = QStringLiteral("settings-row-") + row;
    // Into the page: its bar, or the row it had focused before.
    QString at = app.focus();
    for (int i = 0; i < 2 && at.startsWith(QStringLiteral("desktopDestination")); ++i)
        at = moveFocusTo(app, app.intoPage(), {}, 1);
    if (at != key && moveFocusTo(app, QStringLiteral("Down"), {key}, 8) != key)
        return false;
    grabs.take(QStringLiteral("settings"));
    return pressUntilLocation(app, QStringLiteral("Return"), location);
}

// Settings from the rail, General, its language row focused.
bool openLanguageRow(App &app, RootGrabs &grabs)
{
    if (!openSettingsRow(app, grabs, QStringLiteral("general"), QStringLiteral("/settings/general")))
        return false;
    const QString language = QStringLiteral("settings-app-language");
    if (app.focus() != language && moveFocusTo(app, QStringLiteral("Down"), {language}, 3) != language)
        return false;
    grabs.take(QStringLiteral("general"));
    return true;
}

// A language of the program as the road chooses it in the settings: its
// code, its option in the choice dialog and the trace line that follows.
struct RoadLanguage {
    const char *code;
    int option;
    const char *line;
};
const RoadLanguage kEnglish{"en", 1, "ui: language en ltr"};
const RoadLanguage kFrench{"fr", 3, "ui: language fr ltr"};
const RoadLanguage kArabic{"ar", 2, "ui: language ar rtl"};

// Switches the program to `language` through the settings (English is the
// fresh home's own: nothing to do) and comes back to Live TV.
void switchLanguage(App &app, RootGrabs &grabs, const RoadLanguage &language)
{
    if (qstrcmp(language.code, kEnglish.code) == 0)
        return;
    ASSERT_TRUE(openLanguageRow(app, grabs)) << app.err().toStdString();
    ASSERT_TRUE(chooseLanguage(app, language.option, QString::fromLatin1(language.line))) << app.err().toStdString();
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Escape"), QStringLiteral("/settings")))
        << app.err().toStdString();
    ASSERT_TRUE(openDestination(app, Destination::live)) << app.err().toStdString();
    // Into the page until a channel row holds the focus (the category pane
    // lies on the way).
    const auto onARow = [&] { return app.focus().startsWith(QStringLiteral("live-channel-x:")); };
    // The page may put the focus on its row by itself.
    (void)app.waitUntil(onARow, 5000);
    for (int i = 0; i < 3 && !onARow(); ++i) {
        pressKey(app.intoPage());
        (void)app.waitUntil(onARow, 5000);
    }
    ASSERT_TRUE(onARow()) << app.err().toStdString();
}

// On the player page with something playing: the focus onto the seek bar
// or the picture (where Right seeks), then Right until the position told
// is at least `seconds`. Gives the last position told.
int seekOnTo(App &app, int seconds)
{
    const QStringList seekers{QStringLiteral("player-seek"), QStringLiteral("player-video")};
    if (!seekers.contains(app.focus()))
        (void)moveFocusTo(app, QStringLiteral("Tab"), seekers, 6);
    const qsizetype mark = app.mark();
    for (int press = 0; press < 12 && app.positionSince(mark) < seconds; ++press) {
        const qsizetype before = app.mark();
        pressKey(QStringLiteral("Right"));
        // Each press moves the position by a step: wait for the line it
        // causes before the next.
        (void)app.waitUntil([&] { return app.positionSince(before) >= 0; }, 10000);
    }
    return app.positionSince(mark);
}

// Into the grid of a browse screen until its first tile (`<prefix>0`) has
// the focus: into the page from the category pane, or Down from the header when the
// grid was still empty at the first press, then toward the row's start.
bool focusFirstTile(App &app, const QString &prefix)
{
    const QString first = prefix + QLatin1Char('0');
    // The page opens with its category pane's first row focused (after its
    // filter field for a moment).
    if (!app.waitForFocus(QStringLiteral("category-pane-row-all")))
        return false;
    // Into the page goes through the grid itself on to its first tile.
    pressKey(app.intoPage());
    if (app.waitForFocus(first, 10000))
        return true;
    QString at = app.focus();
    for (int i = 0; i < 4 && !at.startsWith(prefix) && !at.startsWith(QStringLiteral("category-pane")); ++i)
        at = moveFocusTo(app, QStringLiteral("Down"), {first}, 1);
    for (int i = 0; i < 6 && at.startsWith(prefix) && at != first; ++i)
        at = moveFocusTo(app, app.towardRail(), {first}, 1);
    return at == first;
}

// The first start: the login, the home's rows, a film from Movies played
// and left past half a minute. The second start of the program in the same
// home offers to resume the film where it was left; resumed, it plays from
// there, and Back leads to its details again.
void walkTheFilmRoad(const RoadLanguage &language)
{
    RoadRun road(QStringLiteral("road-1-%1").arg(QString::fromLatin1(language.code)));
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    std::shared_ptr<Home> home = std::make_shared<Home>();
    {
        App app(home);
        road.addXtreamLoginFromWelcome(app);
        switchLanguage(app, grabs, language);
        if (::testing::Test::HasFatalFailure())
            return;
        grabs.take(QStringLiteral("live"));

        // The home: its hero and its rows of films and series.
        ASSERT_TRUE(openDestination(app, Destination::home)) << app.err().toStdString();
        ASSERT_EQ(moveFocusTo(app, app.intoPage(), {QStringLiteral("hero-primary")}, 2), QStringLiteral("hero-primary"))
            << app.err().toStdString();
        grabs.take(QStringLiteral("home"));
        EXPECT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("home-movies-tile-0")}, 1),
                  QStringLiteral("home-movies-tile-0"));
        EXPECT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("home-series-tile-0")}, 1),
                  QStringLiteral("home-series-tile-0"));
        grabs.take(QStringLiteral("home-rows"));

        // Movies, the first film, its details.
        ASSERT_TRUE(openDestination(app, Destination::movies)) << app.err().toStdString();
        ASSERT_TRUE(focusFirstTile(app, QStringLiteral("movies-tile-"))) << app.err().toStdString();
        grabs.take(QStringLiteral("movies"));
        qsizetype mark = app.mark();
        pressKey(QStringLiteral("Return"));
        ASSERT_FALSE(app.waitForMatchAfter(mark, movieDetailsLocation()).isEmpty()) << app.err().toStdString();
        // Opened by keys, the page gives its first action the focus itself.
        ASSERT_TRUE(app.waitForFocus(QStringLiteral("movie-details-play"), 10000)) << app.focus().toStdString();
        grabs.take(QStringLiteral("details"));

        // Played, moved on past the half minute from which a position is
        // kept, and left: back on its details.
        mark = app.mark();
        pressKey(QStringLiteral("Return"));
        ASSERT_TRUE(app.waitForLocationAfter(mark, QStringLiteral("/player"))) << app.err().toStdString();
        ASSERT_TRUE(app.waitUntil([&] { return app.playerState() == u"playing"; }, 60000)) << app.err().toStdString();
        EXPECT_GE(seekOnTo(app, 40), 40) << app.err().toStdString();
        grabs.take(QStringLiteral("playing"));
        mark = app.mark();
        ASSERT_TRUE(escapeUntilTheLocationChanges(app)) << app.err().toStdString();
        EXPECT_FALSE(app.waitForMatchAfter(mark, movieDetailsLocation()).isEmpty()) << app.err().toStdString();
        grabs.take(QStringLiteral("back-on-details"));
        closeAndExpectACleanExit(app);
        EXPECT_TRUE(runWarnings(app.linesSince(0)).isEmpty())
            << runWarnings(app.linesSince(0)).join('\n').toStdString();
    }

    // The second start: the playlist is there, the film offers its resume.
    App app(home);
    ASSERT_FALSE(app.waitForMatch(QRegularExpression(QStringLiteral("^ui: location /(home|live)")), 60000).isEmpty())
        << app.err().toStdString();
    ASSERT_TRUE(road.meetWindow(app));
    ASSERT_TRUE(openDestination(app, Destination::movies)) << app.err().toStdString();
    ASSERT_TRUE(focusFirstTile(app, QStringLiteral("movies-tile-"))) << app.err().toStdString();
    qsizetype mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_FALSE(app.waitForMatchAfter(mark, movieDetailsLocation()).isEmpty()) << app.err().toStdString();
    // Opened by keys with the film's saved place, the page gives "Resume
    // from" the focus itself (once the place is read, after the page's
    // first frame), so that a first OK keeps the place.
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("movie-details-resume"), 10000)) << app.focus().toStdString();
    EXPECT_FALSE(app.focusLines().contains(QStringLiteral("ui: focus movie-details-play")))
        << "Play never had the focus";
    grabs.take(QStringLiteral("resume-offered"));

    mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForLocationAfter(mark, QStringLiteral("/player"))) << app.err().toStdString();
    ASSERT_TRUE(app.waitUntil([&] { return app.positionSince(mark) >= 0; }, 60000)) << app.err().toStdString();
    // The start position is applied once the player says the stream can be
    // sought, after its first frame: the first position told may come
    // before. Played from its beginning, the film could not reach 30 s in
    // the 25 s waited.
    EXPECT_TRUE(app.waitUntil([&] { return app.positionSince(mark) >= 30; }, 25000))
        << "it plays on from where it was left, not from " << app.positionSince(mark);
    grabs.take(QStringLiteral("resumed"));
    mark = app.mark();
    ASSERT_TRUE(escapeUntilTheLocationChanges(app)) << app.err().toStdString();
    EXPECT_FALSE(app.waitForMatchAfter(mark, movieDetailsLocation()).isEmpty()) << app.err().toStdString();
    grabs.take(QStringLiteral("back-on-details"));
    road.finish(app);
}

TEST(EndToEndRoads, FilmFromTheHomeToItsDetailsPlaysAndResumesOnTheSecondStart) { walkTheFilmRoad(kEnglish); }

TEST(EndToEndRoads, FilmFromTheHomeToItsDetailsPlaysAndResumesOnTheSecondStartInFrench) { walkTheFilmRoad(kFrench); }

TEST(EndToEndRoads, FilmFromTheHomeToItsDetailsPlaysAndResumesOnTheSecondStartInArabic) { walkTheFilmRoad(kArabic); }

// Presses Tab until `key` has the focus on the player page. Tab moves only
// while the controls show; a press on a hidden bar first shows them (Return
// on the picture does), so the walk starts again from the play button.
bool tabOnPlayerTo(App &app, const QString &key)
{
    for (int round = 0; round < 4; ++round) {
        if (app.focus() == QStringLiteral("player-video")) {
            const qsizetype seen = app.focusLines().size();
            pressKey(QStringLiteral("Return"));
            (void)app.waitForFocusAfter(seen);
        }
        if (moveFocusTo(app, QStringLiteral("Tab"), {key, QStringLiteral("player-video")}, 8) == key)
            return true;
    }
    return false;
}

// A series from Series, its second season, an episode played; the player's
// episodes panel starts the next one; Back leads to the series, and the
// home's continue-watching row starts with the episode.
TEST(EndToEndRoads, SeriesSeasonEpisodeAndTheNextFromThePlayersPanelShowOnContinueWatching)
{
    RoadRun road(QStringLiteral("road-2"));
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    App app;
    road.addXtreamLoginFromWelcome(app);

    ASSERT_TRUE(openDestination(app, Destination::series)) << app.err().toStdString();
    ASSERT_TRUE(focusFirstTile(app, QStringLiteral("series-tile-"))) << app.err().toStdString();
    grabs.take(QStringLiteral("series"));
    qsizetype mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_FALSE(app.waitForMatchAfter(mark, QRegularExpression(QStringLiteral("^ui: location /series/detail[?]key=")))
                     .isEmpty())
        << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("series-episode-x:1101")}, 4),
              QStringLiteral("series-episode-x:1101"))
        << app.err().toStdString();
    // Up goes back the way Down came, to the main button; the pane beside it
    // (past the favourite) is entered at the same episode, and Up from there
    // reaches the seasons.
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Up"), {QStringLiteral("series-watch")}, 1),
              QStringLiteral("series-watch"))
        << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Right"), {QStringLiteral("series-episode-x:1101")}, 3),
              QStringLiteral("series-episode-x:1101"))
        << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Up"), {QStringLiteral("series-season-1")}, 1),
              QStringLiteral("series-season-1"))
        << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Right"), {QStringLiteral("series-season-2")}, 1),
              QStringLiteral("series-season-2"));
    // Choosing the season leads on to its first episode.
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("series-episode-x:1201"))) << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("series-episode-x:1202")}, 1),
              QStringLiteral("series-episode-x:1202"));
    grabs.take(QStringLiteral("season-2"));

    mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForLocationAfter(mark, QStringLiteral("/player"))) << app.err().toStdString();
    ASSERT_TRUE(app.waitUntil([&] { return app.playerState() == u"playing"; }, 60000)) << app.err().toStdString();
    grabs.take(QStringLiteral("episode"));

    // The episodes panel opens on the episode that plays; the next one
    // below it plays in its place.
    ASSERT_TRUE(tabOnPlayerTo(app, QStringLiteral("player-episodes"))) << app.err().toStdString();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("series-panel-episode-x:1202"))) << app.err().toStdString();
    grabs.take(QStringLiteral("episodes-panel"));
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("series-panel-episode-x:1203")}, 1),
              QStringLiteral("series-panel-episode-x:1203"));
    mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForLineAfter(mark, QStringLiteral("ui: player opening"))) << app.err().toStdString();
    ASSERT_TRUE(app.waitUntil([&] { return app.playerState() == u"playing"; }, 60000)) << app.err().toStdString();
    EXPECT_TRUE(app.linesSince(mark, QStringLiteral("ui: location ")).isEmpty()) << "the next episode plays in place";
    grabs.take(QStringLiteral("next-episode"));

    mark = app.mark();
    ASSERT_TRUE(escapeUntilTheLocationChanges(app)) << app.err().toStdString();
    EXPECT_FALSE(app.waitForMatchAfter(mark, QRegularExpression(QStringLiteral("^ui: location /series/detail[?]key=")))
                     .isEmpty())
        << app.err().toStdString();
    grabs.take(QStringLiteral("back-on-series"));

    // Back to the series list, then the home: continue watching comes first
    // below the hero.
    // (Back inside the episode list first goes up to the season chips.)
    bool onSeries = false;
    for (int press = 0; press < 3 && !onSeries; ++press)
        onSeries = pressUntilLocation(app, QStringLiteral("Escape"), QStringLiteral("/series"), 5000);
    ASSERT_TRUE(onSeries) << app.err().toStdString();
    ASSERT_TRUE(openDestination(app, Destination::home)) << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Right"), {QStringLiteral("hero-primary")}, 2),
              QStringLiteral("hero-primary"));
    const QString below = moveFocusTo(app, QStringLiteral("Down"), {}, 1);
    EXPECT_TRUE(below.startsWith(QStringLiteral("home-cw"))) << below.toStdString();
    grabs.take(QStringLiteral("continue-watching"));
    road.finish(app);
}

// Three letters typed into the search field, and Down until `result` has
// the focus.
bool searchFor(App &app, const QString &letters, const QString &result)
{
    if (!app.waitForFocus(QStringLiteral("search-field-text-input")))
        return false;
    // Whatever the field held before goes.
    pressKey(QStringLiteral("ctrl+a"));
    typeText(letters);
    return moveFocusTo(app, QStringLiteral("Down"), {result}, 4) == result;
}

// Search opened from the rail and by "/", three letters typed: a channel
// among the results plays, a film among them opens its details.
TEST(EndToEndRoads, SearchFromTheRailAndBySlashPlaysAChannelAndOpensAFilm)
{
    RoadRun road(QStringLiteral("road-3"));
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    App app;
    road.addXtreamLoginFromWelcome(app);

    ASSERT_TRUE(openDestination(app, Destination::search)) << app.err().toStdString();
    // The page's field takes the focus by itself, or with Right from the rail.
    if (!app.waitForFocus(QStringLiteral("search-field-text-input"), 5000))
        (void)moveFocusTo(app, QStringLiteral("Right"), {QStringLiteral("search-field-text-input")}, 2);
    ASSERT_TRUE(searchFor(app, QStringLiteral("Sum"), QStringLiteral("search-live-0"))) << app.err().toStdString();
    grabs.take(QStringLiteral("results"));
    qsizetype mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForLocationAfter(mark, QStringLiteral("/player"))) << app.err().toStdString();
    ASSERT_TRUE(app.waitUntil([&] { return app.playerState() == u"playing"; }, 60000)) << app.err().toStdString();
    grabs.take(QStringLiteral("channel-plays"));
    ASSERT_TRUE(escapeUntilTheLocationChanges(app)) << app.err().toStdString();
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("live-channel-x:1"))) << app.err().toStdString();
    grabs.take(QStringLiteral("back"));

    // "/" opens the search from where the user is.
    mark = app.mark();
    pressKey(QStringLiteral("slash"));
    ASSERT_TRUE(app.waitForLocationAfter(mark, QStringLiteral("/search"))) << app.err().toStdString();
    ASSERT_TRUE(searchFor(app, QStringLiteral("Sum"), QStringLiteral("search-movie-0"))) << app.err().toStdString();
    grabs.take(QStringLiteral("film-result"));
    mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_FALSE(app.waitForMatchAfter(mark, movieDetailsLocation()).isEmpty()) << app.err().toStdString();
    // Opened by keys, the page gives its first action the focus itself.
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("movie-details-play"), 10000)) << app.focus().toStdString();
    grabs.take(QStringLiteral("film-details"));
    road.finish(app);
}

// The guide's focused cell as the trace tells it ("ui: guide-cell <row>
// <start> programme"), after `mark`, once the row's programme there is in
// (a row still loading tells an empty cell first); empty when none came.
QString guideCellAfter(App &app, qsizetype mark, int row)
{
    return app.waitForMatchAfter(
        mark, QRegularExpression(QStringLiteral("^ui: guide-cell %1 \\S+ programme$").arg(row)), 30000);
}

// Live TV, its full guide, a past programme of a channel with catch-up:
// the replay plays through the provider's timeshift path with the login in
// it, and Back leads to the guide on the same programme.
void walkTheReplayRoad(const RoadLanguage &language)
{
    RoadRun road(QStringLiteral("road-4-%1").arg(QString::fromLatin1(language.code)));
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    App app;
    road.addXtreamLoginFromWelcome(app);
    switchLanguage(app, grabs, language);
    if (::testing::Test::HasFatalFailure())
        return;
    grabs.take(QStringLiteral("live"));

    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Up"), {QStringLiteral("liveHeaderFullGuide")}, 3),
              QStringLiteral("liveHeaderFullGuide"))
        << app.err().toStdString();
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Return"), QStringLiteral("/live/guide")))
        << app.err().toStdString();
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("guide-grid"))) << app.err().toStdString();
    grabs.take(QStringLiteral("guide"));

    // The fifth channel keeps three days of catch-up: down to its row, then
    // Left from the programme on air to the one before it.
    QString cell;
    for (int row = 1; row <= 4; ++row) {
        const qsizetype mark = app.mark();
        pressKey(QStringLiteral("Down"));
        cell = guideCellAfter(app, mark, row);
        ASSERT_FALSE(cell.isEmpty()) << "row " << row << app.err().toStdString();
    }
    const QString onAir = cell;
    qsizetype mark = app.mark();
    // Earlier lies toward the start of the line: left, or right in Arabic.
    pressKey(app.towardRail());
    const QString past = guideCellAfter(app, mark, 4);
    ASSERT_FALSE(past.isEmpty()) << app.err().toStdString();
    EXPECT_LT(past, onAir) << "an earlier programme";
    grabs.take(QStringLiteral("past-programme"));

    mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForLocationAfter(mark, QStringLiteral("/player"))) << app.err().toStdString();
    ASSERT_TRUE(app.waitUntil([&] { return app.playerState() == u"playing"; }, 60000)) << app.err().toStdString();
    grabs.take(QStringLiteral("replay"));
    const QStringList streams = road.provider().requests();
    const QStringList timeshift = streams.filter(QRegularExpression(
        QStringLiteral("^200 (/timeshift/tester/plain4321/[0-9]+/[^/]+/5[.]|/streaming/timeshift[.]php[?])")));
    EXPECT_FALSE(timeshift.isEmpty()) << streams.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(streams.filter(QRegularExpression(QStringLiteral("^403 "))).isEmpty())
        << streams.join(QLatin1Char('\n')).toStdString();

    mark = app.mark();
    ASSERT_TRUE(escapeUntilTheLocationChanges(app)) << app.err().toStdString();
    EXPECT_TRUE(app.waitForLocationAfter(mark, QStringLiteral("/live/guide"))) << app.err().toStdString();
    EXPECT_TRUE(app.waitForFocus(QStringLiteral("guide-grid"))) << app.err().toStdString();
    EXPECT_EQ(guideCellAfter(app, mark, 4), past) << "back on the same programme";
    grabs.take(QStringLiteral("back-on-guide"));
    road.finish(app);
}

TEST(EndToEndRoads, AGuidesPastProgrammeReplaysThroughTheTimeshiftPathAndBackKeepsItsPlace)
{
    walkTheReplayRoad(kEnglish);
}

TEST(EndToEndRoads, AGuidesPastProgrammeReplaysAndBackKeepsItsPlaceInFrench) { walkTheReplayRoad(kFrench); }

TEST(EndToEndRoads, AGuidesPastProgrammeReplaysAndBackKeepsItsPlaceInArabic) { walkTheReplayRoad(kArabic); }

// Settings, General, the language: Arabic lays the whole window out right
// to left with the focus kept on the row, the home follows mirrored; then
// French, left to right again.
TEST(EndToEndRoads, TheLanguageSetToArabicMirrorsTheWindowKeepingTheFocusThenFrench)
{
    RoadRun road(QStringLiteral("road-7"));
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    App app;
    road.addXtreamLoginFromWelcome(app);

    ASSERT_TRUE(openLanguageRow(app, grabs)) << app.err().toStdString();

    ASSERT_TRUE(chooseLanguage(app, 2, QStringLiteral("ui: language ar rtl"))) << app.err().toStdString();
    EXPECT_TRUE(app.rightToLeft());
    grabs.take(QStringLiteral("arabic"));
    // Up and Down keep their sense; the rail now stands at the right.
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Escape"), QStringLiteral("/settings")))
        << app.err().toStdString();
    ASSERT_TRUE(openDestination(app, Destination::home)) << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, app.intoPage(), {QStringLiteral("hero-primary")}, 2), QStringLiteral("hero-primary"))
        << app.err().toStdString();
    grabs.take(QStringLiteral("arabic-home"));

    ASSERT_TRUE(openLanguageRow(app, grabs)) << app.err().toStdString();
    ASSERT_TRUE(chooseLanguage(app, 3, QStringLiteral("ui: language fr ltr"))) << app.err().toStdString();
    EXPECT_FALSE(app.rightToLeft());
    grabs.take(QStringLiteral("french"));
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Escape"), QStringLiteral("/settings")));
    ASSERT_TRUE(openDestination(app, Destination::live)) << app.err().toStdString();
    // Into the page: a channel row takes the focus.
    const auto onARow = [&] { return app.focus().startsWith(QStringLiteral("live-channel-x:")); };
    for (int i = 0; i < 3 && !onARow(); ++i) {
        pressKey(app.intoPage());
        (void)app.waitUntil(onARow, 5000);
    }
    EXPECT_TRUE(onARow()) << app.err().toStdString();
    grabs.take(QStringLiteral("french-live"));
    road.finish(app);
}

// The road's PIN, typed on the keyboard as four digits: not an easy one.
const QString kRoadPin = QStringLiteral("1397");

// Down the channel list from its first row: the row keys reached, `count`
// presses (each waiting for the focus it moves).
QStringList channelsDownFromTheTop(App &app, const QString &first, int count)
{
    QStringList keys;
    if (!app.waitForFocus(first, 10000))
        return keys;
    keys << first;
    for (int i = 0; i < count; ++i)
        keys << moveFocusTo(app, QStringLiteral("Down"), {}, 1);
    return keys;
}

// Types the PIN into the PIN page that `location` opened; true once the
// page has closed onto `back`.
bool answerThePinPage(App &app, RootGrabs &grabs, const QString &step, const QString &back)
{
    const qsizetype mark = app.mark();
    typeText(kRoadPin);
    if (!app.waitForLineAfter(mark, QStringLiteral("ui: location ") + back))
        return false;
    grabs.take(step);
    return true;
}

// Parental control by keys: a PIN chosen in Settings, a live category
// locked in Manage categories (the PIN asked first), then Live TV: the
// locked category asks for the PIN before it opens, and the provider's
// adult category is locked by itself, its channels gone from All.
TEST(EndToEndRoads, APinLocksACategoryThatAsksForItBeforeItOpensAndTheAdultOneIsHidden)
{
    RoadRun road(QStringLiteral("road-7-parental"), {}, {QStringLiteral("--adult-category")});
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    App app;
    road.addXtreamLoginFromWelcome(app);

    // The catalog's third live category is the adult one: channels 3, 6, …
    // Before any PIN they are among All.
    EXPECT_EQ(channelsDownFromTheTop(app, QStringLiteral("live-channel-x:1"), 2),
              (QStringList{QStringLiteral("live-channel-x:1"), QStringLiteral("live-channel-x:2"),
                           QStringLiteral("live-channel-x:3")}));
    grabs.take(QStringLiteral("all-before"));

    // Settings, Parental control, "Set up a PIN": the PIN typed, then again.
    ASSERT_TRUE(openSettingsRow(app, grabs, QStringLiteral("parental"), QStringLiteral("/settings/parental")))
        << app.err().toStdString();
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("parental-setup-pin"))) << app.err().toStdString();
    grabs.take(QStringLiteral("parental-off"));
    qsizetype mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_FALSE(
        app.waitForMatchAfter(mark, QRegularExpression(QStringLiteral("^ui: location /parental/setup[?]"))).isEmpty())
        << app.err().toStdString();
    typeText(kRoadPin);
    grabs.take(QStringLiteral("pin-again"));
    ASSERT_TRUE(answerThePinPage(app, grabs, QStringLiteral("parental-on"), QStringLiteral("/settings/parental")))
        << app.err().toStdString();
    EXPECT_TRUE(app.waitForFocus(QStringLiteral("parental-adult-lock"))) << app.err().toStdString();

    // Manage categories: the first live category locked, after the PIN.
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Escape"), QStringLiteral("/settings")))
        << app.err().toStdString();
    ASSERT_TRUE(openSettingsRow(app, grabs, QStringLiteral("category-order"), QStringLiteral("/categories")))
        << app.err().toStdString();
    // The page opens on its first row; a key sent before that would move
    // on from it.
    ASSERT_TRUE(app.waitUntil([&] { return app.focus().startsWith(QStringLiteral("categories-row-")); }, 10000))
        << app.err().toStdString();
    const QString lockedRow = app.focus();
    const QString lockedId = lockedRow.mid(QStringLiteral("categories-row-").size());
    pressKey(QStringLiteral("Return"));
    const QString lockAction = QStringLiteral("category-actions-lock");
    // The actions dialog takes the focus.
    ASSERT_TRUE(app.waitUntil([&] { return app.focus().startsWith(QStringLiteral("category-actions-")); }, 10000))
        << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {lockAction}, 8), lockAction) << app.err().toStdString();
    grabs.take(QStringLiteral("lock-action"));
    mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForLocationAfter(mark, QStringLiteral("/parental/unlock?purpose=changeLocks")))
        << app.err().toStdString();
    grabs.take(QStringLiteral("pin-for-the-lock"));
    ASSERT_TRUE(answerThePinPage(app, grabs, QStringLiteral("locked"), QStringLiteral("/categories")))
        << app.err().toStdString();

    // Live TV: neither the locked category's channels (1, 4, …) nor the
    // adult one's (3, 6, …) are among All.
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Escape"), QStringLiteral("/settings")))
        << app.err().toStdString();
    ASSERT_TRUE(openDestination(app, Destination::live)) << app.err().toStdString();
    if (!app.waitForFocus(QStringLiteral("live-channel-x:2"), 5000))
        (void)moveFocusTo(app, app.intoPage(), {QStringLiteral("live-channel-x:2")}, 3);
    EXPECT_EQ(channelsDownFromTheTop(app, QStringLiteral("live-channel-x:2"), 2),
              (QStringList{QStringLiteral("live-channel-x:2"), QStringLiteral("live-channel-x:5"),
                           QStringLiteral("live-channel-x:8")}))
        << app.err().toStdString();
    grabs.take(QStringLiteral("all-after"));

    // The locked category in the pane asks for the PIN, then opens.
    const QString paneRow = QStringLiteral("category-pane-row-") + lockedId;
    ASSERT_EQ(moveFocusTo(app, app.towardRail(), {QStringLiteral("category-pane-row-all")}, 2),
              QStringLiteral("category-pane-row-all"))
        << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {paneRow}, 6), paneRow) << app.err().toStdString();
    mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(
        app.waitForLocationAfter(mark, QStringLiteral("/parental/unlock?purpose=openCategory&categoryId=") + lockedId))
        << app.err().toStdString();
    grabs.take(QStringLiteral("pin-to-open"));
    mark = app.mark();
    typeText(kRoadPin);
    ASSERT_FALSE(app.waitForMatchAfter(mark, QRegularExpression(QStringLiteral("^ui: location /live"))).isEmpty())
        << app.err().toStdString();
    // Its channels now fill the list: its first one, left out of All, has
    // the focus (the rows of All may still be there when the focus enters
    // the list: it moves on to the first of the new ones).
    pressKey(app.intoPage());
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("live-channel-x:1"))) << app.err().toStdString();
    grabs.take(QStringLiteral("opened"));
    road.finish(app);
}

} // namespace
