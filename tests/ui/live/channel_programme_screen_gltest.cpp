// A channel's programmes at "/live/guide/channel" in a real window over the
// harness's database (an M3U channel with catch-up and a stored guide, one
// without a guide) with the tests' player and key timers: the programme on
// air has the focus first, Up and Down move between the cards, Return on a
// past card replays it and on the card on air plays live; the on-now panel
// heads the list at 879 wide and stands beside it at 880; the empty day and
// the missing channel. Screenshots in English, French and Arabic.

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
#include "ui/kit/theme.h"
#include "ui/live/channel_programme_screen.h"
#include "ui/live/live_providers.h"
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
namespace torvel::channel_programme_window_test {
namespace {

using test::must;
using test::runTask;
using test::shown;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// The clock change comes later in March, so Paris is one hour ahead of UTC on all the days used
// here and 14:47 below is 13:47 UTC.
const QTimeZone kCpParis("Europe/Paris");
const QDate kCpToday(2026, 3, 20);

UtcTime cpParisAt(int day, int h, int mi)
{
    // The day is an offset from kCpToday and may be negative. Qt counts milliseconds and UtcTime
    // is made from microseconds, hence the factor of 1000.
    return utcFromMicros(QDateTime(kCpToday.addDays(day), QTime(h, mi), kCpParis).toMSecsSinceEpoch() * 1000);
}

// Computed while the program starts, from the zone and the date above. Constants of one source
// file are initialised from top to bottom, so this one has to stay below both.
const UtcTime kCpNow = cpParisAt(0, 14, 47);

// A null subTitle or descr is stored as SQL NULL. The title is passed to QString::fromUtf8 without
// a check and written as it is, blanks included.
struct CpShow {
    const char *title;
    const char *subTitle;
    const char *descr;
};
// The order matters, because seed() deals these out in turn from yesterday 06:00. The slot on air
// at 14:47 is number 21 (13:30 to 15:00), and 21 % 6 = 3 is the entry with a blank title and no
// description. The next one has no description either; the one after it has.
// HoldingOkUnfoldsOnlyADescription depends on this.
const CpShow kCpShows[] = {
    {"Morning News", nullptr, "Headlines from around the country, with the weather at the top of every hour."},
    {"Le Journal", "Édition de la mi-journée", "Les informations de la mi-journée, présentées en direct."},
    {"عالم الرياضة", nullptr, "أهم أخبار الرياضة المحلية والعالمية مع تحليل المباريات."},
    {"   ", nullptr, nullptr},
    {"Grand Prix", "Qualifying", nullptr},
    {"Documentaire nature", nullptr, "Les grands espaces du nord, filmés au fil des saisons."},
};

// The location is percent-encoded: x%3A1 is the channel key x:1 that seed() writes. x:2 exists
// without a guide, and x:9 does not exist.
struct CpWindowOptions {
    const char *language = "en";
    QSize size{1280, 800};
    const char *location = "/live/guide/channel?key=x%3A1";
};

// The order of the members matters. The zone is set before the window is built, and ui, declared
// last, is destroyed first, while the player and the timers its overrides use are still alive.
struct ProgrammePageWindow {
    test::ScopedTimeZone paris{"Europe/Paris"};
    std::shared_ptr<test::FakeLivePlayer> player = std::make_shared<test::FakeLivePlayer>();
    test::ManualKeyTimers timers;
    UiHarness ui;

    explicit ProgrammePageWindow(const CpWindowOptions &o = {})
        : ui(test::inLanguage(o.language, {.now = kCpNow,
                                           .location = QStringLiteral("/home"),
                                           .overrides = {livePlayerProvider().overrideWithValue(player),
                                                         keyLayerTimersProvider().overrideWithValue(
                                                             std::make_shared<KeyTimerFactory>(timers.factory()))}}))
    {
        // The window starts on /home, and the page is pushed only after the rows are written, so
        // its first read already finds the channel and its programmes.
        ui.window()->resize(o.size);
        seed();
        ui.router().pushLocation(QString::fromLatin1(o.location));
        settle();
    }

