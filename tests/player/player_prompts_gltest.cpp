// The player page's centred overlay and options panel in the real
// application root over real playback: clips made with ffmpeg served over
// loopback, opened through the player controller, keys sent into the
// window, in English, French and Arabic.

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/history_reads.h"
#include "data/read_providers.h"
#include "player/media_backend.h"
#include "player/player_controller.h"
#include "player/player_providers.h"
#include "player/support/player_page.h"
#include "player/support/test_media.h"
#include "start/app_providers.h"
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

// Does nothing to the router when the location is already /player, so a test can call it after the
// player has opened without stacking a second page. The result must be asserted: later lines use
// screenOf(ui) without a null check, and it is non-null only once this wait has succeeded.
bool pushPlayerPage(UiHarness &ui)
{
    if (ui.router().location() != u"/player")
        ui.router().pushLocation(QStringLiteral("/player"));
    return waitUntil([&] { return screenOf(ui) != nullptr; });
}

// The item key is built from a hash of the URL, so the same URL gives the same key within one run.
// Playlist id 1 is fixed and has to match the row the resume test inserts. Passing true for drm
// marks the item as protected; the clip behind the URL stays an ordinary one.
PlayableMedia mediaAt(const QString &url, MediaKind kind, const QString &title, bool drm = false)
{
    return PlayableMedia({.url = url,
                          .kind = kind,
                          .playlistId = 1,
                          .itemKey = ItemKey::fromValidText(QStringLiteral("u:%1").arg(qHash(url))),
                          .title = title,
                          .drm = drm});
}

// The key of the focused item: its own objectName or the nearest keyed ancestor's.
QString focusedKey(UiHarness &ui)
{
    // Focus may sit on an unnamed inner item, so the walk goes up until a name is found. With no
    // focused item the loop does not run and the empty result matches none of the expected keys,
    // which lets waitUntil go on polling.
    for (QQuickItem *item = ui.window()->activeFocusItem(); item; item = item->parentItem())
        if (!item->objectName().isEmpty())
            return item->objectName();
    return {};
}

// A shown text without isolates and direction marks.
QString plain(QString text)
{
    // These characters are invisible but count in a string comparison, so a right-looking label
    // would differ from the plain table text. Only these four are removed; other direction
    // characters stay and would still fail the comparison.
    for (const char16_t mark : {u'\u2066', u'\u2069', u'\u200E', u'\u200F'})
        text.remove(QChar(mark));
    return text;
}

QString shownText(UiHarness &ui, const QString &key)
{
    UiProbe probe(ui.window());
    // The temporary byte array lives until the end of the full expression, so the pointer is valid
    // for the whole call to textOf.
    return plain(textOf(probe, key.toUtf8().constData()));
}

