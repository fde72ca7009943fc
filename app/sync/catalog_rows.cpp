/*
 * Turns a parsed M3U entry into the episode row to store. The extension is cut from the address
 * text as written, after parseUri has accepted it, and the headers are serialised to JSON text.
 */
#include "sync/catalog_rows.h"

#include "frame/json.h"
#include "frame/uri.h"

#include <algorithm>

namespace torvel {

namespace {

bool isExtensionChar(QChar c)
{
    // Compared by ASCII range, because Qt's own letter and digit tests also accept other scripts.
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The path of an address as written, without query and fragment: QUrl
// would decode escapes such as "%2E", which must stay as they are.
QStringView writtenPath(QStringView address)
{
    // Cuts at whichever of the two marks comes first: "/a.mkv?x=b.ts" becomes "/a.mkv".
    qsizetype end = address.size();
    for (const char16_t stop : {u'?', u'#'}) {
        const qsizetype at = address.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    QStringView rest = address.first(end);
    // A colon ends a scheme only if no slash precedes it; "a/b:c.mp4" is kept whole.
    const qsizetype colon = rest.indexOf(u':');
    if (colon > 0 && !rest.first(colon).contains(u'/'))
        rest = rest.sliced(colon + 1);
    // Skips the host. Without a slash after it the path is empty, so dots in a host name never
    // pass for an extension.
    if (rest.startsWith(u"//")) {
        const qsizetype slash = rest.indexOf(u'/', 2);
        rest = slash < 0 ? QStringView() : rest.sliced(slash);
    }
    return rest;
}

} // namespace

std::optional<QString> urlFileExtension(QStringView address)
{
    const QString text = address.toString();
    if (!parseUri(text))
        return std::nullopt;
    const QStringView path = writtenPath(text);
    // The last dot may sit in an earlier segment: "/v1.2/film" gives the tail "2/film", which the
    // slash then disqualifies.
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const QStringView tail = path.sliced(dot + 1);
    if (tail.isEmpty() || tail.size() > 8 || !std::all_of(tail.begin(), tail.end(), isExtensionChar))
        return std::nullopt;
    return tail.toString();
}

QString m3uHeadersJson(const M3uTextMap &headers)
{
    Json object = Json::object();
    for (const auto &[name, value] : headers)
        object[name.toStdString()] = value.toStdString();
    return QString::fromStdString(object.dump());
}

EpisodesCompanion episodeRowFromM3uEntry(qint64 playlistId, const M3uEntry &entry, int ordinal)
{
    // Throws std::bad_optional_access if the entry has no episode facts. Below, a missing season
    // becomes 1 and a missing episode number becomes the ordinal.
    const M3uEpisodeInfo &info = entry.episode.value();
    auto row = EpisodesCompanion::insert(
        {playlistId, info.seriesKey.text(), entry.key.text(), info.season.value_or(1), info.episode.value_or(ordinal)});
    row.title = entry.name;
    row.ext = urlFileExtension(entry.url);
    row.url = entry.url;
    row.headersJson = m3uHeadersJson(entry.headers);
    row.image = entry.logo;
    row.drm = entry.drm;
    return row;
}

} // namespace torvel
