/*
 * Collects facts about the machine and hands them to the application as a DeviceProfile. On Linux,
 * detect() combines the screens, /proc/meminfo, the firmware's product strings and the os-release
 * file, cleaning each text before use; on other platforms it returns the desktop default.
 * detectDeviceProfile runs that against a time limit and uses the default when detection fails or
 * is late. The providers at the end share the profile and values derived from it.
 */
#include "frame/device_profile.h"
#include "frame/async/delay.h"
#include "frame/async/signal_wait.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

#include <memory>

namespace torvel {

// Decided when compiling: whatever is neither Windows nor Android counts as Linux.
DevicePlatform currentPlatform()
{
#if defined(_WIN32)
    return DevicePlatform::windows;
#elif defined(__ANDROID__)
    return DevicePlatform::android;
#else
    return DevicePlatform::linux_;
#endif
}

DeviceProfile DeviceProfile::make(DevicePlatform platform, bool isTelevision, bool hasTelevisionFeature,
                                  std::int64_t totalMemoryBytes, bool lowMemory, int androidApiLevel, QString model,
                                  QString manufacturer, int displayWidth, int displayHeight, int maxDisplayWidth,
                                  int maxDisplayHeight, bool supportsPictureInPicture)
{
    // The system name, id and version are not parameters here; detect() fills them in afterwards.
    DeviceProfile p;
    p.platform = platform;
    p.isTelevision = isTelevision;
    p.hasTelevisionFeature = hasTelevisionFeature;
    p.totalMemoryBytes = totalMemoryBytes;
    p.lowMemory = lowMemory;
    p.androidApiLevel = androidApiLevel;
    p.model = std::move(model);
    p.manufacturer = std::move(manufacturer);
    p.displayWidth = displayWidth;
    p.displayHeight = displayHeight;
    p.maxDisplayWidth = maxDisplayWidth;
    p.maxDisplayHeight = maxDisplayHeight;
    p.supportsPictureInPicture = supportsPictureInPicture;
    p.hasFilePicker = platform != DevicePlatform::android;
    return p;
}

DeviceProfile DeviceProfile::desktopDefault(DevicePlatform platform)
{
    const QString model = platform == DevicePlatform::windows ? QStringLiteral("Windows") : QStringLiteral("Linux");
    // Zeros stand for facts not known. With a memory size of 0, playerLowMemory() stays false.
    return make(platform, false, false, 0, false, 0, model, QString(), 0, 0, 0, 0, false);
}

FormFactor DeviceProfile::formFactor() const
{
    // The television flags count only on Android, where either one is enough; elsewhere the answer
    // is desktop whatever they say.
    if (platform != DevicePlatform::android)
        return FormFactor::desktop;
    return (isTelevision || hasTelevisionFeature) ? FormFactor::tv : FormFactor::phone;
}

bool DeviceProfile::playerLowMemory() const
{
    // The limit is 1.5 GiB, inclusive. The lower bound keeps an unknown size of 0 from counting as
    // low: 1 GiB is low, 2 GiB is not unless lowMemory is set.
    return lowMemory || (totalMemoryBytes >= 1 && totalMemoryBytes <= 1610612736LL);
}

QString DeviceProfile::toString() const
{
    return QStringLiteral("DeviceProfile(%1, %2, model: %3)")
        .arg(torvel::toString(platform), torvel::toString(formFactor()), model);
}

namespace {

QString readFirstLine(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty text, which detect() treats as an unknown value.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

std::int64_t totalMemoryFromProc()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // /proc files report no size: read them whole rather than testing atEnd().
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("MemTotal:")) {
            // The columns are padded with several spaces, so they are collapsed before splitting.
            // "MemTotal:   16384000 kB" gives 16384000 as the second part, times 1024 is
            // 16777216000 bytes. A missing or unreadable number gives 0.
            const QList<QByteArray> parts = line.simplified().split(' ');
            bool ok = false;
            const qint64 kib = parts.size() >= 2 ? parts[1].toLongLong(&ok) : 0;
            return ok && kib > 0 ? kib * 1024 : 0;
        }
    }
    return 0;
}

// Drops control and format characters (C0, C1, bidi controls, zero widths).
QString withoutControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Tabs and line breaks are control characters as well and vanish without leaving a space,
        // so "a", tab, "b" becomes "ab".
        const QChar::Category cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Other_Format)
            continue;
        out.append(c);
    }
    return out;
}

