#pragma once
// The update controller as the rest of the application sees it: a flag that
// says an update is required, and checks started from the "update" app-ready
// hook. A build without an update server gets the do-nothing controller.

#include "frame/device_profile.h"
#include "frame/provider_container.h"

#include <QObject>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class AppRouter;
class CredentialStore;

using FreeSpaceQuery = std::function<QCoro::Task<std::optional<std::int64_t>>()>;

class UpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool updateRequired READ updateRequired NOTIFY updateRequiredChanged)
public:
    using QObject::QObject;
    // False for the do-nothing controller.
    virtual bool isWorking() const = 0;
    // Hands the controller what it presents and checks with, and starts its
    // periodic checks. The do-nothing controller ignores it.
    virtual void start(AppRouter *router, CredentialStore *credentials, FreeSpaceQuery freeSpace) = 0;
    bool updateRequired() const { return updateRequired_; }

signals:
    void updateRequiredChanged();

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

class DisabledUpdateController final : public UpdateController {
    Q_OBJECT
public:
    using UpdateController::UpdateController;
    bool isWorking() const override { return false; }
    void start(AppRouter *, CredentialStore *, FreeSpaceQuery) override {}
};

// The controller for this build and device: the do-nothing controller while
// update checking is not configured.
std::shared_ptr<UpdateController> createUpdateController(const DeviceProfile &profile);

// Overridden by start-up with the controller it created.
const Provider<UpdateController> &updateControllerProvider();

} // namespace torvel
