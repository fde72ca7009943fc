/*
 * Gives the router a live check of the update-required flag and refreshes it when the controller
 * signals a change of that flag.
 */
#include "ui/routes/router_provider.h"

#include "update/update_controller.h"

namespace torvel {

const Provider<AppRouter> &appRouterProvider()
{
    static const Provider<AppRouter> p("appRouterProvider", [](ProviderRef &ref) {
        auto controller = ref.container().read(updateControllerProvider());
        // Held weakly: once the controller is gone, the check answers false.
        std::weak_ptr<UpdateController> weak = controller;
        auto router = std::make_shared<AppRouter>([weak] {
            auto c = weak.lock();
            return c && c->updateRequired();
        });
        QObject::connect(controller.get(), &UpdateController::updateRequiredChanged, router.get(), &AppRouter::refresh);
        return router;
    });
    return p;
}

} // namespace torvel
