// The player host in the real application root: one video view, moved
// between a screen's preview slot and the full-screen layer.

#include "player/media_backend.h"
#include "player/player_controller.h"
#include "player/player_engine.h"
#include "player/player_providers.h"
#include "player/support/test_media.h"
#include "start/app_providers.h"
#include "ui/player/player_host.h"
#include "ui/player/player_screen.h"
#include "ui/player/subtitle_view.h"
#include "ui/player/video_slot_reporter.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "ui/support/window_checks.h"

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

QImage frameOf(UiHarness &ui)
{
    ui.settle();

    return ui.window()->grabWindow();
}

struct Clip {
    TempDir dir;
    QString path = makeClip(dir.path(), QStringLiteral("clip.mp4"), {.seconds = 60});
};

TEST(PlayerHostTest, OneViewMovesBetweenTheSlotAndFullScreenInTheThreeLanguages)
{
    static const Clip clip;
    ASSERT_FALSE(clip.path.isEmpty());
    struct Case {
        const char *language;
        bool mirrored;
        const char *title;
    };
    const Case cases[] = {{"en", false, "Retry"}, {"fr", false, "Réessayer"}, {"ar", true, "إعادة المحاولة"}};
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        TestHttpServer server;
        server.route(QStringLiteral("/movie/u/p/7.mp4"), TestResponse::file(clip.path, "video/mp4"));
        UiHarness ui({.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(c.language)}}});
        QPointer<QQuickItem> page = mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/player/SlotPage.qml"));
        ASSERT_TRUE(page);

        auto registry = ui.container().read(videoSlotRegistryProvider());
        auto engine = ui.container().read(playerEngineProvider());
        auto backend = ui.container().read(mediaBackendProvider());
        backend->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}}); // no sound card here
        int opens = 0;
        QObject::connect(engine.get(), &PlayerEngine::snapshotChanged,
                         [&, last = PlayerState::idle](const auto &s) mutable {
                             if (s.state == PlayerState::opening && last != PlayerState::opening)
                                 ++opens;
                             last = s.state;
                         });
        const QString url = server.urlText(QStringLiteral("/movie/u/p/7.mp4"));
        const QString title = QStringLiteral("7");
        runTask(engine->open(PlayableMedia({.url = url,
                                            .kind = MediaKind::movie,
                                            .itemKey = ItemKey::fromValidText(QStringLiteral("u:7")),
                                            .title = title})),
                std::chrono::seconds(40));
        ASSERT_TRUE(waitUntil(
            [&] {
                return engine->snapshot().state == PlayerState::playing &&
                       engine->snapshot().position > std::chrono::seconds(1);
            },
            std::chrono::seconds(40)))
            << engine->engineLog().join('\n').toStdString();

        UiProbe probe(ui.window());
        auto *host = qobject_cast<PlayerHost *>(probe.item(QStringLiteral("app-player-host")));
        ASSERT_TRUE(host);
        MpvVideoItem *video = host->videoItem();
        auto *slot = qobject_cast<VideoSlotReporter *>(probe.item(QStringLiteral("torvel-preview-slot")));
        ASSERT_TRUE(slot);
        ASSERT_TRUE(waitUntil([&] { return backend->videoOutput() && backend->videoOutput()->firstFrameRendered(); },
                              std::chrono::seconds(20)));

        // In the slot: the picture fills the slot and is keyed for the whole app.
        ASSERT_TRUE(waitUntil([&] { return host->placement() == u"slot"; }));
        EXPECT_EQ(video->objectName(), QStringLiteral("torvel-player-video"));
        EXPECT_EQ(video->parentItem(), slot);
        EXPECT_TRUE(video->isVisible());
        const QRectF slotRect = slot->mapRectToScene(QRectF(0, 0, slot->width(), slot->height()));
        EXPECT_EQ(video->mapRectToScene(QRectF(0, 0, video->width(), video->height())), slotRect);
        const auto *entry = registry->slotOf(slot);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->fullRect, slotRect);
        EXPECT_EQ(entry->visibleRect, slotRect);
        EXPECT_EQ(entry->borderRadius, 16);
        EXPECT_TRUE(entry->active);
        EXPECT_TRUE(entry->routeCurrent);
        EXPECT_EQ(probe.find(QStringLiteral("slot-page-title"))->text, std::optional(QString::fromUtf8(c.title)));
        EXPECT_EQ(probe.find(QStringLiteral("slot-page-title"))->mirrored, c.mirrored);
        QImage frame = frameOf(ui);
        EXPECT_GE(distinctColours(frame, slotRect.adjusted(16, 16, -16, -16)), 6);
        // The corners carry the surrounding colour, not the picture.
        EXPECT_LT(colorDistance(pixelAt(frame, slotRect.topLeft() + QPointF(1, 1)),
                                pixelAt(frame, slotRect.topLeft() + QPointF(-4, 40))),
                  24);
        shots << saveScreenshot(ui.window(), QStringLiteral("player_host_slot_%1").arg(c.language));

        // Scrolled half out: the visible half is reported and only it is drawn.
        auto *list = qobject_cast<QQuickItem *>(page->property("list").value<QObject *>());
        ASSERT_TRUE(list);
        const QRectF listRect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        list->setProperty("contentY", 90);
        frame = frameOf(ui);
        entry = registry->slotOf(slot);
        EXPECT_EQ(entry->fullRect, slotRect.translated(0, -90));
        EXPECT_EQ(entry->visibleRect, QRectF(slotRect.left(), listRect.top(), slotRect.width(), 90));
        EXPECT_GE(distinctColours(frame, QRectF(slotRect.left() + 16, listRect.top() + 8, slotRect.width() - 32, 70)),
                  6);
        EXPECT_EQ(distinctColours(frame, QRectF(slotRect.left() + 16, listRect.top() - 48, slotRect.width() - 32, 40)),
                  1);
        // Fully out: an empty visible rectangle, the full one kept.
        list->setProperty("contentY", 300);
        frameOf(ui);
        entry = registry->slotOf(slot);
        EXPECT_EQ(entry->fullRect, slotRect.translated(0, -300));
        EXPECT_EQ(entry->visibleRect, QRectF());
        list->setProperty("contentY", 0);
        frameOf(ui);

        // A second slot shown later is the newer one; hiding it gives the first back.
        auto *secondTab = qobject_cast<QQuickItem *>(page->property("secondTab").value<QObject *>());
        const quint64 firstSequence = registry->slotOf(slot)->sequence;
        secondTab->setVisible(true);
        frameOf(ui);
        const void *second = registry->newestActiveSlot();
        ASSERT_NE(second, static_cast<const void *>(slot));
        EXPECT_GT(registry->slotOf(second)->sequence, firstSequence);
        EXPECT_TRUE(secondTab->isAncestorOf(video));
        secondTab->setVisible(false);
        frameOf(ui);
        EXPECT_EQ(registry->newestActiveSlot(), static_cast<const void *>(slot));
        EXPECT_EQ(registry->slotOf(slot)->sequence, firstSequence); // it never stopped being active
        EXPECT_EQ(video->parentItem(), slot);
        // Switching to the second slot and back gives the first a new, higher sequence.
        list->setVisible(false);
        secondTab->setVisible(true);
        frameOf(ui);
        EXPECT_EQ(registry->newestActiveSlot(), second);
        const quint64 secondSequence = registry->slotOf(second)->sequence;
        list->setVisible(true);
        secondTab->setVisible(false);
        frameOf(ui);
        EXPECT_GT(registry->slotOf(slot)->sequence, secondSequence);
        EXPECT_EQ(video->parentItem(), slot);
        // Frames that change nothing report nothing new.
        {
            QSignalSpy changes(registry.get(), &VideoSlotRegistry::changed);
            for (int i = 0; i < 3; ++i) {
                ui.window()->update();
                frameOf(ui);
            }
            EXPECT_EQ(changes.count(), 0);
        }

        // The player page's claim: the same view fills the host beneath the pages, and back.
        const int claim = 0;
        registry->addFullScreenHost(&claim, [] {});
        EXPECT_EQ(host->placement(), QStringLiteral("fullScreen"));
        EXPECT_EQ(host->videoItem(), video);
        EXPECT_EQ(video->parentItem(), host);
        EXPECT_EQ(video->size(), host->size());
        EXPECT_LT(video->z(), 0);
        page->setVisible(false); // the player page's clear background
        frame = frameOf(ui);
        EXPECT_GE(distinctColours(frame, QRectF(QPointF(0, 0), host->size())), 6);
        shots << saveScreenshot(ui.window(), QStringLiteral("player_host_full_%1").arg(c.language));
        page->setVisible(true);
        registry->removeFullScreenHost(&claim);
        frameOf(ui);
        EXPECT_EQ(video->parentItem(), slot);
        EXPECT_EQ(host->placement(), QStringLiteral("slot"));

        // A page pushed over: the slot is no longer current and the picture goes with its page.
        ui.router().pushLocation(QStringLiteral("/about"));
        frame = frameOf(ui);
        entry = registry->slotOf(slot);
        ASSERT_TRUE(entry);
        EXPECT_FALSE(entry->routeCurrent);
        EXPECT_FALSE(entry->active);
        EXPECT_EQ(host->placement(), QStringLiteral("hidden"));
        EXPECT_FALSE(video->isVisible());
        ui.router().maybePop();
        frameOf(ui);
        EXPECT_EQ(host->placement(), QStringLiteral("slot"));
        EXPECT_TRUE(registry->slotOf(slot)->routeCurrent);

        // One stream open and one render context over all the moves.
        EXPECT_EQ(opens, 1);
        EXPECT_EQ(backend->videoOutput()->renderContexts(), 1);
        EXPECT_EQ(engine->snapshot().state, PlayerState::playing); // it played on while hidden under the page

        // No slot and no player page: nothing drawn while the sound goes on.
        // (A destroyed page takes the view out of the window before anything
        // can move it: its renderer makes a new context when it is shown again.)
        delete page.data();
        frameOf(ui);
        EXPECT_TRUE(waitUntil([&] { return registry->newestActiveSlot() == nullptr; }));
        EXPECT_EQ(host->placement(), QStringLiteral("hidden"));
        EXPECT_FALSE(video->isVisible());
        EXPECT_EQ(distinctColours(frameOf(ui), slotRect), 1);
        EXPECT_EQ(engine->snapshot().state, PlayerState::playing) << engine->engineLog().join('\n').toStdString();

        EXPECT_EQ(opens, 1);
        EXPECT_EQ(host->videoItem(), video);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    saveContactSheet(shots, QStringLiteral("player_host_sheet"), 2);
}

