/*
 * Describes each table as a macro that applies C once per column, so that one list can be expanded
 * into different code. TORVEL_CATALOG_TABLES passes these lists, with class names and keys, to
 * whatever macro it is given: TORVEL_DEFINE_TABLE makes the classes, TORVEL_EXTERN_TABLE_TEMPLATES
 * declares template instantiations, and catalog_tables.cpp runs the list again to define the
 * functions. search_items stays outside that list and is expanded by hand at each of these steps.
 * A new column needs its C line, and also an R entry if it is NotNull without a default.
 */
#pragma once
// The 19 tables of the catalog database: one column list each, from which the
// row class, the companion class and the table class are made.

#include "data/table_schema.h"

// Deleting a playlist row takes along the rows that point at it, and through channels and
// categories also those in channel_categories. SQLite enforces this and the other references below
// only on connections where foreign key support is switched on.
#define TORVEL_REF_PLAYLISTS "REFERENCES playlists (id) ON DELETE CASCADE"
// Usable only on a Nullable column, as category_id is in movies and series. On a NotNull column
// the delete of a category would fail instead of clearing the link.
#define TORVEL_REF_CATEGORIES_SET_NULL "REFERENCES categories (id) ON DELETE SET NULL"
// Removes the channels, programmes and mappings of a guide source together with its row in
// epg_sources.
#define TORVEL_REF_EPG_SOURCES "REFERENCES epg_sources (id) ON DELETE CASCADE"
// SQLite accepts AUTOINCREMENT only on an INTEGER primary key. It also keeps ids from being
// reused: if the row with the highest id, 7, is deleted, the next insert gets 8 and not 7 again,
// so an old id kept elsewhere cannot come to mean a new row.
#define TORVEL_AUTO_ID "PRIMARY KEY AUTOINCREMENT"

// C takes the member name, the SQL name, the type, nullability, the default, a column constraint
// and the mark Plain or Secret. The default is SQL text, so "''" means an empty string and "'[]'"
// an empty JSON array, while nullptr means that the column has no default. UNIQUE on uid makes
// SQLite build its own index, which is why kIndexes has no entry for it.
#define TORVEL_PLAYLISTS_COLUMNS(C)                                                \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)                      \
    C(uid, "uid", Text, NotNull, nullptr, "UNIQUE", Plain)                         \
    C(kind, "kind", Text, NotNull, nullptr, "", Plain)                             \
    C(name, "name", Text, NotNull, "''", "", Plain)                                \
    C(baseUrl, "base_url", Text, Nullable, nullptr, "", Secret)                    \
    C(username, "username", Text, Nullable, nullptr, "", Secret)                   \
    C(passwordRef, "password_ref", Text, Nullable, nullptr, "", Secret)            \
    C(m3uUrl, "m3u_url", Text, Nullable, nullptr, "", Secret)                      \
    C(m3uFilePath, "m3u_file_path", Text, Nullable, nullptr, "", Secret)           \
    C(epgUrls, "epg_urls", Text, NotNull, "'[]'", "", Secret)                      \
    C(headerEpgUrls, "header_epg_urls", Text, NotNull, "'[]'", "", Secret)         \
    C(userAgent, "user_agent", Text, Nullable, nullptr, "", Secret)                \
    C(allowBadCert, "allow_bad_cert", Bool, NotNull, "0", "", Plain)               \
    C(liveFormat, "live_format", Text, NotNull, "'ts'", "", Plain)                 \
    C(catchupCorrectionH, "catchup_correction_h", Real, NotNull, "0.0", "", Plain) \
    C(catchupStyle, "catchup_style", Text, NotNull, "'path'", "", Plain)           \
    C(encoding, "encoding", Text, NotNull, "'utf8'", "", Plain)                    \
    C(refreshHours, "refresh_hours", Int, Nullable, nullptr, "", Plain)            \
    C(sort, "sort", Int, NotNull, "0", "", Plain)                                  \
    C(isActive, "is_active", Bool, NotNull, "0", "", Plain)                        \
    C(accountJson, "account_json", Text, Nullable, nullptr, "", Secret)            \
    C(serverOffsetMin, "server_offset_min", Int, Nullable, nullptr, "", Plain)     \
    C(authBlocked, "auth_blocked", Bool, NotNull, "0", "", Plain)                  \
    C(lastEpgSync, "last_epg_sync", Int, Nullable, nullptr, "", Plain)
// A REQUIRED list names the columns an insert has to supply: those that are NotNull and have no
// default. The id is left out although it fits that rule, because SQLite assigns it. Keep the list
// in step when a default is added to or taken from a column.
#define TORVEL_PLAYLISTS_REQUIRED(R) R(uid) R(kind)

