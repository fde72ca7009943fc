// Time from an engine open of a local clip to its first video frame on screen
// (libmpv rendering into the video item). Needs an OpenGL display: run it
// with QT_QPA_PLATFORM=xcb under X (Xvfb with software OpenGL works).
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

struct OpenRig {
    QTemporaryDir dir;
    QString clip;
    QQuickWindow window;
    torvel::MpvVideoItem *item = nullptr;
    torvel::MemoryPlayerSettings settings;
    torvel::MediaBackend backend;
    std::unique_ptr<torvel::PlayerEngine> engine;
    int firstFrameGeneration = 0;
    bool ok = false;

    OpenRig()
    {
        clip = dir.filePath(QStringLiteral("clip.mp4"));
        QProcess ff;
        ff.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=640x360:rate=25:duration=4", "-f", "lavfi", "-i", "sine=duration=4", "-c:v",
                  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", clip});
        if (!ff.waitForFinished(60000) || ff.exitCode() != 0)
            return;
        window.resize(640, 360);
        item = new torvel::MpvVideoItem(window.contentItem());
        item->setSize(QSizeF(640, 360));
        window.show();
        backend.setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
        QObject::connect(&backend, &torvel::MediaBackend::videoOutputChanged, item, &torvel::MpvVideoItem::setOutput);
        QObject::connect(&backend, &torvel::MediaBackend::event, [this](const torvel::BackendEvent &e) {
            if (e.type == torvel::BackendEvent::Type::firstFrame)
                firstFrameGeneration = e.generation;
        });
        engine = std::make_unique<torvel::PlayerEngine>(&backend, &settings, torvel::PlayerDeviceFacts{});
        ok = true;
    }

    // Milliseconds from open to the first frame, or -1.
    double openOnce()
    {
        torvel::PlayableMedia m;
        m.url = clip;
        m.kind = torvel::MediaKind::movie;
        QElapsedTimer t;
        t.start();
        const int before = backend.generation();
        auto task = engine->open(m);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (firstFrameGeneration > before || t.elapsed() > 15000)
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        return firstFrameGeneration > before ? double(t.nsecsElapsed()) / 1e6 : -1;
    }
};

OpenRig &rig()
{
    static OpenRig *r = new OpenRig;
    return *r;
}

void BM_OpenToFirstFrame(benchmark::State &state)
{
    OpenRig &r = rig();
    if (!r.ok) {
        state.SkipWithError("could not make the test clip");
        return;
    }
    for (auto _ : state) {
        const double ms = r.openOnce();
        if (ms < 0) {
            state.SkipWithError("no first frame (is an OpenGL display available?)");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_OpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);

} // namespace
