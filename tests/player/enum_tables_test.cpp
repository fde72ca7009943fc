/*
 * Checks the text forms of the player's enums and records: enum values must read back from their
 * names, and records must print their values in a fixed form. A new enum value without a table
 * entry is meant to fail here.
 */
#include "player/media_backend.h"
#include "player/player_types.h"

#include "support/enum_table_checks.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::expectCompleteEnumTable;

TEST(PlayerEnumTables, EveryValueReadsBackFromItsText)
{
    expectCompleteEnumTable(PlayerState::error, "PlayerState");
    expectCompleteEnumTable(PlayerFailureKind::unknown, "PlayerFailureKind");
    expectCompleteEnumTable(PlayerTrackType::subtitle, "PlayerTrackType");
    expectCompleteEnumTable(BackendEvent::Type::playing, "BackendEvent::Type");
}

TEST(PlayerEnumTables, RecordTextFormsNameTheirValues)
{
    const PlayerFailure failure{PlayerFailureKind::connectionLimit, QStringLiteral("busy")};
    EXPECT_EQ(failure.toString(), QStringLiteral("PlayerFailure(connectionLimit, busy)"));
    PlayerTrack track;
    track.id = QStringLiteral("2");
    track.type = PlayerTrackType::subtitle;
    track.language = QStringLiteral("fr");
    // Id, type and language are set; the closing "null" is how a field without a value prints.
    EXPECT_EQ(track.toString(), QStringLiteral("PlayerTrack(subtitle #2 fr null)"));
    EXPECT_EQ(backendEventTypeName(BackendEvent::Type::firstFrame), QStringLiteral("FirstFrame"));
}

} // namespace
} // namespace torvel