// Holds one row per playlist and section, since that pair is the primary key. Both generation
// counters start at 0, so a row can be inserted before anything has been loaded. last_sync is
// Nullable, which keeps "no value yet" apart from a time of 0.
#define TORVEL_PLAYLIST_SECTIONS_COLUMNS(C)                                          \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain) \
    C(section, "section", Text, NotNull, nullptr, "", Plain)                         \
    C(curGen, "cur_gen", Int, NotNull, "0", "", Plain)                               \
    C(maxGen, "max_gen", Int, NotNull, "0", "", Plain)                               \
    C(lastSync, "last_sync", Int, Nullable, nullptr, "", Plain)                      \
    C(itemCount, "item_count", Int, NotNull, "0", "", Plain)
#define TORVEL_PLAYLIST_SECTIONS_REQUIRED(R) R(playlistId) R(section)

// Unlike channels, movies and series, a category has no gen in its unique index. The same row
// therefore serves successive generations, with first_seen_gen and last_seen_gen as the range, and
// user_order, hidden and the id that other tables refer to can outlast a reload. provider_order is
// a separate column, so it can be rewritten without touching user_order. parent_ext_id is plain
// text with no reference, so the database does not check that the parent exists.
#define TORVEL_CATEGORIES_COLUMNS(C)                                                 \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)                        \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain) \
    C(section, "section", Text, NotNull, nullptr, "", Plain)                         \
    C(extId, "ext_id", Text, NotNull, nullptr, "", Plain)                            \
    C(name, "name", Text, NotNull, "''", "", Plain)                                  \
    C(parentExtId, "parent_ext_id", Text, Nullable, nullptr, "", Plain)              \
    C(providerOrder, "provider_order", Int, NotNull, "0", "", Plain)                 \
    C(userOrder, "user_order", Int, NotNull, "0", "", Plain)                         \
    C(hidden, "hidden", Bool, NotNull, "0", "", Plain)                               \
    C(isAdult, "is_adult", Bool, NotNull, "0", "", Plain)                            \
    C(firstSeenGen, "first_seen_gen", Int, NotNull, "0", "", Plain)                  \
    C(lastSeenGen, "last_seen_gen", Int, NotNull, "0", "", Plain)                    \
    C(itemCount, "item_count", Int, NotNull, "0", "", Plain)
// ext_id identifies the category within its playlist and section, so it must be given. A missing
// name falls back to the empty string.
#define TORVEL_CATEGORIES_REQUIRED(R) R(playlistId) R(section) R(extId)

// The unique index on playlist_id, gen and key lets a new generation be written next to the old
// one, so the same channel can have two rows with different ids for a while. Anything that must
// outlast a reload should hold the key and not the id, as epg_map does with channel_key.
// catchup_correction_h is Nullable here but NotNull with default 0.0 in playlists, so a channel
// can tell "not set" from a correction of 0.
#define TORVEL_CHANNELS_COLUMNS(C)                                                    \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)                         \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain)  \
    C(key, "key", Text, NotNull, nullptr, "", Plain)                                  \
    C(number, "number", Int, Nullable, nullptr, "", Plain)                            \
    C(name, "name", Text, NotNull, "''", "", Plain)                                   \
    C(nameNorm, "name_norm", Text, NotNull, "''", "", Plain)                          \
    C(tvgName, "tvg_name", Text, Nullable, nullptr, "", Plain)                        \
    C(logo, "logo", Text, Nullable, nullptr, "", Secret)                              \
    C(epgXmlId, "epg_xml_id", Text, Nullable, nullptr, "", Plain)                     \
    C(epgNameKey, "epg_name_key", Text, NotNull, "''", "", Plain)                     \
    C(streamId, "stream_id", Text, Nullable, nullptr, "", Plain)                      \
    C(url, "url", Text, NotNull, nullptr, "", Secret)                                 \
    C(headersJson, "headers_json", Text, NotNull, "'{}'", "", Secret)                 \
    C(kodiPropsJson, "kodi_props_json", Text, NotNull, "'{}'", "", Secret)            \
    C(catchupMode, "catchup_mode", Text, NotNull, "'none'", "", Plain)                \
    C(catchupDays, "catchup_days", Int, NotNull, "0", "", Plain)                      \
    C(catchupSource, "catchup_source", Text, Nullable, nullptr, "", Secret)           \
    C(catchupCorrectionH, "catchup_correction_h", Real, Nullable, nullptr, "", Plain) \
    C(epgShiftMin, "epg_shift_min", Int, Nullable, nullptr, "", Plain)                \
    C(isRadio, "is_radio", Bool, NotNull, "0", "", Plain)                             \
    C(isAdult, "is_adult", Bool, NotNull, "0", "", Plain)                             \
    C(drm, "drm", Bool, NotNull, "0", "", Plain)                                      \
    C(addedAt, "added_at", Int, Nullable, nullptr, "", Plain)                         \
    C(gen, "gen", Int, NotNull, nullptr, "", Plain)
