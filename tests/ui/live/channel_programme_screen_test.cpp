// A channel's programmes by day over a real database file (an M3U channel
// with catch-up and a stored guide, one without either, one behind a
// parental lock) with the real parental controller, the real day reader, the
// tests' player and a fixed clock in Paris: the route's day and the window,
// the body states, day choices and their order, unfolded descriptions, the
// initial focus, the on-now panel, activation by timing, the guide-channel
// picker; then the cards' rules on their own, and an Xtream channel whose
// provider fails mid-way.

#include "ui/live/channel_programme_screen.h"

#include "data/catalog_reads.h"
#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "data/settings_dao.h"
#include "data/support/db_support.h"
#include "frame/app_clock.h"
#include "frame/credential_crypto.h"
#include "frame/l10n/l10n.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "frame/support/credential_fixture.h"
#include "guide/guide_read_providers.h"
#include "guide/programme_days.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "parental/pin_hash.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client_pool.h"
#include "support/fake_provider.h"
#include "support/manual_timer_clock.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "ui/live/live_providers.h"
#include "ui/live/tv_guide_screen.h"
#include "ui/support/live_fakes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace torvel::channel_programme_screen_test {
namespace {

using test::RecordedRequest;
using test::runTask;
using test::TestResponse;
using test::waitUntil;

// The services get this zone explicitly, and the fixture also sets it for the process, so that
// local times come out the same on any machine.
const QTimeZone kProgParis("Europe/Paris");
// Friday 20 March 2026.
const QDate kProgToday(2026, 3, 20);

UtcTime progParisAt(int day, int h, int mi)
{
    // The day counts from kProgToday. As an example, progParisAt(-1, 20, 0) is 20:00 in Paris on
    // 19 March, or 19:00 UTC, as summer time has not begun. Milliseconds become microseconds by
    // the factor of 1000.
    return utcFromMicros(QDateTime(kProgToday.addDays(day), QTime(h, mi), kProgParis).toMSecsSinceEpoch() * 1000);
}

const UtcTime kProgNow = progParisAt(0, 14, 47);

void progSettle()
{
    // A fixed number of turns of the event loop, with no condition to meet. It serves where
    // nothing is expected to happen, such as a refused activation; where a result is awaited,
    // waitUntil is used instead.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// SetUp() writes this id literally in its SQL, so the two have to change together.
constexpr qint64 kProgPlaylist = 1;

// One load held until the test lets it go.
struct HeldLoad {
    QDate day;
    CompleterPtr go = makeCompleter();
};

// The page runs over real data, while its ways out (router, player, picker, sync pass) are lambdas
// that note what was asked. A test changes the flags and `now`, acts on the page and reads the
// notes. The directory is declared before the database and so outlives it.
struct ProgrammeScreenFixture : ::testing::Test {
    test::ScopedTimeZone paris{"Europe/Paris"};
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db{CatalogDatabase::open(dir.file("torvel.sqlite"))};
    // The settings keep kProgNow whatever a test assigns to `now`.
    std::shared_ptr<SettingsStore> settings =
        std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*db), [] { return kProgNow; });
    std::shared_ptr<test::FakeLivePlayer> player = std::make_shared<test::FakeLivePlayer>();
    std::shared_ptr<test::ManualTimerClock> timers =
        std::make_shared<test::ManualTimerClock>(floorMillisSinceEpoch(kProgNow));
    // Read through lambdas at the moment of use, so an assignment takes effect at once for
    // activation and for loads. It does not move the cards already shown: that is done by setNow()
    // on the page.
    UtcTime now = kProgNow;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<ProgrammeDayService> days;
    // Kept until the database is closed, so that its watches end with it.
    std::shared_ptr<ParentalController> parental;
    QStringList pushed;
    QStringList went;
    bool routerCanPop = false;
    bool playerPops = false;
    int pops = 0;
    int toPlayer = 0;
    // Loads wait for their turn while `holdLoads`.
    bool holdLoads = false;
    std::vector<std::shared_ptr<HeldLoad>> held;
    // The days whose reading has begun, in that order. A held load enters when it is released, not
    // when it is asked for, and the list keeps growing when a test opens several pages.
    std::vector<QDate> loaded;
    // The picker's answer; how often it was shown and passes were started.
    bool pickerSaves = false;
    int pickerShown = 0;
    int passes = 0;
    std::unique_ptr<ChannelProgrammePage> screen;

    void exec(const QString &sql, SqlArgs args = {}) { runTask(db->execute(sql, std::move(args))); }

    // An empty description is stored as NULL, which gives the tests a card with nothing to unfold.
    void programme(const char *xml, int day, int h0, int m0, int h1, int m1, const QString &title,
                   const QString &descr = {})
    {
        exec("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title, descr) VALUES "
             "(1, ?, 1, ?, ?, ?, ?)",
             {QString::fromLatin1(xml), microsSinceEpoch(progParisAt(day, h0, m0)),
              microsSinceEpoch(progParisAt(day, h1, m1)), title, descr.isEmpty() ? SqlValue() : SqlValue(descr)});
    }

