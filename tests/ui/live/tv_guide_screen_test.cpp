// The TV guide page's state over a real database file (channels, categories,
// a guide, favorites) with the real parental controller behind a PIN prompt
// that types the PIN or cancels, the tests' player and a fixed clock in
// Paris: the route's category, the chips, the body states, the programme
// actions and the way to a channel's programmes; then the day and category
// chip rules on their own.

#include "ui/live/tv_guide_screen.h"

#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "data/settings_dao.h"
#include "data/support/db_support.h"
#include "frame/app_clock.h"
#include "frame/credential_crypto.h"
#include "frame/l10n/app_localizations.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "parental/pin_hash.h"
#include "support/manual_timer_clock.h"
#include "support/scoped_time_zone.h"
#include "ui/focus/large_list_compare.h"
#include "ui/live/guide_grid_rules.h"
#include "ui/live/live_providers.h"
#include "ui/support/live_fakes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace torvel::tv_guide_screen_test {
namespace {

using test::runTask;
using test::waitUntil;

const QTimeZone kGuideParis("Europe/Paris");
// Friday 20 March 2026.
const QDate kGuideToday(2026, 3, 20);

// Turns a Paris wall time into UTC, `day` days from 20 March. Adding days to the date rather than
// hours to an instant keeps the wall time right on any day; the millisecond epoch is scaled by
// 1000 because `utcFromMicros` takes microseconds. Example: (0, 14, 47) is 13:47 UTC, Paris being
// one hour ahead on that date.
UtcTime guideParisAt(int day, int h, int mi)
{
    return utcFromMicros(QDateTime(kGuideToday.addDays(day), QTime(h, mi), kGuideParis).toMSecsSinceEpoch() * 1000);
}

// The instant that every clock in these tests starts from or returns. 14:47 lies inside the 14:00
// to 15:00 programme that `SetUp` inserts, so "Morning" is past, "Afternoon" is on air and
// "Evening" is still to come. It is built from the two constants above while the globals are
// initialised, so it has to stay below them.
const UtcTime kGuideNow = guideParisAt(0, 14, 47);

// Lets pending answers and queued calls run.
void guideSettle()
{
    // Makes fifty passes whatever happens, with no condition to stop early. That suits checks that
    // something did not change, where `waitUntil` would have nothing to wait for.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
// The SQL in `SetUp` writes this id as a literal 1, so the two have to change together.
constexpr qint64 kGuidePlaylist = 1;

// One playlist in a real database, with the navigation callbacks replaced by recorders. Members
// are destroyed in reverse order, so the page goes before the container and the database file's
// directory outlives the database handle, but `TearDown` already does the ordered part by hand.
struct GuideScreenFixture : ::testing::Test {
    test::ScopedTimeZone paris{"Europe/Paris"};
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db{CatalogDatabase::open(dir.file("torvel.sqlite"))};
    std::shared_ptr<SettingsStore> settings =
        std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*db), [] { return kGuideNow; });
    std::shared_ptr<test::FakeLivePlayer> player = std::make_shared<test::FakeLivePlayer>();
    // Stands still until a test calls `advance`, so the real time spent in the waits never makes
    // the notice expire.
    std::shared_ptr<test::ManualTimerClock> timers =
        std::make_shared<test::ManualTimerClock>(floorMillisSinceEpoch(kGuideNow));
    std::unique_ptr<ProviderContainer> container;
    // Filled in by `SetUp` once the container exists. The PIN prompt, created before that, reaches
    // it through `this` when it is called, not when it is built.
    std::shared_ptr<ParentalController> parental;
    // The PIN prompt's askings (their category ids); it types the PIN when `typePin`.
    std::vector<std::optional<qint64>> prompts;
    bool typePin = false;
    // `pushed` and `went` pile up over a whole test, and `open` does not empty them, so a test
    // that compares them exactly clears them between steps.
    QStringList pushed;
    QStringList went;
    // What the `pop` callback answers: false stands for a router with nothing to go back to.
    bool routerCanPop = false;
    int pops = 0;
    // Counts the calls that ask for an open player page to be brought up.
    int toPlayer = 0;
    std::unique_ptr<TvGuidePage> screen;

    // Runs one statement to its end before returning, so the next line of a test can count on the
    // row being there.
    void exec(const QString &sql, SqlArgs args = {}) { runTask(db->execute(sql, std::move(args))); }

