// The TV guide page at "/live/guide" in a real window over the harness's
// database (channels, categories, a guide) with the tests' player and key
// timers: Up from the first row reaches the chips and Down comes back to the
// same cell; Return on air opens the player and leaving it finds the cell;
// a held Return opens the channel's programmes and Back finds the cell;
// "Tomorrow" moves the window to its midnight and paging on selects the next
// day; a short page scrolls whole without the hint; on a phone nothing is
// focused first. Screenshots of every body and form in English, French and
// Arabic.

#include "data/database_providers.h"
#include "frame/l10n/l10n.h"
#include "sources/playlists_dao.h"
#include "support/key_script.h"
#include "support/run_task.h"
#include "support/scoped_time_zone.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/focus/key_machines.h"
#include "ui/live/live_providers.h"
#include "ui/live/tv_guide_screen.h"
#include "ui/routes/app_router.h"
#include "ui/support/live_fakes.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

// A namespace of its own: the window tests compile in batches.
namespace torvel::tv_guide_window_test {
namespace {

using namespace std::chrono_literals;
using test::must;
using test::runTask;
using test::shown;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// Defined ahead of kWindowNow, whose initialiser calls windowParisAt and so reads both constants;
// within one file they are initialised in the order written.
const QTimeZone kWindowParis("Europe/Paris");
const QDate kWindowToday(2026, 3, 20);

// Takes a day offset from kWindowToday and a wall-clock time in Paris. The date moves by calendar
// days, not by 24 hours. windowParisAt(0, 14, 47) is 13:47 UTC, as Paris is one hour ahead on that
// date.
UtcTime windowParisAt(int day, int h, int mi)
{
    return utcFromMicros(QDateTime(kWindowToday.addDays(day), QTime(h, mi), kWindowParis).toMSecsSinceEpoch() * 1000);
}

const UtcTime kWindowNow = windowParisAt(0, 14, 47);
constexpr int kWindowChannels = 24;

// Latin and Arabic titles are mixed so that each language also draws text of the other direction.
// The eight titles are indexed by the same sum as the four lengths in seed(), so a title keeps one
// length: "Evening News" lasts 60 minutes every time.
const char *const kShowTitles[] = {"Evening News", "Le Journal",          "عالم الرياضة", "Cooking Live",
                                   "Grand Prix",   "Documentaire nature", "فيلم السهرة",  "Kids Club"};

// Filled with designated initialisers, which must follow the order of the fields here. The
// defaults give a desktop window in English over a seeded database.
struct GuideWindowOptions {
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    QSize size{1280, 800};
    qreal textScale = 1;
    bool withPlaylist = true;
    // The tests' own data in place of the database (for the loading and
    // error states).
    std::shared_ptr<test::FakeLiveData> data;
};

// The player is shared with the test, which reads the recorded opens from it. The timers come by
// reference and have to outlive the harness that uses their factory.
std::vector<ProviderOverride> guideWindowOverrides(const GuideWindowOptions &o,
                                                   std::shared_ptr<test::FakeLivePlayer> player,
                                                   test::ManualKeyTimers &timers)
{
    std::vector<ProviderOverride> out{
        livePlayerProvider().overrideWithValue(player),
        keyLayerTimersProvider().overrideWithValue(std::make_shared<KeyTimerFactory>(timers.factory())),
    };
    // Left out when no data is given, so the page then reads the harness's database.
    if (o.data)
        out.push_back(liveTvDataProvider().overrideWithValue(o.data));
    return out;
}

// One open guide page with all it stands on. The member order matters: the time zone is set before
// the harness starts, the player and timers exist when its overrides are built, and all three are
// destroyed after it.
struct GuidePageWindow {
    test::ScopedTimeZone paris{"Europe/Paris"};
    std::shared_ptr<test::FakeLivePlayer> player = std::make_shared<test::FakeLivePlayer>();
    test::ManualKeyTimers timers;
    UiHarness ui;

    explicit GuidePageWindow(const GuideWindowOptions &o = {})
        : ui(test::inLanguage(o.language, {.formFactor = o.formFactor,
                                           .textScaleFactor = o.textScale,
                                           .now = kWindowNow,
                                           .location = QStringLiteral("/home"),
                                           .overrides = guideWindowOverrides(o, player, timers)}))
    {
        // Size and data come before the push, so the page is first laid out at the size under test
        // and finds its playlist in place.
        ui.window()->resize(o.size);
        if (o.withPlaylist)
            seed();
        ui.router().pushLocation(QStringLiteral("/live/guide"));
        settle();
    }

