#pragma once
// Conversions between a `Playlist` and the values of its `playlists` row.

#include "sources/playlist.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace torvel {

// The 24 columns of a `playlists` row, in column order, as stored.
struct PlaylistColumns {
    std::int64_t id = 0;
    QString uid;
    QString kind;
    QString name;
    std::optional<QString> baseUrl;
    std::optional<QString> username;
    std::optional<QString> passwordRef;
    std::optional<QString> m3uUrl;
    std::optional<QString> m3uFilePath;
    QString epgUrls = QStringLiteral("[]");
    QString headerEpgUrls = QStringLiteral("[]");
    std::optional<QString> userAgent;
    bool allowBadCert = false;
    QString liveFormat = QStringLiteral("ts");
    double catchupCorrectionH = 0.0;
    QString catchupStyle = QStringLiteral("path");
    QString encoding = QStringLiteral("utf8");
    std::optional<std::int64_t> refreshHours;
    std::int64_t sort = 0;
    bool isActive = false;
    std::optional<QString> accountJson;
    std::optional<std::int64_t> serverOffsetMin;
    bool authBlocked = false;
    std::optional<std::int64_t> lastEpgSync;

    bool operator==(const PlaylistColumns &) const = default;
};

// The playlist a row holds. Unknown kinds read as an M3U link, unknown
// formats, styles and encodings as their defaults, undecodable guide lists
// as empty, an unreadable account as none and a last guide sync outside the
// representable range as none.
Playlist playlistFromRow(const PlaylistColumns &row);

// The row values of a playlist. The id is left to the database (0 here; an
// update leaves the stored id); a NaN correction is stored as 0.0.
PlaylistColumns playlistToCompanion(const Playlist &playlist);

} // namespace torvel
