/*
 * Pins down the JSON readers and decoders, together with helpers for dates, addresses,
 * identifiers, free space and diagnostics. Most tests walk a table of inputs and expected results,
 * with SCOPED_TRACE naming the failing row. The readers throw nothing on unusable values: they
 * give nullopt, an empty container or the caller's default, and they accept the null pointer that
 * a failed jsonMember lookup returns. Decoding is strict instead: jsonDecodeText throws
 * JsonDecodeError, and the try forms turn such failures into nullopt.
 */
#include "frame/json.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

using namespace torvel;

namespace {

// Goes straight to the library parser, so the reader tests do not depend on jsonDecodeText.
Json parse(const char *text) { return Json::parse(text); }

// Turns an optional into text for comparison and for readable failures. Strings are quoted, so a
// value spelling none stays distinct from an absent one.
template <typename T>
std::string describe(const std::optional<T> &v)
{
    if (!v)
        return "none";
    // The choice must be made at compile time: std::to_string does not take a QString, and a
    // number has no toStdString, so an ordinary if would not compile.
    if constexpr (std::is_same_v<T, QString>)
        return '"' + v->toStdString() + '"';
    else
        return std::to_string(*v);
}

} // namespace

TEST(JsonReaders, StringReadsScalarsAndRejectsContainers)
{
    struct Case {
        const char *json;
        std::optional<QString> expected;
    };
    // Blank text counts as absent, but text with content keeps its outer blanks. Numbers lose a
    // needless fraction or exponent: 2.50 gives 2.5 and 1e3 gives 1000. The value
    // 18446744073709551615 is the largest unsigned 64-bit number and would turn into -1 if it were
    // read as signed.
    const Case cases[] = {
        {R"("  word  ")", QStringLiteral("  word  ")},
        {R"("   ")", std::nullopt},
        {R"("")", std::nullopt},
        {"2.50", QStringLiteral("2.5")},
        {"1e3", QStringLiteral("1000")},
        {"3.0", QStringLiteral("3")},
        {"-0.5", QStringLiteral("-0.5")},
        {"0.1", QStringLiteral("0.1")},
        {"42", QStringLiteral("42")},
        {"-7", QStringLiteral("-7")},
        {"18446744073709551615", QStringLiteral("18446744073709551615")},
        {"1e20", QStringLiteral("100000000000000000000")},
        {"true", QStringLiteral("true")},
        {"false", QStringLiteral("false")},
        {R"({"a":1})", std::nullopt},
        {"[1]", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(describe(jsonString(parse(c.json))), describe(c.expected));
    }
    // JSON text has no spelling for infinity or NaN, so these values are built directly from
    // doubles.
    EXPECT_EQ(jsonString(Json(std::numeric_limits<double>::infinity())), QStringLiteral("Infinity"));
    EXPECT_EQ(jsonString(Json(-std::numeric_limits<double>::infinity())), QStringLiteral("-Infinity"));
    EXPECT_EQ(jsonString(Json(std::nan(""))), QStringLiteral("NaN"));
    // The cast selects the pointer overload; a Json can also be built from a bare nullptr, which
    // would test a JSON null instead.
    EXPECT_EQ(jsonString(static_cast<const Json *>(nullptr)), std::nullopt);
}

// Differs from jsonString in keeping blank and empty texts, for callers that must tell an empty
// value from an absent one. Null and containers are still absent.
TEST(JsonReaders, TextKeepsBlankTexts)
{
    EXPECT_EQ(jsonText(parse(R"("  ")")), QStringLiteral("  "));
    EXPECT_EQ(jsonText(parse(R"("")")), QString());
    EXPECT_EQ(jsonText(parse("5")), QStringLiteral("5"));
    EXPECT_EQ(jsonText(parse("true")), QStringLiteral("true"));
    EXPECT_EQ(jsonText(parse("null")), std::nullopt);
    EXPECT_EQ(jsonText(parse("{}")), std::nullopt);
}

TEST(JsonReaders, IntReadsNumbersTextsAndBooleans)
{
    constexpr qint64 maxInt = std::numeric_limits<qint64>::max();
    constexpr qint64 minInt = std::numeric_limits<qint64>::min();
    struct Case {
        const char *json;
        std::optional<qint64> expected;
    };
    // Fractions are cut toward zero, so -3.99 gives -3. Text may carry outer blanks, a sign and
    // leading zeros, but a dot needs digits on both sides and an exponent is refused, although the
    // bare number 9.2e18 is accepted. Values outside the signed 64-bit range give nullopt instead
    // of wrapping: 9223372036854775807 is read, and one more is absent.
    const Case cases[] = {
        {R"("  42.9  ")", 42},
        {R"("+7")", 7},
        {R"("-0012")", -12},
        {R"("-3.99")", -3},
        {R"("4e2")", std::nullopt},
        {R"("99999999999999999999")", std::nullopt},
        {R"("9223372036854775807")", maxInt},
        {R"("9223372036854775808")", std::nullopt},
        {R"("-9223372036854775808")", minInt},
        {R"("1.")", std::nullopt},
        {R"(".5")", std::nullopt},
        {R"("12a")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("+-1")", std::nullopt},
        {"\"\\u0661\\u0662\"", std::nullopt}, // Arabic-Indic digits are not digits here
        {"2.9", 2},
        {"-1.7", -1},
        {"1e19", std::nullopt},
        {"-9.3e18", std::nullopt},
        {"9.2e18", 9200000000000000000LL},
        {"9223372036854775807", maxInt},
        {"18446744073709551615", std::nullopt},
        {"true", 1},
        {"false", 0},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
        {R"({"a":1})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(describe(jsonInt(parse(c.json))), describe(c.expected));
    }
    // Converting infinity or NaN to an integer is undefined behaviour in C++, so the reader has to
    // reject them before any cast.
    EXPECT_EQ(jsonInt(Json(std::numeric_limits<double>::infinity())), std::nullopt);
    EXPECT_EQ(jsonInt(Json(std::nan(""))), std::nullopt);
    EXPECT_EQ(jsonInt(static_cast<const Json *>(nullptr)), std::nullopt);
}

TEST(JsonReaders, BoolReadsWordsAndNumbersElseDefault)
{
    struct Case {
        const char *json;
        bool fallback;
        bool expected;
    };
    // Where the value should decide, the fallback is the opposite of the expected result, so a
    // reader that merely returned its default would fail. Words are matched without case or outer
    // blanks, and a number is true unless it is zero, which makes -0.5 true. Unknown words, empty
    // text, null and containers leave the default in place.
    const Case cases[] = {
        {R"("  YES ")", false, true}, {R"("on")", false, true},     {R"("Y")", false, true},    {R"("1")", false, true},
        {R"("true")", false, true},   {R"("Off")", true, false},    {R"("n")", true, false},    {R"("0")", true, false},
        {R"("FALSE")", true, false},  {R"("maybe")", false, false}, {R"("maybe")", true, true}, {R"("")", true, true},
        {"0.0", true, false},         {"2", false, true},           {"-0.5", false, true},      {"0", true, false},
        {"true", false, true},        {"false", true, false},       {"null", true, true},       {"[]", true, true},
        {"{}", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.json) + (c.fallback ? " default true" : " default false"));
        EXPECT_EQ(jsonBool(parse(c.json), c.fallback), c.expected);
    }
    // Without a second argument the default is false.
    EXPECT_FALSE(jsonBool(static_cast<const Json *>(nullptr)));
    EXPECT_TRUE(jsonBool(static_cast<const Json *>(nullptr), true));
}

TEST(JsonReaders, MapCopiesObjectsInOrder)
{
    // The keys are deliberately out of alphabetical order: a sorting container would yield a, m, z
    // and fail the checks below.
    const JsonObject m = jsonMap(parse(R"({"z":1,"a":"x","m":[2]})"));
    ASSERT_EQ(m.size(), 3u);
    auto it = m.begin();
    EXPECT_EQ(it->first, "z");
    EXPECT_EQ((++it)->first, "a");
    EXPECT_EQ((++it)->first, "m");
    EXPECT_EQ(jsonInt(jsonMember(m, "z")), 1);
    EXPECT_EQ(jsonMember(m, "missing"), nullptr);

    // Anything other than an object gives an empty map, so callers can iterate without testing the
    // kind first.
    EXPECT_TRUE(jsonMap(parse("[1,2]")).empty());
    EXPECT_TRUE(jsonMap(parse(R"("text")")).empty());
    EXPECT_TRUE(jsonMap(static_cast<const Json *>(nullptr)).empty());
}

TEST(JsonReaders, MemberLooksUpWithoutThrowing)
{
    const Json obj = parse(R"({"stream_id":"12","info":{"name":"A"}})");
    EXPECT_EQ(jsonInt(jsonMember(obj, "stream_id")), 12);
    EXPECT_EQ(jsonString(jsonMember(jsonMember(obj, "info"), "name")), QStringLiteral("A"));
    EXPECT_EQ(jsonMember(obj, "nope"), nullptr);
    // The inner lookup returns null and the outer one passes it on, so a nested path needs a
    // single check at its end.
    EXPECT_EQ(jsonMember(jsonMember(obj, "nope"), "name"), nullptr);
    // An array is not indexed by a numeric key; it simply has no members.
    EXPECT_EQ(jsonMember(parse("[1]"), "0"), nullptr);
    EXPECT_EQ(jsonString(jsonMember(obj, "nope")), std::nullopt);
}

TEST(JsonReaders, StringListsStrictAndLoose)
{
    struct Case {
        const char *json;
        QStringList strict;
        QStringList loose;
    };
    // The strict list keeps blank entries and the loose one drops them; both turn scalars into
    // text and skip null and nested containers. A lone text or number acts as a list of one, but a
    // lone blank text gives an empty list even in strict mode. A lone true is ignored too,
    // although true inside an array is kept.
    const Case cases[] = {
        {R"(["", 5, null])", {QString(), QStringLiteral("5")}, {QStringLiteral("5")}},
        {R"(["a", " ", true, {"x":1}, [2], 1.5])",
         {QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("true"), QStringLiteral("1.5")},
         {QStringLiteral("a"), QStringLiteral("true"), QStringLiteral("1.5")}},
        {R"("  ")", {}, {}},
        {R"("one")", {QStringLiteral("one")}, {QStringLiteral("one")}},
        {"7", {QStringLiteral("7")}, {QStringLiteral("7")}},
        {"2.0", {QStringLiteral("2")}, {QStringLiteral("2")}},
        {"true", {}, {}},
        {R"({"a":"b"})", {}, {}},
        {"null", {}, {}},
        {"[]", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(jsonStringList(parse(c.json)), c.strict);
        EXPECT_EQ(jsonStringListLoose(parse(c.json)), c.loose);
    }
}

TEST(JsonDecoding, KeepsOrderNumberKindsAndScalars)
{
    const Json v = jsonDecodeText(QStringLiteral(R"({"b":10,"a":10.0,"c":"é"})"));
    ASSERT_TRUE(v.is_object());
    EXPECT_EQ(v.begin().key(), "b");
    // The integer and floating kinds must survive decoding, or 10.0 would be written back as 10
    // and the round trip below would differ.
    EXPECT_TRUE(v["b"].is_number_integer());
    EXPECT_TRUE(v["a"].is_number_float());
    EXPECT_EQ(v.dump(), R"({"b":10,"a":10.0,"c":"é"})");
    // A document may be a bare scalar, with blanks around it, and both QString and QByteArray are
    // accepted.
    EXPECT_EQ(jsonDecodeText(QStringLiteral("\"x\"")), Json("x"));
    EXPECT_EQ(jsonDecodeText(QByteArray("  12 ")), Json(12));
}

TEST(JsonDecoding, MalformedTextThrowsTypedErrorWithOffset)
{
    // Covers empty input, truncated input, a missing value, a trailing comma, a cut literal, text
    // after the document and an unknown escape.
    const char *bad[] = {"", "{", R"({"a":})", "[1,]", "tru", "{} x", "\"\\x\""};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        try {
            jsonDecodeText(QString::fromUtf8(text));
            // Reached when nothing was thrown; without it, wrongly accepted input would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const JsonDecodeError &e) {
            EXPECT_NE(std::string(e.what()).find("malformed JSON"), std::string::npos);
            // The library's exception prefix must not leak into the message, so callers see the
            // same wording whatever parser is beneath.
            EXPECT_EQ(std::string(e.what()).find("json.exception"), std::string::npos) << e.what();
            // The offset may lie one past the last byte, as an error at the end of input is
            // noticed only there; for the empty text the limit is 1.
            EXPECT_LE(e.offset(), std::strlen(text) + 1);
        }
    }
}

TEST(JsonDecoding, NestingBeyondTheBoundIsMalformed)
{
    // Gives the opening characters followed by as many closing ones, so the text is well formed
    // and depth is the sole reason to refuse it.
    const auto nested = [](int levels, char open, char close) {
        return QByteArray(levels, open) + QByteArray(levels, close);
    };
    // Objects one level too deep. Every level adds the five characters of an opening brace, a
    // quoted k and a colon, which is where the factor 5 in the expected offset comes from.
    const QByteArray objects = [] {
        QByteArray text;
        for (int i = 0; i < kMaxJsonDepth + 1; ++i)
            text += "{\"k\":";
        return text + "1" + QByteArray(kMaxJsonDepth + 1, '}');
    }();
    // The bound is inclusive: exactly kMaxJsonDepth levels are still accepted.
    EXPECT_NO_THROW(jsonDecodeText(nested(kMaxJsonDepth, '[', ']')));
    EXPECT_TRUE(tryJsonDecodeBytes(nested(kMaxJsonDepth, '[', ']')).has_value());
    // Brackets inside strings do not count.
    EXPECT_NO_THROW(jsonDecodeText(QByteArray("[\"") + QByteArray(2000, '[') + "\"]"));
    struct Case {
        const char *name;
        QByteArray text;
        std::size_t offset;
    };
    // The offset is the zero-based place of the first bracket beyond the bound. After
    // kMaxJsonDepth array brackets that index is kMaxJsonDepth itself, and a million levels must
    // report the same place as one level too many.
    const Case cases[] = {
        {"arrays", nested(kMaxJsonDepth + 1, '[', ']'), std::size_t(kMaxJsonDepth)},
        {"objects", objects, std::size_t(kMaxJsonDepth * 5)},
        {"a million levels", nested(1000000, '[', ']'), std::size_t(kMaxJsonDepth)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            jsonDecodeText(c.text);
            ADD_FAILURE() << "no error";
        } catch (const JsonDecodeError &e) {
            EXPECT_NE(std::string(e.what()).find("malformed JSON"), std::string::npos);
            EXPECT_EQ(e.offset(), c.offset);
        }
        EXPECT_EQ(tryJsonDecodeBytes(c.text), std::nullopt);
    }
}

TEST(JsonDecoding, NumbersBeyondTheRangeOfADoubleReadAsNull)
{
    // Numbers too large for a double become null, whether written with an exponent or as 400
    // digits. The same characters inside quotes stay text, and 1e-400 is too small instead of too
    // large, so it becomes 0.0.
    const QByteArray text =
        R"({"a":1e400,"b":-2.5E+999,"c":"1e400","d":1.5,"e":1e-400,"f":)" + QByteArray(400, '9') + R"(,"g":[1e400,3]})";
    const Json v = jsonDecodeText(text);
    EXPECT_EQ(v.dump(), R"({"a":null,"b":null,"c":"1e400","d":1.5,"e":0.0,"f":null,"g":[null,3]})");
    EXPECT_EQ(tryJsonDecodeBytes(text), v);
    // Such a null then reads as absent, just like a null written in the text.
    EXPECT_EQ(jsonInt(jsonMember(v, "a")), std::nullopt);
    // Still malformed elsewhere: the error is this reader's own, without the library's text.
    try {
        jsonDecodeText(QByteArray(R"({"a":1e400,})"));
        ADD_FAILURE() << "no error";
    } catch (const JsonDecodeError &e) {
        EXPECT_EQ(std::string(e.what()).find("json.exception"), std::string::npos) << e.what();
        // The closing brace is the twelfth character, so the offset counts the characters read up
        // to and including it. It refers to the text as given: with 1e400 replaced by the shorter
        // null, the count would be 11.
        EXPECT_EQ(e.offset(), 12u);
    }
}

TEST(JsonDecoding, TryDecodeGivesNoneForAbsentEmptyAndMalformed)
{
    EXPECT_EQ(tryJsonDecode(std::nullopt), std::nullopt);
    EXPECT_EQ(tryJsonDecode(QString()), std::nullopt);
    EXPECT_EQ(tryJsonDecode(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(tryJsonDecode(QStringLiteral("{\"a\":")), std::nullopt);
    EXPECT_EQ(tryJsonDecode(QStringLiteral("[1]")), Json::array({1}));
    // The text null is a valid document, so the result holds a JSON null and is not the same as
    // nullopt.
    EXPECT_EQ(tryJsonDecode(QStringLiteral("null")), Json(nullptr));
    EXPECT_EQ(tryJsonDecodeBytes(QByteArray()), std::nullopt);
    // The byte 0xff cannot occur in UTF-8, so the input is refused as malformed.
    EXPECT_EQ(tryJsonDecodeBytes(QByteArray("\xff")), std::nullopt);
    EXPECT_EQ(tryJsonDecodeBytes(QByteArray("{\"k\":true}")), Json({{"k", true}}));
}

TEST(DateTimes, ParsesIsoForms)
{
    struct Case {
        const char *text;
        const char *utc;
    }; // utc empty: none
    // The zone offset is subtracted to reach UTC: 10:20:30+02:00 is 08:20:30, and 01:00-0130 is
    // 02:30. A comma serves as the decimal mark, digits after the milliseconds are dropped, and
    // minutes, seconds, separators or the minutes of the offset may be left out.
    const Case zoned[] = {
        {"2024-03-05T10:20:30Z", "2024-03-05T10:20:30.000Z"},
        {"2024-03-05T10:20:30.1234Z", "2024-03-05T10:20:30.123Z"},
        {"2024-03-05 10:20:30,5z", "2024-03-05T10:20:30.500Z"},
        {"2024-03-05T10:20:30+02:00", "2024-03-05T08:20:30.000Z"},
        {"2024-03-05T01:00-0130", "2024-03-05T02:30:00.000Z"},
        {"20240305T102030Z", "2024-03-05T10:20:30.000Z"},
        {"2024-03-05T10Z", "2024-03-05T10:00:00.000Z"},
        {"2024-02-29T23:59:59 +00", "2024-02-29T23:59:59.000Z"},
    };
    for (const Case &c : zoned) {
        SCOPED_TRACE(c.text);
        const auto dt = tryParseDateTime(QString::fromLatin1(c.text));
        // Stops the test here on failure, because the next line dereferences the optional.
        ASSERT_TRUE(dt.has_value());
        EXPECT_EQ(dt->toUTC().toString(Qt::ISODateWithMs), QString::fromLatin1(c.utc));
    }
    // A signed year may have six digits, so +012024 is the year 12024.
    const auto farYear = tryParseDateTime(QStringLiteral("+012024-03-05T00:00:00Z"));
    ASSERT_TRUE(farYear.has_value());
    EXPECT_EQ(farYear->toUTC().date(), QDate(12024, 3, 5));
    // Without a zone the text means local time. The fields are compared instead of the instant,
    // which would vary with the time zone of the machine.
    const auto local = tryParseDateTime(QStringLiteral("2024-03-05 10:20"));
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local->date(), QDate(2024, 3, 5));
    EXPECT_EQ(local->time(), QTime(10, 20));
    const auto dateOnly = tryParseDateTime(QStringLiteral("2024-03-05"));
    ASSERT_TRUE(dateOnly.has_value());
    EXPECT_EQ(dateOnly->time(), QTime(0, 0));

    // Fields out of range must be refused and not carried over: 2023-02-29 may not turn into 1
    // March. Short years, single-digit months, a dangling T and a doubled Z are refused as well.
    const char *bad[] = {"",
                         "yesterday",
                         "2024-13-01",
                         "2023-02-29",
                         "2024-03-05T25:00",
                         "2024-03-05T10:60",
                         "2024-03-05T10:20:61",
                         "2024-03-05T10:20+25:00",
                         "24-03-05",
                         "2024-03-05T",
                         "2024-03-05T10:20:30ZZ",
                         "2024-3-5"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tryParseDateTime(QString::fromLatin1(text)), std::nullopt);
    }
}

TEST(DateTimes, MicrosecondReadingKeepsTheSixFractionDigits)
{
    // The seventh fraction digit is cut, not rounded: .1234567 gives 123456, where rounding would
    // give 123457. In the 1969 row the whole second is -1 and the fraction adds 999999
    // microseconds to -1000000, which leaves -1.
    const struct {
        const char *text;
        std::optional<long long> micros;
    } cases[] = {
        {"2025-01-31T18:04:05.123456Z", 1'738'346'645'123'456LL},
        {"2025-01-31T18:04:05.1234567Z", 1'738'346'645'123'456LL},
        {"2025-01-31T18:04:05.12Z", 1'738'346'645'120'000LL},
        {"2025-01-31T20:04:05.000001+02:00", 1'738'346'645'000'001LL},
        {"1969-12-31T23:59:59.999999Z", -1LL},
        {"2024-13-01", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = tryParseUtcTime(QString::fromLatin1(c.text));
        EXPECT_EQ(t ? std::optional<long long>(microsSinceEpoch(*t)) : std::nullopt, c.micros);
    }
    // A date alone: local midnight, as the millisecond reading says.
    const auto midnight = tryParseDateTime(QStringLiteral("2024-03-05"));
    // Comparing with the millisecond reading keeps the check independent of the local time zone.
    EXPECT_EQ(microsSinceEpoch(*tryParseUtcTime(QStringLiteral("2024-03-05"))), midnight->toMSecsSinceEpoch() * 1000);
}

TEST(JsonDecoding, ALowerNestingLimitForFormatsThatNeverNestDeeply)
{
    // With a limit of 64 the 64th level is allowed and the 65th is refused.
    const QByteArray ok = QByteArray(64, '[') + QByteArray(64, ']');
    const QByteArray deep = QByteArray(65, '[') + QByteArray(65, ']');
    EXPECT_NO_THROW(jsonDecodeText(ok, 64));
    EXPECT_THROW(jsonDecodeText(deep, 64), JsonTooDeep);
    // The limit belongs to the single call; the same text passes under the default bound.
    EXPECT_NO_THROW(jsonDecodeText(deep));
    // Never above the general bound.
    EXPECT_THROW(jsonDecodeText(QByteArray(kMaxJsonDepth + 1, '[') + QByteArray(kMaxJsonDepth + 1, ']'), 100000),
                 JsonTooDeep);
}

TEST(DateTimes, LeadingYear)
{
    // Leading blanks and a sign are accepted, and years may have more than four digits. A bare
    // 2024 gives nullopt, since the year must be followed by the rest of a date, and a year too
    // big for the integer is absent instead of wrapped.
    EXPECT_EQ(leadingYear(QStringLiteral("  2024-01-01")), 2024);
    EXPECT_EQ(leadingYear(QStringLiteral("-0044-03-15")), -44);
    EXPECT_EQ(leadingYear(QStringLiteral("+275760-09-13T00:00:00Z")), 275760);
    EXPECT_EQ(leadingYear(QStringLiteral("99999999999999999999-01-01")), std::nullopt);
    EXPECT_EQ(leadingYear(QStringLiteral("2024")), std::nullopt);
    EXPECT_EQ(leadingYear(QStringLiteral("x2024-01-01")), std::nullopt);
}

TEST(DateTimes, FromEpochMicros)
{
    const auto epoch = dateTimeFromEpochMicros(0);
    ASSERT_TRUE(epoch.has_value());
    EXPECT_EQ(epoch->toString(Qt::ISODate), QStringLiteral("1970-01-01T00:00:00Z"));
    EXPECT_EQ(epoch->timeSpec(), Qt::UTC);

    // Division must round down, not toward zero: -1 microsecond belongs to millisecond -1, whereas
    // plain integer division would give 0 and move the moment past the epoch.
    const auto before = dateTimeFromEpochMicros(-1);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->toMSecsSinceEpoch(), -1);

    const auto stamp = dateTimeFromEpochMicros(1'700'000'000'123'456LL);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->toMSecsSinceEpoch(), 1'700'000'000'123LL);

    // The accepted range is inclusive at both ends: 8.64e18 microseconds are 8.64e15 milliseconds,
    // or 100 million days on either side of 1970.
    const auto last = dateTimeFromEpochMicros(8'640'000'000'000'000'000LL);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->toMSecsSinceEpoch(), 8'640'000'000'000'000LL);
    const auto first = dateTimeFromEpochMicros(-8'640'000'000'000'000'000LL);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->toMSecsSinceEpoch(), -8'640'000'000'000'000LL);

    // These values fit in 64 bits but lie beyond that range, so the range check cannot be left to
    // integer overflow.
    EXPECT_EQ(dateTimeFromEpochMicros(9'000'000'000'000'000'000LL), std::nullopt);
    EXPECT_EQ(dateTimeFromEpochMicros(-9'000'000'000'000'000'000LL), std::nullopt);
    // The smallest 64-bit value has no positive counterpart, so a check that first took the
    // absolute value would overflow here.
    EXPECT_EQ(dateTimeFromEpochMicros(std::numeric_limits<qint64>::min()), std::nullopt);
    EXPECT_EQ(dateTimeFromEpochMicros(std::nullopt), std::nullopt);
}

TEST(Addresses, ParseHttpUrl)
{
    struct Case {
        std::optional<QString> text;
        std::optional<QString> expected;
    };
    // Outer blanks are trimmed, and scheme and host become lower case. Another scheme, a missing
    // host or a blank within the host gives nullopt. Characters not allowed in a query are escaped
    // instead of refused, and a percent sign that starts no valid escape becomes %25, so 50%off
    // turns into 50%25off.
    const Case cases[] = {
        {QStringLiteral("HTTPS://Example.com/x?y=1"), QStringLiteral("https://example.com/x?y=1")},
        {QStringLiteral("  http://h:8080/p  "), QStringLiteral("http://h:8080/p")},
        {QStringLiteral("ftp://h/x"), std::nullopt},
        {QStringLiteral("http://"), std::nullopt},
        {QStringLiteral("http:///path"), std::nullopt},
        {QStringLiteral("http://exa mple.com/"), std::nullopt},
        {QStringLiteral("http://h/get.php?a={x}|y^"), QStringLiteral("http://h/get.php?a=%7Bx%7D%7Cy%5E")},
        {QStringLiteral("http://h/l?d=50%off"), QStringLiteral("http://h/l?d=50%25off")},
        {QStringLiteral("h/x"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<absent>")).toStdString());
        const auto url = parseHttpUrl(c.text);
        EXPECT_EQ(describe(url ? std::optional<QString>(url->toString()) : std::nullopt), describe(c.expected));
    }
}

TEST(Addresses, SafeDecodeComponent)
{
    struct Case {
        QString in;
        QString out;
    };
    // A plus sign stays a plus, as this is component decoding and not form decoding. An incomplete
    // or invalid escape, or bytes that are not UTF-8, gives the input back unchanged instead of an
    // error or replacement characters.
    const Case cases[] = {
        {QStringLiteral("a%20b"), QStringLiteral("a b")},
        {QStringLiteral("a+b"), QStringLiteral("a+b")},
        {QStringLiteral("%70assword"), QStringLiteral("password")},
        {QStringLiteral("%C3%A9t%C3%A9"), QStringLiteral("été")},
        {QStringLiteral("é%21"), QStringLiteral("é!")},
        {QStringLiteral("abc%2"), QStringLiteral("abc%2")},
        {QStringLiteral("abc%"), QStringLiteral("abc%")},
        {QStringLiteral("pass%zz"), QStringLiteral("pass%zz")},
        {QStringLiteral("%FF%FE"), QStringLiteral("%FF%FE")}, // not UTF-8
        {QStringLiteral("%C3"), QStringLiteral("%C3")},       // truncated sequence
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(safeDecodeComponent(c.in), c.out);
    }
}

TEST(Identifiers, NewUuidV4IsRandomVersion4)
{
    // The fixed 4 is the version digit, and 8, 9, a or b opens the fourth group because the top
    // two bits of the variant are 10.
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = newUuidV4();
        // The length is checked as well because the dollar sign in the pattern would also match
        // before a final line break.
        ASSERT_EQ(id.size(), 36);
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // A set drops duplicates, so a size of 200 proves that no identifier came up twice.
    EXPECT_EQ(seen.size(), 200);
}

TEST(FreeSpace, TextFormsAndEquality)
{
    const FreeSpaceCheck known{false, 1024, 4096};
    EXPECT_EQ(known.toString(), QStringLiteral("FreeSpaceCheck(ok: false, freeBytes: 1024, requiredBytes: 4096)"));
    EXPECT_EQ(known.detail(), QStringLiteral("freeBytes=1024 requiredBytes=4096"));
    // An absent free size means it is unknown. It is printed as null, and the check may still be
    // ok.
    const FreeSpaceCheck unknown{true, std::nullopt, 5};
    EXPECT_EQ(unknown.toString(), QStringLiteral("FreeSpaceCheck(ok: true, freeBytes: null, requiredBytes: 5)"));
    // The extra parentheses are needed: the preprocessor would otherwise split the braced list at
    // its commas into several macro arguments.
    EXPECT_EQ(known, (FreeSpaceCheck{false, 1024, 4096}));
    EXPECT_NE(known, (FreeSpaceCheck{false, std::nullopt, 4096}));
}

TEST(Diagnostics, CollectAddressSecrets)
{
    struct Case {
        std::optional<QString> text;
        QStringList expected;
    };
    const QString full = QStringLiteral("http://bob:pw@h.example:8080/get.php?token=abc");
    // The whole text comes first, exactly as given, followed by host, user, password and the
    // decoded query values; port, path and parameter names are not collected. Empty parts are
    // skipped, so c= adds nothing. One broken escape leaves out the whole query: v=%zz&w=ok adds
    // neither value. Text that is no address is still collected as a whole.
    const Case cases[] = {
        {full, {full, QStringLiteral("h.example"), QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("abc")}},
        {QStringLiteral(" http://h/x?a=1&b=two%20words&c=&d "),
         {QStringLiteral(" http://h/x?a=1&b=two%20words&c=&d "), QStringLiteral("h"), QStringLiteral("1"),
          QStringLiteral("two words")}},
        {QStringLiteral("http://u@h/?v=%zz&w=ok"),
         {QStringLiteral("http://u@h/?v=%zz&w=ok"), QStringLiteral("h"), QStringLiteral("u")}},
        {QStringLiteral("http://user:@h/"),
         {QStringLiteral("http://user:@h/"), QStringLiteral("h"), QStringLiteral("user")}},
        {QStringLiteral("hunter2"), {QStringLiteral("hunter2")}},
        {QString(), {}},
        {std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<absent>")).toStdString());
        // Starts with an entry already in the list to show that results are appended and earlier
        // ones stay.
        QStringList secrets{QStringLiteral("kept")};
        collectAddressSecrets(secrets, c.text);
        EXPECT_EQ(secrets, QStringList{QStringLiteral("kept")} + c.expected);
    }
}

TEST(Diagnostics, TryOrGivesFallbackOnFailure)
{
    EXPECT_EQ(tryOr([] { return 5; }, 1), 5);
    // The return type is spelled out because a lambda that only throws would be deduced as void
    // and could not match the int fallback.
    EXPECT_EQ(tryOr([]() -> int { throw std::runtime_error("x"); }, 1), 1);
    // The decoder's own exception is absorbed in the same way, so the fallback stands in for the
    // malformed document.
    EXPECT_EQ(tryOr([] { return jsonDecodeText(QStringLiteral("{")); }, Json("fallback")), Json("fallback"));
}
