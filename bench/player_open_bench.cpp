// Time from an engine open of a local clip to its first video frame (libmpv
// rendering into the video item), median of 20 opens. Needs an OpenGL
// display: QT_QPA_PLATFORM=xcb xvfb-run -a build/bench/bench_player_open
// (software OpenGL under Xvfb is chosen by the bench main).
#include "player/engine_config.h"
#include "player/media_backend.h"
#include "player/mpv_video_item.h"
#include "player/player_engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Everything one engine open needs, built once and used for each repetition. The constructor
// either leaves error empty and the rig ready, or sets error. openOnce and the firstFrame handler
// talk through firstFrameGeneration, firstFrameAtNs and waiting.
struct OpenRig {
    QTemporaryDir dir;
    QString clip;
    QQuickWindow window;
    torvel::MpvVideoItem *item = nullptr;
    torvel::MemoryPlayerSettings settings;
    torvel::MediaBackend backend;
    std::unique_ptr<torvel::PlayerEngine> engine;
    QElapsedTimer clock;
    // Highest generation whose first frame has been seen. It only grows, so a value above an
    // earlier reading means a new frame has arrived.
    int firstFrameGeneration = 0;
    qint64 firstFrameAtNs = 0;
    // Set only while openOnce sits in its event loop; null at other times, when the handler has
    // nothing to wake.
    QEventLoop *waiting = nullptr;
    QString error;

    OpenRig()
    {
        clip = dir.filePath(QStringLiteral("clip.mp4"));
        QProcess ff;
        ff.start(QStringLiteral("ffmpeg"), {"-hide_banner",
                                            "-loglevel",
                                            "error",
                                            "-y",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "testsrc=size=640x360:rate=25:duration=4",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "sine=duration=4",
                                            "-c:v",
                                            "libx264",
                                            "-preset",
                                            "ultrafast",
                                            "-pix_fmt",
                                            "yuv420p",
                                            "-c:a",
                                            "aac",
                                            clip});
        // waitForFinished is false both when ffmpeg cannot start and when it takes over 60 s.
        // Returning here leaves engine null and clock unstarted, so openOnce must not be called
        // once error is set.
        if (!ff.waitForFinished(60000) || ff.exitCode() != 0) {
            error = QStringLiteral("could not make the test clip");
            return;
        }
        clock.start();
        window.resize(640, 360);
        item = new torvel::MpvVideoItem(window.contentItem());
        item->setSize(QSizeF(640, 360));
        window.show();
        backend.setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
        // Connected before create() below, so that an output announced during creation already
        // reaches the item.
        QObject::connect(&backend, &torvel::MediaBackend::videoOutputChanged, item, &torvel::MpvVideoItem::setOutput);
        QObject::connect(&backend, &torvel::MediaBackend::event, [this](const torvel::BackendEvent &e) {
            // Repeated or late events are dropped: once generation 3 is recorded, another 3 or a 2
            // returns here, while a 4 is taken.
            if (e.type != torvel::BackendEvent::Type::firstFrame || e.generation <= firstFrameGeneration)
                return;
            firstFrameGeneration = e.generation;
            // Stamped in the handler itself, so the time the waiting loop takes to wake up is not
            // part of the result.
            firstFrameAtNs = clock.nsecsElapsed();
            if (waiting)
                waiting->quit();
        });
        engine = std::make_unique<torvel::PlayerEngine>(&backend, &settings, torvel::PlayerDeviceFacts{});
        // The player and its video surface exist before the first open, as
        // on the player page: the opens measure opening, not start-up.
        backend.create(
            torvel::buildPlayerEngineConfig({}),
            torvel::buildDecoderConfig(torvel::DecoderMode::automatic, torvel::DevicePlatform::linux_, false));
        if (!waitFor([&] { return backend.videoOutput() && backend.videoOutput()->rendererReady(); }, 30000))
            error = QStringLiteral("no video renderer (is an OpenGL display available?)");
    }

    // Runs the event loop until the condition holds or the time is up.
    template <typename Pred>
    bool waitFor(Pred pred, int ms)
    {
        // The condition is tested before any waiting, then again after each slice of about 10 ms
        // in which events are delivered. The last test on return also accepts a condition that
        // came true during the final slice.
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < ms) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return pred();
    }

    // Milliseconds from open to the first frame, or -1.
    double openOnce()
    {
        const torvel::PlayableMedia m({.url = clip, .kind = torvel::MediaKind::movie});
        // Read before the open, so that a first frame reported while open() is still running
        // counts as well.
        const int before = firstFrameGeneration;
        const qint64 startNs = clock.nsecsElapsed();
        // The task is held but not awaited: the first-frame event ends the measurement, not the
        // end of the open.
        auto task = engine->open(m);
        // If the frame is already there, no later event would quit the loop and the call would sit
        // out the full 30 s.
        if (firstFrameGeneration == before) {
            QEventLoop loop;
            waiting = &loop;
            QTimer::singleShot(30000, &loop, &QEventLoop::quit); // generous: a busy machine is slow, not stuck
            loop.exec();
            // The loop dies with this block, so a late first frame must not find a pointer to it.
            waiting = nullptr;
        }
        // Both times come from clock: a start at 2,000,000 ns and a frame at 45,500,000 ns give
        // 43.5 ms.
        return firstFrameGeneration > before ? double(firstFrameAtNs - startNs) / 1e6 : -1;
    }
};

OpenRig &rig()
{
    // Built on the first call and not deleted, so no window or engine is torn down during static
    // destruction. A failed set-up is kept too, and later repetitions report the same error.
    static OpenRig *r = new OpenRig;
    return *r;
}

void BM_OpenToFirstFrame(benchmark::State &state)
{
    OpenRig &r = rig();
    if (!r.error.isEmpty()) {
        state.SkipWithError(r.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const double ms = r.openOnce();
        if (ms < 0) {
            state.SkipWithError("no first frame within 30 s");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
// Aggregates are computed over repetitions, not iterations, so 20 repetitions of one open each
// give the median its 20 samples.
BENCHMARK(BM_OpenToFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

} // namespace
