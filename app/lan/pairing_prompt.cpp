/*
 * Turns a phone's waiting request into an approval dialog and carries the answer to the
 * controller. A requestAdded event starts offer, which keeps the request's id in pendingId_ while
 * the dialog is open. When that request leaves waitingTv, the close signal is completed, and offer
 * clears both once the dialog returns. Because offer suspends meanwhile, it then checks that the
 * prompt, and after it the controller, still exist.
 */
#include "lan/pairing_prompt.h"

#include "frame/async/async_completer.h"
#include "lan/lan_session_controller.h"

namespace torvel {

PairingPrompt::PairingPrompt(LanSessionController *controller, ShowDialog showDialog, QObject *parent)
    : QObject(parent), controller_(controller), showDialog_(std::move(showDialog))
{
    if (controller)
        connect(controller, &LanSessionController::serverEvent, this, &PairingPrompt::onEvent);
}

void PairingPrompt::detach()
{
    detached_ = true;
    controller_.clear();
}

void PairingPrompt::dismiss()
{
    // Only asks the dialog to close: pendingId_ stays set, and isOpen() true, until offer resumes
    // and clears it.
    if (closeSignal_)
        closeSignal_->complete();
}

void PairingPrompt::onEvent(const LanServerEvent &event)
{
    if (!event.request)
        return;
    if (event.kind == LanServerEvent::Kind::requestAdded) {
        auto offering = offer(event.request);
        Q_UNUSED(offering);
    } else if (event.kind == LanServerEvent::Kind::requestChanged && pendingId_ == event.request->id &&
               event.request->state != LanRequestState::waitingTv) {
        dismiss();
    }
}

QCoro::Task<void> PairingPrompt::offer(LanRequestPtr request)
{
    if (!request || isOpen() || !mounted_ || detached_ || !showDialog_)
        co_return;
    const ScreenScope::Token alive = scope_.token();
    const QString id = request->id;
    const CompleterPtr closeSignal = makeCompleter();
    pendingId_ = id;
    closeSignal_ = closeSignal;
    std::optional<PairingDecision> answer;
    try {
        auto showing = showDialog_(request, kTimeLimitMs, closeSignal);
        const std::optional<PairingDecision> given = co_await showing;
        answer = given;
    } catch (...) {
        // A dialog that throws counts as closed, so the request is neither approved nor rejected.
        answer.reset();
    }
    if (!alive.alive())
        co_return;
    const PairingDecision decision = answer.value_or(PairingDecision::closed);
    if (pendingId_ == id) {
        pendingId_.reset();
        closeSignal_.reset();
    }
    emit decided(id, decision);
    // Read after the signal, because a slot of decided may have detached the prompt or disposed
    // the controller.
    LanSessionController *controller = controller_.data();
    if (detached_ || !controller || controller->isDisposed())
        co_return;
    switch (decision) {
    case PairingDecision::add: {
        auto approving = controller->approve(request);
        co_await approving;
        break;
    }
    case PairingDecision::reject:
    case PairingDecision::timedOut: controller->reject(request); break;
    case PairingDecision::closed: break;
    }
}

} // namespace torvel
