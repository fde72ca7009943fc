// The player host in the real application root: one video view, moved
// between a screen's preview slot and the full-screen layer.

#include "player/media_backend.h"
#include "player/player_engine.h"
#include "player/player_providers.h"
#include "player/support/test_media.h"
#include "ui/player/player_host.h"
#include "ui/player/video_slot_reporter.h"

#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "ui/support/window_checks.h"

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QSet>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;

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

        EXPECT_EQ(opens, 1);
        EXPECT_EQ(host->videoItem(), video);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    saveContactSheet(shots, QStringLiteral("player_host_sheet"), 2);
}

} // namespace
