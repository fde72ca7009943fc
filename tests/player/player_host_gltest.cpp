// The player host in the real application root: one video view, moved
// between a screen's preview slot and the full-screen layer.

#include "player/media_backend.h"
#include "player/player_controller.h"
#include "player/player_engine.h"
#include "player/player_providers.h"
#include "player/support/test_media.h"
#include "start/app_providers.h"
#include "ui/kit/video_slot_reporter.h"
#include "ui/player/player_host.h"
#include "ui/player/player_overlays.h"
#include "ui/player/player_screen.h"
#include "ui/player/subtitle_view.h"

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

// Settles the window before grabbing it, so the image shows the layout after the last change
// instead of a half-applied one. Several tests drop the returned image and call this just to let a
// change reach the registry and the host before they check them.
QImage frameOf(UiHarness &ui)
{
    ui.settle();

    return ui.window()->grabWindow();
}

// Order matters here: members are initialised as declared, so `dir` exists by the time `path` is
// made inside it, and it is destroyed after `path`. The tests take an empty `path` to mean that
// the clip could not be made, and stop there.
struct Clip {
    TempDir dir;
    QString path = makeClip(dir.path(), QStringLiteral("clip.mp4"), {.seconds = 60});
};

// Walks one playing stream through scrolling, a second slot, a full-screen claim, a covering page
// and the loss of its page, in that order. Each stage puts back what it changed, because the later
// ones compare against the rectangles and sequence numbers taken earlier. Identity of the view,
// the count of opens and the count of render contexts show that it was moved rather than rebuilt.
TEST(PlayerHostTest, OneViewMovesBetweenTheSlotAndFullScreenInTheThreeLanguages)
{
    // Static, so a repeated run of this test in one process uses the file already made; the three
    // language passes read it too.
    static const Clip clip;
    ASSERT_FALSE(clip.path.isEmpty());
    // `mirrored` and `title` are what the slot page has to show for the language: the title proves
    // that the locale setting took effect, and only Arabic is laid out from right to left.
    struct Case {
        const char *language;
        bool mirrored;
        const char *title;
    };
    const Case cases[] = {{"en", false, "Retry"}, {"fr", false, "Réessayer"}, {"ar", true, "إعادة المحاولة"}};
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        // Declared before the harness and so destroyed after it: the player never outlives the
        // server it streams from.
        TestHttpServer server;
        server.route(QStringLiteral("/movie/u/p/7.mp4"), TestResponse::file(clip.path, "video/mp4"));
        // The setting's value carries its own quotes, so the stored text for English is "en" with
        // the quote marks included. The boolean setting in the subtitle test is written bare.
        UiHarness ui({.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(c.language)}}});
        // A QPointer, because the test deletes the page itself near the end; the pointer then
        // turns null by itself instead of dangling.
        QPointer<QQuickItem> page = mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/player/SlotPage.qml"));
        ASSERT_TRUE(page);

        auto registry = ui.container().read(videoSlotRegistryProvider());
        auto engine = ui.container().read(playerEngineProvider());
        auto backend = ui.container().read(mediaBackendProvider());
        backend->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}}); // no sound card here
        int opens = 0;
        // Counts entries into the opening state, not snapshots, since the signal can come more
        // than once in one state. The sequence idle, opening, opening, playing adds 1; a second
        // open would go from playing to opening and make it 2. `last` lives inside the lambda,
        // which is why it is mutable.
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
        // Waits for the position to pass one second as well as for the state, so the checks start
        // with a stream whose time is really moving. The engine's log goes into the failure
        // message.
        ASSERT_TRUE(waitUntil(
            [&] {
                return engine->snapshot().state == PlayerState::playing &&
                       engine->snapshot().position > std::chrono::seconds(1);
            },
            std::chrono::seconds(40)))
            << engine->engineLog().join('\n').toStdString();

        UiProbe probe(ui.window());
        auto *host = qobject_cast<PlayerHost *>(probe.item(QStringLiteral("torvel-player-host")));
        ASSERT_TRUE(host);
        // Kept as a plain pointer for comparison: after each kind of move the host must still give
        // this same item.
        MpvVideoItem *video = host->videoItem();
        auto *slot = qobject_cast<VideoSlotReporter *>(probe.item(QStringLiteral("torvel-preview-slot")));
        ASSERT_TRUE(slot);
        // The output may still be absent on the first polls, so it is tested before it is asked
        // about its first frame. Colour checks made before that frame would look at an empty slot.
        ASSERT_TRUE(waitUntil([&] { return backend->videoOutput() && backend->videoOutput()->firstFrameRendered(); },
                              std::chrono::seconds(20)));

        // In the slot: the picture fills the slot and is keyed for the whole app.
        ASSERT_TRUE(waitUntil([&] { return host->placement() == u"slot"; }));
        EXPECT_EQ(video->objectName(), QStringLiteral("torvel-player-video"));
        EXPECT_EQ(video->parentItem(), slot);
        EXPECT_TRUE(video->isVisible());
        // The slot's place in the scene with the list unscrolled. The expected rectangles further
        // down are this one moved by the scroll offset, so it has to be taken before `contentY` is
        // touched.
        const QRectF slotRect = slot->mapRectToScene(QRectF(0, 0, slot->width(), slot->height()));
        EXPECT_EQ(video->mapRectToScene(QRectF(0, 0, video->width(), video->height())), slotRect);
        // The registry is asked with the reporter's address as the key. The entry is looked up
        // again after each change below, not read through a pointer from before it.
        const auto *entry = registry->slotOf(slot);
        ASSERT_TRUE(entry);
        // Unscrolled, nothing clips the slot, so the full and the visible rectangle are the same.
        EXPECT_EQ(entry->fullRect, slotRect);
        EXPECT_EQ(entry->visibleRect, slotRect);
        EXPECT_EQ(entry->borderRadius, 16);
        EXPECT_TRUE(entry->active);
        EXPECT_TRUE(entry->routeCurrent);
        EXPECT_EQ(probe.find(QStringLiteral("slot-page-title"))->text, std::optional(QString::fromUtf8(c.title)));
        EXPECT_EQ(probe.find(QStringLiteral("slot-page-title"))->mirrored, c.mirrored);
        QImage frame = frameOf(ui);
        // Six colours or more tell a picture from a plain fill, which counts as 1 in the checks
        // below. The inset of 16 equals the border radius and keeps the rounded corners out of the
        // count. The corner check after it samples (1, 1), which is about 21 from the arc's centre
        // at (16, 16) and so outside the radius, and compares it with a point 4 to the left of the
        // slot.
        EXPECT_GE(distinctColours(frame, slotRect.adjusted(16, 16, -16, -16)), 6);
        // The corners carry the surrounding colour, not the picture.
        EXPECT_LT(colorDistance(pixelAt(frame, slotRect.topLeft() + QPointF(1, 1)),
                                pixelAt(frame, slotRect.topLeft() + QPointF(-4, 40))),
                  24);
        shots << saveScreenshot(ui.window(), QStringLiteral("player_host_slot_%1").arg(c.language));

        // Scrolled half out: the visible half is reported and only it is drawn.
        auto *list = qobject_cast<QQuickItem *>(page->property("list").value<QObject *>());
        ASSERT_TRUE(list);
        // The list's own edge in the scene: what scrolls above it has to be clipped away.
        const QRectF listRect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        // The slot is 180 high and starts at the list's top, so an offset of 90 leaves its lower
        // 90 showing, from the list's top edge downwards.
        list->setProperty("contentY", 90);
        frame = frameOf(ui);
        entry = registry->slotOf(slot);
        EXPECT_EQ(entry->fullRect, slotRect.translated(0, -90));
        EXPECT_EQ(entry->visibleRect, QRectF(slotRect.left(), listRect.top(), slotRect.width(), 90));
        // Samples from 8 to 78 below the list's top, well inside the 90 that remain visible.
        EXPECT_GE(distinctColours(frame, QRectF(slotRect.left() + 16, listRect.top() + 8, slotRect.width() - 32, 70)),
                  6);
        // The strip from 48 to 8 above the list is where the hidden half would appear if the view
        // were not clipped. A single colour means that no part of the picture is drawn there.
        EXPECT_EQ(distinctColours(frame, QRectF(slotRect.left() + 16, listRect.top() - 48, slotRect.width() - 32, 40)),
                  1);
        // Fully out: an empty visible rectangle, the full one kept.
        list->setProperty("contentY", 300);
        frameOf(ui);
        entry = registry->slotOf(slot);
        EXPECT_EQ(entry->fullRect, slotRect.translated(0, -300));
        // Compared with a default rectangle: the position is dropped too, not just the size. A
        // strip of zero height at the list's edge would fail.
        EXPECT_EQ(entry->visibleRect, QRectF());
        // Back to the top, so that `slotRect` describes the slot again for the later stages.
        list->setProperty("contentY", 0);
        frameOf(ui);

        // A second slot shown later is the newer one; hiding it gives the first back.
        auto *secondTab = qobject_cast<QQuickItem *>(page->property("secondTab").value<QObject *>());
        // Copied as a number, because the entry itself may change while the second tab comes and
        // goes.
        const quint64 firstSequence = registry->slotOf(slot)->sequence;
        secondTab->setVisible(true);
        frameOf(ui);
        // Used as an opaque key: it is compared and passed to `slotOf`, never dereferenced here.
        const void *second = registry->newestActiveSlot();
        ASSERT_NE(second, static_cast<const void *>(slot));
        EXPECT_GT(registry->slotOf(second)->sequence, firstSequence);
        // The test does not need to know the reporter inside the second tab; it is enough that the
        // view now hangs somewhere below that tab.
        EXPECT_TRUE(secondTab->isAncestorOf(video));
        secondTab->setVisible(false);
        frameOf(ui);
        EXPECT_EQ(registry->newestActiveSlot(), static_cast<const void *>(slot));
        EXPECT_EQ(registry->slotOf(slot)->sequence, firstSequence); // it never stopped being active
        EXPECT_EQ(video->parentItem(), slot);
        // Switching to the second slot and back gives the first a new, higher sequence.
        list->setVisible(false);
        // The list is hidden first this time, so the first slot does stop being active, unlike in
        // the step before, where both were shown together.
        secondTab->setVisible(true);
        frameOf(ui);
        EXPECT_EQ(registry->newestActiveSlot(), second);
        const quint64 secondSequence = registry->slotOf(second)->sequence;
        list->setVisible(true);
        secondTab->setVisible(false);
        frameOf(ui);
        // Becoming active again counts as being shown later, so the first slot now ranks above the
        // second by its number, and not merely because the second is gone.
        EXPECT_GT(registry->slotOf(slot)->sequence, secondSequence);
        EXPECT_EQ(video->parentItem(), slot);
        // Frames that change nothing report nothing new.
        {
            // Scoped to this block, so it counts only what the three forced frames cause and none
            // of the changes around them.
            QSignalSpy changes(registry.get(), &VideoSlotRegistry::changed);
            for (int i = 0; i < 3; ++i) {
                // Asks for a new frame although nothing has changed, which gives any per-frame
                // reporting a chance to repeat itself.
                ui.window()->update();
                frameOf(ui);
            }
            EXPECT_EQ(changes.count(), 0);
        }

        // The player page's claim: the same view fills the host beneath the pages, and back.
        const int claim = 0;
        // The address of the local serves as the key of the claim and its value is not used; the
        // removal has to pass the same address. The checks that follow run without settling first,
        // so the view must have moved by the time this call returns.
        registry->addFullScreenHost(&claim, [] {});
        EXPECT_EQ(host->placement(), QStringLiteral("fullScreen"));
        EXPECT_EQ(host->videoItem(), video);
        EXPECT_EQ(video->parentItem(), host);
        EXPECT_EQ(video->size(), host->size());
        // A negative z stacks the view under its parent's own content, so it cannot cover what the
        // host draws itself.
        EXPECT_LT(video->z(), 0);
        page->setVisible(false); // the player page's clear background
        frame = frameOf(ui);
        EXPECT_GE(distinctColours(frame, QRectF(QPointF(0, 0), host->size())), 6);
        shots << saveScreenshot(ui.window(), QStringLiteral("player_host_full_%1").arg(c.language));
        page->setVisible(true);
        // The page is shown again before the claim goes, so a slot on a visible page is there to
        // take the view back.
        registry->removeFullScreenHost(&claim);
        frameOf(ui);
        EXPECT_EQ(video->parentItem(), slot);
        EXPECT_EQ(host->placement(), QStringLiteral("slot"));

        // A page pushed over: the slot is no longer current and the picture goes with its page.
        ui.router().pushLocation(QStringLiteral("/about"));
        frame = frameOf(ui);
        entry = registry->slotOf(slot);
        // A covered slot stays registered and only its flags change. That is why the entry must
        // exist here while `active` and `routeCurrent` are both false.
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
        // Has to be checked before the page is deleted below, since the view may get a new context
        // after that. Up to here it was only reparented or hidden within the same window.
        EXPECT_EQ(backend->videoOutput()->renderContexts(), 1);
        EXPECT_EQ(engine->snapshot().state, PlayerState::playing); // it played on while hidden under the page

        // No slot and no player page: nothing drawn while the sound goes on.
        // (A destroyed page takes the view out of the window before anything
        // can move it: its renderer makes a new context when it is shown again.)
        delete page.data();
        frameOf(ui);
        // Polled, as the slot's removal from the registry need not be finished after one settled
        // frame.
        EXPECT_TRUE(waitUntil([&] { return registry->newestActiveSlot() == nullptr; }));
        EXPECT_EQ(host->placement(), QStringLiteral("hidden"));
        EXPECT_FALSE(video->isVisible());
        // The place where the slot used to be is now one plain colour, so no last frame is left
        // behind on screen.
        EXPECT_EQ(distinctColours(frameOf(ui), slotRect), 1);
        EXPECT_EQ(engine->snapshot().state, PlayerState::playing) << engine->engineLog().join('\n').toStdString();

        EXPECT_EQ(opens, 1);
        EXPECT_EQ(host->videoItem(), video);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    saveContactSheet(shots, QStringLiteral("player_host_sheet"), 2);
}