    // The rows go in before the container is made, so the parental controller finds the lock when
    // it first loads; the PIN is set last, through the controller itself.
    void SetUp() override
    {
        runTask(settings->load());
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'm3u_url')");
        // Creates the section rows that the next statement updates; without them that UPDATE would
        // match nothing and the playlist would have no current generation.
        runTask(SectionsDao(*db).ensureSections(kGuidePlaylist));
        exec("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = 1");
        // Four live categories, each for one situation: News is plain, Sport gets a parental lock
        // below, Hidden carries the hidden flag, and Nothing never receives a channel, so choosing
        // it gives an empty list.
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
             "first_seen_gen, last_seen_gen) VALUES "
             "(10, 1, 'live', 'news', 'News', 0, 0, 0, 1, 1), (11, 1, 'live', 'sport', 'Sport', 1, 1, 0, 1, 1), "
             "(12, 1, 'live', 'hid', 'Hidden', 2, 2, 1, 1, 1), (13, 1, 'live', 'none', 'Nothing', 3, 3, 0, 1, 1)");
        // The lock names the category by its `ext_id`, 'sport', and not by its row id 11, so
        // renaming the `ext_id` above would silently leave Sport unlocked.
        exec("INSERT INTO parental_locks (playlist_id, section, category_ext_id, name) VALUES "
             "(1, 'live', 'sport', 'Sport')");
        // Only channel One has catch-up, three days with its own replay address; the others have
        // mode 'none'. The programme tests rely on that difference between rows 0 and 1 of News.
        exec("INSERT INTO channels (id, playlist_id, key, name, name_norm, url, catchup_mode, catchup_days, "
             "catchup_source, gen) VALUES "
             "(1, 1, 'x:1', 'One', 'one', 'http://127.0.0.1:9/1.ts', 'default', 3, "
             "'http://127.0.0.1:9/replay/1?utc={utc}&lutc={lutc}', 1), "
             "(2, 1, 'x:2', 'Two', 'two', 'http://127.0.0.1:9/2.ts', 'none', 0, NULL, 1), "
             "(3, 1, 'x:3', 'Three', 'three', 'http://127.0.0.1:9/3.ts', 'none', 0, NULL, 1), "
             "(4, 1, 'x:4', 'Four', 'four', 'http://127.0.0.1:9/4.ts', 'none', 0, NULL, 1)");
        // Four belongs to the hidden category alone and still shows under all channels, while
        // Three, in locked Sport, does not. The row lists expected by the tests, such as x:1, x:2,
        // x:4, come from this.
        exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm) VALUES "
             "(1, 10, 1, 0, 'one'), (2, 10, 1, 1, 'two'), (3, 11, 1, 0, 'three'), (4, 12, 1, 0, 'four')");
        exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (1, 'http://127.0.0.1:9/g.xml', 1, 1)");
        // One and Two get the same three programmes, with gaps between 13:00 and 14:00 and between
        // 15:00 and 16:00. The guide's id is the key without its first two characters, so "x:1"
        // maps to "1".
        for (const char *key : {"x:1", "x:2"}) {
            const QString xml = QString::fromLatin1(key).mid(2);
            exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (1, ?, 1, ?, 1)",
                 {QString::fromLatin1(key), xml});
            exec("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title) VALUES "
                 "(1, ?, 1, ?, ?, 'Morning'), (1, ?, 1, ?, ?, 'Afternoon'), (1, ?, 1, ?, ?, 'Evening')",
                 {xml, microsSinceEpoch(guideParisAt(0, 12, 0)), microsSinceEpoch(guideParisAt(0, 13, 0)), xml,
                  microsSinceEpoch(guideParisAt(0, 14, 0)), microsSinceEpoch(guideParisAt(0, 15, 0)), xml,
                  microsSinceEpoch(guideParisAt(0, 16, 0)), microsSinceEpoch(guideParisAt(0, 17, 0))});
        }

        // Stands in for the PIN dialog and answers true when the category may be opened.
        auto prompt = std::make_shared<ParentalController::PinPrompt>(
            [this](PinPurpose purpose, std::optional<qint64> categoryId) -> QCoro::Task<bool> {
                // Recorded before the answer is chosen, so a cancelled prompt counts as well.
                prompts.push_back(categoryId);
                if (!typePin)
                    co_return false;
                // Goes through the controller's real check with the PIN that `SetUp` sets, so a
                // true answer also means that the controller accepted it.
                auto check = parental->verifyPinQueued(QStringLiteral("1234"), categoryId, purpose);
                const PinCheckResult r = co_await check;
                co_return std::holds_alternative<PinAccepted>(r);
            });
        // The database, the settings, the clock and the player are the very objects the fixture
        // holds, so a test can change a row or read the player's record and the providers see the
        // same state.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            catalogDatabaseProvider().overrideWithValue(db),
            settingsStoreProvider().overrideWithValue(settings),
            nowSourceProvider().overrideWithValue(std::make_shared<TimeSource>([] { return kGuideNow; })),
            pinHasherProvider().overrideWithValue(std::make_shared<PinHasher>(1000, secureRandomBytes)),
            pinPromptProvider().overrideWithValue(prompt),
            livePlayerProvider().overrideWithValue(player),
        });
        parental = container->read(parentalControllerProvider());
        // The controller loads in the background; the PIN is set once that is done, so the load
        // cannot overlap with it.
        ASSERT_TRUE(waitUntil([&] { return parental->isLoaded(); }));
        runTask(parental->setPin(QStringLiteral("1234")));
    }
    void TearDown() override
    {
        // The page goes first, then the queued calls run while the container and the database
        // still exist, since some of them may still refer to either. Closing the database earlier
        // would pull it from under live watches.
        screen.reset();
        guideSettle();
        container->dispose();
        container.reset();
        db->close();
    }

    // Bundles what the page needs from outside. The callbacks capture the fixture, so a page must
    // not outlive it.
    TvGuideScreenServices services()
    {
        // A raw pointer is enough for the launcher callback: `TearDown` destroys the page before
        // the container.
        ProviderContainer *c = container.get();
        // No frames are drawn here, so `afterFrame` posts its call to the event loop with a zero
        // timer instead. Such calls run during the waits and in `guideSettle`, not before the
        // current call returns.
        return {
            .data = container->read(liveTvDataProvider()),
            .player = player,
            .grid = {.reader = std::make_shared<GuideGridReader>(db, settings),
                     .now = [] { return kGuideNow; },
                     .afterFrame = [](std::function<void()> call) { QTimer::singleShot(0, std::move(call)); },
                     .zone = kGuideParis},
            .launcher =
                [c, this] {
                    // Makes a new launcher at each call, sharing the fixture's player, so replays
                    // and live channels end up in the same `opens` list. Its hook finishes at once
                    // without doing anything.
                    return ReplayLauncher(
                        c->read(replaySourceFactoryProvider()), player,
                        [](const ItemKey &, int, bool) { return HookAction([]() -> QCoro::Task<void> { co_return; }); },
                        [] { return kGuideNow; });
                },
            .popToPlayer =
                [this] {
                    // Counts the request and answers false, so the page goes on to open the player
                    // itself.
                    ++toPlayer;
                    return false;
                },
            .go = [this](const QString &l) { went << l; },
            .push = [this](const QString &l) { pushed << l; },
            .pop =
                [this] {
                    // A refused pop is not counted, which lets a test tell going back from falling
                    // through to `go`.
                    if (!routerCanPop)
                        return false;
                    ++pops;
                    return true;
                },
            .noticeTimers = timers};
    }

    // The page at `location` over the playlist (none: no playlist), settled.
    // `locationLast`: the page is made while the playlist is already read,
    // and its location reaches the state afterwards.
    void open(const QString &location, std::optional<qint64> playlist = kGuidePlaylist, bool locationLast = false)
    {
        // Replaces the page of an earlier call, so one test can open several in turn over the same
        // database.
        screen = std::make_unique<TvGuidePage>(services());
        if (!locationLast)
            screen->setPageLocation(location);
        // There is no view to size the grid, so it gets a size here, before the playlist starts
        // the reading of channels.
        screen->grid()->layout(1200, 560, false, 1);
        screen->setActivePlaylistId(playlist);
        if (locationLast)
            screen->setPageLocation(location);
        settleBody();
    }
    // Waits until the page shows something definite. For a grid that includes the programmes of
    // row 0; the other bodies have no row to wait for. A timeout records a failure and leaves this
    // helper, not the test that called it.
    void settleBody()
    {
        ASSERT_TRUE(waitUntil([&] { return screen->body() != TvGuideBody::loading; }));
        if (screen->body() == TvGuideBody::grid) {
            ASSERT_TRUE(waitUntil([&] { return screen->grid()->rowLoaded(0); }));
        }
        guideSettle();
    }
    // The grid's rows (a whole list, or pages of the catalog: every page of
    // these small lists is held).
    QStringList rowKeys() const
    {
        QStringList out;
        const GuideGridModel *grid = screen->grid();
        for (int i = 0; i < grid->rowCount(); ++i) {
            const Channel *c = grid->channelAt(i);
            // A row whose page is not held has no channel; the placeholder makes a list comparison
            // fail with a readable reason.
            out << (c ? (*c)->key.text() : QStringLiteral("(not read)"));
        }
        return out;
    }
    // Applies the chip rule to the page's current state and marks the selected chip with a star,
    // so {"all*", "10"} means that all channels is selected and category 10 is offered.
    QStringList chipValues() const
    {
        QStringList out;
        for (const GuideChipView &chip : guideCategoryChips(appLocalizationsFor(AppLanguage::en), screen->categories(),
                                                            screen->selector(), !screen->favoriteKeys().isEmpty()))
            out << chip.value + (chip.selected ? QStringLiteral("*") : QString());
        return out;
    }
    // Selects a chip by its wire form and waits. When a PIN is asked the old grid stays up
    // meanwhile, so the body is not loading and this may return before the new rows arrive; a test
    // that needs them waits for them itself.
    void choose(const char *wire)
    {
        screen->selectChip(QString::fromLatin1(wire));
        settleBody();
    }
    Channel row(int i) const
    {
        // A non-fatal check, because the fatal ones cannot be used in a function that returns a
        // value; a missing row gives a default channel.
        const Channel *c = screen->grid()->channelAt(i);
        EXPECT_NE(c, nullptr) << "row " << i;
        return c ? *c : Channel();
    }
    GuideCell cellAt(int rowIndex, UtcTime t)
    {
        // Pages the window to the time, then waits for the rows' programmes.
        for (int i = 0; i < 40 && !screen->grid()->window()->contains(t); ++i)
            screen->grid()->page(t < screen->grid()->window()->start ? -1 : 1);
        EXPECT_TRUE(waitUntil([&] { return screen->grid()->rowLoaded(rowIndex); }));
        // Takes the cell whose start is at or before `t` and whose end is after it. 16:30 finds
        // the cell from 16:00 to 17:00, and 17:00 itself belongs to the cell after it.
        for (const GuideCell &cell : screen->grid()->cellsForRow(rowIndex, *screen->grid()->window()))
            if (cell.start <= t && t < cell.end)
                return cell;
        ADD_FAILURE() << "no cell at that time";
        return {};
    }
};