    void SetUp() override
    {
        runTask(settings->load());
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'm3u_url')");
        // Creates the section rows that the next statement updates; in the other order the update
        // would find nothing and the generation would not be set.
        runTask(SectionsDao(*db).ensureSections(kProgPlaylist));
        exec("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = 1");
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
             "first_seen_gen, last_seen_gen) VALUES "
             "(10, 1, 'live', 'news', 'News', 0, 0, 0, 1, 1), (11, 1, 'live', 'sport', 'Sport', 1, 1, 0, 1, 1)");
        // The lock names a category by its ext_id, 'sport', not by its row id. Channel 3 is in
        // that category further down and is therefore the hidden one.
        exec("INSERT INTO parental_locks (playlist_id, section, category_ext_id, name) VALUES "
             "(1, 'live', 'sport', 'Sport')");
        // x:1 has three days of catch-up, x:2 and x:3 none. The tests change x:1 with an UPDATE
        // when they need another number of days.
        exec("INSERT INTO channels (id, playlist_id, key, name, name_norm, url, catchup_mode, catchup_days, "
             "catchup_source, gen) VALUES "
             "(1, 1, 'x:1', 'One', 'one', 'http://127.0.0.1:9/1.ts', 'default', 3, "
             "'http://127.0.0.1:9/replay/1?utc={utc}&lutc={lutc}', 1), "
             "(2, 1, 'x:2', 'Two', 'two', 'http://127.0.0.1:9/2.ts', 'none', 0, NULL, 1), "
             "(3, 1, 'x:3', 'Three', 'three', 'http://127.0.0.1:9/3.ts', 'none', 0, NULL, 1)");
        exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm) VALUES "
             "(1, 10, 1, 0, 'one'), (2, 10, 1, 1, 'two'), (3, 11, 1, 0, 'three')");
        exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (1, 'http://127.0.0.1:9/g.xml', 1, 1)");
        // Links x:1 to the programmes stored under xml_id '1'. x:2 has no link, so its days are
        // empty until a test adds one.
        exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (1, 'x:1', 1, '1', 1)");
        // The hours from 13:00 to 14:00 and from 15:00 to 16:00 are left free on purpose: times
        // such as 15:30 or 15:01 then have nothing on air but a programme still to come.
        programme("1", 0, 12, 0, 13, 0, "Morning", "The morning news, read slowly.");
        programme("1", 0, 14, 0, 15, 0, "Afternoon");
        programme("1", 0, 16, 0, 17, 0, "Evening", "An evening film.");
        programme("1", -1, 20, 0, 21, 0, "Yesterday evening");
        programme("1", 2, 9, 0, 10, 0, "Later on");

        // Answers false at once, so a request for the PIN cannot block a test, and the locked
        // category stays locked.
        auto prompt = std::make_shared<ParentalController::PinPrompt>(
            [](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> { co_return false; });
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            catalogDatabaseProvider().overrideWithValue(db),
            settingsStoreProvider().overrideWithValue(settings),
            nowSourceProvider().overrideWithValue(std::make_shared<TimeSource>([this] { return now; })),
            pinHasherProvider().overrideWithValue(std::make_shared<PinHasher>(1000, secureRandomBytes)),
            pinPromptProvider().overrideWithValue(prompt),
            livePlayerProvider().overrideWithValue(player),
        });
        parental = container->read(parentalControllerProvider());
        // The controller reads its state asynchronously; the PIN is set only after that, so the
        // initial read cannot overlap with it.
        ASSERT_TRUE(waitUntil([&] { return parental->isLoaded(); }));
        runTask(parental->setPin(QStringLiteral("1234")));
        days = container->read(programmeDayServiceProvider());
    }
    // The page goes first, because its services hold raw pointers into this fixture and the
    // container. The turns of the event loop let its coroutines wind up while the database is
    // still open; then come the day service, the container and last the database itself.
    void TearDown() override
    {
        screen.reset();
        progSettle();
        days.reset();
        container->dispose();
        container.reset();
        db->close();
    }

    QCoro::Task<QList<Programme>> loadDay(qint64 playlistId, Channel channel, QDate day)
    {
        // The flag is looked at once, on entry: clearing it later lets new loads through, but
        // those already waiting need their own complete(). They are kept in the order of asking,
        // so held[0] is the first choice.
        if (holdLoads) {
            auto h = std::make_shared<HeldLoad>();
            h->day = day;
            held.push_back(h);
            co_await awaitCompleter(h->go);
        }
        // Noted after the wait, so that a test can tell from `loaded` that a released load has
        // gone on to its read.
        loaded.push_back(day);
        auto read = days->loadDayProgrammes(playlistId, std::move(channel), day);
        QList<Programme> out = co_await read;
        co_return out;
    }

    ChannelProgrammeServices services()
    {
        // A plain pointer is enough, as TearDown() destroys the page before the container.
        ProviderContainer *c = container.get();
        return {
            .data = container->read(liveTvDataProvider()),
            .watchChannel =
                [this](qint64 playlistId, ItemKey key, CategoryIdSet excluded) {
                    return watchCurrentChannel(*db, playlistId, std::move(key), std::move(excluded));
                },
            .loadDay = [this](qint64 playlistId, Channel channel,
                              QDate day) { return loadDay(playlistId, std::move(channel), day); },
            .now = [this] { return now; },
            .zone = kProgParis,
            .launcher =
                [c, this] {
                    // Made anew for each request from the same player and clock, so a test sees
                    // the openings of all launchers in one list. The hook given for recents does
                    // nothing here.
                    return ReplayLauncher(
                        c->read(replaySourceFactoryProvider()), player,
                        [](const ItemKey &, int, bool) { return HookAction([]() -> QCoro::Task<void> { co_return; }); },
                        [this] { return now; });
                },
            .popToPlayer =
                [this] {
                    ++toPlayer;
                    return playerPops;
                },
            .go = [this](const QString &l) { went << l; },
            .push = [this](const QString &l) { pushed << l; },
            .pop =
                [this] {
                    // A refusal is not counted. The page then has to find its own way back, which
                    // TheBodyFollowsThePlaylistAndTheChannel checks as a move to /live.
                    if (!routerCanPop)
                        return false;
                    ++pops;
                    return true;
                },
            .noticeTimers = timers,
            .pickGuideChannel = [this](Channel, qint64) -> QCoro::Task<bool> {
                // Counted also when the answer is false, so a cancelled picker can be told from
                // one that was not shown.
                ++pickerShown;
                co_return pickerSaves;
            },
            .runDueSyncs = [this] { ++passes; }};
    }

    // The page at `location` over the playlist (none: no playlist), settled.
    void open(const QString &location, std::optional<qint64> playlist = kProgPlaylist)
    {
        // The new page is made before the old one is destroyed, as the assignment replaces it. The
        // location is given before the playlist here; the other order has a test of its own.
        screen = std::make_unique<ChannelProgrammePage>(services());
        screen->setPageLocation(location);
        screen->setActivePlaylistId(playlist);
        settle();
    }
    void settle()
    {
        // Only a schedule has a day to wait for. The wait also ends if the body changes meanwhile,
        // as with a channel that turns out to be missing. With loads held, the day could not
        // finish and the wait would run out, so tests that hold loads wait by themselves.
        if (screen->body() == ChannelProgrammeBody::schedule && !holdLoads) {
            ASSERT_TRUE(waitUntil([&] {
                return screen->body() != ChannelProgrammeBody::schedule || screen->load() != ProgrammeDayLoad::loading;
            }));
        }
        progSettle();
    }
    QStringList titles() const
    {
        QStringList out;
        for (const Programme &p : screen->programmes()->programmes())
            out << p->title;
        return out;
    }
};

