#pragma once
// Lenient readers of the fields of Xtream rows, shared by the catalog row
// mappers, the login reader and the detail readers. Each takes any value
// (a null pointer meaning "absent") and never throws: it gives none instead.

#include "frame/clock.h"
#include "frame/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace torvel {

// The provider's category id: trimmed; "+007", "7.0" and "007" give "7"
// ("000" gives "0"); any other non-empty text as it is; none when blank.
std::optional<QString> normalizeCategoryId(const Json *value);

// jsonString trimmed; none when jsonString gives none.
std::optional<QString> jsonTrimmedText(const Json *value);
// jsonString trimmed, none when empty, every blank replaced by "%20".
std::optional<QString> jsonImageUrl(const Json *value);
// The first present of "releasedate", "release_date", "releaseDate".
std::optional<QString> jsonReleaseDate(const JsonObject &row);
// "year" when it lies from 1900 to 2100, else the year that starts the
// release date, in the same range.
std::optional<qint64> jsonYear(const JsonObject &row);
// "rating" above 0 and at most 10, else twice "rating_5based" above 0 and at
// most 5; rounded to 2 decimals.
std::optional<double> jsonRating(const JsonObject &row);
// The items of "backdrop_path" (a list or one text), trimmed, empty ones
// dropped, each as jsonImageUrl.
QStringList jsonBackdrops(const JsonObject &row);
// "tmdb_id", else "tmdb", as category ids; "0" counts as absent.
std::optional<QString> jsonTmdbId(const JsonObject &row);
// Seconds since 1970-01-01T00:00:00Z from 1 to 8,640,000,000,000 as a time.
std::optional<UtcTime> jsonEpochSeconds(const Json *value);

} // namespace torvel
