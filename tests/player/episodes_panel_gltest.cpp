// Episode playback in the player page of the real application root: a
// series of clips made with ffmpeg, served over loopback, started full
// screen through the episode launcher. The caption under the title, the
// previous, next and episodes buttons, the episodes panel by keys and by
// mouse (seasons, the remembered rows, watched marks and progress bars, a
// choice playing in place), the panel of a single season, a narrow window,
// the next-episode prompt with autoplay off and the notice of a failed
// start. In English, French and Arabic.

#include "data/database_providers.h"
#include "data/read_providers.h"
#include "data/repo_unavailable.h"
#include "frame/support/qt_printers.h"
#include "player/support/player_page.h"
#include "player/support/test_media.h"
#include "ui/focus/list_position_memory.h"
#include "ui/kit/dialog_service.h"
#include "ui/library/episode_hooks.h"
#include "ui/library/episode_launcher.h"
#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// One language's expected texts, in UTF-8. `third` and `fourth` are the titles given to S2 E3 and
// S2 E4; `rtl` selects the mirrored form of the geometry checks.
struct SeriesWords {
    const char *code;
    bool rtl;
    const char *series, *third, *fourth;
    const char *specials, *season1, *season2, *episodes, *nextEpisode, *startFailed;
};

const SeriesWords kWords[] = {
    {"en", false, "Harbour", "The Lighthouse", "Low Tide", "Specials", "Season 1", "Season 2", "Episodes",
     "Next episode", "Could not start playback"},
    {"fr", false, "Harbour", "Le Phare", "Marée basse", "Épisodes spéciaux", "Saison 1", "Saison 2", "Épisodes",
     "Épisode suivant", "Impossible de lancer la lecture"},
    {"ar", true, "الميناء", "المنارة", "الجزر", "حلقات خاصة", "الموسم 1", "الموسم 2", "الحلقات", "الحلقة التالية",
     "تعذر بدء التشغيل"},
};

// The episodes, the history rows and both launchers must name the same series, or the recorded
// progress would not belong to the episodes shown.
const QString kSeriesKey = QStringLiteral("x:900");

// The id appears in both the key and the address: id 23 gives `x:23` and a path ending in
// `23.mp4`, which `serveEpisodes` must route. The 100 s length is nominal and independent of the
// clip behind the address.
Episode seriesEpisode(const TestHttpServer &server, qint64 id, qint64 season, qint64 number, const QString &title)
{
    return Episode({.id = id,
                    .playlistId = 1,
                    .seriesKey = parseItemKey(kSeriesKey),
                    .key = parseItemKey(QStringLiteral("x:%1").arg(id)),
                    .season = season,
                    .episode = number,
                    .title = title,
                    .url = server.urlText(QStringLiteral("/series/u/p/%1.mp4").arg(id)),
                    .durationSec = 100});
}

// The clip as the stream of each episode id, at the provider's series paths.
void serveEpisodes(TestHttpServer &server, const QString &clip, std::initializer_list<int> ids)
{
    for (int id : ids)
        server.route(QStringLiteral("/series/u/p/%1.mp4").arg(id), TestResponse::file(clip, "video/mp4"));
}

QString focusedKeyOf(UiHarness &ui)
{
    // The focused item may be an unnamed inner part of a control, so the search climbs to the
    // nearest ancestor with a name. Without focus, or without a named ancestor, the result is
    // empty.
    for (QQuickItem *item = ui.window()->activeFocusItem(); item; item = item->parentItem())
        if (!item->objectName().isEmpty())
            return item->objectName();
    return {};
}

QPoint centreOf(UiHarness &ui, const QString &key)
{
    const ProbedItem *item = UiProbe(ui.window()).find(key);
    // An item that is not found gives the point (0, 0), and a click there would land in the
    // window's corner; wait until the item is shown before asking for its centre.
    return item ? item->rect.center().toPoint() : QPoint();
}

QString plainText(QString text)
{
    // Takes out the invisible direction marks and isolates that keep mixed text in order, so the
    // expected strings can be written plainly and are the same for each language.
    text.remove(QRegularExpression(QStringLiteral("[\u2066\u2067\u2068\u2069\u200e\u200f\u061c]")));
    return plainSpaces(text);
}

