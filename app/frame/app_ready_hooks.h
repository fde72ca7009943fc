#pragma once
// Work that may be slow or fail without harming the start (sync scheduler,
// update checks) runs as app-ready hooks, once, after the first frame.

#include "frame/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace torvel {

using AppReadyHook = std::function<QCoro::Task<void>(ProviderContainer &)>;

class AppReadyHooks {
public:
    bool ran() const { return ran_; }
    QStringList names() const;

    // Throws StateError "App-ready hook registration rejected: <name>" once
    // the hooks ran or when the name is taken.
    void registerHook(const QString &name, AppReadyHook hook);

    // Runs every hook once, in registration order, each awaited before the
    // next; a failing hook is logged and the next one runs. Does nothing the
    // second time.
    QCoro::Task<void> run(ProviderContainer &container);

private:
    bool ran_ = false;
    std::vector<std::pair<QString, AppReadyHook>> hooks_;
};

inline QCoro::Task<void> runAppReadyHooks(AppReadyHooks &registry, ProviderContainer &container)
{
    return registry.run(container);
}

} // namespace torvel
