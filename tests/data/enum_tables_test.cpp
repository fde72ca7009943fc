/*
 * Checks how enum values and category selectors are read back from text. One test hands an
 * enumerator and the type's name, for seven enums, to a shared table check. The other calls the
 * readers directly, because they differ in what they forgive: some trim blanks around the text,
 * while the table reader wants the exact name. The tests share no state, so their order does not
 * matter.
 */
#include "data/catalog_values.h"
#include "data/category_selector.h"
#include "data/database_error.h"
#include "data/item_key.h"
#include "data/table_updates.h"

#include "support/enum_table_checks.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::expectCompleteEnumTable;

TEST(DataEnumTables, EveryValueReadsBackFromItsText)
{
    expectCompleteEnumTable(Section::series, "Section");
    expectCompleteEnumTable(MediaKind::episode, "MediaKind");
    expectCompleteEnumTable(CatalogSort::year, "CatalogSort");
    expectCompleteEnumTable(CatchupMode::vod, "CatchupMode");
    expectCompleteEnumTable(CategorySelector::Variant::category, "CategorySelector::Variant");
    expectCompleteEnumTable(DatabaseErrorKind::state, "DatabaseErrorKind");
    expectCompleteEnumTable(TableId::searchFts, "TableId");
}

TEST(DataEnumTables, ReadersKeepTheirOwnRules)
{
    // Sections and kinds are trimmed, never folded.
    EXPECT_EQ(parseSection(QStringLiteral(" movie\t")), Section::movie);
    EXPECT_EQ(parseSection(QStringLiteral("Movie")), std::nullopt);
    EXPECT_EQ(parseMediaKind(QStringLiteral("\nepisode ")), MediaKind::episode);
    // Table names are exact.
    EXPECT_EQ(tableFromSqlName(QStringLiteral("epg_map")), TableId::epgMap);
    EXPECT_EQ(tableFromSqlName(QStringLiteral(" epg_map")), std::nullopt);
    // Only the SQL spelling counts: the enumerator's own spelling, epgMap, names no table.
    EXPECT_EQ(tableFromSqlName(QStringLiteral("epgMap")), std::nullopt);
    // A category's selector travels as its id, never as the variant's name.
    EXPECT_EQ(CategorySelector::fromWire(QStringLiteral("category")), std::nullopt);
    EXPECT_EQ(CategorySelector::fromWire(QStringLiteral(" favorites ")), CategorySelector::favorites());
    EXPECT_EQ(CategorySelector::category(7).wire(), QStringLiteral("7"));
}

} // namespace
} // namespace torvel
