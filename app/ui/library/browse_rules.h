#pragma once
// The rules of the movie and series browse screens as plain functions: the
// body's layout by width, the poster grid's columns and tile height, the
// paging triggers, the selector in force, the header's label and count, the
// sort choices, and the order of the favorite rows.

#include "data/catalog_values.h"
#include "data/category_selector.h"
#include "data/user_reads.h"
#include "frame/device_profile.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace torvel {

class AppLocalizations;

// Rows asked of a paged list at first and added by each further page.
inline constexpr int kBrowsePageSize = 120;
// Gaps between the grid's columns and rows, and its inset above and below.
inline constexpr double kBrowseGridSpacing = 16;
inline constexpr double kBrowseGridInset = 12;
// Rows of placeholders while a list loads.
inline constexpr int kBrowseSkeletonRows = 3;
// The content of the narrow layout's category sheet.
inline constexpr double kBrowseSheetHeight = 460;

// The body's arrangement for the width W it is given.
struct BrowseLayout {
    bool wide = false;    // the pane beside the grid; else the narrow header and its sheet
    bool compact = false; // below 720
    double margin = 24;   // outer margin: 16 when compact or narrow, else 24
    double gap = 16;      // header to content: 12 when compact or narrow, else 16
    double paneWidth = 0; // the wide layout's pane: 224 when compact, else 264
    bool operator==(const BrowseLayout &) const = default;
};
// Wide when not a phone and W >= 592 on a television or W >= 720 otherwise.
BrowseLayout browseLayout(FormFactor formFactor, double width);

// Television: 5, else 4, when its tiles are at least 96 wide, else 3.
// Elsewhere clamp(⌊(W + 16) / 166⌋, 3, 8); 3 when W is not a positive
// finite number.
int browseGridColumns(FormFactor formFactor, double width);
// (W − (n − 1) × 16) / n; 120 when W is not a positive finite number or the
// result is not positive.
double browseTileWidth(int columns, double width);
// A poster at 2:3 over the tile's width, two title lines, one subtitle line
// and the card's inner spacing (22 + 8). The line heights are those of the
// title and caption styles at the current text scale.
double posterTileExtent(int columns, double width, double titleLineHeight, double captionLineHeight);

// Mixed text in an isolate of the surrounding direction (U+2067 right to
// left, U+2066 left to right), other text in a first-strong isolate.
QString isolateBidi(bool rightToLeft, QStringView text);

// A scroll position within two rows of the end asks the next page.
bool scrollAsksMore(double position, double maxPosition, double tileExtent);
// Focusing tile i of a full list asks the next page when it is within the
// last two rows.
bool focusAsksMore(int index, int loaded, int limit, int columns);

// All and a category page; Recently added and My favorites do not.
bool isPagedSelector(const CategorySelector &selector);

// A category the loaded categories do not hold counts as All once they
// have arrived; every other selector counts as it is.
CategorySelector effectiveSelector(const CategorySelector &selector, const std::vector<Category> &categories,
                                   bool categoriesLoaded);

// The orders offered: none for Recently added, else defaultOrder, az, za,
// recent, rating, year.
std::vector<CatalogSort> sortChoicesFor(const CategorySelector &selector);

// "All", "Recently added", "My favorites" or the category's name in an
// isolate ("All" when no loaded category has the id).
QString browseSelectorLabel(const AppLocalizations &l10n, const CategorySelector &selector,
                            const std::vector<Category> &categories);
// All: the items of the categories not locked; a category: its item count;
// Recently added and My favorites: the rows shown. None for a category no
// loaded category has.
std::optional<qint64> browseSelectorCount(const CategorySelector &selector, const std::vector<Category> &categories,
                                          const std::function<bool(const Category &)> &locked, qint64 rowsShown);
// The label, then " · " and the count text when there is a count.
QString browseSubtitle(const AppLocalizations &l10n, Section section, const CategorySelector &selector,
                       const std::vector<Category> &categories, std::optional<qint64> count);

// The favorite rows in the chosen order, stably (equal rows keep the
// favorites' order, newest first): az and za by the folded shown title,
// recent by the item's addition, rating by a finite rating above 0, year
// by year, highest first; rows without the value (orphans too) last.
void sortFavoriteRows(std::vector<FavoriteListEntry> &rows, CatalogSort sort);
// The shown title of a favorite row: the item's current name, else the stored one.
QString favoriteTitle(const FavoriteListEntry &row);

} // namespace torvel
