// Live TV in the player page of the real application root: channels made
// with ffmpeg and served over loopback, started full screen by the live
// controller with its hooks. The controls carry the number pill, the
// programme on air and next with its bar, and the live buttons; notices and
// the typed number lie over the page; the channels panel opens on the
// playing row and plays another channel in place by keys. In English,
// French and Arabic.

#include "frame/support/qt_printers.h"
#include "player/media_backend.h"
#include "player/player_controller.h"
#include "player/player_providers.h"
#include "player/support/player_page.h"
#include "player/support/test_media.h"
#include "start/app_providers.h"
#include "ui/live/live_player_hooks.h"
#include "ui/player/player_screen.h"
#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "ui/support/live_fakes.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <ctime>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// The focused channel's read gives what the window gives.
class MapNowNextSource : public NowNextSource {
public:
    QHash<QString, NowNext> map;
    QCoro::Task<NowNextResult> read(qint64, Channel channel) override
    {
        const auto it = map.constFind(channel->key.text());
        if (it == map.constEnd())
            co_return NowNextResult{FocusedEpgStatus::unavailable, std::nullopt, std::nullopt};
        co_return NowNextResult{FocusedEpgStatus::ready, *it, EpgOrigin::xmltv};
    }
};

// The white glyphs of the now line in the frame: how far the title's
// nearest glyph lies from the time's, along the line (in pixels).
qreal inkGapBetween(const QImage &frame, const QRectF &time, const QRectF &title, bool rtl)
{
    const auto inkColumns = [&](const QRectF &box) {
        QList<int> columns;
        for (int x = int(box.left()); x < int(box.right()); ++x)
            for (int y = int(box.top()); y < int(box.bottom()); ++y) {
                const QColor c = pixelAt(frame, QPointF(x + 0.5, y + 0.5));
                if (c.red() > 200 && c.green() > 200 && c.blue() > 200) {
                    columns << x;
                    break;
                }
            }
        return columns;
    };
    const QList<int> t = inkColumns(time);
    const QList<int> n = inkColumns(title);
    if (t.isEmpty() || n.isEmpty())
        return -1;
    return rtl ? t.first() - n.last() - 1 : n.first() - t.last() - 1;
}