// url is required here, while movies and episodes declare it Nullable and so leave it out of their
// lists.
#define TORVEL_CHANNELS_REQUIRED(R) R(playlistId) R(key) R(url) R(gen)

// Links channels to categories many to many, and a link disappears when either side is deleted.
// name_norm and number have counterparts in channels and are repeated because an SQLite index
// covers columns of a single table: with them, the channels of one category can be read in name or
// number order straight from an index. No constraint keeps the copies equal, so a writer that
// changes one has to change the other.
#define TORVEL_CHANNEL_CATEGORIES_COLUMNS(C)                                                                   \
    C(channelId, "channel_id", Int, NotNull, nullptr, "REFERENCES channels (id) ON DELETE CASCADE", Plain)     \
    C(categoryId, "category_id", Int, NotNull, nullptr, "REFERENCES categories (id) ON DELETE CASCADE", Plain) \
    C(gen, "gen", Int, NotNull, nullptr, "", Plain)                                                            \
    C(position, "position", Int, NotNull, nullptr, "", Plain)                                                  \
    C(nameNorm, "name_norm", Text, NotNull, "''", "", Plain)                                                   \
    C(number, "number", Int, Nullable, nullptr, "", Plain)
// position has no default, so the writer has to choose the place of each channel within the
// category. gen is also stored here because the three category indexes filter on it before they
// sort.
#define TORVEL_CHANNEL_CATEGORIES_REQUIRED(R) R(channelId) R(categoryId) R(gen) R(position)

// A movie has at most one category, held in the row itself, where channels need a link table. When
// that category is deleted, category_id becomes NULL but category_ext_id keeps its text, because
// it carries no reference. info_json and info_fetched_at are Nullable, so a movie can be stored
// before either has a value.
#define TORVEL_MOVIES_COLUMNS(C)                                                                \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)                                   \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain)            \
    C(key, "key", Text, NotNull, nullptr, "", Plain)                                            \
    C(streamId, "stream_id", Text, Nullable, nullptr, "", Plain)                                \
    C(name, "name", Text, NotNull, "''", "", Plain)                                             \
    C(nameNorm, "name_norm", Text, NotNull, "''", "", Plain)                                    \
    C(poster, "poster", Text, Nullable, nullptr, "", Secret)                                    \
    C(rating, "rating", Real, Nullable, nullptr, "", Plain)                                     \
    C(year, "year", Int, Nullable, nullptr, "", Plain)                                          \
    C(addedAt, "added_at", Int, Nullable, nullptr, "", Plain)                                   \
    C(ext, "ext", Text, Nullable, nullptr, "", Plain)                                           \
    C(tmdbId, "tmdb_id", Text, Nullable, nullptr, "", Plain)                                    \
    C(categoryId, "category_id", Int, Nullable, nullptr, TORVEL_REF_CATEGORIES_SET_NULL, Plain) \
    C(categoryExtId, "category_ext_id", Text, Nullable, nullptr, "", Plain)                     \
    C(url, "url", Text, Nullable, nullptr, "", Secret)                                          \
    C(headersJson, "headers_json", Text, NotNull, "'{}'", "", Secret)                           \
    C(isAdult, "is_adult", Bool, NotNull, "0", "", Plain)                                       \
    C(drm, "drm", Bool, NotNull, "0", "", Plain)                                                \
    C(infoJson, "info_json", Text, Nullable, nullptr, "", Secret)                               \
    C(infoFetchedAt, "info_fetched_at", Int, Nullable, nullptr, "", Plain)                      \
    C(gen, "gen", Int, NotNull, nullptr, "", Plain)
// gen has no default, so a forgotten value is an error and does not quietly put the row into
// generation 0.
#define TORVEL_MOVIES_REQUIRED(R) R(playlistId) R(key) R(gen)

