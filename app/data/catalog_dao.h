#pragma once
// Writes and reads of a playlist's catalog tables by generation: categories
// (which outlive generations and keep the user's order and hidden flag),
// channels with their category memberships, movies and series, and the
// seasons and episodes stored per series key.
//
// No catalog row holds a provider's user name or password: the writers take
// the login of an Xtream playlist only to strip it from stream addresses
// (channels keep the address without it; movies and episodes store none),
// and playback puts the playlist's login back into the address it opens
// (data/stream_login.h).

#include "data/catalog_database.h"
#include "data/catalog_values.h"
#include "data/sections_dao.h"
#include "data/stream_login.h"

#include <QSet>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

namespace torvel {

// Text of a header or property map as stored ("{}" when empty), and back:
// not JSON or not an object gives an empty map; numbers and booleans become
// text; blank, null and other members are dropped.
QString textMapJson(const TextMap &map);
TextMap textMapFromJson(const QString &text);

// The category a stored row holds: the section text is compared trimmed and
// any other text reads as live; the parent is normalised as the value does;
// the row's first-seen generation is dropped.
Category categoryFromRow(const CategoryRow &row);
// The statement of the visible categories of a section (playlist id, section).
const QString &visibleCategoriesSql();

inline const QString kUncategorizedExtId = QStringLiteral("__uncategorized__");

// Category row ids by ext id, as a section writer collects them from its
// category writes; and, for live, the next position inside each category id.
using CategoryIds = QHash<QString, qint64>;
using CategoryPositions = QHash<qint64, qint64>;

// What a membership copies of its stored channel.
struct StoredChannel {
    qint64 id = 0;
    QString nameNorm;
    std::optional<qint64> number;
};

struct ChannelWrite {
    CategoryPositions positions;
    qint64 written = 0;
};

// The stored seasons and episodes of one series.
struct SeriesDetailRows {
    std::vector<SeasonRow> seasons;
    std::vector<EpisodeRow> episodes;
};

class CatalogDao {
public:
    explicit CatalogDao(CatalogDatabase &db) : db_(db) {}

    // ---- categories ------------------------------------------------------
    // Every write into generation `gen` fails at once for gen 0 or less
    // (argument error), and inside its transaction unless gen is still the
    // section's pending generation (state error, nothing written).
    //
    // The categories that the provider offers in generation `gen` of a
    // section: new ones are added after the section's highest user order,
    // known ones refreshed (name, parent, provider order, adult flag) and
    // their generation range extended (a category not visible now starts its
    // range again at gen); user order and hidden are never touched. The first
    // of an ext id wins. Returns the category ids of the ext ids given.
    QCoro::Task<CategoryIds> writeCategories(qint64 playlistId, Section section, qint64 gen,
                                             QList<Category> categories);
    // Recounts item_count of every category of the section for generation `gen`.
    QCoro::Task<void> recountCategories(qint64 playlistId, Section section, qint64 gen);
    // The section's categories visible at its current generation, in the user's order.
    QCoro::Task<std::vector<CategoryRow>> visibleCategories(qint64 playlistId, Section section);
    // The same list, again whenever the categories or the section's current generation change.
    QCoro::AsyncGenerator<std::vector<CategoryRow>> watchVisibleCategories(qint64 playlistId, Section section);
    // Sets user_order 0, 1, 2 … over every row of the section (every
    // generation): first the given ids of the section, each once, then the
    // rest in their previous order. One transaction; only rows whose
    // position changes are written.
    QCoro::Task<void> saveCategoryOrder(qint64 playlistId, Section section, QList<qint64> leadingIds);
    QCoro::Task<void> setCategoryHidden(qint64 categoryId, bool hidden);

    // ---- channels ----------------------------------------------------------
    // Writes the channels of generation `gen` (first of each key wins, also
    // against earlier writes of the generation) and their memberships in the
    // categories of `categoryIds`, numbered on from `positions`; a channel
    // whose categories are all unknown goes to "__uncategorized__" when the
    // map has it, else into no category. Returns the positions after the
    // write and the number of channel rows added.
    QCoro::Task<ChannelWrite> writeChannels(qint64 playlistId, qint64 gen, CategoryIds categoryIds,
                                            CategoryPositions positions, QList<Channel> channels,
                                            std::optional<StreamLogin> login = {});

