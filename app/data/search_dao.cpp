#include "data/search_dao.h"

#include "data/name_fold.h"
#include "data/read_support.h"

#include <QStringList>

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

const QString kSearchHead = QStringLiteral(
    "SELECT s.id, s.playlist_id, s.type, s.item_id, s.category_id, s.name_fold FROM search_fts JOIN search_items s "
    "ON s.id = search_fts.rowid WHERE search_fts MATCH ? AND s.playlist_id = ? AND s.type = ?");
const QString kHiddenCategories = QStringLiteral(
    " AND (s.type = 'live' OR s.category_id IS NULL OR s.category_id NOT IN (SELECT id FROM categories WHERE "
    "hidden = 1)) AND (s.type != 'live' OR NOT EXISTS (SELECT 1 FROM channel_categories hc WHERE hc.channel_id = "
    "s.item_id) OR EXISTS (SELECT 1 FROM channel_categories vc WHERE vc.channel_id = s.item_id AND vc.category_id "
    "NOT IN (SELECT id FROM categories WHERE hidden = 1)))");
const QString kSearchTail = QStringLiteral(" ORDER BY rank, s.id LIMIT ?");

} // namespace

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
    QString sql = kSearchHead;
    if (!excluded.empty()) {
        const QString ids = reads::joinIds(excluded);
        sql += QStringLiteral(" AND (s.type = 'live' OR s.category_id IS NULL OR s.category_id NOT IN (") + ids +
               QStringLiteral(")) AND (s.type != 'live' OR s.item_id NOT IN (SELECT channel_id FROM "
                              "channel_categories WHERE category_id IN (") +
               ids + QStringLiteral(")))");
    }
    return sql + kHiddenCategories + kSearchTail;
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
