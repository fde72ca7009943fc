// The player page in the real application root over real playback: a clip
// made with ffmpeg served over loopback, opened full screen through the
// player controller, in English, French and Arabic, 599 and 600 wide.

#include "player/media_backend.h"
#include "player/player_controller.h"
#include "player/player_providers.h"
#include "player/support/player_page.h"
#include "player/support/test_media.h"
#include "start/app_providers.h"
#include "ui/focus/focus_navigator.h"
#include "ui/player/player_screen.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "ui/support/window_checks.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// Members are initialised in declaration order, and both clip initialisers call dir.path(), so dir
// has to stay the first member. Destruction runs in reverse, so the directory goes last. Both
// clips last 120 s: seeking the movie to 30 s then gives the 25% that the seek bar checks rely on.
struct Clips {
    TempDir dir;
    QString video = makeClip(dir.path(), QStringLiteral("clip.mp4"), {.seconds = 120});
    QString audio = makeClip(dir.path(), QStringLiteral("radio.mp4"), {.seconds = 120, .video = false});
};

enum class Kind { movie, live, replay, radio };

// One row of the kind loop: kind picks the media and the expectations, name goes into the failure
// trace and the screenshot name, and path has to equal one of the routes registered on the server,
// or the open has nothing to fetch.
struct KindCase {
    Kind kind;
    const char *name;
    const char *path;
};

