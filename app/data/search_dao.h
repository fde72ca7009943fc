#pragma once
// The search index: search_items holds one row per visible channel, movie and
// series of every playlist, and the full-text index search_fts is built over
// its name_fold column (it stores no text of its own and has no triggers).
// After a section's flip, its rows and their full-text entries are replaced
// together, in bounded parts:
//
//   co_await search.updateSection(id, Section::live);
//
// rebuild() and rebuildFts() stay for repair: the first replaces only the
// rows (the section then finds nothing until the second rebuilds the index).
//
// Searching reads the index only: the user's text reaches SQL as one bound
// MATCH expression (buildMatchQuery), excluded category ids only as integers.
// A pair's rows are inserted by one statement, so their ids form one run: the
// full-text queries read only the index entries between the pair's lowest and
// highest id, never the matches of other sections and playlists.

#include "data/catalog_database.h"
#include "data/user_reads.h"
#include "data/value_support.h"

#include <QCoroTask>

#include <optional>
#include <utility>
#include <vector>

namespace torvel {

// One row of search_items as the full-text query returns it.
struct SearchHit {
    Section type = Section::live;
    qint64 itemId = 0;
    // A movie's or series' category; a channel's lowest category of the
    // generation the index was built from.
    std::optional<qint64> categoryId;
    QString nameFold;

    bool operator==(const SearchHit &) const = default;
    // A type that names no section reads as live.
    static SearchHit fromRow(const ResultRow &row);
    // "SearchHit(live/12, cat 3, bbc one)"; no category prints as null.
    QString toString() const;
};

// The hits a section query keeps at most; also the cap of every total.
inline constexpr qint64 kSearchHitLimit = 1000;

// What a screen shows of one section: the best hits and how many there are.
struct SearchPage {
    // The section's hits, at most kSearchHitLimit (as search() would return).
    qint64 total = 0;
    // The first hits of search(), at most the display limit.
    std::vector<SearchHit> hits;

    bool operator==(const SearchPage &) const = default;
};

// A hit of the index and the rank the engine gives it (lower is better).
struct RankedHit {
    qint64 id = 0;
    double rank = 0;

    bool operator==(const RankedHit &) const = default;
};

// Adds the scan function of the searches to a connection (the database
// worker does so on opening each one): search_scan(search_fts, scan) collects
// the hits of the statement's query in the scan's ranges of row ids with
// what ranks them. The engine weighs each phrase by the number of rows that
// hold it, so every phrase's rows are counted once per search anyway; a query
// of one phrase is collected in that same pass. The rows' lengths are read
// a block of ids at a time from the index's table of row sizes and kept
// until the database file changes (any write, by any connection).
void registerSearchFunctions(sqlite3 *db);

// The full-text expression of a query: folded like the stored names, split
// at control characters and white space; every piece holding a letter or a
// number becomes one quoted prefix term (quotes doubled), and the terms are
// all required. Empty when no piece qualifies.
QString buildMatchQuery(QStringView query);

class SearchDao {
public:
    explicit SearchDao(CatalogDatabase &db) : db_(db) {}

    // Replaces the pair's rows with the items of the section's current
    // generation, in one transaction (a channel once, under its lowest
    // category of that generation); returns the number of rows now held.
    QCoro::Task<qint64> rebuild(qint64 playlistId, Section section);
    // Rebuilds search_fts from every row of search_items, outside any
    // transaction: the repair of an index that is out of step.
    QCoro::Task<void> rebuildFts();
    // What a section's commit runs: the pair's rows are replaced by the
    // items of the section's current generation, a bounded part at a time,
    // each part a job of its own (so that a waiting write goes between
    // them), and the index stays in step with the rows after each. While the
    // new rows are added, searches see the pair's old run of ids (recorded in
    // the settings table); one small write then switches them to the new
    // run, and the old rows leave. Readers see the pair's old names or its
    // new ones, never none and never both; once done, the index holds exactly
    // what rebuildFts() would give. Rows left outside the recorded run by an
    // interrupted update are removed first. An index found out of step with
    // search_items is rebuilt whole instead. Returns the number of rows now
    // held for the pair.
    QCoro::Task<qint64> updateSection(qint64 playlistId, Section section);
    // The rows of one part of updateSection (the default suits about a tenth
    // of a second of work).
    void setPartRows(qint64 rows) { partRows_ = rows; }
    static constexpr qint64 kPartRows = 5000;

