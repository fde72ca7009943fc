/*
 * Serves the details of one series or movie from the stored rows while they are fresh, and
 * otherwise fetches them through the playlist's client. A call enters sharedLoad, which joins a
 * running load of the same key or has driveLoad run a new one. The load reads the playlist and the
 * stored rows, picks stored or fetched data, and sends a fetch through fetchOrFallBack, which
 * decides whether a failure is raised or covered by stored data. The loads share one State holding
 * the database, the client pool, the clock and the maps of running loads. Two free functions at
 * the end give a movie or episode its playable address.
 */
#include "sources/details_repository.h"

#include "data/catalog_dao.h"
#include "data/catalog_reads.h"
#include "data/database_providers.h"
#include "data/repo_unavailable.h"
#include "frame/app_clock.h"
#include "frame/async/async_completer.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client.h"
#include "sources/xtream_client_pool.h"
#include "sources/xtream_details.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace torvel {

namespace {

using LoadKey = std::pair<qint64, QString>;

// One load in flight and what it ended with.
template <typename T>
struct PendingLoad {
    // Completed once, after either value or error has been set, so a waiter that wakes finds
    // exactly one of the two.
    CompleterPtr done = makeCompleter();
    std::optional<T> value;
    std::exception_ptr error;
};

// Keyed by playlist id and the text of the item key, so equal item keys in two playlists load
// separately.
template <typename T>
using LoadMap = std::map<LoadKey, std::shared_ptr<PendingLoad<T>>>;

// Tells a login that cannot be used from the other failures. fetchOrFallBack rests on it: stored
// data still fresh is then served without being marked stale.
bool isLoginRefusal(const RepoUnavailable &e)
{
    return e.kind() == RepoErrorKind::authBlocked || e.kind() == RepoErrorKind::credentialsMissing;
}

} // namespace

// Held by shared_ptr in the repository and in every running load, so the database, the pool and
// the maps outlive the repository until the last load ends.
struct DetailsRepository::State {
    std::shared_ptr<CatalogDatabase> db;
    std::shared_ptr<XtreamClientPool> pool;
    TimeSource clock;
    // Holds running loads only; driveLoad erases an entry as its load ends. No lock guards either
    // map, so loads must be started and resumed on one thread.
    LoadMap<SeriesDetails> seriesLoads;
    LoadMap<MovieDetails> movieLoads;

    bool isFresh(const std::optional<UtcMicros> &time) const
    {
        if (!time)
            return false;
        const auto age = clock() - *time;
        // The distance counts in both directions, because the clock may have been behind or ahead
        // when the time was stored. A time 2 days in the future gives an age of -2 days, taken as
        // 2, and is fresh; one exactly 7 days old is not.
        return (age < std::chrono::microseconds::zero() ? -age : age) < kFreshFor;
    }
};

