#pragma once
// Lenient readers of stored JSON values used by the playlist record and the
// movie details value: every reader answers none (or a default) for a value
// of the wrong shape instead of throwing.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace torvel::lenient {

using Json = nlohmann::ordered_json;

// Decoded JSON of the text; none for none, the empty text and non-JSON.
std::optional<Json> tryJsonDecode(const std::optional<QString> &text);

// Integral numbers (and finite reals without fraction) as decimal digits,
// other numbers in their shortest form, booleans as "true"/"false", non-blank
// texts unchanged; none otherwise.
std::optional<QString> jsonString(const Json &value);
// Texts unchanged (blank ones too), everything else through jsonString.
std::optional<QString> jsonText(const Json &value);
// Integers; finite reals cut to their integer part; booleans 1/0; texts
// holding a signed decimal number (its integer part, within 64 bits).
std::optional<std::int64_t> jsonInt(const Json &value);
bool jsonBool(const Json &value, bool fallback = false);
// Arrays through jsonText (none dropped); a non-blank text or a number as a
// one-element list; anything else empty.
QStringList jsonStringList(const Json &value);
// Numbers and decimal texts (a decimal comma when there is no point); none
// for NaN, infinities, blanks and anything else.
std::optional<double> parseLooseDecimal(const Json &value);

// The text of a real number: integral values as integer digits, others in
// the shortest form that reads back as the same double.
QString realText(double value);

} // namespace torvel::lenient
