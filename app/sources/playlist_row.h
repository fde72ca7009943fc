#pragma once
// Conversions between a `Playlist` and its row of the table `playlists`.

#include "data/catalog_tables.h"
#include "sources/playlist.h"

namespace torvel {

// The playlist a row holds. Unknown kinds read as an M3U link, unknown
// formats, styles and encodings as their defaults, undecodable guide lists
// as empty, an unreadable account as none and a last guide sync outside the
// representable range as none.
Playlist playlistFromRow(const PlaylistRow &row);

// The row values of a playlist: every column present except `id` (the
// database assigns it on insert; an update leaves it). A NaN correction is
// stored as 0.0; the account as sanitized JSON text.
PlaylistsCompanion playlistToCompanion(const Playlist &playlist);

} // namespace torvel
