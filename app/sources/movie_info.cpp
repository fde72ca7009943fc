#include "sources/movie_info.h"

#include "frame/json.h"
#include "sources/lenient_json.h"

#include <cmath>
#include <exception>

namespace torvel {

namespace {

Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

std::optional<QString> textAt(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    return jsonText(*it);
}

QString numberOrNull(const std::optional<double> &value)
{
    if (!value)
        return QStringLiteral("null");
    QString text = lenient::realText(*value);
    if (std::isfinite(*value) && *value == std::trunc(*value))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

Json MovieInfo::toJson() const
{
    Json json = Json::object();
    json["plot"] = textOrNull(plot);
    json["cast"] = textOrNull(cast);
    json["director"] = textOrNull(director);
    json["genre"] = textOrNull(genre);
    json["releaseDate"] = textOrNull(releaseDate);
    json["durationSec"] = durationSec ? Json(*durationSec) : Json(nullptr);
    Json list = Json::array();
    for (const QString &backdrop : backdrops)
        list.push_back(backdrop.toStdString());
    json["backdrops"] = std::move(list);
    json["trailer"] = textOrNull(trailer);
    json["tmdbId"] = textOrNull(tmdbId);
    json["rating"] = rating ? Json(*rating) : Json(nullptr);
    json["ext"] = textOrNull(ext);
    json["poster"] = textOrNull(poster);
    json["country"] = textOrNull(country);
    return json;
}

QString MovieInfo::toString() const
{
    return QStringLiteral("MovieInfo(tmdbId: %1, durationSec: %2, rating: %3)")
        .arg(tmdbId.value_or(QStringLiteral("null")),
             durationSec ? QString::number(*durationSec) : QStringLiteral("null"), numberOrNull(rating));
}

std::optional<MovieInfo> movieInfoFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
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

Json sanitizeJsonNumbers(const Json &value)
{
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
    try {
        return QString::fromStdString(sanitizeJsonNumbers(value).dump());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace torvel
