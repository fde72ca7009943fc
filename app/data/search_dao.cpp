#include "data/search_dao.h"

#include "data/name_fold.h"
#include "data/read_support.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace torvel {

namespace {

// The current generation's items of a section, with the variables: type,
// section, playlist id.
QString insertCurrentItems(Section section)
{
    switch (section) {
    case Section::live:
        return QStringLiteral(
            "INSERT INTO search_items (playlist_id, type, item_id, category_id, name_fold) SELECT c.playlist_id, ?, "
            "c.id, (SELECT MIN(cc.category_id) FROM channel_categories cc WHERE cc.channel_id = c.id AND cc.gen = "
            "c.gen), c.name_norm FROM channels c JOIN playlist_sections ps ON ps.playlist_id = c.playlist_id AND "
            "ps.section = ? WHERE c.playlist_id = ? AND c.gen = ps.cur_gen");
    case Section::movie:
        return QStringLiteral(
            "INSERT INTO search_items (playlist_id, type, item_id, category_id, name_fold) SELECT m.playlist_id, ?, "
            "m.id, m.category_id, m.name_norm FROM movies m JOIN playlist_sections ps ON ps.playlist_id = "
            "m.playlist_id AND ps.section = ? WHERE m.playlist_id = ? AND m.gen = ps.cur_gen");
    case Section::series: break;
    }
    return QStringLiteral(
        "INSERT INTO search_items (playlist_id, type, item_id, category_id, name_fold) SELECT sr.playlist_id, ?, "
        "sr.id, sr.category_id, sr.name_norm FROM series sr JOIN playlist_sections ps ON ps.playlist_id = "
        "sr.playlist_id AND ps.section = ? WHERE sr.playlist_id = ? AND sr.gen = ps.cur_gen");
}

// White space as the split of a query sees it: the ASCII blanks and the
// Unicode space separators, line and paragraph separators and U+FEFF.
bool isQuerySpace(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

bool isControl(char32_t c) { return c <= 0x1F || c == 0x7F; }

// A piece becomes a term only when it holds a Unicode letter or number.
bool holdsLetterOrNumber(QStringView piece)
{
    for (char32_t c : piece.toUcs4())
        if (QChar::isLetterOrNumber(c))
            return true;
    return false;
}

// The variables of every statement: ?1 the MATCH expression, ?2 the playlist
// id, ?3 the section text, ?4 a row limit.
const QString kHitColumns = QStringLiteral("s.id, s.playlist_id, s.type, s.item_id, s.category_id, s.name_fold");
// The index is read first (CROSS JOIN keeps that order) and only between the
// pair's lowest and highest row id.
const QString kFtsJoin = QStringLiteral(" FROM search_fts CROSS JOIN search_items s ON s.id = search_fts.rowid");
const QString kMatchInPair = QStringLiteral(
    " WHERE search_fts MATCH ?1 AND search_fts.rowid BETWEEN (SELECT MIN(id) FROM search_items WHERE playlist_id = "
    "?2 AND type = ?3) AND (SELECT MAX(id) FROM search_items WHERE playlist_id = ?2 AND type = ?3)");
const QString kHiddenCategories = QStringLiteral(
    " AND (s.type = 'live' OR s.category_id IS NULL OR s.category_id NOT IN (SELECT id FROM categories WHERE "
    "hidden = 1)) AND (s.type != 'live' OR NOT EXISTS (SELECT 1 FROM channel_categories hc WHERE hc.channel_id = "
    "s.item_id) OR EXISTS (SELECT 1 FROM channel_categories vc WHERE vc.channel_id = s.item_id AND vc.category_id "
    "NOT IN (SELECT id FROM categories WHERE hidden = 1)))");

// The conditions on a hit's row: its pair, then parental control's excluded
// ids (only when there are some), then the hidden categories. A channel's
// memberships are looked up by channel (the unary + keeps the lookup on the
// channel's few rows rather than on every member of the excluded categories).
QString rowConditions(const CategoryIdSet &excluded)
{
    QString sql = QStringLiteral(" AND s.playlist_id = ?2 AND s.type = ?3");
    if (!excluded.empty()) {
        const QString ids = reads::joinIds(excluded);
        sql += QStringLiteral(" AND (s.type = 'live' OR s.category_id IS NULL OR s.category_id NOT IN (") + ids +
               QStringLiteral(")) AND (s.type != 'live' OR NOT EXISTS (SELECT 1 FROM channel_categories xc WHERE "
                              "xc.channel_id = s.item_id AND +xc.category_id IN (") +
               ids + QStringLiteral(")))");
    }
    return sql + kHiddenCategories;
}

// The rows of each phrase of the last search on a connection, with the size
// of the index they were counted in.
struct PhraseCounts {
    qint64 serial = -1;
    sqlite3_int64 rows = -1;
    sqlite3_int64 tokens = -1;
    std::vector<sqlite3_int64> hits;
};

// The token count of every indexed row, read from the index's own table of
// row sizes a block of row ids at a time: the engine looks up one row of that
// table for every hit it ranks, which is most of the cost of ranking a prefix
// found in many names. The blocks hold for one version of the database file
// (it changes with every write, also this connection's own) and are dropped
// when it moves.
class RowLengths {
public:
    explicit RowLengths(sqlite3 *db) : db_(db) {}

    // Drops every block unless the statement reads the same version of the
    // file as the blocks were read from.
    int follow()
    {
        unsigned int version = 0;
        const int rc = sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version);
        if (rc != SQLITE_OK)
            return rc;
        if (!known_ || version != version_) {
            blocks_.clear();
            last_ = nullptr;
            version_ = version;
            known_ = true;
        }
        return SQLITE_OK;
    }

    // The row's token count; -1 when the blocks hold none for it (the engine
    // is then asked).
    int lengthOf(sqlite3_int64 rowid, int *rc)
    {
        const sqlite3_int64 block = rowid >> kBlockBits;
        if (!last_ || block != lastBlock_) {
            auto it = blocks_.find(block);
            if (it == blocks_.end()) {
                std::vector<quint16> lengths;
                *rc = read(block, lengths);
                if (*rc != SQLITE_OK)
                    return -1;
                it = blocks_.emplace(block, std::move(lengths)).first;
            }
            last_ = &it->second;
            lastBlock_ = block;
        }
        const quint16 length = (*last_)[size_t(rowid & kBlockMask)];
        return length == kUnknown ? -1 : int(length);
    }

private:
    static constexpr int kBlockBits = 12;
    static constexpr sqlite3_int64 kBlockMask = (sqlite3_int64(1) << kBlockBits) - 1;
    // No size stored, or one too large for a block.
    static constexpr quint16 kUnknown = 0xFFFF;

    // A row's sizes: one variable-length integer per column (the file
    // format's: seven bits a byte, high bit set on all but the last, a ninth
    // byte of eight bits), summed.
    static quint64 totalSize(const unsigned char *blob, int bytes)
    {
        quint64 total = 0;
        int i = 0;
        while (i < bytes) {
            quint64 v = 0;
            for (int n = 0; i < bytes; ++n) {
                const unsigned char c = blob[i++];
                if (n == 8) {
                    v = (v << 8) | c;
                    break;
                }
                v = (v << 7) | (c & 0x7F);
                if (!(c & 0x80))
                    break;
            }
            total += v;
        }
        return total;
    }

    int read(sqlite3_int64 block, std::vector<quint16> &lengths)
    {
        lengths.assign(size_t(1) << kBlockBits, kUnknown);
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, "SELECT id, sz FROM search_fts_docsize WHERE id >= ?1 AND id <= ?2", -1, &stmt,
                                    nullptr);
        if (rc != SQLITE_OK)
            return rc;
        const sqlite3_int64 first = block << kBlockBits;
        sqlite3_bind_int64(stmt, 1, first);
        sqlite3_bind_int64(stmt, 2, first + kBlockMask);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto *blob = static_cast<const unsigned char *>(sqlite3_column_blob(stmt, 1));
            const int bytes = sqlite3_column_bytes(stmt, 1);
            const quint64 size = totalSize(blob, bytes);
            if (size < kUnknown)
                lengths[size_t(sqlite3_column_int64(stmt, 0) & kBlockMask)] = quint16(size);
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    sqlite3 *db_;
    bool known_ = false;
    unsigned int version_ = 0;
    std::unordered_map<sqlite3_int64, std::vector<quint16>> blocks_;
    const std::vector<quint16> *last_ = nullptr;
    sqlite3_int64 lastBlock_ = 0;
};

// What the rank function keeps on its connection.
struct RankState {
    explicit RankState(sqlite3 *db) : lengths(db) {}
    PhraseCounts counts;
    RowLengths lengths;
};

// The values of one statement: the mean row length, each phrase's weight,
// and room for the phrases' frequencies in a row.
struct RankValues {
    double avgdl = 0;
    std::vector<double> idf;
    std::vector<double> freq;
};

int countPhraseRow(const Fts5ExtensionApi *, Fts5Context *, void *count)
{
    ++*static_cast<sqlite3_int64 *>(count);
    return SQLITE_OK;
}

int rankValues(const Fts5ExtensionApi *api, Fts5Context *fts, qint64 serial, RankValues **out)
{
    auto *state = static_cast<RankState *>(api->xUserData(fts));
    PhraseCounts *counts = &state->counts;
    const int phrases = api->xPhraseCount(fts);
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = state->lengths.follow();
    if (rc == SQLITE_OK)
        rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK)
        return rc;
    if (serial < 0 || counts->serial != serial || counts->rows != rows || counts->tokens != tokens ||
        counts->hits.size() != size_t(phrases)) {
        counts->serial = -1;
        counts->hits.assign(size_t(phrases), 0);
        for (int i = 0; rc == SQLITE_OK && i < phrases; ++i)
            rc = api->xQueryPhrase(fts, i, &counts->hits[size_t(i)], countPhraseRow);
        if (rc != SQLITE_OK)
            return rc;
        counts->serial = serial;
        counts->rows = rows;
        counts->tokens = tokens;
    }
    // The engine's own arithmetic, step by step, so that ranks and ties agree.
    auto *values = new RankValues;
    values->avgdl = double(tokens) / double(rows);
    for (const sqlite3_int64 hit : counts->hits) {
        double idf = std::log((rows - hit + 0.5) / (hit + 0.5));
        if (idf <= 0.0)
            idf = 1e-6;
        values->idf.push_back(idf);
    }
    values->freq.assign(size_t(phrases), 0.0);
    rc = api->xSetAuxdata(fts, values, [](void *p) { delete static_cast<RankValues *>(p); });
    *out = rc == SQLITE_OK ? values : nullptr;
    return rc;
}

