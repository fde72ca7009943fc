// The keys a new user is told about, pressed in the real program: the
// search's shortcut, a channel number typed on Live TV and in the player,
// the player's own keys, and the ways back from a pushed page.

#include "host/e2e_road_kit.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace torvel::test::e2e;

namespace {

// The stream ids the provider has served a live stream for since `seen`
// requests, in their order.
QStringList liveStreamsSince(ProviderProgram &provider, qsizetype seen)
{
    static const QRegularExpression stream(QStringLiteral("^200 /live/tester/plain4321/([0-9]+)[.]"));
    QStringList ids;
    const QStringList requests = provider.requests();
    for (qsizetype i = seen; i < requests.size(); ++i)
        if (const auto m = stream.match(requests.at(i)); m.hasMatch())
            ids.append(m.captured(1));
    return ids;
}

// Presses `key` and waits until the player has opened a stream again and
// plays it; gives the id of the last live stream the provider served
// since (empty when none came).
QString streamPlayedAfterPressing(App &app, ProviderProgram &provider, const QString &key)
{
    const qsizetype served = provider.requests().size();
    const qsizetype mark = app.mark();
    pressKey(key);
    const bool played = app.waitUntil(
        [&] {
            const QStringList states = app.playerStates(mark);
            const qsizetype opened = states.lastIndexOf(QStringLiteral("ui: player opening"));
            return opened >= 0 && states.indexOf(QStringLiteral("ui: player playing"), opened) > opened;
        },
        60000);
    const QStringList ids = liveStreamsSince(provider, served);
    return played && !ids.isEmpty() ? ids.last() : QString();
}

// Waits until the player tells `state` after `mark`.
bool playerTellsAfter(App &app, qsizetype mark, const QString &state)
{
    return app.waitUntil([&] { return app.playerStates(mark).contains(QStringLiteral("ui: player ") + state); }, 30000);
}

// A press of the mouse's back button (X button 8) over the window.
void pressMouseBack(const QString &window)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                                  QStringLiteral("300"), QStringLiteral("300")});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("8")});
}

} // namespace

TEST(EndToEndRoads, TheKeysNamedForNewUsersDoWhatTheySay)
{
    RoadRun road(QStringLiteral("road-keys"));
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    App app;
    road.addXtreamLoginFromWelcome(app);
    const QString window = app.window();
    ASSERT_FALSE(window.isEmpty());

    // Ctrl+F opens the search (a page of the rail, which Escape does not
    // leave); the rail leads back to Live TV.
    qsizetype mark = app.mark();
    pressKey(QStringLiteral("ctrl+f"));
    ASSERT_TRUE(app.waitForLocationAfter(mark, QStringLiteral("/search"))) << app.err().toStdString();
    grabs.take(QStringLiteral("ctrl-f"));
    ASSERT_TRUE(openDestination(app, Destination::live)) << app.err().toStdString();

    // A channel number typed on Live TV plays that channel and focuses its row.
    EXPECT_EQ(streamPlayedAfterPressing(app, road.provider(), QStringLiteral("3")), QStringLiteral("3"))
        << app.err().toStdString();
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("live-channel-x:3"))) << app.err().toStdString();
    grabs.take(QStringLiteral("number-3"));

    // Return opens the player on it.
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Return"), QStringLiteral("/player")))
        << app.err().toStdString();
    ASSERT_TRUE(app.waitUntil([&] { return app.playerState() == u"playing"; }, 60000)) << app.err().toStdString();

    // Space and K pause and play.
    for (const QString &key : {QStringLiteral("space"), QStringLiteral("k")}) {
        mark = app.mark();
        pressKey(key);
        ASSERT_TRUE(playerTellsAfter(app, mark, QStringLiteral("paused"))) << key.toStdString();
        grabs.take(QStringLiteral("paused-by-") + key);
        mark = app.mark();
        pressKey(key);
        ASSERT_TRUE(playerTellsAfter(app, mark, QStringLiteral("playing"))) << key.toStdString();
    }

    // Page Down and Page Up step to the next and the previous channel; L
    // goes back to the last one.
    const QString next = streamPlayedAfterPressing(app, road.provider(), QStringLiteral("Next"));
    EXPECT_FALSE(next.isEmpty()) << app.err().toStdString();
    EXPECT_NE(next, QStringLiteral("3"));
    grabs.take(QStringLiteral("page-down"));
    EXPECT_EQ(streamPlayedAfterPressing(app, road.provider(), QStringLiteral("l")), QStringLiteral("3"))
        << app.err().toStdString();
    const QString previous = streamPlayedAfterPressing(app, road.provider(), QStringLiteral("Prior"));
    EXPECT_FALSE(previous.isEmpty()) << app.err().toStdString();
    EXPECT_NE(previous, QStringLiteral("3"));
    EXPECT_NE(previous, next);
    // A number typed in the player goes to that channel too.
    EXPECT_EQ(streamPlayedAfterPressing(app, road.provider(), QStringLiteral("5")), QStringLiteral("5"))
        << app.err().toStdString();

    // M, Up and S show their notices over the picture (looked at on the
    // road's sheet).
    for (const QString &key : {QStringLiteral("m"), QStringLiteral("m"), QStringLiteral("Up"), QStringLiteral("s")}) {
        pressKey(key);
        (void)app.waitForKeySettledAfter(app.mark() - 1, traceKeyName(key), 3000);
        grabs.take(QStringLiteral("key-") + key);
    }

    // O opens the options panel, focused.
    mark = app.mark();
    pressKey(QStringLiteral("o"));
    ASSERT_FALSE(app.waitForMatchAfter(mark, QRegularExpression(QStringLiteral("^ui: focus player-option"))).isEmpty())
        << app.err().toStdString();
    grabs.take(QStringLiteral("options"));
    mark = app.mark();
    pressKey(QStringLiteral("Escape"));
    (void)app.waitForKeySettledAfter(mark, traceKeyName(QStringLiteral("Escape")));

    // Escape leaves the player for Live TV (a first press may only hide the
    // controls).
    mark = app.mark();
    ASSERT_TRUE(escapeUntilTheLocationChanges(app)) << app.err().toStdString();
    ASSERT_TRUE(app.waitForLocationAfter(mark, QStringLiteral("/live"))) << app.err().toStdString();
    ASSERT_FALSE(
        app.waitForMatchAfter(mark, QRegularExpression(QStringLiteral("^ui: focus live-channel-x:"))).isEmpty())
        << app.err().toStdString();

    // So does the mouse's back button.
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Return"), QStringLiteral("/player")))
        << app.err().toStdString();
    mark = app.mark();
    for (int press = 0; press < 2 && !app.waitForLocationAfter(mark, QStringLiteral("/live"), press ? 5000 : 0);
         ++press)
        pressMouseBack(window);
    ASSERT_TRUE(app.waitForLocationAfter(mark, QStringLiteral("/live"))) << app.err().toStdString();
    grabs.take(QStringLiteral("mouse-back"));
    road.finish(app);
}
