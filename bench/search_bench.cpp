// Search over 1,000,000 indexed items (300,000 channels, 500,000 movies,
// 200,000 series; TORVEL_BENCH_SCALE divides them), whose names mix common
// words that repeat across the catalog with rarer ones, as real catalogs do:
// so what a query costs is decided by how many names its prefixes hit, not by
// the row count. Each query is one screen search (all three sections, 30
// items each) through the reader connection, without and with 20 excluded
// categories. Reports p50 and p95 per query kind (1, 2 and 3 letters, three
// words) and the hits of each query as "hits_<query>" (the three sections'
// totals, each capped at 1,000) with its median time as "ms_<query>". As the
// machine may be shared, the process CPU time of each query is reported too
// ("cpu_p50_ms", "cpu_p95_ms"): it holds the database worker's work. The
// first search of the reader, "the" in every section right after the catalog
// was written, is reported as "first_ms".

#include "data/catalog_reads.h"
#include "data/name_fold.h"
#include "data/search_reads.h"

#include "support/run_task.h"

#include "bench_scale.h"
#include "search_catalog.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace torvel;

namespace {

using Clock = std::chrono::steady_clock;

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Catalog {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/torvel-bench-XXXXXX")};
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.filePath(QStringLiteral("search.sqlite")));
    std::unique_ptr<CatalogDatabase> reader;
    CategoryIdSet excluded;
    qint64 items = 0;
    double buildSeconds = 0;
    double firstSearchMs = 0;

    Catalog()
    {
        const auto t0 = Clock::now();
        const qint64 live = 300'000 / bench::scale(), movies = 500'000 / bench::scale(),
                     series = 200'000 / bench::scale();
        items = live + movies + series;
        test::runTask(
            db->run([=, this](SqlConnection &c) { bench::fillSearchCatalog(c, live, movies, series, excluded); }),
            std::chrono::minutes(30));
        SearchDao dao(*db);
        for (const Section s : {Section::live, Section::movie, Section::series})
            test::runTask(dao.rebuild(1, s), std::chrono::minutes(30));
        test::runTask(dao.rebuildFts(), std::chrono::minutes(30));
        reader = openCatalogReader(*db);
        buildSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        // The first search of a connection after the file changed.
        const auto t1 = Clock::now();
        test::runTask(searchCatalog(*reader, kSearchStripLimit, {}, 1, QStringLiteral("the"),
                                    {Section::live, Section::movie, Section::series}),
                      std::chrono::minutes(5));
        firstSearchMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
    }
};

Catalog &catalog()
{
    static Catalog c;
    return c;
}

struct QueryKind {
    const char *name;
    std::vector<const char *> queries;
};

const QueryKind kKinds[] = {
    {"1_letter", {"s", "m", "k", "t", "a", "r", "l", "n"}},
    {"2_letters", {"sp", "mo", "ka", "th", "ar", "ro", "li", "ne"}},
    {"3_letters", {"spo", "mov", "kal", "the", "arl", "rot", "lif", "new"}},
    {"3_words",
     {"the dark king", "sport hd uk", "hd tv fr", "night man fr", "the last star", "love tv hd", "world news live",
      "family movie hd"}},
};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size()))) - 1);
    return v[i];
}

void BM_Search(benchmark::State &state)
{
    Catalog &c = catalog();
    const QueryKind &kind = kKinds[state.range(0)];
    const bool withExcluded = state.range(1) != 0;
    const ParentalFilter filter{withExcluded, withExcluded ? c.excluded : CategoryIdSet{}};
    const std::vector<Section> all{Section::live, Section::movie, Section::series};
    for (auto _ : state) {
        std::vector<double> ms, cpu;
        std::map<std::string, std::vector<double>> perQuery;
        for (int round = 0; round < 5; ++round)
            for (const char *q : kind.queries) {
                const auto t0 = Clock::now();
                const double cpu0 = processCpuMs();
                const SearchResults r =
                    test::runTask(searchCatalog(*c.reader, kSearchStripLimit, filter, 1, QString::fromUtf8(q), all),
                                  std::chrono::minutes(5));
                const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                ms.push_back(took);
                cpu.push_back(processCpuMs() - cpu0);
                const std::string label = QString::fromUtf8(q).replace(' ', '_').toStdString();
                perQuery[label].push_back(took);
                if (round == 0) {
                    qint64 hits = 0;
                    for (const SearchSectionResults &s : r)
                        hits += s.total;
                    state.counters["hits_" + label] = double(hits);
                }
            }
        for (const auto &[label, times] : perQuery)
            state.counters["ms_" + label] = percentile(times, 0.5);
        state.SetIterationTime(percentile(ms, 0.5) / 1000);
        state.counters["p50_ms"] = percentile(ms, 0.5);
        state.counters["p95_ms"] = percentile(ms, 0.95);
        state.counters["cpu_p50_ms"] = percentile(cpu, 0.5);
        state.counters["cpu_p95_ms"] = percentile(cpu, 0.95);
    }
    state.counters["items"] = double(c.items);
    state.counters["build_s"] = c.buildSeconds;
    state.counters["first_ms"] = c.firstSearchMs;
    state.SetLabel(std::string(kind.name) + (withExcluded ? " excluded" : ""));
}
BENCHMARK(BM_Search)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
