/*
 * Reduces free trailer text to a video id and rebuilds a watch address from that id alone.
 * trailerVideoId first tries the text as a bare id, then as an address on a configured host, where
 * the host and the first path segment decide where the id sits. TrailerLauncher then asks the URL
 * launcher which rebuilt address can be opened.
 */
#include "ui/library/trailer.h"

#include "frame/url_launcher.h"
#include "sources/input_validation.h"

#include <QRegularExpression>
#include <QUrlQuery>

#ifndef TORVEL_TRAILER_HOSTS
#error "TORVEL_TRAILER_HOSTS is set by the build"
#endif

namespace torvel {

namespace {

bool isTrailerIdText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return pattern.match(text).hasMatch();
}

QUrl parsedTrailerAddress(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    // Without a scheme, "host/embed/ID" parses as a relative path and has no host, so it is parsed
    // again with https in front. Text that contains "://" keeps its first result.
    if (url.isValid() && url.host().isEmpty() && !text.contains(QLatin1String("://")))
        url = QUrl(QStringLiteral("https://") + text, QUrl::StrictMode);
    return url;
}

} // namespace

const QStringList &trailerVideoHosts()
{
    static const QStringList hosts = [] {
        QStringList list;
        // Spaces around the commas and letter case in the build setting do not matter, as
        // trailerVideoId looks up a lower-case host in this list.
        for (const QString &host : QStringLiteral(TORVEL_TRAILER_HOSTS).split(QLatin1Char(','), Qt::SkipEmptyParts))
            list.append(host.trimmed().toLower());
        return list;
    }();
    return hosts;
}

QString trailerWatchHost() { return QStringLiteral(TORVEL_TRAILER_WEB_HOST).toLower(); }

QString trailerShortLinkHost() { return QStringLiteral(TORVEL_TRAILER_SHORT_HOST).toLower(); }

std::optional<QString> validTrailerId(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (!isTrailerIdText(trimmed))
        return std::nullopt;
    return trimmed;
}

std::optional<QString> trailerIdFromQuery(const QUrl &address)
{
    const QUrlQuery query(address);
    if (!query.hasQueryItem(QStringLiteral("v")))
        return std::nullopt;
    const QString value = query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    if (value.isEmpty())
        return std::nullopt;
    return validTrailerId(value);
}

std::optional<QString> trailerVideoId(const std::optional<QString> &text)
{
    const QString cleaned = stripBidiMarks(text.value_or(QString())).trimmed();
    if (cleaned.isEmpty())
        return std::nullopt;
    // Tested before any parsing, since a bare id would otherwise be read as a host name.
    if (isTrailerIdText(cleaned))
        return cleaned;
    const QUrl url = parsedTrailerAddress(cleaned);
    if (!url.isValid() || url.authority().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // An empty scheme is let through for text such as "//host/watch?v=ID", which has a host but no
    // scheme.
    if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    const QString host = url.host().toLower();
    if (!trailerVideoHosts().contains(host))
        return std::nullopt;
    const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A short link carries the id as its first segment, so this host is handled before the path
    // words below.
    if (host == trailerShortLinkHost())
        return segments.isEmpty() ? std::nullopt : validTrailerId(segments.first());
    if (segments.isEmpty() || segments.first() == QLatin1String("watch"))
        return trailerIdFromQuery(url);
    const QString &first = segments.first();
    // For "/embed/ID" the id is segment 1; the word alone gives none.
    if (first == QLatin1String("embed") || first == QLatin1String("shorts") || first == QLatin1String("v"))
        return segments.size() > 1 ? validTrailerId(segments.at(1)) : std::nullopt;
    return std::nullopt;
}

QStringList trailerCandidates(const QString &videoId)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(trailerWatchHost());
    url.setPath(QStringLiteral("/watch"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), videoId);
    url.setQuery(query);
    return {url.toString(QUrl::FullyEncoded)};
}

TrailerLauncher::TrailerLauncher(std::shared_ptr<UrlLauncher> urls) : urls_(std::move(urls)) {}

TrailerLauncher::~TrailerLauncher() = default;

QCoro::Task<std::optional<QString>> TrailerLauncher::firstOpenable(QStringList addresses)
{
    for (const QString &address : addresses) {
        try {
            // A null launcher opens nothing, so the result is then none.
            if (urls_ && urls_->canOpen(address))
                co_return address;
        } catch (...) {
            // A failing check counts as an address that cannot be opened.
        }
    }
    co_return std::nullopt;
}

const Provider<TrailerLauncher> &trailerLauncherProvider()
{
    static const Provider<TrailerLauncher> p("trailerLauncherProvider", [](ProviderRef &ref) {
        return std::make_shared<TrailerLauncher>(ref.read(urlLauncherProvider()));
    });
    return p;
}

} // namespace torvel