    void exec(const QString &sql, SqlArgs args = {})
    {
        runTask(ui.container().read(catalogDatabaseProvider())->execute(sql, std::move(args)));
    }
    void seed()
    {
        PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
        Playlist p;
        p.uid = QStringLiteral("5d1c9e0a-7b2f-4c3d-9e8f-0a1b2c3d4e5f");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Home TV");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/tv.m3u");
        const qint64 id = runTask(playlists.insertPlaylist(p));
        // The section's cur_gen and the gen of the channels below are both 1, as are those of the
        // guide source and its programmes. Keep each pair in step when adding rows.
        exec(
            "INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (?, 'live', 1, 1)",
            {id});
        exec("INSERT INTO channels (id, playlist_id, key, number, name, name_norm, url, catchup_mode, catchup_days, "
             "catchup_source, gen) VALUES "
             "(1, ?, 'x:1', 1, 'Harbor One', 'harbor one', 'http://127.0.0.1:9/live/1.ts', 'default', 3, "
             "'http://127.0.0.1:9/replay/1?utc={utc}', 1), "
             "(2, ?, 'x:2', 2, 'Harbor Two', 'harbor two', 'http://127.0.0.1:9/live/2.ts', 'none', 0, NULL, 1)",
             {id, id});
        exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (1, 'http://127.0.0.1:9/g.xml', 1, 1)");
        // Only x:1 is linked to a guide. x:2 is left without a link on purpose: it gives the page
        // its empty day.
        exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (?, 'x:1', 1, 'g1', 1)",
             {id});
        // Yesterday morning to the day after tomorrow, 90 minutes each.
        int k = 0;
        // Ninety minutes at a time from 06:00 yesterday make 60 programmes, the last one ending at
        // midnight after day 2. Each stop is the next start, so there is no gap and some programme
        // is on air at kCpNow.
        for (UtcTime at = cpParisAt(-1, 6, 0); at < cpParisAt(3, 0, 0); at += std::chrono::minutes(90), ++k) {
            const CpShow &show = kCpShows[k % 6];
            exec("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title, sub_title, descr, "
                 "season, episode) VALUES (1, 'g1', 1, ?, ?, ?, ?, ?, ?, ?)",
                 {microsSinceEpoch(at), microsSinceEpoch(at + std::chrono::minutes(90)), QString::fromUtf8(show.title),
                  show.subTitle ? SqlValue(QString::fromUtf8(show.subTitle)) : SqlValue(),
                  show.descr ? SqlValue(QString::fromUtf8(show.descr)) : SqlValue(),
                  k % 6 == 4 ? SqlValue(2) : SqlValue(), k % 6 == 4 ? SqlValue(5) : SqlValue()});
        }
        // Made active last, when the channels and the guide are in place.
        runTask(playlists.setActivePlaylist(id));
    }
    // What the watches deliver can change the items on screen, so the window is settled once more
    // after them.
    void settle()
    {
        ui.settle();
        ui.settleWatches();
        ui.settle();
    }
    // Null while the page is not in the window. onAirRow() and the tests use the result without a
    // check, so cardsReady() has to have succeeded first.
    ChannelProgrammePage *state() const
    {
        QQuickItem *page = UiProbe(ui.window()).item(QStringLiteral("channel-guide-page"));
        return page ? page->property("state").value<ChannelProgrammePage *>() : nullptr;
    }
    bool cardsReady()
    {
        // Cards in the list are not enough: the first focus may arrive later, and keys sent before
        // it would not start from the card on air. Both are polled, with the window settled before
        // each look.
        return waitUntil([&] {
            ui.settle();
            return state() && state()->listName() == QStringLiteral("cards") &&
                   focus().startsWith(u"channel-guide-card-");
        });
    }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    void keys(const char *script)
    {
        test::KeyScript(ui.window()).send(QString::fromLatin1(script));
        settle();
    }
    // The window sized so that the page (beside the shell's rail) is `width` wide.
    void fitPage(int width)
    {
        QQuickItem *page = UiProbe(ui.window()).item(QStringLiteral("channel-guide-page"));
        ASSERT_TRUE(page);
        // The window is resized by what the page lacks. With a page of 1200 in a window of 1280,
        // asking for 880 gives 1280 + 880 - 1200 = 960. The space beside the page may itself
        // change with the window's width, so the step is repeated up to three times.
        for (int i = 0; i < 3 && int(page->width()) != width; ++i) {
            ui.window()->resize(ui.window()->width() + width - int(page->width()), ui.window()->height());
            settle();
        }
        // A failed ASSERT leaves this function but not the test that called it.
        ASSERT_EQ(int(page->width()), width);
    }
    int onAirRow() const { return programmeOnAirRow(state()->programmes()->programmes(), kCpNow); }
};