// A minute of a 320x240 banded clip (bandedPicture), served at each path.
struct ServedBands {
    // The members are built before this body runs, so the directory is there for the clip and the
    // server for the routes. The server is declared last and goes first, while the file it serves
    // still exists. `band` is a fraction of the height: 0.125 of 240 gives bands of 30 rows, 0.25
    // gives 60. A clip that could not be made leaves `clip` empty, which the tests check.
    ServedBands(double band, std::initializer_list<const char *> paths)
    {
        clip = makeClip(dir.path(), QStringLiteral("bands.mp4"),
                        {.seconds = 60, .picture = bandedPicture(320, 240, band)});
        for (const char *path : paths)
            server.route(QString::fromLatin1(path), TestResponse::file(clip, "video/mp4"));
    }
    TempDir dir;
    QString clip;
    TestHttpServer server;
};

// Wide limits instead of exact values, because encoding and scaling shift the colours: (230, 20,
// 10) still counts as red, while white fails on its green and blue.
bool isRed(const QColor &c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }
bool isBlue(const QColor &c) { return c.blue() > 180 && c.red() < 80 && c.green() < 80; }

// Red at the top of the picture's rectangle and blue at its bottom, on its
// middle column, a few pixels in from each edge.
void expectUpright(const QImage &frame, const QRectF &picture, const char *where)
{
    SCOPED_TRACE(where);
    const qreal x = picture.center().x();
    // One eighth of the picture's height, which fits only a clip made with a band of 0.125. In a
    // picture 180 high the band is 22.5, in one 720 high it is 90.
    const qreal band = picture.height() / 8;
    // Three depths in the band: near the edge, in its middle and just before its end. For a height
    // of 180 they are 2, 11.25 and 19.5. The bottom is sampled at the mirrored rows, so a flipped
    // picture fails at the first pair and a shifted or wrongly scaled one at the edge samples.
    for (qreal dy : {2.0, band / 2, band - 3}) {
        EXPECT_TRUE(isRed(pixelAt(frame, {x, picture.top() + dy})))
            << dy << " " << pixelAt(frame, {x, picture.top() + dy}).name().toStdString();
        EXPECT_TRUE(isBlue(pixelAt(frame, {x, picture.bottom() - 1 - dy})))
            << dy << " " << pixelAt(frame, {x, picture.bottom() - 1 - dy}).name().toStdString();
    }
    // The middle must belong to neither band, which rules out bands that have grown into the
    // centre.
    const QColor middle = pixelAt(frame, picture.center());
    EXPECT_FALSE(isRed(middle) || isBlue(middle)) << middle.name().toStdString();
}