// No table has a foreign key to series, so deleting a series row leaves its seasons and episodes
// in place; they go when the playlist goes. Those two tables carry a series_key instead of an id,
// which suits rows that get a new id with each generation. last_modified is an integer here, but
// text in epg_sources.
#define TORVEL_SERIES_COLUMNS(C)                                                                \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)                                   \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain)            \
    C(key, "key", Text, NotNull, nullptr, "", Plain)                                            \
    C(seriesId, "series_id", Text, Nullable, nullptr, "", Plain)                                \
    C(name, "name", Text, NotNull, "''", "", Plain)                                             \
    C(nameNorm, "name_norm", Text, NotNull, "''", "", Plain)                                    \
    C(cover, "cover", Text, Nullable, nullptr, "", Secret)                                      \
    C(backdrop, "backdrop", Text, Nullable, nullptr, "", Secret)                                \
    C(rating, "rating", Real, Nullable, nullptr, "", Plain)                                     \
    C(year, "year", Int, Nullable, nullptr, "", Plain)                                          \
    C(plot, "plot", Text, Nullable, nullptr, "", Plain)                                         \
    C(genre, "genre", Text, Nullable, nullptr, "", Plain)                                       \
    C(castList, "cast_list", Text, Nullable, nullptr, "", Plain)                                \
    C(director, "director", Text, Nullable, nullptr, "", Plain)                                 \
    C(releaseDate, "release_date", Text, Nullable, nullptr, "", Plain)                          \
    C(trailer, "trailer", Text, Nullable, nullptr, "", Secret)                                  \
    C(episodeRunTimeMin, "episode_run_time_min", Int, Nullable, nullptr, "", Plain)             \
    C(categoryId, "category_id", Int, Nullable, nullptr, TORVEL_REF_CATEGORIES_SET_NULL, Plain) \
    C(categoryExtId, "category_ext_id", Text, Nullable, nullptr, "", Plain)                     \
    C(lastModified, "last_modified", Int, Nullable, nullptr, "", Plain)                         \
    C(addedAt, "added_at", Int, Nullable, nullptr, "", Plain)                                   \
    C(isAdult, "is_adult", Bool, NotNull, "0", "", Plain)                                       \
    C(gen, "gen", Int, NotNull, nullptr, "", Plain)
#define TORVEL_SERIES_REQUIRED(R) R(playlistId) R(key) R(gen)

// There is no gen column, so a season is stored once per playlist and series_key. A second plain
// insert of number 2 for the same series breaks the unique index seasons_pl_series_number, so a
// refetch has to update or replace the row. episode_count is a stored number that the database
// does not compare with the rows in episodes.
#define TORVEL_SEASONS_COLUMNS(C)                                                    \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)                        \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain) \
    C(seriesKey, "series_key", Text, NotNull, nullptr, "", Plain)                    \
    C(number, "number", Int, NotNull, nullptr, "", Plain)                            \
    C(name, "name", Text, Nullable, nullptr, "", Plain)                              \
    C(cover, "cover", Text, Nullable, nullptr, "", Secret)                           \
    C(episodeCount, "episode_count", Int, Nullable, nullptr, "", Plain)              \
    C(airDate, "air_date", Text, Nullable, nullptr, "", Plain)                       \
    C(overview, "overview", Text, Nullable, nullptr, "", Plain)                      \
    C(fetchedAt, "fetched_at", Int, Nullable, nullptr, "", Plain)
#define TORVEL_SEASONS_REQUIRED(R) R(playlistId) R(seriesKey) R(number)

// season is a number and not a reference to seasons, so episodes can be stored for a season that
// has no row there. Uniqueness rests on key: two rows may share season 1 and episode 3 if their
// keys differ. Both numbers are integers, so the index episodes_pl_series_order puts episode 10
// after 9, where text would put it before 2.
#define TORVEL_EPISODES_COLUMNS(C)                                                   \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)                        \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain) \
    C(seriesKey, "series_key", Text, NotNull, nullptr, "", Plain)                    \
    C(key, "key", Text, NotNull, nullptr, "", Plain)                                 \
    C(extId, "ext_id", Text, Nullable, nullptr, "", Plain)                           \
    C(season, "season", Int, NotNull, nullptr, "", Plain)                            \
    C(episode, "episode", Int, NotNull, nullptr, "", Plain)                          \
    C(title, "title", Text, NotNull, "''", "", Plain)                                \
    C(ext, "ext", Text, Nullable, nullptr, "", Plain)                                \
    C(url, "url", Text, Nullable, nullptr, "", Secret)                               \
    C(headersJson, "headers_json", Text, NotNull, "'{}'", "", Secret)                \
    C(durationSec, "duration_sec", Int, Nullable, nullptr, "", Plain)                \
    C(plot, "plot", Text, Nullable, nullptr, "", Plain)                              \
    C(image, "image", Text, Nullable, nullptr, "", Secret)                           \
    C(rating, "rating", Real, Nullable, nullptr, "", Plain)                          \
    C(releaseDate, "release_date", Text, Nullable, nullptr, "", Plain)               \
    C(addedAt, "added_at", Int, Nullable, nullptr, "", Plain)                        \
    C(drm, "drm", Bool, NotNull, "0", "", Plain)
// season and episode have no default, so an item without numbers needs values chosen by the caller
// before it can be inserted.
#define TORVEL_EPISODES_REQUIRED(R) R(playlistId) R(seriesKey) R(key) R(season) R(episode)

