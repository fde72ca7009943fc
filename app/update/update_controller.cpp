#include "update/update_controller.h"

namespace torvel {

std::shared_ptr<UpdateController> createUpdateController(const DeviceProfile &)
{
    // Update checks need an update server and release keys, which this build
    // does not configure.
    return std::make_shared<DisabledUpdateController>();
}

const Provider<UpdateController> &updateControllerProvider()
{
    static const Provider<UpdateController> p("updateControllerProvider", [](ProviderRef &) {
        return std::static_pointer_cast<UpdateController>(std::make_shared<DisabledUpdateController>());
    });
    return p;
}

} // namespace torvel
