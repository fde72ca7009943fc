#include "player/support/engine_harness.h"

#include "support/test_http_server.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;

namespace {

using S = PlayerState;

TEST(PlayerEngineHttpTest, SendsTheUserAgentAndStreamHeadersAndReadsBothAudioTracks)
{
    const auto &clips = SharedClips::get();
    struct Case {
        StreamHeaders headers;
        QByteArray agent;
    };
    const Case cases[] = {
        {{}, "Torvel Player/1.0"},
        {{{QStringLiteral(" user-AGENT "), QStringLiteral("Custom/2.0")},
          {QStringLiteral("X-Token"), QStringLiteral("a,b; c")}},
         "Custom/2.0"},
    };
    for (const auto &c : cases) {
        TestHttpServer server;
        server.route(QStringLiteral("/movie/1.m4a"), TestResponse::file(clips.twoAudio3s, "audio/mp4"));
        EngineHarness h;
        auto m = h.media(server.urlText(QStringLiteral("/movie/1.m4a")));
        m.headers = c.headers;
        runTask(h.engine->open(m));
        ASSERT_TRUE(h.waitForState(S::ended, std::chrono::seconds(40)))
            << h.engine->snapshot().toString().toStdString() << "\n"
            << h.engine->engineLog().join('\n').toStdString();
        ASSERT_GE(server.requestCount(), 1);
        for (const auto &r : server.requests()) {
            EXPECT_EQ(r.header("User-Agent"), c.agent);
            if (c.headers.size() > 1) {
                EXPECT_EQ(r.header("X-Token"), "a,b; c"); // one header, not split at the comma
            }
        }
        bool sawTracks = false;
        for (const auto &e : h.events) {
            if (e.type != BackendEvent::Type::tracks || e.audioTracks.size() != 2)
                continue;
            sawTracks = true;
            EXPECT_FALSE(e.hasVideo);
            EXPECT_EQ(e.audioTracks[0].language, QStringLiteral("eng"));
            EXPECT_EQ(e.audioTracks[1].language, QStringLiteral("fra"));
            EXPECT_EQ(e.audioTracks[0].codec, QStringLiteral("aac"));
            EXPECT_EQ(e.audioTracks[0].channels, 1);
        }
        EXPECT_TRUE(sawTracks);
        EXPECT_EQ(h.engine->snapshot().hasVideo, false);
    }
}

TEST(PlayerEngineHttpTest, ConnectionLimitIsRetriedOnceAfterTwoSeconds)
{
    TestHttpServer server;
    QElapsedTimer clock;
    clock.start();
    std::mutex mutex;
    std::vector<qint64> times;
    server.route(QStringLiteral("/live/u/p/7.ts"), [&](const RecordedRequest &) {
        std::lock_guard l(mutex);
        times.push_back(clock.elapsed());
        return TestResponse::text(509, "Bandwidth Limit Exceeded");
    });
    EngineHarness h;
    std::vector<S> states;
    runTask(h.engine->open(h.media(server.urlText(QStringLiteral("/live/u/p/7.ts")), MediaKind::live), 2));
    ASSERT_TRUE(h.waitForState(S::error, std::chrono::seconds(40)));
    EXPECT_EQ(h.engine->snapshot().failure,
              (PlayerFailure{PlayerFailureKind::connectionLimit, QStringLiteral("2 of 2 in use")}));
    EXPECT_EQ(h.engine->snapshot().maxConnections, 2);
    const std::vector<S> expected{S::opening, S::buffering, S::error};
    auto seq = h.stateSequence();
    EXPECT_EQ(seq, expected);
    std::lock_guard l(mutex);
    ASSERT_GE(times.size(), 2u);
    EXPECT_GE(times.back() - times.front(), 1800); // the retry waits 2 s
    for (const auto &s : h.snapshots)
        EXPECT_EQ(s.reconnect, 0); // a connection limit is not a reconnect
}

TEST(PlayerEngineHttpTest, MissingItemIsNotAvailable)
{
    TestHttpServer server;
    EngineHarness h;
    runTask(h.engine->open(h.media(server.urlText(QStringLiteral("/movie/u/p/404.mp4")))));
    ASSERT_TRUE(h.waitForState(S::error, std::chrono::seconds(40)));
    EXPECT_EQ(h.engine->snapshot().failure->kind, PlayerFailureKind::notAvailable);
    EXPECT_EQ(server.requestCount(QStringLiteral("/movie/u/p/404.mp4")), 1);
}

TEST(PlayerEngineHttpTest, RemotePlaylistCannotReadLocalFiles)
{
    TempDir dir;
    const QString segment = makeClip(dir.path(), QStringLiteral("seg.ts"), {2, false, 1, QStringLiteral("ts")});
    ASSERT_FALSE(segment.isEmpty());
    QFile f(segment);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray segmentBytes = f.readAll();

    TestHttpServer server;
    server.route(QStringLiteral("/seg.ts"), TestResponse::file(segment, "video/mp2t"));
    server.route(QStringLiteral("/remote.m3u8"),
                 TestResponse::text(200,
                                    "#EXTM3U\n#EXT-X-TARGETDURATION:5\n#EXTINF:2.0,\n" +
                                        server.urlText("/seg.ts").toUtf8() + "\n#EXT-X-ENDLIST\n",
                                    "application/vnd.apple.mpegurl"));
    server.route(QStringLiteral("/evil.m3u8"),
                 TestResponse::text(200,
                                    "#EXTM3U\n#EXT-X-TARGETDURATION:5\n#EXTINF:2.0,\nfile://" + segment.toUtf8() +
                                        "\n#EXT-X-ENDLIST\n",
                                    "application/vnd.apple.mpegurl"));
    {
        // The same playlist naming the segment over HTTP plays.
        EngineHarness h;
        runTask(h.engine->open(h.media(server.urlText(QStringLiteral("/remote.m3u8")))));
        ASSERT_TRUE(h.waitForState(S::ended, std::chrono::seconds(40)))
            << h.engine->snapshot().toString().toStdString();
    }
    {
        EngineHarness h;
        runTask(h.engine->open(h.media(server.urlText(QStringLiteral("/evil.m3u8")))));
        ASSERT_TRUE(h.waitForState(S::error, std::chrono::seconds(40)))
            << h.engine->snapshot().toString().toStdString();
        for (const auto &s : h.snapshots)
            EXPECT_NE(s.state, S::playing);
    }
    // A local playlist may name local files.
    const QString local = writeHlsPlaylist(dir.path(), QStringLiteral("local.m3u8"), {segment});
    {
        EngineHarness h;
        runTask(h.engine->open(h.media(local)));
        ASSERT_TRUE(h.waitForState(S::ended, std::chrono::seconds(40)))
            << h.engine->snapshot().toString().toStdString();
    }
    Q_UNUSED(segmentBytes);
}

} // namespace
