/*
 * Turns full-text hits into the catalog items a search screen shows. searchCatalog builds the
 * MATCH expression once, then in a single database job ranks the requested sections and resolves
 * each page of hits. Resolving reads the rows by id from the section's own table and puts them
 * back in hit order. A hit whose row is not in the section's current generation is dropped, so a
 * page can hold fewer items than its total suggests.
 */
#include "data/search_reads.h"

#include "data/read_support.h"

#include <algorithm>
#include <unordered_map>

namespace torvel {

namespace {

// Each variant yields the same seven column aliases, with NULL where a table has no such value, so
// itemOf() can read a row of any section. The table must stay aliased as t, because the caller
// appends a join and conditions on it.
QString resolveHead(Section section)
{
    switch (section) {
    case Section::live:
        return QStringLiteral("SELECT t.id AS id, t.key AS key, t.name AS name, t.logo AS image, t.number AS number, "
                              "NULL AS year, NULL AS rating FROM channels t ");
    case Section::movie:
        return QStringLiteral("SELECT t.id AS id, t.key AS key, t.name AS name, t.poster AS image, NULL AS number, "
                              "t.year AS year, t.rating AS rating FROM movies t ");
    case Section::series: break;
    }
    return QStringLiteral("SELECT t.id AS id, t.key AS key, t.name AS name, t.cover AS image, NULL AS number, "
                          "t.year AS year, t.rating AS rating FROM series t ");
}

std::optional<SearchResultItem> itemOf(const ResultRow &row, Section section)
{
    const std::optional<qint64> id = reads::optInt(row, "id");
    if (!id)
        return std::nullopt;
    SearchResultItem item;
    item.section = section;
    item.id = *id;
    item.key = reads::optText(row, "key").value_or(QString());
    item.name = reads::optText(row, "name").value_or(QString());
    // An image of white space only counts as no image and leaves the field unset.
    const QString image = reads::optText(row, "image").value_or(QString()).trimmed();
    if (!image.isEmpty())
        item.image = image;
    item.number = reads::optInt(row, "number");
    item.year = reads::optInt(row, "year");
    item.rating = reads::optFiniteReal(row, "rating");
    return item;
}

} // namespace

QString SearchResultItem::toString() const
{
    return QStringLiteral("SearchResultItem(%1/%2 %3)").arg(storedText(section), QString::number(id), name);
}

std::vector<SearchResultItem> resolveSearchHits(SqlConnection &c, const std::vector<SearchHit> &hits, qint64 playlistId,
                                                Section section)
{
    if (hits.empty())
        return {};
    // The set removes repeated ids: hits 7, 3, 7 query only 3 and 7, yet the last loop still
    // returns three items, 7, 3, 7.
    std::set<qint64> ids;
    for (const SearchHit &hit : hits)
        ids.insert(hit.itemId);
    const QString sql = resolveHead(section) +
                        QStringLiteral(" JOIN playlist_sections ps ON ps.playlist_id = t.playlist_id AND ps.section "
                                       "= ? WHERE t.playlist_id = ? AND t.gen = ps.cur_gen AND t.id IN (") +
                        reads::joinIds(ids) + QLatin1Char(')');
    // The values bind in the order of the placeholders: section text in the join first, then the
    // playlist id.
    const SqlResult result = c.execute(sql, {storedText(section), playlistId});
    std::unordered_map<qint64, SearchResultItem> byId;
    for (const ResultRow &row : result.rows)
        if (std::optional<SearchResultItem> item = itemOf(row, section))
            byId.emplace(item->id, std::move(*item));
    std::vector<SearchResultItem> items;
    items.reserve(hits.size());
    // The query has no ORDER BY, so walking the hits is what restores the ranking. Items are
    // copied, not moved, since a repeated id reads its entry again.
    for (const SearchHit &hit : hits)
        if (const auto it = byId.find(hit.itemId); it != byId.end())
            items.push_back(it->second);
    return items;
}

QCoro::Task<std::vector<SearchResultItem>> resolveSearchHits(CatalogDatabase &db, std::vector<SearchHit> hits,
                                                             qint64 playlistId, Section section)
{
    if (hits.empty())
        co_return std::vector<SearchResultItem>{};
    auto task = db.run([hits = std::move(hits), playlistId, section](SqlConnection &c) {
        return resolveSearchHits(c, hits, playlistId, section);
    });
    co_return co_await std::move(task);
}

QCoro::Task<SearchResults> searchCatalog(CatalogDatabase &db, int limit, ParentalFilter filter, qint64 playlistId,
                                         QString query, std::vector<Section> sections)
{
    std::vector<Section> searched;
    // Results follow this fixed order whatever the caller passes, and repeats collapse: series,
    // live, live becomes live, series.
    for (const Section section : {Section::live, Section::movie, Section::series})
        if (std::find(sections.begin(), sections.end(), section) != sections.end())
            searched.push_back(section);
    const QString match = buildMatchQuery(query);
    // Without terms no job is run, but each searched section still gets an entry with total 0.
    if (match.isEmpty()) {
        SearchResults empty;
        for (const Section section : searched)
            empty.push_back({section, 0, {}});
        co_return empty;
    }
    // One job for the whole search: the sections ranked in one pass over the
    // index, then each one's page resolved.
    auto task = db.run([=, excluded = filter.active ? filter.excluded : CategoryIdSet{}](SqlConnection &c) {
        const std::vector<SearchPage> pages = SearchDao::searchPages(c, match, playlistId, excluded, searched, limit);
        SearchResults results;
        // pages[i] belongs to searched[i], as searchPages() keeps the order given.
        for (size_t i = 0; i < searched.size(); ++i)
            results.push_back(
                {searched[i], pages[i].total, resolveSearchHits(c, pages[i].hits, playlistId, searched[i])});
        return results;
    });
    co_return co_await std::move(task);
}

} // namespace torvel
