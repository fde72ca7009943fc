// The diagnostics report over a large installation: 30 playlists holding
// 100,000 live channels in 3,000 categories (a tenth of them hidden), on a
// real database file. Measured: the time from the first read to the redacted
// text, and the longest gap of a 1 ms heartbeat on the UI thread meanwhile
// (the reads run on the database worker, one after another; the UI thread
// only collects, renders and redacts). TORVEL_BENCH_SCALE divides the sizes.

#include "ui/help/diagnostics_report.h"

#include "data/catalog_dao.h"
#include "data/catalog_database.h"
#include "data/sections_dao.h"
#include "sources/playlists_dao.h"

#include "bench_scale.h"
#include "report_catalog.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "ui_list_support.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace torvel {
namespace {

DiagnosticsInputs reportBenchInputs(std::shared_ptr<CatalogDatabase> db)
{
    DiagnosticsInputs in;
    in.appVersion = QStringLiteral("1.0.0+1");
    in.now = reportBenchTime();
    in.profile = DeviceProfile::desktopDefault();
    in.fallbackInUse = [] { return false; };
    useDatabaseReads(in, std::move(db));
    in.lastSyncJob = [](qint64) { return std::optional<DiagnosticsSyncJob>(); };
    in.locale = [] { return QStringLiteral("system"); };
    in.decoder = [] { return QStringLiteral("auto"); };
    in.reduceMotion = [] { return false; };
    in.homeFolder = QStringLiteral("/home/bench");
    in.loginName = QStringLiteral("bench");
    for (int i = 0; i < 30; ++i)
        in.logLines << QStringLiteral("[sync] playlist %1 refreshed from http://panel-%1.example:8080").arg(i);
    return in;
}

// The gaps between beats of a 1 ms timer on the calling thread while it lives.
class UiHeartbeat {
public:
    UiHeartbeat()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, double(now - last_) / 1e6);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    // The longest gap so far, the last stretch up to now included.
    double longestMs() const { return std::max(longest_, double(clock_.nsecsElapsed() - last_) / 1e6); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double longest_ = 0;
};

void BM_DiagnosticsTextOfALargeInstallation(benchmark::State &state)
{
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("bench.sqlite")));
    seedReportCatalog(*db);
    std::vector<double> totals;
    double longestGap = 0;
    qsizetype length = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        UiHeartbeat beat;
        clock.start();
        const QString text = test::runTask(diagnosticsText(reportBenchInputs(db)), std::chrono::minutes(5));
        totals.push_back(double(clock.nsecsElapsed()) / 1e6);
        longestGap = std::max(longestGap, beat.longestMs());
        length = text.size();
    }
    bench::percentiles(state, totals, "text");
    state.counters["text_max_ms"] = *std::max_element(totals.begin(), totals.end());
    state.counters["ui_gap_max_ms"] = longestGap;
    state.counters["text_chars"] = double(length);
    state.counters["playlists"] = kReportPlaylists;
    state.counters["channels"] = double(kReportChannels / bench::scale());
    state.counters["categories"] = double(kReportCategories / bench::scale());
}
BENCHMARK(BM_DiagnosticsTextOfALargeInstallation)
    ->Iterations(torvel::bench::iterations(10))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The UI thread's share alone: rendering and redacting a collected report.
void BM_DiagnosticsRenderAndRedact(benchmark::State &state)
{
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("bench.sqlite")));
    seedReportCatalog(*db);
    const DiagnosticsReport report = test::runTask(collectDiagnostics(reportBenchInputs(db)), std::chrono::minutes(5));
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const QString text = redactDiagnostics(report.toText(), report.privateStrings);
        benchmark::DoNotOptimize(text.size());
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    bench::percentiles(state, times, "redact");
    state.counters["private_strings"] = double(report.privateStrings.size());
}
BENCHMARK(BM_DiagnosticsRenderAndRedact)
    ->Iterations(torvel::bench::iterations(20))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace torvel