// A source belongs to no playlist: the url is unique, so playlists that use the same address share
// one row, and deleting a playlist does not delete the source. etag and last_modified are kept as
// text, which lets HTTP validators be sent back exactly as they were received. cur_gen and max_gen
// start at 0, as in playlist_sections.
#define TORVEL_EPG_SOURCES_COLUMNS(C)                                    \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)            \
    C(url, "url", Text, NotNull, nullptr, "UNIQUE", Secret)              \
    C(etag, "etag", Text, Nullable, nullptr, "", Plain)                  \
    C(lastModified, "last_modified", Text, Nullable, nullptr, "", Plain) \
    C(fetchedAt, "fetched_at", Int, Nullable, nullptr, "", Plain)        \
    C(shiftMin, "shift_min", Int, NotNull, "0", "", Plain)               \
    C(curGen, "cur_gen", Int, NotNull, "0", "", Plain)                   \
    C(maxGen, "max_gen", Int, NotNull, "0", "", Plain)
// The url alone is enough to create a source; the remaining columns are Nullable, have a default
// or, like the id, are assigned by SQLite.
#define TORVEL_EPG_SOURCES_REQUIRED(R) R(url)

// The primary key is source_id with xml_id, without gen, so reading a source again has to replace
// or update its rows. The same xml_id may occur in two sources. display_names holds several names
// as one JSON array, so SQL cannot look up a single name by plain comparison.
#define TORVEL_EPG_CHANNELS_COLUMNS(C)                                             \
    C(sourceId, "source_id", Int, NotNull, nullptr, TORVEL_REF_EPG_SOURCES, Plain) \
    C(xmlId, "xml_id", Text, NotNull, nullptr, "", Plain)                          \
    C(displayNames, "display_names", Text, NotNull, "'[]'", "", Plain)             \
    C(icon, "icon", Text, Nullable, nullptr, "", Secret)
#define TORVEL_EPG_CHANNELS_REQUIRED(R) R(sourceId) R(xmlId)

// The index on source_id, xml_id and start_utc serves the time range of one guide channel. It is
// not unique and has no gen, so while two generations overlap a query on it finds both and must
// also filter on gen. The second index, source_id with gen, reaches a whole generation at once,
// for instance to delete it. has_archive is a Nullable Bool with three states: yes, no and not
// known.
#define TORVEL_EPG_PROGRAMMES_COLUMNS(C)                                           \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)                      \
    C(sourceId, "source_id", Int, NotNull, nullptr, TORVEL_REF_EPG_SOURCES, Plain) \
    C(xmlId, "xml_id", Text, NotNull, nullptr, "", Plain)                          \
    C(gen, "gen", Int, NotNull, nullptr, "", Plain)                                \
    C(startUtc, "start_utc", Int, NotNull, nullptr, "", Plain)                     \
    C(stopUtc, "stop_utc", Int, NotNull, nullptr, "", Plain)                       \
    C(title, "title", Text, NotNull, "''", "", Plain)                              \
    C(subTitle, "sub_title", Text, Nullable, nullptr, "", Plain)                   \
    C(descr, "descr", Text, Nullable, nullptr, "", Plain)                          \
    C(category, "category", Text, Nullable, nullptr, "", Plain)                    \
    C(icon, "icon", Text, Nullable, nullptr, "", Secret)                           \
    C(season, "season", Int, Nullable, nullptr, "", Plain)                         \
    C(episode, "episode", Int, Nullable, nullptr, "", Plain)                       \
    C(catchupId, "catchup_id", Text, Nullable, nullptr, "", Plain)                 \
    C(hasArchive, "has_archive", Bool, Nullable, nullptr, "", Plain)               \
    C(serverStartText, "server_start_text", Text, Nullable, nullptr, "", Plain)
// xml_id is required but has no reference to epg_channels, so a programme can be inserted even if
// its channel has no row there.
#define TORVEL_EPG_PROGRAMMES_REQUIRED(R) R(sourceId) R(xmlId) R(gen) R(startUtc) R(stopUtc)

// The key is playlist, channel and source, so a channel can be mapped once in each source and to
// several sources at the same time. xml_id is outside the key: choosing another guide channel in
// the same source means changing the existing row, not adding one. channel_key is text rather than
// the id of a channels row, so a mapping survives the change of generation. Deleting either the
// playlist or the source removes it.
#define TORVEL_EPG_MAP_COLUMNS(C)                                                    \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain) \
    C(channelKey, "channel_key", Text, NotNull, nullptr, "", Plain)                  \
    C(sourceId, "source_id", Int, NotNull, nullptr, TORVEL_REF_EPG_SOURCES, Plain)   \
    C(xmlId, "xml_id", Text, NotNull, nullptr, "", Plain)                            \
    C(rule, "rule", Int, NotNull, nullptr, "", Plain)                                \
    C(manual, "manual", Bool, NotNull, "0", "", Plain)
// rule has no default while manual starts at 0, so each insert has to state its rule, and a
// mapping counts as manual only when that is set.
#define TORVEL_EPG_MAP_REQUIRED(R) R(playlistId) R(channelKey) R(sourceId) R(xmlId) R(rule)

