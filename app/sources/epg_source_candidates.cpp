/*
 * Turns a playlist's links and login into the guide addresses to download. epgSourceCandidates
 * picks the typed links or else the header's, and asks xtreamXmltvSource only when neither list
 * has a usable one. playlistEpgUrls repeats that choice without a password and keeps just the
 * identities, so the identity of a source must not depend on whether a password was at hand.
 */
#include "sources/epg_source_candidates.h"

#include "sources/address_text.h"
#include "sources/input_validation.h"

#include <QUrlQuery>

namespace torvel {

std::optional<EpgSourceSpec> xtreamXmltvSource(const Playlist &playlist, const std::optional<QString> &password,
                                               bool allowMissingPassword)
{
    if (playlist.kind != PlaylistKind::xtream)
        return std::nullopt;
    const QString base = trimInputText(playlist.baseUrl.value_or(QString()));
    const QString user = trimInputText(playlist.username.value_or(QString()));
    const QString pass = trimInputText(password.value_or(QString()));
    if (base.isEmpty() || user.isEmpty())
        return std::nullopt;
    if (!allowMissingPassword && pass.isEmpty())
        return std::nullopt;
    auto url = parseUri(base);
    if (!url)
        return std::nullopt;
    const QString scheme = url->scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || url->authority().isEmpty() || url->host().isEmpty())
        return std::nullopt;

    QString path = url->path(QUrl::FullyEncoded);
    if (path.endsWith(u'/'))
        path.chop(1);
    url->setPath(path + QStringLiteral("/xmltv.php"), QUrl::TolerantMode);
    url->setFragment(QString());

    // Values are encoded in full so that "&", "+", "=" and "#" in a user
    // name or password cannot change the query.
    const auto queryValue = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    QUrl identity = *url;
    identity.setQuery(QStringLiteral("username=") + queryValue(user), QUrl::StrictMode);
    // In this mode a password that was passed in is ignored, and the identity serves as both
    // addresses.
    if (allowMissingPassword) {
        const QString text = identity.toString(QUrl::FullyEncoded);
        return EpgSourceSpec{text, text};
    }
    QUrl fetch = *url;
    // Both values must go in with one arg call. A "/" in the user name is encoded as "%2F", and a
    // second chained call would take its "%2" for the password's place marker.
    fetch.setQuery(QStringLiteral("username=%1&password=%2").arg(queryValue(user), queryValue(pass)), QUrl::StrictMode);
    return EpgSourceSpec{identity.toString(QUrl::FullyEncoded), fetch.toString(QUrl::FullyEncoded)};
}

QList<EpgSourceSpec> epgSourceCandidates(const Playlist &playlist, const std::optional<QString> &password)
{
    const auto usable = [](const QStringList &links) {
        QStringList out;
        for (const QString &link : links) {
            if (isHttpLink(link))
                out.append(trimInputText(link));
        }
        return out;
    };
    const QStringList own = usable(playlist.epgUrls);
    // The header's links also step in when the user typed links but none of them is a usable
    // http(s) address.
    const QStringList chosen = own.isEmpty() ? usable(playlist.headerEpgUrls) : own;

    QList<EpgSourceSpec> sources;
    for (const QString &link : chosen) {
        if (sources.size() >= kMaxEpgSources)
            break;
        // Links are compared as exact text after trimming. Duplicates are not appended, so they
        // don't use up the limit.
        const bool seen =
            std::any_of(sources.cbegin(), sources.cend(), [&link](const EpgSourceSpec &s) { return s.url == link; });
        if (!seen)
            sources.append(EpgSourceSpec{link, link});
    }
    if (!sources.isEmpty() || !chosen.isEmpty())
        return sources;
    if (auto xtream = xtreamXmltvSource(playlist, password))
        sources.append(*xtream);
    return sources;
}

QStringList playlistEpgUrls(const Playlist &playlist)
{
    QStringList urls;
    // Without a password the Xtream fallback yields nothing, so whatever comes back here is a
    // typed or header link.
    for (const EpgSourceSpec &spec : epgSourceCandidates(playlist, std::nullopt))
        urls << spec.url;
    if (!urls.isEmpty())
        return urls;
    if (const auto xtream = xtreamXmltvSource(playlist, std::nullopt, true))
        urls << xtream->url;
    return urls;
}

} // namespace torvel