const AppLocalizations &languageOf(const SeriesWords &lang)
{
    const QLatin1String code(lang.code);
    // A code other than "ar" or "fr" falls back to English, so a new row in the table needs its
    // case here.
    return appLocalizationsFor(code == "ar" ? AppLanguage::ar : code == "fr" ? AppLanguage::fr : AppLanguage::en);
}

EpisodesPanelModel *panelOf(PlayerPage *screen)
{
    // Null without a page or when the model is of another type, which is why callers assert on it
    // before reading the season.
    return screen ? qobject_cast<EpisodesPanelModel *>(screen->episodesPanelModel()) : nullptr;
}

// One long session for each language, in which later steps rely on what earlier ones left behind:
// the playing episode, the remembered rows, the paused state and the saved progress. Keep the
// order when adding steps.
TEST(EpisodesPanelTest, CaptionPanelAndNextEpisodeInTheThreeLanguages)
{
    TempDir dir;
    // S2 E1 plays to its end in 3 s; the others outlast the steps that pause them.
    const QString clip = makeClip(dir.path(), QStringLiteral("episode.mp4"), {.seconds = 3});
    // The two clips are made once and shared by the three languages, whose servers all read them
    // from this directory.
    const QString longClip = makeClip(dir.path(), QStringLiteral("long.mp4"), {.seconds = 60});
    ASSERT_FALSE(clip.isEmpty() || longClip.isEmpty());
    QStringList shots;
    for (const SeriesWords &lang : kWords) {
        SCOPED_TRACE(lang.code);
        // Declared before the harness, so it is destroyed after it and still answers while the
        // player shuts down.
        TestHttpServer server;
        serveEpisodes(server, longClip, {1, 11, 12, 13, 22, 23, 24});
        serveEpisodes(server, clip, {21});
        // The lists remember their rows for the whole run, by key: after the
        // first language, season 2's list was last left on S2 E3's row too.
        if (&lang != &kWords[0])
            ListPositionMemory::instance().remember(QStringLiteral("series-panel-episodes-2"), 2);
        // Language and autoplay must be in the options before the harness is built from them. With
        // autoplay off, the end of an episode waits for a choice instead of moving on by itself.
        UiHarnessOptions options = playerHarnessIn(lang.code);
        options.settings[QStringLiteral("autoplayNext")] = QStringLiteral("false");
        UiHarness ui(options);
        auto controller = quietPlayer(ui);

        const QString series = QString::fromUtf8(lang.series);
        // Specials 1, season 1 with 3 and season 2 with 4 episodes, given out of order.
        const QList<Episode> episodes{
            seriesEpisode(server, 24, 2, 4, QString::fromUtf8(lang.fourth)),
            seriesEpisode(server, 23, 2, 3, QString::fromUtf8(lang.third)),
            seriesEpisode(server, 21, 2, 1, QStringLiteral("Arrival")),
            seriesEpisode(server, 22, 2, 2, QStringLiteral("Fog")),
            seriesEpisode(server, 11, 1, 1, QStringLiteral("Pilot")),
            seriesEpisode(server, 12, 1, 2, {}),
            seriesEpisode(server, 13, 1, 3, QStringLiteral("Nets")),
            seriesEpisode(server, 1, 0, 1, QStringLiteral("Behind the scenes")),
        };
        // S2 E1 watched to 95 %, S2 E2 to 40 %, in the real catalog file.
        runTask(ui.container()
                    .read(catalogDatabaseProvider())
                    ->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream')")));
        // The history rows name playlist 1, so its row is inserted above before anything is
        // recorded.
        auto history = ui.container().read(historyRepositoryProvider());
        // 95 s of 100 s is far enough to count as watched, which the panel shows with a mark and a
        // full bar.
        runTask(history->record(Micros(100s), std::nullopt, QStringLiteral("x:21"), QStringLiteral("S2 E1"), 1,
                                Micros(95s), kSeriesKey, MediaKind::episode));
        // 40 s of 100 s stays in progress. The same record also supplies the resume position at
        // the end of the test.
        runTask(history->record(Micros(100s), std::nullopt, QStringLiteral("x:22"), QStringLiteral("S2 E2"), 1,
                                Micros(40s), kSeriesKey, MediaKind::episode));

        // The launcher gets the episodes unsorted; the steps below expect them in season and
        // episode order. The language callback holds a reference to the loop's entry, so the
        // launcher must not outlive this round.
        const auto launcher = EpisodeLauncher::create(
            {.episodes = episodes,
             .playlistId = 1,
             .series = Series({.playlistId = 1, .key = parseItemKey(kSeriesKey), .name = series}),
             .seriesKey = parseItemKey(kSeriesKey)},
            episodeLauncherServices(ui.container(), controller,
                                    [&lang]() -> const AppLocalizations & { return languageOf(lang); }));
        // Index 1 of the unsorted list above, not the second episode of a season.
        const Episode s2e3 = episodes[1];
        runTask(launcher->play(s2e3, 0s, PlayerPresentation::fullScreen), 40s);
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::playing; }, 40s))
            << controller->engine()->engineLog().join('\n').toStdString();
        ASSERT_TRUE(waitUntil([&] { return ui.router().location() == u"/player" && screenOf(ui) != nullptr; }));
        // Kept to compare later: an episode chosen in the panel or from the prompt must play in
        // this same page and not open another.
        const quint64 playerPage = ui.router().topPageId();
        PlayerPage *screen = screenOf(ui);
        // The edge checks below count on this width.
        ui.window()->resize(1280, 720);
        // The caption is grabbed over the picture: a frame is drawn first.
        const MpvVideoOutput *output = ui.container().read(mediaBackendProvider())->videoOutput();
        ASSERT_TRUE(output);
        const int drawn = output->framesRendered();
        // Waits for at least two frames beyond the count just read: from 10 it goes on at 12. A
        // frame already under way when the count was taken is not enough.
        ASSERT_TRUE(waitUntil([&] { return output->framesRendered() > drawn + 1; }));
        // A paused player keeps the picture still for the grab and cannot reach the end of the
        // clip during the slow steps that follow.
        runTask(controller->pause(), 10s);
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::paused; }));
        // Shows the controls again and names the button that takes the focus, which gives the Tab
        // walk below a known start.
        screen->revealControls(QStringLiteral("player-play"));
        ASSERT_TRUE(waitUntil([&] { return !textOf(UiProbe(ui.window()), "episode-caption-label").isEmpty(); }));
        ui.settle();

        // The title, the caption and the three buttons.
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(plainText(textOf(probe, "player-title")), series + QStringLiteral(" · S2 E3"));
            EXPECT_EQ(plainText(textOf(probe, "episode-caption-label")), QStringLiteral("S2 E3"));
            EXPECT_EQ(plainText(textOf(probe, "episode-caption-title")),
                      QStringLiteral("  ·  ") + QString::fromUtf8(lang.third));
            auto *caption = qobject_cast<EpisodeCaptionModel *>(screen->controlsInfoModel());
            ASSERT_TRUE(caption);
            // The label sits in a left-to-right isolate and the title in one that takes its
            // direction from its first strong letter. An Arabic title therefore cannot reorder "S2
            // E3".
            EXPECT_EQ(caption->plainText(), QStringLiteral("\u2066S2 E3\u2069  ·  \u2068") +
                                                QString::fromUtf8(lang.third) + QStringLiteral("\u2069"));
            for (const char *key : {"player-previous", "player-next", "player-episodes"})
                EXPECT_TRUE(shown(probe, key)) << key;
            // The button for the last channel belongs to live channels and must stay away from an
            // episode.
            EXPECT_FALSE(shown(probe, "player-last-channel"));
            // Episodes comes after Options in the reading direction.
            const QRectF options = must(probe, "player-options").rect;
            const QRectF button = must(probe, "player-episodes").rect;
            if (lang.rtl)
                EXPECT_LT(button.right(), options.left());
            else
                EXPECT_GT(button.left(), options.right());
            const QRectF label = must(probe, "episode-caption-label").rect;
            const QRectF title = must(probe, "player-title").rect;
            // Caption and title share the start edge to within a pixel: the left one in English
            // and French, the right one in Arabic.
            EXPECT_NEAR(lang.rtl ? label.right() : label.left(), lang.rtl ? title.right() : title.left(), 1);
            const QStringList lints = probe.allLints();
            EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
            shots << saveScreenshot(ui.window(), QStringLiteral("episode_caption_%1").arg(lang.code));
        }

        // By keys: Tab to "Episodes", Return opens the panel on S2 E3.
        KeyScript keys(ui.window());
        // At most 14 steps, so a button that cannot be reached ends in the assertion below and not
        // in an endless loop. Restarting the hide timer after each Tab keeps the controls from
        // vanishing on the way.
        for (int i = 0; i < 14 && focusedKeyOf(ui) != u"player-episodes"; ++i) {
            keys.send(QStringLiteral("Tab"));
            screen->restartHideTimer();
        }
        ASSERT_EQ(focusedKeyOf(ui), QStringLiteral("player-episodes"));
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] { return focusedKeyOf(ui) == u"series-panel-episode-x:23"; }))
            << focusedKeyOf(ui).toStdString();
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(screen->openPanelName(), QStringLiteral("episodes"));
            EXPECT_EQ(textOf(probe, "series-panel-title"), QString::fromUtf8(lang.episodes));
            EXPECT_EQ(plainText(textOf(probe, "series-panel-series")), series);
            // Season 0 carries the word for specials instead of a number.
            EXPECT_EQ(textOf(probe, "series-panel-season-0-label"), QString::fromUtf8(lang.specials));
            EXPECT_EQ(plainText(textOf(probe, "series-panel-season-1-label")), QString::fromUtf8(lang.season1));
            EXPECT_EQ(plainText(textOf(probe, "series-panel-season-2-label")), QString::fromUtf8(lang.season2));
            ASSERT_TRUE(panelOf(screen));
            // The panel opens on the season of the playing episode, not on the first one in the
            // strip.
            EXPECT_EQ(panelOf(screen)->selectedSeason(), 2);
            EXPECT_TRUE(shown(probe, "series-panel-episodes-2"));
            EXPECT_TRUE(shown(probe, "series-panel-episode-x:23-playing")) << "the equalizer marks S2 E3";
            EXPECT_FALSE(shown(probe, "series-panel-episode-x:24-playing"));
            // Marks: 95 % watched with a full mint bar, 40 % with a gradient bar from the start edge.
            EXPECT_TRUE(shown(probe, "series-panel-episode-x:21-watched"));
            EXPECT_FALSE(shown(probe, "series-panel-episode-x:22-watched"));
            const QRectF thumb = must(probe, "series-panel-episode-x:21-thumb").rect;
            const QRectF full = must(probe, "series-panel-episode-x:21-bar-fill").rect;
            // Once an episode counts as watched, its bar spans the whole thumbnail and not 95 % of
            // it.
            EXPECT_NEAR(full.width(), thumb.width(), 1);
            const QRectF part = must(probe, "series-panel-episode-x:22-bar-gradient").rect;
            const QRectF partThumb = must(probe, "series-panel-episode-x:22-thumb").rect;
            // 40 s of 100 s is 0.4 of the width: a thumbnail 100 wide would have a bar of 40.
            EXPECT_NEAR(part.width(), partThumb.width() * 0.4, 1);
            if (lang.rtl)
                EXPECT_NEAR(part.right(), partThumb.right(), 1);
            else
                EXPECT_NEAR(part.left(), partThumb.left(), 1);
            EXPECT_FALSE(shown(probe, "series-panel-episode-x:23-bar")) << "no progress of the playing one yet";
            EXPECT_EQ(plainText(textOf(probe, "series-panel-episode-x:23-label")), QStringLiteral("S2 E3"));
            EXPECT_EQ(textOf(probe, "series-panel-episode-x:23-title"), QString::fromUtf8(lang.third));
            // The nominal 100 s are about 1.7 minutes and show rounded as 2. The real clip is 60 s
            // long, so the text comes from the episode's data and not from the stream.
            EXPECT_EQ(plainSpaces(textOf(probe, "series-panel-episode-x:23-duration")),
                      lang.rtl ? QStringLiteral("2 د") : QStringLiteral("2 min"));
            // The panel stands at the end edge; the thumbnail at the row's start.
            const QRectF panel = must(probe, "player-panel").rect;
            const QRectF row = must(probe, "series-panel-episode-x:23").rect;
            const QRectF rowThumb = must(probe, "series-panel-episode-x:23-thumb").rect;
            // At a window width of 1280 the panel covers 880 to 1280, or 0 to 400 when mirrored.
            EXPECT_NEAR(panel.width(), 400, 1);
            EXPECT_EQ(must(probe, "series-panel-seasons").mirrored, lang.rtl);
            if (lang.rtl) {
                EXPECT_NEAR(panel.left(), 0, 1);
                EXPECT_GT(rowThumb.left(), row.center().x());
            } else {
                EXPECT_NEAR(panel.right(), 1280, 1);
                EXPECT_LT(rowThumb.right(), row.center().x());
            }
            const QStringList lints = probe.allLints();
            EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
            shots << saveScreenshot(ui.window(), QStringLiteral("episodes_panel_%1").arg(lang.code));
        }

        // Down Return plays S2 E4 in place: the same page, the panel closed, the focus on its button.
        keys.send(QStringLiteral("Down"));
        ASSERT_EQ(focusedKeyOf(ui), QStringLiteral("series-panel-episode-x:24"));
        keys.send(QStringLiteral("Return"));
        // Both conditions are needed: the state alone could still belong to S2 E3, and the key
        // alone would pass before the new stream plays.
        ASSERT_TRUE(waitUntil(
            [&] {
                const PlayRequestPtr r = controller->currentRequest();
                return r && r->media->itemKey.toString() == u"x:24" &&
                       controller->snapshot().state == PlayerState::playing;
            },
            40s));
        EXPECT_TRUE(waitUntil([&] { return focusedKeyOf(ui) == u"player-episodes"; }))
            << focusedKeyOf(ui).toStdString();
        EXPECT_EQ(screen->openPanelName(), QStringLiteral("none"));
        // Page id, location and page object are all unchanged, so the episode was swapped inside
        // the page that was already open.
        EXPECT_EQ(ui.router().topPageId(), playerPage);
        EXPECT_EQ(ui.router().location(), QStringLiteral("/player"));
        EXPECT_EQ(screenOf(ui), screen);
        // Paused again for the steps that follow; a check further down relies on this state to
        // show that nothing was reopened.
        runTask(controller->pause(), 10s);
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::paused; }));

        // Opened again on the remembered row of season 2 (S2 E4, now the playing one).
        screen->revealControls(QStringLiteral("player-episodes"));
        ui.settle();
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] { return focusedKeyOf(ui) == u"series-panel-episode-x:24"; }))
            << focusedKeyOf(ui).toStdString();
        // Up to S2 E2 and back to the playing row; then by mouse: Season 1, its first row.
        keys.send(QStringLiteral("Up Up"));
        // Two steps up from S2 E4 lead over S2 E3 to S2 E2. Leaving the list from this row makes
        // it the remembered one, which the return to season 2 depends on.
        ASSERT_EQ(focusedKeyOf(ui), QStringLiteral("series-panel-episode-x:22"));
        // The click position is read from the layout, so scrolling and animation must have
        // finished first.
        ui.settle();
        QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                          centreOf(ui, QStringLiteral("series-panel-season-1")));
        ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(ui.window()), "series-panel-episodes-1"); }));
        ASSERT_TRUE(panelOf(screen));
        EXPECT_EQ(panelOf(screen)->selectedSeason(), 1);
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_FALSE(shown(probe, "series-panel-episodes-2"));
            // The first row of season 1 is in view, so the list of a season not visited yet starts
            // at the top.
            EXPECT_TRUE(shown(probe, "series-panel-episode-x:11"));
            // S1 E2 was created with an empty title, so its row must leave the title out instead
            // of showing a blank line.
            EXPECT_FALSE(shown(probe, "series-panel-episode-x:12-title")) << "no title: only the label";
        }
        // Back to season 2 by mouse: its list returns to the remembered row, S2 E2.
        QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                          centreOf(ui, QStringLiteral("series-panel-season-2")));
        ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(ui.window()), "series-panel-episodes-2"); }));
        // The click left the focus on the season strip, and Down enters the list from there.
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(focusedKeyOf(ui), QStringLiteral("series-panel-episode-x:22")) << "the list takes its row back";

        // Choosing the playing episode only closes the panel; nothing reopens.
        keys.send(QStringLiteral("Down Down"));
        ASSERT_EQ(focusedKeyOf(ui), QStringLiteral("series-panel-episode-x:24"));
        // Held to compare after Return: choosing the row that already plays must leave the current
        // item as it is.
        const PlayRequestPtr playing = controller->currentRequest();
        keys.send(QStringLiteral("Return"));
        EXPECT_TRUE(waitUntil([&] { return screen->openPanelName() == u"none"; }));
        ui.settle();
        EXPECT_EQ(controller->currentRequest()->media->itemKey, playing->media->itemKey);
        EXPECT_EQ(controller->snapshot().state, PlayerState::paused) << "the stream was not opened again";

        // Escape closes the panel.
        screen->openPanelNamed(QStringLiteral("episodes"));
        // Any episode row will do here, because this step is about closing the panel and not about
        // which row it opens on.
        ASSERT_TRUE(waitUntil([&] { return focusedKeyOf(ui).startsWith(u"series-panel-episode-"); }));
        keys.send(QStringLiteral("Escape"));
        EXPECT_TRUE(waitUntil([&] { return screen->openPanelName() == u"none"; }));

        // A narrow window: the panel takes the whole width.
        ui.window()->resize(599, 720);
        ui.settle();
        screen->openPanelNamed(QStringLiteral("episodes"));
        ASSERT_TRUE(waitUntil([&] { return focusedKeyOf(ui).startsWith(u"series-panel-episode-"); }))
            << focusedKeyOf(ui).toStdString() << " " << screen->openPanelName().toStdString() << " "
            << controller->snapshot().toString().toStdString();
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_NEAR(must(probe, "player-panel").rect.width(), 599, 1);
            const QStringList lints = probe.allLints();
            EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
            shots << saveScreenshot(ui.window(), QStringLiteral("episodes_panel_narrow_%1").arg(lang.code));
        }
        // The panel is closed before the window grows again, so the prompt later finds no panel
        // holding the focus.
        keys.send(QStringLiteral("Escape"));
        ui.window()->resize(1280, 720);

        // With autoplay off the end offers the next episode; Return plays it, the presentation kept.
        runTask(launcher->play(episodes[2], 0s), 40s); // S2 E1
        // S2 E1 has the 3 s clip, so its end comes soon; the generous limit covers loading. The
        // call above names no presentation, so playback must stay in the full-screen page.
        ASSERT_TRUE(waitUntil([&] { return screen->autoplayOffered(); }, 40s))
            << controller->snapshot().toString().toStdString();
        ui.settle();
        // The action must hold the focus by itself, since the Return below is sent without moving
        // there first.
        ASSERT_TRUE(waitUntil([&] { return focusedKeyOf(ui) == u"player-prompt-action-0"; }))
            << focusedKeyOf(ui).toStdString();
        // The value -1 stands for no countdown; with autoplay off the prompt waits until the user
        // acts.
        EXPECT_EQ(screen->autoplayRemaining(), -1) << "no countdown with autoplay off";
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(plainText(textOf(probe, "player-prompt-title")), QString::fromUtf8(lang.nextEpisode));
            const QString all = plainText(dump(probe));
            // After S2 E1 comes S2 E2, although S2 E3 and S2 E4 stood before both in the list
            // given to the launcher.
            EXPECT_TRUE(all.contains(QStringLiteral("S2 E2 · Fog"))) << "the next label";
            EXPECT_TRUE(all.contains(series)) << "the series title";
            const QStringList lints = probe.allLints();
            EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
            shots << saveScreenshot(ui.window(), QStringLiteral("episode_next_prompt_%1").arg(lang.code));
        }
        keys.send(QStringLiteral("Return"));
        // Waits for the request alone, since the checks below read its page and resume position
        // and do not need a running picture.
        ASSERT_TRUE(waitUntil(
            [&] {
                const PlayRequestPtr r = controller->currentRequest();
                return r && r->media->itemKey.toString() == u"x:22";
            },
            40s));
        EXPECT_EQ(ui.router().topPageId(), playerPage) << "the presentation is kept";
        // S2 E2 was saved at 40 s of 100: it opens there.
        EXPECT_EQ(controller->currentRequest()->media->resumePosition, Micros(40s));
        // Stops playback while the harness and the server still exist; the next language starts
        // with new ones.
        runTask(controller->stop(), 10s);
    }
    // Four pictures for each language, 3 × 4 = 12 in all. A failed ASSERT returns from the test
    // early, and then no sheet is written.
    saveContactSheet(shots, QStringLiteral("episodes_panel_sheet"), 4);
}

