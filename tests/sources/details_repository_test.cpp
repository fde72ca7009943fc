// The details repository over a real database file and the fake provider:
// shared loads, the week of freshness, what is stored and kept, the
// fallbacks when the provider fails, M3U playlists, and the movie playback
// item.

#include "sources/details_repository.h"

#include "data/catalog_dao.h"
#include "data/catalog_reads.h"
#include "data/database_providers.h"
#include "data/repo_unavailable.h"
#include "data/sections_dao.h"
#include "data/support/db_support.h"
#include "frame/app_clock.h"
#include "frame/http/xtream_error.h"
#include "frame/settings/settings_providers.h"
#include "frame/support/credential_fixture.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client_pool.h"
#include "support/fake_provider.h"

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// One day as a duration, so that ages in the tests read as sums such as `now - 8 * kDay`. The
// limit they probe is seven days: six still counts as fresh, exactly seven does not.
constexpr auto kDay = std::chrono::days(1);

ItemKey key(const char *text) { return parseItemKey(QString::fromLatin1(text)); }

// The address of a provider that is gone: nothing listens there.
QString deadBaseUrl()
{
    // The fake provider lives only as long as this function. The returned string is built before
    // `gone` is destroyed, so the caller gets an address whose server object no longer exists.
    FakeProvider gone;
    return gone.baseUrl();
}

// Runs a task that should be refused and gives back the kind of the refusal. A task that ends
// normally gives nullopt, which fails a comparison with any kind. Only RepoUnavailable is caught;
// other exceptions leave this function, so tests that expect those use EXPECT_THROW instead.
template <typename T>
std::optional<RepoErrorKind> refusal(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const RepoUnavailable &e) {
        return e.kind();
    }
    return std::nullopt;
}

// The member order matters, because members are initialised from top to bottom: the repository
// needs `dbRef` and `pool`, and `xtream` comes last because addXtream uses the provider, the
// credential store and `playlists`. Each test therefore starts with one working Xtream playlist
// already inserted.
struct Details : CredentialFixture {
    FakeProvider provider;
    // The repository reads this through a lambda that captures `this`, so a test ages stored data
    // simply by assigning to it. It starts at a fixed moment, which makes stored times comparable
    // exactly.
    UtcMicros now = utcFromMicros(kFixtureNowMicros);
    // The deleter does nothing because this pointer only lends out the object that `db()` refers
    // to. A normal deleter would destroy it when the last reference went.
    std::shared_ptr<CatalogDatabase> dbRef{&db(), [](CatalogDatabase *) {}};
    // The pool fetches passwords by reference from the credential store and takes the real time.
    // Moving `now` therefore changes the age of stored details but not the pool's clock.
    std::shared_ptr<XtreamClientPool> pool = std::make_shared<XtreamClientPool>(
        [this](QString k) { return store().read(std::move(k)); }, [] { return QDateTime::currentDateTimeUtc(); });
    DetailsRepository repo{dbRef, pool, [this] { return now; }};
    PlaylistsDao playlists{db()};
    qint64 xtream = addXtream(provider.baseUrl(), "uid-live");

    // The row carries only the reference "pw:" plus the uid, while the password itself goes to the
    // credential store. Each call needs its own uid, otherwise two playlists would share one
    // password entry and removing it for one would affect both.
    qint64 addXtream(const QString &base, const char *uid)
    {
        Playlist p;
        p.uid = QString::fromLatin1(uid);
        p.kind = PlaylistKind::xtream;
        p.name = QStringLiteral("Provider");
        p.baseUrl = base;
        p.username = provider.options().username;
        p.passwordRef = QStringLiteral("pw:") + p.uid;
        runTask(store().write(*p.passwordRef, provider.options().password));
        return runTask(playlists.insertPlaylist(p));
    }
    // The kind is left at its default, and the tests rely on that not being Xtream: loginOf then
    // gives no login, and the repository serves stored rows without asking a provider.
    qint64 addM3u()
    {
        Playlist p;
        p.uid = QStringLiteral("uid-m3u");
        p.name = QStringLiteral("List");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
        return runTask(playlists.insertPlaylist(p));
    }
    // Reads the row afresh at each call, so a change such as a blocked login is seen. An unknown
    // id makes value() throw and ends the test.
    Playlist playlist(qint64 id) { return runTask(playlists.getPlaylist(id)).value(); }
    // The login handed to the DAO along with the rows to be written. Playlists made by addXtream
    // all use the credentials of the one fake provider, so its options fit each of them.
    std::optional<StreamLogin> loginOf(qint64 id)
    {
        if (playlist(id).kind != PlaylistKind::xtream)
            return std::nullopt;
        return StreamLogin{provider.options().username, provider.options().password};
    }