// Builds the media to open for a kind. A movie gets MediaKind::movie and the other three get
// MediaKind::live; radio is told apart by isRadio and replay by its catch-up base. The item key
// comes from the enum's number, so movie is u:0 and radio u:3, and reordering Kind changes the
// keys.
PlayableMedia mediaFor(Kind kind, const QString &url)
{
    std::optional<CatchupBase> base;
    // The base stays empty for the other kinds, so replay is what it distinguishes: live and
    // replay share both title and MediaKind, yet the test expects a seek bar for one and a live
    // badge for the other.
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

// Both hooks are set because the layout checks look up the previous and next buttons and compare
// their places with Play. The other kinds are opened with empty hooks, and those checks are
// skipped for them.
PlaybackHooks movieHooks()
{
    PlaybackHooks h;
    h.next = HookItem{QStringLiteral("Next"), std::nullopt, &noAction};
    h.previous = HookItem{QStringLiteral("Previous"), std::nullopt, &noAction};
    return h;
}

// The player page that the full-screen open pushed, once it is up.
bool showPlayerPage(UiHarness &ui)
{
    // Waiting for the location alone would not do: callers use the result of screenOf() right
    // after this, so the page object has to exist as well. Returns false if either is still
    // missing when the wait runs out.
    return waitUntil([&] { return ui.router().location() == u"/player" && screenOf(ui) != nullptr; });
}

using test::shown;

// Each language gets its own server, application and player; the four kinds are then opened one
// after the other in that same player, and each is checked at both widths. That makes 3 x 4 x 2 =
// 24 screenshots for the sheet.
TEST(PlayerScreenTest, KindsBadgesSeekBarAndLayoutInTheThreeLanguagesAtTwoWidths)
{
    // Static, so the clips are made once, when the test first gets here, and the files last until
    // the program ends. The asserts below stop the test early when a clip could not be made,
    // before anything tries to serve it.
    static const Clips clips;
    ASSERT_FALSE(clips.video.isEmpty());
    ASSERT_FALSE(clips.audio.isEmpty());
    // Expected texts for one language, in UTF-8. The badge texts are looked for inside the shown
    // text, so a badge may say more than the word listed here. rtl is compared with the mirroring
    // of the title and decides on which side of Play the options button must be.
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
    // These paths repeat the routes set up in the language loop, so a change has to be made in
    // both places. All but radio are served the video clip; the radio gets the one without a
    // picture.
    const KindCase kinds[] = {{Kind::movie, "movie", "/movie/u/p/1.mp4"},
                              {Kind::live, "live", "/live/u/p/2.ts"},
                              {Kind::replay, "replay", "/timeshift/u/p/60/3.ts"},
                              {Kind::radio, "radio", "/live/u/p/4.ts"}};
    QStringList shots;
    for (const Language &lang : languages) {
        SCOPED_TRACE(lang.code);
        // Declared before the harness and the controller, and so destroyed after them: the player
        // can still be reading from the server while it is torn down.
        TestHttpServer server;
        server.route(QStringLiteral("/movie/u/p/1.mp4"), TestResponse::file(clips.video, "video/mp4"));
        server.route(QStringLiteral("/live/u/p/2.ts"), TestResponse::file(clips.video, "video/mp4"));
        server.route(QStringLiteral("/timeshift/u/p/60/3.ts"), TestResponse::file(clips.video, "video/mp4"));
        server.route(QStringLiteral("/live/u/p/4.ts"), TestResponse::file(clips.audio, "audio/mp4"));
        UiHarness ui(playerHarnessIn(lang.code));
        auto controller = quietPlayer(ui);

        for (const KindCase &k : kinds) {
            SCOPED_TRACE(k.name);
            const PlayableMedia media = mediaFor(k.kind, server.urlText(QString::fromLatin1(k.path)));
            runTask(controller->open(makePlayRequest(media, k.kind == Kind::movie ? movieHooks() : PlaybackHooks{}),
                                     PlayerPresentation::fullScreen),
                    40s);
            // The controller still holds the previous kind, left paused by the last round, so the
            // state alone does not tell which media is meant; comparing the url ties the wait to
            // this open. The media is tested before it is dereferenced, since a snapshot may have
            // none.
            ASSERT_TRUE(waitUntil(
                [&] {
                    return controller->snapshot().state == PlayerState::playing && controller->snapshot().media &&
                           (*controller->snapshot().media)->url == media->url;
                },
                40s))
                << controller->engine()->engineLog().join('\n').toStdString();
            ASSERT_TRUE(showPlayerPage(ui))
                << ui.router().location().toStdString() << " "
                << (servicesOf(ui)->pageScreen(ui.router().topPageId()) ? "page" : "no page");
            PlayerPage *screen = screenOf(ui);
            if (k.kind == Kind::movie) {
                // 30 s of 2 min, paused there: the chip reads 25% and a quarter is filled.
                // The page shows pictures first; then paused, so that the one
                // picture drawn after the seek is the one at 30 s, and the grab
                // waits for it.
                const MpvVideoOutput *output = ui.container().read(mediaBackendProvider())->videoOutput();
                ASSERT_TRUE(output);
                ASSERT_TRUE(waitUntil([&] { return output->framesRendered() > 2; }, 20s));
                runTask(controller->pause(), 10s);
                ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::paused; }));
                // Read after the pause has taken effect. Taken earlier, the count would be passed
                // by ordinary playback frames, and the wait below could end before the picture at
                // 30 s was drawn.
                const int drawn = output->framesRendered();
                runTask(controller->seekTo(30s), 10s);
                // Three conditions together: still paused, position strictly between 29.8 s and
                // 30.2 s, and a new frame. If drawn is 40, the count has to reach 41. The position
                // may be reported before its picture is on screen, so neither check replaces the
                // other.
                ASSERT_TRUE(waitUntil(
                    [&] {
                        return controller->snapshot().state == PlayerState::paused &&
                               std::chrono::abs(controller->snapshot().position - Duration(30s)) < 200ms &&
                               output->framesRendered() > drawn;
                    },
                    20s))
                    << "state " << int(controller->snapshot().state) << ", at "
                    << controller->snapshot().position.count() << " us, frames " << output->framesRendered()
                    << " after " << drawn;
            }
            // The radio layout depends on the player finding no picture in the stream, which may
            // be known later than the playing state, so the test waits for it before looking at
            // the page.
            if (k.kind == Kind::radio) {
                ASSERT_TRUE(waitUntil([&] { return screen->audioOnly(); }));
            }
            // Paused, the controls stay up however slowly the frames come.
            EXPECT_EQ(screen->playing(), k.kind != Kind::movie);
            // The movie is paused already; this brings the other three kinds to the same state, so
            // that the layout checks below run under one condition for all four.
            runTask(controller->pause(), 10s);
            ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::paused; }));

            // The two widths lie on either side of the change of form: the check on the options
            // button further down applies at 600, where the wide form starts, and not at 599.
            for (const int width : {599, 600}) {
                SCOPED_TRACE(width);
                ui.window()->resize(width, 720);
                // Revealed after the resize and before settling, so that the probe made next sees
                // the controls laid out for the new width.
                screen->revealControls();
                ui.settle();
                UiProbe probe(ui.window());
                EXPECT_TRUE(shown(probe, "player-controls")) << dump(probe).toStdString();
                // Movie and replay have a seek bar; live and radio have the live badge instead.
                // The two conditions are exact opposites, so each kind shows one of the two and
                // not both.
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
                    // Live and radio must leave the kind badge empty and put their word in the
                    // live badge's label, which is a separate item.
                    EXPECT_TRUE(badge.isEmpty()) << badge.toStdString();
                    EXPECT_TRUE(textOf(probe, "player-live-badge-label").contains(QString::fromUtf8(lang.live)));
                    break;
                }
                EXPECT_TRUE(textOf(probe, "player-title").contains(*media->title));
                EXPECT_EQ(probe.find(QStringLiteral("player-title"))->mirrored, lang.rtl);

                // The transport row is left to right in every language.
                const QRectF play = probe.find(QStringLiteral("player-play"))->rect;
                const QRectF options = probe.find(QStringLiteral("player-options"))->rect;
                // Checked at both widths and in each language: the Play button keeps its size of
                // 72 when the form changes.
                EXPECT_EQ(probe.item(QStringLiteral("player-play"))->width(), 72);
                if (k.kind == Kind::movie) {
                    EXPECT_LT(probe.find(QStringLiteral("player-previous"))->rect.right(), play.left());
                    EXPECT_GT(probe.find(QStringLiteral("player-next"))->rect.left(), play.right());
                    // The seek bar grows left to right: a quarter filled, the duration on the right.
                    const QRectF track = probe.find(QStringLiteral("player-seek-track"))->rect;
                    const QRectF fill = probe.find(QStringLiteral("player-seek-fill"))->rect;
                    // Equal left edges in Arabic too: a mirrored bar would fill from the right and
                    // fail here.
                    EXPECT_EQ(fill.left(), track.left());
                    // 30 s of 120 s is a quarter, so on a track 400 wide the fill may measure 98
                    // to 102. The tolerance covers rounding and the 200 ms allowed for the seek.
                    EXPECT_NEAR(fill.width(), track.width() / 4, 2);
                    EXPECT_TRUE(textOf(probe, "player-seek-percent-label").contains(QStringLiteral("25%")));
                    EXPECT_LT(probe.find(QStringLiteral("player-seek-position"))->rect.right(),
                              probe.find(QStringLiteral("player-seek-duration"))->rect.left());
                    EXPECT_TRUE(textOf(probe, "player-seek-duration").contains(QStringLiteral("2:00")));
                }
                // The action buttons follow the reading direction on the wide form.
                if (width == 600) {
                    // Read right to left, the end side is the left, so the options button lies
                    // left of Play in Arabic and right of it in English and French, while previous
                    // and next keep their sides.
                    if (lang.rtl)
                        EXPECT_LT(options.right(), play.left());
                    else
                        EXPECT_GT(options.left(), play.right());
                }
                // The picture shows through the page (the radio draws its own screen).
                if (k.kind != Kind::radio) {
                    // Counts colours in a band as wide as the window, from 140 down to 440. A
                    // plain surface has hardly any, so at least six means that the clip's picture
                    // is there and not just a background.
                    const QImage frame = ui.window()->grabWindow();
                    EXPECT_GE(distinctColours(frame, QRectF(0, 140, width, 300)), 6);
                }
                const QStringList lints = probe.allLints();
                EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
                // The name carries kind, width and language, as in player_screen_movie_599_en, so
                // no screenshot of the run overwrites another.
                shots << saveScreenshot(ui.window(),
                                        QStringLiteral("player_screen_%1_%2_%3").arg(k.name).arg(width).arg(lang.code));
            }
            // Back to the full size, so that the next kind, and the key checks after the last one,
            // do not start from the 600 left by the width loop.
            ui.window()->resize(1280, 720);
            ui.settle();
        }

        // Keys into the window: Back hides the controls, the second Back leaves the page.
        PlayerPage *screen = screenOf(ui);
        ASSERT_TRUE(screen);
        // The controls have to be up before the first Escape: with them hidden already, that key
        // would leave the page at once and the two steps could not be told apart.
        screen->revealControls(QStringLiteral("player-play"));
        ui.settle();
        KeyScript keys(ui.window());
        keys.send(QStringLiteral("Escape"));
        ui.settle();
        EXPECT_FALSE(screen->controlsVisible());
        keys.send(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] { return ui.router().location() == QStringLiteral("/about"); }));
    }
    // One sheet for all languages, written after the loop. A failed ASSERT returns from the test
    // before this line, leaving the single screenshots but no sheet.
    saveContactSheet(shots, QStringLiteral("player_screen_sheet"), 4);
}