TEST(LiveOverlaysTest, NowNextButtonsNoticesAndTheChannelsPanelInTheThreeLanguages)
{
    qputenv("TZ", "Europe/Paris");
    tzset();
    TempDir dir;
    const QString clip = makeClip(dir.path(), QStringLiteral("live.mp4"), {.seconds = 120});
    ASSERT_FALSE(clip.isEmpty());

    struct Language {
        const char *code;
        bool rtl;
        const char *names[5];
        const char *now, *next, *count, *title, *toast;
    };
    const Language languages[] = {
        {"en",
         false,
         {"News 24", "Cinema One", "Sport Live", "Kids", "Music"},
         // A title that reads the other way and ends in a number.
         "نشرة الأخبار 96",
         "Weather",
         "5 channels",
         "Channels",
         "Added to My favorites"},
        {"fr",
         false,
         {"Info 24", "Ciné Un", "Sport Direct", "Enfants", "Musique"},
         "Le journal du matin",
         "La météo",
         "5 chaînes",
         "Chaînes",
         "Ajouté à Mes favoris"},
        {"ar",
         true,
         {"الأخبار 24", "سينما", "رياضة مباشرة", "أطفال", "موسيقى"},
         "Match 2",
         "الطقس",
         "5 قنوات",
         "القنوات",
         "أُضيفت إلى المفضلة"},
    };

    QStringList shots;
    for (const Language &lang : languages) {
        SCOPED_TRACE(lang.code);
        TestHttpServer server;
        QList<Channel> channels;
        for (int i = 0; i < 5; ++i) {
            const QString path = QStringLiteral("/live/u/p/%1.mp4").arg(i);
            server.route(path, TestResponse::file(clip, "video/mp4"));
            channels.append(Channel({.playlistId = 7,
                                     .key = parseItemKey(QStringLiteral("x:%1").arg(i)),
                                     .number = 101 + i,
                                     .name = QString::fromUtf8(lang.names[i]),
                                     .url = server.urlText(path)}));
        }
        UiHarness ui({.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(lang.code)}},
                      .location = QStringLiteral("/about"),
                      .overrides = {playerPageOnTheRouter()}});
        auto player = quietPlayer(ui);

        // The live controller over a catalog of the test's own and the real player.
        auto data = std::make_shared<FakeLiveData>();
        auto window = std::make_shared<FakeWindowSource>();
        auto memory = std::make_shared<LiveTvMemory>();
        auto guide = std::make_shared<MapNowNextSource>();
        auto live = std::make_unique<LiveTvController>(
            7, LiveTvServices{.data = data,
                              .player = std::make_shared<ControllerLivePlayer>(player),
                              .nowNext = std::make_shared<NowNextLoader>(guide, eventLoopKeyTimers()),
                              .window = window,
                              .memory = memory,
                              .now = [] { return kNow; }});
        live->start();
        data->excluded.last().push({});
        data->categories.last().push({});
        data->favorites.last().push({});
        settle();
        data->allChannels.last().push(rowsOf(channels));
        ASSERT_TRUE(waitUntil([&] { return live->channels().size() == 5 && !window->windows.opened.empty(); }));
        // On air since 06:30, to 07:30; next at 07:30.
        const UtcTime start = kNow - 16min - 40s;
        QHash<QString, NowNext> map;
        map.insert(
            "x:2",
            NowNext{Programme({.startUtc = start, .stopUtc = start + 60min, .title = QString::fromUtf8(lang.now)}),
                    Programme(
                        {.startUtc = start + 60min, .stopUtc = start + 90min, .title = QString::fromUtf8(lang.next)})});
        window->windows.last().push(map);
        guide->map = map;
        settle();

        // The third channel, full screen.
        std::optional<OpenResult> opened;
        [](LiveTvController *c, Channel ch, std::optional<OpenResult> *out) -> QCoro::Task<void> {
            *out = co_await c->playChannel(ch, PlayerPresentation::fullScreen);
        }(live.get(), channels[2], &opened);
        ASSERT_TRUE(waitUntil([&] { return player->snapshot().state == PlayerState::playing; }, 40s))
            << player->engine()->engineLog().join('\n').toStdString();
        ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
        // The full-screen open pushes the player page itself.
        ASSERT_TRUE(waitUntil([&] { return screenOf(ui) != nullptr; }));
        PlayerPage *screen = screenOf(ui);
        runTask(player->pause(), 10s);
        ASSERT_TRUE(waitUntil([&] { return player->snapshot().state == PlayerState::paused; }));
        screen->revealControls(QStringLiteral("player-play"));
        live->showToast(LiveToastKind::favoriteAdded);
        live->onDigit(4);
        ASSERT_TRUE(waitUntil([&] {
            UiProbe probe(ui.window());
            // The notice has faded in.
            const QQuickItem *toast = probe.item(QStringLiteral("live-toast"));
            return !textOf(probe, "player-now-title").isEmpty() && toast && toast->opacity() == 1 &&
                   probe.find(QStringLiteral("player-live-guide-surface"));
        }));
        ui.settle();

        {
            UiProbe probe(ui.window());
            // The number pill, the programme on air and next, the bar at a quarter and some.
            EXPECT_EQ(textOf(probe, "live-channel-number-text"), isolateLtr(u"103"));
            EXPECT_EQ(plainSpaces(textOf(probe, "player-now-start")), QStringLiteral("06:30"));
            EXPECT_TRUE(textOf(probe, "player-now-title").contains(QString::fromUtf8(lang.now)));
            // The time and the title stay apart, whichever way the title reads.
            EXPECT_GE(inkGapBetween(ui.window()->grabWindow(), probe.find(QStringLiteral("player-now-start"))->rect,
                                    probe.find(QStringLiteral("player-now-title"))->rect, lang.rtl),
                      6)
                << "the time runs into the title";
            EXPECT_EQ(plainSpaces(textOf(probe, "player-next-start")), QStringLiteral("07:30"));
            EXPECT_TRUE(textOf(probe, "player-next-title").contains(QString::fromUtf8(lang.next)));
            const QRectF bar = probe.find(QStringLiteral("player-now-bar"))->rect;
            const QRectF fill = probe.find(QStringLiteral("player-now-bar-fill"))->rect;
            EXPECT_NEAR(bar.width(), 288, 1);
            EXPECT_NEAR(fill.width(), 288 * (1000.0 / 3600), 1);
            if (lang.rtl)
                EXPECT_NEAR(fill.right(), bar.right(), 1) << "the fill starts at the start edge";
            else
                EXPECT_NEAR(fill.left(), bar.left(), 1) << "the fill starts at the start edge";
            // Under the title, from its start edge: the pill, 4 below it the now line.
            const QRectF pill = probe.find(QStringLiteral("live-channel-number"))->rect;
            const QRectF nowLine = probe.find(QStringLiteral("player-now-line"))->rect;
            const QRectF title = probe.find(QStringLiteral("player-title"))->rect;
            EXPECT_NEAR(nowLine.top(), pill.bottom() + 4, 1);
            EXPECT_GT(pill.top(), title.bottom());
            // The taller title block starts level with the back button, inside the window.
            const QRectF back = probe.find(QStringLiteral("player-back"))->rect;
            EXPECT_NEAR(title.top(), back.top(), 1) << "the title is not pushed above the top bar";
            for (const QRectF &r : {pill, nowLine, bar}) {
                if (lang.rtl)
                    EXPECT_NEAR(r.right(), title.right(), 1);
                else
                    EXPECT_NEAR(r.left(), title.left(), 1);
            }
            // The next start at weight 600, at the caption's size.
            const QQuickItem *nextStart = probe.item(QStringLiteral("player-next-start"));
            const QQuickItem *nextTitle = probe.item(QStringLiteral("player-next-title"));
            ASSERT_TRUE(nextStart && nextTitle);
            EXPECT_EQ(nextStart->property("font").value<QFont>().weight(), QFont::DemiBold);
            EXPECT_EQ(nextStart->property("font").value<QFont>().pixelSize(),
                      nextTitle->property("font").value<QFont>().pixelSize());

            // The buttons end the action row: heart (outlined), swap (dimmed), list.
            const QRectF heart = probe.find(QStringLiteral("player-live-favorite-surface"))->rect;
            const QRectF swap = probe.find(QStringLiteral("player-live-swap-surface"))->rect;
            const QRectF guide = probe.find(QStringLiteral("player-live-guide-surface"))->rect;
            EXPECT_NEAR(heart.width(), 48, 1);
            if (lang.rtl) {
                EXPECT_LT(swap.right(), heart.left());
                EXPECT_LT(guide.right(), swap.left());
            } else {
                EXPECT_GT(swap.left(), heart.right());
                EXPECT_GT(guide.left(), swap.right());
            }
            const QQuickItem *swapIcon = probe.item(QStringLiteral("player-live-swap-icon"));
            ASSERT_TRUE(swapIcon);
            EXPECT_NEAR(swapIcon->opacity(), 0.38, 0.01) << "no other recent channel: dimmed";

            // The notice at the top centre, the typed number at the top end.
            EXPECT_EQ(textOf(probe, "live-toast-text"), QString::fromUtf8(lang.toast));
            EXPECT_EQ(textOf(probe, "live-number-entry-text"), isolateLtr(u"4 _"));
            const QRectF toast = probe.find(QStringLiteral("live-toast"))->rect;
            EXPECT_NEAR(toast.center().x(), ui.window()->width() / 2.0, 2);
            const QRectF typed = probe.find(QStringLiteral("live-number-entry"))->rect;
            if (lang.rtl)
                EXPECT_NEAR(typed.left(), 24, 1);
            else
                EXPECT_NEAR(typed.right(), ui.window()->width() - 24, 1);
            const QStringList lints = probe.allLints();
            EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
            shots << saveScreenshot(ui.window(), QStringLiteral("live_overlay_%1").arg(lang.code));
        }

        // The channels panel opens on the playing row (the third).
        ASSERT_TRUE(screen->canOpenPanel(QStringLiteral("channels")));
        screen->openPanelNamed(QStringLiteral("channels"));
        ASSERT_TRUE(waitUntil([&] { return UiProbe(ui.window()).focusKey() == u"live-tile-x:2"; }))
            << UiProbe(ui.window()).focusKey().toStdString();
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(textOf(probe, "player-channels-title"), QString::fromUtf8(lang.title));
            EXPECT_EQ(textOf(probe, "player-channels-count"), QString::fromUtf8(lang.count));
            EXPECT_EQ(textOf(probe, "live-tile-x:0-name"), QString::fromUtf8(lang.names[0]));
            EXPECT_EQ(textOf(probe, "live-tile-x:0-number"), QString());
            EXPECT_EQ(probe.find(QStringLiteral("live-tile-x:2"))->mirrored, lang.rtl);
            const QRectF row0 = probe.find(QStringLiteral("live-tile-x:0"))->rect;
            const QRectF row1 = probe.find(QStringLiteral("live-tile-x:1"))->rect;
            EXPECT_NEAR(row1.top() - row0.top(), 56, 1);
            const QStringList lints = probe.allLints();
            EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
            shots << saveScreenshot(ui.window(), QStringLiteral("live_channels_panel_%1").arg(lang.code));
        }

        // Down and Return: the fourth channel plays in place and the panel closes.
        KeyScript keys(ui.window());
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("live-tile-x:3"));
        EXPECT_TRUE(player->currentRequest()->media->itemKey.text() == u"x:2") << "moving plays nothing";
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil(
            [&] {
                const PlayRequestPtr r = player->currentRequest();
                return r && r->media->itemKey.text() == u"x:3" && screen->openPanelName() == u"none";
            },
            40s));
        EXPECT_EQ(screenOf(ui), screen) << "played in place";
        EXPECT_EQ(memory->recentKeys, (QStringList{"x:3", "x:2"}));

        live->dispose();
        ui.settle();
    }
    saveContactSheet(shots, QStringLiteral("live_overlays_sheet"), 2);
}

} // namespace