namespace {

using State = DetailsRepository::State;

// Runs the work to its end, whoever waits for it, and then forgets the load.
template <typename T>
QCoro::Task<void> driveLoad(std::shared_ptr<State> state, LoadMap<T> State::*loads, LoadKey key,
                            std::shared_ptr<PendingLoad<T>> load, QCoro::Task<T> work)
{
    // Whatever the work throws is kept for the waiters. If it escaped here, the entry would stay
    // in the map and everyone waiting on done would wait forever.
    try {
        T value = co_await std::move(work);
        load->value.emplace(std::move(value));
    } catch (...) {
        load->error = std::current_exception();
    }
    ((*state).*loads).erase(key);
    // Completed only after the entry is gone: a waiter that resumes here and asks again at once
    // starts a new load instead of joining the finished one.
    load->done->complete();
}

// The pending load of the key, or a new one started with `start`.
template <typename T, typename Start>
QCoro::Task<T> sharedLoad(std::shared_ptr<State> state, LoadMap<T> State::*loads, LoadKey key, Start start)
{
    LoadMap<T> &map = (*state).*loads;
    std::shared_ptr<PendingLoad<T>> load;
    if (const auto it = map.find(key); it != map.end()) {
        load = it->second;
    } else {
        load = std::make_shared<PendingLoad<T>>();
        // Entered before driveLoad is called, because the work may end within that call; the erase
        // would then come first and leave a finished load in the map.
        map.emplace(key, load);
        driveLoad<T>(state, loads, key, load, start()); // runs on by itself
    }
    // The caller that started the load waits in the same way as those that joined it, so all of
    // them get the same value or the same exception.
    co_await awaitCompleter(load->done);
    if (load->error)
        std::rethrow_exception(load->error);
    // A copy: QCoro moves from a non-const lvalue handed to co_return, which
    // would empty the value for the other waiters.
    T result = *load->value;
    co_return result;
}

// A fetch's result, or, when it failed and stored data is served instead,
// whether that data is stale.
template <typename T>
struct FetchOutcome {
    // Set when the fetch succeeded. When it is empty the caller must build the answer from its
    // stored data, which is sure to exist, since fetchOrFallBack throws otherwise.
    std::optional<T> result;
    bool stale = true;
};

// Awaits the fetch. When it fails, a cancellation is raised again, and with
// nothing stored the failure is raised as the RepoUnavailable a screen
// shows; otherwise the stored data (from `storedAt`) is served: stale,
// unless the login could not be used and the data is still fresh.
template <typename T>
QCoro::Task<FetchOutcome<T>> fetchOrFallBack(std::shared_ptr<State> state, QCoro::Task<T> fetch, bool stored,
                                             std::optional<UtcMicros> storedAt)
{
    std::exception_ptr failure;
    try {
        T result = co_await std::move(fetch);
        co_return FetchOutcome<T>{std::move(result), false};
    } catch (...) {
        failure = std::current_exception();
    }
    const RepoUnavailable mapped = repoUnavailableFrom(failure); // a cancellation is raised again here
    if (!stored)
        throw mapped;
    // With data 3 days old, a blocked login gives stale false, while an unreachable provider gives
    // stale true. With data 8 days old both give true.
    const bool stale = !isLoginRefusal(mapped) || !state->isFresh(storedAt);
    co_return FetchOutcome<T>{std::nullopt, stale};
}

// Borrows the database, so the caller keeps it alive until the task ends; the loads do that
// through their State.
QCoro::Task<std::optional<Playlist>> readPlaylist(CatalogDatabase &db, qint64 playlistId)
{
    auto task = PlaylistsDao(db).getPlaylist(playlistId);
    co_return co_await std::move(task);
}

// ---- series ------------------------------------------------------------------

// One season per season number of the episodes (an M3U series).
QList<Season> seasonsFromEpisodes(qint64 playlistId, const ItemKey &seriesKey, const QList<Episode> &episodes)
{
    // The map sorts by season number, whatever the order of the episodes. Episodes of seasons 2,
    // 1, 2 give season 1 with a count of 1 and season 2 with a count of 2.
    std::map<qint64, Season::Data> seasons;
    for (const Episode &e : episodes) {
        auto [it, added] = seasons.try_emplace(e->season);
        Season::Data &d = it->second;
        if (added) {
            d.playlistId = playlistId;
            d.seriesKey = seriesKey;
            d.number = e->season;
            // The cover is the image of the season's first episode in the list; later episodes do
            // not fill it in when that one has none.
            d.cover = e->image;
            d.episodeCount = 0;
        }
        d.episodeCount = *d.episodeCount + 1;
    }
    QList<Season> out;
    for (auto &[number, d] : seasons)
        out.push_back(Season(std::move(d)));
    return out;
}

// The earliest fetch time of the stored seasons; none when there is no
// season or one of them has none.
std::optional<UtcMicros> oldestFetch(const QList<Season> &seasons)
{
    // One old season makes the whole series old: seasons fetched 3 and 8 days ago give the time 8
    // days back, so loadSeries fetches again. An empty result is never fresh, so it leads to a
    // fetch as well.
    std::optional<UtcMicros> oldest;
    for (const Season &s : seasons) {
        if (!s->fetchedAt)
            return std::nullopt;
        if (!oldest || *s->fetchedAt < *oldest)
            oldest = s->fetchedAt;
    }
    return oldest;
}

// The stored row with the fetched descriptive fields in.
Series mergedSeries(const Series &series, const SeriesInfo &info)
{
    // Works on a copy of the row's data. A field the provider left out keeps the value of the row,
    // so a sparse answer removes nothing.
    Series::Data d = series.data();
    const auto given = [](auto &field, const auto &value) {
        if (value)
            field = value;
    };
    given(d.plot, info->plot);
    given(d.cast, info->cast);
    given(d.director, info->director);
    given(d.genre, info->genre);
    given(d.releaseDate, info->releaseDate);
    given(d.rating, info->rating);
    given(d.cover, info->cover);
    given(d.trailer, info->trailer);
    given(d.episodeRunTimeMin, info->episodeRunTimeMin);
    // The row has room for one backdrop, so the first of the list is taken; an empty list keeps
    // the stored one.
    if (!info->backdrops.isEmpty())
        d.backdrop = info->backdrops.first();
    return Series(std::move(d));
}

// What loadSeries has already read and the later steps need. It is passed by value, so each
// coroutine owns its copy across its waits. The series is empty when the current generation has no
// such row.
struct SeriesRequest {
    qint64 playlistId;
    ItemKey key;
    Playlist playlist;
    std::optional<Series> series;
};

// Builds the answer from stored rows, both for fresh data and after a failed fetch. The episodes
// get their stream addresses here, as they are stored without them.
QCoro::Task<SeriesDetails> storedSeriesResult(std::shared_ptr<State> state, SeriesRequest request,
                                              StoredSeriesDetails stored, bool stale)
{
    auto task = withEpisodeStreamUrls(*state->pool, request.playlist, stored.episodes);
    QList<Episode> episodes = co_await std::move(task);
    co_return SeriesDetails{request.series, stored.seasons, std::move(episodes), oldestFetch(stored.seasons), stale};
}

QCoro::Task<SeriesDetails> fetchSeries(std::shared_ptr<State> state, SeriesRequest request,
                                       std::optional<QString> seriesId)
{
    const qint64 p = request.playlistId;
    // The client is asked for before the id is checked, so an unusable login is reported as such.
    // fetchOrFallBack can then keep fresh stored data unmarked, which a notFound raised first
    // would prevent.
    auto clientTask = state->pool->clientFor(request.playlist);
    const std::shared_ptr<XtreamClient> client = co_await std::move(clientTask);
    if (!seriesId)
        throw RepoUnavailable(RepoErrorKind::notFound);
    auto infoTask = client->fetchSeriesInfo(*seriesId, p);
    const SeriesInfo info = co_await std::move(infoTask);
    // Read once after the answer has arrived and used for each season, the write and the result,
    // so they all carry the same fetch time.
    const UtcMicros now = state->clock();

    QList<Season> seasons;
    // The playlist, series key and fetch time are set here whatever the client filled in, since
    // the stored rows are looked up by this request's key and judged by this time.
    for (const Season &s : info->seasons) {
        Season::Data d = s.data();
        d.playlistId = p;
        d.seriesKey = request.key;
        d.fetchedAt = now;
        seasons.push_back(Season(std::move(d)));
    }
    std::stable_sort(seasons.begin(), seasons.end(),
                     [](const Season &a, const Season &b) { return a->number < b->number; });
    QList<Episode> episodes;
    for (const Episode &e : info->episodes) {
        Episode::Data d = e.data();
        d.playlistId = p;
        d.seriesKey = request.key;
        episodes.push_back(Episode(std::move(d)));
    }
    // Sets the order in which the episodes are handed to the store; the id decides between
    // episodes with the same season and number. The lists returned to the caller come from the
    // later read.
    std::stable_sort(episodes.begin(), episodes.end(), [](const Episode &a, const Episode &b) {
        return std::tuple(a->season, a->episode, a->id) < std::tuple(b->season, b->episode, b->id);
    });

    CatalogDao dao(*state->db);
    // An answer with neither seasons nor episodes does not replace the stored ones. The result
    // then has empty lists and no fetch time.
    const bool written = !seasons.isEmpty() || !episodes.isEmpty();
    if (written) {
        auto write = dao.replaceSeriesDetails(p, request.key.text(), seasons, episodes, now,
                                              StreamLogin{client->username(), client->password()});
        co_await std::move(write);
    }
    std::optional<Series> merged;
    if (request.series) {
        // Made before the write, so a failing storeSeriesInfo costs only the stored copy of these
        // fields. A failure of replaceSeriesDetails above is not caught here and reaches
        // fetchOrFallBack.
        merged = mergedSeries(*request.series, info);
        try {
            auto update = dao.storeSeriesInfo(p, request.key, info);
            co_await std::move(update);
        } catch (...) { // the details are shown all the same
        }
    }
    // Reads the rows back so that a fetched answer shows what a later stored one will. The
    // addresses are added after this, because the stored rows have none.
    if (written) {
        auto reread = loadStoredSeriesDetails(*state->db, p, request.key);
        const StoredSeriesDetails stored = co_await std::move(reread);
        seasons = stored.seasons;
        episodes = stored.episodes;
    }
    auto addressed = withEpisodeStreamUrls(*state->pool, request.playlist, episodes, client);
    episodes = co_await std::move(addressed);
    std::optional<UtcMicros> fetchedAt;
    if (written)
        fetchedAt = now;
    co_return SeriesDetails{merged, seasons, episodes, fetchedAt, false};
}

// Goes from the cheapest source to the dearest: playlist and stored rows first, then the answer
// for playlists that are not Xtream, then fresh stored data, and only then the provider.
QCoro::Task<SeriesDetails> loadSeries(std::shared_ptr<State> state, qint64 playlistId, ItemKey key, bool refresh)
{
    auto playlistTask = readPlaylist(*state->db, playlistId);
    std::optional<Playlist> playlist = co_await std::move(playlistTask);
    if (!playlist)
        throw RepoUnavailable(RepoErrorKind::notFound);
    auto seriesTask = loadCurrentSeries(*state->db, playlistId, key);
    std::optional<Series> series = co_await std::move(seriesTask);
    auto storedTask = loadStoredSeriesDetails(*state->db, playlistId, key);
    StoredSeriesDetails stored = co_await std::move(storedTask);

    // Without an Xtream login there is nothing to fetch, so refresh has no effect and the result
    // is never stale. Either the row or stored episodes are enough for an answer; the seasons are
    // derived from the episodes.
    if (playlist->kind != PlaylistKind::xtream) {
        if (!series && stored.isEmpty())
            throw RepoUnavailable(RepoErrorKind::notFound);
        QList<Season> seasons = seasonsFromEpisodes(playlistId, key, stored.episodes);
        co_return SeriesDetails{series, std::move(seasons), stored.episodes, std::nullopt, false};
    }

    SeriesRequest request{playlistId, key, *playlist, series};
    const std::optional<UtcMicros> oldest = oldestFetch(stored.seasons);
    // Fresh only when the oldest season is. A refresh skips this branch but keeps the stored rows
    // as the fallback for a failed fetch.
    if (!refresh && !stored.isEmpty() && state->isFresh(oldest)) {
        auto task = storedSeriesResult(state, request, stored, false);
        co_return co_await std::move(task);
    }
    std::optional<QString> seriesId;
    if (series)
        seriesId = (*series)->seriesId;
    // The key itself can name the series when the row is missing or has no id: "x:123" gives
    // "123".
    if (!seriesId && key.text().startsWith(QLatin1String("x:")))
        seriesId = key.text().mid(2);
    // Without an id but with stored rows the load goes on: fetchSeries raises notFound, or the
    // login's failure, and fetchOrFallBack answers with the stored rows.
    if (!seriesId && stored.isEmpty())
        throw RepoUnavailable(RepoErrorKind::notFound);

    auto fetch = fetchOrFallBack(state, fetchSeries(state, request, seriesId), !stored.isEmpty(), oldest);
    FetchOutcome<SeriesDetails> outcome = co_await std::move(fetch);
    if (outcome.result)
        co_return std::move(*outcome.result);
    auto task = storedSeriesResult(state, request, stored, outcome.stale);
    co_return co_await std::move(task);
}

// ---- movies --------------------------------------------------------------------

QCoro::Task<MovieDetails> fetchMovie(std::shared_ptr<State> state, Playlist playlist, Movie movie)
{
    auto clientTask = state->pool->clientFor(std::move(playlist));
    const std::shared_ptr<XtreamClient> client = co_await std::move(clientTask);
    // Checked after the client is there, for the same reason as in fetchSeries: a refused login
    // must show as one, not as notFound.
    if (!movie->streamId || movie->streamId->isEmpty())
        throw RepoUnavailable(RepoErrorKind::notFound);
    auto infoTask = client->fetchVodInfo(*movie->streamId);
    MovieInfo reading = co_await std::move(infoTask);
    // Since an empty reading is not stored, the earlier information and its fetch time remain, and
    // a later call asks the provider again. Earlier information is returned marked stale; without
    // any, the empty reading itself is the answer.
    if (isEmptyReading(reading)) { // not stored
        if (!movie->info)
            co_return MovieDetails{std::move(reading), false};
        co_return MovieDetails{*movie->info, true};
    }
    auto store = CatalogDao(*state->db).storeMovieInfo(movie->playlistId, movie->key, reading, state->clock());
    co_await std::move(store);
    co_return MovieDetails{std::move(reading), false};
}

// Unlike a series, a movie needs its row in the current generation, because the stream id and the
// stored information are both read from that row.
QCoro::Task<MovieDetails> loadMovie(std::shared_ptr<State> state, qint64 playlistId, ItemKey key, bool refresh)
{
    auto movieTask = loadCurrentMovie(*state->db, playlistId, key);
    const std::optional<Movie> movie = co_await std::move(movieTask);
    auto playlistTask = readPlaylist(*state->db, playlistId);
    const std::optional<Playlist> playlist = co_await std::move(playlistTask);
    if (!movie || !playlist)
        throw RepoUnavailable(RepoErrorKind::notFound);
    const Movie &m = *movie;
    // The information is put together from four fields of the row; no request is made, so refresh
    // changes nothing.
    if (playlist->kind != PlaylistKind::xtream) {
        MovieInfo info;
        info.ext = m->ext;
        info.poster = m->poster;
        info.rating = m->rating;
        info.tmdbId = m->tmdbId;
        co_return MovieDetails{std::move(info), false};
    }
    if (!refresh && m->info && state->isFresh(m->infoFetchedAt))
        co_return MovieDetails{*m->info, false};

    auto fetch = fetchOrFallBack(state, fetchMovie(state, *playlist, m), m->info.has_value(), m->infoFetchedAt);
    FetchOutcome<MovieDetails> outcome = co_await std::move(fetch);
    if (outcome.result)
        co_return std::move(*outcome.result);
    // The information is present here: fetchOrFallBack was told whether it is stored and throws
    // when it is not.
    co_return MovieDetails{*m->info, outcome.stale};
}

} // namespace

