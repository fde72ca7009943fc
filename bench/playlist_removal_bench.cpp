// Removing a playlist of 100,000 channels, 200,000 films and 20,000 series
// with 5 episodes each (TORVEL_BENCH_SCALE divides them), all in the search
// index, beside a second playlist of 2,000 channels: the whole removal of the
// sync trigger ("total_ms": jobs stopped, the row's transaction with the
// search entries, the password keys, the prune of guide sources) and its one
// database transaction, the longest writer job of the removal
// ("transaction_ms").

#include "data/search_dao.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"

#include "frame/support/credential_fixture.h"
#include "support/run_task.h"

#include "bench_scale.h"
#include "search_catalog.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace torvel;

namespace {

using Clock = std::chrono::steady_clock;

// Fills an empty database in a single job: playlist 1 from the shared search catalog, then its
// seasons and episodes, then the small playlist 2 copied from playlist 1's channels.
void seedRemovalCatalog(CatalogDatabase &db, qint64 live, qint64 movies, qint64 series)
{
    test::runTask(db.run([=](SqlConnection &c) {
        // The shared fill needs somewhere to put its excluded categories; they are not used here.
        CategoryIdSet excluded;
        bench::fillSearchCatalog(c, live, movies, series, excluded);
        c.transaction([&](SqlConnection &t) {
            t.executeWrite(QStringLiteral("UPDATE playlists SET name = 'Big', is_active = 1 WHERE id = 1"));
            t.executeWrite(QStringLiteral("INSERT INTO seasons (playlist_id, series_key, number) SELECT 1, key, 1 "
                                          "FROM series WHERE playlist_id = 1"));
            // Each pass adds one episode to every series of playlist 1: with e = 3, a series with
            // key K gets the episode key K:3, season 1, episode 3.
            for (int e = 1; e <= 5; ++e)
                t.executeWrite(QStringLiteral("INSERT INTO episodes (playlist_id, series_key, key, season, episode, "
                                              "title) SELECT 1, key, key || ':' || ?, 1, ?, name FROM series "
                                              "WHERE playlist_id = 1"),
                               {qint64(e), qint64(e)});
            t.executeWrite(QStringLiteral("INSERT INTO playlists (id, uid, kind, name, sort) VALUES (2, 'q', "
                                          "'m3u_url', 'Small', 1)"));
            // cur_gen is 1 to match the gen of the channels inserted next.
            t.executeWrite(QStringLiteral("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) "
                                          "VALUES (2, 'live', 1, 1), (2, 'movie', 1, 1), (2, 'series', 1, 1)"));
            // Takes the first 2,000 channels by id, or fewer when the scale leaves less: a scale
            // of 100 makes only 1,000. Building the key from the row id keeps it unique within
            // playlist 2.
            t.executeWrite(QStringLiteral("INSERT INTO channels (playlist_id, key, name, name_norm, url, gen) SELECT "
                                          "2, 'k' || id, name, name_norm, url, 1 FROM channels WHERE playlist_id = 1 "
                                          "ORDER BY id LIMIT 2000"));
        });
        // Six calls, both playlists by three sections, made once the transaction above has ended
        // and the copied channels are in place.
        for (qint64 id : {1, 2})
            for (Section s : {Section::live, Section::movie, Section::series})
                SearchDao::updateSection(c, id, s);
    }),
                  std::chrono::minutes(30));
}

void BM_RemovePlaylist(benchmark::State &state)
{
    const qint64 k = bench::scale();
    // Integer division rounds down: a scale of 3 gives 33,333 channels, 66,666 films and 6,666
    // series.
    const qint64 live = 100'000 / k, movies = 200'000 / k, series = 20'000 / k;
    for (auto _ : state) {
        state.PauseTiming();
        test::CredentialDevice device;
        seedRemovalCatalog(*device.db, live, movies, series);
        // The directory path is copied into the callback, which therefore holds no reference to
        // device. The trigger does use device's database and store, and being declared after
        // device it is destroyed first.
        SyncTrigger trigger(
            *device.db, device.store, [dir = device.dir.path()]() -> QCoro::Task<QString> { co_return dir; },
            [](qint64) {});
        state.ResumeTiming();

        const auto t0 = Clock::now();
        const bool left = test::runTask(trigger.removePlaylist(1), std::chrono::minutes(10));
        const double total = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // Manual time is in seconds, so 1,500 ms is passed as 1.5. Only the whole removal counts
        // as the iteration's time; the second measurement goes into a counter.
        state.SetIterationTime(total / 1000);
        state.counters["total_ms"] = total;

        // The same transaction again on a fresh copy, alone, as the writer
        // runs it.
        state.PauseTiming();
        // The first catalog has already lost playlist 1, so the transaction needs a newly seeded
        // one.
        test::CredentialDevice again;
        seedRemovalCatalog(*again.db, live, movies, series);
        const auto t1 = Clock::now();
        test::runTask(again.db->run([](SqlConnection &c) { return PlaylistsDao::removePlaylistRecord(c, 1); }),
                      std::chrono::minutes(10));
        state.counters["transaction_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
        state.counters["playlists_left"] = double(left ? 1 : 0);
        state.ResumeTiming();
    }
    // These are the sizes asked for, not rows counted in the database.
    state.counters["channels"] = double(live);
    state.counters["movies"] = double(movies);
    state.counters["series"] = double(series);
    state.counters["episodes"] = double(series * 5);
}
BENCHMARK(BM_RemovePlaylist)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