    // A new current generation of the section holding exactly these rows.
    void publishSeries(qint64 p, QList<Series> series)
    {
        SectionsDao sections(db());
        // The order is begin, write, flip. The rows are written under the new generation number
        // first and become current only with the flip, so the previous rows stay the current ones
        // until the new set is complete. An empty list leaves the section with no current rows.
        const qint64 gen = runTask(sections.beginGeneration(p, Section::series));
        runTask(CatalogDao(db()).writeSeries(p, gen, {}, std::move(series)));
        runTask(sections.flipSection(p, Section::series, gen, now));
    }
    void publishMovies(qint64 p, QList<Movie> movies)
    {
        SectionsDao sections(db());
        const qint64 gen = runTask(sections.beginGeneration(p, Section::movie));
        runTask(CatalogDao(db()).writeMovies(p, gen, {}, std::move(movies), loginOf(p)));
        runTask(sections.flipSection(p, Section::movie, gen, now));
    }
    // Seasons and episodes as an earlier fetch left them, fetched at `at`.
    void storeDetails(qint64 p, const char *seriesKey, UtcMicros at)
    {
        const ItemKey k = key(seriesKey);
        // The episode has a provider id and an extension but no address. With a usable login the
        // repository builds one from them when it reads the row, for example
        // ".../series/tester/secret/1101.mp4".
        const Episode e({.playlistId = p,
                         .seriesKey = k,
                         .key = key("x:1101"),
                         .extId = QString("1101"),
                         .season = 1,
                         .episode = 1,
                         .title = "Stored",
                         .ext = QString("mp4"),
                         .image = QString("http://img/e.jpg")});
        // Replaces what was stored for this series, so a second call with another `at` simply
        // gives the details a new age.
        runTask(CatalogDao(db()).replaceSeriesDetails(p, k.text(), {Season({.number = 1, .name = QString("One")})}, {e},
                                                      at, loginOf(p)));
    }

    // The old plot and old director differ in purpose: the fake provider sends a plot but no
    // director, so after a fetch the first must be replaced and the second kept. A nullopt id is
    // for series from an M3U list.
    static Series series(const char *k, std::optional<QString> seriesId)
    {
        return Series({.key = key(k),
                       .seriesId = std::move(seriesId),
                       .name = "Series",
                       .plot = QString("Old plot"),
                       .director = QString("Old director")});
    }
    static Movie movie(const char *k, std::optional<QString> ext = std::nullopt)
    {
        // Cuts the two-character prefix off the key, so "x:100001" gets the stream id "100001".
        return Movie({.key = key(k),
                      .streamId = QString(k).mid(2),
                      .name = "Film",
                      .poster = QString("http://img/poster.jpg"),
                      .rating = 6.5,
                      .ext = std::move(ext),
                      .tmdbId = QString("603")});
    }
    // Works on a copy of the data and builds a new Movie from it, leaving the given one as it was.
    // `fetchedAt` is what decides later whether the stored information is still fresh.
    static Movie withInfo(Movie m, UtcMicros fetchedAt)
    {
        Movie::Data d = m.data();
        d.info = MovieInfo{.plot = QString("Stored plot"), .durationSec = 60};
        d.infoFetchedAt = fetchedAt;
        return Movie(std::move(d));
    }

    // The count runs on through the whole test, so expectations are cumulative: a number that
    // stays the same between two calls proves that the second one made no request.
    int requests(const char *action) { return provider.apiRequestCount(QString::fromLatin1(action)); }
    // Gives one string for each row, its cells joined with "|". A COUNT(*) query has one row with
    // one cell, so its result compares directly with a list such as {"2"}.
    QStringList texts(const QString &sql)
    {
        QStringList out;
        for (const ResultRow &row : runTask(db().execute(sql)).rows) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i)
                cells << row.at(i).debugText();
            out << cells.join(u'|');
        }
        return out;
    }
};

QStringList episodeKeys(const SeriesDetails &d)
{
    QStringList out;
    for (const Episode &e : d.episodes)
        out << e->key.text();
    return out;
}

} // namespace

TEST_F(Details, ConcurrentCallsShareOneLoad)
{
    publishSeries(xtream, {series("x:1", "1")});
    // A QCoro task starts running when it is called, not when it is awaited. Both calls are made
    // before either is waited for, so the second finds the first load under way and joins it,
    // although it asks for a refresh.
    auto first = repo.seriesInfo(xtream, key("x:1"));
    auto second = repo.seriesInfo(xtream, key("x:1"), true);
    const SeriesDetails a = runTask(std::move(first));
    const SeriesDetails b = runTask(std::move(second));
    EXPECT_EQ(requests("get_series_info"), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.seasons.size(), 2);
    EXPECT_EQ(a.episodes.size(), 6);
    EXPECT_EQ(a.fetchedAt, now);
    EXPECT_FALSE(a.stale);
    ASSERT_TRUE(a.series);
    EXPECT_EQ((*a.series)->plot, QString(provider.catalog().series(0).value("plot", "").c_str()));
    EXPECT_EQ((*a.series)->director, QString("Old director")) << "what the provider left out stays";
    EXPECT_EQ(runTask(repo.currentSeries(xtream, key("x:1"))), a.series) << "the merged fields were stored";

    // Stored and fresh: the second call's refresh changes nothing.
    auto third = repo.seriesInfo(xtream, key("x:1"));
    auto fourth = repo.seriesInfo(xtream, key("x:1"), true);
    EXPECT_EQ(runTask(std::move(third)).episodes, runTask(std::move(fourth)).episodes);
    EXPECT_EQ(requests("get_series_info"), 1);

    // Once a load has ended, the next call starts one of its own.
    runTask(repo.seriesInfo(xtream, key("x:1"), true));
    EXPECT_EQ(requests("get_series_info"), 2);
}

