#pragma once
// Reads of the current catalog for the screens. Every list belongs to the
// generation that playlist_sections makes current, and is read together with
// that generation in one read transaction, so a list is always complete for
// the generation current at the time of the read, even while a flip and the
// deletion of the old generation run on the writer.
//
// The screens read through a client of a reader worker (openCatalogReader):
// a read-only connection on a thread of its own, whose reads never wait
// behind sync writes, deletion passes or index rebuilds. Its watches re-run
// on the writer's announcements.

#include "data/catalog_database.h"
#include "data/catalog_values.h"
#include "data/channel_table.h"
#include "data/shared_list.h"

#include <QCoroAsyncGenerator>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace torvel {

// Category ids that a list leaves out; they reach SQL only as integers.
using CategoryIdSet = std::set<qint64>;

// A client over a reader worker of `writer`'s file, living in the calling
// thread. It owns its reader; writes through it fail.
std::unique_ptr<CatalogDatabase> openCatalogReader(const CatalogDatabase &writer);

// Stored rows as values. A row whose key does not parse gives none.
std::optional<Channel> channelFromRow(const ChannelRow &row);
std::optional<Movie> movieFromRow(const MovieRow &row);
std::optional<Series> seriesFromRow(const SeriesRow &row);

// Stored seasons and episodes as values; a series or episode key that does
// not parse fails with ItemKeyFormatError.
Season seasonFromRow(const SeasonRow &row);
Episode episodeFromRow(const EpisodeRow &row);

// What is stored of a series beyond its row, read in one transaction: the
// seasons by number, the episodes by season, episode and id.
struct StoredSeriesDetails {
    QList<Season> seasons;
    QList<Episode> episodes;
    bool isEmpty() const { return seasons.isEmpty() && episodes.isEmpty(); }
};
QCoro::Task<StoredSeriesDetails> loadStoredSeriesDetails(CatalogDatabase &db, qint64 playlistId, ItemKey seriesKey);

// The movie or series of a key in its section's current generation, or none;
// read once, or again whenever the item table or the sections change.
QCoro::Task<std::optional<Movie>> loadCurrentMovie(CatalogDatabase &db, qint64 playlistId, ItemKey key);
QCoro::AsyncGenerator<std::optional<Movie>> watchCurrentMovie(CatalogDatabase &db, qint64 playlistId, ItemKey key);
QCoro::Task<std::optional<Series>> loadCurrentSeries(CatalogDatabase &db, qint64 playlistId, ItemKey key);
QCoro::AsyncGenerator<std::optional<Series>> watchCurrentSeries(CatalogDatabase &db, qint64 playlistId, ItemKey key);
// The live channel of a key in the live section's current generation, none
// when it is missing or any of its categories is in `excluded`; again
// whenever the channels, their categories or the sections change (an equal
// channel is not delivered again). One row is read, never the whole list.
QCoro::AsyncGenerator<std::optional<Channel>> watchCurrentChannel(CatalogDatabase &db, qint64 playlistId, ItemKey key,
                                                                  CategoryIdSet excluded = {});

// The section's current generation, read on the worker.
qint64 currentGeneration(SqlConnection &c, qint64 playlistId, Section section);

// Lists of movies and of series: a deeper page shares its first values with
// the pages read before it (see CatalogRepository), so passing one on copies
// no value.
using MovieList = SharedList<Movie>;
using SeriesList = SharedList<Series>;

// A list query of one generation, run on the worker inside the read
// transaction that read the generation.
template <typename List>
using GenerationQuery = std::function<List(SqlConnection &, qint64 gen)>;

// The query's list for each new current generation of (playlist, section),
// in the order of the generations; the last list is the latest's. Rows of the
// current generation that change without a new generation are not re-read.
template <typename List>
QCoro::AsyncGenerator<List> watchInCurrentGeneration(CatalogDatabase &db, Section section, qint64 playlistId,
                                                     GenerationQuery<List> query);

struct ChannelListQuery {
    qint64 playlistId = 0;
    CategoryIdSet excluded;
    CatalogSort sort = CatalogSort::defaultOrder;
    std::optional<qint64> categoryId;
};

struct VodListQuery {
    qint64 playlistId = 0;
    Section section = Section::movie; // movie or series
    qint64 limit = -1;                // negative: no limit
    CategoryIdSet excluded;
    CatalogSort sort = CatalogSort::defaultOrder;
    std::optional<qint64> categoryId;
    bool recentOnly = false;
};