TEST(ChannelProgrammeWindow, TheCardOnAirHasTheFocusAndReturnPlaysOrReplays)
{
    ProgrammePageWindow w;
    ASSERT_TRUE(w.cardsReady()) << test::dump(UiProbe(w.ui.window())).toStdString();
    const int onAir = w.onAirRow();
    // The test steps back to the row before this one and reads the programme at onAir - 1.
    ASSERT_GT(onAir, 1);
    EXPECT_EQ(w.focus(), QStringLiteral("channel-guide-card-%1").arg(onAir));
    // It stands at 0.3 of the list's viewport.
    const auto atThreeTenths = [&](int row) {
        return waitUntil([&] {
            w.settle();
            const UiProbe probe(w.ui.window());
            const QRectF list = must(probe, "channel-guide-list").rect;
            const QRectF card = must(probe, qPrintable(QStringLiteral("channel-guide-card-%1").arg(row))).rect;
            // The offset is a share of the free height, not of the whole list: with a list of 600
            // and a card of 100 the card's top stands at 0.3 * 500 = 150. It is polled because the
            // list may still be scrolling, and two pixels are allowed for rounding.
            return std::abs(card.top() - list.top() - 0.3 * (list.height() - card.height())) < 2;
        });
    };
    EXPECT_TRUE(atThreeTenths(onAir)) << test::dump(UiProbe(w.ui.window())).toStdString();
    QQuickItem *focused = UiProbe(w.ui.window()).item(QStringLiteral("channel-guide-card-%1").arg(onAir));
    ASSERT_TRUE(focused);
    EXPECT_TRUE(test::clippedRing(focused).isEmpty()) << test::clippedRing(focused).join(", ").toStdString();
    // The start time on air in the live accent (the colour of the card's
    // live tint and badge), a past card's in the text colour.
    {
        const UiProbe probe(w.ui.window());
        QQuickItem *start = probe.item(QStringLiteral("channel-guide-card-%1-start").arg(onAir));
        QQuickItem *pastStart = probe.item(QStringLiteral("channel-guide-card-%1-start").arg(onAir - 1));
        ASSERT_TRUE(start && pastStart);
        EXPECT_EQ(start->property("color").value<QColor>(), Theme::coral());
        EXPECT_NE(pastStart->property("color").value<QColor>(), Theme::coral());
    }

    // Down and Up go card by card.
    w.keys("Down");
    EXPECT_EQ(w.focus(), QStringLiteral("channel-guide-card-%1").arg(onAir + 1));
    EXPECT_TRUE(atThreeTenths(onAir + 1));
    // Two steps, as the focus is on onAir + 1: the first returns to the card on air, the second
    // reaches the past one.
    w.keys("Up Up");
    EXPECT_EQ(w.focus(), QStringLiteral("channel-guide-card-%1").arg(onAir - 1));

    // Return on the past card: its replay, full screen.
    w.keys("Return");
    ASSERT_TRUE(waitUntil([&] { return w.player->opens.size() == 1; }));
    const PlayableMedia &media = w.player->opens[0].request->media;
    ASSERT_TRUE(media->catchupBase);
    // The replay is tied to its programme by the start time, which shows that the focused card was
    // played and not the one on air.
    EXPECT_EQ((*media->catchupBase)->programmeStartUtc, w.state()->programmes()->programmes()[onAir - 1]->startUtc);
    EXPECT_EQ(w.player->opens[0].presentation, PlayerPresentation::fullScreen);

    // Return on the card on air: live.
    w.keys("Down");
    // The focus was left on the past card, so one Down brings it back to the programme on air.
    // Without a catch-up base the second opening is a live one.
    w.keys("Return");
    ASSERT_TRUE(waitUntil([&] { return w.player->opens.size() == 2; }));
    EXPECT_FALSE(w.player->opens[1].request->media->catchupBase);
    EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
}

