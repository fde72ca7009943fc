/*
 * Turns the raw update setting texts into checked values, giving an empty optional as soon as one
 * part is unusable. validateUpdateSettings joins the address and key parsers, so one bad item
 * voids the whole set instead of shrinking it. The last two functions stand apart: one reduces the
 * site address to its host, the other splits a version text.
 */
#include "update/update_settings.h"

#include "update_build_settings.h"

#include <QStringList>

namespace torvel {

namespace {

bool isHttpsWithHost(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

UpdateBuildSettings builtUpdateSettings()
{
    return {QString::fromUtf8(build::updateBaseUrls), QString::fromUtf8(build::releasePublicKeys),
            QString::fromUtf8(build::policyPublicKeys), QString::fromUtf8(build::siteUrl)};
}

std::optional<QList<QUrl>> parseUpdateBaseUrls(const QString &text)
{
    QList<QUrl> bases;
    for (const QString &item : text.split(QLatin1Char(','))) {
        const QString trimmed = item.trimmed();
        if (trimmed.isEmpty())
            continue;
        QUrl url(trimmed, QUrl::StrictMode);
        // One bad item rejects the whole text, while a blank between two commas is merely skipped.
        if (!isHttpsWithHost(url) || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
            return std::nullopt;
        if (!url.path().endsWith(QLatin1Char('/')))
            url.setPath(url.path() + QLatin1Char('/'));
        bases.append(url);
    }
    if (bases.isEmpty() || bases.size() > 3)
        return std::nullopt;
    return bases;
}

std::optional<ValidUpdateSettings> validateUpdateSettings(const UpdateBuildSettings &settings)
{
    const auto bases = parseUpdateBaseUrls(settings.baseUrls);
    const auto releaseKeys = parseUpdateKeyList(settings.releaseKeys);
    const auto policyKeys = parseUpdateKeyList(settings.policyKeys);
    if (!bases || !releaseKeys || releaseKeys->entries.size() < 2 || !policyKeys || policyKeys->entries.empty())
        return std::nullopt;
    // A key id may not serve both roles: one shared by the two lists voids the settings.
    for (const UpdateKey &key : policyKeys->entries)
        if (releaseKeys->find(key.id))
            return std::nullopt;
    // The site may be blank, but a given one must pass; it is checked here and not carried in the
    // result.
    const QString site = settings.siteUrl.trimmed();
    if (!site.isEmpty() && !isHttpsWithHost(QUrl(site, QUrl::StrictMode)))
        return std::nullopt;
    return ValidUpdateSettings{*bases, *releaseKeys, *policyKeys};
}

std::optional<QUrl> updateSiteAddress(const QString &siteUrl)
{
    const QUrl given(siteUrl.trimmed(), QUrl::StrictMode);
    if (!isHttpsWithHost(given))
        return std::nullopt;
    // Built anew from the host alone, which drops any port, path, query or user name in the
    // setting.
    QUrl site;
    site.setScheme(QStringLiteral("https"));
    site.setHost(given.host());
    site.setPath(QStringLiteral("/"));
    return site;
}

PackageVersion packageVersion(const QString &applicationVersion)
{
    const qsizetype plus = applicationVersion.indexOf(QLatin1Char('+'));
    PackageVersion v;
    v.version = plus < 0 ? applicationVersion : applicationVersion.left(plus);
    bool isNumber = false;
    // "1.2.3+45" gives 45, while "1.2.3" and "1.2.3+x" both leave isNumber false and end as 1.
    const int build = plus < 0 ? 0 : applicationVersion.mid(plus + 1).toInt(&isNumber);
    v.build = isNumber ? build : 1;
    return v;
}

} // namespace torvel