// Goes from the slot to full screen twice, with one return in between, and looks at the
// orientation after each move. A view that is drawn upside down only after it has changed parents
// would pass a single check.
TEST(PlayerHostTest, ThePictureStandsUprightInTheSlotAndFullScreenAndAfterEachMove)
{
    // The fraction must agree with the eighth that `expectUpright` works from; changing one means
    // changing both.
    ServedBands served(0.125, {"/movie/u/p/9.mp4"});
    ASSERT_FALSE(served.clip.isEmpty());
    TestHttpServer &server = served.server;
    UiHarness ui;
    ui.window()->resize(1280, 720);
    QPointer<QQuickItem> page = mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/player/SlotPage.qml"));
    ASSERT_TRUE(page);
    auto registry = ui.container().read(videoSlotRegistryProvider());
    auto engine = ui.container().read(playerEngineProvider());
    auto backend = ui.container().read(mediaBackendProvider());
    // mpv's null audio output plays without a sound device but keeps the timing, so the position
    // still advances.
    backend->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
    runTask(engine->open(PlayableMedia({.url = server.urlText(QStringLiteral("/movie/u/p/9.mp4")),
                                        .kind = MediaKind::movie,
                                        .itemKey = ItemKey::fromValidText(QStringLiteral("u:9")),
                                        .title = QStringLiteral("9")})),
            40s);
    ASSERT_TRUE(waitUntil(
        [&] { return engine->snapshot().state == PlayerState::playing && engine->snapshot().position > 1s; }, 40s))
        << engine->engineLog().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return backend->videoOutput() && backend->videoOutput()->firstFrameRendered(); }, 20s));
    UiProbe probe(ui.window());
    auto *host = qobject_cast<PlayerHost *>(probe.item(QStringLiteral("torvel-player-host")));
    ASSERT_TRUE(host);
    auto *slot = qobject_cast<VideoSlotReporter *>(probe.item(QStringLiteral("torvel-preview-slot")));
    ASSERT_TRUE(slot);
    ASSERT_TRUE(waitUntil([&] { return host->placement() == u"slot"; }));

    // The 4:3 picture fits the 2:1 slot by its height, centred.
    auto slotPicture = [&] {
        // Read anew on each call, so the rectangle also holds after the view has been away and the
        // page was laid out again.
        const QRectF r = slot->mapRectToScene(QRectF(0, 0, slot->width(), slot->height()));
        // A slot 180 high gives a picture 240 wide; the rest of the slot on either side is not
        // part of the expected rectangle.
        const qreal w = r.height() * 4 / 3;
        return QRectF(r.center().x() - w / 2, r.top(), w, r.height());
    };
    expectUpright(frameOf(ui), slotPicture(), "slot");
    const QString first = saveScreenshot(ui.window(), QStringLiteral("player_upright_slot"));

    // Only its address matters: it names the claim when it is added and when it is removed, here
    // twice in turn.
    const int claim = 0;
    registry->addFullScreenHost(&claim, [] {});
    // The view lies beneath the pages, so a visible page would cover the pixels that are to be
    // sampled.
    page->setVisible(false);
    ASSERT_EQ(host->placement(), QStringLiteral("fullScreen"));
    // The 4:3 clip at the window's height of 720 is 960 wide, which leaves (1280 - 960) / 2 = 160
    // on each side.
    const QRectF full(160, 0, 960, 720);
    expectUpright(frameOf(ui), full, "full screen");
    const QString second = saveScreenshot(ui.window(), QStringLiteral("player_upright_full"));

    page->setVisible(true);
    registry->removeFullScreenHost(&claim);
    // The image is dropped; the call lets the move back to the slot finish before the placement is
    // checked.
    frameOf(ui);
    ASSERT_EQ(host->placement(), QStringLiteral("slot"));
    expectUpright(frameOf(ui), slotPicture(), "back in the slot");
    registry->addFullScreenHost(&claim, [] {});
    page->setVisible(false);
    expectUpright(frameOf(ui), full, "full screen again");
    saveContactSheet({first, second}, QStringLiteral("player_upright_sheet"), 2);
    // Withdrawn while the local it is named by still exists.
    registry->removeFullScreenHost(&claim);
    EXPECT_EQ(backend->videoOutput()->renderContexts(), 1);
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// Where the picture lies in a frame: the rows and columns through the
// window's middle that are not black, and how many rows of its top are red.
struct PictureExtent {
    // In whole pixels with both edges included. For a black frame the edges stay crossed and the
    // rectangle is invalid, so it matches none of the expected ones.
    QRect rect;
    // Counted from the first lit row down to the first row that is not red. It tells apart sizes
    // with the same outline, such as a cropped and a stretched picture.
    int redRows = 0;
    bool operator==(const PictureExtent &) const = default;
};