TEST_F(GuideScreenFixture, TheRoutesCategoryOpensTheGuideOrFallsBackToAllChannels)
{
    struct Case {
        const char *location;
        const char *selector;
        QStringList rows;
    };
    // "recent" has no list of its own in the guide, so it ends as all channels, just like a
    // missing category.
    const Case cases[] = {
        // Sport's channel stays out while its lock holds.
        {"/live/guide", "all", {"x:1", "x:2", "x:4"}},
        {"/live/guide?cat=recent", "all", {"x:1", "x:2", "x:4"}},
        {"/live/guide?cat=10", "10", {"x:1", "x:2"}},
        // Parental control hides Sport: all channels, without the PIN.
        {"/live/guide?cat=11", "all", {"x:1", "x:2", "x:4"}},
    };
    // The location and the playlist can arrive in either order, and both orders must end in the
    // same state.
    for (const bool locationLast : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.location) + (locationLast ? ", location after the playlist" : ""));
            open(QString::fromLatin1(c.location), kGuidePlaylist, locationLast);
            EXPECT_EQ(screen->selectorWire(), QString::fromLatin1(c.selector));
            EXPECT_EQ(screen->body(), TvGuideBody::grid);
            EXPECT_EQ(rowKeys(), c.rows);
        }
    }
    // Falling back from locked Sport must not ask for the PIN: a route alone never raises the
    // prompt in these cases.
    EXPECT_TRUE(prompts.empty());
}

