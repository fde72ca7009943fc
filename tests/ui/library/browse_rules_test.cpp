// The browse screens' rules by tables: layout by width and form factor, grid
// columns and tile height, the paging triggers, the isolate of category
// names, the selector in force, sort choices, subtitles and counts in the
// three languages for both sections, the favorites' order, and the route's
// category as the page reads it.

#include "ui/library/browse_controller.h"
#include "ui/library/browse_rules.h"

#include "frame/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvel {
namespace {

// Feeds plain values into the browse rules and compares the answers, with no window or database of
// its own. browseCategory and favoriteRow build the input rows; the first fixes the playlist to 1
// and the section to movies. Where a test loops over a local table, the failing row's input is
// printed after the expectation. The last two tests make a bare BrowsePage and steer it through
// its setters, where the order of playlist id and location matters.
Category browseCategory(qint64 id, QString name, qint64 items, bool hidden = false, bool adult = false)
{
    Category::Data d;
    d.id = id;
    d.playlistId = 1;
    d.section = Section::movie;
    d.extId = QString::number(id);
    d.name = std::move(name);
    d.itemCount = items;
    d.hidden = hidden;
    d.isAdult = adult;
    return Category(d);
}

TEST(BrowseRules, LayoutByFormFactorAndWidth)
{
    // The rows at 719 and 720, and at 591 and 592, sit either side of a limit. A television gets a
    // 224 wide pane at 592 with the tighter 16 and 12 spacing, and the full 264 with 24 and 16 at
    // 1184. A phone has no pane even at 1200.
    const struct {
        FormFactor ff;
        double width;
        BrowseLayout expected;
    } cases[] = {
        {FormFactor::desktop, 719, {false, true, 16, 12, 0}},    {FormFactor::desktop, 720, {true, false, 24, 16, 264}},
        {FormFactor::desktop, 1280, {true, false, 24, 16, 264}}, {FormFactor::tv, 591, {false, true, 16, 12, 0}},
        {FormFactor::tv, 592, {true, true, 16, 12, 224}},        {FormFactor::tv, 1184, {true, false, 24, 16, 264}},
        {FormFactor::phone, 1200, {false, false, 16, 12, 0}},    {FormFactor::phone, 390, {false, true, 16, 12, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(browseLayout(c.ff, c.width), c.expected) << enumText(c.ff).toStdString() << " " << c.width;
}

TEST(BrowseRules, GridColumnsTileWidthAndExtent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The column count is a divisor for the tile width, so a width of 0 or NaN must still give a
    // usable number: 3 on a desktop, 5 on a television.
    const struct {
        FormFactor ff;
        double width;
        int columns;
    } cases[] = {
        {FormFactor::desktop, 480, 3}, {FormFactor::desktop, 1000, 6}, {FormFactor::desktop, 1500, 8},
        {FormFactor::desktop, 0, 3},   {FormFactor::desktop, nan, 3},  {FormFactor::phone, 330, 3},
        {FormFactor::tv, 560, 5},      {FormFactor::tv, 500, 4},       {FormFactor::tv, 300, 3},
        {FormFactor::tv, nan, 5}, // an unusable width gives 120 wide tiles
    };
    for (const auto &c : cases)
        EXPECT_EQ(browseGridColumns(c.ff, c.width), c.columns) << enumText(c.ff).toStdString() << " " << c.width;

    // Six tiles have five gaps of 16 between them, which take 80 before the rest is shared out:
    // about 153.3 each.
    EXPECT_DOUBLE_EQ(browseTileWidth(6, 1000), (1000.0 - 80) / 6);
    // A negative width gives the fallback of 120, not a negative tile.
    EXPECT_DOUBLE_EQ(browseTileWidth(4, -1), 120);
    // Seven gaps of 16 need 112, more than the 100 there is.
    EXPECT_DOUBLE_EQ(browseTileWidth(8, 100), 120); // no room left
    // The default styles: 14 at 1.4 for the title and the caption.
    EXPECT_NEAR(posterTileExtent(6, 1000, 14 * 1.4, 14 * 1.4), 318.8, 1e-9);
    EXPECT_NEAR(posterTileExtent(3, 0, 14 * 1.4, 14 * 1.4), 180 + 39.2 + 22 + 19.6 + 8, 1e-9);
}

TEST(BrowseRules, PagingTriggers)
{
    // Within two rows (2 × (16 + extent)) of the end.
    EXPECT_TRUE(scrollAsksMore(1000 - 2 * (16 + 300), 1000, 300));
    // Two rows of 316 are 632, so 368 asks for more and 367 does not.
    EXPECT_FALSE(scrollAsksMore(1000 - 2 * (16 + 300) - 1, 1000, 300));
    // With an extent of 0 the two rows would shrink to 32 and the end would ask at once, so 0 has
    // to answer false.
    EXPECT_FALSE(scrollAsksMore(1000, 1000, 0)); // before the first layout
    // 120 tiles in 6 columns: 108 is in the last two rows, 107 is not.
    EXPECT_TRUE(focusAsksMore(108, 120, 120, 6));
    EXPECT_FALSE(focusAsksMore(107, 120, 120, 6));
    // Index 119 is past the limit of 108, but 100 rows for 120 asked means nothing more can come.
    EXPECT_FALSE(focusAsksMore(119, 100, 120, 6)); // a short answer: the end
}

TEST(BrowseRules, CategoryNamesAreIsolatedByTheirDirection)
{
    // Latin and Arabic letters in one name leave its direction open, so the flag decides it:
    // U+2067 for right-to-left, U+2066 for left-to-right. U+2069 closes either.
    const QString mixed = QStringLiteral("Films عربية");
    EXPECT_EQ(isolateBidi(true, mixed), QChar(0x2067) + mixed + QChar(0x2069));
    EXPECT_EQ(isolateBidi(false, mixed), QChar(0x2066) + mixed + QChar(0x2069));
    // A name in one script gets U+2068, which follows the first strong letter, so this one reads
    // left-to-right even with the flag true.
    EXPECT_EQ(isolateBidi(true, u"Drama"), QChar(0x2068) + QStringLiteral("Drama") + QChar(0x2069));
}

TEST(BrowseRules, SelectorInForceSortChoicesAndCounts)
{
    const std::vector<Category> cats = {browseCategory(10, "Drama", 500), browseCategory(11, "Docs", 100, true),
                                        browseCategory(12, "Late night", 200, false, true)};
    const auto cat = [](qint64 id) { return CategorySelector::category(id); };
    // An id missing from the list gives way to everything only when the last argument is true;
    // with false it stays in force.
    EXPECT_EQ(effectiveSelector(cat(777), cats, true), CategorySelector::all());
    EXPECT_EQ(effectiveSelector(cat(777), cats, false), cat(777));
    EXPECT_EQ(effectiveSelector(cat(10), cats, true), cat(10));
    EXPECT_TRUE(sortChoicesFor(CategorySelector::recent()).empty());
    EXPECT_EQ(sortChoicesFor(CategorySelector::favorites()).size(), 6u);

    const auto adultLocked = [](const Category &c) { return c->isAdult; };
    EXPECT_EQ(browseSelectorCount(CategorySelector::all(), cats, adultLocked, 0), 500); // hidden and locked left out
    // Without a lock test the adult row counts, 500 + 200, while the hidden row still stays out.
    EXPECT_EQ(browseSelectorCount(CategorySelector::all(), cats, {}, 0), 700);
    // Asked for by its own id, a hidden category does give its count.
    EXPECT_EQ(browseSelectorCount(cat(11), cats, adultLocked, 0), 100);
    // An unknown id has no count, which is different from a count of 0.
    EXPECT_EQ(browseSelectorCount(cat(99), cats, adultLocked, 0), std::nullopt);
    // For recent the last argument is handed back; the categories are not summed.
    EXPECT_EQ(browseSelectorCount(CategorySelector::recent(), cats, adultLocked, 50), 50);
}

TEST(BrowseRules, SubtitlesAndCountsInTheThreeLanguages)
{
    const std::vector<Category> cats = {browseCategory(10, "Drama", 500)};
    const struct {
        AppLanguage language;
        Section section;
        qint64 count;
        const char *expected;
    } cases[] = {
        {AppLanguage::en, Section::movie, 0, "All · No movies"},
        {AppLanguage::en, Section::movie, 1, "All · 1 movie"},
        {AppLanguage::en, Section::movie, 2, "All · 2 movies"},
        {AppLanguage::fr, Section::movie, 2, "Tout · 2 films"},
        {AppLanguage::ar, Section::movie, 2, "الكل · فيلمان"},
        {AppLanguage::ar, Section::movie, 3, "الكل · 3 أفلام"},
        {AppLanguage::ar, Section::movie, 11, "الكل · 11 فيلمًا"},
        {AppLanguage::ar, Section::movie, 100, "الكل · 100 فيلم"},
        {AppLanguage::ar, Section::movie, 103, "الكل · 103 أفلام"},
        {AppLanguage::en, Section::series, 0, "All · No series"},
        {AppLanguage::en, Section::series, 1, "All · 1 series"},
        {AppLanguage::en, Section::series, 2, "All · 2 series"},
        {AppLanguage::fr, Section::series, 2, "Tout · 2 séries"},
        {AppLanguage::ar, Section::series, 2, "الكل · مسلسلان"},
        {AppLanguage::ar, Section::series, 5, "الكل · 5 مسلسلات"},
        {AppLanguage::ar, Section::series, 20, "الكل · 20 مسلسلًا"},
        {AppLanguage::ar, Section::series, 200, "الكل · 200 مسلسل"},
        {AppLanguage::ar, Section::series, 103, "الكل · 103 مسلسلات"},
    };
    // The count is an argument, so the list's 500 appears in none of these. Arabic picks its form
    // by the last two digits: 103 reads like 3, 11 and 20 share a form, 100 and 200 have another,
    // and 2 is a word without a digit.
    for (const auto &c : cases) {
        EXPECT_EQ(browseSubtitle(appLocalizationsFor(c.language), c.section, CategorySelector::all(), cats, c.count),
                  QString::fromUtf8(c.expected))
            << c.count;
    }
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    // Only the name lies inside the isolate; the separator and the count stand outside it.
    EXPECT_EQ(browseSubtitle(en, Section::movie, CategorySelector::category(10), cats, 500),
              QChar(0x2068) + QStringLiteral("Drama") + QChar(0x2069) + QStringLiteral(" · 500 movies"));
    // Category 9 is not in the list and there is no count, so the title for everything stands
    // alone, without a separator.
    EXPECT_EQ(browseSubtitle(en, Section::movie, CategorySelector::category(9), cats, std::nullopt), "All");
    EXPECT_EQ(browseSubtitle(appLocalizationsFor(AppLanguage::fr), Section::movie, CategorySelector::recent(), cats, 1),
              QStringLiteral("Ajoutés récemment · 1 film"));
    EXPECT_EQ(
        browseSubtitle(appLocalizationsFor(AppLanguage::ar), Section::series, CategorySelector::favorites(), cats, 0),
        QStringLiteral("مفضلتي · لا توجد مسلسلات"));
}

// An orphan gets no curName, which leaves fallbackName as its only name. The added time is in
// microseconds and is the item's own, not the moment it became a favorite.
FavoriteListEntry favoriteRow(const char *key, const char *name, std::optional<double> rating,
                              std::optional<qint64> year, std::optional<qint64> added, bool orphan = false)
{
    FavoriteListEntry e;
    e.itemKey = QString::fromUtf8(key);
    e.fallbackName = QString::fromUtf8(name);
    if (!orphan)
        e.curName = QString::fromUtf8(name);
    e.rating = rating;
    e.year = year;
    if (added)
        e.itemAddedAt = utcFromMicros(*added);
    e.isOrphan = orphan;
    return e;
}

TEST(BrowseRules, FavoritesSortStablyWithMissingValuesLast)
{
    // In favorites order (newest favorite first).
    const std::vector<FavoriteListEntry> rows = {
        favoriteRow("x:1", "Zulu", 7.5, 2001, 10),
        favoriteRow("x:2", "écho", 0, 1999, 30),
        favoriteRow("x:3", "Gone", std::nullopt, std::nullopt, std::nullopt, true),
        favoriteRow("x:4", "Alpha", 7.5, 2001, 20),
        favoriteRow("x:5", "Bravo", -1, std::nullopt, std::nullopt),
    };
    // Ties keep the order of the rows: x:1 and x:4 share 7.5 and 2001. A rating of -1 counts as
    // missing, or x:5 would stand ahead of x:3. Names compare without case or accents, so écho
    // falls between Bravo and Gone.
    const struct {
        CatalogSort sort;
        const char *keys;
    } cases[] = {
        {CatalogSort::defaultOrder, "x:1 x:2 x:3 x:4 x:5"}, {CatalogSort::az, "x:4 x:5 x:2 x:3 x:1"},
        {CatalogSort::za, "x:1 x:3 x:2 x:5 x:4"},           {CatalogSort::recent, "x:2 x:4 x:1 x:3 x:5"},
        {CatalogSort::rating, "x:1 x:4 x:2 x:3 x:5"},       {CatalogSort::year, "x:1 x:4 x:2 x:3 x:5"},
    };
    for (const auto &c : cases) {
        // The sort works in place and is stable, so a reused list would carry the previous case's
        // order into this one.
        std::vector<FavoriteListEntry> sorted = rows;
        sortFavoriteRows(sorted, c.sort);
        QStringList keys;
        for (const auto &r : sorted)
            keys << r.itemKey;
        EXPECT_EQ(keys.join(' '), QString::fromUtf8(c.keys)) << enumText(c.sort).toStdString();
    }
}

TEST(BrowsePage, TheRouteCategoryAndSection)
{
    // Text, 0 and negative numbers give all. The 19-digit number would fit a qint64, so a tighter
    // limit than overflow turns it away. The encoded spaces around 12 are trimmed.
    const struct {
        const char *location;
        const char *section;
        const char *wire;
    } cases[] = {
        {"/movies", "movie", "all"},
        {"/movies?cat=recent", "movie", "recent"},
        {"/movies?cat=0", "movie", "all"},
        {"/movies?cat=abc", "movie", "all"},
        {"/movies?cat=-5", "movie", "all"},
        {"/movies?cat=1234567890123456789", "movie", "all"},
        {"/movies?cat=%2012%20", "movie", "12"},
        {"/series?cat=favorites", "series", "favorites"},
    };
    for (const auto &c : cases) {
        BrowsePage page;
        page.setPageLocation(QString::fromUtf8(c.location));
        EXPECT_EQ(page.sectionText(), QString::fromUtf8(c.section)) << c.location;
        EXPECT_EQ(page.categoryWire(), QString::fromUtf8(c.wire)) << c.location;
    }
}

// The page stack sets the location after the page is made, when the active
// playlist may be known already: no body may be made for the default section
// before the location says which one it is.
TEST(BrowsePage, StaysLoadingUntilItsLocationIsKnown)
{
    BrowsePage page;
    page.setActivePlaylistId(7);
    EXPECT_EQ(page.view(), BrowsePage::View::Loading);
    page.setPageLocation(QStringLiteral("/series"));
    EXPECT_EQ(page.view(), BrowsePage::View::Screen);
    EXPECT_EQ(page.sectionText(), u"series");
}

} // namespace
} // namespace torvel