    // Waits for the statement to finish, so the inserts in seed() run strictly in order and later
    // rows can refer to earlier ones.
    void exec(const QString &sql, SqlArgs args = {})
    {
        runTask(ui.container().read(catalogDatabaseProvider())->execute(sql, std::move(args)));
    }
    void seed()
    {
        PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
        Playlist p;
        p.uid = QStringLiteral("0b7c9d1e-2f3a-4b5c-8d6e-7f8091a2b3c4");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Home TV");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/tv.m3u");
        const qint64 id = runTask(playlists.insertPlaylist(p));
        // Generation 1 is current here, and the categories, channels and programmes below are
        // written with generation 1 too; keep them equal when adding rows.
        exec(
            "INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (?, 'live', 1, 1)",
            {id});
        // Channels go to 20 and 21 only. Category 22 stays without any, which is what the tests
        // select to reach the empty body.
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
             "first_seen_gen, last_seen_gen) VALUES (20, ?, 'live', 'news', 'News', 0, 0, 0, 1, 1), "
             "(21, ?, 'live', 'sport', 'الرياضة', 1, 1, 0, 1, 1), (22, ?, 'live', 'none', 'Cinéma', 2, 2, 0, 1, 1)",
             {id, id, id});
        exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (1, 'http://127.0.0.1:9/g.xml', 1, 1)");
        // One round of four lengths is 225 minutes, which does not divide a day, so programme
        // changes fall at different times from day to day.
        const int lengths[] = {60, 90, 30, 45};
        for (int c = 1; c <= kWindowChannels; ++c) {
            const QString key = QStringLiteral("x:%1").arg(c);
            const QString xml = QStringLiteral("g%1").arg(c);
            // True for channels 1, 5, 9, 13, 17 and 21, which get three days of catch-up and a
            // replay address; the others get mode "none" and a null source.
            const bool catchup = c % 4 == 1;
            exec("INSERT INTO channels (id, playlist_id, key, number, name, name_norm, url, catchup_mode, "
                 "catchup_days, catchup_source, gen) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                 {c, id, key, c, QStringLiteral("Harbor %1").arg(c), QStringLiteral("harbor %1").arg(c),
                  QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(c),
                  catchup ? QStringLiteral("default") : QStringLiteral("none"), catchup ? 3 : 0,
                  catchup ? SqlValue(QStringLiteral("http://127.0.0.1:9/replay/%1?utc={utc}").arg(c)) : SqlValue()});
            exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm) VALUES "
                 "(?, ?, 1, ?, '')",
                 {c, c % 2 ? 20 : 21, c});
            exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (?, ?, 1, ?, 1)",
                 {id, key, xml});
            // From yesterday morning to the day after tomorrow, back to back;
            // the odd rows change programme at 14:30, the even ones at 15:00.
            UtcTime at = windowParisAt(-1, 6, 0) + std::chrono::minutes(c % 2 ? 30 : 0);
            // Stops at the first start on or after midnight of day 3, so the last programme may
            // run past it. Day 2 is thus fully covered, which the paging test needs.
            for (int k = 0; at < windowParisAt(3, 0, 0); ++k) {
                // Adding c shifts the round, so neighbouring rows differ. Channel 1 begins
                // yesterday at 06:30 with 90 minutes; its step k = 34 runs today from 14:30 for
                // lengths[35 % 4] = 45 minutes, so at 14:47 kShowTitles[35 % 8], "Cooking Live",
                // is on air until 15:15.
                const UtcTime stop = at + std::chrono::minutes(lengths[(k + c) % 4]);
                exec("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title) VALUES "
                     "(1, ?, 1, ?, ?, ?)",
                     {xml, microsSinceEpoch(at), microsSinceEpoch(stop), QString::fromUtf8(kShowTitles[(k + c) % 8])});
                at = stop;
            }
        }
        // Made active last, once every channel and programme row is written.
        runTask(playlists.setActivePlaylist(id));
    }
    // The window is settled again after the watches, so that changes they bring in are also worked
    // through before a test looks.
    void settle()
    {
        ui.settle();
        ui.settleWatches();
        ui.settle();
    }
    // Looked up anew on each call and null while the page is not in the window. grid() passes the
    // null on; the tests dereference it freely because they assert gridReady() first.
    TvGuidePage *state() const
    {
        QQuickItem *page = UiProbe(ui.window()).item(QStringLiteral("tv-guide-page"));
        return page ? page->property("state").value<TvGuidePage *>() : nullptr;
    }
    GuideGridModel *grid() const { return state() ? state()->grid() : nullptr; }
    // The grid is drawn with the programmes of its first rows.
    bool gridReady()
    {
        // The null check has to come first, as the grid may not exist in the early rounds. The
        // wait ends once row 0 has its programmes, since the focus and cell checks rely on them.
        return waitUntil([&] {
            ui.settle();
            return grid() && shown(UiProbe(ui.window()), "guide-grid") && grid()->rowLoaded(0);
        });
    }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    void keys(const char *script)
    {
        test::KeyScript(ui.window()).send(QString::fromLatin1(script));
        settle();
    }
    // The key timers are the manual ones from the overrides, so the hold passes without real
    // waiting. The clock must advance between press and release, or the key would count as a short
    // press.
    void hold()
    {
        QTest::keyPress(ui.window(), Qt::Key_Return);
        timers.advance(kLongPressMs);
        QTest::keyRelease(ui.window(), Qt::Key_Return);
        settle();
    }
    void click(const char *key)
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(QString::fromLatin1(key));
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
        // line.
        ASSERT_TRUE(item && item->visible) << key;
        QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, item->rect.center().toPoint());
        settle();
    }
    // A chip that is not in the window counts as not selected, which lets the paging loop ask for
    // a day before its chip is there.
    bool chipSelected(const char *key) const
    {
        QQuickItem *chip = UiProbe(ui.window()).item(QString::fromLatin1(key));
        return chip && chip->property("selected").toBool();
    }
};

