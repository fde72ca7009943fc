// M3U reader throughput: decode + parse + classify of a generated playlist
// (Xtream-style live channels, movies and series episodes), fed in 64 KiB
// chunks the way a download arrives. Reports MB/s, entries/s and the growth of
// the resident set during the parse (peak minus the level before it).

#include "bench_rss.h"
#include "sources/m3u_parser.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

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

} // namespace

static void BM_M3uDecodeParseClassify(benchmark::State &state)
{
    const QByteArray &bytes = playlist(int(state.range(0)));
    constexpr qsizetype chunk = 64 * 1024;
    qint64 entries = 0;
    qint64 growthKb = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        {
            M3uParser parser;
            std::vector<M3uEntry> out;
            for (qsizetype i = 0; i < bytes.size(); i += chunk) {
                parser.feed(QByteArrayView(bytes).sliced(i, std::min(chunk, bytes.size() - i)), out);
                entries += qint64(out.size());
                benchmark::DoNotOptimize(out.data());
                out.clear();
            }
            parser.finish(out);
            entries += qint64(out.size());
            if (!parser.summary() || !parser.summary()->complete)
                state.SkipWithError("the parse did not complete");
            growthKb = std::max(growthKb, statusKb("VmHWM:") - before);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.SetItemsProcessed(entries);
    state.counters["playlist_MB"] = double(bytes.size()) / (1024 * 1024);
    state.counters["rss_growth_MB"] = double(growthKb) / 1024;
}
BENCHMARK(BM_M3uDecodeParseClassify)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same playlist gzip-compressed, as providers often serve it.
static void BM_M3uGzipDecodeParseClassify(benchmark::State &state)
{
    const QByteArray plain = playlist(int(state.range(0)));
    QByteArray gz;
    {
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
    }
    constexpr qsizetype chunk = 64 * 1024;
    for (auto _ : state) {
        M3uParser parser;
        std::vector<M3uEntry> out;
        for (qsizetype i = 0; i < gz.size(); i += chunk) {
            parser.feed(QByteArrayView(gz).sliced(i, std::min(chunk, gz.size() - i)), out);
            out.clear();
        }
        parser.finish(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * plain.size());
    state.counters["gzip_MB"] = double(gz.size()) / (1024 * 1024);
}
BENCHMARK(BM_M3uGzipDecodeParseClassify)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Decoding and line splitting alone: the floor under the full parse.
static void BM_M3uDecodeAndSplit(benchmark::State &state)
{
    const QByteArray &bytes = playlist(int(state.range(0)));
    constexpr qsizetype chunk = 64 * 1024;
    struct Lines : M3uTextSink {
        M3uLineSplitter splitter;
        qint64 count = 0;
        void text(QStringView t) override
        {
            splitter.split(t, [this](QStringView) { ++count; });
        }
    };
    for (auto _ : state) {
        M3uTextDecoder decoder;
        Lines lines;
        for (qsizetype i = 0; i < bytes.size(); i += chunk)
            decoder.feed(QByteArrayView(bytes).sliced(i, std::min(chunk, bytes.size() - i)), lines);
        decoder.finish(lines);
        benchmark::DoNotOptimize(lines.count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_M3uDecodeAndSplit)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);