    // The section's hits for the query, best full-text rank first, ties by
    // row id, at most kSearchHitLimit. Left out: items of hidden categories
    // (a channel only when every category it is in is hidden) and, while the
    // filter is active, items of its excluded categories (a channel when any
    // of its categories is excluded). Items without a category always stay.
    // A query without terms gives no hits and reads nothing.
    QCoro::Task<std::vector<SearchHit>> search(qint64 playlistId, QString query, ParentalFilter filter,
                                               Section section);

    // The first `limit` hits of search() (none when the limit is not
    // positive) and the number of hits search() returns, without checking
    // and sorting every hit: the section's index hits are ranked in one
    // pass, the categories are checked on the best ones and, for the total,
    // on the first ones in index order up to the cap. A query without terms
    // gives nothing and reads nothing.
    QCoro::Task<SearchPage> searchPage(qint64 playlistId, QString query, ParentalFilter filter, Section section,
                                       int limit);

    // Worker side.
    static qint64 rebuild(SqlConnection &c, qint64 playlistId, Section section);
    static void rebuildFts(SqlConnection &c);
    // The whole of updateSection in one call.
    static qint64 updateSection(SqlConnection &c, qint64 playlistId, Section section, qint64 partRows = kPartRows);

    // The steps of updateSection, each one transaction.
    struct SectionUpdate {
        // The run searches see (empty when low > high).
        qint64 low = 1;
        qint64 high = 0;
        // The new rows so far, and the highest item id they hold.
        std::optional<qint64> newLow;
        std::optional<qint64> newHigh;
        qint64 cursor = 0;
        qint64 inserted = 0;
    };
    // Records the run searches see (unless an interrupted update recorded
    // one); none when the index was out of step and has been rebuilt.
    static std::optional<SectionUpdate> beginUpdate(SqlConnection &c, qint64 playlistId, Section section);
    // Removes up to `limit` of the pair's rows outside low..high with their
    // index entries; returns how many went.
    static qint64 removeOutsideRun(SqlConnection &c, qint64 playlistId, Section section, qint64 low, qint64 high,
                                   qint64 limit);
    // Adds the next `limit` items (by id) as rows and index entries; returns
    // how many.
    static qint64 insertPart(SqlConnection &c, qint64 playlistId, Section section, SectionUpdate &u, qint64 limit);
    // Makes searches see the new rows.
    static void switchRun(SqlConnection &c, qint64 playlistId, Section section, SectionUpdate &u);
    // Drops the recorded run once the pair holds only it.
    static void endUpdate(SqlConnection &c, qint64 playlistId, Section section);
    static qint64 pairRows(SqlConnection &c, qint64 playlistId, Section section);
    // The settings key of the pair's recorded run.
    static QString runKey(qint64 playlistId, Section section);
    // What the run keys of every section of the playlist begin with.
    static QString runKeyPrefix(qint64 playlistId);
    // Whether search_fts indexes exactly the ids of search_items.
    static bool indexMatchesRows(SqlConnection &c);
    // The pages of searchPage() for a non-empty MATCH expression and the
    // active excluded ids, one for each section in the order given, from
    // one pass over the index.
    static std::vector<SearchPage> searchPages(SqlConnection &c, const QString &match, qint64 playlistId,
                                               const CategoryIdSet &excluded, const std::vector<Section> &sections,
                                               int limit);
    // The index hits of a MATCH expression of buildMatchQuery() inside each
    // range of row ids (both ends included), ascending by id, each with the
    // engine's rank.
    static std::vector<std::vector<RankedHit>> rankIndexHits(SqlConnection &c, const QString &match,
                                                             const std::vector<std::pair<qint64, qint64>> &ranges);
    // The statement of search() for a non-empty MATCH expression; its
    // variables: the expression, playlist id, section text, limit.
    static QString searchSql(const CategoryIdSet &excluded);
    // The rows among some search_items ids (?1, a JSON array) that
    // searchSql() keeps for playlist id ?2 and section text ?3; and their
    // number (column n).
    static QString checkSql(const CategoryIdSet &excluded);
    static QString countSql(const CategoryIdSet &excluded);

private:
    static void setVisibleRun(SqlConnection &c, qint64 playlistId, Section section, qint64 low, qint64 high);

    CatalogDatabase &db_;
    qint64 partRows_ = kPartRows;
};

} // namespace torvel
