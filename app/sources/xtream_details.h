#pragma once
// Readers of the Xtream detail replies: the series details of
// "get_series_info" with its seasons and episodes, the movie details of
// "get_vod_info", running times, and the base64 texts of short guides.
// Every reader takes any decoded value and never throws on odd input: what
// cannot be read is left out.

#include "data/catalog_values.h"
#include "frame/json.h"
#include "sources/xtream_urls.h"

#include <QString>

#include <optional>

namespace torvel {

// What the episodes of one series are read with: the playlist and series
// they belong to, the login's stream addresses and the request headers that
// travel with each episode to playback.
struct EpisodeParseContext {
    qint64 playlistId = 0;
    ItemKey seriesKey;
    XtreamUrls urls;
    TextMap headers;
};

// Longest running time a detail reply may give: 30 days.
inline constexpr qint64 kMaxDurationSec = 2'592'000;

// Seconds of "duration_secs" when above 0 (at most kMaxDurationSec), else of
// the "duration" text "h:mm:ss" or "mm:ss"; none for other texts, minutes
// or seconds above 59, or a total of 0.
std::optional<qint64> parseDurationSec(const JsonObject &info);

// One episode object; none when it has no usable "id". A season outside 0
// to 9999 or an episode number outside 0 to 99999 takes the default.
std::optional<Episode> parseXtreamEpisode(const Json &json, qint64 defaultSeason, qint64 defaultEpisode,
                                          const EpisodeParseContext &context);

// The series document: descriptive fields, the episodes ordered by season
// and number (the first of a repeated id stays), and one season per season
// number that has episodes.
SeriesInfo seriesInfoFromXtream(const Json &reply, const EpisodeParseContext &context);

// The movie document ("info" and "movie_data").
MovieInfo movieInfoFromXtream(const Json &reply);

// Whether a reading holds nothing: every field absent, blank or empty.
bool isEmptyReading(const MovieInfo &info);

// The decoded text of a base64 text (standard or URL-safe alphabet, padding
// optional, white space ignored) when it is strict UTF-8 without control
// characters other than tab, line feed and carriage return; else the text
// unchanged.
QString decodeBase64Text(const QString &text);

} // namespace torvel