// Keys straight into the window, no event loop turn between them.
void pressAtOnce(UiHarness &ui, std::initializer_list<int> keys)
{
    // sendEvent delivers synchronously and does not take ownership, so the events can live on the
    // stack. Each key is pressed and released before the next one. Posting the events, or waiting
    // in between, would let the page build itself first and the queued-key case would no longer be
    // tested.
    for (const int key : keys) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(ui.window(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(ui.window(), &up);
    }
}

// One row of expected texts per language, filled by position, so a new field has to be added at
// the same place in each row below. The strings are UTF-8 and are read with QString::fromUtf8.
struct Language {
    const char *code;
    const char *idleTitle, *protectedTitle, *drmMessage, *back, *nextTitle, *playNow;
    const char *options, *speed, *speedValue, *codec, *fps;
};
// The code in each row also picks the harness language, names the screenshots and selects the
// mirrored expectations for "ar".
const Language kLanguages[] = {
    {"en", "Nothing is playing", "Protected stream", "DRM: not supported", "Back", "Next episode", "Play now",
     "Options", "Playback speed", "1.25×", "H.264", "25 fps"},
    {"fr", "Aucune lecture en cours", "Flux protégé", "DRM : non pris en charge", "Retour", "Épisode suivant",
     "Lire maintenant", "Options", "Vitesse de lecture", "1.25×", "H.264", "25 i/s"},
    {"ar", "لا يوجد ما يُعرض الآن", "بث محمي", "DRM: غير مدعوم", "رجوع", "الحلقة التالية", "تشغيل الآن", "الخيارات",
     "سرعة التشغيل", "1.25×", "H.264", "25 إطار/ث"},
};

TEST(PlayerPromptsTest, NothingPlayingProtectedStreamAndTheNextEpisodeCountdownInTheThreeLanguages)
{
    TempDir dir;
    // Made once and served to all three languages. Two seconds keep the wait for the natural end
    // of the episode short.
    const QString shortClip = makeClip(dir.path(), QStringLiteral("short.mp4"), {.seconds = 2});
    ASSERT_FALSE(shortClip.isEmpty());
    QStringList shots;
    for (const Language &lang : kLanguages) {
        SCOPED_TRACE(lang.code);
        // Declared before the harness and the controller, so it is destroyed after them and can
        // still answer while the player shuts down.
        TestHttpServer server;
        server.route(QStringLiteral("/series/u/p/1.mp4"), TestResponse::file(shortClip, "video/mp4"));
        server.route(QStringLiteral("/movie/u/p/2.mp4"), TestResponse::file(shortClip, "video/mp4"));
        UiHarness ui(playerHarnessIn(lang.code));
        auto controller = quietPlayer(ui);

        // Nothing playing: the card with its one Back, focused.
        ASSERT_TRUE(pushPlayerPage(ui));
        ui.settle();
        ASSERT_TRUE(waitUntil([&] { return focusedKey(ui) == u"player-prompt-action-0"; }))
            << focusedKey(ui).toStdString();
        EXPECT_EQ(shownText(ui, QStringLiteral("player-prompt-title")), QString::fromUtf8(lang.idleTitle));
        EXPECT_EQ(shownText(ui, QStringLiteral("player-prompt-action-0-label")), QString::fromUtf8(lang.back));
        shots << saveScreenshot(ui.window(), QStringLiteral("player_overlay_idle_%1").arg(lang.code));

        // A protected stream: refused, "Protected stream", only Back, focused.
        const OpenResult refused =
            runTask(controller->open(makePlayRequest(mediaAt(server.urlText(QStringLiteral("/movie/u/p/2.mp4")),
                                                             MediaKind::movie, QStringLiteral("Locked Film"), true))),
                    40s);
        // The route serves a playable clip, so the refusal comes from the drm flag and not from a
        // failed download.
        EXPECT_EQ(refused, OpenResult::refusedDrm);
        // The idle card also has its focus on player-prompt-action-0, so the focus check alone
        // could pass on the old card. Waiting for the overlay key first proves that the card has
        // changed.
        ASSERT_TRUE(waitUntil([&] { return screenOf(ui)->overlay().key == u"player-error"; }));
        ui.settle();
        ASSERT_TRUE(waitUntil([&] { return focusedKey(ui) == u"player-prompt-action-0"; }))
            << focusedKey(ui).toStdString();
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(plain(textOf(probe, "player-prompt-title")), QString::fromUtf8(lang.protectedTitle));
            EXPECT_EQ(plain(textOf(probe, "player-prompt-message")), QString::fromUtf8(lang.drmMessage));
            EXPECT_TRUE(probe.find(QStringLiteral("player-prompt-action-0")));
            // A second action here would mean that something besides Back is offered for a stream
            // that was refused.
            EXPECT_FALSE(probe.find(QStringLiteral("player-prompt-action-1")));
            const QStringList lints = probe.allLints();
            EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
        }
        shots << saveScreenshot(ui.window(), QStringLiteral("player_overlay_drm_%1").arg(lang.code));

        // An episode played to its end offers the next one with the countdown.
        PlaybackHooks hooks;
        // The next item is what the end of the episode has to offer.
        hooks.next = HookItem{QStringLiteral("S1 E2 · The Return"), QStringLiteral("42 min"), &noAction};
        runTask(controller->open(makePlayRequest(mediaAt(server.urlText(QStringLiteral("/series/u/p/1.mp4")),
                                                         MediaKind::episode, QStringLiteral("S1 E1")),
                                                 hooks)),
                40s);
        // The wait covers the whole playback: the two-second clip has to start, run to its end and
        // then raise the offer.
        ASSERT_TRUE(waitUntil([&] { return screenOf(ui)->autoplayOffered(); }, 40s))
            << controller->snapshot().toString().toStdString();
        ui.settle();
        ASSERT_TRUE(waitUntil([&] { return focusedKey(ui) == u"player-prompt-action-0"; }))
            << focusedKey(ui).toStdString();
        EXPECT_EQ(shownText(ui, QStringLiteral("player-prompt-title")), QString::fromUtf8(lang.nextTitle));
        EXPECT_EQ(shownText(ui, QStringLiteral("player-prompt-action-0-label")), QString::fromUtf8(lang.playNow));
        // toInt gives 0 for empty or non-numeric text, so this checks both that a number is shown
        // and that the countdown has not run out.
        EXPECT_TRUE(shownText(ui, QStringLiteral("player-countdown-seconds")).toInt() > 0);
        shots << saveScreenshot(ui.window(), QStringLiteral("player_overlay_next_%1").arg(lang.code));
        // Cancel by keys: Right to the second action, then Return.
        KeyScript keys(ui.window());
        // The row of actions is mirrored in Arabic, so the second action lies to the left of the
        // focused one there.
        keys.send(QStringLiteral("%1 Return").arg(QLatin1String(lang.code) == "ar" ? "Left" : "Right"));
        EXPECT_TRUE(waitUntil([&] { return !screenOf(ui)->autoplayOffered(); }));
    }
    saveContactSheet(shots, QStringLiteral("player_overlays_sheet"), 3);
}