// Scans just two lines, the middle column for top and bottom and the middle row for left and
// right. That is enough for a picture that is a rectangle crossing the centre of the window, as it
// is in each of the four sizes.
PictureExtent pictureExtent(const QImage &frame)
{
    // The limit of 40 keeps nearly black pixels, which video and scaling can produce, from
    // counting as picture.
    auto lit = [](const QColor &c) { return std::max({c.red(), c.green(), c.blue()}) > 40; };
    const int w = frame.width(), h = frame.height();
    // The starting values are beyond the far ends, so the first lit pixel replaces both. If none
    // is lit, top remains at the height, bottom at -1, and the loop for the red rows does not run.
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y)
        if (lit(frame.pixelColor(w / 2, y))) {
            top = std::min(top, y);
            bottom = y;
        }
    for (int x = 0; x < w; ++x)
        if (lit(frame.pixelColor(x, h / 2))) {
            left = std::min(left, x);
            right = x;
        }
    // Built from two corner points, so the last lit row and column are included: 480 to 799 is a
    // width of 320.
    PictureExtent e{QRect(QPoint(left, top), QPoint(right, bottom)), 0};
    for (int y = std::max(top, 0); y < h && isRed(frame.pixelColor(w / 2, y)); ++y)
        ++e.redRows;
    return e;
}

