#pragma once
// How the pairing page puts a phone's request before the person at the
// television: one prompt at a time (a request that arrives while one is open
// gets none and ends by the server's approval timeout), the pending request's
// id, a close signal that takes the prompt away without an answer when the
// request stops waiting, and the answer applied only while the page still
// holds its controller. The page supplies the dialog itself.

#include "frame/async/screen_scope.h"
#include "frame/enum_table.h"
#include "lan/lan_request.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class Completer;
class LanSessionController;
struct LanServerEvent;

// The answer of the approval prompt, in this order.
enum class PairingDecision { add, reject, timedOut, closed };
TORVEL_ENUM_TABLE(PairingDecision, {add, u"add"}, {reject, u"reject"}, {timedOut, u"timedOut"}, {closed, u"closed"});

class PairingPrompt : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTimeLimitMs = 120'000;

    // Shows the modal approval dialog (a tap outside does not close it) for
    // the request with the time limit; completing the close signal closes it
    // with `closed`. None counts as `closed`.
    using ShowDialog = std::function<QCoro::Task<std::optional<PairingDecision>>(
        LanRequestPtr request, qint64 timeLimitMs, std::shared_ptr<Completer> closeSignal)>;

    // Follows the controller's events while it lives.
    PairingPrompt(LanSessionController *controller, ShowDialog showDialog, QObject *parent = nullptr);

    // Whether the page is shown; a request arriving while it is not gets no
    // prompt.
    void setMounted(bool mounted) { mounted_ = mounted; }
    // The page lets go of its controller (it is being disposed): an answer
    // that comes later is not applied, and no prompt opens any more.
    void detach();

    bool isOpen() const { return pendingId_.has_value(); }
    std::optional<QString> pendingId() const { return pendingId_; }
    // Takes the open prompt away without an answer (the application leaves
    // the foreground, the request stopped waiting).
    void dismiss();

    // Puts the request before the user unless a prompt is open or the page
    // is not shown; completes once the answer was applied.
    QCoro::Task<void> offer(LanRequestPtr request);

signals:
    void decided(const QString &requestId, torvel::PairingDecision decision);

private:
    void onEvent(const LanServerEvent &event);

    QPointer<LanSessionController> controller_;
    ShowDialog showDialog_;
    bool mounted_ = true;
    bool detached_ = false;
    std::optional<QString> pendingId_;
    std::shared_ptr<Completer> closeSignal_;
    // The prompt's life: an answer that comes after it went touches nothing.
    ScreenScope scope_;
};

} // namespace torvel
