/*
 * Builds the update controller that suits a device. The profile is mapped to a platform name and
 * the settings are validated; if either gives nothing, the result is a disabled controller.
 * Otherwise the server, downloader, timers, folders and log are gathered into one set of
 * dependencies, which is moved into a checking controller. The provider at the end holds a
 * disabled controller of its own and does not run these steps.
 */
#include "update/update_controller.h"

#include "update/checking_update_controller.h"
#include "update/update_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace torvel {

std::shared_ptr<UpdateController> createUpdateController(const DeviceProfile &profile)
{
    return createUpdateController(profile, builtUpdateSettings(), HostMessenger());
}

std::shared_ptr<UpdateController> createUpdateController(const DeviceProfile &profile,
                                                         const UpdateBuildSettings &settings, HostMessenger messenger,
                                                         const ExtendedTrust &extendedTrust)
{
    QString platform;
    if (profile.platform == DevicePlatform::android)
        platform = QStringLiteral("android");
    else if (profile.platform == DevicePlatform::windows)
        platform = QStringLiteral("windows");
    if (platform.isEmpty())
        return std::make_shared<DisabledUpdateController>(true);
    const std::optional<ValidUpdateSettings> valid = validateUpdateSettings(settings);
    if (!valid)
        return std::make_shared<DisabledUpdateController>();

    const UpdateLog discard = [](const QString &) {};
    const QSslConfiguration trust = extendedTrust.configuration;
    const bool windows = platform == QLatin1String("windows");

    UpdateDownloaderSettings download;
    // The folder is worked out at each call, not here. The flag is captured by value because the
    // callback outlives this function.
    download.updatesFolder = [windows] {
        const QString base = windows ? QDir::tempPath() + QStringLiteral("/TorvelPlayer")
                                     : QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // Made by the downloader when it first needs it.
        return QDir::cleanPath(base + QStringLiteral("/updates"));
    };
    download.log = discard;
    download.trust = trust;

    // The application version must be set before this point, since the build number is copied into
    // the configuration now.
    const PackageVersion package = packageVersion(QCoreApplication::applicationVersion());
    UpdateControllerDeps deps;
    deps.config.platform = platform;
    deps.config.build = package.build;
    deps.config.releaseKeys = valid->releaseKeys;
    deps.config.policyKeys = valid->policyKeys;
    deps.enabled = true;
    const QList<QUrl> bases = valid->baseUrls;
    // The client is created when the callback runs, and the version is read again then. The
    // captures are copies, as the validated settings end with this function. They live in the
    // closure and not in the coroutine, so a co_await placed before their use would need the
    // closure to stay alive.
    deps.server =
        std::make_shared<UpdateServerHolder>([bases, trust, discard]() -> QCoro::Task<std::shared_ptr<UpdateServer>> {
            const PackageVersion running = packageVersion(QCoreApplication::applicationVersion());
            UpdateServerSettings server;
            server.baseUrls = bases;
            server.version = running.version;
            server.build = QString::number(running.build);
            server.trust = trust;
            server.log = discard;
            co_return std::make_shared<UpdateServerClient>(std::move(server));
        });
    deps.downloader = std::make_shared<UpdateDownloader>(std::move(download));
    deps.timers = systemTimerClock();
    // The bridge shares the clock, so the timers must be set first. On Android it is left unset.
    if (windows)
        deps.windowsBridge = std::make_shared<WindowsInstallerBridge>(messenger, deps.timers, nullptr);
    deps.tempFolder = [] { return QDir::toNativeSeparators(QDir::tempPath()); };
    deps.television = profile.formFactor() == FormFactor::tv;
    // Both conditions are needed: a tablet of the same maker is not counted. The maker's name is
    // compared without regard to case.
    deps.fireTv = deps.television && profile.manufacturer.compare(QLatin1String("Amazon"), Qt::CaseInsensitive) == 0;
    deps.log = discard;
    return std::make_shared<CheckingUpdateController>(std::move(deps));
}

const Provider<UpdateController> &updateControllerProvider()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const Provider<UpdateController> p("updateControllerProvider", [](ProviderRef &) {
        return std::static_pointer_cast<UpdateController>(std::make_shared<DisabledUpdateController>());
    });
    return p;
}

} // namespace torvel
