#pragma once
// A dialog drawn in the application root by its own slot: a host (one per
// container) holds the model shown now, and the root's slot follows it. The
// two halves every such host and slot share: showing a model until it closes,
// and a slot attaching to its container's host.

#include "frame/async/async_completer.h"
#include "frame/provider_container.h"
#include "ui/kit/ui_services.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <optional>

namespace torvel {

// Makes `model` the host's current one until it closes (a later model
// replaces it), and answers its close: true only for a true answer.
template <typename Host, typename Model>
QCoro::Task<bool> showAsCurrentUntilClosed(Host *host, QPointer<Model> *current, Model *model)
{
    QPointer<Model> guarded(model);
    QPointer<Host> hostAlive(host);
    *current = model;
    emit host->currentChanged();
    const auto closed = model->closed();
    const std::optional<QVariant> answer = co_await awaitCompleter(closed);
    if (hostAlive && *current == guarded) {
        *current = nullptr;
        emit host->currentChanged();
    }
    co_return answer && answer->toBool();
}

// Attaches a root slot to its container's host: the slot's `currentChanged`
// follows the host's, and fires at once when a model is already shown.
template <typename Slot, typename Host>
void attachRootSlot(Slot *slot, const Provider<Host> &provider, std::shared_ptr<Host> *host)
{
    ProviderContainer *container = UiServices::containerOf(slot);
    if (!container)
        return;
    *host = container->read(provider);
    QObject::connect(host->get(), &Host::currentChanged, slot, &Slot::currentChanged);
    if ((*host)->current())
        emit slot->currentChanged();
}

} // namespace torvel