TEST(TvGuideWindow, KeysReachTheChipsAndComeBackToTheSameCell)
{
    GuidePageWindow w;
    ASSERT_TRUE(w.gridReady()) << test::dump(UiProbe(w.ui.window())).toStdString();
    EXPECT_EQ(w.focus(), QStringLiteral("guide-grid"));
    // A copy, not a view into the grid, so it still holds the first cell after the focus has moved
    // away and back.
    const GuideFocus start = *w.grid()->focus();
    EXPECT_EQ(start.row, 0);

    // Up from the first row: the chips; Down: the same cell.
    w.keys("Up");
    EXPECT_TRUE(w.focus().startsWith(u"guide-chip-")) << w.focus().toStdString();
    w.keys("Down");
    EXPECT_EQ(w.focus(), QStringLiteral("guide-grid"));
    EXPECT_EQ(*w.grid()->focus(), start);

    // Return on air: live, full screen; the player page over the guide and
    // leaving it finds the same cell.
    w.keys("Down");
    const GuideFocus second = *w.grid()->focus();
    // Rows follow the channel numbers from zero, so row 1 is channel 2 and the key expected below
    // is "x:2".
    ASSERT_EQ(second.row, 1);
    w.keys("Return");
    ASSERT_EQ(w.player->opens.size(), 1u);
    EXPECT_EQ(w.player->opens[0].presentation, PlayerPresentation::fullScreen);
    EXPECT_EQ(w.player->openedKey(0), QStringLiteral("x:2"));
    // The fake player records the open, and the test puts the player page over the guide itself to
    // check the way back.
    w.ui.router().pushLocation(QStringLiteral("/player"));
    w.settle();
    ASSERT_EQ(w.ui.router().location(), QStringLiteral("/player"));
    w.keys("Escape");
    ASSERT_EQ(w.ui.router().location(), QStringLiteral("/live/guide"));
    EXPECT_EQ(w.focus(), QStringLiteral("guide-grid"));
    EXPECT_EQ(*w.grid()->focus(), second);

    // A held Return: the channel's programmes of today; Back finds the cell.
    w.hold();
    // The key travels in the query percent-encoded: "x:2" becomes "x%3A2". The number of opens
    // below is still the one from the short Return.
    EXPECT_EQ(w.ui.router().location(), QStringLiteral("/live/guide/channel?key=x%3A2"));
    EXPECT_EQ(w.player->opens.size(), 1u) << "a hold plays nothing";
    w.keys("Escape");
    ASSERT_EQ(w.ui.router().location(), QStringLiteral("/live/guide"));
    EXPECT_EQ(w.focus(), QStringLiteral("guide-grid"));
    EXPECT_EQ(*w.grid()->focus(), second);
    EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
}

