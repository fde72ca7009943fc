/*
 * Checks that enum values survive being written as text and read back, first through their tables
 * and then through whole locations.
 */
#include "ui/routes/route_params.h"
#include "ui/routes/route_table.h"

#include "support/enum_table_checks.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::expectCompleteEnumTable;

TEST(UiEnumTables, EveryValueReadsBackFromItsText)
{
    expectCompleteEnumTable(PinPurpose::disableParental, "PinPurpose");
    expectCompleteEnumTable(LanMode::backup, "LanMode");
    expectCompleteEnumTable(LanBackupDirection::import, "LanBackupDirection");
    expectCompleteEnumTable(LegalDoc::terms, "LegalDoc");
}

TEST(UiEnumTables, RouteParametersReadBackThroughTheirLocations)
{
    // Every value a location can carry leads back to it; a name off by case
    // gives the route's default.
    for (const auto &entry : enumTable<LanBackupDirection>().names) {
        // The location is built from the table's own text, so a value added to the enum's table is
        // covered here without a new row.
        const QString location =
            buildLocation(QStringLiteral("/backup/lan"), {{QStringLiteral("direction"), enumText(entry.value)}});
        EXPECT_EQ(resolveLocation(location).args.direction, entry.value) << location.toStdString();
    }
    // Matching is exact: "Import" with a capital is unknown, and the route falls back to export
    // instead of an invalid link.
    EXPECT_EQ(resolveLocation(QStringLiteral("/backup/lan?direction=Import")).args.direction,
              LanBackupDirection::export_);
    for (const auto &entry : enumTable<M3uSource>().names)
        EXPECT_EQ(resolveLocation(addM3uLocation(entry.value)).args.source, entry.value);
}

} // namespace
} // namespace torvel
