/*
 * Pins how the enums of the sources area are read from text. The first test hands one value of
 * each enum, with the type's name, to the shared helper expectCompleteEnumTable. The second calls
 * the hand-written readers, which differ in trimming, letter case and what they return for unknown
 * text: an empty optional or a fixed fallback value. The tests share no state and can run in any
 * order.
 */
#include "sources/connection_check.h"
#include "sources/input_validation.h"
#include "sources/m3u_parser.h"
#include "sources/m3u_text.h"
#include "sources/playlist.h"
#include "sources/playlist_draft.h"
#include "sources/playlist_probe.h"

#include "support/enum_table_checks.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::expectCompleteEnumTable;

TEST(SourcesEnumTables, EveryValueReadsBackFromItsText)
{
    // The two M3U kinds come with their texts spelled out, while the calls below pass just a value
    // and the type's name.
    expectCompleteEnumTable(PlaylistKind::m3uFile, "PlaylistKind",
                            {{PlaylistKind::m3uUrl, "m3uUrl"}, {PlaylistKind::m3uFile, "m3uFile"}});
    expectCompleteEnumTable(LiveFormat::m3u8, "LiveFormat");
    expectCompleteEnumTable(CatchupStyle::php, "CatchupStyle");
    expectCompleteEnumTable(AccountState::unknown, "AccountState");
    expectCompleteEnumTable(TextEncoding::latin1, "TextEncoding");
    expectCompleteEnumTable(UnsupportedContentKind::nestedGzip, "UnsupportedContentKind");
    expectCompleteEnumTable(M3uGzipErrorKind::tooLarge, "M3uGzipErrorKind");
    expectCompleteEnumTable(M3uInvalidReason::controlCharacter, "M3uInvalidReason");
    expectCompleteEnumTable(M3uRejectReason::hlsMediaPlaylist, "M3uRejectReason");
    expectCompleteEnumTable(InputIssue::userInfo, "InputIssue");
    expectCompleteEnumTable(M3uSource::file, "M3uSource");
    expectCompleteEnumTable(PlaylistProbeResult::Kind::cancelled, "PlaylistProbeResult::Kind");
    expectCompleteEnumTable(CheckItem::images, "CheckItem");
    expectCompleteEnumTable(CheckStatus::skipped, "CheckStatus");
    expectCompleteEnumTable(CheckFailure::other, "CheckFailure");
}

TEST(SourcesEnumTables, ReadersKeepTheirOwnRules)
{
    // Playlist values are trimmed and read in any case.
    EXPECT_EQ(playlistKindOf(QStringLiteral(" M3U_File ")), PlaylistKind::m3uFile);
    // The text passed to the helper above for this value is not what this reader takes: it needs
    // the underscore, and only trimming and letter case are forgiven.
    EXPECT_EQ(playlistKindOf(QStringLiteral("m3uFile")), std::nullopt);
    EXPECT_EQ(liveFormatOf(QStringLiteral("M3U8")), LiveFormat::m3u8);
    EXPECT_EQ(accountStateOf(QStringLiteral(" Banned")), AccountState::banned);
    // An unrecognised state becomes the enum's own unknown value, so callers of this reader get a
    // state here and not an empty optional.
    EXPECT_EQ(accountStateOf(QStringLiteral("suspended")), AccountState::unknown);
    // The stored encoding is read in any case, untrimmed; anything else is utf8.
    EXPECT_EQ(textEncodingOf(QStringLiteral("LATIN1")), TextEncoding::latin1);
    EXPECT_EQ(textEncodingOf(QStringLiteral(" latin1")), TextEncoding::utf8);
    // Encoding names, issue names and form sources are exact.
    EXPECT_EQ(parseTextEncoding(u"Latin1"), std::nullopt);
    EXPECT_EQ(inputIssueFromName(QStringLiteral("toolong")), std::nullopt);
    EXPECT_EQ(m3uSourceOf(QStringLiteral("file")), M3uSource::file);
    // Wrong case and a missing value both fall back to url, so neither can select the file source
    // by accident.
    EXPECT_EQ(m3uSourceOf(QStringLiteral("File")), M3uSource::url);
    EXPECT_EQ(m3uSourceOf(std::nullopt), M3uSource::url);
}

} // namespace
} // namespace torvel