// Keys into the window over a clip with two sound tracks and two subtitle
// tracks: the volume toast, subtitles off, first, second, off, and the next
// sound track, each named in the track toast at the top end corner.
TEST(PlayerScreenTest, VolumeSubtitleAndAudioKeysShowTheirToastsInTheThreeLanguages)
{
    TempDir dir;
    const QString clip =
        makeClip(dir.path(), QStringLiteral("tracks.mp4"), {.seconds = 60, .audioTracks = 2, .subtitleTracks = 2});
    ASSERT_FALSE(clip.isEmpty());
    // Expected toast texts, compared whole and not as a part. first and second are the subtitle
    // tracks in file order, off is the step after them, and audio is the second sound track.
    struct Language {
        const char *code;
        bool rtl;
        const char *volume, *first, *second, *off, *audio;
    };
    const Language languages[] = {
        {"en", false, "Volume 95%", "1 · English · TX3G", "2 · Français · TX3G", "Off", "2 · Français · AAC Mono"},
        {"fr", false, "Volume 95%", "1 · English · TX3G", "2 · Français · TX3G", "Désactivés",
         "2 · Français · AAC Mono"},
        {"ar", true, "مستوى الصوت 95%", "1 · English · TX3G", "2 · Français · TX3G", "إيقاف",
         "2 · Français · AAC أحادي"},
    };
    QStringList shots;
    for (const Language &lang : languages) {
        SCOPED_TRACE(lang.code);
        TestHttpServer server;
        server.route(QStringLiteral("/movie/u/p/9.mp4"), TestResponse::file(clip, "video/mp4"));
        UiHarness ui(playerHarnessIn(lang.code));
        auto controller = quietPlayer(ui);
        const PlayableMedia media = mediaFor(Kind::movie, server.urlText(QStringLiteral("/movie/u/p/9.mp4")));
        runTask(controller->open(makePlayRequest(media), PlayerPresentation::fullScreen), 40s);
        // Playing can be reported before the track lists are complete. Both lists must hold two
        // entries here, because the steps below index subtitles[0], subtitles[1] and audio[1]
        // without checking.
        ASSERT_TRUE(waitUntil(
            [&] {
                return controller->snapshot().state == PlayerState::playing &&
                       controller->tracks().subtitles.size() == 2 && controller->tracks().audio.size() == 2;
            },
            40s))
            << controller->engine()->engineLog().join('\n').toStdString();
        ASSERT_TRUE(showPlayerPage(ui));
        ui.window()->resize(1280, 720);
        // The toasts are grabbed over the picture: the page waits for one drawn.
        const MpvVideoOutput *output = ui.container().read(mediaBackendProvider())->videoOutput();
        ASSERT_TRUE(output);
        const int drawn = output->framesRendered();
        // Asks for two frames beyond the count taken after the resize: from 10 it waits for 12. A
        // single new frame might have been under way already when the window changed.
        ASSERT_TRUE(waitUntil([&] { return output->framesRendered() > drawn + 1; }));
        ui.settle();
        KeyScript keys(ui.window());

        // One toast at a time, at the top end corner of the reading direction.
        const auto toastSays = [&](const char *key, const char *text) {
            // Settles, then looks once without polling, so the change that raises the toast has to
            // be complete before this is called. A hidden toast returns false; a visible one is
            // also checked for place and icon, and the result says whether its text matched.
            ui.settle();
            UiProbe probe(ui.window());
            const ProbedItem *toast = probe.find(QString::fromLatin1(key));
            if (!toast || !toast->visible)
                return false;
            const ProbedItem *label = probe.find(QString::fromLatin1(key) + QStringLiteral("-label"));
            // A missing label or text becomes an empty string, which shows up as a text mismatch
            // and not as a null dereference.
            QString said = label && label->text ? *label->text : QString();
            // Without the isolates and the direction mark of the line.
            for (const char16_t mark : {u'\u2066', u'\u2069', u'\u200E', u'\u200F'})
                said.remove(QChar(mark));
            EXPECT_EQ(said, QString::fromUtf8(text));
            EXPECT_NEAR(toast->rect.top(), 32, 1);
            // The window is 1280 wide, so the toast's right edge belongs at 1248 when reading left
            // to right, and its left edge at 32 in Arabic.
            if (lang.rtl)
                EXPECT_NEAR(toast->rect.left(), 32, 1);
            else
                EXPECT_NEAR(toast->rect.right(), 1280 - 32, 1);
            EXPECT_TRUE(probe.find(QString::fromLatin1(key) + QStringLiteral("-icon")));
            return said == QString::fromUtf8(text);
        };
        const auto gone = [&](const char *key) {
            // A toast counts as gone whether its item has been removed or is just invisible. Each
            // poll makes a new probe, so it sees the current state of the window.
            return waitUntil([&] {
                UiProbe probe(ui.window());
                const ProbedItem *toast = probe.find(QString::fromLatin1(key));
                return !toast || !toast->visible;
            });
        };

        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(controller->volume(), 95);
        EXPECT_TRUE(toastSays("player-volume", lang.volume));
        shots << saveScreenshot(ui.window(), QStringLiteral("player_toast_volume_%1").arg(lang.code));
        // The volume toast has to be gone before the subtitle keys start, or it could still be up
        // in the track toast's screenshots.
        ASSERT_TRUE(gone("player-volume"));

        const QList<PlayerTrack> subtitles = controller->tracks().subtitles;
        // The order matters, as each S moves on from the track the step before selected: first,
        // second, then off, reported as the id "no". An empty selected marks the sound track step,
        // and a null shot means that no screenshot is taken.
        const struct {
            const char *key;
            std::optional<QString> selected;
            const char *text;
            const char *shot;
        } steps[] = {
            {"S", subtitles[0].id, lang.first, "subtitle1"},
            {"S", subtitles[1].id, lang.second, nullptr},
            {"S", QStringLiteral("no"), lang.off, "subtitlesOff"},
            {"A", std::nullopt, lang.audio, "audio"},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.text);
            keys.send(QString::fromLatin1(step.key));
            // Waits for the player to report the new selection before the toast is read, because
            // toastSays does not wait for a late change.
            if (step.selected)
                EXPECT_TRUE(waitUntil([&] { return controller->tracks().selectedSubtitle == step.selected; }));
            else
                EXPECT_TRUE(
                    waitUntil([&] { return controller->tracks().selectedAudio == controller->tracks().audio[1].id; }));
            EXPECT_TRUE(toastSays("player-track-osd", step.text));
            if (step.shot)
                shots << saveScreenshot(ui.window(),
                                        QStringLiteral("player_toast_%1_%2").arg(QLatin1String(step.shot), lang.code));
        }
        EXPECT_TRUE(gone("player-track-osd"));

        // Select on the video brings the controls back with Play focused;
        // held there, it opens the options panel.
        PlayerPage *screen = screenOf(ui);
        screen->hideControls();
        ui.settle();
        // Precondition for the Return below: with the focus on a button, the key would press that
        // button and not bring the controls back.
        ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("player-video"));
        keys.send(QStringLiteral("Return"));
        EXPECT_TRUE(
            waitUntil([&] { return screen->controlsShown() && UiProbe(ui.window()).focusKey() == u"player-play"; }));
        screen->hideControls();
        ui.settle();
        // A held key reaches the window as a press followed by auto-repeat presses with no release
        // between them. The second press here carries the repeat flag, and the release comes after
        // the loop, so this reads as one long press and not two short ones.
        for (const bool repeat : {false, true}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), repeat);
            QCoreApplication::sendEvent(ui.window(), &press);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(ui.window(), &release);
        EXPECT_TRUE(waitUntil([&] { return screen->openPanelName() == u"options"; }));
        EXPECT_FALSE(screen->controlsShown());
        // Grabbed once the controls have faded out.
        EXPECT_TRUE(waitUntil([&] { return !shown(UiProbe(ui.window()), "player-controls"); }));
        EXPECT_TRUE(shown(UiProbe(ui.window()), "player-panel"));
        shots << saveScreenshot(ui.window(), QStringLiteral("player_panel_%1").arg(lang.code));
        keys.send(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] {
            return screen->openPanelName() == u"none" && UiProbe(ui.window()).focusKey() == u"player-options";
        }));

        // Two Escapes before the next frame: the first closes the panel (the
        // options button is to take the focus after that frame), the second
        // hides the controls. The focus goes to the video, never staying on
        // the closed panel.
        keys.send(QStringLiteral("o"));
        // Waits for the focus to reach one of the options, not just for the panel to open;
        // otherwise the first Escape below could go to something outside the panel.
        ASSERT_TRUE(waitUntil([&] {
            return screen->openPanelName() == u"options" &&
                   UiProbe(ui.window()).focusKey().startsWith(QStringLiteral("player-option-"));
        }));
        // sendEvent delivers each event before it returns, and nothing here goes back to the event
        // loop, so both Escapes are handled before a frame can run. The two checks after the loop
        // rely on this and read the result without waiting.
        for (int press = 0; press < 2; ++press) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(ui.window(), &down);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(ui.window(), &up);
        }
        EXPECT_EQ(screen->openPanelName(), QStringLiteral("none"));
        EXPECT_FALSE(screen->controlsShown());
        EXPECT_TRUE(waitUntil([&] { return UiProbe(ui.window()).focusKey() == u"player-video"; }))
            << UiProbe(ui.window()).focusKey().toStdString();
        // Looks again after settling: the first Escape's request to focus the options button could
        // still arrive late and take the focus from the video.
        ui.settle();
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("player-video"));
        EXPECT_EQ(ui.router().location(), QStringLiteral("/player")) << "still playing";
    }
    saveContactSheet(shots, QStringLiteral("player_toast_sheet"), 4);
}

