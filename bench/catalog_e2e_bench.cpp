// Whole catalog syncs as the application runs them: a job of the sync task in
// its sync worker, against the fake provider on 127.0.0.1 (catalog from a
// fixed seed), timed from the first request until every section is committed
// with its search rows and full-text entries in place (the background
// deletion of the older generation that follows is timed apart). One benchmark per kind of
// playlist (Xtream, M3U link), each with a first sync and a re-sync of the
// same catalog into one database file.
//
// Each sync reports its wall time, the process's CPU time, rows per second, peak resident set, the
// resident set once it has ended (and once the database workers have rested) and
// where the time went: the database worker's jobs are traced and split into
// writes, commits (flips, older generations, the rest), search rows and
// full-text rebuilds; the time the worker had no job of the sync is download
// and parse. Meanwhile a screen probe on this thread reads favorites through
// the read connection and marks a favorite through the writer every 10 ms:
// the longest wait of each, and the job the longest write waited behind;
// how many times the worker committed the sync's shared transaction and
// started the log afresh.
// A thread of its own watches the size of the write-ahead log file beside
// the database: the largest size it saw during the sync (peak log).
//
// Beside them, the limits: the same rows inserted with plain sqlite3 in one
// transaction (with SQLite's default page cache, then with the writer's), and
// the same bytes read from the loopback server unparsed.
//
// Sizes (each divided by TORVEL_BENCH_SCALE): TORVEL_BENCH_LIVE (100000),
// TORVEL_BENCH_MOVIES (200000), TORVEL_BENCH_SERIES (20000) and
// TORVEL_BENCH_M3U (200000 entries, 7 live to 3 movies). scripts/bench-catalog
// sets them from its options and prints the table.
//
// TORVEL_BENCH_JOBS=1 prints each sync's twenty largest shares of the
// worker's time, by kind of job and statement, with their counts.
//
// TORVEL_BENCH_NO_LOG_RESTART=1 runs the syncs with passive checkpoints
// alone, the log never started afresh by the worker (to compare).

#include "bench_rss.h"
#include "bench_scale.h"

#include "data/catalog_reads.h"
#include "data/database_worker.h"
#include "data/user_daos.h"
#include "frame/async/delay.h"
#include "sources/playlists_dao.h"
#include "support/fake_provider.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "sync/catalog_sync_task.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include <sys/resource.h>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// User and system time of the whole process (every thread, the fake
// provider's too) so far.
double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto s = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

qint64 sizeOption(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 n = qEnvironmentVariable(name).toLongLong(&ok);
    return std::max<qint64>(1, (ok && n > 0 ? n : fallback) / bench::scale());
}

template <typename T>
T run(QCoro::Task<T> task)
{
    return test::runTask(std::move(task), std::chrono::minutes(30));
}

// Every job of the writer while the log is attached.
class JobLog {
public:
    explicit JobLog(DatabaseWorker &worker) : worker_(worker)
    {
        worker_.setJobObserver([this](const DatabaseJobTrace &t) {
            std::lock_guard lock(mutex_);
            jobs_.push_back(t);
        });
    }
    ~JobLog() { worker_.setJobObserver({}); }
    std::vector<DatabaseJobTrace> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(jobs_, {});
    }

private:
    DatabaseWorker &worker_;
    std::mutex mutex_;
    std::vector<DatabaseJobTrace> jobs_;
};

enum class JobKind { write, commit, searchItems, fts, probe };

JobKind kindOf(const QString &sql)
{
    const QString s = sql.trimmed().toLower();
    if (s.contains(QLatin1String("search_fts")))
        return JobKind::fts;
    if (s.contains(QLatin1String("search_items")))
        return JobKind::searchItems;
    if (s.contains(QLatin1String("favorites")))
        return JobKind::probe;
    if (s.startsWith(QLatin1String("insert")) || s.startsWith(QLatin1String("replace")))
        return JobKind::write;
    return JobKind::commit;
}

// "write: INSERT INTO channels (…", at most 48 characters of the statement.
std::string jobName(const DatabaseJobTrace &t)
{
    static const char *const kinds[] = {"write", "commit", "search_items", "fts", "probe"};
    QString sql = t.slowestSql.simplified();
    if (sql.size() > 48)
        sql = sql.left(45) + QStringLiteral("...");
    return std::string(kinds[int(kindOf(t.slowestSql))]) + ": " + sql.toStdString();
}