TEST(TvGuideWindow, TomorrowMovesTheWindowAndPagingOnSelectsTheNextDay)
{
    GuidePageWindow w;
    ASSERT_TRUE(w.gridReady());
    EXPECT_TRUE(w.chipSelected("day-chip-0"));
    w.click("day-chip-1");
    // Midnight is that of Paris, not of UTC: the window starts at 23:00 UTC on 20 March.
    EXPECT_EQ(w.grid()->window()->start, windowParisAt(1, 0, 0));
    EXPECT_TRUE(w.chipSelected("day-chip-1"));
    EXPECT_FALSE(w.chipSelected("day-chip-0"));
    QQuickItem *strip = UiProbe(w.ui.window()).item(QStringLiteral("day-strip"));
    ASSERT_TRUE(strip);
    // Taken after the move to tomorrow, so the later comparison counts just the centring that
    // paging causes.
    const int centred = strip->property("centredCount").toInt();

    // The limit of 40 ends the loop when the chip never becomes selected; the check after it then
    // fails instead of the test hanging.
    for (int i = 0; i < 40 && !w.chipSelected("day-chip-2"); ++i)
        w.click("guide-later");
    EXPECT_TRUE(w.chipSelected("day-chip-2"));
    const GuideWindow window = *w.grid()->window();
    // The selected day is the one that holds the middle of the window. Were the window 4 hours
    // long, the page starting at 00:00 would have its middle at 02:00 on day 2, and the page
    // before it at 22:00 on day 1. Together the two checks prove that the chip changed on the
    // first possible page.
    EXPECT_GE(window.start + window.length() / 2, windowParisAt(2, 0, 0));
    EXPECT_LT(window.start - window.length() / 2, windowParisAt(2, 0, 0)) << "the page before was still on day 1";
    EXPECT_GT(strip->property("centredCount").toInt(), centred) << "a new day brings its chip to the centre";

    // A rebuild with the same day does not scroll the strip.
    const int before = strip->property("centredCount").toInt();
    // Changing the clock format and asking for a load make the page update while the day stays the
    // same.
    w.state()->setClock24h(false);
    w.grid()->scheduleVisibleLoad();
    w.settle();
    EXPECT_EQ(strip->property("centredCount").toInt(), before);
}

TEST(TvGuideWindow, AShortPageScrollsWholeWithoutTheHint)
{
    // The heights sit close around the limit. At normal text 383 leaves 359 after the two margins
    // and scrolls, while 385 leaves 361 and fits. Doubled text needs more room, so its limit lies
    // between 700 and 760.
    struct Case {
        QSize size;
        qreal textScale;
        bool scrolls;
    };
    // The page keeps 12 above and below the content.
    const Case cases[] = {
        {{1280, 383}, 1, true}, {{1280, 385}, 1, false}, {{1280, 700}, 2, true}, {{1280, 760}, 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size.height());
        GuidePageWindow w({.size = c.size, .textScale = c.textScale});
        ASSERT_TRUE(w.gridReady());
        const UiProbe probe(w.ui.window());
        QQuickItem *layout = probe.item(QStringLiteral("guide-page-layout"));
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->property("scrolls").toBool(), c.scrolls);
        // The hint is given up exactly when the page has to scroll.
        EXPECT_EQ(shown(probe, "tv-guide-hint"), !c.scrolls);
        if (c.scrolls) {
            EXPECT_NEAR(must(probe, "guide-page-body").rect.height(), layout->height(), 0.5)
                << "the body gets the full height";
        }
    }
}

TEST(TvGuideWindow, ChipRowsGrowWithTheTextOnly)
{
    // At normal size a row is 56 high: a chip of 48 and 8 more. Text at 1.5 makes it 48 × 1.5 + 8
    // = 80, while text at 0.8 leaves it at 56, so smaller text does not shrink the row.
    for (const auto &[scale, height] : {std::pair{1.5, 80.0}, std::pair{0.8, 56.0}}) {
        SCOPED_TRACE(scale);
        GuidePageWindow w({.size = {1280, 1000}, .textScale = scale});
        ASSERT_TRUE(w.gridReady());
        const UiProbe probe(w.ui.window());
        EXPECT_EQ(must(probe, "guide-category-chips").rect.height(), height);
        EXPECT_EQ(must(probe, "day-strip").rect.height(), height);
    }
}

