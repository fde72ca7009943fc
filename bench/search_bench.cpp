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

struct Rng {
    quint64 state;
    quint64 next()
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
};

// Words of names: a few dozen that repeat everywhere (quality tags, countries,
// "the", "news", ...), then 30,000 made of syllables, drawn by a Zipf law.
class Vocabulary {
public:
    Vocabulary()
    {
        words_ = {"hd",     "tv",     "the",   "fhd",   "sport", "news",  "movie",  "uk",     "fr",    "us",
                  "ar",     "de",     "love",  "night", "man",   "world", "live",   "cinema", "kids",  "music",
                  "series", "family", "story", "star",  "dark",  "city",  "last",   "life",   "king",  "war",
                  "sky",    "one",    "two",   "plus",  "max",   "film",  "action", "drama",  "comedy"};
        const char *syllables[] = {"ka", "lo", "mi", "ra", "te", "su", "no", "ve", "di", "sa", "ro", "ne",
                                   "ta", "li", "mo", "be", "an", "el", "or", "is", "um", "ar", "en", "ul"};
        Rng rng{7};
        while (words_.size() < 30'000) {
            QString w;
            const int n = 2 + int(rng.next() % 3);
            for (int i = 0; i < n; ++i)
                w += QLatin1String(syllables[rng.next() % std::size(syllables)]);
            words_.push_back(w);
        }
        // Zipf weights (s = 1.05) as a cumulative table.
        double sum = 0;
        for (size_t i = 0; i < words_.size(); ++i)
            cumulative_.push_back(sum += 1.0 / std::pow(double(i + 1), 1.05));
    }
    const QString &draw(Rng &rng) const
    {
        const double x = rng.unit() * cumulative_.back();
        const auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), x);
        return words_[size_t(it - cumulative_.begin())];
    }
    QString name(Rng &rng) const
    {
        QStringList parts;
        const int n = 2 + int(rng.next() % 3);
        for (int i = 0; i < n; ++i)
            parts << draw(rng);
        if (rng.next() % 4 == 0)
            parts << QString::number(rng.next() % 100);
        return parts.join(QLatin1Char(' '));
    }

private:
    std::vector<QString> words_;
    std::vector<double> cumulative_;
};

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
        test::runTask(db->run([=, this](SqlConnection &c) { fill(c, live, movies, series); }),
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

    void fill(SqlConnection &c, qint64 live, qint64 movies, qint64 series)
    {
        const Vocabulary words;
        Rng rng{42};
        c.transaction([&](SqlConnection &t) {
            t.executeWrite(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p', 'xtream')"));
            t.executeWrite(QStringLiteral("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) "
                                          "VALUES (1, 'live', 1, 1), (1, 'movie', 1, 1), (1, 'series', 1, 1)"));
            // 200 live, 100 movie and 50 series categories; every 25th hidden.
            std::vector<qint64> cats[3];
            const int counts[3] = {200, 100, 50};
            const char *sections[3] = {"live", "movie", "series"};
            for (int s = 0; s < 3; ++s)
                for (int i = 0; i < counts[s]; ++i) {
                    t.executeWrite(
                        QStringLiteral("INSERT INTO categories (playlist_id, section, ext_id, name, "
                                       "hidden, first_seen_gen, last_seen_gen) VALUES (1, ?, ?, ?, ?, 1, 1)"),
                        {QString::fromLatin1(sections[s]), QString::number(i), words.name(rng), qint64(i % 25 == 24)});
                    cats[s].push_back(t.scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt());
                }
            for (int s = 0; s < 3; ++s)
                for (int i = 0; i < 20 / 3 + (s == 0 ? 2 : 0); ++i)
                    excluded.insert(cats[s][size_t(i * 7)]);
            for (qint64 i = 0; i < live; ++i) {
                const QString name = words.name(rng);
                t.executeWrite(QStringLiteral("INSERT INTO channels (id, playlist_id, key, number, name, name_norm, "
                                              "logo, url, gen) VALUES (?, 1, ?, ?, ?, ?, ?, ?, 1)"),
                               {i + 1, QStringLiteral("x:%1").arg(i), i + 1, name, foldName(name),
                                QStringLiteral("http://img.example/%1.png").arg(i),
                                QStringLiteral("http://p.example/live/u/p/%1.ts").arg(i)});
                const qint64 first = cats[0][rng.next() % cats[0].size()];
                t.executeWrite(QStringLiteral("INSERT INTO channel_categories (channel_id, category_id, gen, "
                                              "position) VALUES (?, ?, 1, ?)"),
                               {i + 1, first, i});
                if (i % 5 == 0) {
                    const qint64 second = cats[0][rng.next() % cats[0].size()];
                    if (second != first)
                        t.executeWrite(QStringLiteral("INSERT INTO channel_categories (channel_id, category_id, "
                                                      "gen, position) VALUES (?, ?, 1, ?)"),
                                       {i + 1, second, i});
                }
            }
            for (qint64 i = 0; i < movies; ++i) {
                const QString name = words.name(rng);
                t.executeWrite(QStringLiteral("INSERT INTO movies (playlist_id, key, name, name_norm, poster, rating, "
                                              "year, category_id, gen) VALUES (1, ?, ?, ?, ?, ?, ?, ?, 1)"),
                               {QStringLiteral("x:%1").arg(i), name, foldName(name),
                                QStringLiteral("http://img.example/m%1.jpg").arg(i), double(i % 100) / 10,
                                qint64(1950 + i % 75),
                                i % 10 == 0 ? SqlValue() : SqlValue(cats[1][rng.next() % cats[1].size()])});
            }
            for (qint64 i = 0; i < series; ++i) {
                const QString name = words.name(rng);
                t.executeWrite(QStringLiteral("INSERT INTO series (playlist_id, key, name, name_norm, cover, year, "
                                              "category_id, gen) VALUES (1, ?, ?, ?, ?, ?, ?, 1)"),
                               {QStringLiteral("g:%1").arg(i), name, foldName(name),
                                QStringLiteral("http://img.example/s%1.jpg").arg(i), qint64(1990 + i % 35),
                                SqlValue(cats[2][rng.next() % cats[2].size()])});
            }
        });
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
