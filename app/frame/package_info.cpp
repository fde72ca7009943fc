/*
 * Supplies the build's version and a label that follows it. The feed goes from pending to settled
 * once and signals that change; the label object listens, recomputes its text and signals in turn
 * only when the text differs. The providers build both, with the feed settled from the start.
 */
#include "frame/package_info.h"

#include "package_build_info.h"

namespace torvel {

std::optional<PackageInfo> builtPackageInfo()
{
    const QString version = QString::fromUtf8(build::packageVersion).trimmed();
    if (version.isEmpty())
        return std::nullopt;
    return PackageInfo{version, QString::fromUtf8(build::packageBuildNumber).trimmed()};
}

QString versionLabelOf(const PackageInfo &info)
{
    if (info.buildNumber.isEmpty())
        return info.version;
    return info.version + QLatin1Char('+') + info.buildNumber;
}

// A feed built with a value, even an empty one, starts settled, so a later settle() does nothing
// and changed() is never emitted.
PackageInfoFeed::PackageInfoFeed(std::optional<PackageInfo> info) : info_(std::move(info)), settled_(true) {}

void PackageInfoFeed::settle(std::optional<PackageInfo> info)
{
    if (settled_)
        return;
    info_ = std::move(info);
    settled_ = true;
    emit changed();
}

AppVersionLabel::AppVersionLabel(std::shared_ptr<PackageInfoFeed> package) : package_(std::move(package))
{
    connect(package_.get(), &PackageInfoFeed::changed, this, &AppVersionLabel::follow);
    // Needed besides the connection, because a feed that is already settled will send no signal.
    follow();
}

void AppVersionLabel::follow()
{
    std::optional<QString> label;
    // While the feed is pending the label stays empty, which keeps "not known yet" apart from
    // "unknown".
    if (package_->settled())
        label = package_->latest() ? versionLabelOf(*package_->latest()) : QStringLiteral("unknown");
    if (label == label_)
        return;
    label_ = std::move(label);
    emit changed();
}

const Provider<PackageInfoFeed> &packageInfoProvider()
{
    static const Provider<PackageInfoFeed> p(
        "packageInfoProvider", [](ProviderRef &) { return std::make_shared<PackageInfoFeed>(builtPackageInfo()); });
    return p;
}

const Provider<AppVersionLabel> &appVersionLabelProvider()
{
    static const Provider<AppVersionLabel> p("appVersionLabelProvider", [](ProviderRef &ref) {
        return std::make_shared<AppVersionLabel>(ref.read(packageInfoProvider()));
    });
    return p;
}

} // namespace torvel