// A panel opened from the control bar by its key ("O" for the options, as
// the button does): the focus goes from the bar straight into the panel,
// never resting on the page or on a bar that hides (Qt refuses to make a
// focused control unfocusable and says so: the window test fails on that
// warning too); Escape brings it back to the bar's button, in both
// mirrorings.
TEST(PlayerScreenTest, APanelOpenedFromTheBarTakesTheFocusBeforeTheBarsHide)
{
    TempDir dir;
    const QString clip = makeClip(dir.path(), QStringLiteral("clip.mp4"), {.seconds = 60});
    ASSERT_FALSE(clip.isEmpty());
    // One language for each reading direction is enough, as this test compares focus and no texts.
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        TestHttpServer server;
        server.route(QStringLiteral("/movie/u/p/9.mp4"), TestResponse::file(clip, "video/mp4"));
        UiHarness ui(playerHarnessIn(language));
        auto controller = quietPlayer(ui);
        const PlayableMedia media = mediaFor(Kind::movie, server.urlText(QStringLiteral("/movie/u/p/9.mp4")));
        runTask(controller->open(makePlayRequest(media), PlayerPresentation::fullScreen), 40s);
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::playing; }, 40s));
        ASSERT_TRUE(showPlayerPage(ui));
        PlayerPage *screen = screenOf(ui);
        KeyScript keys(ui.window());
        // Gets the focus onto Play by hiding the controls and pressing Return, up to three times,
        // and stops as soon as it is there. The result of the wait is ignored because the assert
        // after the loop decides.
        for (int i = 0; i < 3 && UiProbe(ui.window()).focusKey() != u"player-play"; ++i) {
            screen->hideControls();
            ui.settle();
            keys.send(QStringLiteral("Return"));
            waitUntil([&] { return screen->controlsShown() && UiProbe(ui.window()).focusKey() == u"player-play"; });
        }
        ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("player-play"));
        // The panel's item exists while it is closed. It is fetched before the key is sent, since
        // the focus handler needs it to tell inside from outside from the first move on.
        QQuickItem *panel = UiProbe(ui.window()).item(QStringLiteral("player-panel"));
        ASSERT_TRUE(panel);
        // Where the focus goes, each time it moves, from the key on.
        QStringList landed;
        // Connected once Play has the focus, so the moves of the setup are not recorded. A moment
        // without any focused item is passed over, as are the panel and what lies inside it; a
        // stop on the video would add player-video to the list.
        const auto c = QObject::connect(ui.window(), &QQuickWindow::activeFocusItemChanged, [&] {
            QQuickItem *f = ui.window()->activeFocusItem();
            if (f && f != panel && !FocusNavigator::isWithinSubtree(f, panel))
                landed << UiProbe(ui.window()).focusKey();
        });
        keys.send(QStringLiteral("O"));
        // The panel's name and the focus may change at different moments, so the wait ends when
        // both hold together.
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem *f = ui.window()->activeFocusItem();
            return screen->openPanelName() == u"options" && f && FocusNavigator::isWithinSubtree(f, panel);
        })) << UiProbe(ui.window()).focusKey().toStdString();
        ui.settle();
        // After settling, so that late moves are still recorded, but before the Escape, which
        // rightly takes the focus to a button outside the panel. It also keeps the handler, which
        // refers to local variables, from running during teardown.
        QObject::disconnect(c);
        EXPECT_TRUE(landed.isEmpty()) << "the focus rested outside the panel: " << landed.join(' ').toStdString();
        EXPECT_FALSE(screen->controlsShown());
        keys.send(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] {
            return screen->openPanelName() == u"none" && UiProbe(ui.window()).focusKey() == u"player-options";
        })) << UiProbe(ui.window()).focusKey().toStdString();
        // The list belongs to this language's harness, so a warning is reported under the language
        // that caused it.
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

} // namespace
