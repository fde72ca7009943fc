#include "data/search_dao.h"

#include "data/name_fold.h"
#include "data/read_support.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <span>
#include <unordered_map>
#include <vector>

namespace torvel {

namespace {

QString aliasOf(Section section)
{
    switch (section) {
    case Section::live: return QStringLiteral("c");
    case Section::movie: return QStringLiteral("m");
    case Section::series: break;
    }
    return QStringLiteral("sr");
}

QString insertCurrentItemsOf(Section section)
{
    switch (section) {
    case Section::live:
        return QStringLiteral(
            "INSERT INTO search_items (playlist_id, type, item_id, category_id, name_fold) SELECT c.playlist_id, ?, "
            "c.id, (SELECT MIN(cc.category_id) FROM channel_categories cc WHERE cc.channel_id = c.id AND cc.gen = "
            "c.gen), c.name_norm FROM channels c JOIN playlist_sections ps ON ps.playlist_id = c.playlist_id AND "
            "ps.section = ? WHERE c.playlist_id = ? AND c.gen = ps.cur_gen%1");
    case Section::movie:
        return QStringLiteral(
            "INSERT INTO search_items (playlist_id, type, item_id, category_id, name_fold) SELECT m.playlist_id, ?, "
            "m.id, m.category_id, m.name_norm FROM movies m JOIN playlist_sections ps ON ps.playlist_id = "
            "m.playlist_id AND ps.section = ? WHERE m.playlist_id = ? AND m.gen = ps.cur_gen%1");
    case Section::series: break;
    }
    return QStringLiteral(
        "INSERT INTO search_items (playlist_id, type, item_id, category_id, name_fold) SELECT sr.playlist_id, ?, "
        "sr.id, sr.category_id, sr.name_norm FROM series sr JOIN playlist_sections ps ON ps.playlist_id = "
        "sr.playlist_id AND ps.section = ? WHERE sr.playlist_id = ? AND sr.gen = ps.cur_gen%1");
}

// The current generation's items of a section, with the variables: type,
// section, playlist id, then those of `tail` (added to the conditions, %1 the
// items' table). Rows are added in the items' order, so that ties of rank
// fall the same way however the rows were built.
QString insertCurrentItems(Section section, const QString &tail)
{
    return insertCurrentItemsOf(section).arg(tail.arg(aliasOf(section)));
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

bool isAsciiControl(char32_t c) { return c <= 0x1F || c == 0x7F; }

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
// The lowest (end 0) or highest (end 1) id of a pair's visible run: the run
// recorded while the pair's rows are being replaced, else all of its rows;
// `pl` and `type` are the statement's variables of the pair.
QString runEnd(int end, const QString &pl, const QString &type)
{
    return QStringLiteral("COALESCE((SELECT json_extract(value_json, '$[%1]') FROM settings WHERE key = "
                          "'search.visibleRun.' || %2 || '.' || %3), (SELECT %4(id) FROM search_items WHERE "
                          "playlist_id = %2 AND type = %3))")
        .arg(QString::number(end), pl, type, end == 0 ? QStringLiteral("MIN") : QStringLiteral("MAX"));
}
const QString kMatchInPair = QStringLiteral(" WHERE search_fts MATCH ?1 AND search_fts.rowid BETWEEN ") +
                             runEnd(0, QStringLiteral("?2"), QStringLiteral("?3")) + QStringLiteral(" AND ") +
                             runEnd(1, QStringLiteral("?2"), QStringLiteral("?3"));
// The search_items rows of the ids in ?1, a JSON array, read first (CROSS
// JOIN keeps that order), each by its id.
const QString kCheckedIds = QStringLiteral(" FROM json_each(?1) j CROSS JOIN search_items s WHERE s.id = j.value");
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

// The same conditions for rows read by id: a channel's memberships are
// looked at once, in one pass over its few rows, for what both parental
// control and hidden categories ask of them.
QString checkedRowConditions(const CategoryIdSet &excluded)
{
    const QString hidden = QStringLiteral("(SELECT id FROM categories WHERE hidden = 1)");
    QString sql =
        QStringLiteral(" AND s.playlist_id = ?2 AND s.type = ?3 AND (s.type = 'live' OR s.category_id IS NULL OR (");
    QString channel = QStringLiteral(" AND (s.type != 'live' OR (SELECT (COUNT(*) = 0 OR MAX(m.category_id NOT IN ") +
                      hidden + QStringLiteral("))");
    if (!excluded.empty()) {
        const QString ids = reads::joinIds(excluded);
        sql += QStringLiteral("s.category_id NOT IN (") + ids + QStringLiteral(") AND ");
        channel += QStringLiteral(" AND COALESCE(MAX(m.category_id IN (") + ids + QStringLiteral(")), 0) = 0");
    }
    return sql + QStringLiteral("s.category_id NOT IN ") + hidden + QStringLiteral("))") + channel +
           QStringLiteral(" FROM channel_categories m WHERE m.channel_id = s.item_id))");
}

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

// What the scan function keeps on its connection.
struct ScanState {
    explicit ScanState(sqlite3 *db) : db(db), lengths(db) {}

    // Drops the rows counted for each phrase unless the statement reads the
    // same version of the file as they were counted in.
    int follow()
    {
        unsigned int now = 0;
        const int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &now);
        if (rc != SQLITE_OK)
            return rc;
        if (!known || now != version || phraseRows.size() > kMaxPhrases) {
            phraseRows.clear();
            version = now;
            known = true;
        }
        return lengths.follow();
    }

    static constexpr size_t kMaxPhrases = 4096;
    sqlite3 *db;
    RowLengths lengths;
    bool known = false;
    unsigned int version = 0;
    // The rows of each phrase by its term (the text of the MATCH expression),
    // so that the next keystrokes' searches need not count them again.
    std::unordered_map<QString, sqlite3_int64> phraseRows;
};

// The engine's weight of a phrase that `hits` of the index's `rows` rows hold.
double phraseWeight(sqlite3_int64 rows, sqlite3_int64 hits)
{
    double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
    if (idf <= 0.0)
        idf = 1e-6;
    return idf;
}

// One phrase's part of the engine's rank of a row (bm25, every column
// weighing 1) before the phrase's weight: its instances in the row against
// the row's length. The engine's arithmetic step by step, so that ranks and
// ties agree to the last bit.
double phraseTerm(double freq, double length, double avgdl)
{
    const double k1 = 1.2;
    const double b = 0.75;
    return (freq * (k1 + 1.0)) / (freq + k1 * (1 - b + b * length / avgdl));
}

constexpr char kScanPointer[] = "torvel_index_scan";

// One search's pass over the index: the ranges of row ids asked for, and the
// hits the scan function found in each, ascending by id.
struct IndexScan {
    std::vector<std::pair<sqlite3_int64, sqlite3_int64>> ranges;
    // The expression's terms in order, one for each phrase.
    std::vector<QString> terms;
    std::vector<std::vector<RankedHit>> ranked;
    bool started = false;
    // Every hit is known; the statement need not step on.
    bool complete = false;
    const Fts5ExtensionApi *api = nullptr;
    RowLengths *lengths = nullptr;
    sqlite3_int64 indexRows = 0;
    double avgdl = 0;
    int phrases = 0;
    std::vector<sqlite3_int64> phraseHits;
    // Of several phrases: each hit's length and the instances of each phrase
    // in it (`phrases` values a hit), in the order of `order` (the hits' ranges).
    std::vector<int> hitLengths;
    std::vector<double> freq;
    std::vector<int> order;

