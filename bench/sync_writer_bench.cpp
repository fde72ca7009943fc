// A whole catalog written through the section writers of one sync run:
// 100,000 channels, 200,000 movies and 20,000 series (TORVEL_BENCH_SCALE
// divides them), in batches of 2,000. Reports rows per second of the writes,
// of the commit (flip, older generations, search rows, full-text index), of
// the search rows and of the full-text rebuild alone, beside the same channel
// and movie rows inserted as plain batches; and the longest single database
// job seen, which is how long the database is held from the screens.

#include "data/search_dao.h"
#include "sync/section_writer.h"

#include "support/run_task.h"

#include "bench_scale.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace torvel;

namespace {

using Clock = std::chrono::steady_clock;

// Seconds of wall time on a clock that never goes backwards. If f throws, the exception passes
// through and no time is returned.
template <typename F>
double timed(F &&f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Drives the task to its end on the calling thread's behalf, with a limit of ten minutes, as one
// job here may cover a whole section.
template <typename T>
T run(QCoro::Task<T> task)
{
    return test::runTask(std::move(task), std::chrono::minutes(10));
}

// Depends only on s and i, so the writers and the plain inserts get the same content. The category
// ids c0 to c39 must match those of categoriesOf: item 85 has key "x:85" and category "c5".
CatalogItem itemOf(Section s, qint64 i)
{
    const QString cat = QStringLiteral("c%1").arg(i % 40);
    switch (s) {
    case Section::live:
        return Channel({.key = parseItemKey(QStringLiteral("x:%1").arg(i)),
                        .number = i + 1,
                        .name = QStringLiteral("Chaîne %1 HD").arg(i),
                        .logo = QStringLiteral("http://img.example/logos/%1.png").arg(i),
                        .epgXmlId = QStringLiteral("channel%1.example").arg(i),
                        .streamId = QString::number(i),
                        .url = QStringLiteral("http://provider.example:8080/live/user/pass/%1.ts").arg(i),
                        .categoryExtIds = {cat}});
    case Section::movie:
        return Movie({.key = parseItemKey(QStringLiteral("x:%1").arg(i)),
                      .streamId = QString::number(i),
                      .name = QStringLiteral("Film numéro %1").arg(i),
                      .poster = QStringLiteral("http://img.example/posters/%1.jpg").arg(i),
                      .year = 1990 + i % 30,
                      .ext = QStringLiteral("mkv"),
                      .categoryExtId = cat});
    // Series are built after the switch, so every path returns an item.
    case Section::series: break;
    }
    return Series({.key = parseItemKey(QStringLiteral("x:%1").arg(i)),
                   .seriesId = QString::number(i),
                   .name = QStringLiteral("Série %1").arg(i),
                   .cover = QStringLiteral("http://img.example/covers/%1.jpg").arg(i),
                   .categoryExtId = cat});
}

QList<Category> categoriesOf(Section s)
{
    QList<Category> out;
    for (int c = 0; c < 40; ++c)
        out << Category({.section = s,
                         .extId = QStringLiteral("c%1").arg(c),
                         .name = QStringLiteral("Group %1").arg(c),
                         .providerOrder = c});
    return out;
}

// All in seconds. longestJob covers single adds and the two separate rebuilds.
struct SectionFigures {
    double write = 0, commit = 0, search = 0, fts = 0, longestJob = 0;
};

// Writes and commits one section, then times the search work by itself. The order matters: the
// rows must be flushed before the commit, and the rebuilds are to see the committed rows.
SectionFigures writeSection(CatalogSyncRun &syncRun, Section s, qint64 count)
{
    SectionFigures f;
    std::unique_ptr<SectionWriter> writer;
    f.write += timed([&] { writer = run(openSectionWriter(syncRun, s, categoriesOf(s))); });
    for (qint64 i = 0; i < count; ++i) {
        CatalogItem item = itemOf(s, i);
        // Each add is timed alone so that a slow one shows in longestJob instead of vanishing in
        // the sum. Building the item stays outside the timing.
        const double t = timed([&] { run(writer->add(std::move(item))); });
        f.write += t;
        f.longestJob = std::max(f.longestJob, t);
    }
    // Pushes out what the writer still holds when the count is not a whole number of batches; its
    // time belongs to the writes.
    f.write += timed([&] { run(writer->flush()); });
    f.commit = timed([&] { run(syncRun.commitSection(*writer)); });
    SearchDao search(syncRun.database());
    // These two rebuilds come on top of the ones in the commit, only to give each a figure of its
    // own, so they are left out of the iteration's time.
    f.search = timed([&] { run(search.rebuild(syncRun.playlistId(), s)); });
    f.fts = timed([&] { run(search.rebuildFts()); });
    f.longestJob = std::max({f.longestJob, f.search, f.fts});
    return f;
}

// The same channel and movie rows as plain batches of 2,000, without the writer.
double plainInserts(CatalogDatabase &db, qint64 channels, qint64 movies)
{
    // Sums only the insertAll calls; making the items and companions is not counted. The min below
    // cuts the last batch short: 5,000 rows go in as 2,000, 2,000 and 1,000.
    double t = 0;
    for (qint64 first = 0; first < channels; first += 2000) {
        std::vector<ChannelsCompanion> rows;
        for (qint64 i = first; i < std::min(channels, first + 2000); ++i) {
            const Channel ch = std::get<Channel>(itemOf(Section::live, i));
            // The rows go under playlist 2, apart from those the section writers stored under
            // playlist 1, so orIgnore has no reason to skip them as duplicates.
            auto c = ChannelsCompanion::insert({2, ch->key.text(), ch->url, 1});
            c.number = ch->number;
            c.name = ch->name;
            c.nameNorm = ch->nameNorm;
            c.logo = ch->logo;
            c.epgXmlId = ch->epgXmlId;
            c.streamId = ch->streamId;
            rows.push_back(std::move(c));
        }
        t += timed([&] { run(db.insertAll(std::move(rows), InsertMode::orIgnore)); });
    }
    for (qint64 first = 0; first < movies; first += 2000) {
        std::vector<MoviesCompanion> rows;
        for (qint64 i = first; i < std::min(movies, first + 2000); ++i)
            rows.push_back(CatalogDao::movieCompanion(2, 1, std::get<Movie>(itemOf(Section::movie, i)), {}));
        t += timed([&] { run(db.insertAll(std::move(rows), InsertMode::orIgnore)); });
    }
    return t;
}

void BM_CatalogThroughSectionWriters(benchmark::State &state)
{
    // Integer division: a scale of 10 gives 10,000 channels, 20,000 movies and 2,000 series.
    const qint64 channels = 100'000 / bench::scale(), movies = 200'000 / bench::scale(),
                 series = 20'000 / bench::scale();
    for (auto _ : state) {
        // A new folder and database for each iteration. The folder is declared first so that it is
        // destroyed last, after the sync run and the database in it are gone.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/torvel-bench-XXXXXX"));
        auto db = CatalogDatabase::open(dir.filePath(QStringLiteral("torvel.sqlite")));
        // Playlist 1 is for the sync run, playlist 2 for plainInserts.
        run(db->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream'), "
                                       "(2, 'p2', 'xtream')")));
        CatalogSyncRun syncRun(*db, CatalogSyncRequest{.playlist = Playlist{.id = 1, .kind = PlaylistKind::xtream}});
        run(syncRun.loadCategoriesBefore());
        const SectionFigures live = writeSection(syncRun, Section::live, channels);
        const SectionFigures movie = writeSection(syncRun, Section::movie, movies);
        const SectionFigures show = writeSection(syncRun, Section::series, series);
        // Runs last, so its rows do not swell the tables while the sections are being measured.
        const double plain = plainInserts(*db, channels, movies);

        const double total = double(channels + movies + series);
        const double write = live.write + movie.write + show.write;
        // With UseManualTime this value is the iteration's time: writes and commits only, without
        // the separate rebuilds, the plain inserts or the making of items.
        state.SetIterationTime(write + live.commit + movie.commit + show.commit);
        state.counters["write_rows_per_s"] = total / write;
        state.counters["live_write_rows_per_s"] = double(channels) / live.write;
        state.counters["movie_write_rows_per_s"] = double(movies) / movie.write;
        // Series are missing from the plain inserts, so they are missing from this count too.
        state.counters["plain_insert_rows_per_s"] = double(channels + movies) / plain;
        state.counters["commit_rows_per_s"] = total / (live.commit + movie.commit + show.commit);
        state.counters["search_rows_per_s"] = total / (live.search + movie.search + show.search);
        // The full-text rebuild is not limited to a section, so the figure taken after the last
        // one is used, when all three sections are in.
        state.counters["fts_rebuild_ms"] = show.fts * 1000;
        state.counters["longest_job_ms"] = std::max({live.longestJob, movie.longestJob, show.longestJob}) * 1000;
        state.counters["rows"] = total;
    }
}
// One iteration is a whole catalog, and the counters are assigned, not added up, so they describe
// that single run.
BENCHMARK(BM_CatalogThroughSectionWriters)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
