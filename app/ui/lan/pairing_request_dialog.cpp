/*
 * Models the question whether to accept what a phone has sent, with a time limit. The constructor
 * turns the summary into finished texts and starts two timers, one for the limit and one for the
 * countdown. The user's answer, the limit and the close signal all end in finish(), where the
 * first one wins. It stops the timers, tells the view and completes answered_, which result()
 * awaits.
 */
#include "ui/lan/pairing_request_dialog.h"

#include "frame/async/async_completer.h"
#include "frame/l10n/l10n.h"
#include "ui/lan/lan_texts.h"

#include <chrono>

namespace torvel {

namespace {

constexpr qint64 kUrgentMs = 60'000;

QCoro::Task<void> closed(std::shared_ptr<Completer> closeSignal) { co_await awaitCompleter(std::move(closeSignal)); }

} // namespace

PairingRequestDialogModel::PairingRequestDialogModel(const AppLocalizations &l10n, LanRequestSummary summary,
                                                     qint64 timeLimitMs, std::shared_ptr<Completer> closeSignal,
                                                     std::shared_ptr<TimerClock> clock, QObject *parent)
    : QObject(parent), l10n_(l10n), summary_(std::move(summary)), limitMs_(timeLimitMs), answered_(makeCompleter())
{
    chip_ = pairingKindChip(l10n_, summary_);
    const LanRequestKind kind = summary_.kind;
    title_ = lanText(l10n_, kind == LanRequestKind::backupImport   ? LanText::confirmTitleImport
                            : kind == LanRequestKind::backupExport ? LanText::confirmTitleExport
                                                                   : LanText::confirmTitlePlaylist);
    name_ = summary_.name.value_or(QString()).trimmed();
    rows_ = pairingSummaryRows(l10n_, summary_);
    if (summary_.duplicate)
        duplicateText_ = lanText(l10n_, LanText::duplicateNote);
    if (kind == LanRequestKind::backupImport)
        backupNote_ = lanText(l10n_, LanText::importNote);
    else if (kind == LanRequestKind::backupExport)
        backupNote_ = lanText(l10n_, LanText::exportNote);
    fromPhone_ = lanText(l10n_, LanText::fromPhone).arg(isolateLtr(summary_.peer));
    rejectLabel_ = lanText(l10n_, LanText::reject);
    // Only these two kinds get a confirm label. For a backup request it stays empty, and add()
    // then does nothing.
    if (kind == LanRequestKind::playlist || kind == LanRequestKind::m3uFile) {
        confirmLabel_ = lanText(l10n_, summary_.duplicate ? LanText::update : LanText::add);
        confirmIcon_ = QStringLiteral("add");
    }

    limitTimer_ = clock->createTimer(false);
    connect(limitTimer_.get(), &ClockTimer::timeout, this, [this] { finish(PairingDecision::timedOut); });
    limitTimer_->start(std::chrono::milliseconds(limitMs_));
    tickTimer_ = clock->createTimer(true);
    connect(tickTimer_.get(), &ClockTimer::timeout, this, [this] {
        if (decision_)
            return;
        ++elapsed_;
        emit changed();
    });
    tickTimer_->start(std::chrono::milliseconds(1000));
    if (closeSignal) {
        // The member is set before the pointer is moved into the waiting task, since the local is
        // empty afterwards.
        closeSignal_ = closeSignal;
        scope_.run(closed(std::move(closeSignal)), [this] { finish(PairingDecision::closed); });
    }
}

PairingRequestDialogModel::~PairingRequestDialogModel() { releaseCloseWait(); }

void PairingRequestDialogModel::releaseCloseWait()
{
    // The wait for the close signal holds the signal itself: once the
    // dialog has its answer the signal is fired, so that the wait ends (and
    // its frame is freed) instead of waiting for ever.
    if (const std::shared_ptr<Completer> close = closeSignal_.lock())
        close->complete();
    closeSignal_.reset();
}

QVariantList PairingRequestDialogModel::rows() const
{
    QVariantList out;
    for (const PairingSummaryRow &row : rows_)
        out.append(QVariant::fromValue(row));
    return out;
}

// Elapsed time is counted in whole ticks, and a late tick cannot take the rest below zero: a limit
// of 90000 with 91 ticks gives 0, not -1000. The LL keeps the product in 64 bits.
qint64 PairingRequestDialogModel::remainingMs() const { return std::max<qint64>(0, limitMs_ - elapsed_ * 1000LL); }

qreal PairingRequestDialogModel::fraction() const
{
    // With a limit of 120000 and 30 ticks, 90000 remain and the result is 0.75. A limit of zero
    // gives 0.0 instead of a division by zero.
    return limitMs_ > 0 ? std::clamp(qreal(remainingMs()) / qreal(limitMs_), 0.0, 1.0) : 0.0;
}

// The bound itself counts: with a limit of 120000, tick 59 leaves 61000 and is not urgent, tick 60
// leaves 60000 and is.
bool PairingRequestDialogModel::urgent() const { return remainingMs() <= kUrgentMs; }

QString PairingRequestDialogModel::countdown() const
{
    return lanText(l10n_, LanText::rejectsIn).arg(isolateLtr(formatClock(std::chrono::milliseconds(remainingMs()))));
}

void PairingRequestDialogModel::add()
{
    if (!confirmLabel_.isEmpty())
        finish(PairingDecision::add);
}

void PairingRequestDialogModel::reject() { finish(PairingDecision::reject); }

void PairingRequestDialogModel::finish(PairingDecision decision)
{
    // Later answers are dropped here, including the closed one that follows when
    // releaseCloseWait() fires the signal and so ends the dialog's own wait.
    if (decision_)
        return;
    // Stored before the signals go out, so that their receivers already see the dialog as
    // answered.
    decision_ = decision;
    // The limit and the last tick fall due together: the clock shows 0:00.
    if (decision == PairingDecision::timedOut)
        elapsed_ = int(limitMs_ / 1000);
    limitTimer_->stop();
    tickTimer_->stop();
    emit changed();
    emit finishedWith(decision);
    answered_->complete(int(decision));
    releaseCloseWait();
}

QCoro::Task<PairingDecision> PairingRequestDialogModel::result()
{
    // The local copy keeps the completer alive in the coroutine's frame, and nothing after the
    // wait touches the model, which may be gone by then. A wait that ends without a value counts
    // as closed.
    const std::shared_ptr<Completer> answered = answered_;
    const std::optional<QVariant> value = co_await awaitCompleter(answered);
    const PairingDecision decision = value ? PairingDecision(value->toInt()) : PairingDecision::closed;
    co_return decision;
}

} // namespace torvel