TEST_F(ProgrammeScreenFixture, TheRouteDayIsKeptToAWeekThenToTheChannelsWindow)
{
    struct Case {
        const char *location;
        int day;
    };
    // x:1 keeps three days, x:2 none (it still offers yesterday).
    const Case cases[] = {
        {"/live/guide/channel?key=x%3A1&day=20", 0},   {"/live/guide/channel?key=x%3A1&day=abc", 0},
        {"/live/guide/channel?key=x%3A1&day=-10", -3}, {"/live/guide/channel?key=x%3A1&day=-2", -2},
        {"/live/guide/channel?key=x%3A2&day=-6", -1},  {"/live/guide/channel?key=x%3A1&day=9", 7},
        {"/live/guide/channel?key=x%3A1&day=2", 2},
    };
    // Far-off days are not treated alike: day=9 is pulled in to 7, but day=20 is dropped for
    // today. On the past side -10 ends at the channel's first day, -3. x:2 asks for -6 and gets
    // -1. The last load is compared too, so the day shown is the day read.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        open(QString::fromLatin1(c.location));
        EXPECT_EQ(screen->dayOffset(), c.day);
        EXPECT_EQ(loaded.back(), kProgToday.addDays(c.day));
    }
    // The route's day stands until the channel is known.
    screen = std::make_unique<ChannelProgrammePage>(services());
    // No playlist is given to this page, so no channel can be found and its window is unknown. The
    // -6 that became -1 above still stands.
    screen->setPageLocation(QStringLiteral("/live/guide/channel?key=x%3A2&day=-6"));
    EXPECT_EQ(screen->dayOffset(), -6);
}

TEST_F(ProgrammeScreenFixture, ALocationAfterThePlaylistStillFindsTheChannelOnItsDay)
{
    // A page made while the active playlist is already read gets its
    // location after the playlist.
    screen = std::make_unique<ChannelProgrammePage>(services());
    screen->setActivePlaylistId(kProgPlaylist);
    // Gives the page time to act on a playlist without a location. The location that follows has
    // to start the search again, or the channel would not be found.
    progSettle();
    screen->setPageLocation(QStringLiteral("/live/guide/channel?key=x%3A1&day=-1"));
    settle();
    EXPECT_EQ(screen->body(), ChannelProgrammeBody::schedule);
    EXPECT_EQ(screen->load(), ProgrammeDayLoad::ready);
    EXPECT_EQ(screen->dayOffset(), -1);
    EXPECT_EQ(loaded.back(), kProgToday.addDays(-1));
}

TEST_F(ProgrammeScreenFixture, TheWindowFollowsTheCatchupDays)
{
    struct Case {
        int catchupDays;
        int first;
    };
    // Without catch-up, yesterday is still offered; three days give three; thirty are cut to a
    // week.
    const Case cases[] = {{0, -1}, {3, -3}, {30, -7}};
    for (const Case &c : cases) {
        exec("UPDATE channels SET catchup_days = ? WHERE id = 1", {c.catchupDays});
        open(QStringLiteral("/live/guide/channel?key=x%3A1"));
        SCOPED_TRACE(c.catchupDays);
        EXPECT_EQ(screen->firstDay(), c.first);
        const QVariantList chips = screen->dayChips(nullptr);
        // One chip for each day from the first through 7, today included. With three days of
        // catch-up that is 7 + 3 + 1 = 11 chips, with none 9, with thirty 15.
        ASSERT_EQ(chips.size(), 7 - c.first + 1);
        EXPECT_EQ(chips.front().value<GuideChipView>().value, QString::number(c.first));
        EXPECT_EQ(chips.back().value<GuideChipView>().value, QStringLiteral("7"));
    }
}

TEST_F(ProgrammeScreenFixture, FewerCatchupDaysPullTheShownDayInAndReloadIt)
{
    exec("UPDATE channels SET catchup_days = 7 WHERE id = 1");
    open(QStringLiteral("/live/guide/channel?key=x%3A1&day=-5"));
    ASSERT_EQ(screen->dayOffset(), -5);
    // Taken before the update, so that the wait below sees the one load that the change itself
    // causes.
    const int loads = screen->loadsStarted();
    // The page is not touched: the new number of days reaches it through its watch on the channel.
    // Day -5 then lies outside the window that starts at -3, and is moved to its edge and loaded
    // again.
    exec("UPDATE channels SET catchup_days = 3 WHERE id = 1");
    ASSERT_TRUE(waitUntil([&] { return screen->loadsStarted() == loads + 1; }));
    settle();
    EXPECT_EQ(screen->dayOffset(), -3);
    EXPECT_EQ(loaded.back(), kProgToday.addDays(-3));
    EXPECT_EQ(screen->channel().value()->catchupDays, 3);
}