TEST_F(Details, StoredSeasonsServeForSevenDays)
{
    publishSeries(xtream, {series("x:1", "1")});
    const UtcMicros fetched = now;
    const SeriesDetails first = runTask(repo.seriesInfo(xtream, key("x:1")));
    ASSERT_EQ(requests("get_series_info"), 1);

    // At six days the stored seasons are still served, so the count stays at 1 and the fetch time
    // is the old one. The forced refresh below then stores them again with the moved clock.
    now = fetched + 6 * kDay;
    const SeriesDetails stored = runTask(repo.seriesInfo(xtream, key("x:1")));
    EXPECT_EQ(requests("get_series_info"), 1);
    EXPECT_EQ(stored.fetchedAt, fetched);
    EXPECT_FALSE(stored.stale);
    EXPECT_EQ(stored.episodes, first.episodes) << "with the addresses of the login again";
    runTask(repo.seriesInfo(xtream, key("x:1"), true));
    EXPECT_EQ(requests("get_series_info"), 2);

    // The last fetch was the refresh just above, so the stored details are now eight days old and
    // a plain call fetches again.
    now += 8 * kDay;
    EXPECT_EQ(runTask(repo.seriesInfo(xtream, key("x:1"))).fetchedAt, now);
    EXPECT_EQ(requests("get_series_info"), 3);
    // Turning the clock back leaves a fetch time eight days in the future. That is not taken as
    // fresh either, hence the fourth request; otherwise a wrong clock could keep old details in
    // use for a long time.
    now -= 8 * kDay; // stored 8 days ahead of the clock
    runTask(repo.seriesInfo(xtream, key("x:1")));
    EXPECT_EQ(requests("get_series_info"), 4);

    // A season without a fetch time: every call fetches.
    for (int i = 0; i < 2; ++i) {
        // Each fetch stamps the seasons anew, so the time has to be cleared again in every round.
        // Season 1 keeps its time, which shows that a single season without one is enough to
        // distrust the whole set: 4 requests before the loop, 6 after it.
        runTask(db().execute(QStringLiteral("UPDATE seasons SET fetched_at = NULL WHERE number = 2")));
        EXPECT_EQ(runTask(repo.seriesInfo(xtream, key("x:1"))).fetchedAt, now);
    }
    EXPECT_EQ(requests("get_series_info"), 6);
}

TEST_F(Details, FetchedEpisodesPlayWithTheLoginWhichNoRowHolds)
{
    publishSeries(xtream, {series("x:1", "1")});
    publishMovies(xtream, {movie("x:100001")});
    const SeriesDetails details = runTask(repo.seriesInfo(xtream, key("x:1")));
    ASSERT_FALSE(details.episodes.isEmpty());
    for (const Episode &e : details.episodes) {
        EXPECT_GT(e->id, 0) << "read back with its row id";
        EXPECT_TRUE(e->url->startsWith(provider.baseUrl() + "/series/tester/secret/" + *e->extId + "."));
        EXPECT_TRUE(e->headers.contains("User-Agent"));
    }
    EXPECT_EQ(details.seasons.first()->name, QString("Season 1"));
    EXPECT_GT(details.seasons.first()->id, 0);
    // Loaded only so that a movie's fetched information is also in the database when the tables
    // are searched below.
    runTask(repo.movieInfo(xtream, key("x:100001")));

    const QString password = provider.options().password;
    const QString username = provider.options().username;
    // The table names come from the database itself, so a table added later is searched as well.
    // The assertion that "episodes" is among them keeps the loop from passing on an empty list.
    const QStringList tables = texts("SELECT name FROM sqlite_master WHERE type = 'table'");
    ASSERT_TRUE(tables.contains("episodes"));
    for (const QString &table : tables) {
        for (const QString &row : texts("SELECT * FROM \"" + table + "\"")) {
            EXPECT_FALSE(row.contains(password)) << table.toStdString() << ": " << row.toStdString();
            if (table != u"playlists") { // the playlist keeps its user name
                EXPECT_FALSE(row.contains(username)) << table.toStdString() << ": " << row.toStdString();
            }
        }
    }
    // The addresses seen above exist only in the returned objects. The rows hold null instead,
    // because a stored address would contain the user name and the password.
    EXPECT_EQ(texts("SELECT COUNT(*) FROM episodes WHERE url IS NOT NULL"), QStringList{"0"});
    EXPECT_EQ(texts("SELECT COUNT(*) FROM movies WHERE info_json IS NOT NULL AND url IS NULL"), QStringList{"1"});
}

TEST_F(Details, ADocumentWithoutEpisodesKeepsWhatIsStored)
{
    publishSeries(xtream, {series("x:1", "1")});
    runTask(repo.seriesInfo(xtream, key("x:1")));
    // The answer names a season but has no episodes. Such a document must not wipe the stored
    // details: the call returns empty lists with no fetch time, the 2 seasons and 6 episodes stay
    // in the tables, and only the plot from "info" is taken over.
    provider.setResponse(QStringLiteral("get_series_info"),
                         TestResponse::json(200, R"({"seasons": [{"season_number": 1, "name": "One"}],
                                                     "episodes": [], "info": {"plot": "Newer plot"}})"));
    const SeriesDetails empty = runTask(repo.seriesInfo(xtream, key("x:1"), true));
    EXPECT_TRUE(empty.seasons.isEmpty());
    EXPECT_TRUE(empty.episodes.isEmpty());
    EXPECT_EQ(empty.fetchedAt, std::nullopt);
    EXPECT_FALSE(empty.stale);
    EXPECT_EQ((*empty.series)->plot, QString("Newer plot"));
    EXPECT_EQ(texts("SELECT COUNT(*) FROM seasons"), QStringList{"2"});
    EXPECT_EQ(texts("SELECT COUNT(*) FROM episodes"), QStringList{"6"});
}

