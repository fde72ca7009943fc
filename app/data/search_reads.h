#pragma once
// A search of one playlist's catalog for the search screen: the full-text
// hits of each section (SearchDao::search), turned into displayable items of
// the section's current generation. One-shot reads, run again by the screen
// when its inputs change; best run on the reader connection.
//
//   const SearchResults r = co_await searchCatalog(reader, 30, filter, id, text,
//                                                  {Section::live, Section::movie, Section::series});

#include "data/search_dao.h"

#include <QCoroTask>

#include <optional>
#include <vector>

namespace torvel {

struct SearchResultItem {
    Section section = Section::live;
    qint64 id = 0;
    // The item key text; "" when the row has none.
    QString key;
    QString name;
    // Logo, poster or cover, trimmed; none when empty.
    std::optional<QString> image;
    // Channels only.
    std::optional<qint64> number;
    // Movies and series only; the rating only when finite.
    std::optional<qint64> year;
    std::optional<double> rating;

    bool operator==(const SearchResultItem &) const = default;
    // "SearchResultItem(live/12 BBC One)".
    QString toString() const;
};

struct SearchSectionResults {
    Section section = Section::live;
    // Hits of the full-text query, at most kSearchHitLimit; counts hits
    // whose items are gone as well.
    qint64 total = 0;
    // In hit order, at most the display limit.
    std::vector<SearchResultItem> items;

    bool operator==(const SearchSectionResults &) const = default;
};

// One entry per searched section, always in the order live, movie, series.
using SearchResults = std::vector<SearchSectionResults>;

// Display limits of the screen: every section in strips, one section in a grid.
inline constexpr int kSearchStripLimit = 30;
inline constexpr int kSearchGridLimit = 200;

// The items of the hits, in hit order, read from the section's current
// generation; a hit whose item left that generation is dropped.
QCoro::Task<std::vector<SearchResultItem>> resolveSearchHits(CatalogDatabase &db, std::vector<SearchHit> hits,
                                                             qint64 playlistId, Section section);

// The same on the worker side.
std::vector<SearchResultItem> resolveSearchHits(SqlConnection &c, const std::vector<SearchHit> &hits, qint64 playlistId,
                                                Section section);

// Searches the requested sections one after another (SearchDao::searchPage);
// each keeps at most `limit` items (none when negative) and reports its full
// total. A database failure fails the whole search.
QCoro::Task<SearchResults> searchCatalog(CatalogDatabase &db, int limit, ParentalFilter filter, qint64 playlistId,
                                         QString query, std::vector<Section> sections);

} // namespace torvel
