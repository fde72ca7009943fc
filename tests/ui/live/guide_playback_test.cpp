// Playback from the guide screens: the programme rules on a day the clocks
// change, the replay launcher over a real database file and router with the
// tests' player, the way back to the list of replays, and bringing an open
// player page back on top.
#include "ui/live/guide_playback.h"

#include "data/database_providers.h"
#include "data/settings_dao.h"
#include "data/support/db_support.h"
#include "frame/settings/settings_store.h"
#include "guide/programme_reads.h"
#include "sources/xtream_client_pool.h"
#include "support/scoped_time_zone.h"
#include "ui/live/replay_back.h"
#include "ui/routes/app_router.h"
#include "ui/support/live_fakes.h"

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// 2026-03-29 12:00 UTC: the day Paris moves its clocks forward (at 01:00 UTC).
constexpr qint64 kNoon = 1'774'785'600'000'000;
// The present for the rules, the settings store and the launcher. It is 14:00 in Paris, where
// summer time has already begun.
const UtcTime kNow = utcFromMicros(kNoon);

// A length of zero gives a programme that stops when it starts. An archive flag left out stays
// unset, which the rules treat differently from false.
Programme programmeAt(UtcTime start, std::chrono::microseconds length, std::optional<bool> archive = std::nullopt)
{
    return Programme({.sourceId = 1,
                      .xmlId = QStringLiteral("seven"),
                      .startUtc = start,
                      .stopUtc = start + length,
                      .title = QStringLiteral("Evening news"),
                      .hasArchive = archive});
}

// The address for replays is filled in whatever the mode and days are, so a refusal for those is
// not caused by a missing address. The default playlist is the row that the launcher fixture
// inserts.
Channel channelWith(CatchupMode mode, qint64 days, qint64 playlistId = 1)
{
    return Channel({.playlistId = playlistId,
                    .key = parseItemKey(QStringLiteral("x:7")),
                    .name = QStringLiteral("Seven"),
                    .url = QStringLiteral("http://127.0.0.1:9/live/7.ts"),
                    .catchupMode = mode,
                    .catchupDays = days,
                    .catchupSource = QStringLiteral("http://127.0.0.1:9/replay/7?utc={utc}&lutc={lutc}")});
}

// Changes a copy of the data and builds a new channel from it; the channel passed in keeps its
// address.
Channel withoutCatchupSource(const Channel &channel)
{
    Channel::Data d = channel.data();
    d.catchupSource = std::nullopt;
    return Channel(d);
}

