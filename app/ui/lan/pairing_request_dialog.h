#pragma once
// The approval dialog of a phone's request: what the phone sent, a 120 s
// countdown and the buttons, answering once with a PairingDecision. Imports
// and exports are never approved here (each has its own check on the
// backup screens): they show only "Reject". The countdown ticks once a
// second on the injected clock; the time limit, the close signal, a button,
// Escape or Back each finish the dialog, and later ones change nothing.

#include "frame/async/screen_scope.h"
#include "frame/timer_clock.h"
#include "lan/lan_request.h"
#include "lan/pairing_prompt.h"
#include "ui/lan/pairing_rules.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class AppLocalizations;
class Completer;

class PairingRequestDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the pairing screen opens the dialog")
    Q_PROPERTY(QString kindLabel READ kindLabel CONSTANT)
    Q_PROPERTY(QString kindIcon READ kindIcon CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    // The playlist's name; empty: none.
    Q_PROPERTY(QString name READ name CONSTANT)
    // PairingSummaryRow values.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    // The duplicate box's text; empty: none.
    Q_PROPERTY(QString duplicateText READ duplicateText CONSTANT)
    // The line pointing to the backup screens; empty: none.
    Q_PROPERTY(QString backupNote READ backupNote CONSTANT)
    Q_PROPERTY(QString fromPhone READ fromPhone CONSTANT)
    Q_PROPERTY(qreal fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool urgent READ urgent NOTIFY changed)
    Q_PROPERTY(QString countdown READ countdown NOTIFY changed)
    Q_PROPERTY(QString rejectLabel READ rejectLabel CONSTANT)
    // The confirm button; an empty label: none (Reject then takes the focus).
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
    Q_PROPERTY(QString confirmIcon READ confirmIcon CONSTANT)
    Q_PROPERTY(bool finished READ isFinished NOTIFY changed)

public:
    PairingRequestDialogModel(const AppLocalizations &l10n, LanRequestSummary summary, qint64 timeLimitMs,
                              std::shared_ptr<Completer> closeSignal, std::shared_ptr<TimerClock> clock,
                              QObject *parent = nullptr);
    ~PairingRequestDialogModel() override;

    QString kindLabel() const { return chip_.label; }
    QString kindIcon() const { return chip_.icon; }
    QString title() const { return title_; }
    QString name() const { return name_; }
    QVariantList rows() const;
    QString duplicateText() const { return duplicateText_; }
    QString backupNote() const { return backupNote_; }
    QString fromPhone() const { return fromPhone_; }
    qint64 remainingMs() const;
    qreal fraction() const;
    bool urgent() const;
    QString countdown() const;
    QString rejectLabel() const { return rejectLabel_; }
    QString confirmLabel() const { return confirmLabel_; }
    QString confirmIcon() const { return confirmIcon_; }
    bool isFinished() const { return decision_.has_value(); }
    std::optional<PairingDecision> decision() const { return decision_; }
    int elapsedSeconds() const { return elapsed_; }

    Q_INVOKABLE void add();
    Q_INVOKABLE void reject();
    // Escape and Back.
    Q_INVOKABLE void dismiss() { reject(); }
    // The first answer wins; later ones change nothing.
    void finish(PairingDecision decision);
    // The answer, once given.
    QCoro::Task<PairingDecision> result();

signals:
    void changed();
    void finishedWith(torvel::PairingDecision decision);

private:
    void releaseCloseWait();
    const AppLocalizations &l10n_;
    LanRequestSummary summary_;
    qint64 limitMs_;
    PairingLabel chip_;
    QString title_;
    QString name_;
    QList<PairingSummaryRow> rows_;
    QString duplicateText_;
    QString backupNote_;
    QString fromPhone_;
    QString rejectLabel_;
    QString confirmLabel_;
    QString confirmIcon_;
    int elapsed_ = 0;
    std::optional<PairingDecision> decision_;
    std::shared_ptr<Completer> answered_;
    std::unique_ptr<ClockTimer> limitTimer_;
    std::unique_ptr<ClockTimer> tickTimer_;
    std::weak_ptr<Completer> closeSignal_;
    ScreenScope scope_;
};

} // namespace torvel