TEST_F(GuideScreenFixture, ChipsOfferFavoritesOnlyWhileThereAreAnyAndTheEmptyListsOwnAction)
{
    open("/live/guide");
    // No favorites: no "My favorites"; the hidden category has no chip.
    EXPECT_EQ(chipValues(), (QStringList{"all*", "10", "11", "13"}));

    exec("INSERT INTO favorites (playlist_id, type, item_key, name, added_at) VALUES (1, 'live', 'x:2', 'Two', 5)");
    // The row was written straight into the database, so the page learns of it through its watch,
    // some turns of the event loop later.
    ASSERT_TRUE(waitUntil([&] { return !screen->favoriteKeys().isEmpty(); }));
    EXPECT_EQ(chipValues(), (QStringList{"all*", "favorites", "10", "11", "13"}));
    choose("favorites");
    EXPECT_EQ(rowKeys(), (QStringList{"x:2"}));

    // The last favorite goes: the list reloads, empty, offering all channels.
    exec("DELETE FROM favorites");
    // Deleting the favorite leaves the selection on "favorites", which is why the body turns empty
    // instead of changing to all channels.
    ASSERT_TRUE(waitUntil([&] { return screen->body() == TvGuideBody::empty; }));
    EXPECT_TRUE(screen->emptyShowsAll());
    screen->showAllChannels();
    settleBody();
    EXPECT_EQ(screen->selectorWire(), "all");
    EXPECT_EQ(rowKeys().size(), 3) << "Sport stays hidden behind its lock";

    // Nothing is visible but has no channels, so an empty category offers the way back to all
    // channels as empty favorites do.
    choose("13");
    EXPECT_EQ(screen->body(), TvGuideBody::empty);
    EXPECT_TRUE(screen->emptyShowsAll());

    // Under all channels an empty list offers a playlist.
    exec("DELETE FROM channels");
    choose("all");
    ASSERT_TRUE(waitUntil([&] { return screen->body() == TvGuideBody::empty; }));
    EXPECT_FALSE(screen->emptyShowsAll());
    screen->addPlaylist();
    EXPECT_EQ(went, (QStringList{"/playlists"}));
}

TEST_F(GuideScreenFixture, ChoosingAChipAgainReloadsFromTheTopAndALockedOneAsksForThePin)
{
    open("/live/guide?cat=10");
    // A copy, since the focus inside the grid moves with the key press below.
    const GuideFocus before = *screen->grid()->focus();
    ASSERT_TRUE(screen->grid()->handleKey(Qt::Key_Down, false));
    ASSERT_EQ(screen->grid()->focus()->row, 1);

    // The chip that is already selected: loading, then the rows from the top.
    screen->selectChip(QStringLiteral("10"));
    // Checked with no wait in between: the page goes to loading, and the focus to the top row,
    // inside `selectChip` itself. The focus keeps its place in time, so only its row starts over.
    EXPECT_EQ(screen->body(), TvGuideBody::loading);
    EXPECT_EQ(screen->grid()->focus()->row, 0);
    EXPECT_EQ(screen->grid()->focus()->anchor, before.anchor);
    settleBody();
    EXPECT_EQ(rowKeys(), (QStringList{"x:1", "x:2"}));

    // Sport is locked: a cancelled PIN keeps News.
    choose("11");
    // The prompt received the category's row id, 11, and the cancel left both the selection and
    // the rows as they were.
    ASSERT_EQ(prompts, (std::vector<std::optional<qint64>>{11}));
    EXPECT_EQ(screen->selectorWire(), "10");
    EXPECT_EQ(rowKeys(), (QStringList{"x:1", "x:2"}));

    // The PIN typed: Sport opens, now shown for this run.
    typePin = true;
    choose("11");
    // Waits for the rows themselves, because News may still be on screen when `choose` returns.
    ASSERT_TRUE(waitUntil([&] { return rowKeys() == QStringList{"x:3"}; }));
    EXPECT_EQ(screen->selectorWire(), "11");
    EXPECT_EQ(prompts.size(), 2u);
}

