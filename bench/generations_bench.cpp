// A live section's refresh bookkeeping over a large catalog: the flip (item
// count, removed categories, the recount of every category from the
// memberships) and the deletion of the older generation in passes of 5,000
// channels with their memberships. Reports the flip's time, the deletion's
// rows per second and the mean time the worker is held by one pass.
// TORVEL_BENCH_ROWS overrides the 100,000 channels (each in one of 500
// categories).

#include "bench_scale.h"

#include "data/sections_dao.h"

#include "support/run_task.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace torvel;

namespace {

qint64 rowCount() { return bench::benchRows(100'000); }

using Clock = std::chrono::steady_clock;

template <typename F>
double timed(F &&f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// One generation of channels, each a member of one category (the categories
// of a fresh file have the ids 1 to 500).
void writeGeneration(CatalogDatabase &db, qint64 gen, qint64 rows)
{
    test::runTask(db.execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO "
                       "channels (playlist_id, key, name, name_norm, url, gen) SELECT 1, 'x:' || i, 'Channel ' || i, "
                       "'channel ' || i, 'http://provider.example:8080/live/' || i || '.ts', ? FROM n"),
        {rows, gen}));
    test::runTask(db.execute(QStringLiteral("UPDATE categories SET last_seen_gen = ?"), {gen}));
    test::runTask(
        db.execute(QStringLiteral("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm) "
                                  "SELECT c.id, 1 + c.id % 500, "
                                  "c.gen, c.id, c.name_norm FROM channels c WHERE c.gen = ?"),
                   {gen}),
        std::chrono::minutes(5));
}

void BM_LiveFlipAndOlderGenerationDeletion(benchmark::State &state)
{
    const qint64 total = rowCount();
    for (auto _ : state) {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/torvel-bench-XXXXXX"));
        auto db = CatalogDatabase::open(dir.filePath(QStringLiteral("gen.sqlite")));
        SectionsDao sections(*db);
        test::runTask(db->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p', 'xtream')")));
        test::runTask(db->execute(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) INSERT "
                           "INTO categories (playlist_id, section, ext_id, name, first_seen_gen, last_seen_gen) "
                           "SELECT 1, 'live', 'c' || i, 'Category ' || i, 1, 1 FROM n")));
        const UtcMicros now = UtcMicros(std::chrono::microseconds(1'700'000'000'000'000));
        // Generation 1 becomes current, then 2 is written beside it.
        for (qint64 gen : {1, 2}) {
            const qint64 begun = test::runTask(sections.beginGeneration(1, Section::live));
            if (begun != gen) {
                state.SkipWithError("unexpected generation");
                return;
            }
            writeGeneration(*db, gen, total);
            if (gen == 1)
                test::runTask(sections.flipSection(1, Section::live, 1, now));
        }
        FlipResult flip;
        const double flipSeconds = timed([&] { flip = test::runTask(sections.flipSection(1, Section::live, 2, now)); });
        QList<qint64> passes;
        qint64 deleted = 0;
        const double deleteSeconds = timed([&] {
            deleted = test::runTask(sections.deleteGenerationRows(1, Section::live, GenerationRows::below, 2, &passes),
                                    std::chrono::minutes(5));
        });
        if (flip.items != total || deleted != total) {
            state.SkipWithError("not every row was counted or deleted");
            return;
        }
        state.SetIterationTime(flipSeconds + deleteSeconds);
        state.counters["flip_ms"] = flipSeconds * 1000;
        state.counters["delete_rows_per_s"] = double(deleted) / deleteSeconds;
        state.counters["passes"] = double(passes.size());
        state.counters["ms_per_pass"] = deleteSeconds * 1000 / double(passes.size());
        state.counters["rows"] = double(total);
    }
}
BENCHMARK(BM_LiveFlipAndOlderGenerationDeletion)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