// Inside the text subtitle's line boxes: the glyphs in white over the
// picture darkened by the translucent background.
void expectSubtitleOverPicture(const QImage &frame, const SubtitleText &text, const char *where)
{
    SCOPED_TRACE(where);
    int glyphs = 0, dimmed = 0, all = 0;
    for (const QRectF &line : text.lineBoxes()) {
        const QRectF box = text.mapRectToScene(line);
        for (qreal y = box.top() + 1; y < box.bottom() - 1; y += 1)
            for (qreal x = box.left() + 1; x < box.right() - 1; x += 1) {
                const QColor c = pixelAt(frame, {x, y});
                ++all;
                glyphs += c.red() > 235 && c.green() > 235 && c.blue() > 235 ? 1 : 0;
                dimmed += std::max({c.red(), c.green(), c.blue()}) <= 150 ? 1 : 0;
            }
    }
    EXPECT_GT(glyphs, 20);
    EXPECT_GT(dimmed, all / 2);
}

TEST(PlayerHostTest, TextSubtitlesRideOnTheViewAndADoubleTapOnTheSlotOpensThePlayer)
{
    struct Case {
        const char *language;
        const char *cue;
    };
    const Case cases[] = {{"en", "Welcome aboard.\nThe journey starts now."},
                          {"fr", "Bienvenue à bord.\nLe voyage commence."},
                          {"ar", "مرحبًا بكم على متن الرحلة.\nتبدأ الرحلة الآن."}};
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        const QString cue = QString::fromUtf8(c.cue);
        TempDir dir;
        const QString clip =
            makeClip(dir.path(), QStringLiteral("clip.mp4"),
                     {.seconds = 60, .srt = QStringLiteral("1\n00:00:00,200 --> 00:00:59,000\n%1\n\n").arg(cue)});
        ASSERT_FALSE(clip.isEmpty());
        TestHttpServer server;
        server.route(QStringLiteral("/movie/u/p/8.mp4"), TestResponse::file(clip, "video/mp4"));
        UiHarness ui({.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(c.language)},
                                   {QStringLiteral("subsDefaultOn"), QStringLiteral("true")}},
                      .overrides = {playerPageOnTheRouter()}});
        ui.container()
            .read(mediaBackendProvider())
            ->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
        QPointer<QQuickItem> page = mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/player/SlotPage.qml"));
        ASSERT_TRUE(page);
        const QString pageLocation = ui.router().location();

        auto controller = ui.container().read(playerControllerProvider());
        int opens = 0;
        QObject::connect(controller->engine(), &PlayerEngine::snapshotChanged,
                         [&, last = PlayerState::idle](const auto &s) mutable {
                             if (s.state == PlayerState::opening && last != PlayerState::opening)
                                 ++opens;
                             last = s.state;
                         });
        runTask(
            controller->open(makePlayRequest(PlayableMedia({.url = server.urlText(QStringLiteral("/movie/u/p/8.mp4")),
                                                            .kind = MediaKind::movie,
                                                            .itemKey = ItemKey::fromValidText(QStringLiteral("u:8")),
                                                            .title = QStringLiteral("8")})),
                             PlayerPresentation::preview),
            40s);
        UiProbe probe(ui.window());
        auto *host = qobject_cast<PlayerHost *>(probe.item(QStringLiteral("app-player-host")));
        ASSERT_TRUE(host);
        auto *slot = qobject_cast<VideoSlotReporter *>(probe.item(QStringLiteral("torvel-preview-slot")));
        ASSERT_TRUE(slot);
        auto *subtitle = qobject_cast<SubtitleText *>(probe.item(QStringLiteral("torvel-player-subtitle")));
        ASSERT_TRUE(subtitle);
        SubtitleViewModel *model = subtitle->model();
        ASSERT_TRUE(model);
        ASSERT_TRUE(waitUntil([&] { return model->text() == cue && host->placement() == u"slot"; }, 40s))
            << model->text().toStdString() << " " << host->placement().toStdString() << "\n"
            << controller->engine()->engineLog().join('\n').toStdString();

        // In the slot: the view's own size makes the look, with the minimum of 14.
        ui.settle();
        MpvVideoItem *const video = host->videoItem();
        EXPECT_TRUE(video->isAncestorOf(subtitle));
        EXPECT_TRUE(slot->isAncestorOf(subtitle));
        EXPECT_EQ(model->areaWidth(), slot->width());
        EXPECT_EQ(model->fontSize(), 14); // 180 high: 10.44 raised to 14
        EXPECT_NEAR(model->bottomMargin(), 0.08 * slot->height(), 1e-9);
        ASSERT_FALSE(subtitle->lineBoxes().isEmpty());
        const QRectF slotRect = slot->mapRectToScene(QRectF(0, 0, slot->width(), slot->height()));
        EXPECT_NEAR(subtitle->mapRectToScene(subtitle->lineBoxes().last()).bottom(),
                    slotRect.bottom() - model->bottomMargin(), 0.5);
        probe = UiProbe(ui.window());
        EXPECT_EQ(probe.find(QStringLiteral("torvel-player-subtitle"))->text, std::optional(cue));
        EXPECT_TRUE(probe.find(QStringLiteral("torvel-player-subtitle"))->visible);
        EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << probe.missingGlyphs().join('\n').toStdString();
        expectSubtitleOverPicture(ui.window()->grabWindow(), *subtitle, "slot");
        shots << saveScreenshot(ui.window(), QStringLiteral("player_subtitle_slot_%1").arg(c.language));

        // One tap does nothing; a double tap opens the player page, where the
        // same view with its subtitles fills the window.
        const QPoint centre = slotRect.center().toPoint();
        QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, centre);
        ui.settle();
        EXPECT_EQ(ui.router().location(), pageLocation);
        QTest::mouseDClick(ui.window(), Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_TRUE(waitUntil([&] {
            return ui.router().location() == u"/player" && host->placement() == u"fullScreen";
        })) << ui.router().location().toStdString()
            << " " << host->placement().toStdString();
        ui.window()->resize(1920, 1080);
        ASSERT_TRUE(waitUntil([&] { return host->width() == 1920 && host->height() == 1080; }))
            << host->width() << "x" << host->height();
        // The page's controls go after their time and leave the picture clear.
        auto *pageScreen = servicesOf(ui)->pageScreen(ui.router().topPageId());
        auto *screen = pageScreen ? pageScreen->findChild<PlayerScreen *>() : nullptr;
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitUntil(
            [&] {
                const ProbedItem *controls = UiProbe(ui.window()).find(QStringLiteral("player-controls"));
                return !screen->controlsVisible() && controls && !controls->visible;
            },
            15s));
        ui.settle();
        EXPECT_EQ(host->videoItem(), video);
        EXPECT_EQ(video->parentItem(), host);
        EXPECT_TRUE(video->isAncestorOf(subtitle));
        EXPECT_EQ(subtitle->text(), cue);
        EXPECT_NEAR(model->fontSize(), 62.64, 1e-9);
        EXPECT_NEAR(model->leftMargin(), 62.64, 1e-9);
        EXPECT_NEAR(model->rightMargin(), 62.64, 1e-9);
        EXPECT_NEAR(model->bottomMargin(), 86.4, 1e-9);
        EXPECT_NEAR(subtitle->mapRectToScene(subtitle->lineBoxes().last()).bottom(), 1080 - 86.4, 0.5);
        for (const QRectF &line : subtitle->lineBoxes()) {
            EXPECT_GE(line.left(), 62.64 - 1e-6);
            EXPECT_LE(line.right(), 1920 - 62.64 + 1e-6);
        }
        expectSubtitleOverPicture(ui.window()->grabWindow(), *subtitle, "full screen");
        shots << saveScreenshot(ui.window(), QStringLiteral("player_subtitle_full_%1").arg(c.language));

        // Back leaves the page: the view and its subtitles return to the slot.
        KeyScript(ui.window()).send(QStringLiteral("Escape"));
        ASSERT_TRUE(waitUntil([&] { return ui.router().location() == pageLocation && host->placement() == u"slot"; }))
            << ui.router().location().toStdString() << " " << host->placement().toStdString();
        ui.settle();
        EXPECT_EQ(host->videoItem(), video);
        EXPECT_EQ(video->parentItem(), slot);
        EXPECT_TRUE(slot->isAncestorOf(subtitle));
        EXPECT_EQ(model->fontSize(), 14);
        EXPECT_EQ(subtitle->text(), cue);
        EXPECT_EQ(controller->snapshot().state, PlayerState::playing);
        EXPECT_EQ(opens, 1);
        EXPECT_EQ(host->videoItem()->output()->renderContexts(), 1);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    saveContactSheet(shots, QStringLiteral("player_subtitle_sheet"), 2);
}

} // namespace