QString osReleaseValue(QStringView raw)
{
    QString value;
    const QStringView v = raw.trimmed();
    // Quoting follows the shell: backslash escapes are resolved inside double quotes,
    // single-quoted text is taken literally, and text without quotes stays as it is.
    if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"') {
        const QStringView inner = v.sliced(1, v.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            // Drops the backslash and keeps the character after it, even another backslash. One at
            // the very end has nothing to escape and is kept.
            if (inner[i] == u'\\' && i + 1 < inner.size()) {
                ++i;
            }
            value.append(inner[i]);
        }
    } else if (v.size() >= 2 && v.front() == u'\'' && v.back() == u'\'') {
        value = v.sliced(1, v.size() - 2).toString();
    } else {
        value = v.toString();
    }
    // Trims again because removing controls can leave spaces at the ends, and cuts last so that
    // those spaces do not use up the 64 places.
    return withoutControls(value).trimmed().left(64);
}

} // namespace

OsRelease parseOsRelease(const QString &text)
{
    QHash<QString, QString> values;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView l = line.trimmed();
        if (l.isEmpty() || l.front() == u'#')
            continue;
        // Splits at the first "=", so later ones stay in the value. Lines with no "=" or nothing
        // before it are skipped.
        const qsizetype eq = l.indexOf(u'=');
        if (eq <= 0)
            continue;
        // Inserting replaces an earlier value, so the last assignment of a name wins.
        values.insert(l.left(eq).trimmed().toString(), osReleaseValue(l.sliced(eq + 1)));
    }
    OsRelease facts;
    facts.systemId = values.value(QStringLiteral("ID"));
    facts.systemVersion = values.value(QStringLiteral("VERSION_ID"));
    facts.systemName = values.value(QStringLiteral("PRETTY_NAME"));
    // Without a PRETTY_NAME, NAME and VERSION are joined: "Foo" and "2" give "Foo 2". Each may be
    // 64 characters long, so the joined text is cut again.
    if (facts.systemName.isEmpty()) {
        const QString name = values.value(QStringLiteral("NAME"));
        const QString version = values.value(QStringLiteral("VERSION"));
        facts.systemName = (version.isEmpty() ? name : name + u' ' + version).trimmed().left(64);
    }
    return facts;
}

OsRelease readOsRelease(const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile f(path);
        // The first file that opens decides, even if it holds nothing useful. Reading stops at 64
        // KiB, which bounds the work on an oversized file.
        if (f.open(QIODevice::ReadOnly))
            return parseOsRelease(QString::fromUtf8(f.read(64 * 1024)));
    }
    return {};
}

QString cleanFirmwareText(const QString &text)
{
    const QString plain = withoutControls(text).simplified();
    static const QStringList fillers{QStringLiteral("to be filled by o.e.m."), QStringLiteral("system product name"),
                                     QStringLiteral("default string")};
    // Only a whole match counts, ignoring case and extra spaces: "Default  String" gives an empty
    // text, while "Default string 2" is kept.
    return fillers.contains(plain.toLower()) ? QString() : plain;
}

DeviceProfileDetector::DeviceProfileDetector() : default_(DeviceProfile::desktopDefault()) {}

QCoro::Task<DeviceProfile> DeviceProfileDetector::detect()
{
    if (currentPlatform() != DevicePlatform::linux_)
        co_return default_;
    int width = 0, height = 0, maxWidth = 0, maxHeight = 0;
    if (auto *screen = QGuiApplication::primaryScreen()) {
        // Qt reports sizes in logical pixels; the ratio turns them into physical ones, so 1280x720
        // at 1.5 gives 1920x1080.
        const QSize size = screen->size() * screen->devicePixelRatio();
        width = size.width();
        height = size.height();
        for (QScreen *s : QGuiApplication::screens()) {
            const QSize sz = s->size() * s->devicePixelRatio();
            // Picks the screen with the largest area and takes both sides from it, instead of
            // mixing the widest with the tallest. The 64-bit product cannot overflow, and of equal
            // areas the first is kept.
            if (qint64(sz.width()) * sz.height() > qint64(maxWidth) * maxHeight) {
                maxWidth = sz.width();
                maxHeight = sz.height();
            }
        }
    }
    QString model = cleanFirmwareText(readFirstLine(QStringLiteral("/sys/devices/virtual/dmi/id/product_name")));
    if (model.isEmpty())
        model = default_.model;
    const QString maker = cleanFirmwareText(readFirstLine(QStringLiteral("/sys/devices/virtual/dmi/id/sys_vendor")));
    DeviceProfile profile = DeviceProfile::make(DevicePlatform::linux_, false, false, totalMemoryFromProc(), false, 0,
                                                model, maker, width, height, maxWidth, maxHeight, false);
    const OsRelease system = readOsRelease();
    profile.systemName = system.systemName;
    profile.systemId = system.systemId;
    profile.systemVersion = system.systemVersion;
    co_return profile;
}

