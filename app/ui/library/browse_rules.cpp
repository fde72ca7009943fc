/*
 * Turns widths, scroll and focus positions, selectors and favorite rows into the decisions a
 * browse screen draws from, keeping no state between calls. The television column count and the
 * tile height both start from the same tile width, so they agree on the grid's spacing. Label,
 * count and effective selector look a category up by id in the list the caller passes, and each
 * has its own answer when the id is absent. Sorting works in place and stably, so the order in
 * which rows arrive decides ties.
 */
#include "ui/library/browse_rules.h"

#include "data/name_fold.h"
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n.h"
#include "ui/library/library_texts.h"

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {
bool usableBrowseWidth(double width) { return std::isfinite(width) && width > 0; }
} // namespace

BrowseLayout browseLayout(FormFactor formFactor, double width)
{
    BrowseLayout out;
    const bool tv = formFactor == FormFactor::tv;
    out.wide = formFactor != FormFactor::phone && width >= (tv ? 592 : 720);
    out.compact = width < 720;
    // Only a television from 592 up to 720 is wide and compact at once: at 650 it gets a pane of
    // 224 with margin 16 and gap 12. A NaN width fails both comparisons above and lands here as
    // narrow.
    const bool tight = out.compact || !out.wide;
    out.margin = tight ? 16 : 24;
    out.gap = tight ? 12 : 16;
    out.paneWidth = out.wide ? (out.compact ? 224 : 264) : 0;
    return out;
}

double browseTileWidth(int columns, double width)
{
    // Keeps a division by zero columns and a NaN width out of everything computed from the tile
    // width.
    if (!usableBrowseWidth(width) || columns <= 0)
        return 120;
    const double t = (width - (columns - 1) * kBrowseGridSpacing) / columns;
    return t > 0 ? t : 120;
}

int browseGridColumns(FormFactor formFactor, double width)
{
    if (formFactor == FormFactor::tv) {
        // Five columns fit from 544 (5 × 96 + 4 × 16) and four from 432. A width of 500 gives 87.2
        // at five, so it takes four at 113.
        for (int n : {5, 4}) {
            if (browseTileWidth(n, width) >= 96)
                return n;
        }
        return 3;
    }
    if (!usableBrowseWidth(width))
        return 3;
    // A width of 1000 gives 1016 / 166 = 6.12, so 6 columns. Below 648 the result stays at 3, and
    // from 1312 on it stays at 8.
    return std::clamp(int(std::floor((width + kBrowseGridSpacing) / 166)), 3, 8);
}

double posterTileExtent(int columns, double width, double titleLineHeight, double captionLineHeight)
{
    const double t = browseTileWidth(columns, width);
    // Six columns over 1000 make tiles 153.33 wide; with line heights 20 and 16 the extent is 230
    // + 40 + 22 + 16 + 8 = 316.
    return t * 3 / 2 + 2 * titleLineHeight + 22 + captionLineHeight + 8;
}

QString isolateBidi(bool rightToLeft, QStringView text)
{
    if (!hasMixedDirection(text))
        return isolateFirstStrong(text);
    // U+2069 closes the isolate; without it the name's direction would spill into the separator
    // and count appended after it.
    return (rightToLeft ? QChar(0x2067) : QChar(0x2066)) + text.toString() + QChar(0x2069);
}

bool scrollAsksMore(double position, double maxPosition, double tileExtent)
{
    // With an extent of 300 the trigger zone is 2 × 316 = 632, so a largest position of 5000 asks
    // from 4368 on. An extent of 0, as before the first layout, never asks. Unlike focusAsksMore,
    // this does not check whether the list is full.
    return tileExtent > 0 && position >= maxPosition - 2 * (kBrowseGridSpacing + tileExtent);
}

bool focusAsksMore(int index, int loaded, int limit, int columns)
{
    // Fewer rows than the limit means the list has ended. With 120 of 120 loaded in 6 columns,
    // focus asks from index 108 on.
    return loaded >= limit && index >= loaded - 2 * columns;
}

bool isPagedSelector(const CategorySelector &selector)
{
    return selector.variant() == CategorySelector::Variant::all ||
           selector.variant() == CategorySelector::Variant::category;
}

namespace {
const Category *loadedCategory(const std::vector<Category> &categories, qint64 id)
{
    const auto it = std::find_if(categories.begin(), categories.end(), [id](const Category &c) { return c->id == id; });
    // Points into the caller's vector, so the result is valid only until that vector changes.
    return it == categories.end() ? nullptr : &*it;
}
} // namespace

CategorySelector effectiveSelector(const CategorySelector &selector, const std::vector<Category> &categories,
                                   bool categoriesLoaded)
{
    // Before the categories arrive, a missing id proves nothing, so the chosen category stays in
    // force until then.
    if (selector.variant() == CategorySelector::Variant::category && categoriesLoaded &&
        !loadedCategory(categories, selector.categoryId()))
        return CategorySelector::all();
    return selector;
}

std::vector<CatalogSort> sortChoicesFor(const CategorySelector &selector)
{
    if (selector.variant() == CategorySelector::Variant::recent)
        return {};
    return {CatalogSort::defaultOrder, CatalogSort::az,     CatalogSort::za,
            CatalogSort::recent,       CatalogSort::rating, CatalogSort::year};
}