void searchRank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const double k1 = 1.2;
    const double b = 0.75;
    auto *values = static_cast<RankValues *>(api->xGetAuxdata(fts, 0));
    int rc = SQLITE_OK;
    if (!values)
        rc = rankValues(api, fts, argc > 0 ? sqlite3_value_int64(argv[0]) : -1, &values);
    int instances = 0;
    if (rc == SQLITE_OK) {
        std::fill(values->freq.begin(), values->freq.end(), 0.0);
        rc = api->xInstCount(fts, &instances);
    }
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0;
        int column = 0;
        int offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK)
            values->freq[size_t(phrase)] += 1.0;
    }
    double length = 0.0;
    if (rc == SQLITE_OK) {
        int n = static_cast<RankState *>(api->xUserData(fts))->lengths.lengthOf(api->xRowid(fts), &rc);
        if (rc == SQLITE_OK && n < 0)
            rc = api->xColumnSize(fts, -1, &n);
        length = double(n);
    }
    double score = 0.0;
    for (size_t i = 0; rc == SQLITE_OK && i < values->idf.size(); ++i)
        score += values->idf[i] *
                 ((values->freq[i] * (k1 + 1.0)) / (values->freq[i] + k1 * (1 - b + b * length / values->avgdl)));
    if (rc == SQLITE_OK)
        sqlite3_result_double(ctx, -1.0 * score);
    else
        sqlite3_result_error_code(ctx, rc);
}

} // namespace