TEST(TvGuideWindow, OnAPhoneNothingIsFocusedFirstAndTheHintIsLeftOut)
{
    GuidePageWindow w({.formFactor = FormFactor::phone, .size = {412, 860}});
    ASSERT_TRUE(w.gridReady());
    const UiProbe probe(w.ui.window());
    // Says just that the grid is not focused; another item may be.
    EXPECT_NE(w.focus(), QStringLiteral("guide-grid"));
    EXPECT_FALSE(shown(probe, "tv-guide-hint"));
    EXPECT_TRUE(shown(probe, "day-strip-narrow"));
}

TEST(TvGuideWindow, OnATelevisionTheGridHasTheFocusFirst)
{
    GuidePageWindow w({.formFactor = FormFactor::tv, .size = {1920, 1080}});
    ASSERT_TRUE(w.gridReady());
    // The page was pushed while the rail held the focus: entering the page
    // lands on the grid.
    if (w.focus().startsWith(u"tvDestination"))
        w.keys("Right");
    EXPECT_EQ(w.focus(), QStringLiteral("guide-grid"));
    EXPECT_TRUE(shown(UiProbe(w.ui.window()), "tv-guide-hint"));
}

// The warnings of the guide page and of the live page beneath it, taken
// and forgotten.
QStringList guidePageWarnings(UiHarness &ui)
{
    // Copied before the clear, so the caller still has the list to print.
    const QStringList ours = ui.warnings();
    ui.clearWarnings();
    return ours;
}

// What a language is expected to show: whether the layout runs from right to left, and two labels
// in UTF-8.
struct ShotLanguage {
    const char *code;
    bool mirrored;
    const char *title;
    const char *yesterday;
};
const ShotLanguage kShotLanguages[] = {
    {"en", false, "TV guide", "Yesterday"},
    {"fr", false, "Guide TV", "Hier"},
    {"ar", true, "دليل البرامج", "أمس"},
};

