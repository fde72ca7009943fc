#pragma once
// What a details screen shows beyond a catalog row: a series' seasons and
// episodes and its descriptive fields, a movie's extended information. For
// an Xtream playlist they are fetched from the provider through the
// playlist's pooled client, stored in the catalog database and served from
// there for 7 days; when the provider cannot be reached the stored data is
// served, marked stale. An M3U playlist serves only what its sync stored.
//
// Loads in flight are shared: a second call for the same playlist and key
// while one runs gets that load's result (its own refresh flag does
// nothing). Nothing is kept once a load ends; the database is the only store
// of details, and it never holds a login: Xtream episodes and movies get
// their addresses from the pooled client when they are read or played.
//
// Failures are RepoUnavailable; a cancelled provider request (its client was
// closed) passes through as it is.

#include "data/catalog_database.h"
#include "data/catalog_values.h"
#include "frame/clock.h"
#include "frame/provider_container.h"
#include "sources/playlist.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace torvel {

class XtreamClientPool;

struct SeriesDetails {
    // The row of the current generation, after a fetch with the fetched
    // descriptive fields in; none when the current generation lacks it.
    std::optional<Series> series;
    QList<Season> seasons;   // by number
    QList<Episode> episodes; // by season, episode, id
    // When the seasons were fetched (the oldest of the stored ones).
    std::optional<UtcMicros> fetchedAt;
    // Stored data that a failed refresh could not renew.
    bool stale = false;
    bool operator==(const SeriesDetails &) const = default;
    // "SeriesDetails(seasons: 2, episodes: 6, stale: false)".
    QString toString() const;
};

struct MovieDetails {
    MovieInfo info;
    bool stale = false;
    bool operator==(const MovieDetails &) const = default;
    // "MovieDetails(MovieInfo(...), stale: false)".
    QString toString() const;
};

class DetailsRepository {
public:
    static constexpr std::chrono::microseconds kFreshFor = std::chrono::days(7);

    // `clock` is read afresh at every use (the corrected clock).
    DetailsRepository(std::shared_ptr<CatalogDatabase> db, std::shared_ptr<XtreamClientPool> pool, TimeSource clock);
    ~DetailsRepository();
    DetailsRepository(const DetailsRepository &) = delete;
    DetailsRepository &operator=(const DetailsRepository &) = delete;

    // The series' details. Fails with RepoUnavailable notFound (no playlist;
    // nothing stored and no series to fetch), or, with nothing stored, the
    // provider's failure as RepoUnavailable.
    QCoro::Task<SeriesDetails> seriesInfo(qint64 playlistId, ItemKey seriesKey, bool refresh = false);
    // The movie's information. Fails with RepoUnavailable notFound (no
    // playlist, or the movie is not in the current generation), or, with
    // no information stored, the provider's failure as RepoUnavailable.
    QCoro::Task<MovieDetails> movieInfo(qint64 playlistId, ItemKey movieKey, bool refresh = false);

    // The series or movie row of the current generation, once or watched.
    QCoro::Task<std::optional<Series>> currentSeries(qint64 playlistId, ItemKey seriesKey);
    QCoro::AsyncGenerator<std::optional<Series>> watchCurrentSeries(qint64 playlistId, ItemKey seriesKey);
    QCoro::Task<std::optional<Movie>> currentMovie(qint64 playlistId, ItemKey movieKey);
    QCoro::AsyncGenerator<std::optional<Movie>> watchCurrentMovie(qint64 playlistId, ItemKey movieKey);

    QCoro::Task<std::optional<Playlist>> loadPlaylist(qint64 playlistId);

    // Present and less than 7 days from now, either way.
    bool isFresh(const std::optional<UtcMicros> &time) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// What the player opens for a movie. An Xtream movie plays at the pooled
// client's movie address with the extension of `info`, else of the movie,
// else "mp4", and with the client's headers (the client's RepoUnavailable
// passes on); any other movie at its stored address with its headers
// (RepoUnavailable notFound when there is none). The duration hint is the
// information's running time when it is 1 second or more.
QCoro::Task<PlayableMedia> buildMoviePlayable(XtreamClientPool &pool, Movie movie, Playlist playlist,
                                              Micros resumePosition, std::optional<MovieInfo> info = std::nullopt);

// The episode with the stream address and headers of the playlist's pooled
// Xtream login, for an episode stored without them (the database never
// holds a login). RepoUnavailable notFound for a playlist that is not an
// Xtream login and for an episode without its provider id; a refused or
// missing login fails with its own kind.
QCoro::Task<Episode> withEpisodeStreamAddress(XtreamClientPool &pool, Playlist playlist, Episode episode);

// The repository of the application, over the catalog database, the client
// pool and the corrected clock.
const Provider<DetailsRepository> &detailsRepositoryProvider();

} // namespace torvel