// Covers the smallest panel, a series of one season, and after it a start that fails while another
// episode is loaded.
TEST(EpisodesPanelTest, ASingleSeasonHasNoStripAndOpensOnThePlayingEpisode)
{
    TempDir dir;
    const QString clip = makeClip(dir.path(), QStringLiteral("episode.mp4"), {.seconds = 60});
    ASSERT_FALSE(clip.isEmpty());
    QStringList shots;
    for (const SeriesWords &lang : kWords) {
        SCOPED_TRACE(lang.code);
        // No playlist row is inserted in this test, unlike the one above; the failed start at the
        // end depends on that.
        TestHttpServer server;
        serveEpisodes(server, clip, {31, 32, 33});
        UiHarness ui(playerHarnessIn(lang.code));
        auto controller = quietPlayer(ui);
        ui.window()->resize(1280, 720);
        KeyScript keys(ui.window());
        // Only season 3, whose list no other test focuses.
        const QList<Episode> episodes{seriesEpisode(server, 31, 3, 1, QStringLiteral("One")),
                                      seriesEpisode(server, 32, 3, 2, QString::fromUtf8(lang.third)),
                                      seriesEpisode(server, 33, 3, 3, QStringLiteral("Three"))};
        // No series is given here, so the fallback title has to supply the name.
        const auto launcher = EpisodeLauncher::create(
            {.episodes = episodes,
             .playlistId = 1,
             .seriesKey = parseItemKey(kSeriesKey),
             .fallbackTitle = QString::fromUtf8(lang.series)},
            episodeLauncherServices(ui.container(), controller,
                                    [&lang]() -> const AppLocalizations & { return languageOf(lang); }));
        // The middle one of three episodes, so that focus on its row proves that the panel looked
        // for the playing episode and did not just take the first or last row.
        runTask(launcher->play(episodes[1], 0s, PlayerPresentation::fullScreen), 40s);
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::playing; }, 40s))
            << controller->engine()->engineLog().join('\n').toStdString();
        ASSERT_TRUE(waitUntil([&] { return screenOf(ui) != nullptr; }));
        // Holds the episode in place, so that it is still the current one when the failed start is
        // checked.
        runTask(controller->pause(), 10s);
        PlayerPage *screen = screenOf(ui);
        screen->openPanelNamed(QStringLiteral("episodes"));
        ASSERT_TRUE(waitUntil([&] { return focusedKeyOf(ui) == u"series-panel-episode-x:32"; }))
            << focusedKeyOf(ui).toStdString();
        ui.settle();
        UiProbe probe(ui.window());
        // With one season there is nothing to choose between, so the strip is left out and the
        // list stands alone.
        EXPECT_FALSE(shown(probe, "series-panel-seasons"));
        EXPECT_TRUE(shown(probe, "series-panel-episodes-3"));
        const QStringList lints = probe.allLints();
        EXPECT_TRUE(lints.isEmpty()) << lints.join('\n').toStdString();
        shots << saveScreenshot(ui.window(), QStringLiteral("episodes_panel_one_season_%1").arg(lang.code));

        // A row without address, of a playlist that is gone: the start fails, the
        // panel is closed, the snackbar says so in the page's language.
        Episode::Data lost = episodes[0].data();
        // The copy keeps its key but loses its address, so an address would have to come from the
        // playlist's login.
        lost.url.reset();
        lost.extId = QStringLiteral("31");
        // Closes the panel before the direct call to the launcher, so the notice is checked
        // without the panel open.
        keys.send(QStringLiteral("Escape"));
        // The failure reaches the caller as an exception and the user as a notice; the checks
        // below need both to happen.
        EXPECT_THROW(runTask(launcher->playFromPanel(Episode(lost), 0s)), RepoUnavailable);
        SnackbarService *snackbar = servicesOf(ui)->snackbar();
        EXPECT_EQ(snackbar->message(), QString::fromUtf8(lang.startFailed));
        // The failure comes before the controller is given a new request, so S3 E2 remains the
        // current one.
        EXPECT_EQ(controller->currentRequest()->media->itemKey.toString(), QStringLiteral("x:32"))
            << "playback goes on";
        runTask(controller->stop(), 10s);
    }
    saveContactSheet(shots, QStringLiteral("episodes_panel_one_season_sheet"), 3);
}

} // namespace
