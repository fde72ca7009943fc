/*
 * Runs the start-up page over fake playlist sources and a chosen network state, then checks where
 * it navigated, which panel it stopped on and what it asked to have synced. A test fills in a
 * Screen, calls open(), which is enough to begin a run, and waits with settle() before it reads
 * the outcome. The page reaches the network state and the start location through callbacks, so a
 * test can change either one between runs on the same page. Navigation is only recorded, as a
 * growing list, which lets later checks show that nothing was added. The last test needs no page
 * and checks how start screen settings map to locations.
 */
#include "ui/startup/startup_page.h"

#include "support/fake_startup_sources.h"

#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;
using test::FakeStartupSources;
using test::Net;
using test::networkOf;

// A start-up screen over fake sources: where it went, and the network the
// next run sees.
struct Screen {
    // Shared with the page, so a test can still change the fakes and read their counters after
    // open().
    std::shared_ptr<FakeStartupSources> sources = std::make_shared<FakeStartupSources>();
    Net net = Net::online;
    QStringList went;
    QString startLocation = QStringLiteral("/movies");
    // Declared last so that it is destroyed first, while the members its callbacks refer to still
    // exist.
    std::unique_ptr<StartupPage> controller;

    void open()
    {
        // The callbacks capture this, so a Screen must not be moved or copied once opened. The
        // network callback looks at net on each call, which is how a changed value reaches the
        // next run.
        controller = std::make_unique<StartupPage>(StartupServices{.sources = sources,
                                                                   .network = [this] { return networkOf(net)(); },
                                                                   .networkLimit = 100ms,
                                                                   .go = [this](const QString &l) { went << l; },
                                                                   .startLocation = [this] { return startLocation; }});
    }
    bool settle()
    {
        // Processes events while waiting, which lets the run advance. It gives false if the loader
        // is still pending after five seconds, so callers assert on it before reading results.
        return QTest::qWaitFor([&] { return !controller->loader()->pending(); }, 5000);
    }
};

TEST(StartupScreenDecision, GoesWhereTheResultSaysOrStaysWithItsPanel)
{
    const struct {
        const char *name;
        QList<StartupPlaylist> playlists;
        // Keyed by playlist id; an active playlist without an entry here counts as never synced.
        std::map<qint64, qint64> generations;
        Net net;
        QStringList went;
        QList<qint64> syncs;
        StartupPage::Panel panel;
        QString focused; // the panel's first action
    } cases[] = {
        {"no playlists, online", {}, {}, Net::online, {"/welcome"}, {}, StartupPage::Panel::Progress, ""},
        {"no playlists, offline",
         {},
         {},
         Net::offline,
         {"/welcome"},
         {},
         StartupPage::Panel::OfflineNoCache,
         "tryAgain"},
        {"none active, online", {{1, false}}, {}, Net::online, {"/movies"}, {}, StartupPage::Panel::Progress, ""},
        {"active never synced, online",
         {{2, false}, {9, true}},
         {},
         Net::online,
         {"/playlists/9/first-sync"},
         {9},
         StartupPage::Panel::Progress,
         ""},
        {"synced, online", {{9, true}}, {{9, 1}}, Net::online, {"/movies"}, {}, StartupPage::Panel::Progress, ""},
        {"synced, offline",
         {{9, true}},
         {{9, 2}},
         Net::offline,
         {},
         {},
         StartupPage::Panel::OfflineWithCache,
         "continue"},
        {"never synced, offline",
         {{9, true}},
         {},
         Net::offline,
         {},
         {},
         StartupPage::Panel::OfflineNoCache,
         "tryAgain"},
        {"listing throws", {{9, true}}, {{9, 2}}, Net::throws, {"/movies"}, {}, StartupPage::Panel::Progress, ""},
    };
    // With no playlists the page goes to /welcome even when offline. With playlist 9 active,
    // online and no generation, it requests a sync of 9 and opens /playlists/9/first-sync; with a
    // generation it opens the start location. Offline it stays, and the generation decides between
    // the two offline panels. A network check that throws ends like the online case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.sources->playlists = c.playlists;
        s.sources->generations = c.generations;
        s.net = c.net;
        s.open();
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(s.went, c.went);
        EXPECT_EQ(s.sources->syncRequests, c.syncs);
        EXPECT_EQ(s.controller->navigated(), !c.went.isEmpty());
        EXPECT_EQ(s.controller->panel(), c.panel);
        // A finished run has no current step and full progress, including when it stays on an
        // offline panel.
        EXPECT_EQ(s.controller->currentStep(), -1);
        EXPECT_EQ(s.controller->progress(), 1.0);
        // Rows that end on the Progress panel leave this empty, and their primary action is not
        // checked.
        if (!QString(c.focused).isEmpty()) {
            EXPECT_EQ(s.controller->primaryAction(), c.focused);
        }
    }
}