TEST(ChannelProgrammeWindow, HoldingOkUnfoldsOnlyADescription)
{
    ProgrammePageWindow w;
    ASSERT_TRUE(w.cardsReady());
    // The key timers are driven by hand: advancing them by kLongPressMs between press and release
    // makes a long press without waiting. Released earlier, it would count as a short Return and
    // play the card.
    const auto hold = [&] {
        QTest::keyPress(w.ui.window(), Qt::Key_Return);
        w.timers.advance(kLongPressMs);
        QTest::keyRelease(w.ui.window(), Qt::Key_Return);
        w.settle();
    };
    const QList<Programme> &programmes = w.state()->programmes()->programmes();
    // The card on air has no description: holding does nothing and plays nothing.
    const int onAir = w.onAirRow();
    ASSERT_TRUE(w.state()->programmes()->look(onAir).description.isEmpty());
    hold();
    EXPECT_TRUE(w.state()->expanded().isEmpty());
    EXPECT_FALSE(shown(UiProbe(w.ui.window()), qPrintable(QStringLiteral("channel-guide-card-%1-more").arg(onAir))));
    // The next card with one unfolds, and folds again.
    int row = onAir + 1;
    // With the seeded shows this passes over "Grand Prix" and stops at "Documentaire nature", two
    // rows below the card on air.
    while (row < programmes.size() && w.state()->programmes()->look(row).description.isEmpty())
        ++row;
    ASSERT_LT(row, programmes.size());
    for (int i = onAir; i < row; ++i)
        w.keys("Down");
    ASSERT_EQ(w.focus(), QStringLiteral("channel-guide-card-%1").arg(row));
    hold();
    // Unfolded cards are remembered by their start time in microseconds, not by row.
    EXPECT_TRUE(w.state()->expanded().contains(microsSinceEpoch(programmes[row]->startUtc)));
    EXPECT_TRUE(shown(UiProbe(w.ui.window()), qPrintable(QStringLiteral("channel-guide-card-%1-more").arg(row))));
    hold();
    EXPECT_TRUE(w.state()->expanded().isEmpty());
    EXPECT_TRUE(w.player->opens.empty()) << "a hold plays nothing";
}

TEST(ChannelProgrammeWindow, TheOnNowPanelHeadsTheListBelow880AndStandsBesideItFrom880)
{
    struct Case {
        int width;
        bool beside;
    };
    for (const Case c : {Case{879, false}, Case{880, true}}) {
        SCOPED_TRACE(c.width);
        // A new window for each width, so neither case inherits the layout of the other.
        ProgrammePageWindow w;
        ASSERT_TRUE(w.cardsReady());
        w.fitPage(c.width);
        const UiProbe probe(w.ui.window());
        // The panel above the list and the one beside it have keys of their own; one shows.
        const QRectF panel = must(probe, c.beside ? "channel-guide-side-on-now" : "channel-guide-on-now").rect;
        EXPECT_FALSE(shown(probe, c.beside ? "channel-guide-on-now" : "channel-guide-side-on-now"));
        const QRectF card = must(probe, qPrintable(QStringLiteral("channel-guide-card-%1").arg(w.onAirRow()))).rect;
        // The window is in English, laid out from left to right, so beside means wholly to the
        // right of the card. Above the list, the panel starts left of the card's right edge.
        EXPECT_EQ(panel.left() >= card.right(), c.beside);
        EXPECT_EQ(shown(probe, "channel-guide-hint"), c.beside);
        if (c.beside) {
            EXPECT_NEAR(panel.width(), 320, 0.5);
        }
    }
}

