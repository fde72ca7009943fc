/*
 * Pure functions that turn a search status, the route's section and the chosen type into what the
 * page shows. shownSearchResults decides which results are on screen, and the content and grid
 * rules build on it. The chip rules go by searchCountsKnown instead, which also accepts previous
 * results without items. No state is kept here; the page passes its current values with each call.
 */
#include "ui/search/search_rules.h"

#include "ui/kit/tile_rules.h"

#include <algorithm>
#include <array>

namespace torvel {

namespace {

constexpr std::array<Section, 3> kSearchSectionOrder = {Section::live, Section::movie, Section::series};

} // namespace

bool searchHasItems(const SearchResults &results)
{
    return std::any_of(results.begin(), results.end(), [](const SearchSectionResults &s) { return !s.items.empty(); });
}

const SearchSectionResults *searchSectionOf(const SearchResults &results, Section section)
{
    for (const SearchSectionResults &s : results) {
        if (s.section == section)
            return &s;
    }
    return nullptr;
}

// Previous results without items are not shown while a new search runs, so after a search that
// found nothing the next one gives the placeholder, not the old no-results message. The pointer
// leads into `status` and is valid no longer than it.
const SearchResults *shownSearchResults(const SearchStatus &status)
{
    if (!status.results)
        return nullptr;
    if (status.kind == SearchStatus::loaded)
        return &*status.results;
    if (status.kind == SearchStatus::searching && searchHasItems(*status.results))
        return &*status.results;
    return nullptr;
}

SearchContent searchContentFor(const SearchStatus &status)
{
    switch (status.kind) {
    case SearchStatus::idle: return SearchContent::idle;
    case SearchStatus::failed: return SearchContent::failed;
    case SearchStatus::searching:
        return shownSearchResults(status) ? SearchContent::results : SearchContent::placeholder;
    case SearchStatus::loaded:
        // A loaded status must carry results: they are read here without a check.
        return searchHasItems(*status.results) ? SearchContent::results : SearchContent::noResults;
    }
    return SearchContent::idle;
}

bool searchProgressShown(const SearchStatus &status)
{
    return status.kind == SearchStatus::searching && status.results.has_value();
}

bool searchCountsKnown(const SearchStatus &status)
{
    return status.kind == SearchStatus::loaded || (status.kind == SearchStatus::searching && status.results);
}

std::optional<Section> searchGridSection(std::optional<Section> routeSection, std::optional<Section> chosen,
                                         const SearchResults *shown)
{
    // The route's section wins even before there are results; a chosen type needs items among the
    // shown ones, otherwise the page falls back to strips.
    if (routeSection)
        return routeSection;
    if (!chosen || !shown)
        return std::nullopt;
    const SearchSectionResults *s = searchSectionOf(*shown, *chosen);
    return s && !s->items.empty() ? chosen : std::nullopt;
}

std::optional<Section> searchChosenAfter(std::optional<Section> chosen, const SearchResults &results)
{
    if (!chosen)
        return std::nullopt;
    const SearchSectionResults *s = searchSectionOf(results, *chosen);
    return s && !s->items.empty() ? chosen : std::nullopt;
}

std::vector<SearchChip> searchChipsFor(const SearchStatus &status, std::optional<Section> routeSection,
                                       std::optional<Section> chosen)
{
    const bool known = searchCountsKnown(status);
    const SearchResults empty;
    // Both arms are const lvalues, so this binds to the status or to `empty` without a copy;
    // `empty` is a named local so that it outlives the reference.
    const SearchResults &results = known ? *status.results : empty;
    auto totalOf = [&](Section section) -> qint64 {
        const SearchSectionResults *s = searchSectionOf(results, section);
        return s ? s->total : 0;
    };
    std::vector<SearchChip> chips;
    if (routeSection) {
        // Selected yet disabled: the chip only tells which section the route fixed. Its count
        // stays unset, not 0, until the counts are known.
        chips.push_back({.kind = SearchChip::oneSection,
                         .section = *routeSection,
                         .count = known ? std::optional<qint64>(totalOf(*routeSection)) : std::nullopt,
                         .selected = true,
                         .enabled = false});
        chips.push_back({.kind = SearchChip::everywhere, .enabled = true});
        return chips;
    }
    if (!known || !searchHasItems(results))
        return chips;
    qint64 sum = 0;
    for (const SearchSectionResults &s : results)
        sum += s.total;
    // With totals of 12 live, 0 movies and 5 series, All shows 17, and the movie chip stays in the
    // row with 0 but disabled.
    chips.push_back({.kind = SearchChip::allTypes, .count = sum, .selected = !chosen, .enabled = true});
    for (Section section : kSearchSectionOrder) {
        const qint64 total = totalOf(section);
        chips.push_back({.kind = SearchChip::oneSection,
                         .section = section,
                         .count = total,
                         .selected = chosen == section,
                         .enabled = total != 0});
    }
    return chips;
}

bool searchStripHasMore(const SearchSectionResults &section) { return section.total > qint64(section.items.size()); }

qreal searchVisibleTiles(FormFactor formFactor, qreal width, Section section)
{
    if (section == Section::live)
        return visibleTileCount(formFactor, width, 300, 1.6, 3);
    return visibleTileCount(formFactor, width, 176, 3.2, 5);
}

int searchGridColumns(FormFactor formFactor, qreal width, Section section)
{
    const bool channels = section == Section::live;
    if (formFactor == FormFactor::tv)
        return channels ? 3 : 5;
    const int maxColumns = channels ? 4 : 8;
    // A width so narrow that the helper gives 1 column still gets 2.
    return std::max(2, gridColumnsFor(maxColumns, width, channels ? 280 : 96));
}

qreal searchTileHeight(Section section, qreal tileWidth, qreal titleLine, qreal captionLine)
{
    // The lines are measured already: the rules take them as unscaled sizes
    // with a line height of 1.
    const LineStyle title{titleLine, 1.0};
    const LineStyle caption{captionLine, 1.0};
    // Channel tiles ignore `tileWidth`; the height of posters depends on it.
    if (section == Section::live)
        return searchStripBaseHeight(caption, 1, title);
    return searchPosterStripHeight(caption, 1, title, tileWidth);
}

} // namespace torvel