    int rangeOf(sqlite3_int64 rowid) const
    {
        for (size_t i = 0; i < ranges.size(); ++i)
            if (rowid >= ranges[i].first && rowid <= ranges[i].second)
                return int(i);
        return -1;
    }
    // The row's length, from the blocks or else from the engine.
    int lengthOf(Fts5Context *fts, sqlite3_int64 rowid, int *rc)
    {
        int n = lengths->lengthOf(rowid, rc);
        if (*rc == SQLITE_OK && n < 0)
            *rc = api->xColumnSize(fts, -1, &n);
        return n;
    }
};

int countPhraseRow(const Fts5ExtensionApi *, Fts5Context *, void *scan)
{
    ++static_cast<IndexScan *>(scan)->phraseHits.back();
    return SQLITE_OK;
}

// A row of the only phrase of the query: counted and, when it lies in a
// range, kept with its term (the rank waits for the phrase's weight).
int collectPhraseRow(const Fts5ExtensionApi *api, Fts5Context *fts, void *p)
{
    auto &scan = *static_cast<IndexScan *>(p);
    ++scan.phraseHits.back();
    const sqlite3_int64 rowid = api->xRowid(fts);
    const int range = scan.rangeOf(rowid);
    if (range < 0)
        return SQLITE_OK;
    int instances = 0;
    int rc = api->xInstCount(fts, &instances);
    const int length = rc == SQLITE_OK ? scan.lengthOf(fts, rowid, &rc) : 0;
    if (rc != SQLITE_OK)
        return rc;
    scan.ranked[size_t(range)].push_back({rowid, phraseTerm(double(instances), double(length), scan.avgdl)});
    return SQLITE_OK;
}

// A row that the statement's query of several phrases stands on: kept with
// its length and each phrase's instances when it lies in a range.
int collectQueryRow(const Fts5ExtensionApi *api, Fts5Context *fts, IndexScan &scan)
{
    const sqlite3_int64 rowid = api->xRowid(fts);
    const int range = scan.rangeOf(rowid);
    if (range < 0)
        return SQLITE_OK;
    int instances = 0;
    int rc = api->xInstCount(fts, &instances);
    const size_t first = scan.freq.size();
    scan.freq.resize(first + size_t(scan.phrases), 0.0);
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0;
        int column = 0;
        int offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK)
            scan.freq[first + size_t(phrase)] += 1.0;
    }
    const int length = rc == SQLITE_OK ? scan.lengthOf(fts, rowid, &rc) : 0;
    if (rc != SQLITE_OK) {
        scan.freq.resize(first);
        return rc;
    }
    scan.ranked[size_t(range)].push_back({rowid, 0.0});
    scan.hitLengths.push_back(length);
    scan.order.push_back(range);
    return SQLITE_OK;
}

