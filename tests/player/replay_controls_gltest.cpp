// A replay in the player page of the real application root: a clip made
// with ffmpeg served over loopback as a channel's archive, opened full
// screen with the replay's hooks. Its caption stands under the title, its
// "Back to replay list" button ends the action row and, pressed by keys,
// stops playback and returns to the channel's programme list. In English,
// French and Arabic.

#include "frame/support/qt_printers.h"
#include "guide/replay_session.h"
#include "player/media_backend.h"
#include "player/player_controller.h"
#include "player/player_providers.h"
#include "player/support/player_page.h"
#include "player/support/test_media.h"
#include "start/app_providers.h"
#include "ui/live/replay_back.h"
#include "ui/player/player_screen.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <ctime>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// 2025-12-05T21:05:00Z, 22:05 in Paris, the day before.
const UtcTime kStart = utcFromMicros(1'764'968'700'000'000LL);

ReplaySource replaySource(const QString &streamUrl, const QString &channelName)
{
    return ReplaySource{.channel = Channel({.playlistId = 1,
                                            .key = parseItemKey(QStringLiteral("x:9")),
                                            .name = channelName,
                                            .url = streamUrl,
                                            .catchupMode = CatchupMode::shift,
                                            .catchupDays = 3})};
}

TEST(ReplayControlsTest, CaptionAndBackToTheReplayListInTheThreeLanguages)
{
    // Local times of day are those of Paris.
    qputenv("TZ", "Europe/Paris");
    tzset();
    TempDir dir;
    const QString clip = makeClip(dir.path(), QStringLiteral("archive.mp4"), {.seconds = 120});
    ASSERT_FALSE(clip.isEmpty());

    struct Language {
        const char *code;
        bool rtl;
        bool clock24h;
        const char *channel, *replay, *times, *back;
        // The programme list stays beneath the player page: Back only closes the page.
        bool listBelow;
    };
    const Language languages[] = {
        {"en", false, false, "News 24", "Replay · ", "10:05 PM–11:35 PM", "Back to replay list", false},
        {"fr", false, true, "News 24", "Revoir · ", "22:05–23:35", "Retour à la liste des replays", false},
        {"ar", true, true, "الجزيرة الإخبارية", "إعادة · ", "22:05–23:35", "العودة إلى قائمة الإعادات", true},
    };
    const Programme programme({.startUtc = kStart, .stopUtc = kStart + 90min, .title = QStringLiteral("Late news")});
    const int day = calendarDaysBetween(kStart, kNow);
    ASSERT_EQ(day, -1);
    const QString list = channelProgrammeLocation(parseItemKey(QStringLiteral("x:9")), day);

    QStringList shots;
    for (const Language &lang : languages) {
        SCOPED_TRACE(lang.code);
        TestHttpServer server;
        server.route(QStringLiteral("/live/u/p/9.mp4"), TestResponse::file(clip, "video/mp4"));
        UiHarness ui({.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(lang.code)}},
                      .location = lang.listBelow ? list : QStringLiteral("/about"),
                      .overrides = {playerPageOnTheRouter()}});
        auto controller = quietPlayer(ui);

        auto source = std::make_shared<const ReplaySource>(
            replaySource(server.urlText(QStringLiteral("/live/u/p/9.mp4")), QString::fromUtf8(lang.channel)));
        const std::optional<ReplayUrl> url = source->replayUrlAt(kNow, programme, kStart);
        ASSERT_TRUE(url);
        const PlayableMedia media = buildReplayRequest(*source, programme, *url);
        const PlaybackHooks hooks = replayPlaybackHooks(
            [] { return kNow; }, source, lang.clock24h,
            backToReplayListAction(controller, &ui.router(), source->channel->key, day, lang.listBelow), programme);
        // The full-screen open pushes the player page over the page shown.
        const quint64 beneath = ui.router().topPageId();
        runTask(controller->open(makePlayRequest(media, hooks), PlayerPresentation::fullScreen), 40s);
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::playing; }, 40s))
            << controller->engine()->engineLog().join('\n').toStdString();
        ASSERT_TRUE(waitUntil([&] { return ui.router().location() == u"/player" && screenOf(ui) != nullptr; }));
        PlayerPage *screen = screenOf(ui);
        runTask(controller->pause(), 10s);
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::paused; }));
        screen->revealControls(QStringLiteral("player-play"));
        ASSERT_TRUE(waitUntil([&] {
            UiProbe probe(ui.window());
            return !textOf(probe, "replay-caption-times").isEmpty() &&
                   !textOf(probe, "replay-back-to-list-label").isEmpty();
        }));
        // On a loaded machine the caption's row may take a few frames to
        // reach its width: wait until it stands at the title's edge (checked
        // again below).
        waitUntil([&] {
            UiProbe probe(ui.window());
            const ProbedItem *pill = probe.find(QStringLiteral("replay-caption-pill"));
            const ProbedItem *title = probe.find(QStringLiteral("player-title"));
            return pill && title &&
                   qAbs(lang.rtl ? pill->rect.right() - title->rect.right() : pill->rect.left() - title->rect.left()) <=
                       1;
        });
        ui.settle();

        {
            UiProbe probe(ui.window());
            // The caption: "Replay · " and the local times, then the channel, under the kind badge.
            const QString times = textOf(probe, "replay-caption-times");
            EXPECT_TRUE(times.contains(QString::fromUtf8(lang.replay))) << times.toStdString();
            EXPECT_TRUE(plainSpaces(times).contains(QString::fromUtf8(lang.times))) << times.toStdString();
            EXPECT_TRUE(times.contains(QChar(0x2066))) << "the range stays left to right";
            EXPECT_EQ(textOf(probe, "replay-caption-channel"), QString::fromUtf8(lang.channel));
            const QRectF badge = probe.find(QStringLiteral("player-kind-badge"))->rect;
            const QRectF info = probe.find(QStringLiteral("player-info-row"))->rect;
            EXPECT_NEAR(info.top(), badge.bottom() + 12, 1);
            EXPECT_EQ(probe.find(QStringLiteral("replay-caption-pill"))->mirrored, lang.rtl);
            const QRectF pill = probe.find(QStringLiteral("replay-caption-pill"))->rect;
            const QRectF title = probe.find(QStringLiteral("player-title"))->rect;
            if (lang.rtl)
                EXPECT_NEAR(pill.right(), title.right(), 1) << "the caption starts at the title's edge";
            else
                EXPECT_NEAR(pill.left(), title.left(), 1) << "the caption starts at the title's edge";

            // The button ends the action row, after Options in the reading direction.
            EXPECT_TRUE(textOf(probe, "replay-back-to-list-label").contains(QString::fromUtf8(lang.back)));
            const QRectF back = probe.find(QStringLiteral("replay-back-to-list"))->rect;
            const QRectF options = probe.find(QStringLiteral("player-options"))->rect;
            EXPECT_GE(back.height(), 48);
            if (lang.rtl)
                EXPECT_LE(back.right(), options.left() - 16);
            else
                EXPECT_GE(back.left(), options.right() + 16);
            const QStringList lints = probe.allLints();
            EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
            shots << saveScreenshot(ui.window(), QStringLiteral("replay_controls_%1").arg(lang.code));
        }

        // A seek rebuilds the stream; the page keeps the pieces it shows.
        const QObject *caption = screen->controlsInfoModel();
        const PlayRequestPtr before = controller->currentRequest();
        runTask(controller->seekTo(10min), 10s);
        ASSERT_TRUE(waitUntil([&] { return controller->currentRequest() != before; }, 20s));
        const PlayRequestPtr rebuilt = controller->currentRequest();
        ASSERT_TRUE(rebuilt && rebuilt->media->catchupBase);
        EXPECT_EQ((*rebuilt->media->catchupBase)->offset, 10min);
        EXPECT_EQ(screen->controlsInfoModel(), caption);

        // Keys: Tab walks the controls to the button, Return presses it.
        screen->revealControls(QStringLiteral("player-play"));
        ui.settle();
        KeyScript keys(ui.window());
        for (int i = 0; i < 12 && UiProbe(ui.window()).focusKey() != u"replay-back-to-list"; ++i) {
            keys.send(QStringLiteral("Tab"));
            screen->restartHideTimer();
        }
        ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("replay-back-to-list"));
        keys.send(QStringLiteral("Return"));
        EXPECT_TRUE(waitUntil([&] { return ui.router().location() == list && !screenOf(ui); }, 20s))
            << ui.router().location().toStdString();
        EXPECT_FALSE(controller->currentRequest());
        EXPECT_EQ(controller->snapshot().state, PlayerState::idle);
        ui.settle();
        // The list that stayed beneath the player page, or one pushed after it went.
        EXPECT_EQ(ui.router().topPageId() == beneath, lang.listBelow);
        shots << saveScreenshot(ui.window(), QStringLiteral("replay_controls_back_%1").arg(lang.code));
    }
    saveContactSheet(shots, QStringLiteral("replay_controls_sheet"), 2);
}

} // namespace