QString browseSelectorLabel(const AppLocalizations &l10n, const CategorySelector &selector,
                            const std::vector<Category> &categories)
{
    switch (selector.variant()) {
    case CategorySelector::Variant::all: break;
    case CategorySelector::Variant::recent: return catalogueText(l10n, LibraryText::recentlyAdded);
    case CategorySelector::Variant::favorites: return catalogueText(l10n, LibraryText::myFavorites);
    case CategorySelector::Variant::category:
        if (const Category *c = loadedCategory(categories, selector.categoryId()))
            return isolateBidi(l10n.language() == AppLanguage::ar, (*c)->name);
        break;
    }
    return catalogueText(l10n, LibraryText::all);
}

std::optional<qint64> browseSelectorCount(const CategorySelector &selector, const std::vector<Category> &categories,
                                          const std::function<bool(const Category &)> &locked, qint64 rowsShown)
{
    switch (selector.variant()) {
    case CategorySelector::Variant::all: {
        qint64 sum = 0;
        for (const Category &c : categories) {
            // An empty `locked` function locks nothing; calling it without this test would throw.
            if (!c->hidden && !(locked && locked(c)))
                sum += c->itemCount;
        }
        return sum;
    }
    case CategorySelector::Variant::recent:
    case CategorySelector::Variant::favorites: return rowsShown;
    case CategorySelector::Variant::category:
        // Neither the hidden flag nor `locked` is consulted for a single category; its own count
        // is returned as stored.
        if (const Category *c = loadedCategory(categories, selector.categoryId()))
            return (*c)->itemCount;
        return std::nullopt;
    }
    return std::nullopt;
}

QString browseSubtitle(const AppLocalizations &l10n, Section section, const CategorySelector &selector,
                       const std::vector<Category> &categories, std::optional<qint64> count)
{
    QString out = browseSelectorLabel(l10n, selector, categories);
    // A count of 0 is still written out; only a missing count leaves the label alone.
    if (count) {
        out += catalogueText(l10n, LibraryText::countSeparator);
        out += section == Section::series ? l10n.seriesCountText(*count) : l10n.movieCountText(*count);
    }
    return out;
}

QString favoriteTitle(const FavoriteListEntry &row) { return row.curName.value_or(row.fallbackName); }

namespace {
// Rows with the value first, highest first; rows without it after them.
template <typename Value>
bool highestFirstNullsLast(const std::optional<Value> &a, const std::optional<Value> &b)
{
    if (a && b)
        return *a > *b;
    // Two missing values compare as equal, which keeps the strict ordering that std::stable_sort
    // requires.
    return a.has_value() && !b.has_value();
}

std::optional<double> positiveRatingOf(const FavoriteListEntry &row)
{
    // NaN has to be dropped here, since comparing it would break the sort's ordering. A rating of
    // 0 counts as unrated and goes last.
    if (row.isOrphan || !row.rating || !std::isfinite(*row.rating) || *row.rating <= 0)
        return std::nullopt;
    return row.rating;
}

template <typename T>
std::optional<T> unlessOrphan(const FavoriteListEntry &row, const std::optional<T> &value)
{
    return row.isOrphan ? std::nullopt : value;
}
} // namespace

void sortFavoriteRows(std::vector<FavoriteListEntry> &rows, CatalogSort sort)
{
    switch (sort) {
    case CatalogSort::defaultOrder:
    case CatalogSort::number: return;
    case CatalogSort::az:
    case CatalogSort::za: {
        std::vector<std::pair<QString, FavoriteListEntry>> keyed;
        keyed.reserve(rows.size());
        // Each title is folded once instead of at every comparison. std::move is only a cast here:
        // the row is moved inside emplace_back, after foldName has read its title.
        for (FavoriteListEntry &r : rows)
            keyed.emplace_back(foldName(favoriteTitle(r)), std::move(r));
        const bool up = sort == CatalogSort::az;
        std::stable_sort(keyed.begin(), keyed.end(), [up](const auto &a, const auto &b) {
            const int c = QString::compare(a.first, b.first, Qt::CaseSensitive);
            // Flipping the comparison, rather than reversing the sorted list, keeps equal titles
            // in their incoming order for za as well.
            return up ? c < 0 : c > 0;
        });
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = std::move(keyed[i].second);
        return;
    }
    case CatalogSort::recent:
        std::stable_sort(rows.begin(), rows.end(), [](const FavoriteListEntry &a, const FavoriteListEntry &b) {
            return highestFirstNullsLast(unlessOrphan(a, a.itemAddedAt), unlessOrphan(b, b.itemAddedAt));
        });
        return;
    case CatalogSort::rating:
        std::stable_sort(rows.begin(), rows.end(), [](const FavoriteListEntry &a, const FavoriteListEntry &b) {
            return highestFirstNullsLast(positiveRatingOf(a), positiveRatingOf(b));
        });
        return;
    case CatalogSort::year:
        std::stable_sort(rows.begin(), rows.end(), [](const FavoriteListEntry &a, const FavoriteListEntry &b) {
            return highestFirstNullsLast(unlessOrphan(a, a.year), unlessOrphan(b, b.year));
        });
        return;
    }
}

} // namespace torvel
