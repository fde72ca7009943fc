/*
 * Turns stored catalog rows into domain values and offers them as single loads and as streams. A
 * list stream waits on playlist_sections, then reads the current generation number and that
 * generation's rows in one transaction on the worker, and passes rows on only when the number is
 * new. The statement builders return SQL with its arguments, whose order must follow the question
 * marks. Movie and series lists that grow by their limit keep the rows already read in VodPages
 * and continue after the last one; CatalogRepository clears those pages when their tables change.
 */
#include "data/catalog_reads.h"

#include "data/catalog_dao.h"
#include "data/channel_pages.h"
#include "data/read_support.h"

#include <deque>
#include <limits>
#include <mutex>

namespace torvel {

std::unique_ptr<CatalogDatabase> openCatalogReader(const CatalogDatabase &writer)
{
    return CatalogDatabase::openReader(writer);
}

namespace {
// An absent time stays absent instead of becoming a time at zero.
std::optional<UtcMicros> utcOf(const std::optional<qint64> &micros)
{
    return micros ? utcFromStoredMicros(*micros) : std::nullopt;
}

// Absent, blank and malformed JSON all end as no info, so a damaged info_json column costs a movie
// its details but not its place in a list.
std::optional<MovieInfo> movieInfoOf(const std::optional<QString> &json)
{
    if (!json || json->trimmed().isEmpty())
        return std::nullopt;
    // The last two arguments leave out the parser callback and turn off exceptions: an unclosed
    // brace gives a discarded value, tested below, instead of ending the read of a whole list.
    const auto value = nlohmann::ordered_json::parse(json->toStdString(), nullptr, false);
    return value.is_discarded() ? std::nullopt : movieInfoFromJson(value);
}
} // namespace

// Gives none when the key does not parse, and the list readers then leave the row out.
std::optional<Channel> channelFromRow(const ChannelRow &row)
{
    auto key = tryParseItemKey(row.key);
    if (!key)
        return std::nullopt;
    Channel::Data d;
    d.id = row.id;
    d.playlistId = row.playlistId;
    d.key = *key;
    d.number = row.number;
    d.name = row.name;
    d.nameNorm = row.nameNorm;
    d.tvgName = row.tvgName;
    d.logo = row.logo;
    d.epgXmlId = row.epgXmlId;
    d.epgNameKey = row.epgNameKey;
    d.streamId = row.streamId;
    d.url = row.url;
    d.headers = textMapFromJson(row.headersJson);
    d.kodiProps = textMapFromJson(row.kodiPropsJson);
    // A stored mode that parseCatchupMode does not know counts as no catch-up, so the row still
    // gives a channel.
    d.catchupMode = parseCatchupMode(row.catchupMode).value_or(CatchupMode::none);
    d.catchupDays = row.catchupDays;
    d.catchupSource = row.catchupSource;
    d.catchupCorrectionH = row.catchupCorrectionH;
    d.epgShiftMin = row.epgShiftMin;
    d.isRadio = row.isRadio;
    d.isAdult = row.isAdult;
    d.drm = row.drm;
    d.addedAt = utcOf(row.addedAt);
    d.gen = row.gen;
    return Channel(std::move(d));
}

// An unreadable key gives none here too. The paged reads record the position of such a row, since
// it takes up a place in the statement's LIMIT without giving a value.
std::optional<Movie> movieFromRow(const MovieRow &row)
{
    auto key = tryParseItemKey(row.key);
    if (!key)
        return std::nullopt;
    Movie::Data d;
    d.id = row.id;
    d.playlistId = row.playlistId;
    d.key = *key;
    d.streamId = row.streamId;
    d.name = row.name;
    d.nameNorm = row.nameNorm;
    d.poster = row.poster;
    d.rating = row.rating;
    d.year = row.year;
    d.addedAt = utcOf(row.addedAt);
    d.ext = row.ext;
    d.tmdbId = row.tmdbId;
    d.categoryId = row.categoryId;
    d.categoryExtId = row.categoryExtId;
    d.url = row.url;
    d.headers = textMapFromJson(row.headersJson);
    d.isAdult = row.isAdult;
    d.drm = row.drm;
    d.info = movieInfoOf(row.infoJson);
    d.infoFetchedAt = utcOf(row.infoFetchedAt);
    d.gen = row.gen;
    return Movie(std::move(d));
}

// Like movieFromRow, this is passed as a template argument to CurrentItem and to the paged reads,
// so its signature must keep matching their convert parameter.
std::optional<Series> seriesFromRow(const SeriesRow &row)
{
    auto key = tryParseItemKey(row.key);
    if (!key)
        return std::nullopt;
    Series::Data d;
    d.id = row.id;
    d.playlistId = row.playlistId;
    d.key = *key;
    d.seriesId = row.seriesId;
    d.name = row.name;
    d.nameNorm = row.nameNorm;
    d.cover = row.cover;
    d.backdrop = row.backdrop;
    d.rating = row.rating;
    d.year = row.year;
    d.plot = row.plot;
    d.genre = row.genre;
    d.cast = row.castList;
    d.director = row.director;
    d.releaseDate = row.releaseDate;
    d.trailer = row.trailer;
    d.episodeRunTimeMin = row.episodeRunTimeMin;
    d.categoryId = row.categoryId;
    d.categoryExtId = row.categoryExtId;
    d.lastModified = utcOf(row.lastModified);
    d.addedAt = utcOf(row.addedAt);
    d.isAdult = row.isAdult;
    d.gen = row.gen;
    return Series(std::move(d));
}

// Has no empty result: the series key goes through parseItemKey rather than tryParseItemKey, so a
// caller has nothing to filter on.
Season seasonFromRow(const SeasonRow &row)
{
    Season::Data d;
    d.id = row.id;
    d.playlistId = row.playlistId;
    d.seriesKey = parseItemKey(row.seriesKey);
    d.number = row.number;
    d.name = row.name;
    d.cover = row.cover;
    d.episodeCount = row.episodeCount;
    d.airDate = row.airDate;
    d.overview = row.overview;
    d.fetchedAt = utcOf(row.fetchedAt);
    return Season(std::move(d));
}

Episode episodeFromRow(const EpisodeRow &row)
{
    Episode::Data d;
    d.id = row.id;
    d.playlistId = row.playlistId;
    d.seriesKey = parseItemKey(row.seriesKey);
    d.key = parseItemKey(row.key);
    d.extId = row.extId;
    d.season = row.season;
    d.episode = row.episode;
    d.title = row.title;
    d.ext = row.ext;
    d.url = row.url;
    d.headers = textMapFromJson(row.headersJson);
    d.durationSec = row.durationSec;
    d.plot = row.plot;
    d.image = row.image;
    d.rating = row.rating;
    d.releaseDate = row.releaseDate;
    d.addedAt = utcOf(row.addedAt);
    d.drm = row.drm;
    return Episode(std::move(d));
}

// Seasons and episodes come from one dao call and keep the order of their rows; a series with no
// stored rows gives two empty lists. seriesKey is a value so that the coroutine owns it.
QCoro::Task<StoredSeriesDetails> loadStoredSeriesDetails(CatalogDatabase &db, qint64 playlistId, ItemKey seriesKey)
{
    auto task = CatalogDao(db).seriesDetailsOf(playlistId, seriesKey.text());
    const SeriesDetailRows rows = co_await std::move(task);
    StoredSeriesDetails out;
    for (const SeasonRow &r : rows.seasons)
        out.seasons.push_back(seasonFromRow(r));
    for (const EpisodeRow &r : rows.episodes)
        out.episodes.push_back(episodeFromRow(r));
    co_return out;
}

namespace {
// The item of a key in the current generation of its section.
template <typename V, typename Row, std::optional<V> (*convert)(const Row &)>
struct CurrentItem {
    // Joins the item with its section's row in playlist_sections and keeps it only if its gen
    // equals cur_gen. An item of another generation, or a playlist without a row for the section,
    // therefore gives nothing. Table and section names are written into the text; playlist id and
    // key are bound in the order of the question marks.
    static std::pair<QString, SqlArgs> sql(qint64 playlistId, const ItemKey &key)
    {
        const QString table = Row::info().sqlName();
        // Any V other than Movie is taken for the series section, so a third item type would need
        // its own case.
        const QString section = storedText(std::is_same_v<V, Movie> ? Section::movie : Section::series);
        return {
            QStringLiteral("SELECT i.* FROM ") + table +
                QStringLiteral(" i JOIN playlist_sections ps ON ps.playlist_id = i.playlist_id AND ps.section = '") +
                section + QStringLiteral("' WHERE i.playlist_id = ? AND i.\"key\" = ? AND i.gen = ps.cur_gen"),
            {playlistId, key.text()}};
    }
    // Passes over rows that do not convert; none is left when no row does.
    static std::optional<V> first(const std::vector<Row> &rows)
    {
        for (const Row &r : rows)
            if (auto v = convert(r))
                return v;
        return std::nullopt;
    }
    static QCoro::Task<std::optional<V>> load(CatalogDatabase &db, qint64 playlistId, ItemKey key)
    {
        auto [text, args] = sql(playlistId, key);
        auto task = db.select<Row>(std::move(text), std::move(args));
        const std::vector<Row> rows = co_await std::move(task);
        co_return first(rows);
    }
    // A plain function, not a coroutine: text and arguments are built during the call, so key may
    // be a reference, and the stream's query owns what it uses later.
    static QCoro::AsyncGenerator<std::optional<V>> watch(CatalogDatabase &db, qint64 playlistId, const ItemKey &key)
    {
        auto [text, args] = sql(playlistId, key);
        // Moving cur_gen changes which row matches even when the item's own table is not written,
        // hence the second table. A change to some other item runs the query again but delivers
        // nothing, as the result is equal.
        const TableSet tables{Row::info().id, TableId::playlistSections};
        return db.watch<std::optional<V>>(tables, [text = std::move(text), args = std::move(args)](SqlConnection &c) {
            return first(c.select<Row>(text, args));
        });
    }
};
using CurrentMovie = CurrentItem<Movie, MovieRow, &movieFromRow>;
using CurrentSeries = CurrentItem<Series, SeriesRow, &seriesFromRow>;
} // namespace

QCoro::Task<std::optional<Movie>> loadCurrentMovie(CatalogDatabase &db, qint64 playlistId, ItemKey key)
{
    return CurrentMovie::load(db, playlistId, std::move(key));
}

// The stream stays open while the item is missing: it delivers none when the key drops out of the
// current generation, and the movie again once a later generation has it.
QCoro::AsyncGenerator<std::optional<Movie>> watchCurrentMovie(CatalogDatabase &db, qint64 playlistId, ItemKey key)
{
    return CurrentMovie::watch(db, playlistId, key);
}

QCoro::Task<std::optional<Series>> loadCurrentSeries(CatalogDatabase &db, qint64 playlistId, ItemKey key)
{
    return CurrentSeries::load(db, playlistId, std::move(key));
}

QCoro::AsyncGenerator<std::optional<Series>> watchCurrentSeries(CatalogDatabase &db, qint64 playlistId, ItemKey key)
{
    return CurrentSeries::watch(db, playlistId, key);
}

// The channel of a key in the current live generation, unless a category in excluded holds it; one
// such category is enough to hide it, whatever others it is in.
QCoro::AsyncGenerator<std::optional<Channel>> watchCurrentChannel(CatalogDatabase &db, qint64 playlistId, ItemKey key,
                                                                  CategoryIdSet excluded)
{
    QString sql =
        QStringLiteral("SELECT c.* FROM channels c JOIN playlist_sections ps ON ps.playlist_id = c.playlist_id "
                       "AND ps.section = '") +
        storedText(Section::live) +
        QStringLiteral("' WHERE c.playlist_id = ? AND c.gen = ps.cur_gen AND c.\"key\" = ?");
    // The ids are written into the text, so the arguments stay playlist id and key whether or not
    // the clause is there.
    if (!excluded.empty())
        sql += QStringLiteral(" AND c.id NOT IN (SELECT lx.channel_id FROM channel_categories lx WHERE "
                              "lx.category_id IN (") +
               reads::joinIds(excluded) + QStringLiteral("))");
    const SqlArgs args{playlistId, key.text()};
    // These cover the ways the answer can change: the channel's row, the categories it is in, and
    // the current generation.
    const TableSet tables{TableId::channels, TableId::channelCategories, TableId::playlistSections};
    return db.watch<std::optional<Channel>>(tables, [sql = std::move(sql), args](SqlConnection &c) {
        for (const ChannelRow &r : c.select<ChannelRow>(sql, args))
            if (std::optional<Channel> channel = channelFromRow(r))
                return channel;
        // The lambda's return type is deduced, so this must be the same type as the return above;
        // a bare std::nullopt would not compile.
        return std::optional<Channel>();
    });
}

namespace {
const QString kCurrentGenerationSql =
    QStringLiteral("SELECT cur_gen FROM playlist_sections WHERE playlist_id = ? AND section = ?");

// What one run of a generation watch read: the generation, and its rows when
// the generation was new to the watch.
template <typename List>
struct GenerationRead {
    qint64 gen = 0;
    // The list, moved out once, when it is passed on. A copy (the watch's
    // last read, kept to compare the next with) takes the generation alone,
    // so that no list stays behind while the watch waits.
    std::shared_ptr<List> rows;
    GenerationRead() = default;
    GenerationRead(const GenerationRead &o) : gen(o.gen) {}
    GenerationRead &operator=(const GenerationRead &o)
    {
        gen = o.gen;
        rows.reset();
        return *this;
    }
    // The copy operations above suppress the implicit moves. Without these two lines a move would
    // fall back to a copy and lose the rows on their way from the worker to the stream.
    GenerationRead(GenerationRead &&) = default;
    GenerationRead &operator=(GenerationRead &&) = default;
    // A read with rows is always passed on; one without rows only once.
    bool operator==(const GenerationRead &o) const { return gen == o.gen && !rows && !o.rows; }
};

// Keeps the order of the rows and drops those that give none: three rows with one unreadable key
// give two values.
template <typename V, typename Row>
std::vector<V> mapRows(std::vector<Row> rows, std::optional<V> (*convert)(const Row &))
{
    std::vector<V> out;
    out.reserve(rows.size());
    for (const Row &r : rows)
        if (auto v = convert(r))
            out.push_back(std::move(*v));
    return out;
}
} // namespace

// A null value reads as 0, which watchInCurrentGeneration answers with an empty list. Call it in
// the same transaction as the query for the rows, or the number and the rows may come from
// different states of the database.
qint64 currentGeneration(SqlConnection &c, qint64 playlistId, Section section)
{
    const SqlValue v = c.scalar(kCurrentGenerationSql, {playlistId, storedText(section)});
    return v.isNull() ? 0 : v.toInt();
}

template <typename List>
QCoro::AsyncGenerator<List> watchInCurrentGeneration(CatalogDatabase &db, Section section, qint64 playlistId,
                                                     GenerationQuery<List> query)
{
    // The generation whose rows were read last; touched only by the runs,
    // which the watch runs one after another.
    auto lastRead = std::make_shared<std::optional<qint64>>();
    // CatalogDatabase::watch copies its query for every run. The copies share lastRead through the
    // pointer; a number captured by value would not carry over from one run to the next.
    auto run = [lastRead, section, playlistId, query = std::move(query)](SqlConnection &c) {
        // One transaction spans both statements, so a generation switched by another connection
        // between them cannot pair the old number with the new state of the rows.
        return c.transaction([&](SqlConnection &t) {
            GenerationRead<List> read;
            read.gen = currentGeneration(t, playlistId, section);
            // An empty optional equals no number, so the first run reads on, even for generation
            // 0. Later, a change of playlist_sections that leaves this generation alone, such as
            // one for another playlist, costs only the query for the number.
            if (*lastRead == read.gen)
                return read;
            // Generation 0 skips the query and gives an empty list, so the follower hears that
            // there is nothing yet instead of waiting. lastRead is set only after the query has
            // succeeded.
            read.rows = std::make_shared<List>(read.gen > 0 ? query(t, read.gen) : List{});
            *lastRead = read.gen;
            return read;
        });
    };
    // Only playlist_sections is watched: writes to item rows within a generation do not run the
    // query again, and a follower sees them with the next generation.
    auto reads = db.watch<GenerationRead<List>>(TableSet{TableId::playlistSections}, std::move(run));
    auto it = co_await reads.begin();
    while (it != reads.end()) {
        // Taken out of the read, the rows go once the follower has had them:
        // while the watch waits for the next change it holds no copy (of a
        // list of 100,000 channels, say, that the screen holds already).
        if (std::shared_ptr<List> rows = std::move((*it).rows))
            co_yield std::move(*rows);
        co_await ++it;
    }
}

// The template's body is in this source file, so other files can link only against the list types
// instantiated here; a new list type needs its own line.
template QCoro::AsyncGenerator<std::vector<Channel>> watchInCurrentGeneration(CatalogDatabase &, Section, qint64,
                                                                              GenerationQuery<std::vector<Channel>>);
template QCoro::AsyncGenerator<ChannelTablePtr> watchInCurrentGeneration(CatalogDatabase &, Section, qint64,
                                                                         GenerationQuery<ChannelTablePtr>);
template QCoro::AsyncGenerator<MovieList> watchInCurrentGeneration(CatalogDatabase &, Section, qint64,
                                                                   GenerationQuery<MovieList>);
template QCoro::AsyncGenerator<SeriesList> watchInCurrentGeneration(CatalogDatabase &, Section, qint64,
                                                                    GenerationQuery<SeriesList>);

namespace {
// The rows of a channel list: its FROM and WHERE clauses and their arguments.
std::pair<QString, SqlArgs> channelListRows(const ChannelListQuery &q, qint64 gen)
{
    QString sql;
    SqlArgs args;
    // With a category both aliases, cc and c, exist; without one only c does. channelListSql
    // chooses its ORDER BY columns by the same test, so the two must change together.
    if (q.categoryId) {
        sql = QStringLiteral("FROM channel_categories cc INNER JOIN channels c ON c.id = cc.channel_id "
                             "WHERE cc.category_id = ? AND cc.gen = ? AND c.playlist_id = ?");
        // Category 7, generation 4 and playlist 2 are bound as 7, 4, 2; without a category the
        // order is 2, 4.
        args = {*q.categoryId, gen, q.playlistId};
    } else {
        sql = QStringLiteral("FROM channels c WHERE c.playlist_id = ? AND c.gen = ?");
        args = {q.playlistId, gen};
    }
    // A channel can be in several categories: one excluded membership removes it, even from the
    // list of a category that is not excluded.
    if (!q.excluded.empty())
        sql += QStringLiteral(" AND c.id NOT IN (SELECT lx.channel_id FROM channel_categories lx WHERE "
                              "lx.category_id IN (") +
               reads::joinIds(q.excluded) + QStringLiteral("))");
    return {sql, args};
}
} // namespace

// Uses the same clauses as channelListSql, so both cover the same rows. The count includes rows
// whose key does not parse, which queryChannels leaves out.
std::pair<QString, SqlArgs> channelCountSql(const ChannelListQuery &q, qint64 gen)
{
    auto [rows, args] = channelListRows(q, gen);
    return {QStringLiteral("SELECT COUNT(*) ") + rows, args};
}

std::pair<QString, SqlArgs> channelListSql(const ChannelListQuery &q, qint64 gen)
{
    // Sorts that have no case for channels, such as recent or rating, fall back to the default
    // order.
    CatalogSort sort = q.sort;
    if (sort != CatalogSort::number && sort != CatalogSort::az && sort != CatalogSort::za)
        sort = CatalogSort::defaultOrder;
    const bool one = q.categoryId.has_value();
    auto [rows, args] = channelListRows(q, gen);
    QString sql = QStringLiteral("SELECT c.* ") + rows;
    sql += QStringLiteral(" ORDER BY ");
    switch (sort) {
    // IS NULL is 0 for a numbered channel and 1 for one without, so numbered channels come first:
    // 3, none, 1 becomes 1, 3, none. The last column settles equal numbers.
    case CatalogSort::number:
        sql += one ? QStringLiteral("cc.number IS NULL, cc.number, cc.position")
                   : QStringLiteral("c.number IS NULL, c.number, c.id");
        break;
    case CatalogSort::az:
        sql += one ? QStringLiteral("cc.name_norm, cc.rowid") : QStringLiteral("c.name_norm, c.id");
        break;
    // Both columns turn round together, so this is the exact reverse of az, ties included.
    case CatalogSort::za:
        sql += one ? QStringLiteral("cc.name_norm DESC, cc.rowid DESC") : QStringLiteral("c.name_norm DESC, c.id DESC");
        break;
    default: sql += one ? QStringLiteral("cc.position") : QStringLiteral("c.id");
    }
    return {sql, args};
}

namespace {
// The order of a movie or series list: by its sort column (none: by id
// alone), ties by id in the same direction.
struct VodOrder {
    const char *column = nullptr;
    bool descending = false;
};

VodOrder vodOrderOf(CatalogSort sort)
{
    switch (sort) {
    case CatalogSort::az: return {"name_norm", false};
    case CatalogSort::za: return {"name_norm", true};
    case CatalogSort::recent: return {"added_at", true};
    case CatalogSort::rating: return {"rating", true};
    case CatalogSort::year: return {"year", true};
    // Sorts without a column here, number among them, go by ascending id.
    default: return {};
    }
}
} // namespace

// Builds a whole list or, with also, the part of it after some position. The text of also is
// joined by AND without brackets, so it must not hold a bare OR.
std::pair<QString, SqlArgs> vodListSql(const VodListQuery &q, qint64 gen, const SqlCondition *also)
{
    const QString table = q.section == Section::series ? QStringLiteral("series") : QStringLiteral("movies");
    QString sql = QStringLiteral("SELECT v.* FROM ") + table + QStringLiteral(" v WHERE ");
    SqlArgs args;
    if (q.categoryId) {
        sql += QStringLiteral("v.category_id = ? AND v.gen = ? AND v.playlist_id = ?");
        args = {*q.categoryId, gen, q.playlistId};
    } else {
        sql += QStringLiteral("v.playlist_id = ? AND v.gen = ?");
        args = {q.playlistId, gen};
    }
    if (!q.excluded.empty())
        sql += QStringLiteral(" AND ") + reads::categoryClause(q.excluded, QStringLiteral("v.category_id"));
    // SQLite puts NULL last in a descending order, so without this clause undated rows would fill
    // up a recent list once the dated ones run out.
    if (q.recentOnly)
        sql += QStringLiteral(" AND v.added_at IS NOT NULL");
    // These arguments go to the end because their question marks come last; the limit below is
    // written into the text and binds nothing.
    if (also) {
        sql += QStringLiteral(" AND ") + also->text;
        args.insert(args.end(), also->args.begin(), also->args.end());
    }
    sql += QStringLiteral(" ORDER BY ");
    const VodOrder order = vodOrderOf(q.sort);
    const QString direction = order.descending ? QStringLiteral(" DESC") : QString();
    if (order.column)
        sql += QStringLiteral("v.") + QLatin1String(order.column) + direction + QStringLiteral(", ");
    // The id makes the order total. vodRowsAfter needs that: it goes on from a sort value and an
    // id, and without the id as tie-breaker rows of equal value could be repeated or lost.
    sql += QStringLiteral("v.id") + direction;
    // A negative limit means the whole list; 0 is a real limit and returns no rows.
    if (q.limit >= 0)
        sql += QStringLiteral(" LIMIT ") + QString::number(q.limit) + QStringLiteral(" OFFSET 0");
    return {sql, args};
}

// Each statement seeks through the sort's index (its columns end with the row
// id): first the rest of the row's ties, then the rows of later sort values,
// then, in a descending order, the rows without one.
std::vector<SqlCondition> vodRowsAfter(CatalogSort sort, const SqlValue &sortValue, qint64 id)
{
    const VodOrder order = vodOrderOf(sort);
    // Without a sort column the id alone marks the place, and sortValue is not looked at.
    if (!order.column)
        return {{QStringLiteral("v.id > ?"), {id}}};
    const QString k = QStringLiteral("v.") + QLatin1String(order.column);
    const QString later = order.descending ? QStringLiteral(" < ?") : QStringLiteral(" > ?");
    // Rows without a sort value come first in an ascending order, last in a
    // descending one.
    if (sortValue.isNull()) {
        // In SQL a comparison with NULL by = or < matches nothing, hence the IS NULL forms.
        // Descending, these rows end the list and one statement is enough; ascending, all rows
        // with a value still follow.
        if (order.descending)
            return {{k + QStringLiteral(" IS NULL AND v.id") + later, {id}}};
        return {{k + QStringLiteral(" IS NULL AND v.id") + later, {id}}, {k + QStringLiteral(" IS NOT NULL"), {}}};
    }
    // After a row with rating 7.5 and id 40, descending, this gives rating = 7.5 with id < 40,
    // then rating < 7.5, then rating IS NULL. The statements must run in this order, because their
    // rows are appended one after another.
    std::vector<SqlCondition> out{{k + QStringLiteral(" = ? AND v.id") + later, {sortValue, id}},
                                  {k + later, {sortValue}}};
    if (order.descending)
        out.push_back({k + QStringLiteral(" IS NULL"), {}});
    return out;
}

std::vector<Channel> queryChannels(SqlConnection &c, const ChannelListQuery &q, qint64 gen)
{
    auto [sql, args] = channelListSql(q, gen);
    return mapRows<Channel>(c.select<ChannelRow>(sql, args), &channelFromRow);
}

// Keeps nothing between calls, unlike VodPages::read. With a limit of 20 and one unreadable key
// among those rows it returns 19 movies. q.section must not be series, as vodListSql picks the
// table by it.
std::vector<Movie> queryMovies(SqlConnection &c, const VodListQuery &q, qint64 gen)
{
    auto [sql, args] = vodListSql(q, gen);
    return mapRows<Movie>(c.select<MovieRow>(sql, args), &movieFromRow);
}

// q.section must be Section::series; otherwise the statement would select from movies, whose rows
// do not fit SeriesRow.
std::vector<Series> querySeries(SqlConnection &c, const VodListQuery &q, qint64 gen)
{
    auto [sql, args] = vodListSql(q, gen);
    return mapRows<Series>(c.select<SeriesRow>(sql, args), &seriesFromRow);
}

// ---- repository ----------------------------------------------------------

namespace detail {
// Where a list goes on: the sort value and id of the last row read.
struct ListPosition {
    // Null both for a row without a sort value and for a list without a sort column; vodRowsAfter
    // tells the two apart by the sort.
    SqlValue sortValue;
    qint64 id = 0;
};

// Rows read by one or more statements of a list.
template <typename T>
struct ReadRows {
    std::vector<T> values;
    std::vector<qint64> skipped; // positions of the rows whose key does not parse
    qint64 count = 0;            // rows the statements returned
    // Left as it was by a statement that returns nothing, so it names the last row of them all.
    std::optional<qint64> lastId;
};

// Appends to out, so the statements of one continuation count through as if they were one.
template <typename T, typename Row, std::optional<T> (*convert)(const Row &)>
void readRows(SqlConnection &c, const VodListQuery &q, qint64 gen, const SqlCondition *also, ReadRows<T> &out)
{
    auto [sql, args] = vodListSql(q, gen, also);
    const std::vector<Row> rows = c.select<Row>(sql, args);
    out.values.reserve(out.values.size() + rows.size());
    for (const Row &r : rows) {
        // Rows with a good, a bad and a good key give two values, position 1 in skipped and a
        // count of 3.
        if (auto v = convert(r))
            out.values.push_back(std::move(*v));
        else
            out.skipped.push_back(out.count);
        ++out.count;
    }
    // The last row counts even if its key does not parse; otherwise the next continuation would
    // read it again.
    if (!rows.empty())
        out.lastId = rows.back().id;
}

// The rows read so far of the latest lists; used on the reader's thread and
// cleared from the client's.
struct VodPages {
    static constexpr size_t kLists = 2; // per item table: the list on screen and the one before
    template <typename T>
    struct Entry {
        QString key;
        qint64 gen = 0;
        SharedList<T> values;
        qint64 read = 0;             // rows the statements returned, keys that do not parse included
        std::vector<qint64> skipped; // positions of the rows whose key does not parse
        // Empty until a statement has returned a row; the next read then starts at the top of the
        // list.
        std::optional<ListPosition> after;
        // Set once the statements ran out of rows: a larger limit then needs no further read.
        bool complete = false;
    };
    std::mutex mutex;
    std::deque<Entry<Movie>> movies;
    std::deque<Entry<Series>> series;

