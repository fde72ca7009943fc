// The SHA-256 of a downloaded update file (300 MiB, the largest the signed
// manifest allows) computed on the pool, as the downloader does: its speed,
// and the longest gap of the UI thread's event loop while it runs.
#include "bench_scale.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "update/update_downloader.h"

#include "frame/async/pool_run.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

static void BM_UpdateFileSha256OnPool(benchmark::State &state)
{
    torvel::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("setup.exe"));
    const qint64 size = 300LL * 1024 * 1024;
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the file");
            return;
        }
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 31);
        for (qint64 written = 0; written < size; written += block.size())
            f.write(block);
    }
    qint64 longestGapUs = 0;
    for (auto _ : state) {
        // A 1 ms timer on the UI thread: the longest time between its ticks.
        QElapsedTimer since;
        since.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGapUs = std::max(longestGapUs, since.nsecsElapsed() / 1000);
            since.restart();
        });
        tick.start();
        const QString digest = torvel::test::runTask(torvel::runOnPool([path] { return torvel::sha256OfFile(path); }),
                                                     std::chrono::minutes(5));
        tick.stop();
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["longest_ui_gap_ms"] = static_cast<double>(longestGapUs) / 1000.0;
}
BENCHMARK(BM_UpdateFileSha256OnPool)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(torvel::bench::iterations(3))
    ->UseRealTime();