TEST_F(ProgrammeScreenFixture, TheBodyFollowsThePlaylistAndTheChannel)
{
    struct Case {
        const char *location;
        std::optional<qint64> playlist;
        ChannelProgrammeBody body;
    };
    // A locked channel and one that does not exist end in the same body, so the page does not
    // reveal that the locked one is there.
    const Case cases[] = {
        {"/live/guide/channel?key=x%3A1", kProgPlaylist, ChannelProgrammeBody::schedule},
        {"/live/guide/channel?key=x%3A1", std::nullopt, ChannelProgrammeBody::noPlaylist},
        // Behind the Sport lock: parental control hides it.
        {"/live/guide/channel?key=x%3A3", kProgPlaylist, ChannelProgrammeBody::notFound},
        {"/live/guide/channel?key=x%3A9", kProgPlaylist, ChannelProgrammeBody::notFound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        open(QString::fromLatin1(c.location), c.playlist);
        // Polled, because open() waits only for a schedule that is loading; the other bodies may
        // come a little later.
        ASSERT_TRUE(waitUntil([&] { return screen->body() == c.body; }));
    }
    // Add a playlist goes to the playlists; Back pops, else goes live.
    screen->addPlaylist();
    // The router cannot pop yet, so this Back goes to /live. The next one, with the flag set, pops
    // and adds nothing to `went`, which is why that list ends with a single "/live".
    screen->back();
    routerCanPop = true;
    screen->back();
    screen->fullGuide();
    EXPECT_EQ(went, (QStringList{"/playlists", "/live"}));
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(pushed, (QStringList{"/live/guide"}));
}

TEST_F(ProgrammeScreenFixture, AnEmptyDayOffersTodayOrTheFullGuideAndThePicker)
{
    struct Case {
        const char *location;
        bool backToToday;
    };
    // x:2 has no guide link, so today and day 3 are both empty. They differ in the offset, by
    // which the page can offer the way back to today.
    const Case cases[] = {{"/live/guide/channel?key=x%3A2", false}, {"/live/guide/channel?key=x%3A2&day=3", true}};
    for (const Case &c : cases) {
        open(QString::fromLatin1(c.location));
        SCOPED_TRACE(c.location);
        EXPECT_EQ(screen->listName(), QStringLiteral("empty"));
        EXPECT_EQ(screen->dayOffset() != 0, c.backToToday);
        EXPECT_TRUE(screen->playlistKnown()) << "Pick guide channel stands under both";
        EXPECT_FALSE(screen->onNowShown());
    }
    // "Back to today" is day 0.
    screen->selectDay(0);
    settle();
    EXPECT_EQ(screen->dayOffset(), 0);
}

TEST_F(ProgrammeScreenFixture, DayChoicesFoldDescriptionsAndTheLastChoiceWins)
{
    open(QStringLiteral("/live/guide/channel?key=x%3A1"));
    ASSERT_EQ(titles(), (QStringList{"Morning", "Afternoon", "Evening"}));
    screen->toggleExpanded(0);
    // Row 1 is stored without a description, so two entries are expected after three calls.
    screen->toggleExpanded(1); // no description: nothing to unfold
    screen->toggleExpanded(2);
    EXPECT_EQ(screen->expanded().size(), 2);
    EXPECT_TRUE(screen->programmes()->data(screen->programmes()->index(2), ProgrammeListModel::ExpandedRole).toBool());

    // The same day again does nothing; Retry reloads and keeps them.
    const int loads = screen->loadsStarted();
    // Choosing the shown day again starts no load, whereas retry() loads the same day anew and
    // leaves the unfolded descriptions alone.
    screen->selectDay(0);
    EXPECT_EQ(screen->loadsStarted(), loads);
    screen->retry();
    settle();
    EXPECT_EQ(screen->loadsStarted(), loads + 1);
    EXPECT_EQ(screen->expanded().size(), 2);

    // Two choices finishing in reverse order: the second one shows.
    holdLoads = true;
    screen->selectDay(2);
    screen->selectDay(-1);
    // Checked without a turn of the event loop: the choice itself folds the descriptions, before
    // the new day has arrived.
    EXPECT_TRUE(screen->expanded().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return held.size() == 2; }));
    // The later choice, yesterday, is let through first and becomes ready. Then day 2, chosen
    // earlier, finishes late and must not replace it.
    held[1]->go->complete();
    ASSERT_TRUE(waitUntil([&] { return screen->load() == ProgrammeDayLoad::ready; }));
    held[0]->go->complete();
    // Waits until the late load has really been released to read day 2; otherwise the checks below
    // could pass before it had a chance to interfere.
    ASSERT_TRUE(waitUntil([&] { return loaded.size() >= 2 && loaded.back() == kProgToday.addDays(2); }));
    progSettle();
    EXPECT_EQ(screen->dayOffset(), -1);
    EXPECT_EQ(titles(), (QStringList{"Yesterday evening"}));
}

TEST_F(ProgrammeScreenFixture, TheInitialFocusGoesOnAirThenNextThenFirstOncePerLoad)
{
    struct Case {
        UtcTime at;
        int day;
        int row;
    };
    // Today's rows are Morning 12:00, Afternoon 14:00 and Evening 16:00. At 14:47 row 1 is
    // running; at 15:30 none is and row 2 comes next; at 18:00 they are over and row 0 remains. On
    // day 2 the single programme has row 0.
    const Case cases[] = {
        {kProgNow, 0, 1},               // Afternoon is on air
        {progParisAt(0, 15, 30), 0, 2}, // nothing on air: Evening is next
        {progParisAt(0, 18, 0), 0, 0},  // nothing on air or next today: the first
        {kProgNow, 2, 0},               // another day: the first
    };
    for (const Case &c : cases) {
        // Set before the page is opened, as the page takes its time from the services.
        now = c.at;
        open(QStringLiteral("/live/guide/channel?key=x%3A1&day=%1").arg(c.day));
        SCOPED_TRACE(c.row);
        EXPECT_EQ(screen->programmes()->autofocusRow(), c.row);
        // Reports that a card has taken the focus. From then on -1 means that no row asks for it,
        // so a passing minute cannot pull the focus away from where the user has moved it.
        screen->initialFocusTaken();
        EXPECT_EQ(screen->programmes()->autofocusRow(), -1);
        screen->setNow(c.at + 1min);
        EXPECT_EQ(screen->programmes()->autofocusRow(), -1) << "no row takes it again before the next load";
    }
}