struct Wait {
    Clock::time_point start, end;
    Clock::duration length() const { return end - start; }
};

struct Probe {
    bool stop = false;
    Wait longestRead{}, longestWrite{};
};

QCoro::Task<void> probeReads(CatalogDatabase &reader, qint64 playlistId, Probe &probe)
{
    FavoritesDao favorites(reader);
    while (!probe.stop) {
        const Clock::time_point t0 = Clock::now();
        co_await favorites.list(playlistId, Section::live);
        const Wait w{t0, Clock::now()};
        if (w.length() > probe.longestRead.length())
            probe.longestRead = w;
        co_await delayFor(10ms);
    }
}

QCoro::Task<void> probeWrites(CatalogDatabase &writer, qint64 playlistId, Probe &probe)
{
    FavoritesDao favorites(writer);
    for (int i = 0; !probe.stop; ++i) {
        const Clock::time_point t0 = Clock::now();
        co_await favorites.mark(playlistId, Section::live, QStringLiteral("probe:%1").arg(i % 10),
                                QStringLiteral("Probe"), std::nullopt, systemUtcNow());
        const Wait w{t0, Clock::now()};
        if (w.length() > probe.longestWrite.length())
            probe.longestWrite = w;
        co_await delayFor(10ms);
    }
}

// The largest size of the write-ahead log file while it lives: its size is
// read every millisecond (a stat call) on a thread of its own.
class LogWatch {
public:
    explicit LogWatch(const QString &databaseFile)
        : path_(databaseFile + QStringLiteral("-wal")), thread_([this] {
              while (!stop_.load()) {
                  look();
                  std::this_thread::sleep_for(1ms);
              }
              look();
          })
    {}
    ~LogWatch() { stopAndTakePeak(); }
    qint64 stopAndTakePeak()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return peak_;
    }

private:
    void look() { peak_ = std::max(peak_, QFileInfo(path_).size()); }

    const QString path_;
    std::atomic<bool> stop_{false};
    qint64 peak_ = 0; // the watching thread's until it is joined
    std::thread thread_;
};

struct SyncFigures {
    double wall = 0, cpu = 0, downloadParse = 0, write = 0, commit = 0, searchItems = 0, fts = 0, cleanup = 0;
    std::vector<double> ftsRebuilds;
    double peakMb = 0, restMb = 0, restedMb = 0, peakLogMb = 0, readWaitMs = 0, writeWaitMs = 0;
    int batchCommits = 0, logRestarts = 0;
    std::string writeWaitedBehind = "-";
    bool done = false;
};

struct Playground {
    test::TempDir dir;
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    std::unique_ptr<CatalogDatabase> reader = openCatalogReader(*db);
    CatalogSyncTask task{*db,
                         [](QString) -> QCoro::Task<std::optional<QString>> {
                             co_return std::optional<QString>(QStringLiteral("secret"));
                         },
                         []() -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; }, systemUtcNow};

    ~Playground()
    {
        reader->close();
        db->close();
    }
};

// The sync with the probes running, until the worker's background work (the
// older generations' deletion) is done too; `resultAt` is when the sync
// reported its result.
QCoro::Task<CatalogSyncResult> syncWithProbe(Playground &p, qint64 playlistId, Probe &probe,
                                             Clock::time_point &resultAt)
{
    QCoro::Task<void> reads = probeReads(*p.reader, playlistId, probe);
    QCoro::Task<void> writes = probeWrites(*p.db, playlistId, probe);
    CatalogSyncResult result = co_await p.task.runCatalogSync(playlistId, {});
    resultAt = Clock::now();
    while (p.db->worker()->hasBackgroundWork())
        co_await delayFor(5ms);
    probe.stop = true;
    co_await std::move(reads);
    co_await std::move(writes);
    co_return result;
}