QCoro::Task<std::optional<std::int64_t>> DeviceProfileDetector::freeDiskBytes()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // A folder not yet created has no valid storage info, so the volume of the home folder is
    // asked instead. If that fails too, the answer is none.
    QStorageInfo info(dir);
    if (!info.isValid())
        info = QStorageInfo(QDir::homePath());
    if (!info.isValid() || info.bytesAvailable() < 0)
        co_return std::nullopt;
    co_return info.bytesAvailable();
}

QCoro::Task<void> sleepFor(std::chrono::milliseconds duration) { co_await delayFor(duration); }

QCoro::Task<DeviceProfile> detectDeviceProfile(DeviceProfileDetector &detector, std::chrono::milliseconds limit,
                                               Sleeper sleeper)
{
    // Detection and time limit run as tasks of their own; each fires `done`
    // when it ends and the first one decides. A late detection only touches
    // the shared state, so a detector that never answers costs nothing more.
    struct Race {
        std::optional<DeviceProfile> result;
        bool detected = false;
        bool timedOut = false;
        // A timer of 0 ms fires from the event loop, so the waiting function resumes after the
        // task that started it has returned, not inside it.
        QTimer done;
        std::unique_ptr<QCoro::Task<void>> detection, limit;
    };
    auto race = std::make_shared<Race>();
    race->done.setSingleShot(true);
    // The lambdas take their data as parameters, which are copied into the coroutine frame;
    // captures would stay in the lambda object and be gone when a late task resumes. The detector
    // is passed by reference, so it has to outlive a detection that overruns the limit.
    auto detect = [](DeviceProfileDetector &d, std::shared_ptr<Race> r) -> QCoro::Task<void> {
        try {
            r->result = co_await d.detect();
        } catch (...) {
            // A failed detection still counts as detected, but with no result, so the default is
            // used at once and not after the full limit.
            r->result.reset();
        }
        r->detected = true;
        r->done.start(0);
    };
    auto wait = [](Sleeper sleep, std::chrono::milliseconds ms, std::shared_ptr<Race> r) -> QCoro::Task<void> {
        co_await sleep(ms);
        r->timedOut = true;
        r->done.start(0);
    };
    race->detection = std::make_unique<QCoro::Task<void>>(detect(detector, race));
    // A QCoro task starts running when created, so a detector that never suspends is done by now
    // and needs no time limit.
    if (!race->detected) {
        race->limit = std::make_unique<QCoro::Task<void>>(wait(sleeper ? sleeper : Sleeper(sleepFor), limit, race));
        // The flags are checked before waiting, as a sleeper may return at once. They also decide
        // after the timer fires, so a stray timeout cannot end the race.
        while (!race->detected && !race->timedOut)
            co_await signalEmitted(&race->done, &QTimer::timeout);
    }
    const bool detected = race->detected;
    // Copies the result before the tasks are dropped. If both flags are set, detection wins over
    // the time limit.
    DeviceProfile profile = detected && race->result ? *race->result : DeviceProfile::desktopDefault();
    // The frames hold `race`: drop their tasks to break the cycle. One that
    // is still running ends on its own and frees its frame then.
    race->detection.reset();
    race->limit.reset();
    co_return profile;
}

const Provider<DeviceProfile> &deviceProfileProvider()
{
    // Holds only a placeholder until the loaded profile is put in its place, which has to happen
    // before the providers below that read it are used.
    static const Provider<DeviceProfile> p(
        "deviceProfileProvider",
        Provider<DeviceProfile>::placeholder("overridden in bootstrap with loaded device info"));
    return p;
}

const Provider<DeviceProfileDetector> &deviceProfileDetectorProvider()
{
    static const Provider<DeviceProfileDetector> p(
        "deviceProfileDetectorProvider", [](ProviderRef &) { return std::make_shared<DeviceProfileDetector>(); });
    return p;
}

const Provider<FormFactor> &formFactorProvider()
{
    // Derived from the profile provider, so replacing the profile there decides this value too.
    static const Provider<FormFactor> p("formFactorProvider", [](ProviderRef &ref) {
        return std::make_shared<FormFactor>(ref.read(deviceProfileProvider())->formFactor());
    });
    return p;
}

const Provider<bool> &filePickerAvailableProvider()
{
    static const Provider<bool> p("filePickerAvailableProvider", [](ProviderRef &ref) {
        return std::make_shared<bool>(ref.read(deviceProfileProvider())->hasFilePicker);
    });
    return p;
}

} // namespace torvel