TEST(StartupScreenDecision, TheProgressFollowsThePhaseUntilTheResult)
{
    Screen s;
    s.sources->playlists = {{1, true}};
    // Holds the playlist listing open so that the run stays in its first step while the checks
    // below read it.
    s.sources->holdList = test::makeHeldCompleter();
    s.open();
    EXPECT_EQ(s.controller->currentStep(), 0);
    EXPECT_EQ(s.controller->progress(), 0.25);
    EXPECT_EQ(s.controller->stepState(0, s.controller->currentStep()), StartupPage::StepState::Current);
    EXPECT_EQ(s.controller->stepState(1, s.controller->currentStep()), StartupPage::StepState::Later);
    // Connected before the listing is released, so the later steps cannot pass unrecorded.
    QList<int> steps;
    QObject::connect(s.controller.get(), &StartupPage::changed, [&] { steps << s.controller->currentStep(); });
    s.sources->holdList->complete();
    ASSERT_TRUE(s.settle());
    // Checks for presence, not an exact list, because the signal may fire more than once during a
    // step.
    EXPECT_TRUE(steps.contains(1));
    EXPECT_TRUE(steps.contains(2));
    EXPECT_EQ(steps.last(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.controller->stepState(i, s.controller->currentStep()), StartupPage::StepState::Done);
}

TEST(StartupScreenDecision, ANoticeAfterNavigatingDoesNotNavigateAgainAndTryAgainCan)
{
    Screen s;
    s.sources->playlists = {{9, true}};
    s.sources->generations = {{9, 3}};
    s.net = Net::offline;
    s.open();
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.controller->panel(), StartupPage::Panel::OfflineWithCache);

    // "Manage playlists" leaves; a later run's result moves nobody.
    s.controller->activate("managePlaylists");
    EXPECT_EQ(s.went, QStringList{"/playlists"});
    s.net = Net::online;
    // Starting the loader directly leaves the navigated flag set, unlike tryAgain(). Without that
    // flag this online run would add /movies.
    s.controller->loader()->start();
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.went, QStringList{"/playlists"});

    // "Try again" clears the flag: all three steps again, then the start screen.
    s.net = Net::offline;
    s.controller->tryAgain();
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.went, QStringList{"/playlists"}) << "still offline";
    // One listing each for open(), the direct start and tryAgain().
    EXPECT_EQ(s.sources->listCalls, 3);
    s.net = Net::online;
    // Keeps the run from the first press pending, so the second press really arrives while it is
    // running.
    s.sources->holdList = test::makeHeldCompleter();
    s.controller->activate("tryAgain");
    s.controller->activate("tryAgain");
    EXPECT_EQ(s.sources->listCalls, 4) << "a second try while running starts nothing";
    s.sources->holdList->complete();
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.went, (QStringList{"/playlists", "/movies"}));

    // "Continue with saved data" reads the setting when pressed.
    Screen o;
    o.sources->playlists = {{9, true}};
    o.sources->generations = {{9, 3}};
    o.net = Net::offline;
    o.open();
    ASSERT_TRUE(o.settle());
    // Changed after the run has settled, so /favorites can only come from reading the setting at
    // the press; a value kept from open() would be /movies.
    o.startLocation = "/favorites";
    o.controller->activate("continue");
    EXPECT_EQ(o.went, QStringList{"/favorites"});
    EXPECT_TRUE(o.controller->navigated());
}

TEST(StartupScreenDecision, AFailedRunShowsTheErrorPanelAndNavigatesNowhere)
{
    Screen s;
    s.sources->playlists = {{9, true}};
    // Here the playlist listing itself fails, which ends on the error panel, whereas a throwing
    // network check in the table above still navigates.
    s.sources->failList = true;
    s.open();
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.controller->panel(), StartupPage::Panel::Error);
    EXPECT_EQ(s.controller->primaryAction(), "tryAgain");
    EXPECT_EQ(s.controller->secondaryAction(), "managePlaylists");
    EXPECT_TRUE(s.went.isEmpty());
    s.sources->failList = false;
    s.controller->activate("tryAgain");
    // Checked before waiting, since the error has to give way to progress as soon as the retry
    // begins.
    EXPECT_EQ(s.controller->panel(), StartupPage::Panel::Progress);
    ASSERT_TRUE(s.settle());
    // No generation was set for playlist 9, so the successful retry leads to its first sync and
    // not to /movies.
    EXPECT_EQ(s.went, QStringList{"/playlists/9/first-sync"});
}

TEST(StartScreenLocation, EverySettingValueHasItsLocation)
{
    // Needs a row for each StartScreen value; one without a row goes unchecked.
    const std::pair<StartScreen, const char *> rows[] = {{StartScreen::home, "/home"},
                                                         {StartScreen::live, "/live"},
                                                         {StartScreen::movies, "/movies"},
                                                         {StartScreen::series, "/series"},
                                                         {StartScreen::favorites, "/favorites"}};
    for (const auto &[screen, location] : rows)
        EXPECT_EQ(startScreenLocation(screen), location);
}

} // namespace
} // namespace torvel
