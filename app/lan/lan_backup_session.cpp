/*
 * Drives one backup request at a time through the stages the screen shows, moved both by server
 * events and by the screen's own calls. A newly added request takes the place of the one before
 * it: an export goes through the number check to approval, while an import is opened for its
 * preview and restored on demand. Work that suspends remembers its request and leaves the session
 * untouched if the session has ended or another request has come meanwhile. Wrong numbers are
 * counted per phone address, apart from the request, so a new request does not give back used
 * tries.
 */
#include "lan/lan_backup_session.h"

#include "lan/lan_session_controller.h"
#include "sources/input_validation.h"

#include <QRegularExpression>

#include <algorithm>

namespace torvel {

QString ExportCheckResult::toString() const
{
    switch (kind) {
    case Kind::accepted: return QStringLiteral("accepted");
    case Kind::wrongNumber: return QStringLiteral("wrongNumber(%1)").arg(triesLeft);
    case Kind::blocked: return QStringLiteral("blocked");
    case Kind::ignored: return QStringLiteral("ignored");
    }
    // Reached only by a value outside the enum, which then reads like the default kind.
    return QStringLiteral("ignored");
}

// Each UTF-16 unit is mixed in whole, not byte by byte, and the multiplication wraps at 32 bits.
// "a" hashes to 3826002220 and gives "2220"; an empty id leaves the start value and gives "6261".
QString exportCheckNumber(const QString &requestId)
{
    quint32 hash = 2166136261u;
    for (const QChar unit : requestId) {
        hash ^= quint32(unit.unicode());
        hash *= 16777619u;
    }
    // Zero padding keeps the length at four, which verify() demands of the typed text: a remainder
    // of 42 is written "0042".
    return QStringLiteral("%1").arg(hash % 10000u, 4, 10, QLatin1Char('0'));
}

LanBackupSession::LanBackupSession(LanSessionController *controller, std::shared_ptr<TimerClock> clock, QObject *parent)
    : QObject(parent), controller_(controller),
      checkLimiter_(kMaxTries, std::chrono::milliseconds(kCheckWindowMs), std::move(clock))
{
    if (controller)
        scope_.own(connect(controller, &LanSessionController::serverEvent, this, &LanBackupSession::onEvent));
}

// The scope is declared before stage_ and request_, so its own destructor would run after theirs;
// disposing here ends it while all members still exist.
LanBackupSession::~LanBackupSession() { scope_.dispose(); }

void LanBackupSession::notify()
{
    if (!scope_.disposed())
        emit changed();
}

// Clears what belongs to the request but leaves checkLimiter_ alone, so a locked-out phone stays
// locked out. With request_ empty, an opening or restore still under way no longer matches and
// changes nothing when it ends.
void LanBackupSession::reset()
{
    stage_ = LanBackupStage::idle;
    request_.reset();
    summary_.reset();
    preview_.reset();
    failureCode_.reset();
    restoreSummary_.reset();
    triesLeft_.reset();
    peer_.reset();
    rejectedByTimeout_ = false;
    lockedOut_ = false;
    pinRequired_ = false;
    notify();
}

void LanBackupSession::dispose() { scope_.dispose(); }

int LanBackupSession::triesLeftFor(const QString &address)
{
    return std::max(0, kMaxTries - checkLimiter_.count(address));
}

void LanBackupSession::onEvent(const LanServerEvent &event)
{
    if (scope_.disposed())
        return;
    switch (event.kind) {
    case LanServerEvent::Kind::peerClaimed:
        peer_ = event.peer;
        notify();
        break;
    case LanServerEvent::Kind::requestAdded: onRequestAdded(event.request); break;
    case LanServerEvent::Kind::requestChanged: onRequestChanged(event.request); break;
    }
}

// The request is stored and the old results are cleared before the kind is looked at, so no
// failure, PIN or lockout flag of an earlier request shows beside the new one.
void LanBackupSession::onRequestAdded(const LanRequestPtr &r)
{
    if (!r)
        return;
    request_ = r;
    summary_ = r->summary;
    preview_ = r->preview;
    peer_ = r->peer;
    failureCode_.reset();
    rejectedByTimeout_ = false;
    lockedOut_ = false;
    pinRequired_ = false;
    restoreSummary_.reset();
    triesLeft_.reset();
    bool open = false;
    switch (r->kind) {
    case LanRequestKind::playlist:
    case LanRequestKind::m3uFile:
        // This screen takes no playlists.
        stage_ = LanBackupStage::rejected;
        // The stage is already rejected here, so a rejected state reported for this request leaves
        // rejectedByTimeout_ false in applyState().
        if (controller_)
            controller_->reject(r);
        break;
    case LanRequestKind::backupImport:
        stage_ = LanBackupStage::importReview;
        open = !preview_.has_value();
        break;
    case LanRequestKind::backupExport: {
        const int left = triesLeftFor(r->peer);
        if (left == 0) {
            lockedOut_ = true;
            stage_ = LanBackupStage::rejected;
            if (controller_)
                controller_->reject(r);
        } else {
            triesLeft_ = left;
            stage_ = LanBackupStage::exportCheck;
        }
        break;
    }
    }
    notify();
    // Opening starts only after the review stage was announced, because the coroutine runs at once
    // up to its first suspension.
    if (open) {
        auto opening = openImport(r);
        Q_UNUSED(opening);
    }
}

// Takes the pointer by value: the coroutine outlives the event handler that started it, and a
// reference could dangle after the await.
QCoro::Task<void> LanBackupSession::openImport(LanRequestPtr request)
{
    if (!controller_)
        co_return;
    const ScreenScope::Token alive = scope_.token();
    auto opening = controller_->openImport(request);
    const BackupResult<RestorePreview> result = co_await opening;
    // The token is asked first, since the session itself may be gone by now and request_ must not
    // be read then.
    if (!alive.alive() || request_ != request)
        co_return;
    if (result.ok())
        preview_ = result.value();
    // While preview_ was empty a testing state was passed over, so the state is read again now,
    // whether or not the opening succeeded.
    applyState(request);
    notify();
}

void LanBackupSession::applyState(const LanRequestPtr &r)
{
    const bool isImport = r->kind == LanRequestKind::backupImport;
    switch (r->state) {
    case LanRequestState::waitingTv:
        // Only a restore falls back to the review; an export that waits keeps its number check.
        if (isImport && stage_ == LanBackupStage::importRestoring)
            stage_ = LanBackupStage::importReview;
        break;
    case LanRequestState::testing:
        // An import is opened on approval too: only a restore shows as one.
        if (isImport && !preview_)
            break;
        stage_ = isImport ? LanBackupStage::importRestoring : LanBackupStage::exportWorking;
        break;
    case LanRequestState::ready: stage_ = LanBackupStage::exportReady; break;
    case LanRequestState::added:
    case LanRequestState::downloaded: stage_ = LanBackupStage::done; break;
    case LanRequestState::rejected:
        // A stage already rejected was refused on this side or handled before, so the timeout flag
        // is taken only on the first change to it.
        if (stage_ != LanBackupStage::rejected) {
            rejectedByTimeout_ = r->detail == u"timeout";
            stage_ = LanBackupStage::rejected;
        }
        break;
    case LanRequestState::failed:
        failureCode_ = r->detail;
        stage_ = LanBackupStage::failed;
        break;
    case LanRequestState::expired: stage_ = LanBackupStage::expired; break;
    }
}

void LanBackupSession::onRequestChanged(const LanRequestPtr &r)
{
    // Compares pointers, so late changes of a replaced request are dropped.
    if (!r || r != request_)
        return;
    applyState(r);
    notify();
}

// The lock is checked first, so even the right number is refused once no tries are left. Input
// that is not four digits costs no try, and neither does the right number. With three tries, the
// first wrong number answers wrongNumber(2), the second wrongNumber(1) and the third blocked.
ExportCheckResult LanBackupSession::verify(const QString &address, const QString &id, const QString &typed)
{
    using Kind = ExportCheckResult::Kind;
    if (triesLeftFor(address) == 0)
        return ExportCheckResult::of(Kind::blocked);
    // Measured before cleaning, so a long run of spaces around four digits is ignored too.
    if (typed.size() > kMaxTypedLength)
        return ExportCheckResult::of(Kind::ignored);
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    // The pattern below knows 0-9 only, hence the conversion first. Inner spaces go as well,
    // no-break ones included, so "12 34" counts as 1234.
    QString cleaned = toAsciiDigits(typed);
    cleaned.remove(whiteSpace);
    if (!fourDigits.match(cleaned).hasMatch())
        return ExportCheckResult::of(Kind::ignored);
    const QString expected = exportCheckNumber(id);
    // Differences of all four digits are gathered before deciding, without stopping at the first:
    // 1234 against 1239 leaves 0x34 ^ 0x39 = 0x0D, and only a full match leaves 0.
    if (cleaned.size() == expected.size()) {
        char16_t difference = 0;
        for (qsizetype i = 0; i < cleaned.size(); ++i)
            difference |= char16_t(cleaned.at(i).unicode() ^ expected.at(i).unicode());
        if (difference == 0)
            return ExportCheckResult::of(Kind::accepted);
    }
    if (!checkLimiter_.tryAcquire(address))
        return ExportCheckResult::of(Kind::blocked);
    const int left = triesLeftFor(address);
    return left > 0 ? ExportCheckResult::of(Kind::wrongNumber, left) : ExportCheckResult::of(Kind::blocked);
}

ExportCheckResult LanBackupSession::checkExportNumber(const QString &typed)
{
    using Kind = ExportCheckResult::Kind;
    if (scope_.disposed() || !request_ || request_->kind != LanRequestKind::backupExport ||
        stage_ != LanBackupStage::exportCheck)
        return ExportCheckResult::of(Kind::ignored);
    // A copy keeps this request for the calls below, even if an event replaces request_ during
    // them.
    const LanRequestPtr request = request_;
    const ExportCheckResult result = verify(request->peer, request->id, typed);
    switch (result.kind) {
    case Kind::accepted:
        // Set before approve(), so a later stage brought by an event during that call is not
        // overwritten.
        stage_ = LanBackupStage::exportWorking;
        if (controller_) {
            auto approving = controller_->approve(request);
            Q_UNUSED(approving);
        }
        break;
    case Kind::wrongNumber: triesLeft_ = result.triesLeft; break;
    case Kind::blocked:
        triesLeft_ = 0;
        lockedOut_ = true;
        stage_ = LanBackupStage::rejected;
        if (controller_)
            controller_->reject(request);
        break;
    case Kind::ignored: break;
    }
    notify();
    return result;
}

void LanBackupSession::rejectCurrent()
{
    // Once the request has left waitingTv, through approval for example, this does nothing.
    if (scope_.disposed() || !request_ || request_->state != LanRequestState::waitingTv)
        return;
    if (stage_ == LanBackupStage::exportCheck || stage_ == LanBackupStage::importReview)
        stage_ = LanBackupStage::rejected;
    if (controller_)
        controller_->reject(request_);
    notify();
}

QCoro::Task<BackupResult<RestoreSummary>> LanBackupSession::restore(RestoreMode mode, bool includeSettings)
{
    if (scope_.disposed() || !request_ || request_->kind != LanRequestKind::backupImport ||
        stage_ != LanBackupStage::importReview || !controller_) {
        BackupResult<RestoreSummary> refused =
            BackupFailure{BackupError::previewExpired, QStringLiteral("restore: no review")};
        co_return refused;
    }
    const LanRequestPtr request = request_;
    // Settings are restored only when asked for and present in the preview.
    const bool settings = includeSettings && preview_ && preview_->hasSettings;
    pinRequired_ = false;
    // Leaving the review stage before the await makes a second restore() call meanwhile answer
    // previewExpired.
    stage_ = LanBackupStage::importRestoring;
    notify();
    const ScreenScope::Token alive = scope_.token();
    auto restoring = controller_->restoreImport(request, mode, settings);
    BackupResult<RestoreSummary> result = co_await restoring;
    // The caller still gets the true result; only the session's own state is left alone.
    if (!alive.alive() || request_ != request)
        co_return result;
    if (result.ok()) {
        restoreSummary_ = result.value();
        stage_ = LanBackupStage::done;
    } else if (const BackupError kind = result.failure().kind;
               kind == BackupError::pinRequired || kind == BackupError::noSnapshot) {
        pinRequired_ = kind == BackupError::pinRequired;
        // The preview is kept, so the user can try again from the review while the request still
        // waits.
        if (request->state == LanRequestState::waitingTv)
            stage_ = LanBackupStage::importReview;
    } else if (request->state == LanRequestState::failed) {
        // The request's own detail wins; without one, the code belonging to the error kind is
        // shown.
        failureCode_ = request->detail ? request->detail : std::optional<QString>(lanWireErrorOf(kind).code);
        stage_ = LanBackupStage::failed;
    } else if (request->state == LanRequestState::waitingTv) {
        stage_ = LanBackupStage::importReview;
    } else if (stage_ == LanBackupStage::importRestoring) {
        // Reached only if no event has moved the stage since the restore began, so a newer stage
        // is not undone.
        applyState(request);
    }
    notify();
    co_return result;
}

} // namespace torvel
