#pragma once
// Reading loosely typed decimal numbers of stored and provider JSON.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace torvel::lenient {

// Numbers and decimal texts (a decimal comma when there is no point); none
// for NaN, infinities, blanks and anything else.
std::optional<double> parseLooseDecimal(const nlohmann::ordered_json &value);

// The text of a real number: integral values as integer digits, others in
// the shortest form that reads back as the same double.
QString realText(double value);

} // namespace torvel::lenient