TEST_F(Details, ASeriesMissingFromTheCurrentGenerationIsFetchedByItsKey)
{
    // No series has been published, so there is no row to take a provider id from, and the key
    // "x:2" has to supply it. The details come back without a series, and no series row is created
    // along the way.
    const SeriesDetails details = runTask(repo.seriesInfo(xtream, key("x:2")));
    EXPECT_EQ(details.series, std::nullopt);
    EXPECT_EQ(details.seasons.size(), 2);
    EXPECT_EQ(episodeKeys(details).first(), "x:2101");
    EXPECT_EQ(details.episodes.first()->seriesKey.text(), "x:2");
    EXPECT_EQ(texts("SELECT COUNT(*) FROM series"), QStringList{"0"});

    // Neither call can lead to a request: the first key holds no provider id and the second names
    // a playlist that does not exist. The count below is still the 1 from the successful fetch.
    EXPECT_EQ(refusal(repo.seriesInfo(xtream, key("g:show|group"))), RepoErrorKind::notFound);
    EXPECT_EQ(refusal(repo.seriesInfo(999, key("x:2"))), RepoErrorKind::notFound);
    EXPECT_EQ(requests("get_series_info"), 1);
}

TEST_F(Details, AnUnreachableProviderFallsBackToWhatIsStored)
{
    const qint64 gone = addXtream(deadBaseUrl(), "uid-gone");
    publishSeries(gone, {series("x:1", "1")});
    // With nothing stored there is nothing to fall back on, so the failure itself reaches the
    // caller.
    EXPECT_EQ(refusal(repo.seriesInfo(gone, key("x:1"))), RepoErrorKind::network);

    // Eight days old means a fetch is tried first. It fails, and the old details are returned
    // marked stale, with their original fetch time. The episode still gets its address, since
    // building one needs the login but no answer from the provider.
    storeDetails(gone, "x:1", now - 8 * kDay);
    const SeriesDetails stale = runTask(repo.seriesInfo(gone, key("x:1")));
    EXPECT_TRUE(stale.stale);
    EXPECT_EQ(stale.fetchedAt, now - 8 * kDay);
    EXPECT_EQ(episodeKeys(stale), QStringList{"x:1101"});
    EXPECT_EQ(stale.episodes.first()->url, playlist(gone).baseUrl.value() + "/series/tester/secret/1101.mp4");
    EXPECT_EQ((*stale.series)->plot, QString("Old plot"));

    storeDetails(gone, "x:1", now - 2 * kDay);
    EXPECT_FALSE(runTask(repo.seriesInfo(gone, key("x:1"))).stale) << "fresh: no request";
    // These details are only two days old, yet they are marked stale because a refresh was tried
    // and failed. A blocked login behaves differently, as the next test shows.
    EXPECT_TRUE(runTask(repo.seriesInfo(gone, key("x:1"), true)).stale);
}

TEST_F(Details, ABlockedLoginMarksOnlyOldDataStale)
{
    publishSeries(xtream, {series("x:1", "1")});
    runTask(playlists.markAuthBlocked(xtream));
    EXPECT_EQ(refusal(repo.seriesInfo(xtream, key("x:1"))), RepoErrorKind::authBlocked);

    // With a blocked login no request is attempted, so a refresh does not count as failed and age
    // alone decides: two days is not stale, ten days is.
    storeDetails(xtream, "x:1", now - 2 * kDay);
    const SeriesDetails recent = runTask(repo.seriesInfo(xtream, key("x:1"), true));
    EXPECT_FALSE(recent.stale);
    EXPECT_EQ(recent.episodes.first()->url, std::nullopt) << "no login to build it with";
    storeDetails(xtream, "x:1", now - 10 * kDay);
    EXPECT_TRUE(runTask(repo.seriesInfo(xtream, key("x:1"))).stale);

    // The same for a login whose password is gone.
    const qint64 other = addXtream(provider.baseUrl(), "uid-other");
    publishSeries(other, {series("x:1", "1")});
    // The playlist row still refers to the password, but the entry behind the reference is gone.
    // The repository treats this like a blocked login and serves the recent details unmarked.
    runTask(store().remove(QStringLiteral("pw:uid-other")));
    storeDetails(other, "x:1", now - 2 * kDay);
    EXPECT_FALSE(runTask(repo.seriesInfo(other, key("x:1"), true)).stale);
    // Zero over the whole test: both kinds of unusable login are noticed before anything is sent.
    EXPECT_EQ(provider.apiRequestCount(), 0);
}

TEST_F(Details, ACancelledRequestPassesThrough)
{
    publishSeries(xtream, {series("x:1", "1")});
    // Old details are stored on purpose. They would serve as a fallback for a failed request, so
    // the exception below shows that a cancellation is not treated as such a failure.
    storeDetails(xtream, "x:1", now - 8 * kDay);
    provider.setFault(QStringLiteral("get_series_info"), FakeFault::neverRespond);
    auto load = repo.seriesInfo(xtream, key("x:1"));
    // The request must have reached the provider before the pool is closed. Closing earlier would
    // test a load that had not yet sent anything.
    ASSERT_TRUE(waitUntil([&] { return requests("get_series_info") == 1; }));
    pool->close(); // closes the client, which cancels its requests
    EXPECT_THROW(runTask(std::move(load)), XtreamCancelledError);
}