TEST(GuidePlaybackRules, TimingAndReplayIssuesAcrossTheClockChange)
{
    const ScopedTimeZone paris("Europe/Paris");
    const Channel threeDays = channelWith(CatchupMode::defaultMode, 3);
    struct Case {
        const char *what;
        Channel channel;
        Programme programme;
        ProgrammeTiming timing;
        std::optional<ReplayIssue> issue;
    };
    // A programme is on air from its start up to, but not including, its stop, and can be replayed
    // only once it is past. The three days are 72 elapsed hours counted from the start: the
    // programme of 72 h 1 min ago ended within them and is still refused. Counted on the Paris
    // clock, three days back from 14:00 would be only 71 hours, because of the hour skipped, and
    // the 71 h 59 min case would fail.
    const Case cases[] = {
        {"starting now", threeDays, programmeAt(kNow, 30min), ProgrammeTiming::onAir, ReplayIssue::notStarted},
        {"stopping now", threeDays, programmeAt(kNow - 30min, 30min), ProgrammeTiming::past, std::nullopt},
        {"later today", threeDays, programmeAt(kNow + 1h, 30min), ProgrammeTiming::future, ReplayIssue::notStarted},
        {"71 h 59 min ago", threeDays, programmeAt(kNow - 71h - 59min, 30min), ProgrammeTiming::past, std::nullopt},
        {"72 h 1 min ago", threeDays, programmeAt(kNow - 72h - 1min, 30min), ProgrammeTiming::past,
         ReplayIssue::unavailable},
        {"mode none with 7 days", channelWith(CatchupMode::none, 7), programmeAt(kNow - 2h, 30min),
         ProgrammeTiming::past, ReplayIssue::noCatchup},
        {"no days", channelWith(CatchupMode::defaultMode, 0), programmeAt(kNow - 2h, 30min), ProgrammeTiming::past,
         ReplayIssue::noCatchup},
        {"archive flag absent", threeDays, programmeAt(kNow - 2h, 30min, std::nullopt), ProgrammeTiming::past,
         std::nullopt},
        {"archive flag false", threeDays, programmeAt(kNow - 2h, 30min, false), ProgrammeTiming::past,
         ReplayIssue::unavailable},
        {"archive flag true", threeDays, programmeAt(kNow - 2h, 30min, true), ProgrammeTiming::past, std::nullopt},
        {"no length", threeDays, programmeAt(kNow - 2h, 0min), ProgrammeTiming::past, ReplayIssue::unavailable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(programmeTimingAt(c.programme, kNow), c.timing);
        EXPECT_EQ(replayIssueOf(c.channel, c.programme, kNow), c.issue);
    }
}

// Everything but the player and the Xtream login is real: a database file, settings and a router.
// The members build on those above them, so their order matters. The directory comes first and is
// therefore removed last, after the fixture's other members have let go of the database.
struct GuideLauncher : ::testing::Test {
    TempDir dir;
    std::shared_ptr<CatalogDatabase> db{CatalogDatabase::open(dir.file("torvel.sqlite"))};
    std::shared_ptr<SettingsStore> settings =
        std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*db), [] { return kNow; });
    // No password is stored: every Xtream client fails to be made.
    std::shared_ptr<XtreamClientPool> pool = std::make_shared<XtreamClientPool>(
        [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        [] { return QDateTime::fromMSecsSinceEpoch(kNoon / 1000, Qt::UTC); });
    std::shared_ptr<ReplaySourceFactory> sources = std::make_shared<ReplaySourceFactory>(db, pool, settings);
    std::shared_ptr<FakeLivePlayer> player = std::make_shared<FakeLivePlayer>();
    AppRouter router;
    // The back actions made for the replays, in order.
    std::vector<HookAction> backs;
    // The day offset and the list flag of each call, at the same index as its action in backs.
    std::vector<std::pair<int, bool>> backArgs;

    // The row gives playlist 1 to the channels built above. Without it each replay would end as
    // unavailable, as the case with playlist 99 shows.
    void SetUp() override
    {
        runTask(settings->load());
        runTask(db->execute("INSERT INTO playlists (id, uid, kind, base_url, username) VALUES "
                            "(1, 'p1', 'xtream', 'http://127.0.0.1:9', 'user')"));
    }

    // Each call makes a new launcher, but the records live in the fixture, so backs and backArgs
    // grow across several replays in one test. The launcher's clock always answers kNow.
    ReplayLauncher launcher()
    {
        return ReplayLauncher(
            sources, player,
            [this](const ItemKey &channel, int dayOffset, bool listBelow) {
                backArgs.emplace_back(dayOffset, listBelow);
                // The player is gone by then: only the router's part runs.
                backs.push_back(backToReplayListAction(nullptr, &router, channel, dayOffset, listBelow));
                // The launcher gets a copy, and the test runs the stored one later as if the
                // viewer had gone back.
                return backs.back();
            },
            [] { return kNow; });
    }
};

TEST_F(GuideLauncher, LiveOpensFullScreenWithNoChannelActions)
{
    // The temporary launcher lives until the whole statement ends, which is after runTask has
    // finished the task.
    runTask(launcher().playLive(channelWith(CatchupMode::defaultMode, 3)));
    ASSERT_EQ(player->opens.size(), 1u);
    EXPECT_EQ(player->opens[0].presentation, PlayerPresentation::fullScreen);
    const PlaybackHooks &hooks = player->opens[0].request->hooks;
    // A hook that is not set converts to false, so these lines check that live playback from the
    // guide offers no stepping, digits, last channel or extra controls.
    EXPECT_FALSE(hooks.onChannelStep);
    EXPECT_FALSE(hooks.onDigit);
    EXPECT_FALSE(hooks.onLastChannel);
    EXPECT_FALSE(hooks.controlsInfoBuilder);
    EXPECT_FALSE(hooks.auxiliaryBuilder);
    EXPECT_EQ(player->openedKey(0), QStringLiteral("x:7"));
}