TEST_F(ProgrammeScreenFixture, TheOnNowPanelStandsOnlyForAReadyToday)
{
    open(QStringLiteral("/live/guide/channel?key=x%3A1"));
    EXPECT_TRUE(screen->onNowShown());
    EXPECT_EQ(screen->onNow()->title(), QStringLiteral("Afternoon"));
    EXPECT_TRUE(screen->onNow()->canStartOver()) << "the channel keeps recordings";
    // Beside the list from 880 wide, atop it below.
    EXPECT_FALSE(ChannelProgrammePage::wideFor(879));
    EXPECT_TRUE(ChannelProgrammePage::wideFor(880));

    holdLoads = true;
    screen->selectDay(1);
    // Checked right after the choice: the panel goes with the load's start, not with its end.
    EXPECT_FALSE(screen->onNowShown()) << "not while the day loads";
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
    held[0]->go->complete();
    settle();
    // holdLoads is still set, so settle() did not wait for the released load and the wait is made
    // here.
    ASSERT_TRUE(waitUntil([&] { return screen->load() == ProgrammeDayLoad::ready; }));
    EXPECT_FALSE(screen->onNowShown()) << "another day";

    // Without catch-up the panel offers no start over.
    holdLoads = false;
    // Changed in the database and then opened anew, so the panel is judged by the channel as the
    // new page reads it.
    exec("UPDATE channels SET catchup_mode = 'none', catchup_days = 0 WHERE id = 1");
    open(QStringLiteral("/live/guide/channel?key=x%3A1"));
    ASSERT_TRUE(screen->onNowShown());
    EXPECT_FALSE(screen->onNow()->canStartOver());
}

TEST_F(ProgrammeScreenFixture, ActivationGoesByTheTimingAtThatMoment)
{
    open(QStringLiteral("/live/guide/channel?key=x%3A1"));
    // Evening has not started: the notice with its start, in both clock forms.
    screen->activateRow(2);
    progSettle();
    EXPECT_TRUE(player->opens.empty());
    ASSERT_EQ(screen->notice()->issue(), ReplayIssue::notStarted);
    // The time stands between U+2066 and U+2069, a left-to-right isolate, so that it keeps its
    // order inside a right-to-left sentence.
    EXPECT_EQ(screen->notice()->timeText(), QStringLiteral("\u206616:00\u2069"));
    screen->setClock24h(false);
    // Activated again after the change of clock form, so that the notice belongs to this choice.
    // The expected text is made by formatTimeOfDay rather than written out.
    screen->activateRow(2);
    progSettle();
    EXPECT_EQ(screen->notice()->timeText(),
              QStringLiteral("\u2066") +
                  formatTimeOfDay(QDateTime(kProgToday, QTime(16, 0), kProgParis), false, u"en") +
                  QStringLiteral("\u2069"));
    screen->setClock24h(true);

    // On air: live, with an open player page brought up first.
    screen->activateRow(1);
    // Afternoon runs from 14:00 to 15:00 and the clock says 14:47, so row 1 plays live and carries
    // no catch-up base.
    ASSERT_TRUE(waitUntil([&] { return player->opens.size() == 1; }));
    EXPECT_EQ(player->opens[0].presentation, PlayerPresentation::fullScreen);
    EXPECT_FALSE(player->opens[0].request->media->catchupBase);

    // Afternoon ended while shown (the minute clock has not moved): a replay.
    now = progParisAt(0, 15, 10);
    // Only `now` has moved, to 15:10; setNow() was not called, so the card may still look on air.
    // The choice between live and replay is made from the services' clock at activation, and the
    // same row becomes a replay that starts at 14:00.
    screen->activateRow(1);
    ASSERT_TRUE(waitUntil([&] { return player->opens.size() == 2; }));
    const PlayableMedia &media = player->opens[1].request->media;
    ASSERT_TRUE(media->catchupBase);
    EXPECT_EQ((*media->catchupBase)->programmeStartUtc, progParisAt(0, 14, 0));
    // The channel's address template has been filled in: its beginning is there, with a time
    // following utc= in place of the braces.
    EXPECT_TRUE(media->url.startsWith(QStringLiteral("http://127.0.0.1:9/replay/1?utc=")));
}

TEST_F(ProgrammeScreenFixture, APastProgrammeWithoutCatchupSaysSoAndPlaysNothing)
{
    exec("UPDATE channels SET catchup_mode = 'none', catchup_days = 0 WHERE id = 1");
    open(QStringLiteral("/live/guide/channel?key=x%3A1"));
    screen->activateRow(0);
    progSettle();
    EXPECT_TRUE(player->opens.empty());
    EXPECT_EQ(screen->notice()->issue(), ReplayIssue::noCatchup);
    // The card tells the same as the notice: a past programme on a channel without catch-up is
    // faded and not offered as a replay.
    EXPECT_TRUE(screen->programmes()->look(0).dimmed);
    EXPECT_FALSE(screen->programmes()->look(0).replayable);
}