// Items are named by type and item_key, without a reference to the channel, movie or series row. A
// favorite therefore stays when its item is reloaded under a new id or disappears, and its own
// name and image let it be listed without that row. The index favorites_pl_type_key is unique, so
// adding the same item twice fails unless the insert handles the conflict.
#define TORVEL_FAVORITES_COLUMNS(C)                                                  \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)                        \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain) \
    C(type, "type", Text, NotNull, nullptr, "", Plain)                               \
    C(itemKey, "item_key", Text, NotNull, nullptr, "", Plain)                        \
    C(name, "name", Text, NotNull, "''", "", Plain)                                  \
    C(image, "image", Text, Nullable, nullptr, "", Secret)                           \
    C(addedAt, "added_at", Int, NotNull, nullptr, "", Plain)
#define TORVEL_FAVORITES_REQUIRED(R) R(playlistId) R(type) R(itemKey) R(addedAt)

// The unique index on playlist_id, type and item_key allows one row per item, so watching
// something again has to update watched_at and position_ms instead of adding a row. The table is
// thus a list of last states, not a log. history_pl_watched gives the rows of a playlist in order
// of time. position_ms is Nullable, which separates "no position" from the very start at 0.
#define TORVEL_HISTORY_COLUMNS(C)                                                    \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)                        \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain) \
    C(type, "type", Text, NotNull, nullptr, "", Plain)                               \
    C(itemKey, "item_key", Text, NotNull, nullptr, "", Plain)                        \
    C(seriesKey, "series_key", Text, Nullable, nullptr, "", Plain)                   \
    C(name, "name", Text, NotNull, "''", "", Plain)                                  \
    C(image, "image", Text, Nullable, nullptr, "", Secret)                           \
    C(positionMs, "position_ms", Int, Nullable, nullptr, "", Plain)                  \
    C(durationMs, "duration_ms", Int, Nullable, nullptr, "", Plain)                  \
    C(watchedAt, "watched_at", Int, NotNull, nullptr, "", Plain)                     \
    C(hiddenFromCw, "hidden_from_cw", Bool, NotNull, "0", "", Plain)
// watched_at has no default: the database does not fill in the current time, so the caller passes
// it.
#define TORVEL_HISTORY_REQUIRED(R) R(playlistId) R(type) R(itemKey) R(watchedAt)

// A lock names its category by section and category_ext_id, not by the id in categories, and has
// no reference to that table. It therefore stays when the category row is deleted and applies
// again if the same category comes back. section is part of the key because two sections may use
// the same category_ext_id.
#define TORVEL_PARENTAL_LOCKS_COLUMNS(C)                                             \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain) \
    C(section, "section", Text, NotNull, nullptr, "", Plain)                         \
    C(categoryExtId, "category_ext_id", Text, NotNull, nullptr, "", Plain)           \
    C(name, "name", Text, NotNull, "''", "", Plain)
#define TORVEL_PARENTAL_LOCKS_REQUIRED(R) R(playlistId) R(section) R(categoryExtId)

// One row per setting, with the value as JSON text, so a new setting needs no schema change. There
// is no playlist column, so deleting a playlist leaves the settings as they are.
#define TORVEL_SETTINGS_COLUMNS(C)                   \
    C(key, "key", Text, NotNull, nullptr, "", Plain) \
    C(valueJson, "value_json", Text, NotNull, nullptr, "", Secret)
#define TORVEL_SETTINGS_REQUIRED(R) R(key) R(valueJson)

// search_fts uses this id as its rowid and reads name_fold by that name, so renaming either column
// also means changing searchFtsCreateSql(). item_id has no reference, because the table it points
// into depends on type. category_id has none either, unlike in movies, so deleting a category does
// not clear it here. There is no REQUIRED list, since that serves the companion class and this
// table has none.
#define TORVEL_SEARCH_ITEMS_COLUMNS(C)                                               \
    C(id, "id", Int, NotNull, nullptr, TORVEL_AUTO_ID, Plain)                        \
    C(playlistId, "playlist_id", Int, NotNull, nullptr, TORVEL_REF_PLAYLISTS, Plain) \
    C(type, "type", Text, NotNull, nullptr, "", Plain)                               \
    C(itemId, "item_id", Int, NotNull, nullptr, "", Plain)                           \
    C(categoryId, "category_id", Int, Nullable, nullptr, "", Plain)                  \
    C(nameFold, "name_fold", Text, NotNull, nullptr, "", Plain)

// ref is the primary key, so a ref has one value and storing another means replacing the row. No
// column refers to playlists, so the cascade from a deleted playlist does not reach this table and
// its rows have to be deleted explicitly.
#define TORVEL_CREDENTIAL_FALLBACK_COLUMNS(C)             \
    C(ref, "ref", Text, NotNull, nullptr, "", Secret)     \
    C(value, "value", Text, NotNull, nullptr, "", Secret) \
    C(updatedAt, "updated_at", Int, NotNull, nullptr, "", Plain)