TEST(PlayerPromptsTest, OptionsPanelSpeedChoiceQueuedKeysAndStreamInfoOnRealPlayback)
{
    TempDir dir;
    // Two audio tracks and one subtitle track give the wait below exact counts to look for, and 60
    // seconds leave time to walk through the panel before the clip ends.
    const QString clip =
        makeClip(dir.path(), QStringLiteral("tracks.mp4"), {.seconds = 60, .audioTracks = 2, .subtitleTracks = 1});
    ASSERT_FALSE(clip.isEmpty());
    QStringList shots;
    for (const Language &lang : kLanguages) {
        SCOPED_TRACE(lang.code);
        TestHttpServer server;
        server.route(QStringLiteral("/movie/u/p/9.mp4"), TestResponse::file(clip, "video/mp4"));
        UiHarness ui(playerHarnessIn(lang.code));
        auto controller = quietPlayer(ui);
        const PlayableMedia media = mediaAt(server.urlText(QStringLiteral("/movie/u/p/9.mp4")), MediaKind::movie,
                                            QStringLiteral("The Long Journey Home"));
        runTask(controller->open(makePlayRequest(media), PlayerPresentation::fullScreen), 40s);
        // Playing alone is not enough: the track lists are checked in the same condition, so the
        // panel is opened only when state and tracks are all in place.
        ASSERT_TRUE(waitUntil(
            [&] {
                return controller->snapshot().state == PlayerState::playing && controller->tracks().audio.size() == 2 &&
                       controller->tracks().subtitles.size() == 1;
            },
            40s))
            << controller->engine()->engineLog().join('\n').toStdString();
        ASSERT_TRUE(pushPlayerPage(ui));
        // Kept for the rest of the pass, which relies on the same page staying open until the
        // panel is closed at the end.
        PlayerPage *screen = screenOf(ui);
        // The edge checks below are in pixels and assume this width.
        ui.window()->resize(1280, 720);
        ui.settle();

        screen->openPanelNamed(QStringLiteral("options"));
        ASSERT_TRUE(waitUntil([&] { return focusedKey(ui) == u"player-option-audio"; }))
            << focusedKey(ui).toStdString();
        ui.settle();
        {
            UiProbe probe(ui.window());
            for (const char *row :
                 {"player-option-audio", "player-option-subtitles", "player-option-speed", "player-option-picture",
                  "player-option-sleep", "player-option-audioOutput", "player-option-info"})
                EXPECT_TRUE(probe.find(QString::fromLatin1(row))) << row;
            EXPECT_EQ(plain(textOf(probe, "player-options-title")), QString::fromUtf8(lang.options));
            // The panel stands at the end edge: right in English and French, left in Arabic.
            const QRectF panel = probe.find(QStringLiteral("player-options-main"))->rect;
            // Both limits allow 100 pixels from the edge: in a window 1280 wide the right-hand
            // limit is 1280 − 100 = 1180, and the left-hand one is 100.
            if (QLatin1String(lang.code) == "ar")
                EXPECT_LT(panel.left(), 100);
            else
                EXPECT_GT(panel.right(), 1180);
            const QStringList lints = probe.allLints();
            EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
        }
        shots << saveScreenshot(ui.window(), QStringLiteral("player_options_main_%1").arg(lang.code));

        // Down twice to the speed row; Return then Down before the page is built.
        KeyScript keys(ui.window());
        keys.send(QStringLiteral("Down"));
        ASSERT_EQ(focusedKey(ui), u"player-option-subtitles");
        ui.settle();
        keys.send(QStringLiteral("Down"));
        ASSERT_EQ(focusedKey(ui), u"player-option-speed");
        // Return opens the speed page and Down arrives before that page can take focus. The key
        // must be kept for the new page: if it were dropped the focus would stay on row 2, and if
        // the main page took it the focus would leave the speed row there.
        pressAtOnce(ui, {Qt::Key_Return, Qt::Key_Down});
        // The page opened on "Normal" (row 2) and the queued Down moved one row.
        ASSERT_TRUE(waitUntil([&] { return focusedKey(ui) == u"player-choice-speed-3"; }))
            << focusedKey(ui).toStdString();
        ui.settle();
        EXPECT_EQ(shownText(ui, QStringLiteral("player-options-page-title")), QString::fromUtf8(lang.speed));
        shots << saveScreenshot(ui.window(), QStringLiteral("player_options_speed_%1").arg(lang.code));
        // Row 3 is 1.25×. Choosing it also closes the speed page and puts the focus back on the
        // row it was opened from.
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] { return focusedKey(ui) == u"player-option-speed"; }))
            << focusedKey(ui).toStdString();
        // 1.25 is exact in binary floating point, so comparing with == is sound. The choice is
        // then followed through three places: the controller, the text of the row and the engine
        // itself.
        ASSERT_TRUE(waitUntil([&] { return controller->speed() == 1.25; }));
        EXPECT_TRUE(waitUntil([&] {
            return shownText(ui, QStringLiteral("player-option-speed-value")) == QString::fromUtf8(lang.speedValue);
        })) << shownText(ui, QStringLiteral("player-option-speed-value")).toStdString();
        EXPECT_TRUE(waitUntil([&] {
            // A missing property becomes an empty string and then 0, so the loop keeps asking
            // until the engine reports the new speed.
            return runTask(ui.container().read(mediaBackendProvider())->getEngineProperty(QStringLiteral("speed")))
                       .value_or(QString())
                       .toDouble() == 1.25;
        }));

        // Stream information: the codec, the size, 25 frames a second and AAC.
        screen->optionsPanel()->openPage(PlayerOptionsPage::info);
        // Polls for up to 15 seconds, because a value may appear only some time after the page
        // opens. Rows are counted from 0.
        const auto infoShows = [&](int row, const QString &text) {
            return waitUntil(
                [&] { return shownText(ui, QStringLiteral("player-stream-info-%1-value").arg(row)) == text; }, 15s);
        };
        EXPECT_TRUE(infoShows(0, QString::fromUtf8(lang.codec)))
            << shownText(ui, QStringLiteral("player-stream-info-0-value")).toStdString();
        EXPECT_TRUE(infoShows(2, QStringLiteral("320 × 240")))
            << shownText(ui, QStringLiteral("player-stream-info-2-value")).toStdString();
        EXPECT_TRUE(infoShows(3, QString::fromUtf8(lang.fps)))
            << shownText(ui, QStringLiteral("player-stream-info-3-value")).toStdString();
        EXPECT_TRUE(infoShows(4, QStringLiteral("AAC")));
        ui.settle();
        shots << saveScreenshot(ui.window(), QStringLiteral("player_options_info_%1").arg(lang.code));

        // Back returns to the main page on the info row, Back again closes the panel.
        keys.send(QStringLiteral("Escape"));
        // The info page was opened by a direct call and not from its row, yet Back must still land
        // on that row.
        ASSERT_TRUE(waitUntil([&] { return focusedKey(ui) == u"player-option-info"; })) << focusedKey(ui).toStdString();
        keys.send(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] { return screen->openPanelName() == u"none"; }));
    }
    saveContactSheet(shots, QStringLiteral("player_options_sheet"), 3);
}