// Each language opens four windows, each in its own block so that one is gone before the next
// opens: desktop, television, no playlist, and held data. They add eight screenshots per language,
// 24 in all, which end up on one contact sheet.
TEST(TvGuideWindow, EveryBodyAndFormInEveryLanguage)
{
    QStringList shots;
    for (const ShotLanguage &language : kShotLanguages) {
        SCOPED_TRACE(language.code);
        const QString lang = QString::fromLatin1(language.code);
        {
            GuidePageWindow w({.language = language.code});
            ASSERT_TRUE(w.gridReady());
            const UiProbe probe(w.ui.window());
            EXPECT_EQ(must(probe, "tv-guide-title").text, QString::fromUtf8(language.title));
            EXPECT_TRUE(shown(probe, "tv-guide-hint"));
            EXPECT_FALSE(shown(probe, "day-strip-narrow"));
            // The header, chips and day strip mirror: "Yesterday" at the end side.
            const QRectF yesterday = must(probe, "day-chip--1").rect;
            const QRectF today = must(probe, "day-chip-0").rect;
            // Comparing with the flag tests both directions at once: in Arabic yesterday must lie
            // to the right of today, in the other languages it must not.
            EXPECT_EQ(yesterday.center().x() > today.center().x(), language.mirrored);
            const QRectF back = must(probe, "tv-guide-back").rect;
            const QRectF title = must(probe, "tv-guide-title").rect;
            EXPECT_EQ(back.center().x() > title.center().x(), language.mirrored);
            const QRectF all = must(probe, "guide-chip-all").rect;
            const QRectF news = must(probe, "guide-chip-20").rect;
            EXPECT_EQ(all.center().x() > news.center().x(), language.mirrored);
            EXPECT_EQ(all.height(), 48);
            EXPECT_EQ(must(probe, "guide-category-chips").rect.height(), 56);
            EXPECT_EQ(must(probe, "day-chip--1-label").text, QString::fromUtf8(language.yesterday));
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("tv-guide-wide-%1").arg(lang));

            // A programme that has not started, tapped: the notice over the page.
            const QList<GuideCell> cells = w.grid()->cellsForRow(0, *w.grid()->window());
            // A cell may have no programme, so that is tested before the start is read. For
            // channel 1 the first start after 14:47 is 15:15. The position in the list is the cell
            // index that tapCell takes.
            const auto future = std::find_if(cells.begin(), cells.end(), [](const GuideCell &c) {
                return c.programme && (*c.programme)->startUtc > kWindowNow;
            });
            ASSERT_NE(future, cells.end());
            w.grid()->tapCell(0, int(future - cells.begin()));
            w.settle();
            // A programme still to come opens no player; the notice is the whole answer.
            EXPECT_TRUE(w.player->opens.empty());
            EXPECT_TRUE(shown(UiProbe(w.ui.window()), "guide-notice"));
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("tv-guide-notice-%1").arg(lang));

            // Still the desktop form: the narrow strip and the missing hint follow from the width
            // alone.
            w.ui.window()->resize(599, 800);
            w.settle();
            const UiProbe narrow(w.ui.window());
            EXPECT_TRUE(shown(narrow, "day-strip-narrow"));
            EXPECT_FALSE(shown(narrow, "tv-guide-hint"));
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("tv-guide-599-%1").arg(lang));

            // Back to the wide size first, so the empty body is captured in the same layout as the
            // first shot.
            w.ui.window()->resize(1280, 800);
            w.settle();
            w.state()->selectChip(QStringLiteral("22"));
            ASSERT_TRUE(waitUntil([&] { return w.state()->body() == TvGuideBody::empty; }));
            w.settle();
            EXPECT_TRUE(shown(UiProbe(w.ui.window()), "tv-guide-empty"));
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("tv-guide-empty-%1").arg(lang));
            const QStringList ours = guidePageWarnings(w.ui);
            EXPECT_TRUE(ours.isEmpty()) << ours.join('\n').toStdString();
        }
        {
            GuidePageWindow w({.language = language.code, .formFactor = FormFactor::tv, .size = {1920, 1080}});
            ASSERT_TRUE(w.gridReady());
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("tv-guide-tv-%1").arg(lang));
            // From the rail into the grid; a category without channels:
            // its action takes the focus.
            const bool mirrored = std::string(language.code) == "ar";
            // The grid lies after the rail in reading direction, so the key that leads to it is
            // Left in the mirrored layout. Up to three presses are allowed, as the focus may start
            // at different places.
            for (int i = 0; i < 3 && w.focus() != u"guide-grid"; ++i)
                w.keys(mirrored ? "Left" : "Right");
            ASSERT_EQ(w.focus(), QStringLiteral("guide-grid"));
            w.state()->selectChip(QStringLiteral("22"));
            ASSERT_TRUE(waitUntil([&] { return w.state()->body() == TvGuideBody::empty; }));
            w.settle();
            EXPECT_EQ(w.focus(), QStringLiteral("tv-guide-empty-action"));
        }
        {
            // Nothing is seeded, so there is no grid to wait for; the wait is for the body that
            // stands in its place.
            GuidePageWindow w({.language = language.code, .withPlaylist = false});
            ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(w.ui.window()), "tv-guide-no-playlist"); }));
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("tv-guide-no-playlist-%1").arg(lang));
        }
        {
            // The fake data leaves the page's request open until the test answers it, which holds
            // the loading body still for its screenshot. The playlist is seeded as usual.
            auto data = std::make_shared<test::FakeLiveData>();
            GuidePageWindow w({.language = language.code, .data = data});
            // Waits until the page has really asked; before that, last() below would have no
            // request to fail.
            ASSERT_TRUE(waitUntil([&] { return data->excluded.count() > 0; }));
            w.settle();
            EXPECT_TRUE(shown(UiProbe(w.ui.window()), "tv-guide-loading"));
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("tv-guide-loading-%1").arg(lang));
            // Failing the open request turns the loading body into the error body.
            data->excluded.last().fail();
            ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(w.ui.window()), "tv-guide-error"); }));
            w.settle();
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("tv-guide-error-%1").arg(lang));
            const QStringList ours = guidePageWarnings(w.ui);
            EXPECT_TRUE(ours.isEmpty()) << ours.join('\n').toStdString();
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("tv-guide-sheet"), 4).isEmpty());
}

} // namespace
} // namespace torvel::tv_guide_window_test
