/*
 * Reads text as an address in Qt's tolerant mode and narrows web addresses down to http or https
 * with a host.
 */
#include "frame/uri.h"

namespace torvel {

std::optional<QUrl> parseUri(const QString &text)
{
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> parseHttpUrl(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto url = parseUri(trimmed);
    if (!url)
        return std::nullopt;
    const QString scheme = url->scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    // "http:a" parses with a scheme and a path but no host, so this needs its own test.
    if (url->host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace torvel
