/*
 * Rebuilds a MovieInfo from a stored JSON map, looking up one key at a time so that an absent key
 * does not stop the other fields from loading.
 */
#include "sources/movie_info.h"

#include "frame/json.h"
#include "sources/lenient_json.h"

#include <exception>

namespace torvel {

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
    // An exception from a converter discards the whole result, so the caller gets none rather than
    // a half-filled MovieInfo.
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
        // This field, backdrops and rating are assigned when their key exists; otherwise they keep
        // the default a new MovieInfo has.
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
