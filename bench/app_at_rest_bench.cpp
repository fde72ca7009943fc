// The real program at rest on Live TV after a large first sync: started in
// a home of its own on the display (run under Xvfb), the fake provider's
// Xtream login typed in from the welcome page by keys, as the end-to-end
// roads do, over a catalog of 100,000 live channels, 200,000 films and
// 20,000 series (TORVEL_BENCH_SCALE divides them). Once Live TV shows its
// first row the bench waits until the program rests (its processor time
// grows by less than 1 % over 10 s: the sync, the guide and the databases'
// rest are behind it) and reports its resident set then, the time to that
// rest and the resident set on the welcome page (3 s after it showed)
// before the login.
#include "bench_scale.h"
#include "host/e2e_road_kit.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

using namespace torvel::test::e2e;

// A process's resident set in MiB, from its /proc status.
double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return -1;
}

// A process's processor time (user and system) in seconds, or -1.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis; utime and stime
    // are the 14th and 15th of the whole line.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

void BM_AppAtRestOnLiveTvAfterALargeSync(benchmark::State &state)
{
    const int live = int(100'000 / torvel::bench::scale());
    const int movies = int(200'000 / torvel::bench::scale());
    const int series = int(20'000 / torvel::bench::scale());
    for (auto _ : state) {
        RoadRun road(QStringLiteral("bench-at-rest"), {},
                     {QStringLiteral("--live"), QString::number(live), QStringLiteral("--movies"),
                      QString::number(movies), QStringLiteral("--series"), QString::number(series)});
        if (!road.ready()) {
            state.SkipWithError("the fake provider or its clip could not start");
            return;
        }
        App app;
        const qint64 pid = app.process().processId();
        if (!app.waitForLine(QStringLiteral("ui: location /welcome"), 60000)) {
            state.SkipWithError("the welcome page never showed");
            return;
        }
        app.waitUntil([] { return false; }, 3000);
        const double welcomeMb = residentMb(pid);
        const auto start = std::chrono::steady_clock::now();
        road.addXtreamLoginFromWelcome(app);
        if (::testing::Test::HasFatalFailure()) {
            state.SkipWithError("the login could not be added by keys");
            return;
        }
        const double liveShownS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // At rest: less than 0.1 s of processor time in 10 s, for at most
        // 15 minutes.
        double before = cpuSeconds(pid);
        bool rested = false;
        for (int i = 0; i < 90 && !rested; ++i) {
            app.waitUntil([] { return false; }, 10000);
            const double now = cpuSeconds(pid);
            rested = now >= 0 && now - before < 0.1;
            before = now;
        }
        if (!rested) {
            state.SkipWithError("the program never came to rest");
            return;
        }
        const double restS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["rss_welcome_mb"] = welcomeMb;
        state.counters["rss_at_rest_mb"] = residentMb(pid);
        state.counters["live_shown_s"] = liveShownS;
        state.counters["at_rest_s"] = restS;
        state.counters["channels"] = live;
        // TORVEL_BENCH_HOLD=<s> keeps the program open that long after the
        // figures, to look into it by hand (its pid on standard error).
        if (const int hold = qEnvironmentVariableIntValue("TORVEL_BENCH_HOLD"); hold > 0) {
            std::fprintf(stderr, "bench: the program's pid %lld, held for %d s\n", pid, hold);
            app.waitUntil([] { return false; }, hold * 1000);
        }
        road.finish(app);
    }
}
BENCHMARK(BM_AppAtRestOnLiveTvAfterALargeSync)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
