#pragma once
// Stored rows built from what an M3U playlist delivers.

#include "data/catalog_tables.h"
#include "sources/m3u_parser.h"

#include <QString>

#include <optional>

namespace torvel {

// The extension of the address's last path segment: 1 to 8 ASCII letters
// or digits after its last dot, case kept; the query is never looked at.
std::optional<QString> urlFileExtension(QStringView address);

// The episode row of an entry whose episode facts are set. `ordinal` is the
// entry's position among the taken episodes of its series, from 1: it numbers
// the episodes that carry no number.
EpisodesCompanion episodeRowFromM3uEntry(qint64 playlistId, const M3uEntry &entry, int ordinal);

// The headers as a JSON object text, in their order.
QString m3uHeadersJson(const M3uTextMap &headers);

} // namespace torvel
