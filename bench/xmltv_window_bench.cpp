// The guide reader over a large guide of which only a small part falls
// inside the kept window: 2,000 channels of 2,500 programmes each (5,000,000
// programmes, about 1.6 GB), 115 minutes long from 2026-10-01, so that about
// 100 per channel (some 200,000) reach the window around 2026-12-14 (one
// past day, seven to come); and, for comparison, the same channels with 500
// programmes each around the same window (1,000,000 programmes). Plain and
// gzip. Reports the programmes kept, MB/s (wall time) and the growth of the
// resident set during the pass (peak minus the level before it): it follows
// what is kept, not the size of the file. TORVEL_BENCH_SCALE divides the
// channels.

#include "bench_guide.h"
#include "bench_rss.h"
#include "bench_scale.h"
#include "guide/xmltv_reader.h"
#include "support/run_task.h"

#include <benchmark/benchmark.h>

#include <map>

using namespace torvel;
using bench::resetPeak;
using bench::statusKb;
using bench::xmltvTime;

namespace {

// The channels (divided by the scale: a guide of fewer programmes a channel
// would lie out of the window, and compress beyond what the reader accepts).
const int kWindowChannels = int(bench::scaled(2000));
constexpr qint64 kLength = 115;                        // minutes
constexpr qint64 kNowMicros = 1'797'206'400'000'000LL; // 2026-12-14 00:00 UTC

struct Guide {
    QString plain;
    QString gz;
    qint64 plainSize = 0;
};

// `perChannel` programmes per channel, centred on the window (minutes are
// counted from 2026-12-10 00:00 +0100, as xmltvTime writes them).
const Guide &guideOf(int perChannel)
{
    static std::map<int, Guide> made;
    auto found = made.find(perChannel);
    if (found != made.end())
        return found->second;
    Guide out;
    out.plain = QDir::tempPath() + QStringLiteral("/torvel-bench-window-%1.xml").arg(perChannel);
    out.gz = out.plain + QStringLiteral(".gz");
    bench::GuideFileWriter file(out.plain, out.gz);
    for (int c = 0; c < kWindowChannels; ++c)
        file.add("  <channel id=\"ch" + QByteArray::number(c) + ".example\">\n    <display-name>Channel " +
                 QByteArray::number(c) + "</display-name>\n  </channel>\n");
    // The window's middle, 2026-12-17 00:00 UTC, is 10,140 minutes after 2026-12-10 00:00 +0100.
    const qint64 first = 10140 - qint64(perChannel) * kLength / 2;
    for (int c = 0; c < kWindowChannels; ++c)
        for (int p = 0; p < perChannel; ++p)
            file.add(bench::programmeElement(c, p, first + p * kLength, kLength));
    out.plainSize = file.finish();
    return made.emplace(perChannel, out).first->second;
}

XmltvProgrammeFilter everyChannel()
{
    QStringList ids;
    for (int c = 0; c < kWindowChannels; ++c)
        ids.append(QStringLiteral("ch%1.example").arg(c));
    return XmltvProgrammeFilter({.now = utcFromMicros(kNowMicros),
                                 .lang = QStringLiteral("en"),
                                 .pastDays = 1,
                                 .allowedIds = ids,
                                 .sourceId = 1});
}

} // namespace

// Arguments: programmes per channel, gzip.
static void BM_XmltvLargeGuideSmallWindow(benchmark::State &state)
{
    const Guide &guide = guideOf(int(state.range(0)));
    const QString path = state.range(1) ? guide.gz : guide.plain;
    qint64 growthKb = 0;
    qsizetype kept = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        {
            const XmltvProgrammeResult result =
                test::runTask(readXmltvProgrammes(path, everyChannel()), std::chrono::minutes(20));
            if (!result.complete())
                state.SkipWithError("incomplete guide");
            kept = result.size();
            for (qsizetype from = 0; from < result.size(); from += 5000)
                benchmark::DoNotOptimize(result.chunk(from, 5000).size());
            growthKb = std::max(growthKb, statusKb("VmHWM:") - before);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * guide.plainSize);
    state.counters["guide_MB"] = double(guide.plainSize) / (1024 * 1024);
    state.counters["programmes"] = double(kWindowChannels) * double(state.range(0));
    state.counters["kept"] = double(kept);
    state.counters["rss_growth_MB"] = double(growthKb) / 1024;
}
BENCHMARK(BM_XmltvLargeGuideSmallWindow)
    ->Args({2500, 0})
    ->Args({2500, 1})
    ->Args({500, 0})
    ->Args({500, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