SyncFigures syncOnce(Playground &p, qint64 playlistId)
{
    SyncFigures f;
    JobLog log(*p.db->worker());
    LogWatch logWatch(p.db->worker()->filePath());
    Probe probe;
    bench::resetPeak();
    const int commits0 = p.db->worker()->batchCommits();
    const int restarts0 = p.db->worker()->logRestarts();
    const double cpu0 = processCpuSeconds();
    const Clock::time_point t0 = Clock::now();
    Clock::time_point t1;
    const CatalogSyncResult result = run(syncWithProbe(p, playlistId, probe, t1));
    f.cleanup = seconds(Clock::now() - t1);
    f.batchCommits = p.db->worker()->batchCommits() - commits0;
    f.logRestarts = p.db->worker()->logRestarts() - restarts0;
    f.peakLogMb = double(logWatch.stopAndTakePeak()) / (1024 * 1024);
    f.cpu = processCpuSeconds() - cpu0;
    f.peakMb = double(bench::statusKb("VmHWM:")) / 1024;
    // Once the sync's own work has ended (what it runs on the thread pool included).
    QThreadPool::globalInstance()->waitForDone();
    f.restMb = double(bench::statusKb("VmRSS:")) / 1024;
    // Once the database workers have rested as well (they give their page
    // caches back after a few seconds without a job).
    std::this_thread::sleep_for(std::chrono::seconds(8));
    QThreadPool::globalInstance()->waitForDone();
    f.restedMb = double(bench::statusKb("VmRSS:")) / 1024;
    f.done = result.phase == SyncPhase::done;
    if (!f.done)
        qWarning("sync failed: %s", qPrintable(result.toString()));
    f.wall = seconds(t1 - t0);

    const std::vector<DatabaseJobTrace> jobs = log.take();
    double busy = 0;
    for (const DatabaseJobTrace &j : jobs) {
        if (j.start >= t1)
            continue; // the background deletion after the result
        const double s = seconds(j.end - j.start);
        switch (kindOf(j.slowestSql)) {
        case JobKind::write: f.write += s; break;
        case JobKind::commit: f.commit += s; break;
        case JobKind::searchItems: f.searchItems += s; break;
        case JobKind::fts:
            f.fts += s;
            f.ftsRebuilds.push_back(s);
            break;
        case JobKind::probe: continue;
        }
        busy += s;
    }
    f.downloadParse = std::max(0.0, f.wall - busy);
    if (qEnvironmentVariableIntValue("TORVEL_BENCH_JOBS") == 1) {
        // The sync's jobs by kind and statement, the longest share first.
        std::map<std::string, std::pair<double, int>> byStatement;
        for (const DatabaseJobTrace &j : jobs) {
            if (j.start >= t1)
                continue;
            auto &[s, n] = byStatement[jobName(j)];
            s += seconds(j.end - j.start);
            ++n;
        }
        std::vector<std::pair<double, std::string>> sorted;
        for (const auto &[name, sn] : byStatement)
            sorted.emplace_back(sn.first, name + " x" + std::to_string(sn.second));
        std::sort(sorted.rbegin(), sorted.rend());
        for (size_t i = 0; i < std::min<size_t>(sorted.size(), 20); ++i)
            std::fprintf(stderr, "  %8.3f s  %s\n", sorted[i].first, sorted[i].second.c_str());
    }
    f.readWaitMs = seconds(probe.longestRead.length()) * 1000;
    f.writeWaitMs = seconds(probe.longestWrite.length()) * 1000;
    // The longest job of the sync that ran during the longest favorite write.
    const DatabaseJobTrace *behind = nullptr;
    for (const DatabaseJobTrace &j : jobs) {
        if (kindOf(j.slowestSql) == JobKind::probe || j.end < probe.longestWrite.start ||
            j.start > probe.longestWrite.end)
            continue;
        if (!behind || j.end - j.start > behind->end - behind->start)
            behind = &j;
    }
    if (behind)
        f.writeWaitedBehind =
            jobName(*behind) +
            QStringLiteral(" (%1 ms)").arg(seconds(behind->end - behind->start) * 1000, 0, 'f', 0).toStdString();
    return f;
}

