#pragma once
// Details of one movie as the provider's details request returns them and as
// the catalog stores them beside the movie's row (column info_json).

#include "data/value_support.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace torvel {

struct MovieInfo {
    std::optional<QString> plot;
    std::optional<QString> cast;
    std::optional<QString> director;
    std::optional<QString> genre;
    std::optional<QString> releaseDate;
    std::optional<std::int64_t> durationSec;
    QStringList backdrops;
    std::optional<QString> trailer;
    std::optional<QString> tmdbId;
    std::optional<double> rating;
    std::optional<QString> ext;
    std::optional<QString> poster;
    std::optional<QString> country;

    bool operator==(const MovieInfo &) const = default;

    // The stored form: the 13 keys in field order, absent values as null.
    nlohmann::ordered_json toJson() const;
    QString toString() const;
};

// Agrees with equality.
size_t qHash(const MovieInfo &info, size_t seed = 0);

// A copy a strict JSON encoder accepts: NaN and infinities become null,
// maps keep their key order.
nlohmann::ordered_json sanitizeJsonNumbers(const nlohmann::ordered_json &value);

// The JSON text stored for a value: sanitizeJsonNumbers, then encoded; none
// when encoding fails.
std::optional<QString> storedJsonText(const nlohmann::ordered_json &value);

// The value read back from its stored form (column info_json); none for
// anything but a map.
std::optional<MovieInfo> movieInfoFromJson(const nlohmann::ordered_json &value);

} // namespace torvel
