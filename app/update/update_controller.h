#pragma once
// The update service as the rest of the application sees it: the status the
// update screens show, the flag that says an update is required, and the
// actions of those screens. A build without an update server gets the
// no-op updater, which has nothing to offer.

#include "frame/device_profile.h"
#include "frame/host_link.h"
#include "frame/http/http_trust.h"
#include "frame/provider_container.h"
#include "update/update_status.h"

#include <QObject>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace torvel {

using FreeSpaceQuery = std::function<QCoro::Task<std::optional<std::int64_t>>()>;

// What the screens need to know of the device the controller serves.
struct UpdateDeviceFacts {
    bool windows = false;
    bool television = false; // any television, Fire TV included
    bool fireTv = false;
};

class UpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool updateRequired READ updateRequired NOTIFY updateRequiredChanged)
public:
    using QObject::QObject;
    // False for the no-op updater.
    virtual bool isWorking() const = 0;
    // True where the platform has no updater at all (every Linux build):
    // its updates come from the system's packages.
    virtual bool updatesFromSystemPackages() const { return false; }
    virtual const UpdateStatus &status() const = 0;
    virtual UpdateDeviceFacts deviceFacts() const = 0;
    virtual QCoro::Task<UpdateCheckOutcome> check(bool manual, bool prompt) = 0;
    virtual QCoro::Task<void> checkOnOpen() = 0;
    virtual QCoro::Task<void> startInstall() = 0;
    virtual void cancelDownload() = 0;
    virtual QCoro::Task<void> snooze() = 0;
    virtual QCoro::Task<bool> openInstallSettings() = 0;
    bool updateRequired() const { return updateRequired_; }

signals:
    void updateRequiredChanged();
    void statusChanged();

protected:
    void setUpdateRequired(bool value)
    {
        if (value == updateRequired_)
            return;
        updateRequired_ = value;
        emit updateRequiredChanged();
    }

private:
    bool updateRequired_ = false;
};

// The no-op updater.
class DisabledUpdateController final : public UpdateController {
    Q_OBJECT
public:
    // `systemPackages`: the platform has no updater, rather than an updater
    // without its settings.
    explicit DisabledUpdateController(bool systemPackages = false, QObject *parent = nullptr)
        : UpdateController(parent), systemPackages_(systemPackages)
    {}
    bool isWorking() const override { return false; }
    bool updatesFromSystemPackages() const override { return systemPackages_; }
    const UpdateStatus &status() const override { return status_; }
    UpdateDeviceFacts deviceFacts() const override { return {}; }
    QCoro::Task<UpdateCheckOutcome> check(bool, bool) override { co_return UpdateCheckOutcome::disabled; }
    QCoro::Task<void> checkOnOpen() override { co_return; }
    QCoro::Task<void> startInstall() override { co_return; }
    void cancelDownload() override {}
    QCoro::Task<void> snooze() override { co_return; }
    QCoro::Task<bool> openInstallSettings() override { co_return false; }

private:
    UpdateStatus status_;
    bool systemPackages_ = false;
};

// The controller for this build and device: the no-op updater while update
// checking is not configured or the platform has no installer.
std::shared_ptr<UpdateController> createUpdateController(const DeviceProfile &profile);
// The same with the given settings, the host's update channel and the roots
// that the update server's client and the download trust.
struct UpdateBuildSettings;
std::shared_ptr<UpdateController> createUpdateController(const DeviceProfile &profile,
                                                         const UpdateBuildSettings &settings, HostMessenger messenger,
                                                         const ExtendedTrust &trust = extendedTrustContext());

// Overridden by start-up with the controller it created.
const Provider<UpdateController> &updateControllerProvider();

} // namespace torvel
