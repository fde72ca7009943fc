#pragma once
// The value records that subsystems exchange about a playlist's catalog and
// its guide: categories, channels, movies, series with their seasons and episodes,
// guide channels and programmes, and what a screen hands to the player.
// Each is immutable once built, compares by value over all its fields, has a
// short text form that never shows an address, a user name, a header or a
// message, and a JSON form with one member per field in field order.
//
//   Channel ch({.playlistId = 1, .key = parseItemKey("x:12"), .name = "BBC One", .url = url});
//   ch->nameNorm;   // "bbc one", folded from the name since none was given

#include "data/movie_info.h"
#include "data/name_fold.h"
#include "data/value_support.h"

namespace torvel {

enum class CatchupMode { none, defaultMode, append, shift, flussonic, xc, vod };
TORVEL_ENUM_TABLE(CatchupMode, {none, u"none"}, {defaultMode, u"default"}, {append, u"append"}, {shift, u"shift"},
                  {flussonic, u"flussonic"}, {xc, u"xc"}, {vod, u"vod"});

// "none", "default", "append", "shift", "flussonic", "xc", "vod".
inline QString wireText(CatchupMode mode) { return enumText(mode); }
// The mode's name in text forms: "none", "defaultMode", "append", ...
inline QString catchupModeName(CatchupMode mode)
{
    return mode == CatchupMode::defaultMode ? QStringLiteral("defaultMode") : enumText(mode);
}
// The stored texts and the aliases that playlists use ("timeshift"; "fs",
// "flussonic-hls", "flussonic-ts"; "xtream", "xstream"), trimmed and in any
// case; none for any other text.
std::optional<CatchupMode> parseCatchupMode(const QString &text);

// ---- categories ----------------------------------------------------------

#define TORVEL_CATEGORY_FIELDS(F)          \
    F(qint64, id)                          \
    F(qint64, playlistId)                  \
    F(Section, section)                    \
    F(QString, extId)                      \
    F(QString, name)                       \
    F(std::optional<QString>, parentExtId) \
    F(qint64, providerOrder)               \
    F(qint64, userOrder)                   \
    F(bool, hidden)                        \
    F(bool, isAdult)                       \
    F(qint64, lastSeenGen)                 \
    F(qint64, itemCount)
// parentExtId is trimmed; an empty text or "0" makes it absent.
TORVEL_VALUE_RECORD(Category, TORVEL_CATEGORY_FIELDS)

// ---- live channels -------------------------------------------------------

// A null QString in nameNorm or epgNameKey means "not given": the record
// derives it from the name (an empty but non-null text is kept as given).
#define TORVEL_CHANNEL_FIELDS(F)                 \
    F(qint64, id)                                \
    F(qint64, playlistId)                        \
    F(ItemKey, key)                              \
    F(std::optional<qint64>, number)             \
    F(QString, name)                             \
    F(QString, nameNorm)                         \
    F(std::optional<QString>, tvgName)           \
    F(std::optional<QString>, logo)              \
    F(std::optional<QString>, epgXmlId)          \
    F(QString, epgNameKey)                       \
    F(std::optional<QString>, streamId)          \
    F(QString, url)                              \
    F(TextMap, headers)                          \
    F(TextMap, kodiProps)                        \
    F(QStringList, categoryExtIds)               \
    F(CatchupMode, catchupMode)                  \
    F(qint64, catchupDays)                       \
    F(std::optional<QString>, catchupSource)     \
    F(std::optional<double>, catchupCorrectionH) \
    F(std::optional<qint64>, epgShiftMin)        \
    F(bool, isRadio)                             \
    F(bool, isAdult)                             \
    F(bool, drm)                                 \
    F(std::optional<UtcMicros>, addedAt)         \
    F(qint64, gen)
// epgXmlId is trimmed and lower-cased, an empty one made absent; nameNorm is
// foldName(name) and epgNameKey is epgNameKey(name), or of tvgName when the
// trimmed name is empty, when not given.
TORVEL_VALUE_RECORD(Channel, TORVEL_CHANNEL_FIELDS)

// ---- movies --------------------------------------------------------------

// The url of an Xtream movie is absent: playback builds it from the login.
#define TORVEL_MOVIE_FIELDS(F)                 \
    F(qint64, id)                              \
    F(qint64, playlistId)                      \
    F(ItemKey, key)                            \
    F(std::optional<QString>, streamId)        \
    F(QString, name)                           \
    F(QString, nameNorm)                       \
    F(std::optional<QString>, poster)          \
    F(std::optional<double>, rating)           \
    F(std::optional<qint64>, year)             \
    F(std::optional<UtcMicros>, addedAt)       \
    F(std::optional<QString>, ext)             \
    F(std::optional<QString>, tmdbId)          \
    F(std::optional<qint64>, categoryId)       \
    F(std::optional<QString>, categoryExtId)   \
    F(std::optional<QString>, url)             \
    F(TextMap, headers)                        \
    F(bool, isAdult)                           \
    F(bool, drm)                               \
    F(std::optional<MovieInfo>, info)          \
    F(std::optional<UtcMicros>, infoFetchedAt) \
    F(qint64, gen)
// nameNorm is foldName(name) when not given (null).
TORVEL_VALUE_RECORD(Movie, TORVEL_MOVIE_FIELDS)

// ---- series, seasons and episodes ----------------------------------------

#define TORVEL_SERIES_FIELDS(F)                 \
    F(qint64, id)                               \
    F(qint64, playlistId)                       \
    F(ItemKey, key)                             \
    F(std::optional<QString>, seriesId)         \
    F(QString, name)                            \
    F(QString, nameNorm)                        \
    F(std::optional<QString>, cover)            \
    F(std::optional<QString>, backdrop)         \
    F(std::optional<double>, rating)            \
    F(std::optional<qint64>, year)              \
    F(std::optional<QString>, plot)             \
    F(std::optional<QString>, genre)            \
    F(std::optional<QString>, cast)             \
    F(std::optional<QString>, director)         \
    F(std::optional<QString>, releaseDate)      \
    F(std::optional<QString>, trailer)          \
    F(std::optional<qint64>, episodeRunTimeMin) \
    F(std::optional<qint64>, categoryId)        \
    F(std::optional<QString>, categoryExtId)    \
    F(std::optional<UtcMicros>, lastModified)   \
    F(std::optional<UtcMicros>, addedAt)        \
    F(bool, isAdult)                            \
    F(qint64, gen)
// nameNorm is foldName(name) when not given (null).
TORVEL_VALUE_RECORD(Series, TORVEL_SERIES_FIELDS)

#define TORVEL_SEASON_FIELDS(F)            \
    F(qint64, id)                          \
    F(qint64, playlistId)                  \
    F(ItemKey, seriesKey)                  \
    F(qint64, number)                      \
    F(std::optional<QString>, name)        \
    F(std::optional<QString>, cover)       \
    F(std::optional<qint64>, episodeCount) \
    F(std::optional<QString>, airDate)     \
    F(std::optional<QString>, overview)    \
    F(std::optional<UtcMicros>, fetchedAt)
TORVEL_VALUE_RECORD(Season, TORVEL_SEASON_FIELDS)

#define TORVEL_EPISODE_FIELDS(F)           \
    F(qint64, id)                          \
    F(qint64, playlistId)                  \
    F(ItemKey, seriesKey)                  \
    F(ItemKey, key)                        \
    F(std::optional<QString>, extId)       \
    F(qint64, season)                      \
    F(qint64, episode)                     \
    F(QString, title)                      \
    F(std::optional<QString>, ext)         \
    F(std::optional<QString>, url)         \
    F(TextMap, headers)                    \
    F(std::optional<qint64>, durationSec)  \
    F(std::optional<QString>, plot)        \
    F(std::optional<QString>, image)       \
    F(std::optional<double>, rating)       \
    F(std::optional<QString>, releaseDate) \
    F(std::optional<UtcMicros>, addedAt)   \
    F(bool, drm)
TORVEL_VALUE_RECORD(Episode, TORVEL_EPISODE_FIELDS)

#define TORVEL_SERIES_INFO_FIELDS(F)            \
    F(std::optional<QString>, plot)             \
    F(std::optional<QString>, cast)             \
    F(std::optional<QString>, director)         \
    F(std::optional<QString>, genre)            \
    F(std::optional<QString>, releaseDate)      \
    F(std::optional<double>, rating)            \
    F(std::optional<QString>, cover)            \
    F(QStringList, backdrops)                   \
    F(std::optional<QString>, trailer)          \
    F(std::optional<qint64>, episodeRunTimeMin) \
    F(QList<Season>, seasons)                   \
    F(QList<Episode>, episodes)
TORVEL_VALUE_RECORD(SeriesInfo, TORVEL_SERIES_INFO_FIELDS)

// ---- guide -----------------------------------------------------------------

#define TORVEL_EPG_CHANNEL_FIELDS(F) \
    F(qint64, sourceId)              \
    F(QString, xmlId)                \
    F(QStringList, displayNames)     \
    F(std::optional<QString>, icon)
// xmlId is trimmed and lower-cased.
TORVEL_VALUE_RECORD(EpgChannel, TORVEL_EPG_CHANNEL_FIELDS)

#define TORVEL_PROGRAMME_FIELDS(F)       \
    F(qint64, id)                        \
    F(qint64, sourceId)                  \
    F(QString, xmlId)                    \
    F(qint64, gen)                       \
    F(UtcMicros, startUtc)               \
    F(UtcMicros, stopUtc)                \
    F(QString, title)                    \
    F(std::optional<QString>, subTitle)  \
    F(std::optional<QString>, descr)     \
    F(std::optional<QString>, category)  \
    F(std::optional<QString>, icon)      \
    F(std::optional<qint64>, season)     \
    F(std::optional<qint64>, episode)    \
    F(std::optional<QString>, catchupId) \
    F(std::optional<bool>, hasArchive)   \
    F(std::optional<QString>, serverStartText)
// xmlId is trimmed and lower-cased.
TORVEL_VALUE_RECORD(Programme, TORVEL_PROGRAMME_FIELDS)

// ---- playback --------------------------------------------------------------

#define TORVEL_CATCHUP_BASE_FIELDS(F) \
    F(UtcMicros, programmeStartUtc)   \
    F(Micros, programmeDuration)      \
    F(Micros, offset)
TORVEL_VALUE_RECORD(CatchupBase, TORVEL_CATCHUP_BASE_FIELDS)

#define TORVEL_PLAYABLE_MEDIA_FIELDS(F)        \
    F(QString, url)                            \
    F(TextMap, headers)                        \
    F(MediaKind, kind)                         \
    F(qint64, playlistId)                      \
    F(ItemKey, itemKey)                        \
    F(std::optional<QString>, title)           \
    F(std::optional<QString>, image)           \
    F(std::optional<QString>, seriesKey)       \
    F(bool, isRadio)                           \
    F(bool, drm)                               \
    F(std::optional<CatchupBase>, catchupBase) \
    F(std::optional<Micros>, resumePosition)   \
    F(std::optional<Micros>, durationHint)
TORVEL_VALUE_RECORD(PlayableMedia, TORVEL_PLAYABLE_MEDIA_FIELDS)

// The members that copyWith replaces. A member left out keeps its value;
// catchupBase and resumePosition may be set to an explicit none, which
// removes the value:
//   copyWith(media, {.catchupBase = std::optional<CatchupBase>()});   // no window
struct PlayableMediaChanges {
    std::optional<QString> url;
    std::optional<std::optional<CatchupBase>> catchupBase;
    std::optional<std::optional<Micros>> resumePosition;
};
PlayableMedia copyWith(const PlayableMedia &media, const PlayableMediaChanges &changes);

} // namespace torvel