TEST_F(GuideLauncher, ReplayOpensWithItsWindowCaptionAndWayBack)
{
    const ScopedTimeZone paris("Europe/Paris");
    // Two calendar days back in Paris.
    const Programme past = programmeAt(kNow - 48h - 1h, 45min);
    // The first flag says whether the channel's list of replays stays beneath the player; it
    // reaches the back action as listBelow.
    const auto issue = runTask(launcher().startReplay(channelWith(CatchupMode::defaultMode, 3), past, false, true));
    EXPECT_EQ(issue, std::nullopt) << "an Xtream login without a client still gets its source";
    ASSERT_EQ(player->opens.size(), 1u);
    EXPECT_EQ(player->opens[0].presentation, PlayerPresentation::fullScreen);
    const PlayableMedia &media = player->opens[0].request->media;
    ASSERT_TRUE(media->catchupBase);
    // The media keeps the programme's own start and length.
    EXPECT_EQ((*media->catchupBase)->programmeStartUtc, past->startUtc);
    EXPECT_EQ((*media->catchupBase)->programmeDuration, 45min);
    // Only the fixed part of the address is compared; the start time filled in for {utc} follows
    // it.
    EXPECT_TRUE(media->url.startsWith(QStringLiteral("http://127.0.0.1:9/replay/7?utc=")));
    const PlaybackHooks &hooks = player->opens[0].request->hooks;
    EXPECT_TRUE(hooks.controlsInfoBuilder) << "the replay's caption";
    EXPECT_TRUE(hooks.auxiliaryBuilder) << "the Back to replay list button";
    EXPECT_TRUE(hooks.onSeekRebuild);
    EXPECT_FALSE(hooks.onChannelStep);

    ASSERT_EQ(backArgs.size(), 1u);
    // The start is 27 March 11:00 UTC, noon in Paris, and today there is 29 March, so the offset
    // is -2. It counts calendar days, not hours.
    EXPECT_EQ(backArgs[0], (std::pair<int, bool>{-2, false}));
    // The action pushes onto whatever page is current, so the router is first put on the guide.
    // The pushed address carries the key with its colon escaped, and the day.
    router.go(QStringLiteral("/live/guide"));
    runTask(backs[0]());
    EXPECT_EQ(router.location(), QStringLiteral("/live/guide/channel?key=x%3A7&day=-2"));

    // Started from the channel's list, which stays beneath: nothing is pushed.
    runTask(launcher().startReplay(channelWith(CatchupMode::defaultMode, 3), past, true, true));
    // The records still hold the first replay, so this one is at index 1.
    ASSERT_EQ(backArgs.size(), 2u);
    router.go(QStringLiteral("/live/guide"));
    runTask(backs[1]());
    EXPECT_EQ(router.location(), QStringLiteral("/live/guide"));
}

TEST_F(GuideLauncher, ReplayIssuesStopBeforeTheOpen)
{
    const Programme past = programmeAt(kNow - 2h, 30min);
    struct Case {
        const char *what;
        Channel channel;
        Programme programme;
        ReplayIssue issue;
    };
    // Playlist 99 has no row in the database. Its programme passes the rules by itself, as the
    // two-hour case above shows, so that refusal comes from looking for the source. The reasons
    // must come back as the result, not as a player page that fails.
    const Case cases[] = {
        {"no playlist", channelWith(CatchupMode::defaultMode, 3, 99), past, ReplayIssue::unavailable},
        {"not started", channelWith(CatchupMode::defaultMode, 3), programmeAt(kNow + 1min, 30min),
         ReplayIssue::notStarted},
        {"no catch-up", channelWith(CatchupMode::none, 3), past, ReplayIssue::noCatchup},
        {"no address", withoutCatchupSource(channelWith(CatchupMode::defaultMode, 3)), past, ReplayIssue::unavailable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runTask(launcher().startReplay(c.channel, c.programme, false, true)), c.issue);
    }
    EXPECT_TRUE(player->opens.empty());
}

TEST(GuidePopToPlayer, PopsDownToThePlayerPageOnlyWhileItIsOpen)
{
    FakeLivePlayer player;
    AppRouter router;
    router.go(QStringLiteral("/live"));
    router.pushLocation(QStringLiteral("/player"));
    // 70 pages lie above the player, more than one call may pop. The day changes from each page to
    // the next, so neighbouring addresses differ and each pop shows as a change of location.
    for (int i = 0; i < 70; ++i)
        router.pushLocation(QStringLiteral("/live/guide/channel?key=x%3A7&day=") + QString::number(i % 7));
    // The player's address is in the stack, but the player does not report its screen as open, so
    // nothing is popped.
    EXPECT_FALSE(popToPlayer(player, router)) << "no player page is open";
    EXPECT_TRUE(router.location().startsWith(QStringLiteral("/live/guide/channel")));

    player.setScreenOpen(true);
    int pops = 0;
    QObject::connect(&router, &AppRouter::locationChanged, [&] { ++pops; });
    EXPECT_TRUE(popToPlayer(player, router));
    EXPECT_EQ(pops, 64) << "at most 64 pages";
    // The first call returned true with 70 - 64 = 6 pages still above the player. This one pops
    // those six.
    EXPECT_TRUE(popToPlayer(player, router));
    EXPECT_EQ(router.location(), QStringLiteral("/player"));
    EXPECT_FALSE(popToPlayer(player, router)) << "already on top";
}

} // namespace