void registerSearchFunctions(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(stmt, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    if (!api)
        throw DatabaseError(DatabaseErrorKind::open, QStringLiteral("the full-text engine is missing"));
    auto *state = new RankState(db);
    const int rc = api->xCreateFunction(api, "search_rank", state, searchRank,
                                        [](void *p) { delete static_cast<RankState *>(p); });
    if (rc != SQLITE_OK) {
        delete state;
        throw DatabaseError(DatabaseErrorKind::open, QStringLiteral("cannot add the search rank function"), rc);
    }
}

qint64 SearchDao::newSearchSerial()
{
    static std::atomic<qint64> last{0};
    return ++last;
}

QString buildMatchQuery(QStringView query)
{
    const QList<uint> folded = foldName(query).toUcs4();
    QStringList terms;
    QString piece;
    auto take = [&] {
        if (!piece.isEmpty() && holdsLetterOrNumber(piece)) {
            piece.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            terms << QLatin1Char('"') + piece + QStringLiteral("\"*");
        }
        piece.clear();
    };
    for (const uint u : folded) {
        const auto c = char32_t(u);
        if (isControl(c) || isQuerySpace(c))
            take();
        else
            piece += QString::fromUcs4(&c, 1);
    }
    take();
    return terms.join(QLatin1Char(' '));
}

SearchHit SearchHit::fromRow(const ResultRow &row)
{
    SearchHit hit;
    hit.type = parseSection(reads::optText(row, "type").value_or(QString())).value_or(Section::live);
    hit.itemId = reads::optInt(row, "item_id").value_or(0);
    hit.categoryId = reads::optInt(row, "category_id");
    hit.nameFold = reads::optText(row, "name_fold").value_or(QString());
    return hit;
}

QString SearchHit::toString() const
{
    return QStringLiteral("SearchHit(%1/%2, cat %3, %4)")
        .arg(storedText(type), QString::number(itemId),
             categoryId ? QString::number(*categoryId) : QStringLiteral("null"), nameFold);
}

QString SearchDao::searchSql(const CategoryIdSet &excluded)
{
    return QStringLiteral("SELECT ") + kHitColumns + kFtsJoin + kMatchInPair + rowConditions(excluded) +
           QStringLiteral(" ORDER BY rank, s.id LIMIT ?4");
}

QString SearchDao::countSql(const CategoryIdSet &excluded)
{
    return QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT 1") + kFtsJoin + kMatchInPair + rowConditions(excluded) +
           QStringLiteral(" LIMIT ?4)");
}

QString SearchDao::candidatesSql(const CategoryIdSet &excluded)
{
    // c: the rank of the index alone; f: the first of them, whose rows are
    // checked; kept: the checked count of all of c, only when c holds every
    // hit of the section (a CASE branch runs only when taken).
    const QString conditions = rowConditions(excluded);
    return QStringLiteral("WITH c AS MATERIALIZED (SELECT search_fts.rowid AS id, search_rank(search_fts, ?7) AS rk "
                          "FROM search_fts") +
           kMatchInPair +
           QStringLiteral(" ORDER BY rk, search_fts.rowid LIMIT ?4), f AS (SELECT id, rk FROM c ORDER BY rk, id "
                          "LIMIT ?5), k AS (SELECT f.rk AS rk, ") +
           kHitColumns + QStringLiteral(" FROM f CROSS JOIN search_items s WHERE s.id = f.id") + conditions +
           QStringLiteral(") SELECT k.id, k.playlist_id, k.type, k.item_id, k.category_id, k.name_fold, CASE WHEN "
                          "(SELECT COUNT(*) FROM c) < ?4 THEN (SELECT COUNT(*) FROM c CROSS JOIN search_items s WHERE "
                          "s.id = c.id") +
           conditions + QStringLiteral(") END AS kept FROM k ORDER BY k.rk, k.id LIMIT ?6");
}

SearchPage SearchDao::searchPage(SqlConnection &c, const QString &match, qint64 playlistId,
                                 const CategoryIdSet &excluded, Section section, int limit, qint64 serial)
{
    const QString type = storedText(section);
    const qint64 shown = std::clamp<qint64>(limit, 0, kSearchHitLimit);
    SearchPage page;
    std::optional<qint64> total;
    if (shown > 0) {
        // The index ranks as many hits as a total counts; the rows of the
        // first few are checked, enough to fill the page after a few are
        // left out by category. With fewer hits than that, all are checked
        // and the total is known.
        const qint64 checked = 2 * shown + 50;
        const SqlResult r =
            c.execute(candidatesSql(excluded), {match, playlistId, type, kSearchHitLimit, checked, shown, serial});
        for (const ResultRow &row : r.rows)
            page.hits.push_back(SearchHit::fromRow(row));
        if (!r.rows.empty())
            total = reads::optInt(r.rows.front(), "kept");
    }
    if (!total)
        total = c.scalar(countSql(excluded), {match, playlistId, type, kSearchHitLimit}).toInt();
    if (qint64(page.hits.size()) < std::min(shown, *total)) {
        // The categories left out most of the first hits: rank the kept ones.
        page.hits.clear();
        for (const ResultRow &row : c.execute(searchSql(excluded), {match, playlistId, type, shown}).rows)
            page.hits.push_back(SearchHit::fromRow(row));
    }
    page.total = *total;
    return page;
}

QCoro::Task<SearchPage> SearchDao::searchPage(qint64 playlistId, QString query, ParentalFilter filter, Section section,
                                              int limit)
{
    const QString match = buildMatchQuery(query);
    if (match.isEmpty())
        co_return SearchPage{};
    auto task = db_.run([=, excluded = filter.active ? filter.excluded : CategoryIdSet{}](SqlConnection &c) {
        return searchPage(c, match, playlistId, excluded, section, limit, newSearchSerial());
    });
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<SearchHit>> SearchDao::search(qint64 playlistId, QString query, ParentalFilter filter,
                                                      Section section)
{
    const QString match = buildMatchQuery(query);
    if (match.isEmpty())
        co_return std::vector<SearchHit>{};
    const CategoryIdSet excluded = filter.active ? filter.excluded : CategoryIdSet{};
    auto task = db_.run([sql = searchSql(excluded),
                         args = SqlArgs{match, playlistId, storedText(section), kSearchHitLimit}](SqlConnection &c) {
        std::vector<SearchHit> hits;
        for (const ResultRow &row : c.execute(sql, args).rows)
            hits.push_back(SearchHit::fromRow(row));
        return hits;
    });
    co_return co_await std::move(task);
}

qint64 SearchDao::rebuild(SqlConnection &c, qint64 playlistId, Section section)
{
    const QString type = storedText(section);
    return c.transaction([&](SqlConnection &t) {
        t.executeWrite(QStringLiteral("DELETE FROM search_items WHERE playlist_id = ? AND type = ?"),
                       {playlistId, type});
        t.executeWrite(insertCurrentItems(section), {type, type, playlistId});
        return t
            .scalar(QStringLiteral("SELECT COUNT(*) AS n FROM search_items WHERE playlist_id = ? AND type = ?"),
                    {playlistId, type})
            .toInt();
    });
}

void SearchDao::rebuildFts(SqlConnection &c)
{
    c.executeWrite(QStringLiteral("INSERT INTO search_fts(search_fts) VALUES ('rebuild')"));
}

QCoro::Task<qint64> SearchDao::rebuild(qint64 playlistId, Section section)
{
    auto task = db_.run([=](SqlConnection &c) { return rebuild(c, playlistId, section); });
    co_return co_await std::move(task);
}

QCoro::Task<void> SearchDao::rebuildFts()
{
    auto task = db_.run([](SqlConnection &c) { rebuildFts(c); });
    co_await std::move(task);
}

} // namespace torvel
