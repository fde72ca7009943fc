/*
 * Reads whether the last restore can be undone and runs that undo. read() answers with a function
 * that stores the result, and the same undoInfo_ then feeds the row's subtitle and decides whether
 * undo() may start. An undo asks for a confirmation, then for the PIN, and only then sets undoing_
 * and calls the service. Its outcome ends in undoSummary_ or undoError_ for notice(), or clears
 * undoInfo_ when the copy is gone.
 */
#include "ui/backup/backup_safety_part.h"

#include "ui/backup/backup_rules.h"
#include "ui/backup/backup_texts.h"

namespace torvel {

namespace {

QCoro::Task<BackupResult<std::optional<UndoInfo>>> backupUndoInfoFlow(std::shared_ptr<BackupService> service)
{
    auto asking = service->undoInfo();
    BackupResult<std::optional<UndoInfo>> r = co_await asking;
    co_return r;
}

QCoro::Task<BackupResult<RestoreSummary>> backupUndoFlow(std::shared_ptr<BackupService> service)
{
    auto undoing = service->undoLastRestore();
    BackupResult<RestoreSummary> r = co_await undoing;
    co_return r;
}

} // namespace

bool BackupSafetyPart::canRead() const { return link_.services.service != nullptr; }

QCoro::Task<std::function<void()>> BackupSafetyPart::read()
{
    auto asking = backupUndoInfoFlow(link_.services.service);
    const BackupResult<std::optional<UndoInfo>> info = co_await asking;
    // Nothing is stored here: the caller runs this function once it knows the part still exists. A
    // failed answer counts as no safety copy, not as an error to show.
    co_return [this, info] {
        loading_ = false;
        undoInfo_ = info.ok() ? info.value() : std::nullopt;
    };
}

void BackupSafetyPart::showEmpty()
{
    loading_ = false;
    undoInfo_.reset();
}

QString BackupSafetyPart::subtitle() const
{
    if (!undoInfo_)
        return {};
    const AppLocalizations &t = link_.l10n();
    return backupText(t, BackupText::undoRowSubtitle,
                      formatBackupDateTime(t, undoInfo_->createdAt, link_.services.uses24Hour()),
                      formatBackupSize(t, undoInfo_->bytes));
}

BackupNoticeView BackupSafetyPart::notice() const
{
    const AppLocalizations &t = link_.l10n();
    if (undoError_)
        return backupErrorNotice(t, *undoError_);
    if (undoSummary_)
        return restoreSummaryNotice(t, backupText(t, BackupText::undoneTitle), *undoSummary_);
    return {};
}

void BackupSafetyPart::undo() { runUndo(); }

QCoro::Task<void> BackupSafetyPart::runUndo()
{
    if (!link_.canAct() || !undoInfo_)
        co_return;
    const ScreenScope::Token alive = link_.scope.token();
    auto asking =
        backupAskFlow(link_.services.confirm,
                      backupConfirmRequest(link_.l10n(), BackupText::undoConfirmTitle, BackupText::undoConfirmMessage,
                                           BackupText::undoConfirmLabel, BackupText::undoCancelLabel,
                                           QStringLiteral("backup-undo-confirm"), false));
    const bool confirmed = co_await asking;
    if (!alive.alive() || !confirmed)
        co_return;
    auto checking = backupPinFlow(link_.services.confirmPin);
    const bool pin = co_await checking;
    // Both questions leave undoing_ unset, so another action may have started while they were
    // open; canAct() is therefore asked a second time.
    if (!alive.alive() || !pin || !link_.canAct())
        co_return;
    undoing_ = true;
    undoError_.reset();
    undoSummary_.reset();
    emit changed();
    emit actionsChanged();
    auto undoing = backupUndoFlow(link_.services.service);
    const BackupResult<RestoreSummary> undone = co_await undoing;
    if (!alive.alive())
        co_return;
    undoing_ = false;
    if (undone.ok())
        undoSummary_ = undone.value();
    else if (undone.failure().kind == BackupError::noSnapshot)
        undoInfo_.reset();
    else
        undoError_ = undone.failure().kind;
    if (undone.ok() || undone.failure().kind == BackupError::noSnapshot)
        emit undoSpent();
    emit changed();
    emit actionsChanged();
    refresh();
    // The row that was pressed may be gone: the focus goes to the result.
    link_.services.afterFrame([this, alive] {
        // The token is copied into the callback because the part may be gone by the next frame.
        if (alive.alive())
            emit focusBlockRequested(QStringLiteral("backupUndoResult"));
    });
}

} // namespace torvel