// On the statement's first row: the index's size, and the rows of every
// phrase counted, which the engine's rank weighs them by. A query of one
// phrase is collected in the same pass (its hits are the phrase's rows).
int startScan(const Fts5ExtensionApi *api, Fts5Context *fts, IndexScan &scan)
{
    scan.started = true;
    scan.api = api;
    auto *state = static_cast<ScanState *>(api->xUserData(fts));
    scan.lengths = &state->lengths;
    sqlite3_int64 tokens = 0;
    int rc = state->follow();
    if (rc == SQLITE_OK)
        rc = api->xRowCount(fts, &scan.indexRows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK)
        return rc;
    scan.avgdl = double(tokens) / double(scan.indexRows);
    scan.phrases = api->xPhraseCount(fts);
    // Counts are kept by term only while every term is one phrase of the
    // expression (a term without a token is none).
    const bool byTerm = scan.terms.size() == size_t(scan.phrases);
    if (scan.phrases == 1 && api->xPhraseSize(fts, 0) > 0) {
        scan.phraseHits.push_back(0);
        rc = api->xQueryPhrase(fts, 0, &scan, collectPhraseRow);
        scan.complete = true;
        if (rc == SQLITE_OK && byTerm)
            state->phraseRows[scan.terms[0]] = scan.phraseHits[0];
        return rc;
    }
    for (int i = 0; rc == SQLITE_OK && i < scan.phrases; ++i) {
        const auto known = byTerm ? state->phraseRows.find(scan.terms[size_t(i)]) : state->phraseRows.end();
        if (known != state->phraseRows.end()) {
            scan.phraseHits.push_back(known->second);
            continue;
        }
        scan.phraseHits.push_back(0);
        rc = api->xQueryPhrase(fts, i, &scan, countPhraseRow);
        if (rc == SQLITE_OK && byTerm)
            state->phraseRows[scan.terms[size_t(i)]] = scan.phraseHits.back();
    }
    return rc;
}