struct CpShotLanguage {
    const char *code;
    bool mirrored;
    const char *notFound;
};
// The texts are compared in full with what the missing-channel page shows, so they have to follow
// the translations.
const CpShotLanguage kCpShotLanguages[] = {
    {"en", false, "Channel not found"},
    {"fr", false, "Chaîne introuvable"},
    {"ar", true, "القناة غير موجودة"},
};

TEST(ChannelProgrammeWindow, EveryStateInEveryLanguage)
{
    QStringList shots;
    for (const CpShotLanguage &language : kCpShotLanguages) {
        SCOPED_TRACE(language.code);
        const QString lang = QString::fromLatin1(language.code);
        {
            ProgrammePageWindow w({.language = language.code});
            ASSERT_TRUE(w.cardsReady());
            w.fitPage(880);
            const UiProbe probe(w.ui.window());
            // The time column sits at the start side, More/Less at the end.
            const QString card = QStringLiteral("channel-guide-card-%1").arg(w.onAirRow() + 1);
            const QRectF times = must(probe, qPrintable(card + QStringLiteral("-times"))).rect;
            const QRectF title = must(probe, qPrintable(card + QStringLiteral("-title"))).rect;
            // Centres are compared, so the check holds whatever the widths are: in Arabic the
            // times stand right of the title, in the other two languages left of it.
            EXPECT_EQ(times.center().x() > title.center().x(), language.mirrored);
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("channel-guide-880-%1").arg(lang));
            w.fitPage(879);
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("channel-guide-879-%1").arg(lang));
            // All of yesterday's cards are past ones at kCpNow, a look that the two shots of today
            // do not give on their own.
            w.state()->selectDay(-1);
            ASSERT_TRUE(waitUntil([&] { return w.state()->listName() == QStringLiteral("cards"); }));
            w.settle();
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("channel-guide-past-%1").arg(lang));
            const QStringList ours = w.ui.warnings();
            EXPECT_TRUE(ours.isEmpty()) << ours.join('\n').toStdString();
        }
        {
            ProgrammePageWindow w({.language = language.code, .location = "/live/guide/channel?key=x%3A2"});
            ASSERT_TRUE(waitUntil([&] {
                w.settle();
                return shown(UiProbe(w.ui.window()), "channel-guide-pick-guide");
            }));
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("channel-guide-empty-%1").arg(lang));
        }
        {
            ProgrammePageWindow w({.language = language.code, .location = "/live/guide/channel?key=x%3A9"});
            ASSERT_TRUE(waitUntil([&] {
                w.settle();
                return shown(UiProbe(w.ui.window()), "channel-guide-not-found");
            }));
            const UiProbe probe(w.ui.window());
            bool titled = false;
            // The title is searched by its text among the visible items, whatever their keys, so a
            // wrong or missing translation fails here.
            for (const auto &[key, item] : probe.items())
                titled = titled || (item.visible && item.text == QString::fromUtf8(language.notFound));
            EXPECT_TRUE(titled) << test::dump(probe).toStdString();
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("channel-guide-not-found-%1").arg(lang));
        }
    }
    // Each language adds five shots, two widths, a past day, an empty day and a missing channel,
    // so 15 go into the sheet. An empty result means that it was not saved.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("channel-guide-sheet"), 5).isEmpty());
}

} // namespace
} // namespace torvel::channel_programme_window_test
