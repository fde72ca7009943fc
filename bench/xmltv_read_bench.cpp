// Guide reader throughput on a generated guide (fixed seed): 2,000 channels,
// then 200 back-to-back programmes per channel, about 131 MB, plain and gzip.
// Reports MB/s of both passes (every channel wanted, and one), the growth of
// the resident set during a pass (peak minus the level before it), and, as
// the yardstick, libxml2's reader walking the same file doing nothing.

#include "bench_guide.h"
#include "bench_rss.h"
#include "bench_scale.h"
#include "guide/xmltv_reader.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <cstdio>
#include <random>

using namespace torvel;
using bench::files;
using bench::kChannels;
using bench::kPerChannel;
using bench::resetPeak;
using bench::statusKb;

namespace {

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
BENCHMARK(BM_XmltvChannels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(3));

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
    ->Iterations(torvel::bench::iterations(3));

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
BENCHMARK(BM_LibxmlReaderBare)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(3));
