/*
 * Turns a database row into a `Playlist` and back. Reading is forgiving: a stored text that names
 * no known kind, format or style falls back to a default instead of failing, so the row still
 * loads. Writing uses the matching text forms, and playlistFromRow has to be able to read whatever
 * playlistToCompanion writes.
 */
#include "sources/playlist_row.h"

#include "data/movie_info.h"
#include "frame/json.h"

#include <cmath>

namespace torvel {

// The list as the text of one JSON array. "[]" stands in when no text can be made, so the column
// is never left without a value.
QString epgUrlListText(const QStringList &urls)
{
    Json array = Json::array();
    for (const QString &text : urls)
        array.push_back(text.toStdString());
    return storedJsonText(array).value_or(QStringLiteral("[]"));
}

namespace {

template <typename T>
std::optional<qint64> toColumn(const std::optional<T> &value)
{
    // The test is on the optional, not on the number, so a stored 0 stays distinct from no value.
    return value ? std::optional<qint64>(qint64(*value)) : std::nullopt;
}

std::optional<std::int64_t> fromColumn(const std::optional<qint64> &value)
{
    return value ? std::optional<std::int64_t>(std::int64_t(*value)) : std::nullopt;
}

} // namespace

Playlist playlistFromRow(const PlaylistRow &row)
{
    Playlist p;
    p.id = row.id;
    p.uid = row.uid;
    p.kind = playlistKindOf(row.kind).value_or(PlaylistKind::m3uUrl);
    p.name = row.name;
    p.baseUrl = row.baseUrl;
    p.username = row.username;
    p.passwordRef = row.passwordRef;
    p.m3uUrl = row.m3uUrl;
    p.m3uFilePath = row.m3uFilePath;
    p.epgUrls = epgUrlListOf(row.epgUrls);
    p.headerEpgUrls = epgUrlListOf(row.headerEpgUrls);
    p.userAgent = row.userAgent;
    p.allowBadCert = row.allowBadCert;
    p.liveFormat = liveFormatOf(row.liveFormat).value_or(LiveFormat::ts);
    p.catchupCorrectionH = row.catchupCorrectionH;
    p.catchupStyle = catchupStyleOf(row.catchupStyle).value_or(CatchupStyle::path);
    p.encoding = textEncodingOf(row.encoding);
    p.refreshHours = fromColumn(row.refreshHours);
    p.sort = row.sort;
    p.isActive = row.isActive;
    if (const auto decoded = tryJsonDecode(row.accountJson))
        p.account = AccountInfo::fromJson(*decoded);
    p.serverOffsetMin = fromColumn(row.serverOffsetMin);
    p.authBlocked = row.authBlocked;
    if (row.lastEpgSync)
        p.lastEpgSync = utcFromStoredMicros(*row.lastEpgSync);
    return p;
}

PlaylistsCompanion playlistToCompanion(const Playlist &p)
{
    PlaylistsCompanion c;
    c.uid = p.uid;
    c.kind = storedText(p.kind);
    c.name = p.name;
    c.baseUrl = p.baseUrl;
    c.username = p.username;
    c.passwordRef = p.passwordRef;
    c.m3uUrl = p.m3uUrl;
    c.m3uFilePath = p.m3uFilePath;
    c.epgUrls = epgUrlListText(p.epgUrls);
    c.headerEpgUrls = epgUrlListText(p.headerEpgUrls);
    c.userAgent = p.userAgent;
    c.allowBadCert = p.allowBadCert;
    c.liveFormat = storedText(p.liveFormat);
    // Only NaN is replaced; a correction such as -1.5 goes in as it is.
    c.catchupCorrectionH = std::isnan(p.catchupCorrectionH) ? 0.0 : p.catchupCorrectionH;
    c.catchupStyle = storedText(p.catchupStyle);
    c.encoding = storedText(p.encoding);
    c.refreshHours = toColumn(p.refreshHours);
    c.sort = qint64(p.sort);
    c.isActive = p.isActive;
    c.accountJson = p.account ? storedJsonText(p.account->toJson()) : std::nullopt;
    c.serverOffsetMin = toColumn(p.serverOffsetMin);
    c.authBlocked = p.authBlocked;
    // The count is in the time point's own unit, which has to be microseconds because
    // utcFromStoredMicros reads it back: 1500000 is 1.5 seconds after the epoch.
    c.lastEpgSync = p.lastEpgSync ? std::optional<qint64>(p.lastEpgSync->time_since_epoch().count()) : std::nullopt;
    return c;
}

} // namespace torvel