    // The pointer is only a type tag that picks the deque; it is not followed, so read() passes a
    // null one.
    auto &of(Movie *) { return movies; }
    auto &of(Series *) { return series; }

    // The list of q's first q.limit rows, as one read of them gives it.
    template <typename T, typename Row, std::optional<T> (*convert)(const Row &)>
    SharedList<T> read(SqlConnection &c, const VodListQuery &q, qint64 gen)
    {
        // The limit is not part of the key, so a stream with a larger limit continues the same
        // entry. Whatever else changes the rows or their order has to be in it, or two lists would
        // share rows. The section can be left out because movies and series have separate deques.
        QString key = QString::number(q.playlistId) + QLatin1Char('|') + enumText(q.sort) + QLatin1Char('|') +
                      (q.categoryId ? QString::number(*q.categoryId) : QString()) + QLatin1Char('|') +
                      (q.recentOnly ? QLatin1Char('r') : QLatin1Char('-'));
        for (qint64 id : q.excluded)
            key += QLatin1Char(',') + QString::number(id);
        // Held while the statements run, so a clear() from the client's thread falls before or
        // after a whole read and not between its steps.
        std::lock_guard lock(mutex);
        auto &lists = of(static_cast<T *>(nullptr));
        // The generation has to match as well, so a new one starts again from the first row.
        auto it =
            std::find_if(lists.begin(), lists.end(), [&](const Entry<T> &e) { return e.key == key && e.gen == gen; });
        if (it == lists.end()) {
            // The entry created first is the one to leave; finding an entry again does not move it
            // forward.
            lists.push_front(Entry<T>{key, gen});
            if (lists.size() > kLists)
                lists.pop_back();
            // push_front has invalidated the old iterator; the new entry is at the front.
            it = lists.begin();
        }
        Entry<T> &e = *it;
        const qint64 want = q.limit < 0 ? std::numeric_limits<qint64>::max() : q.limit;
        if (!e.complete && e.read < want) {
            // With 100 rows read and a limit of 250, this asks for 150 more.
            const qint64 ask = q.limit < 0 ? -1 : want - e.read;
            const VodOrder order = vodOrderOf(q.sort);
            ReadRows<T> more;
            VodListQuery next = q;
            next.limit = ask;
            if (!e.after) {
                readRows<T, Row, convert>(c, next, gen, nullptr, more);
            } else {
                for (const SqlCondition &rest : vodRowsAfter(q.sort, e.after->sortValue, e.after->id)) {
                    // Takes off what the earlier conditions returned: of 150 wanted, 20 ties leave
                    // 130 for the next statement. At 0 the loop must stop, while -1 goes on to the
                    // end of the list.
                    next.limit = ask < 0 ? -1 : ask - more.count;
                    if (next.limit == 0)
                        break;
                    readRows<T, Row, convert>(c, next, gen, &rest, more);
                }
            }
            // Fewer rows than asked for means the list has ended. One that ends exactly at the
            // limit is found complete by the next read, which returns nothing.
            e.complete = ask < 0 || more.count < ask;
            if (more.lastId) {
                // The stored value, so that the next statements compare it as
                // the order does.
                SqlValue sortValue;
                if (order.column)
                    sortValue =
                        c.scalar(QStringLiteral("SELECT ") + QLatin1String(order.column) + QStringLiteral(" FROM ") +
                                     Row::info().sqlName() + QStringLiteral(" WHERE id = ?"),
                                 {*more.lastId});
                e.after = ListPosition{std::move(sortValue), *more.lastId};
            }
            // Positions in more count from the start of this continuation; adding the rows read
            // before makes them positions in the whole list and keeps skipped ascending for the
            // binary search below. It must happen before e.read grows.
            for (qint64 at : more.skipped)
                e.skipped.push_back(e.read + at);
            e.read += more.count;
            e.values = e.values.appended(std::move(more.values));
        }
        // The values of the first `want` rows.
        const qint64 rows = std::min(want, e.read);
        // Turns a number of rows into a number of values. With positions 1 and 3 skipped and 3
        // rows wanted, one skipped position lies before 3, so the first 2 values are returned,
        // those of rows 0 and 2.
        const auto skippedBefore = std::lower_bound(e.skipped.begin(), e.skipped.end(), rows) - e.skipped.begin();
        return e.values.first(rows - qint64(skippedBefore));
    }
    // Drops the lists of every playlist, since a table set does not tell which rows changed.
    void clear(TableSet tables)
    {
        std::lock_guard lock(mutex);
        if (tables.contains(TableId::movies))
            movies.clear();
        if (tables.contains(TableId::series))
            series.clear();
    }
};
} // namespace detail

CatalogRepository::CatalogRepository(CatalogDatabase &reader)
    : db_(reader), pages_(std::make_shared<detail::VodPages>())
{
    // The streams of watchMovies and watchSeries share these pages and may outlive the repository.
    // The connection lasts as long as db_, so it holds a weak pointer: clearing goes on while
    // someone uses the pages, and afterwards the slot does nothing.
    std::weak_ptr<detail::VodPages> pages = pages_;
    QObject::connect(&db_, &CatalogDatabase::tablesUpdated, &db_, [pages](TableSet tables) {
        if (auto p = pages.lock())
            p->clear(tables);
    });
}

QCoro::AsyncGenerator<std::vector<Channel>> CatalogRepository::watchChannels(qint64 playlistId, CategoryIdSet excluded,
                                                                             CatalogSort sort,
                                                                             std::optional<qint64> categoryId)
{
    ChannelListQuery q{playlistId, std::move(excluded), sort, categoryId};
    return watchInCurrentGeneration<std::vector<Channel>>(
        db_, Section::live, playlistId, [q](SqlConnection &c, qint64 gen) { return queryChannels(c, q, gen); });
}

// The table is built inside the query, so that work is done on the worker's thread and the
// follower receives a pointer to the finished table.
QCoro::AsyncGenerator<ChannelTablePtr> CatalogRepository::watchChannelTable(ChannelListQuery query)
{
    const qint64 playlistId = query.playlistId;
    return watchInCurrentGeneration<ChannelTablePtr>(
        db_, Section::live, playlistId,
        [q = std::move(query)](SqlConnection &c, qint64 gen) { return ChannelTable::of(queryChannels(c, q, gen)); });
}

std::unique_ptr<ChannelPages> CatalogRepository::channelPages(ChannelListQuery query)
{
    return std::make_unique<ChannelPages>(db_, std::move(query));
}

// The limit is fixed for a stream. To show more, a caller starts another stream with a larger
// limit, and the shared pages supply the rows already read.
QCoro::AsyncGenerator<MovieList> CatalogRepository::watchMovies(qint64 playlistId, qint64 limit, CategoryIdSet excluded,
                                                                CatalogSort sort, std::optional<qint64> categoryId)
{
    VodListQuery q{playlistId, Section::movie, limit, std::move(excluded), sort, categoryId, false};
    return watchInCurrentGeneration<MovieList>(db_, Section::movie, playlistId,
                                               [q, pages = pages_](SqlConnection &c, qint64 gen) {
                                                   return pages->read<Movie, MovieRow, &movieFromRow>(c, q, gen);
                                               });
}

// Works as watchMovies does, but with the deque for series, so opening series lists does not push
// out the pages of a movie list.
QCoro::AsyncGenerator<SeriesList> CatalogRepository::watchSeries(qint64 playlistId, qint64 limit,
                                                                 CategoryIdSet excluded, CatalogSort sort,
                                                                 std::optional<qint64> categoryId)
{
    VodListQuery q{playlistId, Section::series, limit, std::move(excluded), sort, categoryId, false};
    return watchInCurrentGeneration<SeriesList>(db_, Section::series, playlistId,
                                                [q, pages = pages_](SqlConnection &c, qint64 gen) {
                                                    return pages->read<Series, SeriesRow, &seriesFromRow>(c, q, gen);
                                                });
}

// Reads the list anew for each generation, without the pages, and delivers an empty list when no
// movie has an added_at.
QCoro::AsyncGenerator<MovieList> CatalogRepository::watchRecentMovies(qint64 playlistId, CategoryIdSet excluded,
                                                                      qint64 limit)
{
    VodListQuery q{playlistId, Section::movie, limit, std::move(excluded), CatalogSort::recent, {}, true};
    return watchInCurrentGeneration<MovieList>(db_, Section::movie, playlistId, [q](SqlConnection &c, qint64 gen) {
        return MovieList(queryMovies(c, q, gen));
    });
}

QCoro::AsyncGenerator<SeriesList> CatalogRepository::watchRecentSeries(qint64 playlistId, CategoryIdSet excluded,
                                                                       qint64 limit)
{
    VodListQuery q{playlistId, Section::series, limit, std::move(excluded), CatalogSort::recent, {}, true};
    return watchInCurrentGeneration<SeriesList>(db_, Section::series, playlistId, [q](SqlConnection &c, qint64 gen) {
        return SeriesList(querySeries(c, q, gen));
    });
}

namespace {
// The recent list of each generation; an empty one is replaced, in the same
// read, by the first items in provider order.
template <typename T>
GenerationQuery<SharedList<T>> recentOrFirst(VodListQuery q,
                                             std::vector<T> (*query)(SqlConnection &, const VodListQuery &, qint64))
{
    return [q, query](SqlConnection &c, qint64 gen) {
        auto recent = query(c, q, gen);
        if (!recent.empty())
            return SharedList<T>(std::move(recent));
        // The copy keeps the playlist, section, limit and exclusions; only the order and the date
        // condition change. Both queries run in the transaction of watchInCurrentGeneration, so
        // they see the same state.
        VodListQuery first = q;
        first.sort = CatalogSort::defaultOrder;
        first.recentOnly = false;
        return SharedList<T>(query(c, first, gen));
    };
}
} // namespace

QCoro::AsyncGenerator<MovieList> CatalogRepository::watchRecentMoviesOrFirst(qint64 playlistId, CategoryIdSet excluded,
                                                                             qint64 limit)
{
    VodListQuery q{playlistId, Section::movie, limit, std::move(excluded), CatalogSort::recent, {}, true};
    return watchInCurrentGeneration<MovieList>(db_, Section::movie, playlistId, recentOrFirst<Movie>(q, &queryMovies));
}

// The section is given twice and must agree: in the query it selects the table, in the watch the
// generation to follow.
QCoro::AsyncGenerator<SeriesList> CatalogRepository::watchRecentSeriesOrFirst(qint64 playlistId, CategoryIdSet excluded,
                                                                              qint64 limit)
{
    VodListQuery q{playlistId, Section::series, limit, std::move(excluded), CatalogSort::recent, {}, true};
    return watchInCurrentGeneration<SeriesList>(db_, Section::series, playlistId,
                                                recentOrFirst<Series>(q, &querySeries));
}

// Not tied to a new generation as the item lists are: each change of either table runs the
// statement again, and the watch delivers the list if it differs from the last one. An edit within
// a generation therefore reaches the follower too.
QCoro::AsyncGenerator<std::vector<Category>> watchSectionCategories(CatalogDatabase &db, qint64 playlistId,
                                                                    Section section)
{
    const SqlArgs args{playlistId, storedText(section)};
    const QString sql = visibleCategoriesSql();
    return db.watch<std::vector<Category>>(TableSet{TableId::categories, TableId::playlistSections},
                                           [sql, args](SqlConnection &c) {
                                               std::vector<Category> out;
                                               for (const CategoryRow &row : c.select<CategoryRow>(sql, args))
                                                   out.push_back(categoryFromRow(row));
                                               return out;
                                           });
}

QCoro::AsyncGenerator<std::vector<Category>> CatalogRepository::watchCategories(qint64 playlistId, Section section)
{
    return watchSectionCategories(db_, playlistId, section);
}

} // namespace torvel
