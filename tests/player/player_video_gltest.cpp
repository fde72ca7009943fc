#include "player/mpv_video_item.h"
#include "player/support/engine_harness.h"

#include "support/screenshot.h"
#include "support/test_http_server.h"

#include <QImage>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;

namespace {

using S = PlayerState;
using T = BackendEvent::Type;

// Distinct colours in a coarse grid: the test pattern has many, a black or
// empty surface one.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 8; y < image.height(); y += 16)
        for (int x = 8; x < image.width(); x += 16)
            colours.insert(image.pixel(x, y) & 0xF0F0F0);
    return int(colours.size());
}

// A small window filled by a video item, shown.
struct VideoWindow {
    VideoWindow()
    {
        window.resize(320, 240);
        item->setSize(QSizeF(320, 240));
        window.show();
    }
    QQuickWindow window;
    MpvVideoItem *item = new MpvVideoItem(window.contentItem());
};

// Playing, and past `position` into the file.
bool playsPast(EngineHarness &h, std::chrono::seconds position)
{
    return waitUntil(
        [&] { return h.engine->snapshot().state == S::playing && h.engine->snapshot().position > position; },
        std::chrono::seconds(40));
}

// The window shows a picture (the test pattern's colours), saved as `name`.
void expectPictureOnScreen(QQuickWindow &window, const QString &name)
{
    window.update();
    const QString shot = saveScreenshot(&window, name);
    ASSERT_FALSE(shot.isEmpty());
    EXPECT_GE(distinctColours(QImage(shot)), 6) << shot.toStdString();
}

TEST(PlayerVideoTest, ServedClipPlaysToItsEndInTheVideoItem)
{
    const auto &clips = SharedClips::get();
    ASSERT_FALSE(clips.twoTracks5s.isEmpty());
    TestHttpServer server;
    server.route(QStringLiteral("/movie/u/p/42.mp4"), TestResponse::file(clips.twoTracks5s, "video/mp4"));

    VideoWindow shown;
    QQuickWindow &window = shown.window;
    MpvVideoItem *item = shown.item;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    EngineHarness h;
    QObject::connect(h.backend.get(), &MediaBackend::videoOutputChanged, item, &MpvVideoItem::setOutput);
    // The screen shows the video surface before anything plays, as the player page does.
    runTask(h.backend->create(buildPlayerEngineConfig({}),
                              buildDecoderConfig(DecoderMode::automatic, DevicePlatform::linux_, false)));
    ASSERT_NE(h.backend->videoOutput(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return h.backend->videoOutput()->rendererReady(); }, std::chrono::seconds(30)));
    const QString url = server.urlText(QStringLiteral("/movie/u/p/42.mp4"));
    runTask(h.engine->open(h.media(url)));

    // The picture is on screen while it plays.
    ASSERT_TRUE(playsPast(h, std::chrono::seconds(2))) << h.engine->engineLog().join('\n').toStdString();
    expectPictureOnScreen(window, QStringLiteral("player_video_playing"));

    ASSERT_TRUE(h.waitForState(S::ended, std::chrono::seconds(40))) << h.engine->snapshot().toString().toStdString();

    // Events of the open, in the order the player reported them.
    std::vector<T> order;
    bool twoAudioTracks = false;
    int firstFrames = 0;
    std::optional<std::pair<int, int>> size;
    for (const auto &e : h.events) {
        if (e.type == T::logLine)
            continue;
        if (order.empty() || order.back() != e.type)
            order.push_back(e.type);
        if (e.type == T::firstFrame)
            ++firstFrames;
        if (e.type == T::tracks && e.audioTracks.size() == 2 && e.hasVideo)
            twoAudioTracks = true;
        if (e.type == T::videoSize && e.width > 0 && e.height > 0)
            size = std::make_pair(e.width, e.height);
    }
    EXPECT_EQ(firstFrames, 1);
    EXPECT_TRUE(twoAudioTracks);
    EXPECT_EQ(size, std::make_pair(320, 240));
    auto indexOf = [&](T t) { return std::find(order.begin(), order.end(), t) - order.begin(); };
    EXPECT_LT(indexOf(T::firstFrame), indexOf(T::completed));
    EXPECT_LT(indexOf(T::playing), indexOf(T::completed));
    EXPECT_EQ(order.back(), T::completed);

    auto sequence = h.stateSequence();
    if (sequence.size() == 4 && sequence[2] == S::paused)
        sequence.erase(sequence.begin() + 2);
    const std::vector<S> expected{S::opening, S::playing, S::ended};
    EXPECT_EQ(sequence, expected);
    const auto &last = h.engine->snapshot();
    EXPECT_EQ(last.hasVideo, true);
    EXPECT_EQ(last.videoWidth, 320);
    EXPECT_EQ(last.videoHeight, 240);
    EXPECT_EQ(h.settings.armedAtMs, 0); // the first frame confirmed the start
    ASSERT_GE(server.requestCount(), 1);
    EXPECT_EQ(server.requests().first().header("User-Agent"), "Torvel Player/1.0");
}

// A movie without sound opened before the video surface has a renderer waits
// for it, then plays its picture: no failure and no reconnect on the way.
TEST(PlayerVideoTest, VideoOnlyClipOpenedBeforeTheRendererPlaysOnceItIsReady)
{
    const auto &clips = SharedClips::get();
    ASSERT_FALSE(clips.videoOnly3s.isEmpty());
    VideoWindow shown;
    QQuickWindow &window = shown.window;
    MpvVideoItem *item = shown.item;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));

    EngineHarness h;
    EXPECT_EQ(runTask(h.engine->open(h.media(clips.videoOnly3s))), EngineOpenResult::opened);
    ASSERT_TRUE(h.waitForState(S::opening));
    ASSERT_NE(h.backend->videoOutput(), nullptr);
    EXPECT_FALSE(h.backend->videoOutput()->rendererReady());
    // Longer than the clip takes to open, or to end with nothing played.
    EXPECT_FALSE(waitUntil([&] { return h.engine->snapshot().state != S::opening; }, std::chrono::seconds(2)))
        << h.engine->engineLog().join('\n').toStdString();

    item->setOutput(h.backend->videoOutput());
    ASSERT_TRUE(playsPast(h, std::chrono::seconds(1))) << h.engine->engineLog().join('\n').toStdString();
    expectPictureOnScreen(window, QStringLiteral("player_video_only_playing"));
    ASSERT_TRUE(h.waitForState(S::ended, std::chrono::seconds(40))) << h.engine->snapshot().toString().toStdString();

    auto sequence = h.stateSequence();
    if (sequence.size() == 4 && sequence[2] == S::paused)
        sequence.erase(sequence.begin() + 2);
    const std::vector<S> expected{S::opening, S::playing, S::ended};
    EXPECT_EQ(sequence, expected);
    for (const auto &s : h.snapshots)
        EXPECT_EQ(s.reconnect, 0);
    const auto &last = h.engine->snapshot();
    EXPECT_EQ(last.failure, std::nullopt);
    EXPECT_EQ(last.hasVideo, true);
    EXPECT_EQ(last.videoWidth, 320);
    EXPECT_EQ(h.settings.armedAtMs, 0); // the first frame confirmed the start
}

} // namespace