TEST_F(ProgrammeScreenFixture, ASavedGuideLinkStartsOnePassAndReloadsTheDay)
{
    open(QStringLiteral("/live/guide/channel?key=x%3A2"));
    const int loads = screen->loadsStarted();
    // Cancelled: nothing.
    runTask(screen->pickGuideChannelTask());
    // The picker was shown and answered false. Neither a pass nor a load may follow, since no link
    // was changed.
    EXPECT_EQ(pickerShown, 1);
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(screen->loadsStarted(), loads);
    // A link saved for x:2: one pass, and the day again with its programmes.
    exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (1, 'x:2', 1, '1', 0)");
    // The link inserted above points x:2 at the programmes of x:1, which is why their three titles
    // appear below. The picker itself writes nothing here; it just reports that something was
    // saved.
    pickerSaves = true;
    runTask(screen->pickGuideChannelTask());
    EXPECT_EQ(passes, 1);
    // The new load has started by the time the task ends, but it need not be finished; settle()
    // waits for that.
    EXPECT_EQ(screen->loadsStarted(), loads + 1);
    settle();
    EXPECT_EQ(titles(), (QStringList{"Morning", "Afternoon", "Evening"}));
}

TEST_F(ProgrammeScreenFixture, TheMinuteMovesTheCardsAndAProgrammeEndsWhileShown)
{
    open(QStringLiteral("/live/guide/channel?key=x%3A1"));
    EXPECT_TRUE(screen->programmes()->look(1).onAir);
    // 15:01 lies in the gap between Afternoon and Evening: row 1 turns into a replay, the panel
    // has nothing to show and row 2 is up next. No new load is needed for it.
    screen->setNow(progParisAt(0, 15, 1));
    EXPECT_FALSE(screen->programmes()->look(1).onAir);
    EXPECT_TRUE(screen->programmes()->look(1).replayable);
    EXPECT_FALSE(screen->onNowShown());
    EXPECT_TRUE(screen->programmes()->look(2).upNext);
}

// ---- the cards --------------------------------------------------------------

Programme cardProgramme(std::optional<qint64> season, std::optional<qint64> episode, QString subTitle, QString title,
                        QString descr = {})
{
    // A null QString leaves the field unset, while a blank one such as "  " is passed on. The
    // cases need both, because blanks have to be treated like a missing text by the card.
    return Programme({.startUtc = progParisAt(0, 10, 0),
                      .stopUtc = progParisAt(0, 11, 0),
                      .title = std::move(title),
                      .subTitle = subTitle.isNull() ? std::nullopt : std::optional<QString>(subTitle),
                      .descr = descr.isNull() ? std::nullopt : std::optional<QString>(descr),
                      .season = season,
                      .episode = episode});
}

TEST(ProgrammeCardRules, MetaTitleAndDescription)
{
    test::ScopedTimeZone paris{"Europe/Paris"};
    const Channel channel({.key = parseItemKey("x:1"), .name = "One"});
    struct Case {
        Programme programme;
        const char *meta;
        const char *title;
        const char *description;
    };
    const QString ltr = QStringLiteral("\u2066%1\u2069");
    // Season and episode may each be missing, and the dot appears only with a subtitle beside
    // them. A blank subtitle adds nothing, and blanks around titles, subtitles and descriptions
    // are cut off.
    const Case cases[] = {
        {cardProgramme(2, 5, "Pilot", "Show"), "S2 E5 · Pilot", "Show", ""},
        {cardProgramme({}, 5, {}, "Show"), "E5", "Show", ""},
        {cardProgramme(3, {}, "  ", "Show"), "S3", "Show", ""},
        {cardProgramme({}, {}, {}, "   ", "  about  "), "", "", "about"},
        {cardProgramme({}, {}, " Part two ", " Film "), "Part two", "Film", ""},
    };
    for (const Case &c : cases) {
        const ProgrammeCardLook look = programmeCardLook(c.programme, channel, kProgNow, true, false, u"en");
        QString meta = QString::fromUtf8(c.meta);
        // Season and episode stand in a left-to-right isolate, the subtitle outside it. For "S2 E5
        // · Pilot" the cut is before the dot: "S2 E5" is wrapped and " · Pilot" is appended. "Part
        // two" has no such part and is compared as it is.
        if (meta.startsWith('S') || meta.startsWith('E')) {
            const qsizetype cut = meta.indexOf(QStringLiteral(" · "));
            meta = ltr.arg(cut < 0 ? meta : meta.left(cut)) + (cut < 0 ? QString() : meta.mid(cut));
        }
        EXPECT_EQ(look.meta, meta) << c.meta;
        EXPECT_EQ(look.title, QString::fromUtf8(c.title));
        EXPECT_EQ(look.description, QString::fromUtf8(c.description));
    }
}

TEST(ProgrammeCardRules, TimingChipsAndFading)
{
    test::ScopedTimeZone paris{"Europe/Paris"};
    const Channel none({.key = parseItemKey("x:1"), .name = "One"});
    const Channel keeps({.key = parseItemKey("x:2"),
                         .name = "Two",
                         .url = "http://127.0.0.1:9/2.ts",
                         .catchupMode = CatchupMode::defaultMode,
                         .catchupDays = 3,
                         .catchupSource = QString("http://127.0.0.1:9/r?utc={utc}")});
    const Programme p = cardProgramme({}, {}, {}, "Show");
    struct Case {
        const char *what;
        // A reference to one of the two channels above, which outlive the cases.
        const Channel &channel;
        UtcTime at;
        bool onAir, replayable, dimmed;
    };
    // The programme runs from 10:00 to 11:00, so 10:30, 12:00 and 9:00 are during, after and
    // before it. Of the two past cases, the channel's catch-up alone decides between replayable
    // and faded.
    const Case cases[] = {
        {"on air", keeps, progParisAt(0, 10, 30), true, false, false},
        {"past, no catch-up", none, progParisAt(0, 12, 0), false, false, true},
        {"past, kept", keeps, progParisAt(0, 12, 0), false, true, false},
        {"future", keeps, progParisAt(0, 9, 0), false, false, false},
    };
    for (const Case &c : cases) {
        const ProgrammeCardLook look = programmeCardLook(p, c.channel, c.at, true, false, u"en");
        EXPECT_EQ(look.onAir, c.onAir) << c.what;
        EXPECT_EQ(look.replayable, c.replayable) << c.what;
        EXPECT_EQ(look.dimmed, c.dimmed) << c.what;
        // Progress is above zero exactly for the card on air; a finished programme has none,
        // rather than a full bar.
        EXPECT_EQ(look.progress > 0, c.onAir) << c.what;
    }
}

