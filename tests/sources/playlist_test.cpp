// The playlist record: enum texts, row mapping, stored accounts, identity
// keys and matching of incoming playlists.

#include "sources/input_validation.h"
#include "sources/playlist.h"
#include "sources/playlist_row.h"

#include "data/support/db_support.h"
#include "support/scoped_time_zone.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace torvel {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono;

// Builds an instant from a raw count of microseconds since 1970, so that expected values never
// pass through the date parser or formatter that the tests are checking.
UtcMicros at(std::int64_t micros) { return UtcMicros(microseconds(micros)); }

// 2025-03-01T18:30:00Z
constexpr std::int64_t kMarch1 = 1740853800LL * 1'000'000;

// Sets each account field that toJson writes, so a field lost in a round trip shows up as an
// inequality. The padded status is deliberate data: state() has to see through the spaces, while
// the stored and JSON forms must keep them.
AccountInfo fullAccount()
{
    AccountInfo a;
    a.username = "bob";
    a.status = " Active ";
    a.expDate = at(kMarch1 + 86'400'000'000LL * 30);
    a.isTrial = true;
    a.activeConnections = 1;
    a.maxConnections = 2;
    // Falls between two milliseconds: 123456 microseconds before 18:30:00 is 18:29:59.876544,
    // which can only be written in the six-digit form.
    a.createdAt = at(kMarch1 - 123'456);
    a.allowedOutputFormats = {"m3u8", "ts"};
    a.message = "Welcome";
    a.serverTimestampNow = at(kMarch1);
    a.serverOffsetMin = -90;
    a.serverTimezone = "Europe/Paris";
    a.fetchedAt = at(kMarch1 + 1'000);
    return a;
}

// The shared sample for the mapping, JSON, text and equality tests. Only the two M3U source fields
// stay unset, as they belong to other kinds. Format, style and encoding differ from what unknown
// texts read as, so a lost column cannot pass by falling back to a default.
Playlist xtreamPlaylist()
{
    Playlist p;
    p.id = 7;
    p.uid = "5f0c6a9e-8f7b-4c1e-9d3a-2b6f1e0c4d5a";
    p.kind = PlaylistKind::xtream;
    p.name = "Home";
    p.baseUrl = "http://10.0.0.5:8080";
    p.username = "bob";
    // Built from p.uid, so the uid has to be assigned first. Later tests expect exactly this text
    // in the column.
    p.passwordRef = "pw:" + p.uid;
    // The empty second entry checks that blank elements keep their place in the list instead of
    // being filtered out on the way to the column.
    p.epgUrls = {"http://guide.example/a.xml", ""};
    p.headerEpgUrls = {"http://guide.example/h.xml"};
    p.userAgent = "VLC/3.0";
    p.allowBadCert = true;
    p.liveFormat = LiveFormat::m3u8;
    p.catchupCorrectionH = -1.5;
    p.catchupStyle = CatchupStyle::php;
    p.encoding = TextEncoding::cp1256;
    p.refreshHours = 12;
    p.sort = 3;
    p.isActive = true;
    p.account = fullAccount();
    p.serverOffsetMin = -90;
    p.authBlocked = true;
    // Seven microseconds past the second, so any step that rounds to milliseconds breaks the round
    // trip.
    p.lastEpgSync = at(kMarch1 + 7);
    return p;
}

// The kind, live format and catch-up style parsers return no value for a text they don't know,
// which leaves the choice of default to the caller. The encoding parser differs: it has no empty
// result and answers utf8 instead.
TEST(PlaylistEnums, StoredTextsParseTrimmedAndCaseBlind)
{
    // Trimming covers the no-break space and the tab as well as plain blanks. The camel-case
    // "m3uUrl" is not a stored text: only "m3u_url" is, in any letter case.
    const struct {
        std::optional<QString> text;
        std::optional<PlaylistKind> kind;
    } kinds[] = {
        {"xtream", PlaylistKind::xtream},
        {"XTREAM", PlaylistKind::xtream},
        {"  M3U_FILE ", PlaylistKind::m3uFile},
        {"m3u_url", PlaylistKind::m3uUrl},
        {"m3uUrl", {}},
        {"", {}},
        {std::nullopt, {}},
        {"\u00A0xtream\t", PlaylistKind::xtream},
    };
    for (const auto &c : kinds)
        EXPECT_EQ(playlistKindOf(c.text), c.kind) << c.text.value_or("<none>").toStdString();

    EXPECT_EQ(liveFormatOf(QStringLiteral(" M3U8")), LiveFormat::m3u8);
    EXPECT_EQ(liveFormatOf(QStringLiteral("hls")), std::nullopt);
    EXPECT_EQ(catchupStyleOf(QStringLiteral("PHP ")), CatchupStyle::php);
    EXPECT_EQ(catchupStyleOf(std::nullopt), std::nullopt);

    // The encoding is lower-cased but not trimmed.
    EXPECT_EQ(textEncodingOf(QStringLiteral("CP1256")), TextEncoding::cp1256);
    // The leading space is enough to make the text unknown, so the result is the utf8 fallback and
    // not cp1256.
    EXPECT_EQ(textEncodingOf(QStringLiteral(" cp1256")), TextEncoding::utf8);
    EXPECT_EQ(textEncodingOf(QStringLiteral("Latin1")), TextEncoding::latin1);
    EXPECT_EQ(textEncodingOf(QStringLiteral("utf-16")), TextEncoding::utf8);

    // Two text forms exist side by side: toString gives the qualified name for display, storedText
    // gives the snake-case text that goes into the column. Mixing them up would write kinds that
    // no longer parse.
    EXPECT_EQ(toString(PlaylistKind::m3uFile), "PlaylistKind.m3uFile");
    EXPECT_EQ(storedText(PlaylistKind::m3uFile), "m3u_file");
    EXPECT_EQ(toString(TextEncoding::latin1), "TextEncoding.latin1");
    EXPECT_EQ(toString(AccountState::banned), "AccountState.banned");
}

// The state is worked out from the status text, ignoring case and outer blanks. A text outside the
// known set, such as "Trial", and a missing status both give unknown.
TEST(PlaylistEnums, AccountStateFollowsTheStatusText)
{
    const struct {
        std::optional<QString> status;
        AccountState state;
    } cases[] = {
        {" Active ", AccountState::active},    {"EXPIRED", AccountState::expired}, {"Banned", AccountState::banned},
        {"disabled", AccountState::disabled},  {"unknown", AccountState::unknown}, {"Trial", AccountState::unknown},
        {std::nullopt, AccountState::unknown},
    };
    for (const auto &c : cases) {
        AccountInfo a;
        a.status = c.status;
        EXPECT_EQ(a.state(), c.state) << c.status.value_or("<none>").toStdString();
    }
}

// Here playlistFromRow supplies the defaults that the enum parsers leave open. "m3uUrl" does not
// parse, as the enum test shows, and arrives at PlaylistKind::m3uUrl only because that is the
// fallback, just like "webdav".
TEST(PlaylistFromRow, UnknownTextsReadAsDefaults)
{
    const struct {
        QString kind;
        PlaylistKind expected;
    } kinds[] = {{"m3uUrl", PlaylistKind::m3uUrl},
                 {"", PlaylistKind::m3uUrl},
                 {"webdav", PlaylistKind::m3uUrl},
                 {"XTREAM", PlaylistKind::xtream},
                 {" m3u_file", PlaylistKind::m3uFile}};
    for (const auto &c : kinds) {
        PlaylistRow row;
        row.kind = c.kind;
        EXPECT_EQ(playlistFromRow(row).kind, c.expected) << c.kind.toStdString();
    }

    // One row with three unreadable texts still gives a usable playlist: "mp4" becomes ts, the
    // empty style becomes path, and the untrimmed encoding becomes utf8.
    PlaylistRow row;
    row.liveFormat = "mp4";
    row.catchupStyle = "";
    row.encoding = " cp1256";
    const Playlist p = playlistFromRow(row);
    EXPECT_EQ(p.liveFormat, LiveFormat::ts);
    EXPECT_EQ(p.catchupStyle, CatchupStyle::path);
    EXPECT_EQ(p.encoding, TextEncoding::utf8);
    row.encoding = "CP1256";
    EXPECT_EQ(playlistFromRow(row).encoding, TextEncoding::cp1256);
}

// A column that is missing, is not valid JSON or holds something other than an array reads as an
// empty list, with no error raised.
TEST(EpgUrlList, ReadsOnlyArraysAndTheirScalarElements)
{
    // Inside an array, nulls, nested arrays and objects are dropped and the scalars become text.
    // The six elements "a", 5, 2.0, null, true and [] therefore give four entries. Whole numbers
    // lose their fraction, so 2.0 becomes "2", and 1e21 is spelled out in digits without an
    // exponent.
    const struct {
        std::optional<QString> column;
        QStringList expected;
    } cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"null", {}},
        {"{}", {}},
        {"not json", {}},
        {"[\"a\"", {}},
        {"\"http://x\"", {}},
        {"[\"a\", 5, 2.0, null, true, []]", {"a", "5", "2", "true"}},
        {"[\"\", false, {\"k\":1}, 2.5, -0.125, 1e21]", {"", "false", "2.5", "-0.125", "1000000000000000000000"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(epgUrlListOf(c.column), c.expected) << c.column.value_or("<none>").toStdString();
}

TEST(StoredAccount, EmptyMapIsAnAccountAndOtherShapesAreNone)
{
    // Goes through playlistFromRow and not straight to AccountInfo::fromJson, so text that fails
    // to parse is covered too.
    const auto fromColumn = [](const char *text) {
        PlaylistRow row;
        row.accountJson = QString::fromUtf8(text);
        return playlistFromRow(row).account;
    };
    // An empty map means an account is known but has no details, which is different from no
    // account. It must equal a default AccountInfo.
    const auto empty = fromColumn("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, AccountInfo{});
    EXPECT_FALSE(empty->isTrial);
    EXPECT_TRUE(empty->allowedOutputFormats.isEmpty());

    EXPECT_FALSE(fromColumn("[]"));
    EXPECT_FALSE(fromColumn("{oops"));
    EXPECT_FALSE(fromColumn(""));
    EXPECT_FALSE(fromColumn("null"));
    // A row whose account column was never set gives the same result as unreadable text: no
    // account.
    EXPECT_FALSE(playlistFromRow(PlaylistRow{}).account);
}

// Values of the wrong type are converted where possible: the number 42 becomes "42", "yes" becomes
// true, "3" becomes 3, 4.9 is cut to 4 and true becomes 1. What cannot be converted, like the
// array given as time zone, costs only that field and not the whole account.
TEST(StoredAccount, ReadsFieldsLeniently)
{
    const auto account = AccountInfo::fromJson(Json::parse(R"({
        "username": 42, "status": "Active", "isTrial": "yes",
        "activeConnections": "3", "maxConnections": 4.9, "serverOffsetMin": true,
        "allowedOutputFormats": ["ts", 1, null, "m3u8"], "message": "",
        "serverTimezone": ["x"], "expDate": "2025-03-01T18:30:00Z"
    })"));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->username, "42");
    EXPECT_EQ(account->status, "Active");
    EXPECT_TRUE(account->isTrial);
    EXPECT_EQ(account->activeConnections, 3);
    EXPECT_EQ(account->maxConnections, 4);
    EXPECT_EQ(account->serverOffsetMin, 1);
    // The null element is skipped and the number 1 is kept as text, so four elements become three.
    EXPECT_EQ(account->allowedOutputFormats, (QStringList{"ts", "1", "m3u8"}));
    EXPECT_EQ(account->message, "");
    EXPECT_EQ(account->serverTimezone, std::nullopt);
    EXPECT_EQ(account->expDate, at(kMarch1));
}

// The limit is 8.64e18 microseconds, which is 100,000,000 days on either side of 1970. The limit
// itself is accepted and one millisecond more is not. Impossible dates such as 30 February are
// refused, not rolled over into March, and a bare number is not taken as a timestamp.
TEST(StoredAccount, DatesAreIsoTextsWithinTheRepresentableRange)
{
    // Digits past the sixth are cut, not rounded: .1234569 gives 123456 microseconds. Offsets are
    // subtracted, so 19:30 at +01:00 and 17:00 at -0130 are both 18:30 UTC.
    const struct {
        Json value;
        std::optional<std::int64_t> micros;
    } cases[] = {
        {"2025-03-01T18:30:00Z", kMarch1},
        {"2025-03-01T18:30:00.000Z", kMarch1},
        {"2025-03-01T18:30:00.123456Z", kMarch1 + 123'456},
        {"2025-03-01T18:30:00.1234569Z", kMarch1 + 123'456},
        {"2025-03-01T19:30:00+01:00", kMarch1},
        {"2025-03-01T17:00:00-0130", kMarch1},
        {"20250301T183000Z", {}}, // no "-" after the year
        {"  2025-03-01T18:30:00Z", kMarch1},
        {"+275760-09-13T00:00:00.000Z", 8'640'000'000'000'000'000},
        {"+275760-09-13T00:00:00.001Z", {}},
        {"275761-01-01T00:00:00Z", {}},
        {"-271821-04-20T00:00:00Z", -8'640'000'000'000'000'000},
        {"2025-02-30T00:00:00Z", {}},
        {"2025-03-01T25:00:00Z", {}},
        {"March 1, 2025", {}},
        {"2025/03/01", {}},
        {"", {}},
        {1740853800, {}},
        {nullptr, {}},
        {Json::array(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.dump());
        const auto account = AccountInfo::fromJson(Json{{"expDate", c.value}});
        // Holds for the unreadable dates as well: a bad date leaves expDate empty but must not
        // discard the account.
        ASSERT_TRUE(account);
        // The instant is wrapped in an optional because the two branches of the conditional need a
        // common type, which a bare UtcMicros and nullopt lack.
        const std::optional<UtcMicros> expected = c.micros ? std::optional(at(*c.micros)) : std::nullopt;
        EXPECT_EQ(account->expDate, expected);
    }
}

TEST(StoredAccount, ADateWithoutZoneIsLocalTime)
{
    // The sign in this POSIX notation counts hours west, hence the minus for a zone east of UTC.
    // The zone has to be in place before fromJson runs, since parsing is what turns the local text
    // into an instant: 21:30 less three hours is 18:30 UTC.
    const test::ScopedTimeZone zone("XYZ-3"); // three hours east of UTC, no daylight saving
    const auto account = AccountInfo::fromJson(Json{{"createdAt", "2025-03-01T21:30:00"}, {"fetchedAt", "2025-03-02"}});
    ASSERT_TRUE(account);
    EXPECT_EQ(account->createdAt, at(kMarch1));
    // Midnight local is 21:00 UTC of the day before.
    EXPECT_EQ(account->fetchedAt, at(kMarch1 + 150LL * 60 * 1'000'000));
}

// The fraction has three digits when the instant is a whole number of milliseconds and six
// otherwise: 5000 microseconds print as .005, while 5001 print as .005001.
TEST(IsoUtcText, MillisecondsAlwaysMicrosecondsWhenPresent)
{
    EXPECT_EQ(utcTimeText(at(kMarch1)), "2025-03-01T18:30:00.000Z");
    EXPECT_EQ(utcTimeText(at(kMarch1 + 5'000)), "2025-03-01T18:30:00.005Z");
    EXPECT_EQ(utcTimeText(at(kMarch1 + 5'001)), "2025-03-01T18:30:00.005001Z");
    // One microsecond before 1970 has to borrow from the previous second. Plain division towards
    // zero would put it on the wrong side of midnight.
    EXPECT_EQ(utcTimeText(at(-1)), "1969-12-31T23:59:59.999999Z");
    // Years beyond four digits are written with a sign and six digits, the same form the parser
    // accepts at both ends of the range.
    EXPECT_EQ(utcTimeText(at(8'640'000'000'000'000'000)), "+275760-09-13T00:00:00.000Z");
    EXPECT_EQ(utcTimeText(at(-8'640'000'000'000'000'000)), "-271821-04-20T00:00:00.000Z");
    // The stored form reads back to the same instant.
    for (std::int64_t micros : {kMarch1 + 5'001, std::int64_t(-1), std::int64_t(8'640'000'000'000'000'000)}) {
        const auto account = AccountInfo::fromJson(Json{{"fetchedAt", utcTimeText(at(micros)).toStdString()}});
        ASSERT_TRUE(account);
        EXPECT_EQ(account->fetchedAt, at(micros));
    }
}

// QDateTime counts milliseconds, so the conversion loses the rest: 1999 microseconds past the
// second become 1 millisecond, and converting back gives 1000. An invalid QDateTime gives no
// value.
TEST(UtcMicrosConversion, ToAndFromQDateTime)
{
    const QDateTime dt = toDateTime(at(kMarch1 + 1'999));
    EXPECT_EQ(dt.toMSecsSinceEpoch(), kMarch1 / 1000 + 1);
    EXPECT_EQ(dt.timeSpec(), Qt::UTC);
    // Cutting towards zero would give 0 here and move the instant into the future.
    EXPECT_EQ(toDateTime(at(-1)).toMSecsSinceEpoch(), -1) << "rounded towards the past";
    EXPECT_EQ(utcFromDateTime(dt), at(kMarch1 + 1'000));
    EXPECT_EQ(utcFromDateTime(QDateTime()), std::nullopt);
    // Paris is one hour ahead of UTC on this date, so 19:30 there is the same instant as kMarch1.
    const QDateTime paris(QDate(2025, 3, 1), QTime(19, 30), QTimeZone("Europe/Paris"));
    EXPECT_EQ(utcFromDateTime(paris), at(kMarch1));
}

// The column holds raw microseconds, so any 64-bit number can turn up. Values even one microsecond
// past the date limit are dropped, while 0 is a real instant and does not mean "never synced".
TEST(PlaylistFromRow, LastGuideSyncOutsideTheRangeIsNone)
{
    const struct {
        std::optional<std::int64_t> micros;
        bool present;
    } cases[] = {
        {std::nullopt, false},
        {0, true},
        {kMarch1 + 1, true},
        {8'640'000'000'000'000'000, true},
        {8'640'000'000'000'000'001, false},
        {-8'640'000'000'000'000'001, false},
        {std::numeric_limits<std::int64_t>::max(), false},
        {std::numeric_limits<std::int64_t>::min(), false},
    };
    for (const auto &c : cases) {
        PlaylistRow row;
        row.lastEpgSync = c.micros;
        const Playlist p = playlistFromRow(row);
        // An assertion that ends the test on a mismatch, because the check below dereferences the
        // value.
        ASSERT_EQ(p.lastEpgSync.has_value(), c.present) << c.micros.value_or(-1);
        if (c.present) {
            EXPECT_EQ(p.lastEpgSync->time_since_epoch().count(), *c.micros);
        }
    }
}

// The row a companion writes when every column is present; fails the test
// for a column the companion leaves out.
PlaylistRow rowOf(const PlaylistsCompanion &c, qint64 id)
{
    PlaylistRow row;
    row.id = id;
// Expanded once per entry of the column list, so a column added to that list is checked without
// touching this test. Only the field and column name are used. The id is skipped because the
// companion leaves it unset. EXPECT is needed here, as the ASSERT macros cannot be used in a
// function that returns a value.
#define TORVEL_TEST_TAKE(f, column, k, n, d, s, e)                              \
    if (std::string_view(column) != "id") {                                     \
        EXPECT_TRUE(c.f.present()) << "column " << column << " is not written"; \
        if (c.f.present())                                                      \
            row.f = c.f.get();                                                  \
    }
    TORVEL_PLAYLISTS_COLUMNS(TORVEL_TEST_TAKE)
#undef TORVEL_TEST_TAKE
    return row;
}

TEST(PlaylistRowMapping, RoundTripKeepsEveryField)
{
    const Playlist original = xtreamPlaylist();
    const PlaylistsCompanion companion = playlistToCompanion(original);
    EXPECT_FALSE(companion.id.present()) << "the id is the database's to assign";
    // The id comes from the original, since the companion doesn't carry one and the comparison
    // below includes it.
    const Playlist back = playlistFromRow(rowOf(companion, original.id));
    EXPECT_EQ(back, original);
    EXPECT_EQ(qHash(back), qHash(original));

    // The counterpart to the full sample: nearly everything is unset, which shows that missing
    // values come back as missing and not as empty texts.
    Playlist file;
    file.id = 2;
    file.uid = "f";
    file.kind = PlaylistKind::m3uFile;
    file.m3uFilePath = "/data/playlists/f.m3u";
    EXPECT_EQ(playlistFromRow(rowOf(playlistToCompanion(file), 2)), file);
}

// Repeats the round trip through real SQL storage, with a name outside Latin script and a sync
// time before 1970 to exercise text encoding and negative integers.
TEST(PlaylistRowMapping, RoundTripThroughTheDatabaseFile)
{
    test::TempDatabase temp;
    Playlist xtream = xtreamPlaylist();
    Playlist file;
    file.uid = "f";
    file.kind = PlaylistKind::m3uFile;
    file.name = "\u0642\u0646\u0648\u0627\u062A";
    file.m3uFilePath = "/data/playlists/f.m3u";
    file.epgUrls = {"http://g/1.xml", "http://g/2.xml"};
    file.lastEpgSync = at(-1);

    // The insert yields the assigned id, which is copied into the model so that the later
    // whole-record comparisons can hold.
    xtream.id = test::runTask(temp.db->insert(playlistToCompanion(xtream)));
    file.id = test::runTask(temp.db->insert(playlistToCompanion(file)));
    EXPECT_GT(xtream.id, 0);
    EXPECT_NE(file.id, xtream.id);

    // Ordering by id puts the xtream row first, because it was inserted first.
    const auto rows =
        test::runTask(temp.db->select<PlaylistRow>(QStringLiteral("SELECT * FROM playlists ORDER BY id")));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(playlistFromRow(rows[0]), xtream);
    EXPECT_EQ(playlistFromRow(rows[1]), file);

    // No column of the row holds a password: only the credential key.
    test::RawSqlite raw(temp.path);
    EXPECT_EQ(raw.one(QStringLiteral("SELECT password_ref FROM playlists WHERE id = %1").arg(xtream.id)),
              "pw:" + xtream.uid);
    // Asks SQL for IS NULL, since reading the column as text might not tell NULL from an empty
    // string.
    EXPECT_EQ(raw.one(QStringLiteral("SELECT password_ref IS NULL FROM playlists WHERE id = %1").arg(file.id)), "1");
}

TEST(PlaylistRowMapping, WritesStoredTextsAndCleansNumbers)
{
    Playlist p = xtreamPlaylist();
    // NaN is not equal to itself, so storing it would make a playlist differ from its own copy. It
    // is written as 0.0.
    p.catchupCorrectionH = std::nan("");
    p.account->serverOffsetMin.reset();
    const PlaylistRow row = rowOf(playlistToCompanion(p), 0);
    EXPECT_EQ(row.catchupCorrectionH, 0.0);
    EXPECT_EQ(row.kind, "xtream");
    EXPECT_EQ(row.liveFormat, "m3u8");
    EXPECT_EQ(row.catchupStyle, "php");
    EXPECT_EQ(row.encoding, "cp1256");
    EXPECT_EQ(row.epgUrls, R"(["http://guide.example/a.xml",""])");
    EXPECT_EQ(row.headerEpgUrls, R"(["http://guide.example/h.xml"])");
    EXPECT_EQ(row.lastEpgSync, kMarch1 + 7);
    EXPECT_EQ(row.passwordRef, "pw:" + p.uid);
    ASSERT_TRUE(row.accountJson);
    const Json account = Json::parse(row.accountJson->toStdString());
    EXPECT_EQ(account["expDate"], "2025-03-31T18:30:00.000Z");
    EXPECT_EQ(account["createdAt"], "2025-03-01T18:29:59.876544Z");
    // The unset offset is stored as an explicit null under its key. The playlist's own
    // serverOffsetMin is a separate field and is untouched by the reset.
    EXPECT_TRUE(account["serverOffsetMin"].is_null());

    // For a default playlist the empty lists are still written, as "[]", whereas account and last
    // sync stay null.
    const PlaylistRow emptyRow = rowOf(playlistToCompanion(Playlist{}), 0);
    EXPECT_EQ(emptyRow.epgUrls, "[]");
    EXPECT_FALSE(emptyRow.accountJson);
    EXPECT_FALSE(emptyRow.lastEpgSync);
}

// The order can be tested only because ordered_json keeps insertion order; the default nlohmann
// json sorts its keys. Unset fields such as m3uUrl still appear, with null as value.
TEST(PlaylistJson, KeysInFieldOrderWithStoredTexts)
{
    const Json json = xtreamPlaylist().toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expected = {"id",
                                               "uid",
                                               "kind",
                                               "name",
                                               "baseUrl",
                                               "username",
                                               "passwordRef",
                                               "m3uUrl",
                                               "m3uFilePath",
                                               "epgUrls",
                                               "headerEpgUrls",
                                               "userAgent",
                                               "allowBadCert",
                                               "liveFormat",
                                               "catchupCorrectionH",
                                               "catchupStyle",
                                               "encoding",
                                               "refreshHours",
                                               "sort",
                                               "isActive",
                                               "account",
                                               "serverOffsetMin",
                                               "authBlocked",
                                               "lastEpgSync"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(json["id"], 7);
    EXPECT_EQ(json["kind"], "xtream");
    EXPECT_EQ(json["liveFormat"], "m3u8");
    EXPECT_TRUE(json["m3uUrl"].is_null());
    EXPECT_TRUE(json["catchupCorrectionH"].is_number_float());
    EXPECT_EQ(json["lastEpgSync"], "2025-03-01T18:30:00.000007Z");
    // The status is written as received, blanks included. Only state() trims it.
    EXPECT_EQ(json["account"]["status"], " Active ");

    const Json account = fullAccount().toJson();
    keys.clear();
    for (auto it = account.begin(); it != account.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> accountKeys = {"username",          "status",
                                                  "expDate",           "isTrial",
                                                  "activeConnections", "maxConnections",
                                                  "createdAt",         "allowedOutputFormats",
                                                  "message",           "serverTimestampNow",
                                                  "serverOffsetMin",   "serverTimezone",
                                                  "fetchedAt"};
    EXPECT_EQ(keys, accountKeys);
    EXPECT_EQ(AccountInfo::fromJson(account), fullAccount());

    Playlist bare;
    EXPECT_TRUE(bare.toJson()["account"].is_null());
    EXPECT_TRUE(bare.toJson()["lastEpgSync"].is_null());
}

// These texts may end up in logs, so they carry the id, uid, kind and name but no server, user
// name or credential key. The account text shows the derived state and active/max connections,
// with the word null for unset values.
TEST(PlaylistTextForms, ShowNoAddressUserOrKey)
{
    const Playlist p = xtreamPlaylist();
    EXPECT_EQ(p.toString(), "Playlist(id: 7, uid: 5f0c6a9e-8f7b-4c1e-9d3a-2b6f1e0c4d5a, kind: xtream, name: Home)");
    EXPECT_FALSE(p.toString().contains(u"10.0.0.5"));
    EXPECT_FALSE(p.toString().contains(u"bob"));
    EXPECT_FALSE(p.toString().contains(u"pw:"));

    EXPECT_EQ(fullAccount().toString(),
              "AccountInfo(state: active, expires: 2025-03-31T18:30:00.000Z, connections: 1/2)");
    EXPECT_EQ(AccountInfo{}.toString(), "AccountInfo(state: unknown, expires: null, connections: null/null)");
}

// Zero and minus zero compare equal but differ in their bits, so a hash taken over the raw bytes
// would break the rule that equal values hash alike, and the set would hold two entries.
TEST(PlaylistEquality, HashAgreesWithEquality)
{
    Playlist a = xtreamPlaylist();
    Playlist b = xtreamPlaylist();
    a.catchupCorrectionH = 0.0;
    b.catchupCorrectionH = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ((QSet<Playlist>{a, b}).size(), 1);

    // The same two formats in another order count as a different account, so the comparison is by
    // sequence.
    b.account->allowedOutputFormats = {"ts", "m3u8"};
    EXPECT_NE(a, b);
    // Copies a again so that the next inequality can come only from the one-microsecond difference
    // in the sync time.
    b = a;
    b.lastEpgSync = at(kMarch1 + 8);
    EXPECT_NE(a, b);
    // Fifty playlists that differ only in sort must give fifty hashes, which shows that sort takes
    // part in the hash.
    QSet<size_t> hashes;
    for (int sort = 0; sort < 50; ++sort) {
        Playlist p = a;
        p.sort = sort;
        hashes.insert(qHash(p));
    }
    EXPECT_EQ(hashes.size(), 50);
}

// The sort number decides first, so a with id 9 comes before b with id 1. Once both have sort 1
// the ids decide and the order flips. Zero is returned only when both agree.
TEST(PlaylistOrder, SortThenId)
{
    Playlist a, b;
    a.sort = 1;
    a.id = 9;
    b.sort = 2;
    b.id = 1;
    EXPECT_LT(comparePlaylistOrder(a, b), 0);
    EXPECT_GT(comparePlaylistOrder(b, a), 0);
    b.sort = 1;
    EXPECT_GT(comparePlaylistOrder(a, b), 0);
    b.id = 9;
    EXPECT_EQ(comparePlaylistOrder(a, b), 0);
}

// The kind selects which address counts. For xtream the key is host, port and user: the default
// port is written out, the path dropped, the host lower-cased, and the user trimmed with its case
// kept. For an M3U link the whole address counts, without the fragment or the scheme's default
// port. File playlists have no key.
TEST(PlaylistIdentityKey, NormalisesTheSourceAddress)
{
    const std::optional<QString> none;
    // Port 443 is dropped only for https and 80 only for http. Characters such as { and | are
    // escaped, but existing escapes stay as they are, so %7Bz%7D is not escaped twice. A percent
    // sign without two hex digits after it becomes %25, as in 50%off. Brackets keep [1::1]:81 and
    // [1::1:81] apart.
    const struct {
        PlaylistKind kind;
        std::optional<QString> baseUrl;
        std::optional<QString> m3uUrl;
        std::optional<QString> username;
        std::optional<QString> key;
    } cases[] = {
        {PlaylistKind::xtream, "http://10.0.0.5", none, " bob ", "xtream|10.0.0.5:80|bob"},
        {PlaylistKind::xtream, "http://10.0.0.5:80/", none, "bob", "xtream|10.0.0.5:80|bob"},
        {PlaylistKind::xtream, " HTTPS://Host.Example/x ", none, "Bob", "xtream|host.example:443|Bob"},
        {PlaylistKind::xtream, "http://h:8080", "http://ignored/", "u", "xtream|h:8080|u"},
        {PlaylistKind::xtream, "ftp://10.0.0.5", none, "bob", none},
        {PlaylistKind::xtream, "http://", none, "bob", none},
        {PlaylistKind::xtream, "10.0.0.5", none, "bob", none},
        {PlaylistKind::xtream, "http://10.0.0.5", none, "  ", none},
        {PlaylistKind::xtream, "http://10.0.0.5", none, none, none},
        {PlaylistKind::xtream, none, none, "bob", none},
        {PlaylistKind::m3uUrl, none, "HTTPS://10.0.0.5:443/list.m3u?x=1#top", none,
         "m3u_url|https://10.0.0.5/list.m3u?x=1"},
        {PlaylistKind::m3uUrl, none, "https://10.0.0.5/list.m3u?x=1", none, "m3u_url|https://10.0.0.5/list.m3u?x=1"},
        {PlaylistKind::m3uUrl, none, "http://10.0.0.5", none, "m3u_url|http://10.0.0.5/"},
        {PlaylistKind::m3uUrl, none, "http://10.0.0.5:443/l", none, "m3u_url|http://10.0.0.5:443/l"},
        {PlaylistKind::m3uUrl, none, "https://10.0.0.5:80/l", none, "m3u_url|https://10.0.0.5:80/l"},
        {PlaylistKind::m3uUrl, none, "http://u:p@Host/l?", none, "m3u_url|http://u:p@host/l?"},
        {PlaylistKind::m3uUrl, none, "http://[1::1]:81/l", none, "m3u_url|http://[1::1]:81/l"},
        {PlaylistKind::m3uUrl, none, "http://[1::1:81]/l", none, "m3u_url|http://[1::1:81]/l"},
        {PlaylistKind::m3uUrl, none, "http://[::1]:80/l", none, "m3u_url|http://[::1]/l"},
        {PlaylistKind::m3uUrl, none, "http://h/get.php?a={x}|y^&b=%7Bz%7D", none,
         "m3u_url|http://h/get.php?a=%7Bx%7D%7Cy%5E&b=%7Bz%7D"},
        {PlaylistKind::m3uUrl, none, "http://h/l?d=50%off", none, "m3u_url|http://h/l?d=50%25off"},
        {PlaylistKind::xtream, "http://h:8080/{p}|x", none, "u", "xtream|h:8080|u"},
        {PlaylistKind::m3uUrl, none, "ftp://h/l", none, none},
        {PlaylistKind::m3uUrl, "http://h", none, none, none},
        {PlaylistKind::m3uFile, "http://h", "http://h/l", "u", none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.baseUrl.value_or("-") + " " + c.m3uUrl.value_or("-")).toStdString());
        EXPECT_EQ(playlistIdentityKey(c.kind, c.baseUrl, c.m3uUrl, c.username), c.key);
    }
}

// Ties two separate parsers together: a link that passes validation but yields no key could never
// be matched by address on a later import.
TEST(PlaylistIdentityKey, EveryLinkThatValidationAcceptsHasOne)
{
    int accepted = 0;
    for (const char *link : {"http://h/l.m3u", "http://h/get.php?u=a&p=b|c", "http://h/{x}/^y", "http://h/l?50%",
                             "http://h/%zz", "h.example:8080/get.php?x=`a`", "http://h/a b", "http://[::1]:81/l"}) {
        const auto valid = validateHttpUrl(QString::fromUtf8(link));
        if (!valid.isAccepted())
            continue;
        ++accepted;
        SCOPED_TRACE(link);
        // Uses the value returned by validation, not the raw link, since one of the samples has no
        // scheme and an address without one gives no key.
        EXPECT_TRUE(playlistIdentityKey(PlaylistKind::m3uUrl, std::nullopt, valid.value(), std::nullopt));
        EXPECT_TRUE(playlistIdentityKey(PlaylistKind::xtream, valid.value(), std::nullopt, QStringLiteral("u")));
    }
    // Rejected links are skipped, so without this minimum the test would pass even if validation
    // refused all eight.
    EXPECT_GE(accepted, 6);
}

// The result maps each incoming uid to its stored playlist and omits those without a match. One
// stored playlist may serve several incoming ones: new1 and dup both end at id 2.
TEST(MatchExistingPlaylists, ByUidFirstThenByIdentityInListOrder)
{
    const auto stored = [](std::int64_t id, std::int64_t sort, const char *uid, const char *base) {
        Playlist p;
        p.id = id;
        p.sort = sort;
        p.uid = uid;
        p.kind = PlaylistKind::xtream;
        p.baseUrl = QString::fromUtf8(base);
        p.username = "bob";
        return p;
    };
    // Both a.example entries give the key xtream|a.example:80|bob. s2 wins with sort 1 against 5,
    // although s1 stands first in this list. s4 has no key and so can be found only by its uid.
    const QList<Playlist> existing = {
        stored(1, 5, "s1", "http://a.example"),
        stored(2, 1, "s2", "http://a.example:80/"), // same key as s1, earlier in list order
        stored(3, 0, "s3", "http://b.example"),
        stored(4, 0, "s4", "not an address"),
    };
    // The first dup would match s3 through b.example. The second matches s2 and overwrites it, so
    // the expected id is 2.
    const QList<IncomingPlaylist> incoming = {
        {"s3", PlaylistKind::xtream, "http://elsewhere.example", {}, "bob"}, // uid wins over a different server
        {"new1", PlaylistKind::xtream, "http://A.example", {}, " bob "},     // key: s2 wins over s1
        {"new2", PlaylistKind::xtream, "garbage", {}, "bob"},                // no key, unknown uid
        {"new3", PlaylistKind::m3uUrl, {}, "http://c.example/l.m3u", {}},    // unknown key
        {"dup", PlaylistKind::xtream, "http://b.example", {}, "bob"},
        {"dup", PlaylistKind::xtream, "http://a.example", {}, "bob"}, // later entry replaces earlier
    };
    const auto result = matchExistingPlaylists(incoming, existing);
    // Six entries hold five different uids, of which new2 and new3 find nothing, leaving three.
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result.value("s3").id, 3);
    EXPECT_EQ(result.value("new1").id, 2);
    EXPECT_EQ(result.value("dup").id, 2);
    // Absence is checked with contains, because value() on a missing key would return a default
    // playlist.
    EXPECT_FALSE(result.contains("new2"));
    EXPECT_FALSE(result.contains("new3"));
}

} // namespace
} // namespace torvel