TEST(PlayerPromptsTest, ResumePromptFromSavedHistoryResumesTheRealPlaybackAtItsPosition)
{
    struct Words {
        const char *code, *title, *resume, *startOver;
    };
    // The resume label carries the saved position: 35 seconds are shown as 0:35 in all three
    // languages.
    const Words kWords[] = {
        {"en", "Resume watching?", "Resume from 0:35", "Start over"},
        {"fr", "Reprendre la lecture ?", "Reprendre à 0:35", "Depuis le début"},
        {"ar", "متابعة المشاهدة؟", "متابعة من 0:35", "من البداية"},
    };
    TempDir dir;
    const QString clip = makeClip(dir.path(), QStringLiteral("film.mp4"), {.seconds = 60});
    ASSERT_FALSE(clip.isEmpty());
    QStringList shots;
    for (const Words &lang : kWords) {
        SCOPED_TRACE(lang.code);
        TestHttpServer server;
        server.route(QStringLiteral("/movie/u/p/7.mp4"), TestResponse::file(clip, "video/mp4"));
        UiHarness ui(playerHarnessIn(lang.code));
        auto controller = quietPlayer(ui);
        const PlayableMedia media = mediaAt(server.urlText(QStringLiteral("/movie/u/p/7.mp4")), MediaKind::movie,
                                            QStringLiteral("Night Train"));
        // 35 s of a 60 s film watched, saved in the real catalog file.
        runTask(ui.container()
                    .read(catalogDatabaseProvider())
                    ->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream')")));
        // The 60 seconds are the length and the 35 the position. The same media object is opened
        // below, so the saved entry and the opened item share one key.
        ASSERT_TRUE(
            runTask(ui.container().read(historyRecorderProvider())->recordProgress(media, Micros(60s), Micros(35s))));

        ASSERT_TRUE(pushPlayerPage(ui));
        ui.window()->resize(1280, 720);
        runTask(controller->open(makePlayRequest(media)), 40s);
        // Read straight after open without a wait: the prompt must already be set when the open
        // task finishes.
        ASSERT_TRUE(controller->resumePrompt().has_value()) << controller->snapshot().toString().toStdString();
        ui.settle();
        ASSERT_TRUE(waitUntil([&] { return focusedKey(ui) == u"player-prompt-action-0"; }))
            << focusedKey(ui).toStdString();
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(plain(textOf(probe, "player-prompt-title")), QString::fromUtf8(lang.title));
            EXPECT_EQ(plain(textOf(probe, "player-prompt-action-0-label")), QString::fromUtf8(lang.resume));
            EXPECT_EQ(plain(textOf(probe, "player-prompt-action-1-label")), QString::fromUtf8(lang.startOver));
            const QStringList lints = probe.allLints();
            EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
        }
        shots << saveScreenshot(ui.window(), QStringLiteral("player_overlay_resume_%1").arg(lang.code));

        // Return on the focused "Resume from": the clip plays from 35 s.
        KeyScript keys(ui.window());
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::playing; }, 40s))
            << controller->engine()->engineLog().join('\n').toStdString();
        // Once playback runs the question has been answered, so the controller must no longer hold
        // it.
        EXPECT_FALSE(controller->resumePrompt().has_value());
        // One second of slack allows a start slightly before 35 s. A film played from the
        // beginning at normal speed would need 34 seconds to get here, more than the 15 allowed,
        // so starting over cannot pass.
        EXPECT_TRUE(waitUntil([&] { return controller->snapshot().position >= Micros(34s); }, 15s))
            << controller->snapshot().toString().toStdString();
        // The overlay follows the controller with a delay, so its disappearance is waited for and
        // not read at once.
        EXPECT_TRUE(waitUntil([&] { return screenOf(ui)->overlayKind() == PlayerOverlayKind::Kind::None; }))
            << int(screenOf(ui)->overlayKind());
    }
    // Reached only when no assertion above has left the test early; it then holds one picture per
    // language.
    saveContactSheet(shots, QStringLiteral("player_resume_sheet"), 3);
}

} // namespace