// The rows a sync leaves in the catalog tables, inserted again with plain
// sqlite3 into a new file of the same schema, in one transaction; with
// SQLite's default page cache, or with a cache of cacheKib KiB.
double plainInserts(const QString &syncedFile, const QString &emptyFile, int cacheKib = 0)
{
    {
        const std::unique_ptr<CatalogDatabase> schema = CatalogDatabase::open(emptyFile);
        run(schema->execute(QStringLiteral("SELECT 1")));
        schema->close();
    }
    sqlite3 *from = nullptr, *to = nullptr;
    sqlite3_open_v2(syncedFile.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(emptyFile.toUtf8().constData(), &to, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(to, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (cacheKib > 0)
        sqlite3_exec(to, ("PRAGMA cache_size = -" + std::to_string(cacheKib)).c_str(), nullptr, nullptr, nullptr);

    struct Table {
        std::string name;
        int columns = 0;
        std::vector<sqlite3_value *> values;
    };
    std::vector<Table> tables;
    for (const char *name : {"categories", "channels", "channel_categories", "movies", "series", "episodes"}) {
        sqlite3_stmt *read = nullptr;
        if (sqlite3_prepare_v2(from, (std::string("SELECT * FROM ") + name).c_str(), -1, &read, nullptr) != SQLITE_OK)
            continue;
        Table t{name, sqlite3_column_count(read), {}};
        while (sqlite3_step(read) == SQLITE_ROW)
            for (int c = 0; c < t.columns; ++c)
                t.values.push_back(sqlite3_value_dup(sqlite3_column_value(read, c)));
        sqlite3_finalize(read);
        tables.push_back(std::move(t));
    }
    sqlite3_close_v2(from);

    const Clock::time_point t0 = Clock::now();
    sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr);
    for (const Table &t : tables) {
        std::string sql = "INSERT INTO " + t.name + " VALUES (?";
        for (int c = 1; c < t.columns; ++c)
            sql += ",?";
        sql += ")";
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(to, sql.c_str(), -1, &insert, nullptr);
        for (size_t row = 0; row < t.values.size(); row += size_t(t.columns)) {
            for (int c = 0; c < t.columns; ++c)
                sqlite3_bind_value(insert, c + 1, t.values[row + size_t(c)]);
            if (sqlite3_step(insert) != SQLITE_DONE)
                qWarning("plain insert into %s: %s", t.name.c_str(), sqlite3_errmsg(to));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr);
    const double took = seconds(Clock::now() - t0);
    sqlite3_close_v2(to);
    for (Table &t : tables)
        for (sqlite3_value *v : t.values)
            sqlite3_value_free(v);
    return took;
}

struct ReadFigures {
    double seconds = 0;
    qint64 bytes = 0;
};

// The bodies of these addresses, one after another, read and dropped.
ReadFigures loopbackRead(const QStringList &urls)
{
    QNetworkAccessManager network;
    ReadFigures f;
    const Clock::time_point t0 = Clock::now();
    for (const QString &url : urls) {
        QNetworkRequest request{QUrl(url)};
        QNetworkReply *reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { f.bytes += reply->readAll().size(); });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        f.bytes += reply->readAll().size();
        reply->deleteLater();
    }
    f.seconds = seconds(Clock::now() - t0);
    return f;
}

void report(benchmark::State &state, const char *prefix, const SyncFigures &f, double rows)
{
    const std::string p = prefix;
    state.counters[p + "wall_s"] = f.wall;
    state.counters[p + "rows_per_s"] = rows / f.wall;
    state.counters[p + "cpu_s"] = f.cpu;
    state.counters[p + "peak_mb"] = f.peakMb;
    state.counters[p + "rest_mb"] = f.restMb;
    state.counters[p + "rested_mb"] = f.restedMb;
    state.counters[p + "peak_log_mb"] = f.peakLogMb;
    state.counters[p + "download_parse_s"] = f.downloadParse;
    state.counters[p + "write_s"] = f.write;
    state.counters[p + "commit_s"] = f.commit;
    state.counters[p + "search_items_s"] = f.searchItems;
    state.counters[p + "fts_s"] = f.fts;
    state.counters[p + "cleanup_s"] = f.cleanup;
    for (size_t i = 0; i < f.ftsRebuilds.size(); ++i)
        state.counters[p + "fts" + std::to_string(i + 1) + "_s"] = f.ftsRebuilds[i];
    state.counters[p + "read_wait_ms"] = f.readWaitMs;
    state.counters[p + "favorite_wait_ms"] = f.writeWaitMs;
    state.counters[p + "done"] = f.done ? 1 : 0;
    state.counters[p + "batch_commits"] = f.batchCommits;
    state.counters[p + "log_restarts"] = f.logRestarts;
}

// Both syncs, the plain inserts of the rows and the loopback read of the
// playlist's replies; the label names the jobs the longest favorite writes
// waited behind ("first=…|resync=…").
void syncBench(benchmark::State &state, const Playlist &playlist, double rows, const QStringList &urls)
{
    for (auto _ : state) {
        Playground p;
        if (qEnvironmentVariableIntValue("TORVEL_BENCH_NO_LOG_RESTART") == 1)
            p.db->worker()->setLogLimits(LogLimits{.restartPages = std::numeric_limits<int>::max() / 2});
        PlaylistsDao playlists(*p.db);
        const qint64 id = run(playlists.insertPlaylist(playlist));
        const SyncFigures first = syncOnce(p, id);
        const SyncFigures again = syncOnce(p, id);
        const QString file = p.db->worker()->filePath();
        const double plain = plainInserts(file, p.dir.file(QStringLiteral("plain.sqlite")));
        const double plainCached =
            plainInserts(file, p.dir.file(QStringLiteral("plain-cached.sqlite")), kWriterCacheKib);
        const ReadFigures read = loopbackRead(urls);

        state.SetIterationTime(first.wall);
        report(state, "first_", first, rows);
        report(state, "resync_", again, rows);
        state.counters["rows"] = rows;
        state.counters["plain_insert_s"] = plain;
        state.counters["plain_insert_rows_per_s"] = rows / plain;
        state.counters["plain_insert_cached_s"] = plainCached;
        state.counters["loopback_read_s"] = read.seconds;
        state.counters["loopback_read_mb"] = double(read.bytes) / (1024 * 1024);
        state.SetLabel("first=" + first.writeWaitedBehind + "|resync=" + again.writeWaitedBehind);
    }
}

int categories(qint64 items, int per) { return int(std::clamp<qint64>(items / per, 1, 500)); }

void BM_XtreamCatalogSync(benchmark::State &state)
{
    test::FakeProvider::Options options;
    options.catalog.seed = 45;
    options.catalog.liveStreams = int(sizeOption("TORVEL_BENCH_LIVE", 100'000));
    options.catalog.movies = int(sizeOption("TORVEL_BENCH_MOVIES", 200'000));
    options.catalog.series = int(sizeOption("TORVEL_BENCH_SERIES", 20'000));
    options.catalog.liveCategories = categories(options.catalog.liveStreams, 500);
    options.catalog.vodCategories = categories(options.catalog.movies, 1000);
    options.catalog.seriesCategories = categories(options.catalog.series, 200);
    test::FakeProvider provider(options);

    Playlist playlist;
    playlist.uid = QStringLiteral("bench-xtream");
    playlist.name = QStringLiteral("Xtream bench");
    playlist.kind = PlaylistKind::xtream;
    playlist.baseUrl = provider.baseUrl();
    playlist.username = options.username;

    QStringList urls;
    for (const char *action : {"get_live_categories", "get_live_streams", "get_vod_categories", "get_vod_streams",
                               "get_series_categories", "get_series"})
        urls << provider.baseUrl() + QStringLiteral("/player_api.php?username=%1&password=%2&action=%3")
                                         .arg(options.username, options.password, QLatin1String(action));
    const double rows = double(options.catalog.liveStreams + options.catalog.movies + options.catalog.series);
    syncBench(state, playlist, rows, urls);
}
BENCHMARK(BM_XtreamCatalogSync)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_M3uCatalogSync(benchmark::State &state)
{
    const qint64 entries = sizeOption("TORVEL_BENCH_M3U", 200'000);
    test::FakeProvider::Options options;
    options.catalog.seed = 45;
    options.catalog.liveStreams = int(entries * 7 / 10);
    options.catalog.movies = int(entries - entries * 7 / 10);
    options.catalog.liveCategories = categories(options.catalog.liveStreams, 500);
    test::FakeProvider provider(options);

    const QString url = provider.baseUrl() + QStringLiteral("/get.php?username=%1&password=%2&type=m3u_plus&output=ts")
                                                 .arg(options.username, options.password);
    Playlist playlist;
    playlist.uid = QStringLiteral("bench-m3u");
    playlist.name = QStringLiteral("M3U bench");
    playlist.kind = PlaylistKind::m3uUrl;
    playlist.m3uUrl = url;
    syncBench(state, playlist, double(entries), {url});
}
BENCHMARK(BM_M3uCatalogSync)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
