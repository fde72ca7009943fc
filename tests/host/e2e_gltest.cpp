// End to end: the real program in a home of its own, driven and watched from
// outside (the machinery is in e2e_road_kit.h). Its progress is read from
// the TORVEL_UI_TRACE lines it writes; the screen is grabbed from the X root
// window and the window is closed as a window manager would close it.

#include "host/e2e_road_kit.h"
#include "player/support/test_media.h"
#include "support/build_folder.h"
#include "support/desktop_tools.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using torvel::test::runTool;
using torvel::test::e2e::App;
using torvel::test::e2e::closeAndExpectACleanExit;
using torvel::test::e2e::escapeUntilTheLocationChanges;
using torvel::test::e2e::filesHolding;
using torvel::test::e2e::focusCheckAndSave;
using torvel::test::e2e::moveFocusTo;
using torvel::test::e2e::pressKey;
using torvel::test::e2e::processesOfHome;
using torvel::test::e2e::ProviderProgram;
using torvel::test::e2e::RootGrabs;
using torvel::test::e2e::runWarnings;
using torvel::test::e2e::typeText;
using torvel::test::e2e::typeTheXtreamFields;
using torvel::test::e2e::windowGeometry;

TEST(EndToEnd, AnEmptyHomeOpensTheWelcomePageAndTheProgramClosesCleanly)
{
    App app;
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /startup"))) << app.err().toStdString();
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /welcome"))) << app.err().toStdString();

    QString found;
    EXPECT_TRUE(app.waitUntil(
        [&] {
            return runTool(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Torvel Player$")},
                           &found) == 0 &&
                   !found.trimmed().isEmpty();
        },
        30000))
        << "the window is on the display";

    // Grabbed once the page has been drawn: more than the one colour of an
    // empty window.
    QDir().mkpath(torvel::test::buildFolder() + QStringLiteral("/screenshots"));
    const QString shot = torvel::test::buildFolder() + QStringLiteral("/screenshots/e2e-welcome-root.png");
    QImage image;
    const auto drawn = [&] {
        QFile::remove(shot);
        if (runTool(torvel::test::buildFolder() + QStringLiteral("/tests/torvel_x_grab"), {shot}) != 0)
            return false;
        image = QImage(shot);
        if (image.isNull())
            return false;
        const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
        for (int y = 0; y < image.height(); y += 16)
            for (int x = 0; x < image.width(); x += 16)
                if (image.pixel(x, y) != first)
                    return true;
        return false;
    };
    EXPECT_TRUE(app.waitUntil(drawn, 30000)) << "the welcome page is drawn";
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 1280);
    EXPECT_GE(image.height(), 720);

    closeAndExpectACleanExit(app);
    // Over the program's whole run, not a moment after the page opened.
    EXPECT_FALSE(app.err().contains(QStringLiteral("/playlists/"))) << "no first sync without a playlist";
    EXPECT_TRUE(runWarnings(app.linesSince(0)).isEmpty()) << "a warning: " << app.err().toStdString();
}

// The roads from the welcome page to a playlist: the card that opens its
// form and how the form is filled.
enum class Road { xtream, m3uLink };

struct RoadCase {
    Road road;
    const char *name;     // in the grabs' file names
    const char *card;     // the welcome card that opens the form
    const char *location; // the form's location
    // The provider's login, typed into the Xtream form; its streams play
    // only with it in their paths.
    QString username = QStringLiteral("tester");
    QString password = QStringLiteral("plain4321");
};