// A condition on the rows of a list, with its arguments.
struct SqlCondition {
    QString text;
    SqlArgs args;
};

// The statement and its arguments for generation gen; a movie or series list
// can be narrowed by a further condition.
std::pair<QString, SqlArgs> channelListSql(const ChannelListQuery &q, qint64 gen);
// The number of rows of that list.
std::pair<QString, SqlArgs> channelCountSql(const ChannelListQuery &q, qint64 gen);
std::pair<QString, SqlArgs> vodListSql(const VodListQuery &q, qint64 gen, const SqlCondition *also = nullptr);
// The conditions that select, one statement each and in this order, the rows
// that follow the row with that stored sort value and id in the order of
// `sort`: how a deeper page goes on from the rows already read.
std::vector<SqlCondition> vodRowsAfter(CatalogSort sort, const SqlValue &sortValue, qint64 id);
std::vector<Channel> queryChannels(SqlConnection &c, const ChannelListQuery &q, qint64 gen);
std::vector<Movie> queryMovies(SqlConnection &c, const VodListQuery &q, qint64 gen);
std::vector<Series> querySeries(SqlConnection &c, const VodListQuery &q, qint64 gen);

namespace detail {
struct VodPages;
}
class ChannelPages;

// Movie and series lists page by asking again with a larger limit, offset 0.
// The rows already read of a list (same generation, sort, category,
// exclusions) are kept: a deeper page reads only the rows after the last one
// read, from its sort value and id through the sort's index, and shares the
// rows before them with the earlier lists, so it costs what a first page
// does. They are dropped when the item tables change.
// The visible categories of a section; a list equal to the last one is not
// delivered again (a sync that keeps them delivers nothing).
QCoro::AsyncGenerator<std::vector<Category>> watchSectionCategories(CatalogDatabase &db, qint64 playlistId,
                                                                    Section section);

class CatalogRepository {
public:
    static constexpr qint64 kRecentLimit = 50;
    explicit CatalogRepository(CatalogDatabase &reader);

    // The visible categories of a section (user order, then id), again when
    // they change.
    QCoro::AsyncGenerator<std::vector<Category>> watchCategories(qint64 playlistId, Section section);
    QCoro::AsyncGenerator<std::vector<Channel>> watchChannels(qint64 playlistId, CategoryIdSet excluded,
                                                              CatalogSort sort = CatalogSort::defaultOrder,
                                                              std::optional<qint64> categoryId = {});
    // The same list held compactly (none before the section's first generation).
    QCoro::AsyncGenerator<ChannelTablePtr> watchChannelTable(ChannelListQuery query);
    // The same list read in pages (see ChannelPages), not started yet.
    std::unique_ptr<ChannelPages> channelPages(ChannelListQuery query);
    QCoro::AsyncGenerator<MovieList> watchMovies(qint64 playlistId, qint64 limit, CategoryIdSet excluded,
                                                 CatalogSort sort = CatalogSort::defaultOrder,
                                                 std::optional<qint64> categoryId = {});
    QCoro::AsyncGenerator<SeriesList> watchSeries(qint64 playlistId, qint64 limit, CategoryIdSet excluded,
                                                  CatalogSort sort = CatalogSort::defaultOrder,
                                                  std::optional<qint64> categoryId = {});
    QCoro::AsyncGenerator<MovieList> watchRecentMovies(qint64 playlistId, CategoryIdSet excluded,
                                                       qint64 limit = kRecentLimit);
    QCoro::AsyncGenerator<SeriesList> watchRecentSeries(qint64 playlistId, CategoryIdSet excluded,
                                                        qint64 limit = kRecentLimit);
    // The home rows: recently added, or, while a generation has no addition
    // times, the first items in provider order.
    QCoro::AsyncGenerator<MovieList> watchRecentMoviesOrFirst(qint64 playlistId, CategoryIdSet excluded,
                                                              qint64 limit = kRecentLimit);
    QCoro::AsyncGenerator<SeriesList> watchRecentSeriesOrFirst(qint64 playlistId, CategoryIdSet excluded,
                                                               qint64 limit = kRecentLimit);

private:
    CatalogDatabase &db_;
    std::shared_ptr<detail::VodPages> pages_;
};

} // namespace torvel
