// Streaming a provider's list: rows per second through the Xtream client
// (HTTP on 127.0.0.1, JSON array splitting, element decoding) and the peak
// memory of the process while a list of 50,000 to 300,000 rows goes
// through. The fake provider makes its rows while it sends them, so the
// peak shows what the client holds; it stays flat as the list grows.
#include "sources/xtream_client.h"
#include "sources/xtream_json_stream.h"

#include "support/fake_provider.h"
#include "support/run_task.h"

#include <benchmark/benchmark.h>

#include <QFile>

namespace {

// Peak resident memory (VmHWM) in KiB since the last reset.
qint64 peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

qint64 currentRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts a new peak measurement (Linux: "5" resets VmHWM to the current RSS).
void resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

static void BM_StreamLiveRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    torvel::test::FakeCatalogOptions catalog;
    catalog.liveStreams = rows;
    catalog.liveCategories = 20;
    torvel::test::FakeProvider provider(
        torvel::test::FakeProvider::Options{QStringLiteral("bench"), QStringLiteral("bench-pw"), catalog});
    torvel::XtreamClient::Options o;
    o.baseUrl = provider.baseUrl();
    o.username = QStringLiteral("bench");
    o.password = QStringLiteral("bench-pw");
    torvel::XtreamClient client(o);

    qint64 total = 0;
    qint64 peakGrowth = 0;
    for (auto _ : state) {
        resetPeakRss();
        const qint64 before = currentRssKiB();
        auto read = [&]() -> QCoro::Task<qint64> {
            qint64 n = 0;
            auto stream = client.streamRows(QStringLiteral("get_live_streams"));
            QCORO_FOREACH(const torvel::Json &row, stream)
            {
                benchmark::DoNotOptimize(row.size());
                ++n;
            }
            co_return n;
        };
        const qint64 n = torvel::test::runTask(read(), std::chrono::minutes(5));
        if (n != rows)
            state.SkipWithError("row count differs");
        total += n;
        peakGrowth = std::max(peakGrowth, peakRssKiB() - before);
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.counters["peak_growth_MiB"] = double(peakGrowth) / 1024.0;
    state.counters["list_MiB"] = double(provider.listBytesSent()) / double(state.iterations()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_StreamLiveRows)->Arg(50000)->Arg(150000)->Arg(300000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The splitter alone over bytes in memory: its share of the cost.
static void BM_SplitArrayBytes(benchmark::State &state)
{
    torvel::test::FakeCatalogOptions catalog;
    catalog.liveStreams = 20000;
    const torvel::test::FakeCatalog fake(catalog);
    QByteArray body = "[";
    for (int i = 0; i < catalog.liveStreams; ++i) {
        if (i)
            body += ',';
        body += QByteArray::fromStdString(fake.liveStream(i).dump());
    }
    body += ']';
    for (auto _ : state) {
        torvel::JsonArraySplitter splitter;
        qint64 elements = 0;
        for (qsizetype at = 0; at < body.size(); at += 65536) {
            splitter.feed(QByteArrayView(body).sliced(at, std::min<qsizetype>(65536, body.size() - at)));
            while (splitter.hasElement()) {
                benchmark::DoNotOptimize(splitter.takeElement());
                ++elements;
            }
        }
        splitter.finish();
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_SplitArrayBytes)->Unit(benchmark::kMillisecond);
