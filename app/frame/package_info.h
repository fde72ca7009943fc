#pragma once
// The package information: the application's version text and build number,
// read once and kept for the process; none while it is being read or when
// reading it failed. The version label joins them as "1.0.0+45" (the
// version alone when the build number is empty).

#include "frame/provider_container.h"

#include <QObject>
#include <QString>

#include <optional>

namespace torvel {

struct PackageInfo {
    QString version;
    QString buildNumber;

    bool operator==(const PackageInfo &) const = default;
};

// What this build was made with (the generated package information); none
// when the build has no version.
std::optional<PackageInfo> builtPackageInfo();

// The version, then "+" and the build number when that is not empty.
QString versionLabelOf(const PackageInfo &info);

// The package information as it becomes known: pending until `settle`, then
// the information or none (reading it failed).
class PackageInfoFeed : public QObject {
    Q_OBJECT
public:
    PackageInfoFeed() = default;
    explicit PackageInfoFeed(std::optional<PackageInfo> info);

    bool settled() const { return settled_; }
    const std::optional<PackageInfo> &latest() const { return info_; }
    // Ends the wait once; later calls are ignored.
    void settle(std::optional<PackageInfo> info);

signals:
    void changed();

private:
    std::optional<PackageInfo> info_;
    bool settled_ = false;
};

// The version label as it becomes known: none while the package information
// is pending, then its label, or "unknown" when it is missing.
class AppVersionLabel : public QObject {
    Q_OBJECT
public:
    explicit AppVersionLabel(std::shared_ptr<PackageInfoFeed> package);

    const std::optional<QString> &latest() const { return label_; }

signals:
    void changed();

private:
    void follow();

    std::shared_ptr<PackageInfoFeed> package_;
    std::optional<QString> label_;
};

// Container providers: the package information (settled with what the build
// was made with) and the version label over it.
const Provider<PackageInfoFeed> &packageInfoProvider();
const Provider<AppVersionLabel> &appVersionLabelProvider();

} // namespace torvel
