#pragma once
// The checked input of a new or edited playlist, the input of saving.

#include "sources/playlist.h"
#include "sources/xtream_address.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace torvel {

struct PlaylistDraft {
    PlaylistKind kind = PlaylistKind::xtream;
    // May be empty: saving then chooses a name.
    QString name;
    QStringList epgUrls;
    std::optional<XtreamServer> server;
    std::optional<QString> username;
    // Absent while editing: the stored password stays.
    std::optional<QString> password;
    std::optional<QString> m3uUrl;
    std::optional<QString> m3uFilePath;
    // The stored M3U file was just replaced: saving schedules a sync even
    // when nothing else changed.
    bool fileReplaced = false;
    std::optional<QString> userAgent;
    bool allowBadCert = false;
    LiveFormat liveFormat = LiveFormat::ts;
    std::optional<std::int64_t> refreshHours;
    CatchupStyle catchupStyle = CatchupStyle::path;
    double catchupCorrectionH = 0.0;
    TextEncoding encoding = TextEncoding::utf8;

    bool operator==(const PlaylistDraft &) const = default;
};

// Where an M3U playlist is read from: a link or a file.
enum class M3uSource { url, file };
TORVEL_ENUM_TABLE(M3uSource, {url, u"url"}, {file, u"file"});

// The mode the add-M3U form opens in (M3uSource); the route carries it as "source".
// "file" gives file; a missing parameter or any other text gives url.
M3uSource m3uSourceOf(const std::optional<QString> &parameter);

} // namespace torvel