// The whole road with keys only: welcome, the form, its first sync, the
// live screen, the preview, the full-screen player and back to the row of
// the channel that plays.
void walkTheKeysOnlyPath(const RoadCase &road)
{
    torvel::test::TempDir media;
    const QString clip = torvel::test::makeClip(media.path(), QStringLiteral("live.ts"),
                                                {.seconds = 180, .container = QStringLiteral("ts")});
    ASSERT_FALSE(clip.isEmpty());
    RootGrabs grabs(QString::fromLatin1(road.name));
    qint64 providerPid = 0;
    {
        ProviderProgram provider({QStringLiteral("--media"), clip, QStringLiteral("--username"), road.username,
                                  QStringLiteral("--password"), road.password});
        ASSERT_FALSE(provider.baseUrl().isEmpty());
        providerPid = provider.pid();
        App app;
        ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /startup"))) << app.err().toStdString();
        grabs.take(QStringLiteral("startup"));
        ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /welcome"), 60000)) << app.err().toStdString();

        QString window;
        ASSERT_EQ(runTool(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Torvel Player$")},
                          &window),
                  0);
        window = window.split(QLatin1Char('\n')).first().trimmed();
        ASSERT_FALSE(window.isEmpty());
        grabs.setWindow(windowGeometry(window));
        runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        // The first card has the focus.
        ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: focus add-playlist-xtream"))) << app.err().toStdString();
        grabs.take(QStringLiteral("welcome"));

        const QString card = QString::fromLatin1(road.card);
        if (card != QStringLiteral("add-playlist-xtream")) {
            ASSERT_EQ(moveFocusTo(app, QStringLiteral("Right"), {card}, 1), card) << app.err().toStdString();
            grabs.take(QStringLiteral("card"));
        }
        pressKey(QStringLiteral("Return"));
        ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location ") + QString::fromLatin1(road.location)))
            << app.err().toStdString();

        if (road.road == Road::xtream) {
            ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-server-field-input")}),
                      QStringLiteral("playlists-server-field-input"))
                << app.err().toStdString();
            grabs.take(QStringLiteral("form"));
            typeTheXtreamFields(app, provider.baseUrl(), {road.username, road.password});
        } else {
            ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-m3u-url-field-input")}),
                      QStringLiteral("playlists-m3u-url-field-input"))
                << app.err().toStdString();
            grabs.take(QStringLiteral("form"));
            // A plain playlist link: a get.php link with a login would turn
            // the form into an Xtream login.
            typeText(provider.baseUrl() + QStringLiteral("/playlist.m3u"));
        }
        grabs.take(QStringLiteral("typed"));

        ASSERT_TRUE(focusCheckAndSave(app)) << app.err().toStdString();
        grabs.take(QStringLiteral("check-save"));

        // Checked over HTTP against the provider, saved, and on to its first sync.
        pressKey(QStringLiteral("Return"));
        const QString firstSync =
            app.waitForMatch(QRegularExpression(QStringLiteral("^ui: location /playlists/[0-9]+/first-sync$")), 60000);
        ASSERT_FALSE(firstSync.isEmpty()) << app.err().toStdString();
        grabs.take(QStringLiteral("first-sync"));

        // Once synced the live screen opens by itself, its first row focused.
        ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /live"), 120000)) << app.err().toStdString();
        const QString row =
            app.waitForMatch(QRegularExpression(QStringLiteral("^ui: focus live-channel-[a-z]:")), 60000);
        ASSERT_EQ(row, QStringLiteral("ui: focus live-channel-x:1")) << app.err().toStdString();
        grabs.take(QStringLiteral("live"));

        // Return: the row's channel plays in the preview.
        qsizetype mark = app.mark();
        pressKey(QStringLiteral("Return"));
        ASSERT_TRUE(
            app.waitUntil([&] { return app.linesSince(mark).contains(QStringLiteral("ui: player playing")); }, 60000))
            << app.err().toStdString();
        EXPECT_TRUE(app.linesSince(mark, QStringLiteral("ui: location ")).isEmpty()) << "the preview plays in place";
        EXPECT_EQ(app.lastLine(QStringLiteral("ui: focus ")), row);
        const qsizetype playing = app.mark();
        grabs.take(QStringLiteral("preview"));

        // Return again: the full-screen player, still playing.
        mark = app.mark();
        pressKey(QStringLiteral("Return"));
        ASSERT_TRUE(app.waitForLineAfter(mark, QStringLiteral("ui: location /player"))) << app.err().toStdString();
        ASSERT_TRUE(app.waitUntil([&] { return app.playerState() == u"playing"; }, 30000)) << app.err().toStdString();
        // The page's controls show with the play button focused.
        EXPECT_TRUE(app.waitForLineAfter(mark, QStringLiteral("ui: focus player-play"))) << app.err().toStdString();
        grabs.take(QStringLiteral("player"));

        // Escape until the page goes: back on the live screen, the focus on
        // the playing channel's row, the channel still playing.
        mark = app.mark();
        ASSERT_TRUE(escapeUntilTheLocationChanges(app)) << app.err().toStdString();
        grabs.take(QStringLiteral("escape"));
        EXPECT_EQ(app.linesSince(mark, QStringLiteral("ui: location ")),
                  QStringList{QStringLiteral("ui: location /live")});
        EXPECT_TRUE(app.waitUntil([&] { return app.lastLine(QStringLiteral("ui: focus ")) == row; }, 30000))
            << app.err().toStdString();
        grabs.take(QStringLiteral("back-on-live"));
        const QStringList states = app.playerStates(playing);
        for (const QString &state : states)
            EXPECT_TRUE(state == u"ui: player playing" || state == u"ui: player buffering") << state.toStdString();
        EXPECT_EQ(app.playerState(), QStringLiteral("playing"));

        closeAndExpectACleanExit(app);
        if (road.road == Road::xtream) {
            // The password is in the credential store only: no line of the
            // program and no file of its home holds it. (An M3U link's own
            // addresses are the user's data, kept as given.)
            EXPECT_FALSE(app.err().contains(road.password)) << app.err().toStdString();
            const QStringList holding = filesHolding(app.home(), road.password);
            EXPECT_TRUE(holding.isEmpty()) << holding.join(QLatin1Char(' ')).toStdString();
        }
        const QStringList warnings = runWarnings(app.linesSince(0));
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(processesOfHome(app.home()).isEmpty()) << "a process of the run is left";
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(providerPid))) << "the provider is left";
    EXPECT_GE(grabs.count(), 10);
    EXPECT_FALSE(grabs.sheet().isEmpty());
}

TEST(EndToEnd, AnXtreamLoginByKeysPlaysLiveTvFullScreenAndComesBackToThePlayingRow)
{
    walkTheKeysOnlyPath({Road::xtream, "xtream", "add-playlist-xtream", "/playlists/add/xtream"});
}

TEST(EndToEnd, AnXtreamLoginWithSlashesAndSignsInItsPasswordPlaysLiveTvFullScreen)
{
    walkTheKeysOnlyPath({Road::xtream, "xtream-signs", "add-playlist-xtream", "/playlists/add/xtream",
                         QStringLiteral("tester"), QStringLiteral("t\u00ebst/p@ss#q")});
}

TEST(EndToEnd, AnM3uLinkByKeysPlaysLiveTvFullScreenAndComesBackToThePlayingRow)
{
    walkTheKeysOnlyPath({Road::m3uLink, "m3u-link", "add-playlist-m3u-link", "/playlists/add/m3u"});
}
} // namespace
