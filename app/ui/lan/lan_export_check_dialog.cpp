/*
 * Asks the user to type the digits shown on the phone before a backup is sent to it, and closes
 * with exactly one outcome. Typed keys and pasted text meet in setDigits(), which submits a full
 * number to the session by itself. The session's answer, a cancel, the time limit or a change of
 * the session from outside all lead to finish(). The busy_ flag separates changes the dialog
 * causes itself from outside ones.
 */
#include "ui/lan/lan_export_check_dialog.h"

#include "frame/l10n/l10n.h"
#include "sources/input_validation.h"
#include "ui/lan/lan_texts.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>

namespace torvel {

QString exportCheckTriesText(const AppLocalizations &l10n, int triesLeft)
{
    if (triesLeft < 1)
        return {};
    // One try has its own sentence and is handled before the plural rules, because in some
    // languages the category `one` also covers numbers such as 21. That category can therefore use
    // the general form below.
    if (triesLeft == 1)
        return lanText(l10n, LanText::exportCheckOneTry);
    LanText form = LanText::exportCheckOtherTries;
    switch (l10n.pluralCategory(triesLeft)) {
    case PluralCategory::two: form = LanText::exportCheckTwoTries; break;
    case PluralCategory::few: form = LanText::exportCheckFewTries; break;
    case PluralCategory::many: form = LanText::exportCheckManyTries; break;
    case PluralCategory::zero:
    case PluralCategory::one:
    case PluralCategory::other: break;
    }
    return catalogueText(l10n, form, isolateLtr(QString::number(triesLeft)));
}

LanExportCheckDialog::LanExportCheckDialog(LanBackupSession *session, std::shared_ptr<TimerClock> clock,
                                           const AppLocalizations &l10n, QObject *parent)
    : QObject(parent), session_(session), l10n_(l10n)
{
    if (session) {
        // Kept for the dialog's whole life: a later change of the session's request shows that
        // this dialog's question is over.
        request_ = session->request();
        // The phone already typed wrong numbers within the window.
        if (const auto left = session->triesLeft(); left && *left < LanBackupSession::kMaxTries)
            shownTries_ = *left;
        sessionChanged_ = connect(session, &LanBackupSession::changed, this, &LanExportCheckDialog::onSessionChanged);
    }
    // Two timers with separate jobs: this one ends the dialog, while the ticking one only moves
    // the countdown text. The clock must not be null.
    limitTimer_ = clock->createTimer(false);
    connect(limitTimer_.get(), &ClockTimer::timeout, this, &LanExportCheckDialog::timeOut);
    limitTimer_->start(std::chrono::milliseconds(kLimitMs));
    tickTimer_ = clock->createTimer(true);
    connect(tickTimer_.get(), &ClockTimer::timeout, this, [this] {
        if (isClosed())
            return;
        ++elapsedSeconds_;
        emit changed();
    });
    tickTimer_->start(std::chrono::seconds(1));
}

LanExportCheckDialog::~LanExportCheckDialog() { disconnect(sessionChanged_); }

qint64 LanExportCheckDialog::remainingMs() const { return std::max<qint64>(0, kLimitMs - elapsedSeconds_ * 1000); }

void LanExportCheckDialog::onSessionChanged()
{
    // While busy_ is set the change comes from the dialog's own call, and the caller picks the
    // outcome from the result. Without this test an accepted number could be reported as closed.
    if (isClosed() || busy_)
        return;
    if (!session_ || session_->request() != request_) {
        finish(LanExportCheckOutcome::closed);
    } else if (session_->stage() != LanBackupStage::exportCheck) {
        // The server's own 120 s may end the request just before ours.
        const bool timedOut = session_->stage() == LanBackupStage::rejected && session_->rejectedByTimeout();
        finish(timedOut ? LanExportCheckOutcome::timedOut : LanExportCheckOutcome::closed);
    }
}

void LanExportCheckDialog::typeDigit(int digit)
{
    // Further digits are dropped once the number is full.
    if (isClosed() || digit < 0 || digit > 9 || digits_.size() >= kDigits)
        return;
    setDigits(digits_ + QChar(u'0' + digit));
}

bool LanExportCheckDialog::handleKey(int key, int modifiers, bool repeat)
{
    Q_UNUSED(repeat);
    if (key == Qt::Key_Escape) {
        cancel();
        return true;
    }
    // Tested before the modifier check below, which would otherwise turn Ctrl+V away. False leaves
    // the key to others, true marks it as used.
    if (key == Qt::Key_Paste || (key == Qt::Key_V && (modifiers & Qt::ControlModifier)) ||
        (key == Qt::Key_Insert && (modifiers & Qt::ShiftModifier))) {
        paste();
        return true;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // The main row and the numeric pad give the same key codes.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        typeDigit(key - Qt::Key_0);
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        removeDigit();
        return true;
    }
    return false;
}

void LanExportCheckDialog::removeDigit()
{
    if (isClosed() || digits_.isEmpty())
        return;
    digits_.chop(1);
    emit changed();
}

void LanExportCheckDialog::setDigits(const QString &text)
{
    if (isClosed())
        return;
    // Longer text is cut to the number's length. The signal goes out before submit(), so the last
    // digit is announced before the answer can clear it.
    digits_ = text.left(kDigits);
    emit changed();
    if (digits_.size() == kDigits)
        submit();
}

void LanExportCheckDialog::paste()
{
    // Qt's clipboard needs a GUI application, which a run without windows does not have.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard)
        setDigits(clipboard->text());
}

void LanExportCheckDialog::callSession(const std::function<void()> &call)
{
    busy_ = true;
    try {
        call();
    } catch (...) {
        // Reset on an exception as well, or the dialog would ignore every later change of the
        // session.
        busy_ = false;
        throw;
    }
    busy_ = false;
}

void LanExportCheckDialog::submit()
{
    if (!session_) {
        finish(LanExportCheckOutcome::closed);
        return;
    }
    ExportCheckResult result;
    // A copy, so that the session works on a text that stays the same whatever happens to digits_
    // during the call.
    const QString typed = digits_;
    callSession([&] { result = session_->checkExportNumber(typed); });
    switch (result.kind) {
    case ExportCheckResult::Kind::accepted: finish(LanExportCheckOutcome::sent); return;
    case ExportCheckResult::Kind::blocked: finish(LanExportCheckOutcome::blocked); return;
    case ExportCheckResult::Kind::wrongNumber:
        shownTries_ = result.triesLeft;
        ++wrongCount_;
        break;
    case ExportCheckResult::Kind::ignored: break;
    }
    // Reached after a wrong or ignored number, so the next attempt starts empty. Only a wrong one
    // updates the tries line and the counter.
    digits_.clear();
    emit changed();
}

void LanExportCheckDialog::cancel()
{
    if (isClosed())
        return;
    // Cancelling also turns down the phone's request; closing the dialog alone would leave it
    // pending in the session.
    if (session_)
        callSession([&] { session_->rejectCurrent(); });
    finish(LanExportCheckOutcome::rejected);
}

void LanExportCheckDialog::timeOut()
{
    if (isClosed())
        return;
    if (session_)
        callSession([&] { session_->rejectCurrent(); });
    finish(LanExportCheckOutcome::timedOut);
}

void LanExportCheckDialog::finish(LanExportCheckOutcome outcome)
{
    if (isClosed())
        return;
    // Set before the signals, so that listeners already see the outcome. finished comes last
    // because the page's export part lets go of the dialog in response.
    outcome_ = outcome;
    limitTimer_->stop();
    tickTimer_->stop();
    emit changed();
    emit finished(outcome);
}

QString LanExportCheckDialog::title() const
{
    const QString address = request_ ? request_->summary.peer : QString();
    return catalogueText(l10n_, LanText::exportCheckTitle, isolateLtr(address));
}

QString LanExportCheckDialog::message() const { return lanText(l10n_, LanText::exportCheckMessage); }

QString LanExportCheckDialog::triesLine() const
{
    return shownTries_ && *shownTries_ > 0 ? exportCheckTriesText(l10n_, *shownTries_) : QString();
}

QString LanExportCheckDialog::passwordLine() const
{
    if (!request_)
        return {};
    return lanText(l10n_, request_->summary.encrypted ? LanText::passwordProtected : LanText::passwordNone);
}

QString LanExportCheckDialog::countdownLine() const
{
    return catalogueText(l10n_, LanText::rejectsIn, isolateLtr(formatClock(std::chrono::milliseconds(remainingMs()))));
}

} // namespace torvel
