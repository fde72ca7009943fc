#include "sync/catalog_rows.h"

#include "frame/json.h"

#include <QUrl>

namespace torvel {

namespace {

bool isExtensionChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

} // namespace

std::optional<QString> urlFileExtension(QStringView address)
{
    const QUrl url(address.toString(), QUrl::StrictMode);
    const QString path = url.isValid() ? url.path(QUrl::FullyEncoded) : QString();
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const QStringView tail = QStringView(path).sliced(dot + 1);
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