TEST_F(GuideScreenFixture, AProgrammeCellPlaysLiveReplaysOrSaysWhyNot)
{
    open("/live/guide?cat=10");
    ASSERT_EQ(rowKeys(), (QStringList{"x:1", "x:2"}));

    // Later today: nothing plays, the notice names its start.
    runTask(screen->activateGuideCell(row(0), cellAt(0, guideParisAt(0, 16, 30))));
    EXPECT_TRUE(player->opens.empty());
    ASSERT_EQ(screen->notice()->issue(), ReplayIssue::notStarted);
    EXPECT_EQ(screen->notice()->timeText(), QStringLiteral("\u206616:00\u2069"));

    // In the past on a channel without catch-up.
    runTask(screen->activateGuideCell(row(1), cellAt(1, guideParisAt(0, 12, 30))));
    EXPECT_TRUE(player->opens.empty());
    EXPECT_EQ(screen->notice()->issue(), ReplayIssue::noCatchup);

    // On air: live, full screen, an open player page brought up first.
    runTask(screen->activateGuideCell(row(1), cellAt(1, kGuideNow)));
    ASSERT_EQ(player->opens.size(), 1u);
    EXPECT_EQ(player->opens[0].presentation, PlayerPresentation::fullScreen);
    EXPECT_EQ(player->openedKey(0), "x:2");
    EXPECT_FALSE(player->opens[0].request->media->catchupBase);
    // Still 1 after three activations: the two refused ones did not ask for the player page.
    EXPECT_EQ(toPlayer, 1);

    // In the past on a channel that keeps three days: the replay, full screen.
    runTask(screen->activateGuideCell(row(0), cellAt(0, guideParisAt(0, 12, 30))));
    ASSERT_EQ(player->opens.size(), 2u);
    EXPECT_EQ(player->opens[1].presentation, PlayerPresentation::fullScreen);
    const PlayableMedia &media = player->opens[1].request->media;
    ASSERT_TRUE(media->catchupBase);
    // The replay starts from the programme's own start, 12:00, not from the 12:30 used to find the
    // cell.
    EXPECT_EQ((*media->catchupBase)->programmeStartUtc, guideParisAt(0, 12, 0));
    EXPECT_TRUE(media->url.startsWith(QStringLiteral("http://127.0.0.1:9/replay/1?utc=")));
    EXPECT_EQ(toPlayer, 2);

    // The notice goes after 3.5 s.
    timers->advance(3500ms);
    EXPECT_FALSE(screen->notice()->shown());
}

TEST_F(GuideScreenFixture, HoldingACellOpensTheChannelsProgrammesOnItsDay)
{
    open("/live/guide?cat=10");
    struct Case {
        UtcTime at;
        const char *location;
    };
    // The day is counted on the Paris calendar and left out for today. 00:30 two days on is 23:30
    // UTC of the day before and still gives day=2. Nine days on is cut to 7, the last day of the
    // strip, and the colon in the key is escaped as %3A.
    const Case cases[] = {
        {guideParisAt(0, 9, 0), "/live/guide/channel?key=x%3A1"},
        {guideParisAt(2, 0, 30), "/live/guide/channel?key=x%3A1&day=2"},
        {guideParisAt(-1, 23, 30), "/live/guide/channel?key=x%3A1&day=-1"},
        {guideParisAt(9, 12, 0), "/live/guide/channel?key=x%3A1&day=7"},
    };
    for (const Case &c : cases) {
        pushed.clear();
        screen->openChannelProgramme(row(0), c.at);
        EXPECT_EQ(pushed, QStringList{QString::fromLatin1(c.location)});
    }
    // A hold on the focused cell (today) and a channel card (the window's middle).
    pushed.clear();
    screen->grid()->holdFocused();
    screen->grid()->openChannel(1);
    EXPECT_EQ(pushed, (QStringList{"/live/guide/channel?key=x%3A1", "/live/guide/channel?key=x%3A2"}));
}

