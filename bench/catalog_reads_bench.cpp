// Screen reads through the reader connection over 200,000 movies: the first
// page of 120, the page of the 120 rows after row 100,000 (asked, as the
// screens do, with a limit that grows and offset 0, after the pages before
// it), and the re-run of a favorites watch after one write.
// TORVEL_BENCH_ROWS overrides the 200,000 movies.

#include "bench_scale.h"

#include "data/catalog_reads.h"
#include "data/user_reads.h"

#include "support/run_task.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace torvel;

namespace {

qint64 rowCount() { return bench::benchRows(200'000); }

using Clock = std::chrono::steady_clock;

// Members are destroyed in reverse order, so the reader closes before the main connection and the
// temporary directory goes last, after both have let go of the file.
struct Catalog {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/torvel-bench-XXXXXX")};
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.filePath(QStringLiteral("reads.sqlite")));
    std::unique_ptr<CatalogDatabase> reader;

    explicit Catalog(qint64 rows)
    {
        exec(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p', 'xtream')"));
        // Both sections stand at generation 1, the same number the movies below carry in gen.
        exec(QStringLiteral("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (1, "
                            "'movie', 1, 1), (1, 'live', 1, 1)"));
        // One statement seeds the whole table: the recursive query counts i from 1 up to the bound
        // row count. Row 75, for example, gets key x:75, rating 5 and year 1955.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO "
                            "movies (playlist_id, key, name, name_norm, poster, rating, year, added_at, gen) SELECT 1, "
                            "'x:' || i, 'Movie ' || i, 'movie ' || i, 'http://img.example/' || i || '.jpg', i % 10, "
                            "1950 + i % 70, i, 1 FROM n"),
             {rows});
        reader = openCatalogReader(*db);
    }
    void exec(const QString &sql, SqlArgs args = {})
    {
        test::runTask(db->execute(sql, std::move(args)), std::chrono::minutes(5));
    }
};

// Time until the stream's next value.
template <typename T>
double secondsToNext(QCoro::AsyncGenerator<T> &gen, std::optional<typename QCoro::AsyncGenerator<T>::iterator> &it)
{
    const auto t0 = Clock::now();
    // An empty iterator means the stream has not been started, so the first call runs begin() and
    // keeps the result; later calls advance that same iterator. The stream goes in as a parameter,
    // not a capture, because the coroutine can outlive the temporary lambda but keeps its
    // parameters.
    if (!it)
        it.emplace(test::runTask(
            [](QCoro::AsyncGenerator<T> &g) -> QCoro::Task<typename QCoro::AsyncGenerator<T>::iterator> {
                co_return co_await g.begin();
            }(gen),
            std::chrono::minutes(5)));
    else
        test::runTask([](auto &i) -> QCoro::Task<void> { co_await ++i; }(*it), std::chrono::minutes(5));
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_MoviePages(benchmark::State &state)
{
    const qint64 rows = rowCount();
    Catalog catalog(rows);
    CatalogRepository repo(*catalog.reader);
    for (auto _ : state) {
        auto first = repo.watchMovies(1, 120, {}, CatalogSort::az);
        std::optional<decltype(first)::iterator> a;
        const double firstSeconds = secondsToNext(first, a);
        // The pages before it, as the screens ask for them while scrolling
        // (a quick scroll skips some), up to the one that ends at row 100,000.
        auto page = [&](qint64 limit) {
            // The stream is local, so this page's watch ends before the next one is asked for.
            auto list = repo.watchMovies(1, limit, {}, CatalogSort::az);
            std::optional<decltype(list)::iterator> p;
            secondsToNext(list, p);
        };
        // With 200,000 movies the limits run 240, 7,920, 15,600 and so on to 92,400, which makes
        // 13 pages before the one at 100,000.
        for (qint64 limit = 240; limit < rows / 2; limit += 120 * 64)
            page(limit);
        page(rows / 2);
        auto deep = repo.watchMovies(1, rows / 2 + 120, {}, CatalogSort::az);
        std::optional<decltype(deep)::iterator> b;
        const double deepSeconds = secondsToNext(deep, b);
        // The deep page needs at least 240 movies in the catalog: with 200 it asks for 220 rows,
        // gets 200 and the run is skipped.
        if ((**a).size() != 120 || qint64((**b).size()) != rows / 2 + 120) {
            state.SkipWithError("unexpected page sizes");
            return;
        }
        // The pages in between are left out of the reported time.
        state.SetIterationTime(firstSeconds + deepSeconds);
        state.counters["first_page_ms"] = firstSeconds * 1000;
        state.counters["page_at_half_ms"] = deepSeconds * 1000;
        state.counters["rows"] = double(rows);
    }
}
BENCHMARK(BM_MoviePages)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FavoritesWatchRerun(benchmark::State &state)
{
    Catalog catalog(rowCount());
    // The keys are multiples of 97, from x:97 to x:48500, so they are spread over the movies
    // instead of sitting together at the start.
    catalog.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                       "INSERT INTO favorites (playlist_id, type, item_key, name, added_at) SELECT 1, 'movie', "
                       "'x:' || (i * 97), 'Movie', i FROM n"));
    qint64 now = 1'000;
    FavoritesRepository favorites(*catalog.db, *catalog.reader,
                                  [&now] { return UtcMicros(std::chrono::microseconds(now)); });
    auto list = favorites.watchList(1, Section::movie, {});
    std::optional<decltype(list)::iterator> it;
    // The first value is taken before the loop, so that each timed wait is for the re-run and not
    // for the initial read.
    secondsToNext(list, it);
    int i = 0;
    for (auto _ : state) {
        // Moves the repository's clock on by one microsecond, as its lambda reads this variable by
        // reference.
        ++now;
        const auto t0 = Clock::now();
        // Toggles x:1, x:2 and onward; the first 96 keys miss the seeded favorites, whose lowest
        // is x:97.
        test::runTask(
            favorites.toggle(std::nullopt, QStringLiteral("x:%1").arg(++i), QStringLiteral("M"), 1, Section::movie));
        // The measured span holds both the write and the wait for the list that follows it.
        secondsToNext(list, it);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        state.counters["rerun_ms"] = seconds * 1000;
    }
}
BENCHMARK(BM_FavoritesWatchRerun)
    ->UseManualTime()
    ->Iterations(torvel::bench::iterations(20))
    ->Unit(benchmark::kMillisecond);

} // namespace
