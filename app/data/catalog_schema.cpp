/*
 * Keeps the creation list of the database as static data and turns each entry into SQL text.
 * catalogTables() and kIndexes supply the entries, schemaEntities() joins them into one ordered
 * list, and entityName() and entityCreateSql() unpack an entry again, so a caller can treat tables
 * and indexes alike. Nothing here runs SQL. The full-text table stays outside the list and has its
 * own statement. The spans point at static arrays and remain valid until the program ends.
 */
#include "data/catalog_schema.h"

namespace torvel {

std::span<const TableInfo *const> catalogTables()
{
    // Written out by hand because SearchItemRow is not part of TORVEL_CATALOG_TABLES, so a new
    // table has to be added here as well. A table named in a REFERENCES clause stands before the
    // tables that refer to it.
    static const TableInfo *const all[] = {
        &PlaylistRow::info(),
        &PlaylistSectionRow::info(),
        &CategoryRow::info(),
        &ChannelRow::info(),
        &ChannelCategoryRow::info(),
        &MovieRow::info(),
        &SeriesRow::info(),
        &SeasonRow::info(),
        &EpisodeRow::info(),
        &EpgSourceRow::info(),
        &EpgChannelRow::info(),
        &EpgProgrammeRow::info(),
        &EpgMapRow::info(),
        &FavoriteRow::info(),
        &HistoryRow::info(),
        &ParentalLockRow::info(),
        &SettingRow::info(),
        &SearchItemRow::info(),
        &CredentialFallbackRow::info(),
    };
    return all;
}

namespace {
#define TORVEL_COLS(name, ...) static const char *const name[] = {__VA_ARGS__};
// Column order decides what an index can do: with playlist_id and gen fixed, SQLite reads
// cPlGenName entries already sorted by name_norm. The arrays are static because an IndexDef holds
// only a span over one. A list can serve several tables, as cPlGen does for channels, movies and
// series.
TORVEL_COLS(cPlSectionExt, "playlist_id", "section", "ext_id")
TORVEL_COLS(cPlSectionOrder, "playlist_id", "section", "user_order")
TORVEL_COLS(cPlGenKey, "playlist_id", "gen", "key")
TORVEL_COLS(cPlGen, "playlist_id", "gen")
TORVEL_COLS(cPlGenName, "playlist_id", "gen", "name_norm")
TORVEL_COLS(cPlGenNumber, "playlist_id", "gen", "number")
TORVEL_COLS(cCatGenPos, "category_id", "gen", "position")
TORVEL_COLS(cCatGenName, "category_id", "gen", "name_norm")
TORVEL_COLS(cCatGenNumber, "category_id", "gen", "number")
TORVEL_COLS(cPlGenAdded, "playlist_id", "gen", "added_at")
TORVEL_COLS(cPlGenRating, "playlist_id", "gen", "rating")
TORVEL_COLS(cPlGenYear, "playlist_id", "gen", "year")
TORVEL_COLS(cCatGen, "category_id", "gen")
TORVEL_COLS(cCatGenAdded, "category_id", "gen", "added_at")
TORVEL_COLS(cCatGenRating, "category_id", "gen", "rating")
TORVEL_COLS(cCatGenYear, "category_id", "gen", "year")
TORVEL_COLS(cPlSeriesNumber, "playlist_id", "series_key", "number")
TORVEL_COLS(cPlSeriesKey, "playlist_id", "series_key", "key")
TORVEL_COLS(cPlSeriesOrder, "playlist_id", "series_key", "season", "episode")
TORVEL_COLS(cSrcXmlStart, "source_id", "xml_id", "start_utc")
TORVEL_COLS(cSrcGen, "source_id", "gen")
TORVEL_COLS(cPlTypeKey, "playlist_id", "type", "item_key")
TORVEL_COLS(cPlWatched, "playlist_id", "watched_at")
TORVEL_COLS(cPlType, "playlist_id", "type")
#undef TORVEL_COLS

using T = TableId;
// A unique key that includes gen may recur across generations: key "a" can stand in gen 4 and gen
// 5 of one playlist, but not twice in gen 5. The columns of the unique indexes are all NotNull,
// which matters because SQLite treats NULLs as distinct and would let such duplicates in.
const IndexDef kIndexes[] = {
    {"categories_pl_section_ext", true, T::categories, cPlSectionExt},
    {"categories_pl_section_order", false, T::categories, cPlSectionOrder},
    {"channels_pl_gen_key", true, T::channels, cPlGenKey},
    {"channels_pl_gen", false, T::channels, cPlGen},
    {"channels_pl_gen_name", false, T::channels, cPlGenName},
    {"channels_pl_gen_number", false, T::channels, cPlGenNumber},
    {"channel_categories_cat_gen_pos", false, T::channelCategories, cCatGenPos},
    {"channel_categories_cat_gen_name", false, T::channelCategories, cCatGenName},
    {"channel_categories_cat_gen_number", false, T::channelCategories, cCatGenNumber},
    {"movies_pl_gen_key", true, T::movies, cPlGenKey},
    {"movies_pl_gen", false, T::movies, cPlGen},
    {"movies_pl_gen_name", false, T::movies, cPlGenName},
    {"movies_pl_gen_added", false, T::movies, cPlGenAdded},
    {"movies_pl_gen_rating", false, T::movies, cPlGenRating},
    {"movies_pl_gen_year", false, T::movies, cPlGenYear},
    {"movies_cat_gen", false, T::movies, cCatGen},
    {"movies_cat_gen_name", false, T::movies, cCatGenName},
    {"movies_cat_gen_added", false, T::movies, cCatGenAdded},
    {"movies_cat_gen_rating", false, T::movies, cCatGenRating},
    {"movies_cat_gen_year", false, T::movies, cCatGenYear},
    {"series_pl_gen_key", true, T::series, cPlGenKey},
    {"series_pl_gen", false, T::series, cPlGen},
    {"series_pl_gen_name", false, T::series, cPlGenName},
    {"series_pl_gen_added", false, T::series, cPlGenAdded},
    {"series_pl_gen_rating", false, T::series, cPlGenRating},
    {"series_pl_gen_year", false, T::series, cPlGenYear},
    {"series_cat_gen", false, T::series, cCatGen},
    {"series_cat_gen_name", false, T::series, cCatGenName},
    {"series_cat_gen_added", false, T::series, cCatGenAdded},
    {"series_cat_gen_rating", false, T::series, cCatGenRating},
    {"series_cat_gen_year", false, T::series, cCatGenYear},
    {"seasons_pl_series_number", true, T::seasons, cPlSeriesNumber},
    {"episodes_pl_series_key", true, T::episodes, cPlSeriesKey},
    {"episodes_pl_series_order", false, T::episodes, cPlSeriesOrder},
    {"epg_programmes_src_xml_start", false, T::epgProgrammes, cSrcXmlStart},
    {"epg_programmes_src_gen", false, T::epgProgrammes, cSrcGen},
    {"favorites_pl_type_key", true, T::favorites, cPlTypeKey},
    {"history_pl_type_key", true, T::history, cPlTypeKey},
    {"history_pl_watched", false, T::history, cPlWatched},
    {"search_items_pl_type", false, T::searchItems, cPlType},
};
// Adding or dropping an index stops the build until this number is changed too.
static_assert(std::size(kIndexes) == 40);
} // namespace

// Without IF NOT EXISTS the statement fails on a database that already has the index. The entry
// channels_pl_gen_key gives CREATE UNIQUE INDEX channels_pl_gen_key ON channels (playlist_id, gen,
// "key").
QString IndexDef::createSql() const
{
    QString out = unique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ");
    out += QString::fromLatin1(name) + QStringLiteral(" ON ") + tableSqlName(table) + QStringLiteral(" (");
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i)
            out += QStringLiteral(", ");
        const QString c = QString::fromLatin1(columns[i]);
        out += c == QLatin1String("key") ? QStringLiteral("\"key\"") : c;
    }
    return out + QLatin1Char(')');
}

