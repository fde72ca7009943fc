// The whole guide import of one playlist in its worker thread, into a
// database file: the generated guide (2,000 channels, 200 programmes each,
// about 131 MB), 2,000 live channels linked by their ids with 7 catch-up
// days (every programme wanted), the clock at 14 Dec 2026 00:00 UTC. The
// first import, then the same file again under a new ETag (pass 1, a second
// generation and the deletion passes of the first), each followed by the
// incremental vacuum. Reports MB/s (wall time), the time of each kind of
// database job (the rest is reading and matching in the worker), the time of a
// deletion pass over the older generation in the first and the last third of
// those passes (median), the guide purge apart, the growth of the resident
// set, and the longest wait of a screen's now/next read through the reader
// connection, one every 10 ms, with the longest time such a read itself took.

#include "bench_guide.h"
#include "bench_rss.h"
#include "data/catalog_reads.h"
#include "data/epg_dao.h"
#include "guide/epg_import_run.h"
#include "support/run_task.h"

#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace torvel;
using bench::files;
using bench::kChannels;

namespace {

constexpr qint64 kNowMicros = 1'797'206'400'000'000LL; // 2026-12-14 00:00 UTC

// Database jobs by what their slowest statement did.
struct JobTimes {
    std::mutex mutex;
    std::map<QString, double> ms;
    std::map<QString, int> count;
    std::vector<double> deletionMs; // passes over older generations, in the order they ran

    void add(const DatabaseJobTrace &t)
    {
        const QString sql = t.slowestSql.simplified();
        QString kind = QStringLiteral("other");
        if (sql.startsWith(u"INSERT INTO epg_programmes") || sql.startsWith(u"INSERT INTO \"epg_programmes\""))
            kind = QStringLiteral("programme chunks");
        else if (sql.startsWith(u"DELETE FROM epg_programmes WHERE id IN"))
            kind = QStringLiteral("deletion passes");
        else if (sql.startsWith(u"DELETE FROM epg_programmes"))
            kind = QStringLiteral("purge");
        else if (sql.contains(u"epg_channels"))
            kind = QStringLiteral("guide channels");
        else if (sql.contains(u"epg_map"))
            kind = QStringLiteral("links");
        else if (sql.contains(u"incremental_vacuum"))
            kind = QStringLiteral("vacuum");
        const double ms = std::chrono::duration<double, std::milli>(t.end - t.start).count();
        std::lock_guard lock(mutex);
        this->ms[kind] += ms;
        ++count[kind];
        if (kind == u"deletion passes" && sql.contains(u"gen < ?"))
            deletionMs.push_back(ms);
    }
};

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<CatalogDatabase> db;
    std::unique_ptr<CatalogDatabase> reader;
    qint64 source = 0;
    EpgImportJob job;
};

Setup &setup()
{
    static Setup s = [] {
        Setup out;
        out.db = CatalogDatabase::open(out.dir.filePath(QStringLiteral("torvel.sqlite")));
        out.reader = openCatalogReader(*out.db);
        test::runTask(
            out.db->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'b', 'm3u_url')")));
        EpgDao dao(*out.db);
        out.source = test::runTask(dao.ensureSource(QStringLiteral("http://127.0.0.1:1/guide.xml")));
        out.job.playlistId = 1;
        for (int c = 0; c < kChannels; ++c)
            out.job.channels << EpgImportChannel{QStringLiteral("x:%1").arg(c + 1), QStringLiteral("Channel %1").arg(c),
                                                 QStringLiteral("channel%1").arg(c),
                                                 QStringLiteral("ch%1.example").arg(c), std::nullopt};
        out.job.pastDays = 7;
        out.job.language = QStringLiteral("en");
        return out;
    }();
    return s;
}

// A screen's now/next read every 10 ms on this thread while `work` runs; the
// longest wait from asking to the answer.
template <typename T>
T withScreenReads(QCoro::Task<T> work, double &longestWaitMs)
{
    Setup &s = setup();
    bool busy = false;
    QTimer timer;
    int channel = 0;
    const auto read = [&]() -> QCoro::Task<void> {
        busy = true;
        const auto asked = std::chrono::steady_clock::now();
        auto task = s.reader->execute(
            QStringLiteral("SELECT p.title, p.start_utc, p.stop_utc FROM epg_programmes p JOIN epg_sources s ON "
                           "s.id = p.source_id AND p.gen = s.cur_gen WHERE p.source_id = ? AND p.xml_id = ? AND "
                           "p.stop_utc > ? ORDER BY p.start_utc LIMIT 2"),
            {s.source, QStringLiteral("ch%1.example").arg(channel++ % kChannels), kNowMicros});
        co_await std::move(task);
        longestWaitMs = std::max(
            longestWaitMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
        busy = false;
    };
    std::vector<QCoro::Task<void>> reads;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!busy)
            reads.push_back(read());
    });
    timer.start(10);
    T result = test::runTask(std::move(work), std::chrono::minutes(10));
    timer.stop();
    test::waitUntil([&] { return !busy; });
    return result;
}