TEST(ProgrammeCardRules, TheTimeColumnGrowsWithTheText)
{
    // At 599 the column is 80 wide although the text scale is 1.25. From 600 on it is 128 times
    // the scale, so 1.25 gives 160.
    EXPECT_DOUBLE_EQ(programmeTimeColumnWidth(599, 1.25), 80);
    EXPECT_DOUBLE_EQ(programmeTimeColumnWidth(600, 1.25), 160);
    EXPECT_DOUBLE_EQ(programmeTimeColumnWidth(600, 1), 128);
}

// ---- an Xtream channel --------------------------------------------------------

// Ends the fed streams once the screen that follows them is gone, so that
// no watch is left waiting.
struct EndFedStreamsAfter {
    // Has to be declared after the streams it ends and before the page. Locals are destroyed in
    // reverse order, so the page goes first, then this ends the streams while they still exist.
    std::function<void()> end;
    ~EndFedStreamsAfter()
    {
        end();
        progSettle();
    }
};

struct XtreamProgrammeScreen : test::CredentialFixture {
    test::FakeProvider provider;
    // In milliseconds, 2024-05-01 20:45 UTC. The clock below is derived from it, so the page's
    // notices and its time share one source.
    std::shared_ptr<test::ManualTimerClock> timers = std::make_shared<test::ManualTimerClock>(1'714'596'300'000);
    TimeSource clock = [this] { return utcFromMicros(timers->nowMs() * 1000); };
    // The pool fetches passwords from the credential store by their reference. Its own clock is
    // the real one, unlike that of the day service.
    std::shared_ptr<XtreamClientPool> pool = std::make_shared<XtreamClientPool>(
        [this](QString k) { return store().read(std::move(k)); }, [] { return QDateTime::currentDateTimeUtc(); });
    QTimeZone paris{"Europe/Paris"};
    std::unique_ptr<ProgrammeDayService> service;
    qint64 playlist = 0;

    void SetUp() override
    {
        Playlist p;
        p.uid = "uid-x";
        p.kind = PlaylistKind::xtream;
        p.name = "Provider";
        p.baseUrl = provider.baseUrl();
        p.username = provider.options().username;
        // The playlist holds just this reference; the password itself is written to the store
        // under the same key, before the playlist is inserted.
        p.passwordRef = "pw:x";
        runTask(store().write(*p.passwordRef, provider.options().password));
        playlist = runTask(PlaylistsDao(db()).insertPlaylist(p));
        service = std::make_unique<ProgrammeDayService>(db(), pool, settings(), clock, paris);
    }
};

TEST_F(XtreamProgrammeScreen, AProviderFailingMidWayShowsTheErrorAndRetryShowsTheDay)
{
    // 2024-05-01 20:00 to 21:00 UTC, on air at 20:45.
    const qint64 start = 1'714'593'600;
    // The times are in seconds, as the provider sends them. 20:00 to 21:00 UTC is 22:00 to 23:00
    // in Paris, still on 1 May, so the programme belongs to the page's today.
    const TestResponse day = TestResponse::json(
        200, "{\"epg_listings\":[{\"title\":\"Evening news\",\"start_timestamp\":" + QByteArray::number(start) +
                 ",\"stop_timestamp\":" + QByteArray::number(start + 3600) + "}]}");
    // The provider's day guide answers as an overloaded front server does.
    provider.setResponse("get_simple_data_table", TestResponse::html(503, "<html><body>nginx</body></html>"));
    const Channel channel({.playlistId = playlist,
                           .key = parseItemKey("x:5"),
                           .name = "Five",
                           .epgXmlId = QString("ch.id"),
                           .streamId = "5"});
    // Both streams are fed by hand here, so the test decides when the page learns of the excluded
    // categories and of the channel.
    auto data = std::make_shared<test::FakeLiveData>();
    test::FedStreams<std::optional<Channel>> channels;
    const EndFedStreamsAfter ending{[&] {
        for (const auto &stream : data->excluded.opened)
            stream->fail();
        for (const auto &stream : channels.opened)
            stream->fail();
    }};
    ChannelProgrammePage screen(
        {.data = data,
         .watchChannel = [&channels](qint64, ItemKey, CategoryIdSet) { return channels.open(); },
         .loadDay = [this](qint64 id, Channel c, QDate day) { return service->loadDayProgrammes(id, c, day); },
         .now = clock,
         .zone = paris,
         .noticeTimers = timers});
    screen.setPageLocation(QStringLiteral("/live/guide/channel?key=x%3A5"));
    screen.setActivePlaylistId(playlist);
    // The page asks for the excluded categories first and subscribes to the channel only once it
    // has them. An empty set lets it go on.
    ASSERT_TRUE(waitUntil([&] { return data->excluded.count() == 1; }));
    data->excluded.last().push({});
    ASSERT_TRUE(waitUntil([&] { return channels.count() == 1; }));
    channels.last().push(channel);
    ASSERT_TRUE(waitUntil([&] { return screen.load() == ProgrammeDayLoad::error; }))
        << screen.listName().toStdString() << " after " << provider.apiRequestCount("get_simple_data_table");
    EXPECT_EQ(screen.listName(), QStringLiteral("error"));

    // The provider well again, Retry loads the same day from it.
    provider.setResponse("get_simple_data_table", day);
    // The channel is still known, so this retry just loads the day again; the streams are not
    // opened a second time until the failure further down.
    screen.retry();
    ASSERT_TRUE(waitUntil([&] { return screen.load() == ProgrammeDayLoad::ready; }));
    ASSERT_EQ(screen.programmes()->rowCount(), 1);
    EXPECT_EQ(screen.programmes()->look(0).title, QStringLiteral("Evening news"));
    EXPECT_TRUE(screen.programmes()->look(0).onAir);
    EXPECT_TRUE(screen.onNowShown());

    // A failing channel stream: the error, and Retry subscribes anew.
    channels.last().fail();
    // This time the channel itself has failed, not the day, though the list shows the same error.
    ASSERT_TRUE(waitUntil([&] { return screen.listName() == QStringLiteral("error"); }));
    screen.retry();
    // The retry starts from the beginning: a second stream of excluded categories, and after its
    // set a second one for the channel. Both have to be fed again before the day can load.
    ASSERT_TRUE(waitUntil([&] { return data->excluded.count() == 2; }));
    data->excluded.last().push({});
    ASSERT_TRUE(waitUntil([&] { return channels.count() == 2; }));
    channels.last().push(channel);
    ASSERT_TRUE(waitUntil([&] { return screen.load() == ProgrammeDayLoad::ready; }));
    EXPECT_EQ(screen.programmes()->rowCount(), 1);
}