std::span<const IndexDef> catalogIndexes() { return kIndexes; }

// Tables go first because CREATE INDEX fails when its table does not exist. The entries are
// pointers, so no definition is copied.
std::vector<SchemaEntity> schemaEntities()
{
    std::vector<SchemaEntity> out;
    for (const TableInfo *t : catalogTables())
        out.emplace_back(t);
    for (const IndexDef &i : kIndexes)
        out.emplace_back(&i);
    return out;
}

QString entityName(const SchemaEntity &entity)
{
    if (auto t = std::get_if<const TableInfo *>(&entity))
        return (*t)->sqlName();
    // The variant has two alternatives, so an entity that is not a table holds an index here.
    return QString::fromLatin1(std::get<const IndexDef *>(entity)->name);
}

QString entityCreateSql(const SchemaEntity &entity)
{
    if (auto t = std::get_if<const TableInfo *>(&entity))
        return (*t)->createSql();
    return std::get<const IndexDef *>(entity)->createSql();
}

QString searchFtsCreateSql()
{
    // With content='search_items' FTS5 stores just its index and reads name_fold from that table,
    // matching rowid to id. It does not follow changes there by itself, so whoever changes
    // search_items has to update search_fts too. The prefix indexes serve queries such as ma* and
    // mat*.
    return QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS search_fts USING fts5(name_fold, content='search_items', "
                          "content_rowid='id', tokenize='unicode61 remove_diacritics 2', prefix='2 3');");
}

} // namespace torvel