QCoro::Task<EpgImportResult> importThenVacuum(EpgImportJob job)
{
    Setup &s = setup();
    auto import = runEpgImportInWorker(*s.db, std::move(job));
    EpgImportResult result = co_await std::move(import);
    auto vacuum = s.db->incrementalVacuum();
    co_await std::move(vacuum);
    co_return result;
}

// Argument: the import's number (0 the first, 1 the re-import under a new ETag).
void BM_EpgImport(benchmark::State &state)
{
    Setup &s = setup();
    const QString path = files().plain;
    for (auto _ : state) {
        state.PauseTiming();
        // The stored state that this case starts from.
        test::runTask(s.db->execute(QStringLiteral("DELETE FROM epg_programmes")));
        test::runTask(s.db->execute(QStringLiteral("DELETE FROM epg_channels")));
        test::runTask(s.db->execute(QStringLiteral("UPDATE epg_sources SET cur_gen = 0, max_gen = 0, etag = NULL")));
        EpgImportJob job = s.job;
        job.clockOffsetMicros = kNowMicros - microsSinceEpoch(systemUtcNow());
        job.sources = {EpgImportSource{s.source, true, path, QStringLiteral("\"e1\""), std::nullopt, true}};
        if (state.range(0) == 1) {
            double ignored = 0;
            withScreenReads(importThenVacuum(job), ignored);
            job.sources[0].etag = QStringLiteral("\"e2\"");
        }
        JobTimes times;
        s.db->worker()->setJobObserver([&times](const DatabaseJobTrace &t) { times.add(t); });
        // The reader's own time per read: a long wait with short reads is time spent queued.
        std::atomic<double> longestReadMs = 0;
        s.reader->worker()->setJobObserver([&longestReadMs](const DatabaseJobTrace &t) {
            const double ms = std::chrono::duration<double, std::milli>(t.end - t.start).count();
            if (ms > longestReadMs.load())
                longestReadMs = ms;
        });
        bench::resetPeak();
        const qint64 before = bench::statusKb("VmRSS:");
        double longestWaitMs = 0;
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        const EpgImportResult r = withScreenReads(importThenVacuum(job), longestWaitMs);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.PauseTiming();
        s.db->worker()->setJobObserver({});
        s.reader->worker()->setJobObserver({});
        state.counters["longest_screen_read_ms"] = longestReadMs.load();
        const auto outcome = r.outcomes.find(s.source);
        if (outcome == r.outcomes.end() || outcome->second.error ||
            outcome->second.programmes != qint64(kChannels) * bench::kPerChannel)
            state.SkipWithError("wrong programme count");
        double dbMs = 0;
        for (const auto &[kind, ms] : times.ms) {
            state.counters[("ms_" + kind).toStdString()] = ms;
            dbMs += ms;
        }
        state.counters["ms_reading_and_matching"] = seconds * 1000 - dbMs;
        state.counters["deletion_passes"] = times.count[QStringLiteral("deletion passes")];
        // Later passes over the older generation must not cost more than the
        // first ones. Medians of the first and the last third: every few passes
        // one also pays for a checkpoint, and a pass that waited for the
        // processor, or the final one that finds nothing, does not count.
        const auto &passes = times.deletionMs;
        const size_t third = std::min(passes.size(), std::max<size_t>(1, passes.size() / 3));
        const auto median = [](auto from, auto to) {
            std::vector<double> v(from, to);
            if (v.empty())
                return 0.0;
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        state.counters["deletion_first_third_median_ms"] = median(passes.begin(), passes.begin() + third);
        state.counters["deletion_last_third_median_ms"] = median(passes.end() - third, passes.end());
        state.counters["deletion_slowest_pass_ms"] =
            passes.empty() ? 0.0 : *std::max_element(passes.begin(), passes.end());
        state.counters["MB_per_s"] = double(files().plainSize) / (1024 * 1024) / seconds;
        state.counters["rss_growth_MB"] = double(bench::statusKb("VmHWM:") - before) / 1024;
        state.counters["longest_screen_read_wait_ms"] = longestWaitMs;
        state.counters["mapped_channels"] = double(r.mappedChannels);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EpgImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