TEST_F(Details, AnM3uSeriesServesWhatItsSyncStored)
{
    const qint64 m3u = addM3u();
    EXPECT_EQ(refusal(repo.seriesInfo(m3u, key("g:show|group"))), RepoErrorKind::notFound);
    // The row alone is enough: a series without episodes gives empty lists, while a series without
    // a row was refused as not found just above.
    publishSeries(m3u, {series("g:show|group", std::nullopt)});
    const SeriesDetails bare = runTask(repo.seriesInfo(m3u, key("g:show|group")));
    EXPECT_TRUE(bare.seasons.isEmpty());
    ASSERT_TRUE(bare.series);

    // Unlike Xtream episodes, these have no provider id and carry their own address, which is
    // stored and returned as it is.
    auto episode = [&](const char *k, qint64 season, qint64 number, const char *image) {
        return Episode({.playlistId = m3u,
                        .seriesKey = key("g:show|group"),
                        .key = key(k),
                        .season = season,
                        .episode = number,
                        .url = QString("http://m3u/") + k,
                        .image = QString::fromLatin1(image)});
    };
    // No seasons are stored and the episodes are given out of order. Reading must sort them by
    // season and number, giving u:1, u:3, u:2, and derive the seasons from them.
    runTask(CatalogDao(db()).replaceSeriesDetails(m3u, "g:show|group", {},
                                                  {episode("u:2", 2, 1, "http://img/s2.jpg"),
                                                   episode("u:1", 1, 1, "http://img/s1a.jpg"),
                                                   episode("u:3", 1, 2, "http://img/s1b.jpg")},
                                                  now));
    const SeriesDetails d = runTask(repo.seriesInfo(m3u, key("g:show|group"), true));
    EXPECT_EQ(episodeKeys(d), (QStringList{"u:1", "u:3", "u:2"}));
    EXPECT_EQ(d.episodes.first()->url, QString("http://m3u/u:1"));
    ASSERT_EQ(d.seasons.size(), 2);
    // Season 1 is made from u:1 and u:3: its episode count is 2, and its cover is the image of the
    // first of them, s1a.jpg. It has no name and no fetch time, as it does not come from a
    // provider.
    EXPECT_EQ(d.seasons[0], Season({.playlistId = m3u,
                                    .seriesKey = key("g:show|group"),
                                    .number = 1,
                                    .cover = QString("http://img/s1a.jpg"),
                                    .episodeCount = 2}));
    EXPECT_EQ(d.seasons[1]->episodeCount, 1);
    EXPECT_EQ(d.fetchedAt, std::nullopt);
    EXPECT_EQ(provider.apiRequestCount(), 0);
}

TEST_F(Details, AStoredRowWithAMalformedKeyEndsTheLoad)
{
    storeDetails(xtream, "x:1", now);
    // Plain SQL gets round the key type, which is how a malformed key can be put into the table.
    // The details are fresh and are therefore read, and the error ends the load instead of leading
    // to a new fetch.
    runTask(db().execute(QStringLiteral("UPDATE episodes SET \"key\" = 'no key'")));
    EXPECT_THROW(runTask(repo.seriesInfo(xtream, key("x:1"))), ItemKeyFormatError);
    EXPECT_EQ(provider.apiRequestCount(), 0);
}

TEST_F(Details, EpisodeAddressesComeFromTheCurrentLogin)
{
    const Episode withId({.playlistId = xtream,
                          .seriesKey = key("x:1"),
                          .key = key("x:1101"),
                          .extId = QString("1101"),
                          .ext = QString("mkv")});
    // Without a provider id no address can be built from the login, so this episode must keep the
    // one it has.
    const Episode withoutId(
        {.playlistId = xtream, .seriesKey = key("x:1"), .key = key("u:ab"), .url = QString("http://m3u/ab.ts")});
    const QList<Episode> episodes{withId, withoutId};
    const QList<Episode> addressed = runTask(withEpisodeStreamUrls(*pool, playlist(xtream), episodes));
    ASSERT_EQ(addressed.size(), 2);
    EXPECT_EQ(addressed[0]->url, provider.baseUrl() + "/series/tester/secret/1101.mkv");
    EXPECT_FALSE(addressed[0]->headers.isEmpty());
    // Putting the original address and headers back into a copy makes it equal to the input again,
    // which proves that no other field was touched.
    Episode::Data same = addressed[0].data();
    same.url = withId->url;
    same.headers = withId->headers;
    EXPECT_EQ(Episode(same), withId) << "nothing else changes";
    EXPECT_EQ(addressed[1], withoutId);

    // For an M3U playlist, and below for a blocked login, the list comes back unchanged instead of
    // the call being refused. Details can so be shown even when their episodes cannot be played.
    EXPECT_EQ(runTask(withEpisodeStreamUrls(*pool, playlist(addM3u()), episodes)), episodes);
    runTask(playlists.markAuthBlocked(xtream));
    EXPECT_EQ(runTask(withEpisodeStreamUrls(*pool, playlist(xtream), episodes)), episodes);
    // An id of only a space is an error, not a missing id. The check needs a login that works, and
    // that of `xtream` was blocked just above, so a further playlist is added.
    const Episode blank({.key = key("x:9"), .extId = QString(" ")});
    EXPECT_THROW(runTask(withEpisodeStreamUrls(*pool, playlist(addXtream(provider.baseUrl(), "uid-2")), {blank})),
                 XtreamFormatError);
    EXPECT_EQ(provider.apiRequestCount(), 0);
}