    // ---- series and movies ------------------------------------------------
    // Movie and series rows of generation `gen`, the first of each key
    // staying, listed under the category of their category ext id in
    // `categoryIds` (an item without one keeps a positive category id it
    // carries), else under "__uncategorized__" when the map has it, else
    // under none. Return the number of rows written.
    QCoro::Task<qint64> writeSeries(qint64 playlistId, qint64 gen, CategoryIds categoryIds, QList<Series> series);
    // Fills in fetched details on the series' row of the current generation
    // (the backdrop column takes the first backdrop); a detail the provider
    // did not give leaves the stored value. Returns the rows changed.
    QCoro::Task<qint64> storeSeriesInfo(qint64 playlistId, ItemKey key, SeriesInfo info);
    // With an Xtream login no movie address is stored.
    QCoro::Task<qint64> writeMovies(qint64 playlistId, qint64 gen, CategoryIds categoryIds, QList<Movie> movies,
                                    std::optional<StreamLogin> login = {});
    // The channel, movie and series writes send a batch to the worker as
    // jobs of this many rows (one job of a whole batch of movies, with their
    // eleven indexes, holds the writer longer than a screen's write may
    // wait); the parts share the sync's transaction while no other job comes
    // between them.
    static constexpr qint64 kWritePartRows = 500;
    // Stores fetched details, with the time of fetching, on every row of that
    // playlist and key whatever its generation.
    QCoro::Task<void> storeMovieInfo(qint64 playlistId, ItemKey key, MovieInfo info, UtcMicros fetchedAt);

    // ---- seasons and episodes --------------------------------------------
    // Seasons by number; episodes by season, episode and id.
    QCoro::Task<std::vector<SeasonRow>> seasonsOf(qint64 playlistId, QString seriesKey);
    QCoro::Task<std::vector<EpisodeRow>> episodesOf(qint64 playlistId, QString seriesKey);
    // Both, read in one transaction, so that they belong to one write.
    QCoro::Task<SeriesDetailRows> seriesDetailsOf(qint64 playlistId, QString seriesKey);
    // Replaces a series' stored seasons and episodes as a whole; details that
    // hold neither replace nothing. Seasons carry `fetchedAt`.
    QCoro::Task<void> replaceSeriesDetails(qint64 playlistId, QString seriesKey, QList<Season> seasons,
                                           QList<Episode> episodes, UtcMicros fetchedAt,
                                           std::optional<StreamLogin> login = {});
    // M3U import of episodes: the highest id before it, the write, and the
    // removal of the playlist's older episodes in statements of 5000 rows.
    QCoro::Task<qint64> highestEpisodeId();
    QCoro::Task<qint64> writeEpisodes(std::vector<EpisodesCompanion> episodes);
    // Returns the number of DELETE statements run.
    QCoro::Task<int> removeEpisodesUpTo(qint64 playlistId, qint64 maxId);
    // One statement of that removal: deletes up to kEpisodeDeletePass of the
    // playlist's episodes with an id up to maxId; returns how many it deleted.
    static constexpr qint64 kEpisodeDeletePass = 5000;
    QCoro::Task<qint64> removeEpisodesPass(qint64 playlistId, qint64 maxId);

    // Worker side.
    // gen 0 or less: argument error "gen (<gen>): use SectionsDao.beginGeneration".
    static void requireGeneration(qint64 gen);
    // The section's state; a state error unless cur < gen = max.
    static SectionState requirePending(SqlConnection &c, qint64 playlistId, Section section, qint64 gen);
    // The stored channels of a generation by key, read 500 keys a statement.
    static QHash<QString, StoredChannel> lookupChannelsByKey(SqlConnection &c, qint64 playlistId, qint64 gen,
                                                             const QStringList &keys);
    static CategoryIds writeCategories(SqlConnection &c, qint64 playlistId, Section section, qint64 gen,
                                       const QList<Category> &categories);
    // What the parts of one channel write carry on to the next.
    struct ChannelWriteState {
        CategoryPositions next;
        // Keys whose row the write has inserted (the first of a key stays).
        QSet<QString> seen;
        // (channel id, category id) memberships the write has produced.
        QSet<std::pair<qint64, qint64>> produced;
        qint64 added = 0;
    };
    // Channels [from, from + count) of a write, in the caller's transaction.
    static void writeChannelPart(SqlConnection &c, qint64 playlistId, qint64 gen, const CategoryIds &categoryIds,
                                 ChannelWriteState &state, const QList<Channel> &channels, qsizetype from,
                                 qsizetype count, const std::optional<StreamLogin> &login);
    // The whole list in one transaction. `positions` moves on only when the
    // write commits.
    static qint64 writeChannels(SqlConnection &c, qint64 playlistId, qint64 gen, const CategoryIds &categoryIds,
                                CategoryPositions &positions, const QList<Channel> &channels,
                                const std::optional<StreamLogin> &login);
    static MoviesCompanion movieCompanion(qint64 playlistId, qint64 gen, const Movie &m,
                                          const std::optional<StreamLogin> &login);
    static EpisodesCompanion episodeCompanion(const Episode &e, const std::optional<StreamLogin> &login);
    static std::vector<SeasonRow> seasonsOf(SqlConnection &c, qint64 playlistId, const QString &seriesKey);
    static std::vector<EpisodeRow> episodesOf(SqlConnection &c, qint64 playlistId, const QString &seriesKey);

private:
    CatalogDatabase &db_;
};

} // namespace torvel