// Near enough: scaling blends the last row or column of a band.
bool closeTo(const PictureExtent &a, const PictureExtent &b)
{
    // Up to two pixels on each edge and in the red count. The expected shapes differ by 60 or more
    // in at least one of these, so the allowance cannot confuse two of them.
    auto near = [](int x, int y) { return std::abs(x - y) <= 2; };
    return near(a.rect.left(), b.rect.left()) && near(a.rect.top(), b.rect.top()) &&
           near(a.rect.right(), b.rect.right()) && near(a.rect.bottom(), b.rect.bottom()) && near(a.redRows, b.redRows);
}

// Judges each size by measured pixels and by the mode the controller reports, first as stored at
// open, then switched during playback, then stored again for another item.
TEST(PlayerHostTest, EachPictureSizeLaysTheClipIntoTheViewAtOpenAndWhenSwitchedWhilePlaying)
{
    // 320x240 with a red top quarter: its height on screen tells the scale.
    ServedBands served(0.25, {"/movie/u/p/5.mp4", "/movie/u/p/6.mp4"});
    ASSERT_FALSE(served.clip.isEmpty());
    TestHttpServer &server = served.server;
    UiHarness ui({.settings = {{QStringLiteral("aspectVod"), QStringLiteral("\"original\"")}}});
    ui.window()->resize(1280, 720);
    // The expected rectangles are worked out for exactly this size, so the test waits until the
    // window really has it.
    ASSERT_TRUE(waitUntil([&] { return ui.window()->width() == 1280 && ui.window()->height() == 720; }));
    ui.container()
        .read(mediaBackendProvider())
        ->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
    auto registry = ui.container().read(videoSlotRegistryProvider());
    auto controller = ui.container().read(playerControllerProvider());
    UiProbe probe(ui.window());
    auto *host = qobject_cast<PlayerHost *>(probe.item(QStringLiteral("torvel-player-host")));
    ASSERT_TRUE(host);
    // The page's place on screen, cleared: the view fills the window beneath it.
    const int claim = 0;
    registry->addFullScreenHost(&claim, [] {});
    // Hides the page on top, because the view fills the host below it and the scan needs to see
    // the view alone.
    servicesOf(ui)->pageScreen(ui.router().topPageId())->setProperty("visible", false);
    ASSERT_EQ(host->placement(), QStringLiteral("fullScreen"));

    // The id goes into both the path and the item key. It must be one of the paths given to
    // `served`, and the key is what later tells the second clip from the first.
    auto open = [&](int id) {
        runTask(controller->open(
                    makePlayRequest(PlayableMedia({.url = server.urlText(QStringLiteral("/movie/u/p/%1.mp4").arg(id)),
                                                   .kind = MediaKind::movie,
                                                   .itemKey = ItemKey::fromValidText(QStringLiteral("u:%1").arg(id)),
                                                   .title = QStringLiteral("5")}))),
                40s);
    };
    // A mode with the outline and red rows it has to produce in a 1280x720 window; both halves are
    // checked together in `shows`.
    struct Shape {
        AspectMode mode;
        PictureExtent extent;
    };
    // Centred at its own size: (1280 - 320) / 2 = 480 and (720 - 240) / 2 = 240. The red quarter
    // of 240 rows is 60.
    const Shape original{AspectMode::original, {QRect(480, 240, 320, 240), 60}}; // never enlarged
    // Scaled by 720 / 240 = 3, so 320 becomes 960 and the 60 red rows become 180.
    const Shape fit{AspectMode::fit, {QRect(160, 0, 960, 720), 180}};            // by its height
    // Scaled by 1280 / 320 = 4, so the height is 960 and 240 rows do not fit. Half of them go at
    // the top, which leaves 240 - 120 = 120 red rows.
    const Shape fill{AspectMode::fill, {QRect(0, 0, 1280, 720), 120}};           // 1280x960, cropped
    // Four times as wide but three times as high. It has the outline of fill and the red rows of
    // fit, so only the two measures together identify it.
    const Shape stretch{AspectMode::stretch, {QRect(0, 0, 1280, 720), 180}};     // the view's own shape
    // Outside the lambdas, so that `describe` can tell what was last seen when a shape does not
    // turn up.
    PictureExtent last;
    // Whether a frame shows `shape` within 20 s (the frame that did is `last`).
    auto shows = [&](const Shape &shape) {
        // Once a frame has matched, further polls return at once without a new grab, and `last`
        // keeps the frame that was accepted. The result is taken from here, so the return value of
        // the wait is not needed.
        bool matched = false;
        waitUntil(
            [&] {
                if (!matched) {
                    last = pictureExtent(frameOf(ui));
                    matched = closeTo(last, shape.extent) && controller->aspect() == shape.mode;
                }
                return matched;
            },
            20s);
        return matched;
    };
    auto describe = [&] {
        return QStringLiteral("%1,%2 %3x%4 red %5")
            .arg(last.rect.x())
            .arg(last.rect.y())
            .arg(last.rect.width())
            .arg(last.rect.height())
            .arg(last.redRows)
            .toStdString();
    };

    open(5);
    ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::playing; }, 40s))
        << controller->engine()->engineLog().join('\n').toStdString();
    EXPECT_TRUE(shows(original)) << "at open: " << describe();
    QStringList shots{saveScreenshot(ui.window(), QStringLiteral("player_size_original"))};
    // Original is visited again after stretch, which shows that an enlarged picture can shrink
    // back. The round ends on fill, so the stretch expected from the next item cannot be a
    // leftover of the last switch.
    for (const Shape &shape : {fit, fill, stretch, original, fill}) {
        SCOPED_TRACE(int(shape.mode));
        runTask(controller->setAspectMode(shape.mode));
        EXPECT_TRUE(shows(shape)) << describe();
        // The first shot is already in the list, so fit, fill and stretch bring it to four; the
        // repeated visits to original and fill add none.
        if (shots.size() < 4)
            shots << saveScreenshot(ui.window(), QStringLiteral("player_size_%1").arg(enumText(shape.mode)));
    }
    // The next item opens with the stored size again, in the engine as on screen.
    runTask(ui.settings().write(settings::aspectVod, AspectMode::stretch));
    open(6);
    // The first clip's last picture may stay on screen until the next one
    // plays: judge the next one's own.
    ASSERT_TRUE(waitUntil(
        [&] {
            // One copy for the whole test, so state, media and position belong to the same moment.
            const PlayerSnapshot now = controller->snapshot();
            // The key proves that the snapshot is about the second clip, and `media` is tested
            // before it is dereferenced. A position above zero shows that this clip has begun to
            // advance.
            return now.state == PlayerState::playing && now.media && (*now.media)->itemKey.text() == u"u:6" &&
                   now.position.count() > 0;
        },
        40s))
        << controller->engine()->engineLog().join('\n').toStdString();
    EXPECT_TRUE(shows(stretch)) << "next open: " << describe();
    saveContactSheet(shots, QStringLiteral("player_size_sheet"), 2);
    registry->removeFullScreenHost(&claim);
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// Each language first opens a channel that the server does not have, then one that it does, in the
// same slot. The message must therefore appear and also go away again without the page being
// rebuilt.
TEST(PlayerHostTest, AChannelThatFailsInTheSlotSaysWhyInThePlayerPagesWords)
{
    static const Clip clip;
    ASSERT_FALSE(clip.path.isEmpty());
    struct Case {
        const char *language;
        bool mirrored;
    };
    const Case cases[] = {{"en", false}, {"fr", false}, {"ar", true}};
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        TestHttpServer server; // "/live/u/p/404.ts" is not served: 404
        // The channel that works is the ordinary MP4 clip, served at a live path with its real
        // content type.
        server.route(QStringLiteral("/live/u/p/7.ts"), TestResponse::file(clip.path, "video/mp4"));
        UiHarness ui({.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(c.language)}}});
        ui.container()
            .read(mediaBackendProvider())
            ->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
        QPointer<QQuickItem> page = mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/player/SlotPage.qml"));
        ASSERT_TRUE(page);
        auto controller = ui.container().read(playerControllerProvider());
        // Builds both requests of a pass. Only the id differs, so the failing and the playing
        // channel go through the same kind and presentation.
        auto channel = [&](const char *id) {
            return makePlayRequest(
                PlayableMedia({.url = server.urlText(QStringLiteral("/live/u/p/%1.ts").arg(QLatin1String(id))),
                               .kind = MediaKind::live,
                               .itemKey = ItemKey::fromValidText(QStringLiteral("u:%1").arg(QLatin1String(id))),
                               .title = QStringLiteral("Channel %1").arg(QLatin1String(id))}));
        };
        runTask(controller->open(channel("404"), PlayerPresentation::preview), 40s);
        // The failure is read from the player's state rather than from the task that opened the
        // channel.
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::error; }, 40s))
            << controller->engine()->engineLog().join('\n').toStdString();
        // Read only after the error state has been asserted, since `failure` is dereferenced here.
        ASSERT_EQ(controller->snapshot().failure->kind, PlayerFailureKind::notAvailable);
        auto *slot =
            qobject_cast<VideoSlotReporter *>(UiProbe(ui.window()).item(QStringLiteral("torvel-preview-slot")));
        ASSERT_TRUE(slot);

        // The text the player page's card gives for the same failure.
        const auto language = appLanguageFromCode(QString::fromLatin1(c.language));
        ASSERT_TRUE(language);
        // Made with the app's own message function instead of a written-out sentence, so the check
        // follows a change of wording and still demands that the slot and this function agree.
        const QString expected =
            failureMessage(controller->snapshot().failure, std::nullopt, appLocalizationsFor(*language));
        // Each poll takes a new probe, as the text item may not be there yet. `shown` comes first
        // in the condition, so the item is only asked for its content once it has been found.
        ASSERT_TRUE(waitUntil([&] {
            const UiProbe now(ui.window());
            const QQuickItem *text = now.item(QStringLiteral("torvel-preview-failure"));
            return shown(now, "torvel-preview-failure") && text->property("content").toString() == expected;
        })) << dump(UiProbe(ui.window())).toStdString();
        const UiProbe probe(ui.window());
        const ProbedItem &text = must(probe, "torvel-preview-failure");
        EXPECT_EQ(text.mirrored, c.mirrored);
        EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << probe.missingGlyphs().join('\n').toStdString();
        // Inside the box, white letters over the black picture.
        const QRectF box = slot->mapRectToScene(QRectF(0, 0, slot->width(), slot->height()));
        // The text has to lie wholly inside the slot, so a long translation that runs over an edge
        // fails.
        EXPECT_TRUE(box.contains(text.rect)) << text.rect.x() << "," << text.rect.y();
        const QImage frame = frameOf(ui);
        // Each pixel of the text's rectangle is put in one of two groups or in neither. White
        // needs its weakest channel above 200, black its strongest below 30; the grey edges of the
        // letters count for neither.
        int white = 0, black = 0;
        for (qreal y = text.rect.top(); y < text.rect.bottom(); y += 1)
            for (qreal x = text.rect.left(); x < text.rect.right(); x += 1) {
                const QColor p = pixelAt(frame, {x, y});
                white += std::min({p.red(), p.green(), p.blue()}) > 200 ? 1 : 0;
                black += std::max({p.red(), p.green(), p.blue()}) < 30 ? 1 : 0;
            }
        EXPECT_GT(white, 40);
        // Letters cover less of their rectangle than the background does. More white than black
        // would mean a light box instead of text over the picture.
        EXPECT_GT(black, white);
        shots << saveScreenshot(ui.window(), QStringLiteral("player_slot_failure_%1").arg(c.language));

        // A channel that plays takes the words away.
        runTask(controller->open(channel("7"), PlayerPresentation::preview), 40s);
        ASSERT_TRUE(waitUntil([&] { return controller->snapshot().state == PlayerState::playing; }, 40s))
            << controller->engine()->engineLog().join('\n').toStdString();
        EXPECT_TRUE(waitUntil([&] { return !shown(UiProbe(ui.window()), "torvel-preview-failure"); }));
        // Besides the words on screen, the slot's own flag must be cleared by the channel that
        // plays.
        EXPECT_FALSE(slot->playbackFailed());
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    saveContactSheet(shots, QStringLiteral("player_slot_failure_sheet"), 3);
}