TEST_F(Details, TheCurrentSeriesIsWatched)
{
    auto log = startCollecting(repo.watchCurrentSeries(xtream, key("x:1")));
    // Each state is waited for before the next change is made. Otherwise two changes could arrive
    // as one and the positions in the log would no longer match.
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    EXPECT_EQ(log->values[0], std::nullopt);
    publishSeries(xtream, {series("x:1", "1")});
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 2; }));
    EXPECT_EQ((*log->values[1])->name, "Series");
    // Publishing an empty generation takes the series out of the current one, and the watcher
    // reports that as nullopt rather than ending.
    publishSeries(xtream, {});
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 3; }));
    EXPECT_EQ(log->values[2], std::nullopt);
}

// ---- movies ------------------------------------------------------------------

TEST_F(Details, MovieInformationServesForSevenDays)
{
    publishMovies(xtream, {movie("x:100001")});
    const MovieDetails fetched = runTask(repo.movieInfo(xtream, key("x:100001")));
    EXPECT_EQ(requests("get_vod_info"), 1);
    EXPECT_EQ(fetched.info.plot, QString("A film."));
    EXPECT_EQ(fetched.info.durationSec, 5400);
    EXPECT_FALSE(fetched.stale);
    const std::optional<Movie> stored = runTask(repo.currentMovie(xtream, key("x:100001")));
    EXPECT_EQ(stored.value()->info, fetched.info);
    EXPECT_EQ(stored.value()->infoFetchedAt, now);

    // Three days is within the limit, so the first call makes no request. The refresh then stores
    // the information at day three, and only the eight days added after that make it too old.
    now += 3 * kDay;
    EXPECT_EQ(runTask(repo.movieInfo(xtream, key("x:100001"))), fetched);
    EXPECT_EQ(requests("get_vod_info"), 1);
    runTask(repo.movieInfo(xtream, key("x:100001"), true));
    EXPECT_EQ(requests("get_vod_info"), 2);
    now += 8 * kDay;
    runTask(repo.movieInfo(xtream, key("x:100001")));
    EXPECT_EQ(requests("get_vod_info"), 3);

    // Two refreshes started together share one request, so the count goes from 3 to 4 and not to
    // 5.
    auto first = repo.movieInfo(xtream, key("x:100001"), true);
    auto second = repo.movieInfo(xtream, key("x:100001"), true);
    EXPECT_EQ(runTask(std::move(first)), runTask(std::move(second)));
    EXPECT_EQ(requests("get_vod_info"), 4);
}

TEST_F(Details, AnEmptyMovieReadingIsNeverStored)
{
    publishMovies(xtream, {movie("x:100001"), withInfo(movie("x:100002"), now - 1 * kDay)});
    // "info" is an empty array instead of an object and the extension is blank, so the answer
    // holds nothing usable. With nothing stored the caller gets empty information that is not
    // stale.
    provider.setResponse(QStringLiteral("get_vod_info"),
                         TestResponse::json(200, R"({"info": [], "movie_data": {"container_extension": " "}})"));
    EXPECT_EQ(runTask(repo.movieInfo(xtream, key("x:100001"))), (MovieDetails{MovieInfo(), false}));
    // The one row with information is x:100002, which was published with it. Nothing was written
    // for x:100001.
    EXPECT_EQ(texts("SELECT COUNT(*) FROM movies WHERE info_json IS NOT NULL"), QStringList{"1"});
    runTask(repo.movieInfo(xtream, key("x:100001")));
    EXPECT_EQ(requests("get_vod_info"), 2) << "nothing stored, so the next call asks again";

    // An empty answer to a refresh does not overwrite good information. The stored one is returned
    // and marked stale although it is only a day old, because the refresh brought nothing.
    const MovieDetails kept = runTask(repo.movieInfo(xtream, key("x:100002"), true));
    EXPECT_EQ(kept.info.plot, QString("Stored plot"));
    EXPECT_TRUE(kept.stale);
}

TEST_F(Details, MovieFailuresFallBackToTheStoredInformation)
{
    const qint64 gone = addXtream(deadBaseUrl(), "uid-gone");
    publishMovies(gone, {movie("x:1"), withInfo(movie("x:2"), now - 2 * kDay)});
    EXPECT_EQ(refusal(repo.movieInfo(gone, key("x:1"))), RepoErrorKind::network);
    const MovieDetails unreachable = runTask(repo.movieInfo(gone, key("x:2"), true));
    EXPECT_EQ(unreachable.info.plot, QString("Stored plot"));
    EXPECT_TRUE(unreachable.stale);

    // A panel that answers with a page: panel, so stored information is stale.
    publishMovies(xtream, {movie("x:100001"), withInfo(movie("x:100002"), now - 2 * kDay)});
    provider.setFault(QStringLiteral("get_vod_info"), FakeFault::htmlPage);
    EXPECT_EQ(refusal(repo.movieInfo(xtream, key("x:100001"))), RepoErrorKind::panel);
    EXPECT_TRUE(runTask(repo.movieInfo(xtream, key("x:100002"), true)).stale);
    // From here on no further request is expected. The total is kept so that the later comparisons
    // prove it for the blocked login and for the movies without a stream id.
    const int asked = provider.apiRequestCount();

    // A login blocked earlier: no request; stale only after seven days.
    runTask(playlists.markAuthBlocked(xtream));
    EXPECT_FALSE(runTask(repo.movieInfo(xtream, key("x:100002"), true)).stale);
    publishMovies(xtream, {withInfo(movie("x:100002"), now - 9 * kDay)});
    EXPECT_TRUE(runTask(repo.movieInfo(xtream, key("x:100002"))).stale);
    EXPECT_EQ(refusal(repo.movieInfo(xtream, key("x:100001"))), RepoErrorKind::notFound) << "no longer current";
    EXPECT_EQ(provider.apiRequestCount(), asked);

    // A movie without a stream id cannot be asked for.
    const qint64 other = addXtream(provider.baseUrl(), "uid-other");
    // x:7 has stored information and x:8 has none, and both lack a stream id. The first falls back
    // to its nine-day-old information, marked stale, and the second is not found. The number in
    // the key is not used in place of the id.
    Movie::Data noId = withInfo(movie("x:7"), now - 9 * kDay).data();
    noId.streamId.reset();
    publishMovies(other, {Movie(noId), Movie({.key = key("x:8"), .name = "Film"})});
    EXPECT_TRUE(runTask(repo.movieInfo(other, key("x:7"))).stale);
    EXPECT_EQ(refusal(repo.movieInfo(other, key("x:8"))), RepoErrorKind::notFound);
    EXPECT_EQ(provider.apiRequestCount(), asked);
}