TEST_F(GuideScreenFixture, TheDayStripFollowsTheWindowAndAChoiceJumps)
{
    open("/live/guide");
    EXPECT_EQ(screen->selectedDay(), 0);
    screen->selectDay(1);
    // Choosing a day puts the window's start at that day's midnight in Paris.
    EXPECT_EQ(screen->grid()->window()->start, guideParisAt(1, 0, 0));
    EXPECT_EQ(screen->selectedDay(), 1);
    // Paging on until the window's middle passes the next midnight.
    int pages = 0;
    // The selected day comes from the middle of the window, so it changes while the window's start
    // may still lie in the day before. The limit of 50 pages ends the loop if the day never
    // changes.
    while (screen->selectedDay() == 1 && pages < 50) {
        screen->grid()->page(1);
        ++pages;
    }
    EXPECT_EQ(screen->selectedDay(), 2);
    const GuideWindow w = *screen->grid()->window();
    EXPECT_GE(w.start + w.length() / 2, guideParisAt(2, 0, 0));
    // The day already selected jumps again to its midnight.
    screen->selectDay(2);
    EXPECT_EQ(screen->grid()->window()->start, guideParisAt(2, 0, 0));
}

// All channels over a large list: the grid compares the keys off the main
// thread, keeps what it read for the same keys and starts again for others.
TEST_F(GuideScreenFixture, ALargeChannelListKeepsWhatTheGridReadForTheSameKeys)
{
    // Adds exactly `kLargeList` channels: the recursion begins at 100 and stops at the bound, 99 +
    // `kLargeList`. With a list size of 3 that would be 100, 101 and 102. Together with the
    // channels of `SetUp` this reaches the size from which the grid compares keys off the main
    // thread.
    exec("INSERT INTO channels (id, playlist_id, key, name, name_norm, url, catchup_mode, catchup_days, "
         "catchup_source, gen) WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
         "SELECT i, 1, 'x:' || i, 'Ch ' || i, 'ch ' || i, 'http://127.0.0.1:9/' || i || '.ts', 'none', 0, NULL, 1 "
         "FROM n",
         {qint64(99 + kLargeList)});
    // The position is the id, so these rows sort after One and Two in News, which hold positions 0
    // and 1.
    exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm) "
         "SELECT id, 10, 1, id, name_norm FROM channels WHERE id >= 100");
    open("/live/guide");
    GuideGridModel *grid = screen->grid();
    ASSERT_GE(size_t(grid->rowCount()), kLargeList);
    const int rows = grid->rowCount();
    // Searches the rows that are held and returns -1 for a key that is absent or whose page has
    // not been read yet, so the checks below can wait on it.
    const auto rowOf = [&](const QString &key) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->data(grid->index(r), GuideGridModel::KeyRole).toString() == key)
                return r;
        return -1;
    };
    const auto nameOf = [&](const QString &key) {
        return grid->data(grid->index(rowOf(key)), GuideGridModel::NameRole).toString();
    };
    // The grid's own count of its caches, unrelated to the `gen` columns in the database that
    // `nextGeneration` moves.
    const int generation = grid->generation();

    // A sync: every channel moves to the next generation in one transaction.
    const auto nextGeneration = [&](int gen) {
        // The channels, their links, the categories and the section's current generation change in
        // one transaction, so a watch cannot read the new generation while rows still carry the
        // old one.
        runTask(db->transaction([gen](SqlConnection &c) {
            c.execute(QStringLiteral("UPDATE channels SET gen = ?"), {gen});
            c.execute(QStringLiteral("UPDATE channel_categories SET gen = ?"), {gen});
            c.execute(QStringLiteral("UPDATE categories SET last_seen_gen = ?"), {gen});
            c.execute(QStringLiteral("UPDATE playlist_sections SET cur_gen = ?, max_gen = ? WHERE playlist_id = 1"),
                      {gen, gen});
        }));
    };

    // A channel renamed: the same keys, the new name, nothing read again.
    exec("UPDATE channels SET name = 'One again' WHERE key = 'x:1'");
    nextGeneration(2);
    ASSERT_TRUE(waitUntil([&] { return nameOf(QStringLiteral("x:1")) == QStringLiteral("One again"); }));
    // The keys are equal, so the grid takes the new name and keeps its cache, and the row's
    // programmes are still loaded without another read.
    EXPECT_EQ(grid->generation(), generation);
    EXPECT_TRUE(grid->rowLoaded(rowOf(QStringLiteral("x:1"))));

    // A channel added: other keys, a new cache.
    exec("INSERT INTO channels (id, playlist_id, key, name, name_norm, url, catchup_mode, catchup_days, gen) "
         "VALUES (9000, 1, 'x:9000', 'Added', 'added', 'http://127.0.0.1:9/9000.ts', 'none', 0, 2)");
    // The row joins at generation 2, the current one, and the next sync carries it on. Both its id
    // and its position of 9000 have to stay above 99 + `kLargeList`: otherwise the id would clash
    // with a generated channel and the row would not be the last.
    exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm) "
         "VALUES (9000, 10, 2, 9000, 'added')");
    nextGeneration(3);
    // The new row count alone is not enough: the comparison of the keys has to be over as well
    // before the generation is read.
    ASSERT_TRUE(waitUntil([&] { return grid->rowCount() == rows + 1 && !grid->channelsPending(); }));
    // Exactly one step: the insert changed the keys once, and the sync after it brought the same
    // keys again.
    EXPECT_EQ(grid->generation(), generation + 1);
    // The added channel is the last row: read in pages, it comes once it is in view.
    grid->setScroll(grid->rowHeight() * rows, grid->rowHeight() * rows);
    ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("x:9000")) == rows; }));
    EXPECT_EQ(nameOf(QStringLiteral("x:9000")), QStringLiteral("Added"));
}

