#pragma once
// The search page's rules: what the content area shows for a status, which
// results are on screen, the grid's section, the type chips, and the sizes
// of strips and grids (the kit's tile rules with the search tiles' bases:
// posters 176, channel tiles 300).

#include "data/search_reads.h"
#include "frame/device_profile.h"
#include "ui/search/search_state.h"

#include <optional>
#include <vector>

namespace torvel {

enum class SearchContent { idle, placeholder, results, noResults, failed };

// Whether some section of the results has items.
bool searchHasItems(const SearchResults &results);
// The results of `section`; none when they are missing.
const SearchSectionResults *searchSectionOf(const SearchResults &results, Section section);

// The results on screen: those of `loaded`, or the previous ones that
// `searching` carries when some section has items; none otherwise.
const SearchResults *shownSearchResults(const SearchStatus &status);
// What the content area shows.
SearchContent searchContentFor(const SearchStatus &status);
// The progress line: while searching with previous results.
bool searchProgressShown(const SearchStatus &status);
// Whether the counts are known: loaded, or searching with previous results.
bool searchCountsKnown(const SearchStatus &status);

// The section shown as a grid: the route's, else the chosen type when the
// shown results have items of it; none: strips.
std::optional<Section> searchGridSection(std::optional<Section> routeSection, std::optional<Section> chosen,
                                         const SearchResults *shown);
// The chosen type after new results: All when its section has no items.
std::optional<Section> searchChosenAfter(std::optional<Section> chosen, const SearchResults &results);

// One chip of the type row.
struct SearchChip {
    enum Kind { allTypes, oneSection, everywhere };
    Kind kind = allTypes;
    Section section = Section::live;
    std::optional<qint64> count;
    bool selected = false;
    bool enabled = false;
    bool operator==(const SearchChip &) const = default;
};
// The type row: with a route section its chip (its count once known) and
// "Search everywhere"; without one, once results with items are known, All
// (the sum of the totals) and a chip per section, enabled with hits;
// otherwise nothing.
std::vector<SearchChip> searchChipsFor(const SearchStatus &status, std::optional<Section> routeSection,
                                       std::optional<Section> chosen);

// The strips' "See all": more hits than the strip shows.
bool searchStripHasMore(const SearchSectionResults &section);

// Visible tiles of a strip across `width`: posters 5 on a television, 3.2 on
// a phone, else ⌊(W − 32) / 192⌋ + 0.2 but at least 3.2; channel tiles 3,
// 1.6 and ⌊(W − 32) / 316⌋ + 0.2 but at least 1.6.
qreal searchVisibleTiles(FormFactor formFactor, qreal width, Section section);
// Columns of the grid: on a television 3 for channels and 5 for posters;
// elsewhere at most 4 of 280 (channels) or 8 of 96 (posters), at least 2.
int searchGridColumns(FormFactor formFactor, qreal width, Section section);

// A tile's height from the line heights of the title and caption styles:
// channel tiles a title and a caption line and 32, at least 72; posters the
// 2:3 artwork of `tileWidth`, two title lines, 22, a caption line and 4.
qreal searchTileHeight(Section section, qreal tileWidth, qreal titleLine, qreal captionLine);

} // namespace torvel
