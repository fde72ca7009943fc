// Guide reader throughput on a generated guide (fixed seed): 2,000 channels,
// then 200 back-to-back programmes per channel, about 131 MB, plain and gzip.
// Reports MB/s of both passes (every channel wanted, and one), the growth of
// the resident set during a pass (peak minus the level before it), and, as
// the yardstick, libxml2's reader walking the same file doing nothing.

#include "bench_rss.h"
#include "guide/xmltv_reader.h"
#include "support/gzip_writer.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <cstdio>
#include <random>

using namespace torvel;
using bench::resetPeak;
using bench::statusKb;

namespace {

constexpr int kChannels = 2000;
constexpr int kPerChannel = 200;

QByteArray xmltvTime(qint64 minutesFromStart)
{
    // Wall time from 2026-12-10 00:00, written with the zone +0100.
    const qint64 secs = daysFromCivil(2026, 12, 10) * 86400 + minutesFromStart * 60;
    const CivilDate d = civilFromDays(secs / 86400);
    const qint64 s = secs % 86400;
    char out[32];
    std::snprintf(out, sizeof out, "%04lld%02u%02u%02lld%02lld00 +0100", static_cast<long long>(d.year), d.month, d.day,
                  static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60));
    return QByteArray(out);
}

struct Files {
    QString plain;
    QString gz;
    qint64 plainSize = 0;
};

const Files &files()
{
    static const Files f = [] {
        Files out;
        const QString dir = QDir::tempPath();
        out.plain = dir + QStringLiteral("/torvel-bench-guide.xml");
        out.gz = out.plain + QStringLiteral(".gz");
        std::mt19937 rng(20261210);
        QFile plain(out.plain);
        plain.open(QIODevice::WriteOnly);
        test::GzipWriter gz;
        QByteArray buf;
        const auto flush = [&](bool force) {
            if (!force && buf.size() < (1 << 20))
                return;
            plain.write(buf);
            gz.write(buf);
            buf.clear();
        };
        buf += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"bench\">\n";
        for (int c = 0; c < kChannels; ++c) {
            buf += "  <channel id=\"ch" + QByteArray::number(c) + ".example\">\n    <display-name>Channel " +
                   QByteArray::number(c) + "</display-name>\n    <icon src=\"http://img.example/ch" +
                   QByteArray::number(c) + ".png\"/>\n  </channel>\n";
            flush(false);
        }
        const QByteArray descr(110, 'd');
        for (int c = 0; c < kChannels; ++c) {
            qint64 at = 0;
            for (int p = 0; p < kPerChannel; ++p) {
                const qint64 length = 15 + qint64(rng() % 106);
                buf += "  <programme start=\"" + xmltvTime(at) + "\" stop=\"" + xmltvTime(at + length) +
                       "\" channel=\"ch" + QByteArray::number(c) + ".example\">\n    <title lang=\"en\">Show " +
                       QByteArray::number(p) + " &amp; Friends</title>\n    <desc lang=\"en\">" + descr +
                       "</desc>\n    <category lang=\"en\">Entertainment</category>\n  </programme>\n";
                at += length;
                flush(false);
            }
        }
        buf += "</tv>\n";
        flush(true);
        plain.close();
        QFile gzFile(out.gz);
        gzFile.open(QIODevice::WriteOnly);
        gzFile.write(gz.finish());
        out.plainSize = QFileInfo(out.plain).size();
        return out;
    }();
    return f;
}

XmltvProgrammeFilter filterFor(int wanted)
{
    QStringList ids;
    for (int c = 0; c < wanted; ++c)
        ids.append(QStringLiteral("ch%1.example").arg(c * (kChannels / wanted)));
    // 2026-12-14 00:00 UTC, a week back: every programme is inside the window.
    return XmltvProgrammeFilter({.now = utcFromMicros(1'797'206'400'000'000LL),
                                 .lang = QStringLiteral("en"),
                                 .pastDays = 7,
                                 .allowedIds = ids,
                                 .sourceId = 1});
}

void report(benchmark::State &state, qint64 growthKb)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * files().plainSize);
    state.counters["guide_MB"] = double(files().plainSize) / (1024 * 1024);
    state.counters["rss_growth_MB"] = double(growthKb) / 1024;
}

} // namespace

static void BM_XmltvChannels(benchmark::State &state)
{
    const QString path = state.range(0) ? files().gz : files().plain;
    qint64 growthKb = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        const QList<XmltvChannel> channels = test::runTask(readXmltvChannels(path), std::chrono::minutes(5));
        if (channels.size() != kChannels)
            state.SkipWithError("wrong channel count");
        growthKb = std::max(growthKb, statusKb("VmHWM:") - before);
    }
    report(state, growthKb); // pass 1 reads only the head: MB/s over the whole file
}
BENCHMARK(BM_XmltvChannels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arguments: channels wanted, gzip.
static void BM_XmltvProgrammes(benchmark::State &state)
{
    const int wanted = int(state.range(0));
    const QString path = state.range(1) ? files().gz : files().plain;
    qint64 growthKb = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        {
            const XmltvProgrammeResult result =
                test::runTask(readXmltvProgrammes(path, filterFor(wanted)), std::chrono::minutes(5));
            if (result.size() != qsizetype(wanted) * kPerChannel || !result.complete())
                state.SkipWithError("wrong programme count");
            // The import run takes the programmes a chunk at a time.
            for (qsizetype from = 0; from < result.size(); from += 5000)
                benchmark::DoNotOptimize(result.chunk(from, 5000).size());
            growthKb = std::max(growthKb, statusKb("VmHWM:") - before);
        }
    }
    report(state, growthKb);
}
BENCHMARK(BM_XmltvProgrammes)
    ->Args({kChannels, 0})
    ->Args({1, 0})
    ->Args({kChannels, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The yardstick: libxml2's streaming reader over the plain file, doing nothing.
static void BM_LibxmlReaderBare(benchmark::State &state)
{
    const QByteArray path = files().plain.toLocal8Bit();
    for (auto _ : state) {
        xmlTextReaderPtr reader = xmlReaderForFile(path.constData(), nullptr, 0);
        int nodes = 0;
        while (xmlTextReaderRead(reader) == 1)
            ++nodes;
        xmlFreeTextReader(reader);
        benchmark::DoNotOptimize(nodes);
    }
    report(state, 0);
}
BENCHMARK(BM_LibxmlReaderBare)->Unit(benchmark::kMillisecond)->Iterations(3);
