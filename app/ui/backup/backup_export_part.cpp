/*
 * Makes a backup and delivers it. runExport checks canExport, clears the last outcome, awaits the
 * bytes from the service and then a delivery flow, and stores what came of it; notice() builds its
 * text from those stored fields alone. The two flows are free coroutines that work on their own
 * copies, so they need nothing of the part while they wait. The part is touched again after a wait
 * only once the scope's token says the screen still lives.
 */
#include "ui/backup/backup_export_part.h"

#include "ui/backup/backup_texts.h"

namespace torvel {

namespace {

// Both arguments are taken by value and so live in the coroutine's frame: the service stays alive
// until the export has ended, even when the part is gone before that.
QCoro::Task<BackupResult<ExportResult>> backupExportFlow(std::shared_ptr<BackupService> service,
                                                         std::optional<QString> password)
{
    auto making = service->exportBackup(std::move(password));
    BackupResult<ExportResult> r = co_await making;
    co_return r;
}

// How a finished backup was delivered.
struct ExportDelivered {
    // At most one of failure and cancelled is set. A path comes only from the device and dialog
    // deliveries, shared only from the share sheet.
    std::optional<ExportFailure> failure;
    std::optional<QString> path;
    bool shared = false;
    bool cancelled = false;
};

QCoro::Task<ExportDelivered> backupDeliverFlow(BackupPageServices services, ExportResult result,
                                               ExportDelivery delivery, QString title, QString subject)
{
    // The failure to report when no folder can be had: share for the share sheet, save for the
    // other deliveries.
    const ExportFailure failureKind = delivery == ExportDelivery::share ? ExportFailure::share : ExportFailure::save;
    auto finding = backupFolderFlow(services);
    const std::optional<SavedBackupsFolder> folder = co_await finding;
    if (!folder)
        co_return ExportDelivered{failureKind, std::nullopt, false, false};
    switch (delivery) {
    case ExportDelivery::device: {
        // Megabytes written and synced: on the pool, not on the window thread.
        auto saving = folder->saveOnPool(result.bytes, result.fileName);
        const std::optional<QString> path = co_await saving;
        if (!path)
            co_return ExportDelivered{ExportFailure::save, std::nullopt, false, false};
        co_return ExportDelivered{std::nullopt, path, false, false};
    }
    case ExportDelivery::saveDialog: {
        auto saving = folder->saveWithDialog(result.bytes, result.fileName, title);
        const BackupSaveOutcome outcome = co_await saving;
        if (outcome.status == BackupSaveStatus::failed)
            co_return ExportDelivered{ExportFailure::save, std::nullopt, false, false};
        // Closing the dialog is not a failure: it is reported apart, so that runExport shows
        // neither an error nor a success.
        if (outcome.status == BackupSaveStatus::cancelled)
            co_return ExportDelivered{std::nullopt, std::nullopt, false, true};
        co_return ExportDelivered{std::nullopt, outcome.path, false, false};
    }
    case ExportDelivery::share: {
        auto sharing = folder->share(result.bytes, result.fileName, subject);
        const bool shared = co_await sharing;
        if (!shared)
            co_return ExportDelivered{ExportFailure::share, std::nullopt, false, false};
        co_return ExportDelivered{std::nullopt, std::nullopt, true, false};
    }
    }
    // Each case above returns, so this is reached only by a value that has no case.
    co_return ExportDelivered{failureKind, std::nullopt, false, false};
}

} // namespace

BackupExportPart::BackupExportPart(BackupPartLink link, QObject *parent) : QObject(parent), link_(std::move(link)) {}

// An export under way holds its own copy of the password, so clearing the fields does not disturb
// it. No signal is sent.
void BackupExportPart::forget()
{
    password_.clear();
    passwordConfirm_.clear();
}

QString BackupExportPart::passwordError() const
{
    // Checked whatever protect_ says; it is canExport that ignores the fields while protection is
    // off.
    if (!checkExportPassword(password_, passwordConfirm_).passwordShort)
        return {};
    return backupText(link_.l10n(), BackupText::passwordShort, isolateLtr(u"6"));
}

QString BackupExportPart::confirmError() const
{
    if (!checkExportPassword(password_, passwordConfirm_).passwordsDiffer)
        return {};
    return backupText(link_.l10n(), BackupText::passwordsDiffer);
}

bool BackupExportPart::canExport() const
{
    // The page's canAct is false while this part exports too, so this also keeps a second export
    // from starting beside the first.
    return link_.canAct() && (!protect_ || checkExportPassword(password_, passwordConfirm_).ready);
}

QString BackupExportPart::label() const
{
    return backupText(link_.l10n(), link_.services.formFactor == FormFactor::phone ? BackupText::createAndShare
                                                                                   : BackupText::createAndSave);
}

QString BackupExportPart::icon() const
{
    return link_.services.formFactor == FormFactor::phone ? QStringLiteral("upload") : QStringLiteral("download");
}

BackupNoticeView BackupExportPart::notice() const
{
    const AppLocalizations &t = link_.l10n();
    // runExport clears the error, the failure and the result together and then sets one of them at
    // the most, so the order of these checks hides nothing.
    if (exportError_)
        return backupErrorNotice(t, *exportError_);
    if (exportFailure_) {
        BackupNoticeView n;
        n.shown = true;
        n.danger = true;
        n.icon = QStringLiteral("error");
        const bool save = *exportFailure_ == ExportFailure::save;
        n.title = backupText(t, save ? BackupText::saveFailedTitle : BackupText::shareFailedTitle);
        n.lines.append(backupText(t, save ? BackupText::saveFailedLine : BackupText::shareFailedLine));
        return n;
    }
    if (!exportResult_)
        return {};
    BackupNoticeView n;
    n.shown = true;
    n.icon = QStringLiteral("check");
    n.title = backupText(t, BackupText::backupReady);
    n.pillText = backupText(t, exportResult_->encrypted ? BackupText::pillProtected : BackupText::pillNotProtected);
    n.pillIcon = exportResult_->encrypted ? QStringLiteral("lock") : QStringLiteral("keyOff");
    // An unprotected backup is still a success: only its pill is marked as danger, not the notice.
    n.pillDanger = !exportResult_->encrypted;
    n.lines.append(isolateLtr(exportResult_->fileName));
    if (savedPath_)
        n.lines.append(backupText(t, BackupText::savedTo, isolateLtr(*savedPath_)));
    if (shared_)
        n.lines.append(backupText(t, BackupText::sentToShare));
    for (const BackupWarning &w : exportResult_->warnings)
        n.lines.append(backupWarningLine(t, w));
    return n;
}

BackupNoticeView BackupExportPart::plainNotice() const
{
    if (protect_)
        return {};
    BackupNoticeView n;
    n.shown = true;
    n.danger = true;
    n.icon = QStringLiteral("keyOff");
    n.title = backupText(link_.l10n(), BackupText::plainTitle);
    n.lines.append(backupText(link_.l10n(), BackupText::plainLine));
    return n;
}

void BackupExportPart::setProtect(bool on)
{
    // The protection cannot be switched while any part of the page acts, and setting the same
    // value again sends no signal.
    if (!link_.canAct() || protect_ == on)
        return;
    protect_ = on;
    emit changed();
}

void BackupExportPart::setPassword(const QString &text)
{
    // The one signal covers both error texts and canExport, as the check compares the two fields
    // and an edit of either can change them all.
    if (assignChanged(password_, text))
        emit changed();
}

void BackupExportPart::setPasswordConfirm(const QString &text)
{
    if (assignChanged(passwordConfirm_, text))
        emit changed();
}

void BackupExportPart::exportNow()
{
    if (link_.services.tv())
        return; // the television saves with "Save on this device"
    runExport(exportDeliveryFor(link_.services.formFactor));
}

void BackupExportPart::saveOnDevice()
{
    if (link_.services.tv())
        runExport(ExportDelivery::device);
}

// The callers drop the returned task; the coroutine goes on without it. It runs in the caller's
// stack up to its first wait, so exporting_ is already set when a button's call returns, and a
// second press ends at canExport.
QCoro::Task<void> BackupExportPart::runExport(ExportDelivery delivery)
{
    if (!canExport())
        co_return;
    exporting_ = true;
    exportError_.reset();
    exportFailure_.reset();
    exportResult_.reset();
    savedPath_.reset();
    shared_ = false;
    emit changed();
    // Makes the page announce canAct anew, so it must come after exporting_ has changed, here and
    // at each end below.
    emit actionsChanged();
    // Taken before the first wait: afterwards the part may be destroyed, and then not even link_
    // may be read to ask for it.
    const ScreenScope::Token alive = link_.scope.token();
    // With protection off, text left in the fields is ignored and the service gets no password.
    const std::optional<QString> password = protect_ ? std::optional<QString>(password_) : std::nullopt;
    auto making = backupExportFlow(link_.services.service, password);
    const BackupResult<ExportResult> made = co_await making;
    if (!alive.alive())
        co_return;
    if (!made.ok()) {
        exportError_ = made.failure().kind;
        exporting_ = false;
        emit changed();
        emit actionsChanged();
        co_return;
    }
    const ExportResult result = made.value();
    auto delivering =
        backupDeliverFlow(link_.services, result, delivery, backupText(link_.l10n(), BackupText::saveDialogTitle),
                          backupText(link_.l10n(), BackupText::pageTitle));
    const ExportDelivered delivered = co_await delivering;
    // The delivery is a second wait, and a dialog can stay open for long, so the token is asked
    // again before any member is touched.
    if (!alive.alive())
        co_return;
    exporting_ = false;
    if (delivered.failure) {
        exportFailure_ = delivered.failure;
    } else if (!delivered.cancelled) {
        // Stored only now, so "backup ready" never shows for bytes that were made but not
        // delivered. After a cancelled dialog neither branch runs: the fields stay as cleared at
        // the start and the notice is empty.
        exportResult_ = result;
        savedPath_ = delivered.path;
        shared_ = delivered.shared;
    }
    emit changed();
    emit actionsChanged();
    // A path alone is not enough, since the save dialog can return one too; only a save in the
    // device's own folder changes the list of saved backups.
    if (delivery == ExportDelivery::device && delivered.path)
        emit savedOnDevice();
}

} // namespace torvel