TEST_F(Details, AMovieGoneFromTheCurrentGenerationIsNotFound)
{
    publishMovies(xtream, {movie("x:100001")});
    runTask(repo.movieInfo(xtream, key("x:100001")));
    publishMovies(xtream, {movie("x:100002")});
    // The old row and its information are still in the table, but they belong to a generation that
    // is no longer current. The lookups below must not find it there.
    EXPECT_EQ(texts("SELECT COUNT(*) FROM movies WHERE info_json IS NOT NULL"), QStringList{"1"});
    EXPECT_EQ(refusal(repo.movieInfo(xtream, key("x:100001"))), RepoErrorKind::notFound);
    EXPECT_EQ(runTask(loadCurrentMovie(db(), xtream, key("x:100001"))), std::nullopt);
    EXPECT_EQ(refusal(repo.movieInfo(999, key("x:100002"))), RepoErrorKind::notFound);
}

TEST_F(Details, AnM3uMovieGivesWhatItsRowHolds)
{
    const qint64 m3u = addM3u();
    // The plot and duration set here do not reach the result: for an M3U movie it is put together
    // from the row's own extension, poster, rating and tmdb id. The refresh makes no request
    // either.
    Movie::Data d = withInfo(movie("u:abc", QString("mkv")), now).data();
    d.url = QString("http://m3u/film.mkv");
    publishMovies(m3u, {Movie(d)});
    const MovieDetails details = runTask(repo.movieInfo(m3u, key("u:abc"), true));
    MovieInfo expected;
    expected.ext = QString("mkv");
    expected.poster = QString("http://img/poster.jpg");
    expected.rating = 6.5;
    expected.tmdbId = QString("603");
    EXPECT_EQ(details, (MovieDetails{expected, false}));
    EXPECT_EQ(provider.apiRequestCount(), 0);
}

TEST_F(Details, MoviePlaybackItems)
{
    const Playlist live = playlist(xtream);
    const QString movies = provider.baseUrl() + "/movie/tester/secret/";
    const PlayableMedia plain = runTask(buildMoviePlayable(*pool, movie("x:100001"), live, 0us));
    // The expected headers are copied from the result, so this comparison covers the other fields
    // only, and the headers are checked separately below. With no extension known, the address
    // ends in mp4.
    EXPECT_EQ(plain.data(), (PlayableMedia::Data{.url = movies + "100001.mp4",
                                                 .headers = plain->headers,
                                                 .kind = MediaKind::movie,
                                                 .playlistId = xtream,
                                                 .itemKey = key("x:100001"),
                                                 .title = "Film",
                                                 .image = QString("http://img/poster.jpg"),
                                                 .resumePosition = 0us}));
    EXPECT_TRUE(plain->headers.contains("User-Agent"));

    // The extension comes from the information first, then from the movie, then is mp4. Blanks are
    // skipped, and spaces, a leading dot and capitals are removed: "ts" with "mkv" gives mkv, " TS
    // " with " " gives ts. A duration of 5400 seconds becomes a hint of 90 minutes, while 0 or
    // none gives no hint.
    const struct {
        std::optional<QString> movieExt;
        std::optional<MovieInfo> info;
        QString address;
        std::optional<Micros> hint;
    } cases[] = {
        {QString("ts"), MovieInfo{.durationSec = 5400, .ext = QString("mkv")}, movies + "100001.mkv", 90min},
        {QString(" TS "), MovieInfo{.durationSec = 0, .ext = QString(" ")}, movies + "100001.ts", std::nullopt},
        {QString(""), MovieInfo{.ext = QString(".Mp4")}, movies + "100001.mp4", std::nullopt},
        {std::nullopt, std::nullopt, movies + "100001.mp4", std::nullopt},
    };
    for (const auto &c : cases) {
        const PlayableMedia m = runTask(buildMoviePlayable(*pool, movie("x:100001", c.movieExt), live, 5s, c.info));
        EXPECT_EQ(m->url, c.address);
        EXPECT_EQ(m->durationHint, c.hint) << c.address.toStdString();
        EXPECT_EQ(m->resumePosition, 5s);
    }

    // The continue-watching road: the current row, its playlist, the item.
    publishMovies(xtream, {movie("x:100001")});
    const Movie current = runTask(loadCurrentMovie(db(), xtream, key("x:100001"))).value();
    const Playlist owner = runTask(repo.loadPlaylist(xtream)).value();
    EXPECT_EQ(runTask(buildMoviePlayable(*pool, current, owner, 0us))->url, movies + "100001.mp4");

    const qint64 m3u = addM3u();
    Movie::Data d = movie("u:abc").data();
    d.headers = TextMap{{"Referer", "http://m3u/"}};
    d.drm = true;
    // An M3U movie has no login from which an address could be built, so an empty, a blank and an
    // absent one are all refused as not found.
    for (const char *blank : {"", "  "}) {
        d.url = QString(blank);
        EXPECT_EQ(refusal(buildMoviePlayable(*pool, Movie(d), playlist(m3u), 0us)), RepoErrorKind::notFound);
    }
    d.url.reset();
    EXPECT_EQ(refusal(buildMoviePlayable(*pool, Movie(d), playlist(m3u), 0us)), RepoErrorKind::notFound);
    d.url = QString("http://m3u/film.mkv");
    // With an address of its own the M3U movie is passed on as listed: its headers and its drm
    // flag go into the item unchanged.
    const PlayableMedia listed = runTask(buildMoviePlayable(*pool, Movie(d), playlist(m3u), 0us));
    EXPECT_EQ(listed->url, "http://m3u/film.mkv");
    EXPECT_EQ(listed->headers, d.headers);
    EXPECT_TRUE(listed->drm);

    // This comes last because it makes the login unusable for the rest of the test. The playlist
    // is read again below, since `live` is a copy from before the change.
    runTask(playlists.markAuthBlocked(xtream));
    EXPECT_EQ(refusal(buildMoviePlayable(*pool, movie("x:100001"), playlist(xtream), 0us)), RepoErrorKind::authBlocked);
}