// Prints counts only, so the stream addresses of the episodes stay out of the text.
QString SeriesDetails::toString() const
{
    return QStringLiteral("SeriesDetails(seasons: %1, episodes: %2, stale: %3)")
        .arg(seasons.size())
        .arg(episodes.size())
        .arg(stale ? QStringLiteral("true") : QStringLiteral("false"));
}

QString MovieDetails::toString() const
{
    return QStringLiteral("MovieDetails(") + info.toString() + QStringLiteral(", stale: ") +
           (stale ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
}

DetailsRepository::DetailsRepository(std::shared_ptr<CatalogDatabase> db, std::shared_ptr<XtreamClientPool> pool,
                                     TimeSource clock)
    : state_(std::make_shared<State>(State{std::move(db), std::move(pool), std::move(clock), {}, {}}))
{}

// Does not stop running loads: each keeps its own share of the State and still stores what it
// fetched.
DetailsRepository::~DetailsRepository() = default;

QCoro::Task<SeriesDetails> DetailsRepository::seriesInfo(qint64 playlistId, ItemKey seriesKey, bool refresh)
{
    std::shared_ptr<State> state = state_;
    // Called only when no load of this key is running. The refresh flag is captured here but is
    // not part of the key, which is why a joining call cannot turn a running load into a refresh.
    auto start = [state, playlistId, seriesKey, refresh] { return loadSeries(state, playlistId, seriesKey, refresh); };
    return sharedLoad<SeriesDetails>(state, &State::seriesLoads, LoadKey{playlistId, seriesKey.text()}, start);
}

QCoro::Task<MovieDetails> DetailsRepository::movieInfo(qint64 playlistId, ItemKey movieKey, bool refresh)
{
    std::shared_ptr<State> state = state_;
    auto start = [state, playlistId, movieKey, refresh] { return loadMovie(state, playlistId, movieKey, refresh); };
    return sharedLoad<MovieDetails>(state, &State::movieLoads, LoadKey{playlistId, movieKey.text()}, start);
}

QCoro::Task<std::optional<Series>> DetailsRepository::currentSeries(qint64 playlistId, ItemKey seriesKey)
{
    return loadCurrentSeries(*state_->db, playlistId, std::move(seriesKey));
}

QCoro::AsyncGenerator<std::optional<Series>> DetailsRepository::watchCurrentSeries(qint64 playlistId, ItemKey seriesKey)
{
    // The namespace must be written out: the member of the same name hides the free function, and
    // the unqualified call would not compile with these arguments.
    return torvel::watchCurrentSeries(*state_->db, playlistId, std::move(seriesKey));
}

QCoro::Task<std::optional<Movie>> DetailsRepository::currentMovie(qint64 playlistId, ItemKey movieKey)
{
    return loadCurrentMovie(*state_->db, playlistId, std::move(movieKey));
}

QCoro::AsyncGenerator<std::optional<Movie>> DetailsRepository::watchCurrentMovie(qint64 playlistId, ItemKey movieKey)
{
    return torvel::watchCurrentMovie(*state_->db, playlistId, std::move(movieKey));
}

QCoro::Task<std::optional<Playlist>> DetailsRepository::loadPlaylist(qint64 playlistId)
{
    return readPlaylist(*state_->db, playlistId);
}

bool DetailsRepository::isFresh(const std::optional<UtcMicros> &time) const { return state_->isFresh(time); }

QCoro::Task<PlayableMedia> buildMoviePlayable(XtreamClientPool &pool, Movie movie, Playlist playlist,
                                              Micros resumePosition, std::optional<MovieInfo> info)
{
    PlayableMedia::Data d;
    if (info && info->durationSec && *info->durationSec >= 1)
        d.durationHint = std::chrono::seconds(*info->durationSec);
    if (playlist.kind == PlaylistKind::xtream) {
        auto clientTask = pool.clientFor(playlist);
        const std::shared_ptr<XtreamClient> client = co_await std::move(clientTask);
        // Blank counts as missing, so the next source gets its turn: " mkv " becomes "mkv", while
        // "  " from the information falls through to the movie's own extension and then to "mp4".
        const auto trimmedExt = [](const std::optional<QString> &ext) {
            const QString t = ext.value_or(QString()).trimmed();
            return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
        };
        std::optional<QString> ext;
        if (info)
            ext = trimmedExt(info->ext);
        if (!ext)
            ext = trimmedExt(movie->ext);
        d.url = client->urls().movieUrl(movie->streamId.value_or(QString()), ext.value_or(QStringLiteral("mp4")));
        d.headers = client->headerCopy();
    } else {
        // An address of spaces only is treated like none, so the player is never handed a blank
        // one.
        if (!movie->url || movie->url->trimmed().isEmpty())
            throw RepoUnavailable(RepoErrorKind::notFound);
        d.url = *movie->url;
        d.headers = movie->headers;
    }
    d.kind = MediaKind::movie;
    d.playlistId = playlist.id;
    d.itemKey = movie->key;
    d.title = movie->name;
    d.image = movie->poster;
    d.drm = movie->drm;
    d.resumePosition = resumePosition;
    co_return PlayableMedia(std::move(d));
}

QCoro::Task<Episode> withEpisodeStreamAddress(XtreamClientPool &pool, Playlist playlist, Episode episode)
{
    // Both conditions are tested before the pool is asked, so an episode that can have no address
    // fails without needing a client.
    if (playlist.kind != PlaylistKind::xtream || !episode->extId)
        throw RepoUnavailable(RepoErrorKind::notFound);
    auto clientTask = pool.clientFor(std::move(playlist));
    const std::shared_ptr<XtreamClient> client = co_await clientTask;
    // Address and headers go into a copy of the episode's data, which is returned as a new value
    // and not stored.
    Episode::Data d = episode.data();
    d.url = client->urls().seriesUrl(*d.extId, d.ext);
    d.headers = client->headerCopy();
    co_return Episode(std::move(d));
}

const Provider<DetailsRepository> &detailsRepositoryProvider()
{
    static const Provider<DetailsRepository> p("detailsRepository", [](ProviderRef &ref) {
        std::shared_ptr<CatalogDatabase> db = ref.read(catalogDatabaseProvider());
        std::shared_ptr<XtreamClientPool> pool = ref.read(xtreamClientPoolProvider());
        std::shared_ptr<AppClockSource> clock = ref.read(appClockProvider());
        // The lambda holds a share of the clock source, which therefore lives as long as the
        // repository's State, and each call asks it for the current time instead of keeping one
        // from creation.
        return std::make_shared<DetailsRepository>(std::move(db), std::move(pool), [clock] { return clock->now(); });
    });
    return p;
}

} // namespace torvel