TEST_F(XtreamProgrammeScreen, AReplayAsksTheProviderForTheTimeshiftWithTheLogin)
{
    // 2024-05-01 19:00 to 20:00 UTC, an hour before the one on air at 20:45.
    const qint64 start = 1'714'590'000;
    // The programme is marked has_archive and lies in the past, from 19:00 to 20:00 with the clock
    // at 20:45, well within the channel's three days.
    provider.setResponse("get_simple_data_table",
                         TestResponse::json(200, "{\"epg_listings\":[{\"title\":\"Earlier\",\"start_timestamp\":" +
                                                     QByteArray::number(start) + ",\"stop_timestamp\":" +
                                                     QByteArray::number(start + 3600) + ",\"has_archive\":1}]}"));
    test::TempDir files;
    QFile stream(files.file("stream.ts"));
    ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
    stream.write(QByteArray(4096, '\x47'));
    stream.close();
    // The provider serves this file for stream requests, so a 200 below means that the address was
    // accepted and led to content.
    provider.serveStreams(stream.fileName());
    const Channel channel({.playlistId = playlist,
                           .key = parseItemKey("x:5"),
                           .name = "Five",
                           .epgXmlId = QString("ch.id"),
                           .streamId = "5",
                           .catchupMode = CatchupMode::xc,
                           .catchupDays = 3});
    auto data = std::make_shared<test::FakeLiveData>();
    test::FedStreams<std::optional<Channel>> channels;
    const EndFedStreamsAfter ending{[&] {
        for (const auto &stream : data->excluded.opened)
            stream->fail();
        for (const auto &stream : channels.opened)
            stream->fail();
    }};
    auto player = std::make_shared<test::FakeLivePlayer>();
    // The fixture owns the database and the settings, so the shared pointers get deleters that do
    // nothing; with the default ones both would be destroyed twice.
    auto sources =
        std::make_shared<ReplaySourceFactory>(std::shared_ptr<CatalogDatabase>(&db(), [](CatalogDatabase *) {}), pool,
                                              std::shared_ptr<SettingsStore>(&settings(), [](SettingsStore *) {}));
    ChannelProgrammePage screen(
        {.data = data,
         .watchChannel = [&channels](qint64, ItemKey, CategoryIdSet) { return channels.open(); },
         .loadDay = [this](qint64 id, Channel c, QDate day) { return service->loadDayProgrammes(id, c, day); },
         .now = clock,
         .zone = paris,
         .launcher =
             [&] {
                 return ReplayLauncher(
                     sources, player,
                     [](const ItemKey &, int, bool) { return HookAction([]() -> QCoro::Task<void> { co_return; }); },
                     clock);
             },
         .noticeTimers = timers});
    screen.setPageLocation(QStringLiteral("/live/guide/channel?key=x%3A5"));
    screen.setActivePlaylistId(playlist);
    ASSERT_TRUE(waitUntil([&] { return data->excluded.count() == 1; }));
    data->excluded.last().push({});
    ASSERT_TRUE(waitUntil([&] { return channels.count() == 1; }));
    channels.last().push(channel);
    ASSERT_TRUE(waitUntil([&] { return screen.load() == ProgrammeDayLoad::ready; }));
    ASSERT_EQ(screen.programmes()->rowCount(), 1);
    // Checked before activation, so that a card that is not replayable fails here and not in the
    // wait for the player.
    ASSERT_TRUE(screen.programmes()->look(0).replayable);

    screen.activateRow(0);
    ASSERT_TRUE(waitUntil([&] { return player->opens.size() == 1; }));
    const QString url = player->opens[0].request->media->url;
    // The provider's strict stream paths answer only with its own login.
    QNetworkAccessManager net;
    // The fake player records the address without fetching it, so the test makes the request
    // itself.
    QNetworkReply *reply = net.get(QNetworkRequest(QUrl(url)));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << url.toStdString();
    reply->deleteLater();
    const QList<RecordedRequest> asked = provider.streamRequests();
    // A single request, the one made above. Its path has to carry the user name and the password
    // in this order, right after /timeshift/.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].path.startsWith(
        QStringLiteral("/timeshift/%1/%2/").arg(provider.options().username, provider.options().password)))
        << asked[0].path.toStdString();
}

} // namespace
} // namespace torvel::channel_programme_screen_test
