// M3U reader throughput: decode + parse + classify of a generated playlist
// (Xtream-style live channels, movies and series episodes), fed in 64 KiB
// chunks the way a download arrives and taken entry by entry, as the import
// takes them. Reports MB/s, entries/s and the growth of
// the resident set during the parse (peak minus the level before it). Last,
// the whole catalog import of such a playlist into a database.
//
// TORVEL_BENCH_M3U_WRITE=PATH: the plain-text benchmark also writes the
// generated playlist it parses to PATH, so that other parsers can be timed on
// the same bytes (scripts/bench-m3u does).

#include "bench_rss.h"
#include "bench_scale.h"
#include "sources/m3u_parser.h"
#include "support/run_task.h"
#include "sync/m3u_import.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <map>

using namespace torvel;
using bench::resetPeak;
using bench::statusKb;

namespace {

QByteArray generatePlaylist(int entries)
{
    QByteArray out;
    out.reserve(qsizetype(entries) * 210);
    out += "#EXTM3U x-tvg-url=\"http://epg.example.net/guide.xml.gz\"\n";
    static const char *const groups[] = {"FR | G\xC3\xA9n\xC3\xA9raliste",
                                         "UK | Sports",
                                         "AR | \xD8\xA3\xD8\xAE\xD8\xA8\xD8\xA7\xD8\xB1",
                                         "DE | Kinder",
                                         "Movies | Action",
                                         "Series | Drama"};
    for (int i = 0; i < entries; ++i) {
        const QByteArray id = QByteArray::number(100000 + i);
        const int kind = i % 10; // 7 live, 2 movies, 1 episode
        if (kind < 7) {
            out += "#EXTINF:-1 tvg-id=\"ch" + id + ".fr\" tvg-name=\"Channel " + id +
                   " HD\" tvg-logo=\"http://img.example.net/l/" + id + ".png\" group-title=\"" + groups[i % 4] +
                   "\",Channel " + id + " HD\nhttp://line.example.com:8080/live/user77/pass88/" + id + ".ts\n";
        } else if (kind < 9) {
            out += "#EXTINF:-1 tvg-name=\"Film " + id + " (2019)\" tvg-logo=\"http://img.example.net/m/" + id +
                   ".jpg\" group-title=\"" + groups[4] + "\",Film " + id +
                   " (2019)\nhttp://line.example.com:8080/movie/user77/pass88/" + id + ".mkv\n";
        } else {
            out += "#EXTINF:-1 tvg-name=\"Show " + QByteArray::number(i % 500) +
                   "\" tvg-logo=\"http://img.example.net/s/" + id + ".jpg\" group-title=\"" + groups[5] + "\",Show " +
                   QByteArray::number(i % 500) + " S0" + QByteArray::number(1 + i % 5) + "E" +
                   QByteArray::number(10 + i % 80) + "\nhttp://line.example.com:8080/series/user77/pass88/" + id +
                   ".mkv\n";
        }
    }
    return out;
}

const QByteArray &playlist(int entries)
{
    static std::map<int, QByteArray> cache;
    auto it = cache.find(entries);
    if (it == cache.end())
        it = cache.emplace(entries, generatePlaylist(entries)).first;
    return it->second;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

// Also reports the fastest iteration's wall and CPU time (best_wall_s,
// best_cpu_s): on a loaded machine the best run is the one least disturbed.
static void BM_M3uDecodeParseClassify(benchmark::State &state)
{
    const QByteArray &bytes = playlist(int(state.range(0)));
    if (const QString path = qEnvironmentVariable("TORVEL_BENCH_M3U_WRITE"); !path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            state.SkipWithError("cannot write the playlist");
            return;
        }
    }
    constexpr qsizetype chunk = 64 * 1024;
    qint64 entries = 0;
    qint64 growthKb = 0;
    double bestWall = std::numeric_limits<double>::infinity();
    double bestCpu = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        {
            const auto wallStart = std::chrono::steady_clock::now();
            const double cpuStart = processCpuSeconds();
            M3uParser parser;
            for (qsizetype i = 0; i < bytes.size(); i += chunk) {
                parser.push(QByteArrayView(bytes).sliced(i, std::min(chunk, bytes.size() - i)));
                while (M3uEntry *e = parser.nextEntry()) {
                    benchmark::DoNotOptimize(e);
                    ++entries;
                }
            }
            parser.close();
            while (M3uEntry *e = parser.nextEntry()) {
                benchmark::DoNotOptimize(e);
                ++entries;
            }
            bestCpu = std::min(bestCpu, processCpuSeconds() - cpuStart);
            bestWall =
                std::min(bestWall, std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
            if (!parser.summary() || !parser.summary()->complete)
                state.SkipWithError("the parse did not complete");
            growthKb = std::max(growthKb, statusKb("VmHWM:") - before);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.SetItemsProcessed(entries);
    state.counters["playlist_MB"] = double(bytes.size()) / (1024 * 1024);
    state.counters["playlist_bytes"] = double(bytes.size());
    state.counters["entries"] = double(entries) / double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["best_wall_s"] = bestWall;
    state.counters["best_cpu_s"] = bestCpu;
    state.counters["rss_growth_MB"] = double(growthKb) / 1024;
}
BENCHMARK(BM_M3uDecodeParseClassify)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(torvel::bench::iterations(3));

namespace {

QByteArray gzipped(const QByteArray &plain)
{
    QByteArray gz;
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    gz.resize(qsizetype(deflateBound(&zs, uLong(plain.size()))));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef *>(gz.data());
    zs.avail_out = uInt(gz.size());
    deflate(&zs, Z_FINISH);
    gz.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return gz;
}

QCoro::AsyncGenerator<QByteArray> chunksOf(const QByteArray &bytes, qsizetype chunk)
{
    for (qsizetype i = 0; i < bytes.size(); i += chunk)
        co_yield bytes.mid(i, chunk);
}

// Reads a compressed playlist through the asynchronous form in 64 KiB chunks,
// as the import does; reports the decompressed MB/s and the resident growth.
void readGzipStream(benchmark::State &state, const QByteArray &plain)
{
    const QByteArray gz = gzipped(plain);
    qint64 growthKb = 0;
    qint64 entries = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        {
            M3uParser parser(chunksOf(gz, 64 * 1024));
            auto read = [&]() -> QCoro::Task<void> {
                auto stream = parser.entries();
                QCORO_FOREACH(const M3uEntry &e, stream)
                {
                    benchmark::DoNotOptimize(&e);
                    ++entries;
                }
            };
            test::runTask(read(), std::chrono::minutes(10));
            if (!parser.summary() || !parser.summary()->complete)
                state.SkipWithError("the parse did not complete");
            growthKb = std::max(growthKb, statusKb("VmHWM:") - before);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * plain.size());
    state.SetItemsProcessed(entries);
    state.counters["gzip_MB"] = double(gz.size()) / (1024 * 1024);
    state.counters["rss_growth_MB"] = double(growthKb) / 1024;
}

} // namespace

// The generated playlist gzip-compressed, as providers often serve it.
static void BM_M3uGzipDecodeParseClassify(benchmark::State &state)
{
    readGzipStream(state, playlist(int(state.range(0))));
}
BENCHMARK(BM_M3uGzipDecodeParseClassify)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(torvel::bench::iterations(3));

// A playlist that compresses extremely well (one entry repeated): a small
// download that decompresses to range(0) MB of text.
static void BM_M3uGzipHighlyCompressible(benchmark::State &state)
{
    QByteArray plain = "#EXTM3U\n";
    const QByteArray entry = "#EXTINF:-1 tvg-id=\"a.fr\" group-title=\"News\",Channel A\nhttp://h/live/u/p/1.ts\n";
    plain.reserve(state.range(0) << 20);
    while (plain.size() < (state.range(0) << 20))
        plain += entry;
    readGzipStream(state, plain);
}
BENCHMARK(BM_M3uGzipHighlyCompressible)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);

namespace {

// Lines built so that per-item work would grow with the line's length.
QByteArray longLinePlaylist(int shape)
{
    const auto numbered = [](const char *prefix, int count, const char *suffix) {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += prefix + QByteArray::number(i) + suffix;
        return out;
    };
    switch (shape) {
    case 0: return "#EXTINF:-1 " + numbered("a", 100000, "=v ") + ",Name\nhttp://h/x/1.ts\n";
    case 1: return "http://h/x/1.ts|" + numbered("h", 100000, "=v&") + "last=1\n";
    case 2: return "#EXTINF:-1 group-title=\"" + numbered("g", 120000, ";") + "\",N\nhttp://h/x/1.ts\n";
    case 3: return "#EXTM3U x-tvg-url=\"" + numbered("u", 60000, ",") + "\"\nhttp://h/x/1.ts\n";
    default: return numbered("#KODIPROP:k", 100000, "=v\n") + "http://h/x/1.ts\n";
    }
}

void parseWhole(benchmark::State &state, const QByteArray &bytes)
{
    constexpr qsizetype chunk = 64 * 1024;
    for (auto _ : state) {
        M3uParser parser;
        std::vector<M3uEntry> out;
        for (qsizetype i = 0; i < bytes.size(); i += chunk) {
            parser.feed(QByteArrayView(bytes).sliced(i, std::min(chunk, bytes.size() - i)), out);
            out.clear();
        }
        parser.finish(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

} // namespace

// 0: 100,000 attributes in one #EXTINF; 1: 100,000 pipe headers; 2: 120,000
// groups; 3: 60,000 guide links; 4: 100,000 #KODIPROP lines before one entry.
static void BM_M3uLongLine(benchmark::State &state)
{
    static const char *const shapes[] = {"attributes", "pipe headers", "groups", "guide links", "kodi properties"};
    state.SetLabel(shapes[state.range(0)]);
    parseWhole(state, longLinePlaylist(int(state.range(0))));
}
BENCHMARK(BM_M3uLongLine)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

namespace {

// Stream ids that a multiplicative hash without a seed sends to one slot.
QByteArray chosenIdPlaylist(int count)
{
    const quint64 multiplier = 0x9E3779B97F4A7C15ULL;
    quint64 inverse = multiplier;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - multiplier * inverse;
    QByteArray out = "#EXTM3U\n";
    int made = 0;
    for (quint64 r = 1; made < count; ++r) {
        const quint64 stored = r * inverse;
        if (stored > 1 && stored - 1 < 1000000000000000000ULL) {
            out += "http://h/live/u/p/" + QByteArray::number(stored - 1) + ".ts\n";
            ++made;
        }
    }
    return out;
}

QByteArray ordinaryIdPlaylist(int count)
{
    QByteArray out = "#EXTM3U\n";
    for (int i = 0; i < count; ++i)
        out += "http://h/live/u/p/" + QByteArray::number(100000000000000000LL + i) + ".ts\n";
    return out;
}

} // namespace

// range(0): 1 chosen ids, 0 ordinary ones of the same length.
static void BM_M3uStreamIds(benchmark::State &state)
{
    state.SetLabel(state.range(0) ? "chosen" : "ordinary");
    parseWhole(state, state.range(0) ? chosenIdPlaylist(200000) : ordinaryIdPlaylist(200000));
}
BENCHMARK(BM_M3uStreamIds)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Decoding and line splitting alone: the floor under the full parse.
static void BM_M3uDecodeAndSplit(benchmark::State &state)
{
    const QByteArray &bytes = playlist(int(state.range(0)));
    constexpr qsizetype chunk = 64 * 1024;
    struct Lines : M3uTextSink {
        const M3uTextDecoder *decoder = nullptr;
        M3uLineSplitter splitter;
        qint64 count = 0;
        void text(QStringView t) override
        {
            splitter.start(t, decoder->lineBreaks());
            for (QStringView line; splitter.nextLine(line);)
                ++count;
        }
    };
    for (auto _ : state) {
        M3uTextDecoder decoder;
        Lines lines;
        lines.decoder = &decoder;
        for (qsizetype i = 0; i < bytes.size(); i += chunk)
            decoder.feed(QByteArrayView(bytes).sliced(i, std::min(chunk, bytes.size() - i)), lines);
        decoder.finish(lines);
        benchmark::DoNotOptimize(lines.count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_M3uDecodeAndSplit)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(3));

// The catalog import of the generated playlist from a stored file into a
// database on disk: reading, the three sections written in batches and
// flipped, the search rows and index rebuilt, episodes written and the
// previous import's removed. Every iteration after the first replaces the
// catalog of the one before, as a refresh does. Reports entries per second
// and the resident growth during the import.
static void BM_M3uImportFromFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("playlist.m3u"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(playlist(int(state.range(0)))) < 0) {
            state.SkipWithError("cannot write the playlist");
            return;
        }
    }
    auto db = CatalogDatabase::open(dir.filePath(QStringLiteral("torvel.sqlite")));
    test::runTask(db->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'm3u_file')")));
    const CatalogSyncRequest request{.playlist = Playlist{.id = 1, .kind = PlaylistKind::m3uFile, .m3uFilePath = path}};
    qint64 growthKb = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        CatalogSyncRun run(*db, request);
        try {
            test::runTask(run.loadCategoriesBefore());
            test::runTask(importM3uPlaylist(run), std::chrono::minutes(10));
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        growthKb = std::max(growthKb, statusKb("VmHWM:") - before);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.counters["rss_growth_MB"] = double(growthKb) / 1024;
}
BENCHMARK(BM_M3uImportFromFile)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(torvel::bench::iterations(3));
