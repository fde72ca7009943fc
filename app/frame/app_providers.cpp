#include "frame/app_providers.h"

#include "update/update_controller.h"

#include <QDir>
#include <QStandardPaths>

namespace torvel {

const Provider<AppRouter> &appRouterProvider()
{
    static const Provider<AppRouter> p("appRouterProvider", [](ProviderRef &ref) {
        auto controller = ref.container().read(updateControllerProvider());
        std::weak_ptr<UpdateController> weak = controller;
        auto router = std::make_shared<AppRouter>([weak] {
            auto c = weak.lock();
            return c && c->updateRequired();
        });
        QObject::connect(controller.get(), &UpdateController::updateRequiredChanged, router.get(),
                         &AppRouter::refresh);
        return router;
    });
    return p;
}

QString applicationSupportDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        throw StateError("Unable to get application support directory");
    return dir;
}

QCoro::Task<QString> appSupportDirectoryPath()
{
    co_return applicationSupportDirectory();
}

const Provider<std::function<QCoro::Task<QString>()>> &applicationSupportDirectoryProvider()
{
    using Fn = std::function<QCoro::Task<QString>()>;
    static const Provider<Fn> p("applicationSupportDirectoryProvider",
                                [](ProviderRef &) { return std::make_shared<Fn>(appSupportDirectoryPath); });
    return p;
}

} // namespace torvel