#define TORVEL_CREDENTIAL_FALLBACK_REQUIRED(R) R(ref) R(value) R(updatedAt)

// One line per table: table class, row class, companion class, table id, SQL
// name, column list, required insert values, companion rowid, primary key.
#define TORVEL_CATALOG_TABLES(T)                                                                                       \
    T(PlaylistsTable, PlaylistRow, PlaylistsCompanion, playlists, "playlists", TORVEL_PLAYLISTS_COLUMNS,               \
      TORVEL_PLAYLISTS_REQUIRED, TORVEL_ROWID_NO, ("id"))                                                              \
    T(PlaylistSectionsTable, PlaylistSectionRow, PlaylistSectionsCompanion, playlistSections, "playlist_sections",     \
      TORVEL_PLAYLIST_SECTIONS_COLUMNS, TORVEL_PLAYLIST_SECTIONS_REQUIRED, TORVEL_ROWID_YES,                           \
      ("playlist_id", "section"))                                                                                      \
    T(CategoriesTable, CategoryRow, CategoriesCompanion, categories, "categories", TORVEL_CATEGORIES_COLUMNS,          \
      TORVEL_CATEGORIES_REQUIRED, TORVEL_ROWID_NO, ("id"))                                                             \
    T(ChannelsTable, ChannelRow, ChannelsCompanion, channels, "channels", TORVEL_CHANNELS_COLUMNS,                     \
      TORVEL_CHANNELS_REQUIRED, TORVEL_ROWID_NO, ("id"))                                                               \
    T(ChannelCategoriesTable, ChannelCategoryRow, ChannelCategoriesCompanion, channelCategories, "channel_categories", \
      TORVEL_CHANNEL_CATEGORIES_COLUMNS, TORVEL_CHANNEL_CATEGORIES_REQUIRED, TORVEL_ROWID_YES,                         \
      ("channel_id", "category_id"))                                                                                   \
    T(MoviesTable, MovieRow, MoviesCompanion, movies, "movies", TORVEL_MOVIES_COLUMNS, TORVEL_MOVIES_REQUIRED,         \
      TORVEL_ROWID_NO, ("id"))                                                                                         \
    T(SeriesTable, SeriesRow, SeriesTableCompanion, series, "series", TORVEL_SERIES_COLUMNS, TORVEL_SERIES_REQUIRED,   \
      TORVEL_ROWID_NO, ("id"))                                                                                         \
    T(SeasonsTable, SeasonRow, SeasonsCompanion, seasons, "seasons", TORVEL_SEASONS_COLUMNS, TORVEL_SEASONS_REQUIRED,  \
      TORVEL_ROWID_NO, ("id"))                                                                                         \
    T(EpisodesTable, EpisodeRow, EpisodesCompanion, episodes, "episodes", TORVEL_EPISODES_COLUMNS,                     \
      TORVEL_EPISODES_REQUIRED, TORVEL_ROWID_NO, ("id"))                                                               \
    T(EpgSourcesTable, EpgSourceRow, EpgSourcesCompanion, epgSources, "epg_sources", TORVEL_EPG_SOURCES_COLUMNS,       \
      TORVEL_EPG_SOURCES_REQUIRED, TORVEL_ROWID_NO, ("id"))                                                            \
    T(EpgChannelsTable, EpgChannelRow, EpgChannelsCompanion, epgChannels, "epg_channels", TORVEL_EPG_CHANNELS_COLUMNS, \
      TORVEL_EPG_CHANNELS_REQUIRED, TORVEL_ROWID_YES, ("source_id", "xml_id"))                                         \
    T(EpgProgrammesTable, EpgProgrammeRow, EpgProgrammesCompanion, epgProgrammes, "epg_programmes",                    \
      TORVEL_EPG_PROGRAMMES_COLUMNS, TORVEL_EPG_PROGRAMMES_REQUIRED, TORVEL_ROWID_NO, ("id"))                          \
    T(EpgMapTable, EpgMapRow, EpgMapCompanion, epgMap, "epg_map", TORVEL_EPG_MAP_COLUMNS, TORVEL_EPG_MAP_REQUIRED,     \
      TORVEL_ROWID_YES, ("playlist_id", "channel_key", "source_id"))                                                   \
    T(FavoritesTable, FavoriteRow, FavoritesCompanion, favorites, "favorites", TORVEL_FAVORITES_COLUMNS,               \
      TORVEL_FAVORITES_REQUIRED, TORVEL_ROWID_NO, ("id"))                                                              \
    T(HistoryTable, HistoryRow, HistoryCompanion, history, "history", TORVEL_HISTORY_COLUMNS, TORVEL_HISTORY_REQUIRED, \
      TORVEL_ROWID_NO, ("id"))                                                                                         \
    T(ParentalLocksTable, ParentalLockRow, ParentalLocksCompanion, parentalLocks, "parental_locks",                    \
      TORVEL_PARENTAL_LOCKS_COLUMNS, TORVEL_PARENTAL_LOCKS_REQUIRED, TORVEL_ROWID_YES,                                 \
      ("playlist_id", "section", "category_ext_id"))                                                                   \
    T(SettingsTable, SettingRow, SettingsCompanion, settings, "settings", TORVEL_SETTINGS_COLUMNS,                     \
      TORVEL_SETTINGS_REQUIRED, TORVEL_ROWID_YES, ("key"))                                                             \
    T(CredentialFallbackTable, CredentialFallbackRow, CredentialFallbackCompanion, credentialFallback,                 \
      "credential_fallback", TORVEL_CREDENTIAL_FALLBACK_COLUMNS, TORVEL_CREDENTIAL_FALLBACK_REQUIRED,                  \
      TORVEL_ROWID_YES, ("ref"))

