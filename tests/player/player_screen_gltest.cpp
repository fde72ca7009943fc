// The player page in the real application root over real playback: a clip
// made with ffmpeg served over loopback, opened full screen through the
// player controller, in English, French and Arabic, 599 and 600 wide.

#include "player/media_backend.h"
#include "player/player_controller.h"
#include "player/player_providers.h"
#include "player/support/player_page.h"
#include "player/support/test_media.h"
#include "ui/player/player_screen.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "ui/support/window_checks.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

struct Clips {
    TempDir dir;
    QString video = makeClip(dir.path(), QStringLiteral("clip.mp4"), {.seconds = 120});
    QString audio = makeClip(dir.path(), QStringLiteral("radio.mp4"), {.seconds = 120, .video = false});
};

enum class Kind { movie, live, replay, radio };

struct KindCase {
    Kind kind;
    const char *name;
    const char *path;
};

PlayableMedia mediaFor(Kind kind, const QString &url)
{
    std::optional<CatchupBase> base;
    if (kind == Kind::replay)
        base = CatchupBase({.programmeStartUtc = utcFromMicros(1'765'000'000'000'000LL), .programmeDuration = 60min});
    return PlayableMedia({.url = url,
                          .kind = kind == Kind::movie ? MediaKind::movie : MediaKind::live,
                          .playlistId = 1,
                          .itemKey = ItemKey::fromValidText(QStringLiteral("u:%1").arg(int(kind))),
                          .title = kind == Kind::radio   ? QStringLiteral("Radio Nova 101.5")
                                   : kind == Kind::movie ? QStringLiteral("The Long Journey Home")
                                                         : QStringLiteral("Channel 7 News"),
                          .isRadio = kind == Kind::radio,
                          .catchupBase = base});
}

QCoro::Task<void> noAction() { co_return; }

PlaybackHooks movieHooks()
{
    PlaybackHooks h;
    h.next = HookItem{QStringLiteral("Next"), std::nullopt, &noAction};
    h.previous = HookItem{QStringLiteral("Previous"), std::nullopt, &noAction};
    return h;
}

bool shown(const UiProbe &probe, const char *key)
{
    const ProbedItem *item = probe.find(QString::fromLatin1(key));
    return item && item->visible;
}

TEST(PlayerScreenTest, KindsBadgesSeekBarAndLayoutInTheThreeLanguagesAtTwoWidths)
{
    static const Clips clips;
    ASSERT_FALSE(clips.video.isEmpty());
    ASSERT_FALSE(clips.audio.isEmpty());
    struct Language {
        const char *code;
        bool rtl;
        const char *onDemand, *live, *replay, *play, *pause;
    };
    const Language languages[] = {
        {"en", false, "On demand", "LIVE", "Replay", "Play", "Pause"},
        {"fr", false, "À la demande", "EN DIRECT", "Rediffusion", "Lecture", "Pause"},
        {"ar", true, "عند الطلب", "مباشر", "إعادة عرض", "تشغيل", "إيقاف مؤقت"},
    };
    const KindCase kinds[] = {{Kind::movie, "movie", "/movie/u/p/1.mp4"},
                              {Kind::live, "live", "/live/u/p/2.ts"},
                              {Kind::replay, "replay", "/timeshift/u/p/60/3.ts"},
                              {Kind::radio, "radio", "/live/u/p/4.ts"}};
    QStringList shots;
    for (const Language &lang : languages) {
        SCOPED_TRACE(lang.code);
        TestHttpServer server;
        server.route(QStringLiteral("/movie/u/p/1.mp4"), TestResponse::file(clips.video, "video/mp4"));
        server.route(QStringLiteral("/live/u/p/2.ts"), TestResponse::file(clips.video, "video/mp4"));
        server.route(QStringLiteral("/timeshift/u/p/60/3.ts"), TestResponse::file(clips.video, "video/mp4"));
        server.route(QStringLiteral("/live/u/p/4.ts"), TestResponse::file(clips.audio, "audio/mp4"));
        UiHarness ui({.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(lang.code)}},
                      .location = QStringLiteral("/about")});
        // No sound card here: the null audio output.
        ui.container()
            .read(mediaBackendProvider())
            ->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
        auto controller = ui.container().read(playerControllerProvider());

        for (const KindCase &k : kinds) {
            SCOPED_TRACE(k.name);
            const PlayableMedia media = mediaFor(k.kind, server.urlText(QString::fromLatin1(k.path)));
            runTask(controller->open(makePlayRequest(media, k.kind == Kind::movie ? movieHooks() : PlaybackHooks{}),
                                     PlayerPresentation::fullScreen),
                    40s);
            ASSERT_TRUE(waitUntil(
                [&] {
                    return controller->snapshot().state == PlayerState::playing && controller->snapshot().media &&
                           (*controller->snapshot().media)->url == media->url;
                },
                40s))
                << controller->engine()->engineLog().join('\n').toStdString();
            // The harness's container has no page opener of the router: the page is pushed here.
            if (ui.router().location() != u"/player")
                ui.router().pushLocation(QStringLiteral("/player"));
            ASSERT_TRUE(waitUntil([&] { return screenOf(ui) != nullptr; }))
                << ui.router().location().toStdString() << " "
                << (servicesOf(ui)->pageScreen(ui.router().topPageId()) ? "page" : "no page");
            PlayerScreen *screen = screenOf(ui);
            if (k.kind == Kind::movie) {
                // 30 s of 2 min, paused there: the chip reads 25% and a quarter is filled.
                runTask(controller->seekTo(30s), 10s);
                runTask(controller->pause(), 10s);
                ASSERT_TRUE(waitUntil([&] {
                    return controller->snapshot().state == PlayerState::paused &&
                           std::chrono::abs(controller->snapshot().position - Duration(30s)) < 200ms;
                }));
            }
            if (k.kind == Kind::radio) {
                ASSERT_TRUE(waitUntil([&] { return screen->audioOnly(); }));
            }
            // Paused, the controls stay up however slowly the frames come.
            EXPECT_EQ(screen->playing(), k.kind != Kind::movie);
            runTask(controller->pause(), 10s);
            ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::paused; }));

            for (const int width : {599, 600}) {
                SCOPED_TRACE(width);
                ui.window()->resize(width, 720);
                screen->revealControls();
                ui.settle();
                UiProbe probe(ui.window());
                EXPECT_TRUE(shown(probe, "player-controls")) << dump(probe).toStdString();
                EXPECT_EQ(shown(probe, "player-seek"), k.kind != Kind::live && k.kind != Kind::radio);
                EXPECT_EQ(shown(probe, "player-live-badge"), k.kind == Kind::live || k.kind == Kind::radio);
                EXPECT_EQ(shown(probe, "player-radio"), k.kind == Kind::radio);
                const QString badge = textOf(probe, "player-kind-badge");
                switch (k.kind) {
                case Kind::movie:
                    EXPECT_TRUE(badge.contains(QString::fromUtf8(lang.onDemand))) << badge.toStdString();
                    break;
                case Kind::replay:
                    EXPECT_TRUE(badge.contains(QString::fromUtf8(lang.replay))) << badge.toStdString();
                    break;
                case Kind::live:
                case Kind::radio:
                    EXPECT_TRUE(badge.isEmpty()) << badge.toStdString();
                    EXPECT_TRUE(textOf(probe, "player-live-badge-label").contains(QString::fromUtf8(lang.live)));
                    break;
                }
                EXPECT_TRUE(textOf(probe, "player-title").contains(*media->title));
                EXPECT_EQ(probe.find(QStringLiteral("player-title"))->mirrored, lang.rtl);

                // The transport row is left to right in every language.
                const QRectF play = probe.find(QStringLiteral("player-play"))->rect;
                const QRectF options = probe.find(QStringLiteral("player-options"))->rect;
                EXPECT_EQ(probe.item(QStringLiteral("player-play"))->width(), 72);
                if (k.kind == Kind::movie) {
                    EXPECT_LT(probe.find(QStringLiteral("player-previous"))->rect.right(), play.left());
                    EXPECT_GT(probe.find(QStringLiteral("player-next"))->rect.left(), play.right());
                    // The seek bar grows left to right: a quarter filled, the duration on the right.
                    const QRectF track = probe.find(QStringLiteral("player-seek-track"))->rect;
                    const QRectF fill = probe.find(QStringLiteral("player-seek-fill"))->rect;
                    EXPECT_EQ(fill.left(), track.left());
                    EXPECT_NEAR(fill.width(), track.width() / 4, 2);
                    EXPECT_TRUE(textOf(probe, "player-seek-percent-label").contains(QStringLiteral("25%")));
                    EXPECT_LT(probe.find(QStringLiteral("player-seek-position"))->rect.right(),
                              probe.find(QStringLiteral("player-seek-duration"))->rect.left());
                    EXPECT_TRUE(textOf(probe, "player-seek-duration").contains(QStringLiteral("2:00")));
                }
                // The action buttons follow the reading direction on the wide form.
                if (width == 600) {
                    if (lang.rtl)
                        EXPECT_LT(options.right(), play.left());
                    else
                        EXPECT_GT(options.left(), play.right());
                }
                const QStringList lints = probe.allLints();
                EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
                shots << saveScreenshot(ui.window(),
                                        QStringLiteral("player_screen_%1_%2_%3").arg(k.name).arg(width).arg(lang.code));
            }
            ui.window()->resize(1280, 720);
            ui.settle();
        }

        // Keys into the window: Back hides the controls, the second Back leaves the page.
        PlayerScreen *screen = screenOf(ui);
        ASSERT_TRUE(screen);
        screen->revealControls(QStringLiteral("player-play"));
        ui.settle();
        KeyScript keys(ui.window());
        keys.send(QStringLiteral("Escape"));
        ui.settle();
        EXPECT_FALSE(screen->controlsVisible());
        keys.send(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] { return ui.router().location() == QStringLiteral("/about"); }));
    }
    saveContactSheet(shots, QStringLiteral("player_screen_sheet"), 4);
}

} // namespace