// Inside the text subtitle's line boxes: the glyphs in white over the
// picture darkened by the translucent background.
void expectSubtitleOverPicture(const QImage &frame, const SubtitleText &text, const char *where)
{
    SCOPED_TRACE(where);
    int glyphs = 0, dimmed = 0, all = 0;
    // Goes by the line boxes and not by the item's whole rectangle, since the background lies
    // behind the lines. With no boxes the counts stay at 0 and the first expectation fails.
    for (const QRectF &line : text.lineBoxes()) {
        const QRectF box = text.mapRectToScene(line);
        // One pixel is left out at each edge, where the background blends with the picture around
        // it.
        for (qreal y = box.top() + 1; y < box.bottom() - 1; y += 1)
            for (qreal x = box.left() + 1; x < box.right() - 1; x += 1) {
                const QColor c = pixelAt(frame, {x, y});
                ++all;
                glyphs += c.red() > 235 && c.green() > 235 && c.blue() > 235 ? 1 : 0;
                // Goes by the strongest channel, so a bright colour is caught whatever its hue:
                // pure red has 255 and does not count, but darkened to half it has about 128 and
                // does.
                dimmed += std::max({c.red(), c.green(), c.blue()}) <= 150 ? 1 : 0;
            }
    }
    EXPECT_GT(glyphs, 20);
    // More than half of the pixels must be dark. The white glyphs and their edges take up the
    // rest.
    EXPECT_GT(dimmed, all / 2);
}

