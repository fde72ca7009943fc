#include "sources/playlist_row.h"

#include "frame/json.h"
#include "sources/lenient_json.h"
#include "sources/movie_info.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace torvel {

namespace {

QString jsonArrayText(const QStringList &list)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const QString &text : list)
        array.push_back(text.toStdString());
    return storedJsonText(array).value_or(QStringLiteral("[]"));
}

} // namespace

Playlist playlistFromRow(const PlaylistColumns &row)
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
    p.refreshHours = row.refreshHours;
    p.sort = row.sort;
    p.isActive = row.isActive;
    if (const auto decoded = tryJsonDecode(row.accountJson))
        p.account = AccountInfo::fromJson(*decoded);
    p.serverOffsetMin = row.serverOffsetMin;
    p.authBlocked = row.authBlocked;
    if (row.lastEpgSync)
        p.lastEpgSync = utcFromMicros(*row.lastEpgSync);
    return p;
}

PlaylistColumns playlistToCompanion(const Playlist &p)
{
    PlaylistColumns row;
    row.uid = p.uid;
    row.kind = storedText(p.kind);
    row.name = p.name;
    row.baseUrl = p.baseUrl;
    row.username = p.username;
    row.passwordRef = p.passwordRef;
    row.m3uUrl = p.m3uUrl;
    row.m3uFilePath = p.m3uFilePath;
    row.epgUrls = jsonArrayText(p.epgUrls);
    row.headerEpgUrls = jsonArrayText(p.headerEpgUrls);
    row.userAgent = p.userAgent;
    row.allowBadCert = p.allowBadCert;
    row.liveFormat = storedText(p.liveFormat);
    row.catchupCorrectionH = std::isnan(p.catchupCorrectionH) ? 0.0 : p.catchupCorrectionH;
    row.catchupStyle = storedText(p.catchupStyle);
    row.encoding = storedText(p.encoding);
    row.refreshHours = p.refreshHours;
    row.sort = p.sort;
    row.isActive = p.isActive;
    if (p.account)
        row.accountJson = storedJsonText(p.account->toJson());
    row.serverOffsetMin = p.serverOffsetMin;
    row.authBlocked = p.authBlocked;
    if (p.lastEpgSync)
        row.lastEpgSync = p.lastEpgSync->time_since_epoch().count();
    return row;
}

} // namespace torvel
