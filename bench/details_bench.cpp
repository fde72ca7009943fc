// A long series' details through the details repository: a fetch (HTTP on
// 127.0.0.1 from the fake provider, reading the document, replacing the
// stored seasons and episodes in one transaction, reading them back with
// their addresses) and a serve from the database within the week of
// freshness, for 20 seasons of 10 to 99 episodes (the fake
// provider's episode ids stay apart up to 99 a season).
#include "sources/details_repository.h"

#include "sources/playlists_dao.h"
#include "sources/xtream_client_pool.h"

#include "support/fake_provider.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

namespace {

using namespace torvel;

struct Setup {
    test::FakeProvider provider;
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db;
    std::shared_ptr<XtreamClientPool> pool;
    std::unique_ptr<DetailsRepository> repo;
    qint64 playlistId = 0;

    explicit Setup(int episodesPerSeason)
        : provider(
              test::FakeProvider::Options{.catalog = test::FakeCatalogOptions{.series = 1,
                                                                              .seasonsPerSeries = 20,
                                                                              .episodesPerSeason = episodesPerSeason}}),
          db(CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite"))))
    {
        const QString password = provider.options().password;
        pool = std::make_shared<XtreamClientPool>(
            [password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; },
            [] { return QDateTime::currentDateTimeUtc(); });
        repo = std::make_unique<DetailsRepository>(db, pool, systemUtcNow);
        Playlist p;
        p.uid = QStringLiteral("bench");
        p.kind = PlaylistKind::xtream;
        p.name = QStringLiteral("Bench");
        p.baseUrl = provider.baseUrl();
        p.username = provider.options().username;
        p.passwordRef = QStringLiteral("pw:bench");
        playlistId = test::runTask(PlaylistsDao(*db).insertPlaylist(p));
    }
};

void report(benchmark::State &state, const SeriesDetails &details)
{
    state.counters["episodes"] = double(details.episodes.size());
    state.SetItemsProcessed(state.iterations() * qint64(details.episodes.size()));
}

} // namespace

static void BM_SeriesDetailsFetch(benchmark::State &state)
{
    Setup s(int(state.range(0)));
    const ItemKey key = parseItemKey(QStringLiteral("x:1"));
    SeriesDetails last;
    for (auto _ : state)
        last = test::runTask(s.repo->seriesInfo(s.playlistId, key, true), std::chrono::minutes(2));
    report(state, last);
}
BENCHMARK(BM_SeriesDetailsFetch)->Arg(10)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond);

static void BM_SeriesDetailsStored(benchmark::State &state)
{
    Setup s(int(state.range(0)));
    const ItemKey key = parseItemKey(QStringLiteral("x:1"));
    SeriesDetails last = test::runTask(s.repo->seriesInfo(s.playlistId, key, true));
    for (auto _ : state)
        last = test::runTask(s.repo->seriesInfo(s.playlistId, key), std::chrono::minutes(2));
    report(state, last);
}
BENCHMARK(BM_SeriesDetailsStored)->Arg(10)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond);