// search_scan(search_fts, scan): fills the scan (a pointer bound with the
// type kScanPointer) from the rows the statement steps on.
void searchScan(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *scan = argc == 1 ? static_cast<IndexScan *>(sqlite3_value_pointer(argv[0], kScanPointer)) : nullptr;
    if (!scan) {
        sqlite3_result_error(ctx, "search_scan: no scan to fill", -1);
        return;
    }
    int rc = scan->started ? SQLITE_OK : startScan(api, fts, *scan);
    if (rc == SQLITE_OK && !scan->complete)
        rc = collectQueryRow(api, fts, *scan);
    if (rc == SQLITE_OK)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_error_code(ctx, rc);
}

// Throws the connection's error for the scan statement, which it ends.
[[noreturn]] void failScan(sqlite3 *db, sqlite3_stmt *stmt, int rc, const char *sql)
{
    const int code = sqlite3_extended_errcode(db);
    QString message = QString::fromUtf8(sqlite3_errmsg(db));
    if (message.isEmpty())
        message = QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_finalize(stmt);
    throw DatabaseError(DatabaseErrorKind::sql,
                        message + QStringLiteral(" (in: ") + QString::fromUtf8(sql) + QLatin1Char(')'),
                        code ? code : rc);
}

// The quoted terms of a MATCH expression of buildMatchQuery(), each with its
// quotes and star; none when the text has another form.
std::vector<QString> matchTerms(const QString &match)
{
    std::vector<QString> terms;
    qsizetype i = 0;
    while (i < match.size()) {
        if (match[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        if (match[i] != QLatin1Char('"'))
            return {};
        qsizetype j = i + 1;
        for (;;) {
            if (j >= match.size())
                return {};
            if (match[j] == QLatin1Char('"')) {
                if (j + 1 < match.size() && match[j + 1] == QLatin1Char('"')) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        if (j + 1 >= match.size() || match[j + 1] != QLatin1Char('*'))
            return {};
        terms.push_back(match.mid(i, j + 2 - i));
        i = j + 2;
    }
    return terms;
}

// Runs the scan over the rows of the expression between its lowest and
// highest range.
void runScan(SqlConnection &c, const QString &match, IndexScan &scan)
{
    sqlite3_int64 low = 0;
    sqlite3_int64 high = -1;
    for (const auto &[first, last] : scan.ranges)
        if (first <= last) {
            low = high < low ? first : std::min(low, first);
            high = std::max(high, last);
        }
    if (high < low)
        return;
    static const char sql[] = "SELECT search_scan(search_fts, ?2) FROM search_fts WHERE search_fts MATCH ?1 AND "
                              "search_fts.rowid BETWEEN ?3 AND ?4";
    sqlite3 *db = c.handle();
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        failScan(db, stmt, rc, sql);
    const QByteArray text = match.toUtf8();
    sqlite3_bind_text(stmt, 1, text.constData(), int(text.size()), SQLITE_STATIC);
    sqlite3_bind_pointer(stmt, 2, &scan, kScanPointer, nullptr);
    sqlite3_bind_int64(stmt, 3, low);
    sqlite3_bind_int64(stmt, 4, high);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW && !scan.complete) {}
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        failScan(db, stmt, rc, sql);
    sqlite3_finalize(stmt);
}

bool rankedBefore(const RankedHit &a, const RankedHit &b)
{
    return a.rank < b.rank || (a.rank == b.rank && a.id < b.id);
}

// The ids as a JSON array, the form the check statements read them in.
QString jsonIds(std::span<const RankedHit> hits)
{
    QString list = QStringLiteral("[");
    for (const RankedHit &hit : hits) {
        if (list.size() > 1)
            list += QLatin1Char(',');
        list += QString::number(hit.id);
    }
    return list + QLatin1Char(']');
}

// A section's page from its ranked index hits (ascending by id): the total
// counts the kept hits in index order until the cap; the page checks the best
// hits in rank order, as many as it takes to fill it.
SearchPage pageOf(SqlConnection &c, const QString &countSql, const QString &checkSql, std::vector<RankedHit> ranked,
                  qint64 playlistId, Section section, int limit)
{
    const size_t n = ranked.size();
    const qint64 shown = std::clamp<qint64>(limit, 0, kSearchHitLimit);
    const QString type = storedText(section);
    SearchPage page;
    qint64 kept = 0;
    size_t next = 0;
    while (kept < kSearchHitLimit && next < n) {
        size_t wanted = size_t(kSearchHitLimit - kept);
        wanted += wanted / 8 + 16; // a few more, as some are left out
        const size_t count = std::min(n - next, wanted);
        kept += c.scalar(countSql, {jsonIds({ranked.data() + next, count}), playlistId, type}).toInt();
        next += count;
    }
    page.total = std::min(kept, kSearchHitLimit);
    // With every hit counted the page may hold fewer than the limit; else
    // the cap's worth of hits are kept, more than any page holds.
    const qint64 target = next == n ? std::min(shown, kept) : shown;
    if (target == 0)
        return page;
    std::vector<RankedHit> &order = ranked; // index order is no longer needed
    std::unordered_map<qint64, SearchHit> hits;
    size_t ordered = 0;
    size_t wanted = std::min(n, size_t(shown + shown / 4 + 8)); // a few more, as some are left out
    for (;;) {
        if (wanted < n)
            std::nth_element(order.begin() + qint64(ordered), order.begin() + qint64(wanted), order.end(),
                             rankedBefore);
        std::sort(order.begin() + qint64(ordered), order.begin() + qint64(wanted), rankedBefore);
        const SqlResult r =
            c.execute(checkSql, {jsonIds({order.data() + ordered, wanted - ordered}), playlistId, type});
        for (const ResultRow &row : r.rows) {
            SearchHit hit = SearchHit::fromRow(row);
            hits.emplace(reads::optInt(row, "id").value_or(0), std::move(hit));
        }
        ordered = wanted;
        page.hits.clear();
        for (size_t i = 0; i < ordered && qint64(page.hits.size()) < target; ++i)
            if (const auto it = hits.find(order[i].id); it != hits.end())
                page.hits.push_back(it->second);
        if (qint64(page.hits.size()) == target || ordered == n)
            return page;
        wanted = std::min(n, 2 * wanted);
    }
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
    auto *state = new ScanState(db);
    const int rc = api->xCreateFunction(api, "search_scan", state, searchScan,
                                        [](void *p) { delete static_cast<ScanState *>(p); });
    if (rc != SQLITE_OK) {
        delete state;
        throw DatabaseError(DatabaseErrorKind::open, QStringLiteral("cannot add the search scan function"), rc);
    }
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
        if (isAsciiControl(c) || isQuerySpace(c))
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

QString SearchDao::checkSql(const CategoryIdSet &excluded)
{
    return QStringLiteral("SELECT ") + kHitColumns + kCheckedIds + checkedRowConditions(excluded);
}

QString SearchDao::countSql(const CategoryIdSet &excluded)
{
    return QStringLiteral("SELECT COUNT(*) AS n") + kCheckedIds + checkedRowConditions(excluded);
}

std::vector<std::vector<RankedHit>> SearchDao::rankIndexHits(SqlConnection &c, const QString &match,
                                                             const std::vector<std::pair<qint64, qint64>> &ranges)
{
    IndexScan scan;
    scan.terms = matchTerms(match);
    for (const auto &[first, last] : ranges)
        scan.ranges.emplace_back(first, last);
    scan.ranked.resize(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].first <= ranges[i].second) // room for a hit on every row: the memory is only used as filled
            scan.ranked[i].reserve(size_t(std::min<qint64>(ranges[i].second - ranges[i].first + 1, 1 << 20)));
    runScan(c, match, scan);
    if (!scan.started)
        return std::move(scan.ranked);
    std::vector<double> weights;
    for (const sqlite3_int64 hits : scan.phraseHits)
        weights.push_back(phraseWeight(scan.indexRows, hits));
    if (scan.order.empty()) {
        // One phrase: each hit holds its term.
        for (std::vector<RankedHit> &hits : scan.ranked)
            for (RankedHit &hit : hits) {
                double score = 0.0;
                score += weights[0] * hit.rank;
                hit.rank = -1.0 * score;
            }
        return std::move(scan.ranked);
    }
    std::vector<size_t> next(ranges.size(), 0);
    const auto phrases = size_t(scan.phrases);
    for (size_t i = 0; i < scan.order.size(); ++i) {
        RankedHit &hit = scan.ranked[size_t(scan.order[i])][next[size_t(scan.order[i])]++];
        double score = 0.0;
        for (size_t p = 0; p < phrases; ++p)
            score += weights[p] * phraseTerm(scan.freq[i * phrases + p], double(scan.hitLengths[i]), scan.avgdl);
        hit.rank = -1.0 * score;
    }
    return std::move(scan.ranked);
}

std::vector<SearchPage> SearchDao::searchPages(SqlConnection &c, const QString &match, qint64 playlistId,
                                               const CategoryIdSet &excluded, const std::vector<Section> &sections,
                                               int limit)
{
    // A pair's visible rows are one run of ids: its index entries lie between
    // the run's lowest and highest id (each found on its own, so that the
    // index gives it at once).
    std::vector<std::pair<qint64, qint64>> ranges;
    for (const Section section : sections) {
        const SqlResult r =
            c.execute(QStringLiteral("SELECT ") + runEnd(0, QStringLiteral("?1"), QStringLiteral("?2")) +
                          QStringLiteral(" AS low, ") + runEnd(1, QStringLiteral("?1"), QStringLiteral("?2")) +
                          QStringLiteral(" AS high"),
                      {playlistId, storedText(section)});
        const ResultRow *row = r.rows.empty() ? nullptr : &r.rows.front();
        const std::optional<qint64> low = row ? reads::optInt(*row, "low") : std::nullopt;
        const std::optional<qint64> high = row ? reads::optInt(*row, "high") : std::nullopt;
        ranges.emplace_back(low && high ? std::pair(*low, *high) : std::pair(qint64(1), qint64(0)));
    }
    std::vector<std::vector<RankedHit>> ranked = rankIndexHits(c, match, ranges);
    const QString count = countSql(excluded);
    const QString check = checkSql(excluded);
    std::vector<SearchPage> pages;
    for (size_t i = 0; i < sections.size(); ++i)
        pages.push_back(pageOf(c, count, check, std::move(ranked[i]), playlistId, sections[i], limit));
    return pages;
}

QCoro::Task<SearchPage> SearchDao::searchPage(qint64 playlistId, QString query, ParentalFilter filter, Section section,
                                              int limit)
{
    const QString match = buildMatchQuery(query);
    if (match.isEmpty())
        co_return SearchPage{};
    auto task = db_.run([=, excluded = filter.active ? filter.excluded : CategoryIdSet{}](SqlConnection &c) {
        return std::move(searchPages(c, match, playlistId, excluded, {section}, limit).front());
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
        t.executeWrite(QStringLiteral("DELETE FROM settings WHERE key = ?"), {runKey(playlistId, section)});
        t.executeWrite(insertCurrentItems(section, QStringLiteral(" ORDER BY %1.id")), {type, type, playlistId});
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

bool SearchDao::indexMatchesRows(SqlConnection &c)
{
    // The index's table of row sizes holds one row per indexed id; the same
    // count and sum of ids as search_items means the same set of rows.
    return c.scalar(QStringLiteral(
                        "SELECT (SELECT COUNT(*) FROM search_fts_docsize) = (SELECT COUNT(*) FROM search_items) AND "
                        "(SELECT TOTAL(id) FROM search_fts_docsize) = (SELECT TOTAL(id) FROM search_items)"))
               .toInt() == 1;
}

QString SearchDao::runKey(qint64 playlistId, Section section) { return runKeyPrefix(playlistId) + storedText(section); }

QString SearchDao::runKeyPrefix(qint64 playlistId)
{
    return QStringLiteral("search.visibleRun.") + QString::number(playlistId) + QLatin1Char('.');
}

std::optional<SearchDao::SectionUpdate> SearchDao::beginUpdate(SqlConnection &c, qint64 playlistId, Section section)
{
    const QString type = storedText(section);
    return c.transaction([&](SqlConnection &t) -> std::optional<SectionUpdate> {
        if (!indexMatchesRows(t)) {
            // Removing entries the index may not hold would damage it: the
            // pair's rows are rebuilt and the whole index with them.
            rebuild(t, playlistId, section);
            rebuildFts(t);
            return std::nullopt;
        }
        SectionUpdate u;
        const SqlResult run = t.execute(
            QStringLiteral("SELECT json_extract(value_json, '$[0]') AS low, json_extract(value_json, '$[1]') AS high "
                           "FROM settings WHERE key = ?"),
            {runKey(playlistId, section)});
        if (!run.rows.empty()) {
            u.low = reads::optInt(run.rows.front(), "low").value_or(1);
            u.high = reads::optInt(run.rows.front(), "high").value_or(0);
            return u;
        }
        const SqlResult r = t.execute(QStringLiteral("SELECT MIN(id) AS low, MAX(id) AS high FROM search_items WHERE "
                                                     "playlist_id = ? AND type = ?"),
                                      {playlistId, type});
        const std::optional<qint64> low = r.rows.empty() ? std::nullopt : reads::optInt(r.rows.front(), "low");
        const std::optional<qint64> high = r.rows.empty() ? std::nullopt : reads::optInt(r.rows.front(), "high");
        if (low && high) {
            u.low = *low;
            u.high = *high;
        }
        setVisibleRun(t, playlistId, section, u.low, u.high);
        return u;
    });
}

qint64 SearchDao::removeOutsideRun(SqlConnection &c, qint64 playlistId, Section section, qint64 low, qint64 high,
                                   qint64 limit)
{
    return c.transaction([&](SqlConnection &t) {
        const SqlArgs args{playlistId, storedText(section), low, high, limit};
        const QString rows = QStringLiteral("SELECT id FROM search_items WHERE playlist_id = ?1 AND type = ?2 AND "
                                            "(id < ?3 OR id > ?4) ORDER BY id LIMIT ?5");
        // The entries leave the index with the very text they were indexed
        // with, before their rows go.
        t.executeWrite(QStringLiteral("INSERT INTO search_fts(search_fts, rowid, name_fold) SELECT 'delete', id, "
                                      "name_fold FROM search_items WHERE id IN (") +
                           rows + QLatin1Char(')'),
                       args);
        return t.executeWrite(QStringLiteral("DELETE FROM search_items WHERE id IN (") + rows + QLatin1Char(')'), args);
    });
}

qint64 SearchDao::insertPart(SqlConnection &c, qint64 playlistId, Section section, SectionUpdate &u, qint64 limit)
{
    const QString type = storedText(section);
    return c.transaction([&](SqlConnection &t) {
        const qint64 before = t.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM search_items")).toInt();
        const qint64 n =
            t.executeWrite(insertCurrentItems(section, QStringLiteral(" AND %1.id > ? ORDER BY %1.id LIMIT ?")),
                           {type, type, playlistId, u.cursor, limit});
        if (n == 0)
            return n;
        t.executeWrite(QStringLiteral("INSERT INTO search_fts(rowid, name_fold) SELECT id, name_fold FROM "
                                      "search_items WHERE id > ? AND playlist_id = ? AND type = ?"),
                       {before, playlistId, type});
        const SqlResult r = t.execute(QStringLiteral("SELECT MIN(id) AS low, MAX(id) AS high, MAX(item_id) AS item "
                                                     "FROM search_items WHERE id > ? AND playlist_id = ? AND type = ?"),
                                      {before, playlistId, type});
        const ResultRow &row = r.rows.front();
        if (!u.newLow)
            u.newLow = reads::optInt(row, "low");
        u.newHigh = reads::optInt(row, "high");
        u.cursor = reads::optInt(row, "item").value_or(u.cursor);
        u.inserted += n;
        return n;
    });
}

void SearchDao::setVisibleRun(SqlConnection &c, qint64 playlistId, Section section, qint64 low, qint64 high)
{
    c.executeWrite(QStringLiteral("INSERT INTO settings (key, value_json) VALUES (?, ?) ON CONFLICT (key) DO UPDATE "
                                  "SET value_json = excluded.value_json"),
                   {runKey(playlistId, section), QLatin1Char('[') + QString::number(low) + QLatin1Char(',') +
                                                     QString::number(high) + QLatin1Char(']')});
}

qint64 SearchDao::updateSection(SqlConnection &c, qint64 playlistId, Section section, qint64 partRows)
{
    std::optional<SectionUpdate> u = beginUpdate(c, playlistId, section);
    if (!u)
        return pairRows(c, playlistId, section);
    while (removeOutsideRun(c, playlistId, section, u->low, u->high, partRows) > 0) {}
    while (insertPart(c, playlistId, section, *u, partRows) > 0) {}
    switchRun(c, playlistId, section, *u);
    while (removeOutsideRun(c, playlistId, section, u->low, u->high, partRows) > 0) {}
    endUpdate(c, playlistId, section);
    return u->inserted;
}

void SearchDao::switchRun(SqlConnection &c, qint64 playlistId, Section section, SectionUpdate &u)
{
    u.low = u.newLow.value_or(1);
    u.high = u.newLow ? u.newHigh.value_or(0) : 0;
    setVisibleRun(c, playlistId, section, u.low, u.high);
}

void SearchDao::endUpdate(SqlConnection &c, qint64 playlistId, Section section)
{
    c.executeWrite(QStringLiteral("DELETE FROM settings WHERE key = ?"), {runKey(playlistId, section)});
}

qint64 SearchDao::pairRows(SqlConnection &c, qint64 playlistId, Section section)
{
    return c
        .scalar(QStringLiteral("SELECT COUNT(*) AS n FROM search_items WHERE playlist_id = ? AND type = ?"),
                {playlistId, storedText(section)})
        .toInt();
}

QCoro::Task<qint64> SearchDao::updateSection(qint64 playlistId, Section section)
{
    // Each step is a job of its own, so that a waiting write goes between
    // them; searches see the old run until the switch, the new one after.
    const qint64 part = partRows_;
    std::optional<SectionUpdate> u =
        co_await db_.run([=](SqlConnection &c) { return beginUpdate(c, playlistId, section); }, kYieldingJob);
    if (!u)
        co_return co_await db_.run([=](SqlConnection &c) { return pairRows(c, playlistId, section); }, kYieldingJob);
    const auto removeOutside = [&]() -> QCoro::Task<void> {
        for (;;) {
            const qint64 low = u->low;
            const qint64 high = u->high;
            const qint64 removed = co_await db_.run(
                [=](SqlConnection &c) { return removeOutsideRun(c, playlistId, section, low, high, part); },
                kYieldingJob);
            if (removed == 0)
                co_return;
        }
    };
    co_await removeOutside();
    for (;;) {
        SectionUpdate step = *u;
        auto [n, next] = co_await db_.run(
            [=](SqlConnection &c) mutable {
                const qint64 n = insertPart(c, playlistId, section, step, part);
                return std::pair(n, step);
            },
            kYieldingJob);
        *u = next;
        if (n == 0)
            break;
    }
    {
        SectionUpdate step = *u;
        *u = co_await db_.run(
            [=](SqlConnection &c) mutable {
                switchRun(c, playlistId, section, step);
                return step;
            },
            kYieldingJob);
    }
    co_await removeOutside();
    co_await db_.run([=](SqlConnection &c) { endUpdate(c, playlistId, section); }, kYieldingJob);
    co_return u->inserted;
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