// Follows one subtitle item through slot, player page with controls, player page without them, and
// back. The look is worked out from the size of the view, so each stage checks new numbers on the
// same objects.
TEST(PlayerHostTest, TextSubtitlesRideOnTheViewAndADoubleTapOnTheSlotOpensThePlayer)
{
    // Each cue has two lines, so the placement of the last line and the margins of both can be
    // checked.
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
        // The cue runs from 0.2 s to 59 s of a 60 s clip, so the same text stays up while the view
        // moves. The blank line at its end closes the cue in the SRT format.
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
        // Remembered to show that a single tap leaves the route alone and that Escape comes back
        // to the same place.
        const QString pageLocation = ui.router().location();

        auto controller = ui.container().read(playerControllerProvider());
        int opens = 0;
        // Connected before the open, or the first entry into the opening state would be missed and
        // the final count of 1 could not be reached.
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
        auto *host = qobject_cast<PlayerHost *>(probe.item(QStringLiteral("torvel-player-host")));
        ASSERT_TRUE(host);
        auto *slot = qobject_cast<VideoSlotReporter *>(probe.item(QStringLiteral("torvel-preview-slot")));
        ASSERT_TRUE(slot);
        auto *subtitle = qobject_cast<SubtitleText *>(probe.item(QStringLiteral("torvel-player-subtitle")));
        ASSERT_TRUE(subtitle);
        SubtitleViewModel *model = subtitle->model();
        ASSERT_TRUE(model);
        // Both are needed before measuring: the text alone may arrive while the view is not yet in
        // the slot, and its size would then be a different one.
        ASSERT_TRUE(waitUntil([&] { return model->text() == cue && host->placement() == u"slot"; }, 40s))
            << model->text().toStdString() << " " << host->placement().toStdString() << "\n"
            << controller->engine()->engineLog().join('\n').toStdString();

        // In the slot: the view's own size makes the look, with the minimum of 14.
        ui.settle();
        MpvVideoItem *const video = host->videoItem();
        // Slot, view and subtitle form one chain of parents. The subtitle therefore travels with
        // the view and needs no move of its own.
        EXPECT_TRUE(video->isAncestorOf(subtitle));
        EXPECT_TRUE(slot->isAncestorOf(subtitle));
        EXPECT_EQ(model->areaWidth(), slot->width());
        EXPECT_EQ(model->fontSize(), 14); // 180 high: 10.44 raised to 14
        // For a slot 180 high this is 14.4. Unlike the font size, the margin is expected at its
        // plain share of the height.
        EXPECT_NEAR(model->bottomMargin(), 0.08 * slot->height(), 1e-9);
        ASSERT_FALSE(subtitle->lineBoxes().isEmpty());
        const QRectF slotRect = slot->mapRectToScene(QRectF(0, 0, slot->width(), slot->height()));
        // The lines are placed from the bottom up: the last one ends at the margin, whatever the
        // number of lines above it. Half a pixel is allowed for rounding.
        EXPECT_NEAR(subtitle->mapRectToScene(subtitle->lineBoxes().last()).bottom(),
                    slotRect.bottom() - model->bottomMargin(), 0.5);
        // A new probe, because the first was taken before the cue had come up.
        probe = UiProbe(ui.window());
        EXPECT_EQ(probe.find(QStringLiteral("torvel-player-subtitle"))->text, std::optional(cue));
        EXPECT_TRUE(probe.find(QStringLiteral("torvel-player-subtitle"))->visible);
        EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << probe.missingGlyphs().join('\n').toStdString();
        expectSubtitleOverPicture(ui.window()->grabWindow(), *subtitle, "slot");
        shots << saveScreenshot(ui.window(), QStringLiteral("player_subtitle_slot_%1").arg(c.language));

        // One tap does nothing; a double tap opens the player page, where the
        // same view with its subtitles fills the window.
        const QPoint centre = slotRect.center().toPoint();
        // Scene coordinates serve as window coordinates here, so the centre of the slot can be
        // clicked directly.
        QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, centre);
        ui.settle();
        EXPECT_EQ(ui.router().location(), pageLocation);
        QTest::mouseDClick(ui.window(), Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_TRUE(waitUntil([&] {
            return ui.router().location() == u"/player" && host->placement() == u"fullScreen";
        })) << ui.router().location().toStdString()
            << " " << host->placement().toStdString();
        // Done only after the page has opened; the sizes and margins expected below are all worked
        // out for a height of 1080.
        ui.window()->resize(1920, 1080);
        ASSERT_TRUE(waitUntil([&] { return host->width() == 1920 && host->height() == 1080; }))
            << host->width() << "x" << host->height();
        auto *pageScreen = servicesOf(ui)->pageScreen(ui.router().topPageId());
        auto *screen = pageScreen ? pageScreen->findChild<PlayerPage *>() : nullptr;
        ASSERT_TRUE(screen);
        // While the controls show, the lines stand above their bottom bar,
        // clear of the buttons, still inside the side margins.
        screen->revealControls(QStringLiteral("player-play"));
        ASSERT_TRUE(waitUntil([&] {
            ui.settle();
            const ProbedItem *bar = UiProbe(ui.window()).find(QStringLiteral("player-bottom-bar"));
            return screen->controlsVisible() && bar && bar->visible;
        }));
        ui.settle();
        {
            const UiProbe shown(ui.window());
            const QRectF bar = shown.find(QStringLiteral("player-bottom-bar"))->rect;
            const QRectF play = shown.find(QStringLiteral("player-play"))->rect;
            ASSERT_FALSE(subtitle->lineBoxes().isEmpty());
            // The lowest line decides: if it clears the bar, the lines above it do as well.
            const QRectF last = subtitle->mapRectToScene(subtitle->lineBoxes().last());
            EXPECT_LE(last.bottom(), bar.top() + 0.5) << "the subtitle lies under the controls";
            EXPECT_LT(last.bottom(), play.top());
            EXPECT_EQ(subtitle->text(), cue);
            shots << saveScreenshot(ui.window(), QStringLiteral("player_subtitle_controls_%1").arg(c.language));
        }
        // The page's controls go after their time and leave the picture clear.
        ASSERT_TRUE(waitUntil(
            [&] {
                const ProbedItem *controls = UiProbe(ui.window()).find(QStringLiteral("player-controls"));
                return !screen->controlsVisible() && controls && !controls->visible;
            },
            15s));
        // With the controls gone the lines move down again, and this lets them arrive before their
        // place is measured.
        ui.settle();
        EXPECT_EQ(host->videoItem(), video);
        EXPECT_EQ(video->parentItem(), host);
        EXPECT_TRUE(video->isAncestorOf(subtitle));
        EXPECT_EQ(subtitle->text(), cue);
        // 0.058 of the height: 1080 * 0.058 = 62.64, the same share that gives 10.44 in the slot.
        // Here it is above the minimum of 14 and is used as it is.
        EXPECT_NEAR(model->fontSize(), 62.64, 1e-9);
        EXPECT_NEAR(model->leftMargin(), 62.64, 1e-9);
        EXPECT_NEAR(model->rightMargin(), 62.64, 1e-9);
        // 0.08 of 1080. The last line has to end at 1080 - 86.4 = 993.6.
        EXPECT_NEAR(model->bottomMargin(), 86.4, 1e-9);
        EXPECT_NEAR(subtitle->mapRectToScene(subtitle->lineBoxes().last()).bottom(), 1080 - 86.4, 0.5);
        // The lines may use the width from 62.64 to 1857.36; the tiny allowance covers
        // floating-point error only.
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
        // The model has to follow the smaller view again, so the large font of the page must not
        // stay behind.
        EXPECT_EQ(model->fontSize(), 14);
        EXPECT_EQ(subtitle->text(), cue);
        EXPECT_EQ(controller->snapshot().state, PlayerState::playing);
        // One open and one render context for the whole trip: neither the player page nor the
        // return to the slot started the stream or the renderer again.
        EXPECT_EQ(opens, 1);
        EXPECT_EQ(host->videoItem()->output()->renderContexts(), 1);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    saveContactSheet(shots, QStringLiteral("player_subtitle_sheet"), 2);
}

} // namespace