TEST_F(Details, AnEpisodeStoredWithoutAddressTakesTheLoginsAtStart)
{
    const Episode stored({.playlistId = xtream,
                          .seriesKey = key("x:1"),
                          .key = key("x:1101"),
                          .extId = QString("1101"),
                          .season = 1,
                          .episode = 1,
                          .ext = QString("mkv")});
    // This variant prepares a single episode for playing. Where withEpisodeStreamUrls would hand
    // the episode back without an address, this one refuses, since an item without an address
    // cannot be started.
    const Episode played = runTask(withEpisodeStreamAddress(*pool, playlist(xtream), stored));
    EXPECT_EQ(played->url, provider.baseUrl() + "/series/tester/secret/1101.mkv");
    EXPECT_TRUE(played->headers.contains("User-Agent"));
    EXPECT_EQ(played->key, stored->key);

    Episode::Data noId = stored.data();
    // Without a provider id, or with an M3U playlist as below, there is neither a stored address
    // nor a way to build one, so both are not found.
    noId.extId.reset();
    EXPECT_EQ(refusal(withEpisodeStreamAddress(*pool, playlist(xtream), Episode(noId))), RepoErrorKind::notFound);
    EXPECT_EQ(refusal(withEpisodeStreamAddress(*pool, playlist(addM3u()), stored)), RepoErrorKind::notFound);
    // A login blocked meanwhile: its own kind, so that the start says the sign-in needs attention.
    runTask(playlists.markAuthBlocked(xtream));
    EXPECT_EQ(refusal(withEpisodeStreamAddress(*pool, playlist(xtream), stored)), RepoErrorKind::authBlocked);
}

TEST_F(Details, TheContainerEntry)
{
    // As with `dbRef`, these pointers only lend out objects they do not own, and their deleters
    // leave them alone.
    std::shared_ptr<SettingsStore> settingsRef{&settings(), [](SettingsStore *) {}};
    std::shared_ptr<CredentialStore> storeRef{&store(), [](CredentialStore *) {}};
    // The overrides put the test's database, credentials, settings and clock in place, while the
    // repository itself is made by its own provider entry. The clock captures `this`, so it
    // follows later changes to `now`.
    ProviderContainer container(
        {catalogDatabaseProvider().overrideWithValue(dbRef), credentialStoreProvider().overrideWithValue(storeRef),
         settingsStoreProvider().overrideWithValue(settingsRef),
         nowSourceProvider().overrideWithValue(std::make_shared<TimeSource>([this] { return now; }))});
    std::shared_ptr<DetailsRepository> entry = container.read(detailsRepositoryProvider());
    // Reading the entry twice must give the same object. Separate repositories could not join each
    // other's running loads.
    EXPECT_EQ(container.read(detailsRepositoryProvider()).get(), entry.get());
    EXPECT_TRUE(entry->isFresh(now - 6 * kDay));
    // The limit itself is already outside: an age of exactly seven days is no longer fresh, and
    // neither is an unknown fetch time.
    EXPECT_FALSE(entry->isFresh(now - 7 * kDay));
    EXPECT_FALSE(entry->isFresh(std::nullopt));
    now += 2 * kDay; // read afresh at every use
    EXPECT_TRUE(entry->isFresh(now - 6 * kDay));
    publishMovies(xtream, {movie("x:100001")});
    EXPECT_EQ(runTask(entry->movieInfo(xtream, key("x:100001"))).info.durationSec, 5400);
    container.dispose();
}
