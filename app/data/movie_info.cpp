/*
 * Turns movie details into JSON and back. toJson writes every field under a fixed key, and
 * movieInfoFromJson looks up the same keys, so the two must change together: a key renamed on one
 * side reads back as absent. storedJsonText makes the text form of a JSON value, passing it
 * through sanitizeJsonNumbers first. Writing the text and reading the object both turn standard
 * exceptions into no value, so callers test the optional instead of catching.
 */
#include "data/movie_info.h"

#include "frame/json.h"
#include "frame/lenient_json.h"

#include <cmath>
#include <exception>

namespace torvel {

namespace {

// std::int64_t and qint64 may be distinct types of the same width (long and long long on 64-bit
// Linux), so the optional is rebuilt for the value helpers.
std::optional<qint64> wide(const std::optional<std::int64_t> &v)
{
    return v ? std::optional<qint64>(qint64(*v)) : std::nullopt;
}

} // namespace

Json MovieInfo::toJson() const
{
    using value::json;
    Json out = Json::object();
    out["plot"] = json(plot);
    out["cast"] = json(cast);
    out["director"] = json(director);
    out["genre"] = json(genre);
    out["releaseDate"] = json(releaseDate);
    out["durationSec"] = json(wide(durationSec));
    out["backdrops"] = json(backdrops);
    out["trailer"] = json(trailer);
    out["tmdbId"] = json(tmdbId);
    out["rating"] = json(rating);
    out["ext"] = json(ext);
    out["poster"] = json(poster);
    out["country"] = json(country);
    return out;
}

QString MovieInfo::toString() const
{
    using value::text;
    return QStringLiteral("MovieInfo(tmdbId: ") + text(tmdbId) + QStringLiteral(", durationSec: ") +
           text(wide(durationSec)) + QStringLiteral(", rating: ") + text(rating) + QLatin1Char(')');
}

size_t qHash(const MovieInfo &info, size_t seed)
{
    using value::hash;
    size_t h = seed;
    // The running hash seeds the next field, so the order counts: the same text in plot or in cast
    // starts from a different seed. With seed 0 the first field is hashed with 7.
    const auto add = [&h](const auto &v) { h = hash(v, h * 31 + 7); };
    add(info.plot);
    add(info.cast);
    add(info.director);
    add(info.genre);
    add(info.releaseDate);
    add(wide(info.durationSec));
    add(info.backdrops);
    add(info.trailer);
    add(info.tmdbId);
    add(info.rating);
    add(info.ext);
    add(info.poster);
    add(info.country);
    return h;
}

Json sanitizeJsonNumbers(const Json &value)
{
    // Integers are not floats here and fall through to the last return unchanged.
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>()))
            return Json(nullptr);
        return value;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = sanitizeJsonNumbers(it.value());
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &element : value)
            out.push_back(sanitizeJsonNumbers(element));
        return out;
    }
    return value;
}

std::optional<QString> storedJsonText(const Json &value)
{
    // dump() throws on a string that is not valid UTF-8, for example one holding the byte 0xFF;
    // that ends as no text.
    try {
        return QString::fromStdString(sanitizeJsonNumbers(value).dump());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace {

std::optional<QString> textAt(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    return jsonText(*it);
}

} // namespace

std::optional<MovieInfo> movieInfoFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    // All or nothing: an exception while reading one field drops the whole value. A key that is
    // merely missing leaves its field at the default, so backdrops stays an empty list.
    try {
        MovieInfo info;
        info.plot = textAt(value, "plot");
        info.cast = textAt(value, "cast");
        info.director = textAt(value, "director");
        info.genre = textAt(value, "genre");
        info.releaseDate = textAt(value, "releaseDate");
        info.trailer = textAt(value, "trailer");
        info.tmdbId = textAt(value, "tmdbId");
        info.ext = textAt(value, "ext");
        info.poster = textAt(value, "poster");
        info.country = textAt(value, "country");
        if (const auto it = value.find("durationSec"); it != value.end())
            info.durationSec = jsonInt(*it);
        if (const auto it = value.find("backdrops"); it != value.end())
            info.backdrops = jsonStringList(*it);
        if (const auto it = value.find("rating"); it != value.end())
            info.rating = lenient::parseLooseDecimal(*it);
        return info;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace torvel
