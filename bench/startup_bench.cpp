// Time from process start to the root window's first frame.
#include "bench_scale.h"

#include "support/build_folder.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

// Each iteration starts a new process and waits for its exit, so the time includes the shutdown
// after the frame.
static void BM_StartToFirstFrame(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TORVEL_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(torvel::test::buildFolder() + QStringLiteral("/torvel_player"), {});
        // Thirty seconds without an exit, or a nonzero exit code, ends the whole benchmark with an
        // error instead of a time.
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            state.SkipWithError("torvel_player did not start and exit cleanly");
            break;
        }
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(5));
