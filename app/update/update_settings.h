#pragma once
// The build-time update settings: the update server's base addresses, the
// release and policy keys, and the product's site. Updates are configured
// only when every one of them is valid; otherwise they are simply off.

#include "update/signed_documents.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace torvel {

struct UpdateBuildSettings {
    QString baseUrls;
    QString releaseKeys;
    QString policyKeys;
    QString siteUrl;
};

// The values this program was built with.
UpdateBuildSettings builtUpdateSettings();

struct ValidUpdateSettings {
    QList<QUrl> baseUrls; // each ending in "/"
    UpdateKeyList releaseKeys;
    UpdateKeyList policyKeys;
};

// 1 to 3 https addresses with a host and no query, fragment or user
// information, after trimming each item and dropping empty ones.
std::optional<QList<QUrl>> parseUpdateBaseUrls(const QString &text);
// None unless every setting is valid.
std::optional<ValidUpdateSettings> validateUpdateSettings(const UpdateBuildSettings &settings);
// "https://" the site setting's host "/"; none unless the setting is an
// https address with a host.
std::optional<QUrl> updateSiteAddress(const QString &siteUrl);

// The application's version text and build number from its package
// information ("1.2.3+45"); build 1 when it is not an integer.
struct PackageVersion {
    QString version;
    int build = 1;
};
PackageVersion packageVersion(const QString &applicationVersion);

} // namespace torvel
