#include "player/support/engine_harness.h"

#include "player/mpv_player.h"
#include "support/manual_timer_clock.h"
#include "support/test_http_server.h"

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
        TextMap headers;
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
        auto d = h.media(server.urlText(QStringLiteral("/movie/1.m4a"))).data();
        d.headers = c.headers;
        const PlayableMedia m(d);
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

// The retry waits 2 s on the engine's clock, which the test moves by hand:
// the second request can only come from the retry timer.
TEST(PlayerEngineHttpTest, ConnectionLimitIsRetriedOnceAfterTwoSeconds)
{
    using namespace std::chrono_literals;
    TestHttpServer server;
    const QString path = QStringLiteral("/live/u/p/7.ts");
    server.route(path, [](const RecordedRequest &) { return TestResponse::text(509, "Bandwidth Limit Exceeded"); });
    auto clock = std::make_shared<ManualTimerClock>();
    EngineHarness h({}, clock);
    // The first refusal puts the engine back to buffering; the retry timer
    // starts right after, before the event loop runs again.
    bool waiting = false;
    QObject::connect(h.engine.get(), &PlayerEngine::snapshotChanged, [&](const PlayerEngineSnapshot &s) {
        if (s.state == S::buffering && h.engine->engineLog().join('\n').contains(QLatin1String("playback failed")))
            waiting = true;
    });
    runTask(h.engine->open(h.media(server.urlText(path), MediaKind::live), 2));
    ASSERT_TRUE(waitUntil([&] { return waiting; }, 40s)) << h.engine->engineLog().join('\n').toStdString();
    ASSERT_GE(server.requestCount(path), 1);
    const int refused = server.requestCount(path);
    const int opens = h.backend->generation();
    clock->advance(1999ms);
    // The event loop runs on a while: no retry comes before its time.
    EXPECT_FALSE(waitUntil([&] { return h.backend->generation() != opens; }, 300ms));
    EXPECT_EQ(server.requestCount(path), refused);
    EXPECT_EQ(h.engine->snapshot().state, S::buffering);
    clock->advance(1ms);
    ASSERT_TRUE(h.waitForState(S::error, 40s)) << h.engine->engineLog().join('\n').toStdString();
    EXPECT_EQ(h.backend->generation(), opens + 1); // retried once, not again
    EXPECT_GT(server.requestCount(path), refused);
    EXPECT_EQ(h.engine->snapshot().failure,
              (PlayerFailure{PlayerFailureKind::connectionLimit, QStringLiteral("2 of 2 in use")}));
    EXPECT_EQ(h.engine->snapshot().maxConnections, 2);
    const std::vector<S> expected{S::opening, S::buffering, S::error};
    EXPECT_EQ(h.stateSequence(), expected);
    for (const auto &s : h.snapshots)
        EXPECT_EQ(s.reconnect, 0); // a connection limit is not a reconnect
}

// The player is made again after each refusal while the one before still
// shuts down: the new one still hears the FFmpeg lines that tell a
// connection limit from a network failure.
TEST(PlayerEngineHttpTest, AConnectionLimitIsToldApartByEachNewPlayer)
{
    using namespace std::chrono_literals;
    TestHttpServer server;
    const QString path = QStringLiteral("/movie/u/p/9.mp4");
    server.route(path, [](const RecordedRequest &) { return TestResponse::text(509, "Bandwidth Limit Exceeded"); });
    auto clock = std::make_shared<ManualTimerClock>(); // the retry never comes
    EngineHarness h({}, clock);
    const auto failedLine = [&] {
        for (const QString &line : h.engine->engineLog())
            if (line.startsWith(QLatin1String("[engine] playback failed (")))
                return line;
        return QString();
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        runTask(h.engine->open(h.media(server.urlText(path)), 2));
        ASSERT_TRUE(waitUntil([&] { return !failedLine().isEmpty(); }, 40s))
            << h.engine->engineLog().join('\n').toStdString();
        EXPECT_TRUE(failedLine().startsWith(QLatin1String("[engine] playback failed (connectionLimit)")))
            << failedLine().toStdString();
        h.restart();
    }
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

// How the player's property writes fare: the worker over libmpv, no worker
// at all, or a worker whose answer never comes.
enum class PropertyWrites { answered, noClient, neverAnswered };

QCoro::Task<PropertyHandle> handleWhenReleased(CompleterPtr release)
{
    co_await awaitCompleter(release);
    co_return PropertyHandle{};
}

struct PropertyWriteCase {
    PropertyWrites writes;
    // Lets a worker that never answered end with the test.
    CompleterPtr release = makeCompleter();
    ~PropertyWriteCase()
    {
        release->complete();
        waitUntil([] { return false; }, std::chrono::milliseconds(50)); // the waiters resume from the event loop
    }

    void apply(MediaBackend &backend) const
    {
        if (writes == PropertyWrites::noClient)
            backend.setPropertyAccessMaker([](QPointer<MpvPlayer>) { return nullptr; });
        if (writes == PropertyWrites::neverAnswered)
            backend.setPropertyAccessMaker([release = release](QPointer<MpvPlayer>) {
                auto source = [release] { return handleWhenReleased(release); };
                return std::make_unique<PropertyAccess>(std::make_unique<AsyncPropertyClient>(source, QString()));
            });
    }
};

TEST(PlayerEngineHttpTest, RemotePlaylistCannotReadLocalFiles)
{
    TempDir dir;
    const QString segment = makeClip(dir.path(), QStringLiteral("seg.ts"), {2, false, 1, QStringLiteral("ts")});
    ASSERT_FALSE(segment.isEmpty());
    const QString local = writeHlsPlaylist(dir.path(), QStringLiteral("local.m3u8"), {segment});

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
    for (const PropertyWrites writes :
         {PropertyWrites::answered, PropertyWrites::noClient, PropertyWrites::neverAnswered}) {
        SCOPED_TRACE(int(writes));
        PropertyWriteCase c{writes};
        EngineHarness h;
        c.apply(*h.backend);
        auto play = [&](const QString &url, S until) {
            h.snapshots.clear();
            runTask(h.engine->open(h.media(url)));
            const bool reached = waitUntil(
                [&] {
                    const auto now = h.engine->snapshot();
                    return now.state == until && now.media && now.media.value()->url == url;
                },
                std::chrono::seconds(40));
            EXPECT_TRUE(reached) << url.toStdString() << ": " << h.engine->snapshot().toString().toStdString();
            return reached;
        };
        // A local playlist may name local files, and a local clip plays; the
        // remote playlist naming a local file after them gets nothing.
        play(local, S::ended);
        play(segment, S::ended);
        if (play(server.urlText(QStringLiteral("/evil.m3u8")), S::error)) {
            for (const auto &s : h.snapshots)
                EXPECT_NE(s.state, S::playing);
        }
        // The same playlist naming the segment over HTTP plays.
        play(server.urlText(QStringLiteral("/remote.m3u8")), S::ended);
    }
}

} // namespace
