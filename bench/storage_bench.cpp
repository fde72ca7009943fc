// The storage page's costs: measuring the application's room over an image
// cache of 3,000 files (as many as the cache keeps), and the gaps between
// the window's frames while those 3,000 files are cleared (the deletions
// run on the pool, so the window keeps drawing). Run the second under Xvfb
// with QT_QPA_PLATFORM=xcb for rendered frames.

#include "bench_scale.h"

#include "frame/images/art_image_provider.h"
#include "frame/images/image_cache.h"
#include "ui/settings/storage_usage.h"

#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"
#include "ui_list_support.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

namespace torvel {
namespace {

constexpr int kFiles = 3000;

// kFiles pictures of 12 KB, a tenth of them one folder down; the record
// store naming the top-level ones.
void fillCacheFolder(const QString &folder, const QString &recordFile)
{
    QDir().mkpath(folder + QStringLiteral("/inner"));
    const QByteArray body(12 * 1024, 'p');
    QByteArray records = "{\"name\":\"torvelImages\",\"version\":1,\"objects\":[";
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 86'400'000;
    bool first = true;
    for (int i = 0; i < kFiles; ++i) {
        const bool nested = i % 10 == 9;
        const QString name = QStringLiteral("picture-%1.jpg").arg(i);
        QFile f(folder + (nested ? QStringLiteral("/inner/") : QStringLiteral("/")) + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(body);
        if (nested)
            continue;
        records +=
            QStringLiteral("%1{\"url\":\"http://127.0.0.1:9/%2\",\"file\":\"%2\",\"validTill\":%3,\"touched\":%3}")
                .arg(first ? QString() : QStringLiteral(","), name)
                .arg(until)
                .toUtf8();
        first = false;
    }
    records += "]}";
    QFile store(recordFile);
    if (store.open(QIODevice::WriteOnly))
        store.write(records);
}

void BM_ReadStorageUsage(benchmark::State &state)
{
    test::TempDir dir;
    const QString support = dir.file(QStringLiteral("support"));
    QDir().mkpath(support);
    QFile db(support + QStringLiteral("/torvel.sqlite"));
    if (db.open(QIODevice::WriteOnly))
        db.resize(64 * 1024 * 1024);
    db.close();
    const QString images = dir.file(QStringLiteral("torvelImages"));
    fillCacheFolder(images, dir.file(QStringLiteral("torvelImages.json")));
    const StorageUsageReader reader(StorageFolders{[support]() -> QCoro::Task<QString> {
                                                       const QString path = support;
                                                       co_return path;
                                                   },
                                                   [images] { return images; }});
    qint64 bytes = 0;
    for (auto _ : state) {
        const std::optional<StorageUsage> usage = test::runTask(reader.readStorageUsage());
        bytes = usage ? usage->totalBytes() : -1;
    }
    state.counters["files"] = kFiles;
    state.counters["total_mb"] = double(bytes) / 1048576.0;
}
BENCHMARK(BM_ReadStorageUsage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each repeat: 3,000 files and their records, then the clear while the
// window is asked for a frame at every turn of its event loop.
void BM_FramesWhileClearingImages(benchmark::State &state)
{
    test::UiHarness ui{{.location = QStringLiteral("/settings")}};
    ui.settle();
    test::TempDir dir;
    ImageCacheConfig config;
    config.directory = dir.file(QStringLiteral("torvelImages"));
    config.recordFile = dir.file(QStringLiteral("torvelImages.json"));
    std::vector<double> clears;
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        fillCacheFolder(config.directory, config.recordFile);
        ImageCache cache(config, [](QUrl, HttpHeaders) -> QCoro::Task<ImageHttpResponse> {
            throw ImageLoadError(0, QStringLiteral("offline"));
            co_return ImageHttpResponse();
        });
        ui.settle();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        bench::FrameGaps gaps(ui.window());
        bool done = false;
        auto clearing = [](ImageCache &c, bool &finished) -> QCoro::Task<void> {
            try {
                auto t = clearImageCache(c);
                co_await t;
            } catch (...) {}
            finished = true;
        }(cache, done);
        while (!done) {
            ui.window()->update();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        clears.push_back(double(clock.nsecsElapsed()) / 1e6);
        gaps.stop();
        frames.insert(frames.end(), gaps.gaps().begin(), gaps.gaps().end());
    }
    bench::percentiles(state, frames, "frame");
    if (!frames.empty())
        state.counters["frame_max_ms"] = *std::max_element(frames.begin(), frames.end());
    bench::percentiles(state, clears, "clear");
    state.counters["files"] = kFiles;
}
BENCHMARK(BM_FramesWhileClearingImages)
    ->Iterations(torvel::bench::iterations(5))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace torvel