TEST_F(GuideScreenFixture, NoPlaylistAFailingWatchAndBack)
{
    open("/live/guide", std::nullopt);
    EXPECT_EQ(screen->body(), TvGuideBody::noPlaylist);
    screen->addPlaylist();
    EXPECT_EQ(went, (QStringList{"/playlists"}));

    went.clear();
    screen->back();
    EXPECT_EQ(went, (QStringList{"/live"})) << "nothing to pop: the live page";
    routerCanPop = true;
    screen->back();
    EXPECT_EQ(pops, 1);
    // A successful pop must not navigate as well, so the single entry is still the earlier
    // "/live".
    EXPECT_EQ(went.size(), 1);
}

// A failing channel watch shows the error; Retry subscribes to everything again.
TEST(GuideScreenWatches, AFailingChannelWatchShowsTheErrorAndRetrySubscribesAgain)
{
    // The fake lets the test push or fail each watch by hand, which a real database would not do
    // on demand.
    auto data = std::make_shared<test::FakeLiveData>();
    TvGuidePage screen(TvGuideScreenServices{
        .data = data,
        .grid = {.reader = nullptr, .now = [] { return kGuideNow; }, .zone = kGuideParis},
    });
    screen.setActivePlaylistId(kGuidePlaylist);
    // The channels depend on the excluded categories: that watch opens first, and the one on all
    // channels follows once it has answered. The body stays loading in between.
    ASSERT_EQ(data->excluded.count(), 1);
    data->excluded.last().push({});
    ASSERT_TRUE(waitUntil([&] { return data->allChannels.count() == 1; }));
    EXPECT_EQ(screen.body(), TvGuideBody::loading);
    data->allChannels.last().fail();
    ASSERT_TRUE(waitUntil([&] { return screen.body() == TvGuideBody::failed; }));

    screen.retry();
    // Retry opens these three again at once, while the channels have to wait for the new excluded
    // answer, as they did the first time.
    EXPECT_EQ(data->excluded.count(), 2);
    EXPECT_EQ(data->categories.count(), 2);
    EXPECT_EQ(data->favorites.count(), 2);
    EXPECT_EQ(screen.body(), TvGuideBody::loading);
    data->excluded.last().push({});
    ASSERT_TRUE(waitUntil([&] { return data->allChannels.count() == 2; }));
    data->allChannels.last().push({test::liveChannel(1)});
    ASSERT_TRUE(waitUntil([&] { return screen.body() == TvGuideBody::grid; }));
    EXPECT_FALSE(screen.failed());

    // A failing categories watch is logged and leaves the chips as they are.
    data->categories.last().fail();
    // Nothing visible should change, so there is no condition to wait for; the event loop just
    // gets time to deliver the failure.
    guideSettle();
    EXPECT_EQ(screen.body(), TvGuideBody::grid);
}

// The same locked category chosen twice goes through the PIN check twice.
TEST(GuideScreenWatches, EveryChoiceOfACategoryGoesThroughItsCheck)
{
    auto data = std::make_shared<test::FakeLiveData>();
    TvGuidePage screen(TvGuideScreenServices{
        .data = data,
        .grid = {.reader = nullptr, .now = [] { return kGuideNow; }, .zone = kGuideParis},
    });
    screen.setActivePlaylistId(kGuidePlaylist);
    data->categories.last().push({Category({.id = 5, .playlistId = 1, .name = QStringLiteral("Adult")})});
    ASSERT_TRUE(waitUntil([&] { return !screen.categories().empty(); }));
    // The fake grants every unlock from here on and notes each category it was asked about.
    data->unlockAnswer = true;
    screen.selectChip(QStringLiteral("5"));
    ASSERT_TRUE(waitUntil([&] { return screen.selectorWire() == u"5"; }));
    screen.selectChip(QStringLiteral("5"));
    // The second choice leaves the same selector in place, so the test settles rather than waiting
    // for a change.
    guideSettle();
    EXPECT_EQ(data->unlockAsks, (std::vector<qint64>{5, 5}));
    // "All channels" and "My favorites" ask nothing.
    screen.selectChip(QStringLiteral("all"));
    screen.selectChip(QStringLiteral("favorites"));
    guideSettle();
    EXPECT_EQ(data->unlockAsks.size(), 2u);
    EXPECT_EQ(screen.selectorWire(), "favorites");
}

// ---- chip rules ------------------------------------------------------------------

QStringList guideLabelsOf(const QList<GuideChipView> &chips)
{
    QStringList out;
    for (const GuideChipView &c : chips)
        out << c.label;
    return out;
}

