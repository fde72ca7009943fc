#pragma once
// The search index: search_items holds one row per visible channel, movie and
// series of every playlist, and the full-text index search_fts is built over
// its name_fold column (it stores no text of its own and has no triggers).
// After a section's flip its rows are rebuilt from the current generation,
// then the whole full-text index is rebuilt:
//
//   co_await search.rebuild(id, Section::live);
//   co_await search.rebuildFts();
//
// Between the two, the section finds nothing (its new rows have new ids).

#include "data/catalog_database.h"
#include "data/value_support.h"

#include <QCoroTask>

namespace torvel {

class SearchDao {
public:
    explicit SearchDao(CatalogDatabase &db) : db_(db) {}

    // Replaces the pair's rows with the items of the section's current
    // generation, in one transaction (a channel once, under its lowest
    // category of that generation); returns the number of rows now held.
    QCoro::Task<qint64> rebuild(qint64 playlistId, Section section);
    // Rebuilds search_fts from every row of search_items, outside any transaction.
    QCoro::Task<void> rebuildFts();

    // Worker side.
    static qint64 rebuild(SqlConnection &c, qint64 playlistId, Section section);
    static void rebuildFts(SqlConnection &c);

private:
    CatalogDatabase &db_;
};

} // namespace torvel
