#pragma once
// The one record of facts about the machine that decides which layouts and
// features apply. Detected once at start-up, never refreshed.

#include "frame/enum_table.h"
#include "frame/provider_container.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace torvel {

// `linux` is a macro on some compilers: the value is spelt linux_ and named "linux".
enum class DevicePlatform { android, windows, linux_ };
TORVEL_ENUM_TABLE(DevicePlatform, {android, u"android"}, {windows, u"windows"}, {linux_, u"linux"});
enum class FormFactor { tv, phone, desktop };
TORVEL_ENUM_TABLE(FormFactor, {tv, u"tv"}, {phone, u"phone"}, {desktop, u"desktop"});

// "DevicePlatform.<name>", "FormFactor.<name>".
inline QString toString(DevicePlatform platform) { return qualifiedEnumText(platform); }
inline QString toString(FormFactor formFactor) { return qualifiedEnumText(formFactor); }

// The platform this build runs on.
DevicePlatform currentPlatform();

struct DeviceProfile {
    DevicePlatform platform = DevicePlatform::linux_;
    bool isTelevision = false;
    bool hasTelevisionFeature = false;
    std::int64_t totalMemoryBytes = 0;
    bool lowMemory = false;
    int androidApiLevel = 0;
    QString model;
    QString manufacturer;
    int displayWidth = 0;
    int displayHeight = 0;
    int maxDisplayWidth = 0;
    int maxDisplayHeight = 0;
    bool supportsPictureInPicture = false;
    bool hasFilePicker = true;
    // The operating system as os-release names it: its display name
    // ("Debian GNU/Linux 12 (bookworm)"), ID ("debian") and VERSION_ID
    // ("12"); empty when unknown.
    QString systemName;
    QString systemId;
    QString systemVersion;

    static DeviceProfile make(DevicePlatform platform, bool isTelevision, bool hasTelevisionFeature,
                              std::int64_t totalMemoryBytes, bool lowMemory, int androidApiLevel, QString model,
                              QString manufacturer, int displayWidth, int displayHeight, int maxDisplayWidth,
                              int maxDisplayHeight, bool supportsPictureInPicture);

    // The fixed desktop profile of this build's platform: model "Linux" (or
    // "Windows"), every number 0, every flag false, a file picker.
    static DeviceProfile desktopDefault(DevicePlatform platform = currentPlatform());

    FormFactor formFactor() const;
    // The player's low-memory configuration: the flag, or 1 B..1.5 GiB installed.
    bool playerLowMemory() const;
    QString toString() const;
    bool operator==(const DeviceProfile &) const = default;
};

// The facts of an os-release file (freedesktop.org format): lines KEY=value,
// the value bare or in double or single quotes, backslash escapes inside
// double quotes, "#" comments and blank lines skipped. Each value loses its
// control and format characters (bidi controls included) and is cut at 64
// characters. systemName is PRETTY_NAME, else NAME and VERSION joined.
struct OsRelease {
    QString systemName;
    QString systemId;
    QString systemVersion;
    bool operator==(const OsRelease &) const = default;
};
OsRelease parseOsRelease(const QString &text);
// The first readable of /etc/os-release and /usr/lib/os-release (or of the
// given files); empty facts when neither can be read.
OsRelease readOsRelease(const QStringList &paths = {QStringLiteral("/etc/os-release"),
                                                    QStringLiteral("/usr/lib/os-release")});

// A maker or model text as the firmware reports it, made plain: control and
// format characters removed, white space trimmed, and the fillers of
// unconfigured boards ("To Be Filled By O.E.M.", "System Product Name",
// "Default string", in any letter case) read as empty.
QString cleanFirmwareText(const QString &text);

// Detects the profile from the machine's own facts (installed memory, the
// screens, the maker and model the firmware reports).
class DeviceProfileDetector {
public:
    DeviceProfileDetector();
    virtual ~DeviceProfileDetector() = default;

    const DeviceProfile &defaultProfile() const { return default_; }
    virtual QCoro::Task<DeviceProfile> detect();
    // Free bytes of the volume holding the application's data; none when unknown.
    virtual QCoro::Task<std::optional<std::int64_t>> freeDiskBytes();

private:
    DeviceProfile default_;
};

// Waits for the given duration; tests pass a clock of their own.
using Sleeper = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
QCoro::Task<void> sleepFor(std::chrono::milliseconds duration);

// detector.detect() within `limit`; on timeout or any error the desktop default.
QCoro::Task<DeviceProfile> detectDeviceProfile(DeviceProfileDetector &detector,
                                               std::chrono::milliseconds limit = std::chrono::seconds(3),
                                               Sleeper sleeper = {});

// Container providers.
const Provider<DeviceProfile> &deviceProfileProvider();
const Provider<DeviceProfileDetector> &deviceProfileDetectorProvider();
const Provider<FormFactor> &formFactorProvider();
const Provider<bool> &filePickerAvailableProvider();

} // namespace torvel