TEST(GuideDayChips, NameTheDaysInTheAppLanguageAcrossTheClockChange)
{
    // Thursday 26 March 2026 in Paris; the clocks go forward on Sunday the 29th.
    const QDateTime today(QDate(2026, 3, 26), QTime(23, 30), kGuideParis);
    struct Case {
        AppLanguage language;
        int first;
        QStringList labels;
    };
    const Case cases[] = {
        {AppLanguage::en,
         -1,
         {"Yesterday", "Today", "Tomorrow", "Sat 28", "Sun 29", "Mon 30", "Tue 31", "Wed 1", "Thu 2"}},
        {AppLanguage::en,
         -7,
         {"Thu 19", "Fri 20", "Sat 21", "Sun 22", "Mon 23", "Tue 24", "Yesterday", "Today", "Tomorrow", "Sat 28",
          "Sun 29", "Mon 30", "Tue 31", "Wed 1", "Thu 2"}},
        {AppLanguage::fr,
         -1,
         {"Hier", "Aujourd’hui", "Demain", "sam. 28", "dim. 29", "lun. 30", "mar. 31", "mer. 1", "jeu. 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.language));
        const QList<GuideChipView> chips = guideDayChips(appLocalizationsFor(c.language), c.first, 7, 0, today);
        EXPECT_EQ(guideLabelsOf(chips), c.labels);
        // Both ends count: from -1 to 7 makes 9 chips, and from -7 to 7 makes 15.
        ASSERT_EQ(chips.size(), 8 - c.first);
        // A chip's value is its day offset as text, so "0" is today in whatever language the label
        // is written.
        for (const GuideChipView &chip : chips)
            EXPECT_EQ(chip.selected, chip.value == u"0") << chip.value.toStdString();
    }
    // Arabic weekday names with ASCII digits.
    const QStringList arabic = guideLabelsOf(guideDayChips(appLocalizationsFor(AppLanguage::ar), -1, 7, 3, today));
    EXPECT_EQ(arabic.mid(0, 3), (QStringList{"أمس", "اليوم", "غدًا"}));
    for (int i = 3; i < arabic.size(); ++i) {
        // The strip begins at -1, so chip i stands for offset i - 1: chip 3 is the 28th. The first
        // three chips are words and carry no number.
        EXPECT_TRUE(arabic[i].contains(QString::number(QDate(2026, 3, 26).addDays(i - 1).day())))
            << arabic[i].toStdString();
        // U+0660 to U+0669 are the Arabic-Indic digits, which a plain Arabic locale could produce
        // in the day number.
        for (QChar ch : arabic[i])
            EXPECT_FALSE(ch.unicode() >= 0x0660 && ch.unicode() <= 0x0669) << "Arabic-Indic digit";
    }
}

TEST(GuideCategoryChipRules, AllFavoritesAndTheVisibleCategories)
{
    const std::vector<Category> categories{
        Category({.id = 1, .name = QStringLiteral("News")}),
        Category({.id = 2, .name = QStringLiteral("Gone"), .hidden = true}),
        Category({.id = 3, .name = QStringLiteral("Films")}),
    };
    struct Case {
        CategorySelector selection;
        bool favorites;
        QStringList chips;
    };
    // The hidden category is missing from every row, and the favorites chip depends on the flag
    // alone. "recent" has no chip in the guide, so with that selection none carries the star.
    const Case cases[] = {
        {CategorySelector::all(), false, {"all*", "1", "3"}},
        {CategorySelector::favorites(), true, {"all", "favorites*", "1", "3"}},
        {CategorySelector::category(3), true, {"all", "favorites", "1", "3*"}},
        {CategorySelector::recent(), true, {"all", "favorites", "1", "3"}},
    };
    for (const Case &c : cases) {
        QStringList out;
        for (const GuideChipView &chip :
             guideCategoryChips(appLocalizationsFor(AppLanguage::en), categories, c.selection, c.favorites))
            out << chip.value + (chip.selected ? QStringLiteral("*") : QString());
        EXPECT_EQ(out, c.chips) << c.selection.wire().toStdString();
    }
}

TEST(GuidePageRules, NarrowScrollingAndChipRowHeights)
{
    EXPECT_TRUE(guidePageIsNarrow(599));
    EXPECT_FALSE(guidePageIsNarrow(600));
    struct Case {
        double height;
        double factor;
        bool scrolls;
    };
    // The limit is 360 times the text factor, and the height must be below it: at factor 2, 719
    // scrolls and 720 does not. A factor under 1 does not lower it, since 359 still scrolls at 0.8
    // although 360 times 0.8 is 288.
    const Case cases[] = {{359, 1, true}, {360, 1, false}, {719, 2, true}, {720, 2, false}, {359, 0.8, true}};
    for (const Case &c : cases)
        EXPECT_EQ(guidePageScrolls(c.height, c.factor), c.scrolls) << c.height << " at " << c.factor;
    EXPECT_DOUBLE_EQ(guideChipRowHeight(1.5), 80);
    // As with scrolling, a factor below 1 counts as 1: the row never gets lower than the 56 it has
    // at normal size.
    EXPECT_DOUBLE_EQ(guideChipRowHeight(0.8), 56);
    EXPECT_DOUBLE_EQ(guideChipRowHeight(1), 56);
}

} // namespace
} // namespace torvel::tv_guide_screen_test
