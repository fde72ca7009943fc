#pragma once

// Lenient readers over decoded JSON values, and the small helpers that
// several areas share (safe parsers of JSON, dates and addresses, stored
// microsecond times, percent-decoding, identifiers).
//
// Provider replies are loosely typed: numbers arrive as strings, booleans as
// 0/1 or words, lists as single values. Every reader takes any value (a null
// value or a null pointer meaning "none") and never throws: it gives a value
// of the expected type or none.

#include "frame/clock.h"
#include "frame/uri.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace torvel {

using Json = nlohmann::ordered_json;
using JsonObject = Json::object_t;

// The member `key` of an object, or nullptr when `value` is not an object or
// has no such member. Never throws; pass the result straight to a reader.
const Json *jsonMember(const Json &value, std::string_view key);
const Json *jsonMember(const Json *value, std::string_view key);
const Json *jsonMember(const JsonObject &object, std::string_view key);

// A text that is not blank (returned untrimmed), an integer or an integral
// float as decimal digits ("3" for 3.0), another float in its shortest
// decimal form, a boolean as "true"/"false"; none otherwise.
std::optional<QString> jsonString(const Json &value);
std::optional<QString> jsonString(const Json *value);

// Like jsonString, but a text is returned as it is, blank or not.
std::optional<QString> jsonText(const Json &value);
std::optional<QString> jsonText(const Json *value);

// An integer; a finite float truncated toward zero (none outside the 64-bit
// range); a boolean as 1/0; a text of digits with an optional sign and an
// optional fraction that is dropped ("-0012" is -12, " 42.9 " is 42).
std::optional<qint64> jsonInt(const Json &value);
std::optional<qint64> jsonInt(const Json *value);

// A boolean; a number (true unless 0); a word ("1", "true", "yes", "on",
// "y" / "0", "false", "no", "off", "n", any case, trimmed); `fallback` for
// anything else.
bool jsonBool(const Json &value, bool fallback = false);
bool jsonBool(const Json *value, bool fallback = false);

// A copy of an object; an empty object for anything else.
JsonObject jsonMap(const Json &value);
JsonObject jsonMap(const Json *value);

// A list's items read with jsonText (blank texts kept, unreadable items
// dropped); any other value goes to jsonStringListLoose.
QStringList jsonStringList(const Json &value);
QStringList jsonStringList(const Json *value);

// A list's items read with jsonString (blank texts and unreadable items
// dropped); a non-blank text or a number as a one-item list; empty otherwise.
QStringList jsonStringListLoose(const Json &value);
QStringList jsonStringListLoose(const Json *value);

// Raised by jsonDecodeText for malformed JSON. `offset` is the byte offset in
// the UTF-8 text where decoding stopped.
class JsonDecodeError : public std::runtime_error {
public:
    JsonDecodeError(const std::string &message, std::size_t offset);
    std::size_t offset() const noexcept { return offset_; }

private:
    std::size_t offset_;
};

// The deepest nesting of arrays and objects that decoding accepts: deeper
// input is malformed. Every decoded value can thus be copied, compared and
// written out without running out of stack.
inline constexpr int kMaxJsonDepth = 512;

// A bare number beyond the range of a double.
class JsonNumberOutOfRange : public JsonDecodeError {
public:
    using JsonDecodeError::JsonDecodeError;
};

// Input that nests deeper than decoding accepts.
class JsonTooDeep : public JsonDecodeError {
public:
    using JsonDecodeError::JsonDecodeError;
};

// Standard JSON decoding (bare scalars allowed, key order kept). A member or
// item that is a number beyond the range of a double ("1e400") reads as
// null, so one such field costs only that field; such a bare number is
// malformed.
// Throws JsonDecodeError on malformed input, nesting beyond kMaxJsonDepth
// included.
Json jsonDecodeText(const QString &text);
Json jsonDecodeText(const QByteArray &utf8);
// The same with a lower nesting limit (at most kMaxJsonDepth), for formats
// that never nest deeply; deeper input throws JsonTooDeep.
Json jsonDecodeText(const QByteArray &utf8, int maxDepth);

// None for an absent or empty text or malformed JSON (nesting beyond
// kMaxJsonDepth included); the value otherwise.
std::optional<Json> tryJsonDecode(const std::optional<QString> &text);
std::optional<Json> tryJsonDecodeBytes(const QByteArray &utf8);

// An ISO 8601 date-time: "2024-03-05", "2024-03-05T10:20", "20240305T102030Z",
// "2024-03-05 10:20:30.123+01:00", an optional sign and up to six year
// digits. With "Z" or an offset the result is in UTC, otherwise in local
// time. None when the text is malformed or names a day or time that does
// not exist.
std::optional<QDateTime> tryParseDateTime(const QString &text);
// The same reading at microsecond precision (fraction digits beyond the
// sixth are dropped); none also when the instant is outside the range of a
// time value.
std::optional<UtcTime> tryParseUtcTime(const QString &text);

// The year in front of the first "-" of an ISO date text (white space in
// front allowed), or none.
std::optional<qint64> leadingYear(const QString &text);

// The UTC time of a stored count of microseconds since 1970-01-01 UTC (the
// form of every time this application stamps itself), at millisecond
// precision (rounded down). None when absent or beyond 100,000,000 days from
// the epoch either way.
std::optional<QDateTime> dateTimeFromEpochMicros(std::optional<qint64> micros);

// Percent-decodes a URI component as UTF-8 ("+" stays "+"). Returns the input
// unchanged when an escape is malformed or the bytes are not UTF-8.
QString safeDecodeComponent(const QString &text);

// A random version-4 UUID: 36 characters, lower-case hexadecimal, four "-".
QString newUuidV4();

// The outcome of a free-space check before a large write.
struct FreeSpaceCheck {
    bool ok = false;
    std::optional<qint64> freeBytes; // absent when it could not be determined
    qint64 requiredBytes = 0;

    // "FreeSpaceCheck(ok: true, freeBytes: 10, requiredBytes: 5)"
    QString toString() const;
    // "freeBytes=10 requiredBytes=5", the detail of a failed check.
    QString detail() const;

    friend bool operator==(const FreeSpaceCheck &, const FreeSpaceCheck &) = default;
};

// Appends to `secrets` the texts a diagnostics report must hide for one
// configured value: the text itself and, when it parses as an address, its
// host, the pieces of its user information and its query values (decoded).
// Appends nothing for an absent or empty text; empty pieces are skipped.
void collectAddressSecrets(QStringList &secrets, const std::optional<QString> &text);

// Runs `f` and returns its result, or `fallback` when it throws.
template <typename F, typename T>
auto tryOr(F &&f, T fallback) -> decltype(std::forward<F>(f)())
{
    try {
        return std::forward<F>(f)();
    } catch (...) {
        return fallback;
    }
}

} // namespace torvel