namespace torvel {

// The order matters: the companion class takes the row class as an argument, and the table class
// takes both. #Companion turns the class name into a string, for example "PlaylistsCompanion".
// COLUMNS and REQUIRED arrive as bare macro names, which stay unexpanded until a class macro
// applies them to its own C or R. PK comes in parentheses so that the comma in ("playlist_id",
// "section") does not split it into two arguments.
#define TORVEL_DEFINE_TABLE(Table, Row, Companion, Id, SqlName, COLUMNS, REQUIRED, ROWID, PK) \
    TORVEL_ROW_CLASS(Row, #Companion, Id, SqlName, COLUMNS, PK)                               \
    TORVEL_COMPANION_CLASS(Companion, Row, COLUMNS, REQUIRED, ROWID)                          \
    TORVEL_TABLE_CLASS(Table, Row, Companion)

// Each entry becomes three classes. The first one starts as TORVEL_ROW_CLASS(PlaylistRow,
// "PlaylistsCompanion", playlists, "playlists", TORVEL_PLAYLISTS_COLUMNS, ("id")).
TORVEL_CATALOG_TABLES(TORVEL_DEFINE_TABLE)

// search_items is written only by SQL statements of the search index writer:
// it has a row class and a table class, no companion and no alias.
TORVEL_ROW_CLASS(SearchItemRow, nullptr, searchItems, "search_items", TORVEL_SEARCH_ITEMS_COLUMNS, ("id"))
class SearchItemsTable : public TableOf<SearchItemsTable, SearchItemRow, void> {
public:
    // TableOf without arguments is the name of the base class as seen from inside it, so the
    // template arguments need not be repeated. explicit keeps a database pointer from turning into
    // a table object unasked.
    explicit SearchItemsTable(const CatalogDatabase *db) : TableOf(db) {}
};

#undef TORVEL_DEFINE_TABLE

// The generic operations that every file would otherwise instantiate for each
// table it touches are instantiated once, in catalog_tables.cpp. EXTERN is
// `extern` to declare the instantiations, empty to define them.
#define TORVEL_ROW_TEMPLATES(Row, EXTERN) EXTERN template Row mapResultRow<Row>(const ResultRow &, const QString &);
// Separate from the row macro because SearchItemRow has no companion to instantiate these for. The
// signatures have to match the templates exactly; a parameter changed there but not here no longer
// names any template, and the build stops.
#define TORVEL_COMPANION_TEMPLATES(Companion, EXTERN)                            \
    EXTERN template uint64_t companionPresentMask<Companion>(const Companion &); \
    EXTERN template void validateCompanion<Companion>(const Companion &, bool);
// Takes the full set of nine arguments because TORVEL_CATALOG_TABLES passes them to any macro it
// is given, though just Row and Companion are used.
#define TORVEL_EXTERN_TABLE_TEMPLATES(Table, Row, Companion, Id, SqlName, COLUMNS, REQUIRED, ROWID, PK) \
    TORVEL_ROW_TEMPLATES(Row, extern)                                                                   \
    TORVEL_COMPANION_TEMPLATES(Companion, extern)
// After these declarations other files rely on the instantiations in catalog_tables.cpp instead of
// making their own. Both sides use the same list, so a table added to it is declared and defined
// together; a declaration without its definition would show up as an unresolved symbol when
// linking.
TORVEL_CATALOG_TABLES(TORVEL_EXTERN_TABLE_TEMPLATES)
TORVEL_ROW_TEMPLATES(SearchItemRow, extern)
#undef TORVEL_EXTERN_TABLE_TEMPLATES

// The 19 tables in schema order.
std::span<const TableInfo *const> catalogTables();

} // namespace torvel
