/*
 * Runs the import as a small state machine: a read yields bytes, opening them yields a preview or
 * asks for a password, and a confirmed restore turns the preview into a summary. Each step sets
 * the phase first and then calls rebuild, which signals the view and may move the focus. The steps
 * are coroutines on one shared set of fields, so after each wait they check the scope's token
 * before they touch a member. A failure keeps whatever its notice action needs: held bytes to open
 * again, or a preview to return to.
 */
#include "ui/backup/backup_restore_part.h"

#include "ui/backup/backup_texts.h"

namespace torvel {

namespace {

// This flow and the ones below take their arguments by value, so the coroutine frame owns the
// service, the bytes and the password for as long as the work is suspended, even if the part is
// gone by then.
QCoro::Task<BackupResult<RestorePreview>> backupOpenFlow(std::shared_ptr<BackupService> service, QByteArray bytes,
                                                         std::optional<QString> password)
{
    auto opening = service->openForRestore(std::move(bytes), std::move(password));
    BackupResult<RestorePreview> r = co_await opening;
    co_return r;
}

QCoro::Task<BackupResult<RestoreSummary>> backupRestoreFlow(std::shared_ptr<BackupService> service,
                                                            RestorePreview preview, RestoreMode mode,
                                                            bool includeSettings)
{
    auto restoring = service->restore(std::move(preview), mode, includeSettings);
    BackupResult<RestoreSummary> r = co_await restoring;
    co_return r;
}

QCoro::Task<std::optional<BackupReadResult>> backupPickFlow(BackupPageServices services)
{
    auto finding = backupFolderFlow(services);
    const std::optional<SavedBackupsFolder> folder = co_await finding;
    // A missing folder is reported as a failed read with no name, because an empty optional from
    // this flow means that the user closed the picker.
    if (!folder)
        co_return BackupReadResult{QString(), BackupReadStatus::failed, {}};
    auto picking = folder->pickAndRead();
    std::optional<BackupReadResult> r = co_await picking;
    co_return r;
}

QCoro::Task<BackupReadResult> backupReadSavedFlow(BackupPageServices services, SavedBackup entry)
{
    auto finding = backupFolderFlow(services);
    const std::optional<SavedBackupsFolder> folder = co_await finding;
    if (!folder)
        co_return BackupReadResult{entry.name, BackupReadStatus::failed, {}};
    auto reading = folder->readSaved(entry);
    BackupReadResult r = co_await reading;
    co_return r;
}

} // namespace

BackupRestorePart::BackupRestorePart(BackupPartLink link, QObject *parent) : QObject(parent), link_(std::move(link)) {}

// Drops the held data without a signal and leaves the phase as it is, so it suits a screen that is
// going away; a part that stays in use goes through resetImport and rebuild.
void BackupRestorePart::forget()
{
    fileBytes_.reset();
    previewPassword_.reset();
    password_.clear();
    preview_.reset();
}

QString BackupRestorePart::subtitle() const
{
    return backupText(link_.l10n(), link_.services.tv() ? BackupText::restoreSubtitleTv : BackupText::restoreSubtitle);
}

bool BackupRestorePart::canPick() const
{
    return link_.services.formFactor == FormFactor::desktop || link_.services.filePickerCapability;
}

QString BackupRestorePart::busyText() const
{
    if (phase_ == ImportPhase::reading || phase_ == ImportPhase::inspecting)
        return backupText(link_.l10n(), BackupText::checkingFile);
    if (phase_ == ImportPhase::restoring)
        return backupText(link_.l10n(), BackupText::restoringBusy);
    return {};
}

BackupNoticeView BackupRestorePart::passwordNotice() const
{
    if (phase_ != ImportPhase::needsPassword)
        return {};
    BackupNoticeView n;
    n.shown = true;
    n.icon = QStringLiteral("lock");
    n.title = backupText(link_.l10n(), BackupText::protectedTitle);
    // File names are isolated as left-to-right so that they keep their order inside right-to-left
    // text.
    if (fileName_)
        n.lines.append(isolateLtr(*fileName_));
    n.lines.append(backupText(link_.l10n(), BackupText::enterPasswordLine));
    return n;
}

QString BackupRestorePart::passwordError() const
{
    return wrongPassword_ ? backupText(link_.l10n(), BackupText::wrongPasswordError) : QString();
}

BackupContentsView BackupRestorePart::contents() const
{
    if (!preview_)
        return {};
    return backupContentsView(link_.l10n(), *preview_, fileName_, std::nullopt, link_.services.uses24Hour());
}

QString BackupRestorePart::modeHelp() const { return restoreModeHelp(link_.l10n(), mode_); }

QVariantList BackupRestorePart::modeOptions() const { return restoreModeOptions(link_.l10n()); }

// Two phases show something: done shows the summary of the restore, failed shows an error with one
// button. In the other phases the default view is returned.
BackupNoticeView BackupRestorePart::notice() const
{
    const AppLocalizations &t = link_.l10n();
    if (phase_ == ImportPhase::done && restoreSummary_)
        return restoreSummaryNotice(t, backupText(t, BackupText::restoredTitle), *restoreSummary_);
    if (phase_ != ImportPhase::failed)
        return {};
    BackupNoticeView n;
    n.shown = true;
    n.danger = true;
    n.icon = QStringLiteral("error");
    QString explanation;
    // A read failure carries no BackupError, so its texts are chosen here; the other failures take
    // theirs from importError_.
    if (readFailure_) {
        // A file that is gone was moved or deleted; an empty or unreadable
        // one is damaged as far as anyone can tell.
        n.title = backupText(t, BackupText::unreadableTitle);
        explanation = fileGone_ ? backupText(t, BackupText::unreadableGoneLine)
                                : backupErrorTexts(t, BackupError::invalidContent).explanation;
    } else {
        const BackupErrorTexts texts = backupErrorTexts(t, importError_.value_or(BackupError::storage));
        n.title = texts.title;
        explanation = texts.explanation;
    }
    if (fileName_)
        n.lines.append(isolateLtr(*fileName_));
    n.lines.append(explanation);
    // The label comes from failureAction, which noticeAction asks again on the press, so the
    // button and what it does follow the same rule.
    switch (failureAction()) {
    case FailureAction::checkAgain:
    case FailureAction::tryAgain:
        n.actionLabel =
            backupText(t, failureAction() == FailureAction::checkAgain ? BackupText::checkAgain : BackupText::tryAgain);
        n.actionIcon = QStringLiteral("refresh");
        n.actionPrimary = true;
        break;
    case FailureAction::chooseAnother:
        n.actionLabel = backupText(t, BackupText::chooseAnother);
        n.actionIcon = QStringLiteral("folderOpen");
        break;
    }
    return n;
}

bool BackupRestorePart::holdsNothingSecret() const { return !fileBytes_ && !previewPassword_ && password_.isEmpty(); }

// Call this after the fields and the phase are set, since the view reads them back when the
// signals arrive. The focus part below runs only when the phase differs from the last one handled.
void BackupRestorePart::rebuild()
{
    emit changed();
    emit passwordChanged();
    emit choiceChanged();
    emit actionsChanged();
    if (phase_ == lastPhase_)
        return;
    lastPhase_ = phase_;
    // The keys (always on a television) move the focus with every phase;
    // a pointer only to the password step, so that the password can be
    // typed at once.
    if (!link_.services.tv() && !link_.focusFollowsKeys() && phase_ != ImportPhase::needsPassword)
        return;
    const std::optional<ImportFocusBlock> block = importFocusBlockFor(phase_);
    if (!block)
        return;
    // The request waits for a frame so that the controls of the new phase can be on screen. By
    // then the part may be gone or the phase may have moved on: the token is tested first, because
    // reading phase_ needs a living part, and an outdated request is dropped.
    const ScreenScope::Token alive = link_.scope.token();
    const ImportPhase phase = phase_;
    const QString label = importFocusBlockLabel(*block);
    link_.services.afterFrame([this, alive, phase, label] {
        if (alive.alive() && phase_ == phase)
            emit focusBlockRequested(label);
    });
}

void BackupRestorePart::setImportPhase(ImportPhase phase)
{
    phase_ = phase;
    // The busy phases never move the focus.
    if (importPhaseBusy(phase))
        lastPhase_ = phase;
}

// Clears everything tied to one file, including the summary of an earlier restore, but neither
// sets the phase nor signals; the callers do both afterwards.
void BackupRestorePart::resetImport()
{
    fileBytes_.reset();
    fileName_.reset();
    previewPassword_.reset();
    password_.clear();
    wrongPassword_ = false;
    importError_.reset();
    readFailure_ = false;
    fileGone_ = false;
    preview_.reset();
    restoreSummary_.reset();
    mode_ = RestoreMode::merge;
    includeSettings_ = false;
}

void BackupRestorePart::chooseFile()
{
    if (canPick())
        pickFile();
}

// Nothing of the current import is cleared before the picker answers, so closing it can bring the
// old preview back.
QCoro::Task<void> BackupRestorePart::pickFile()
{
    if (!link_.canAct())
        co_return;
    setImportPhase(ImportPhase::reading);
    rebuild();
    const ScreenScope::Token alive = link_.scope.token();
    auto picking = backupPickFlow(link_.services);
    const std::optional<BackupReadResult> result = co_await picking;
    if (!alive.alive())
        co_return;
    // The picker was closed without a choice. A preview that was open returns with its mode and
    // settings choice; without one the phase becomes idle.
    if (!result) {
        setImportPhase(preview_ ? ImportPhase::preview : ImportPhase::idle);
        rebuild();
        co_return;
    }
    handleRead(*result);
}

// Unlike pickFile this does not ask canAct, so that check rests with the caller. The outcome takes
// the same path as a picked file.
QCoro::Task<void> BackupRestorePart::readSaved(SavedBackup entry)
{
    setImportPhase(ImportPhase::reading);
    rebuild();
    const ScreenScope::Token alive = link_.scope.token();
    auto reading = backupReadSavedFlow(link_.services, std::move(entry));
    const BackupReadResult result = co_await reading;
    if (alive.alive())
        handleRead(result);
}

// The reset comes first so that nothing of the previous file, such as its preview or password,
// mixes with the new one. A file that was read but has no bytes counts as a read failure.
void BackupRestorePart::handleRead(const BackupReadResult &result)
{
    resetImport();
    if (!result.name.isEmpty())
        fileName_ = result.name;
    if (result.status == BackupReadStatus::tooLarge) {
        importError_ = BackupError::tooLarge;
        setImportPhase(ImportPhase::failed);
    } else if (result.status != BackupReadStatus::ok || result.bytes.isEmpty()) {
        readFailure_ = true;
        fileGone_ = result.status == BackupReadStatus::missing;
        setImportPhase(ImportPhase::failed);
    } else {
        // The bytes are kept because they may be opened more than once: first without a password,
        // then with each one typed, and again when a preview has expired. openHeld does its own
        // rebuild, hence the early return.
        fileBytes_ = result.bytes;
        openHeld(std::nullopt);
        return;
    }
    rebuild();
}

// Opens the held bytes and sorts the outcome into preview, password step or failure. The password
// is a copy, so clearing password_ on success does not disturb the one remembered in
// previewPassword_.
QCoro::Task<void> BackupRestorePart::openHeld(std::optional<QString> password)
{
    if (!fileBytes_)
        co_return;
    setImportPhase(ImportPhase::inspecting);
    importError_.reset();
    wrongPassword_ = false;
    rebuild();
    const ScreenScope::Token alive = link_.scope.token();
    auto opening = backupOpenFlow(link_.services.service, *fileBytes_, password);
    const BackupResult<RestorePreview> opened = co_await opening;
    if (!alive.alive())
        co_return;
    if (opened.ok()) {
        preview_ = opened.value();
        previewPassword_ = password;
        mode_ = RestoreMode::merge;
        includeSettings_ = false;
        password_.clear();
        setImportPhase(ImportPhase::preview);
    } else if (opened.failure().kind == BackupError::needsPassword) {
        // No error text is set: the first attempt goes without a password, so a protected file
        // simply leads to the password step.
        setImportPhase(ImportPhase::needsPassword);
    } else if (opened.failure().kind == BackupError::wrongPasswordOrDamaged && password) {
        wrongPassword_ = true;
        setImportPhase(ImportPhase::needsPassword);
    } else {
        // An older preview can still be here when an expired one was being checked again. Dropping
        // it keeps failureAction from offering a way back to it.
        preview_.reset();
        importError_ = opened.failure().kind;
        setImportPhase(ImportPhase::failed);
    }
    rebuild();
}

void BackupRestorePart::setPassword(const QString &text)
{
    if (assignChanged(password_, text))
        emit passwordChanged();
}

void BackupRestorePart::openWithPassword()
{
    if (phase_ != ImportPhase::needsPassword || !link_.canAct() || password_.isEmpty())
        return;
    openHeld(password_);
}

void BackupRestorePart::cancelImport()
{
    if (!link_.canAct() || (phase_ != ImportPhase::needsPassword && phase_ != ImportPhase::preview))
        return;
    resetImport();
    setImportPhase(ImportPhase::idle);
    rebuild();
}

// An index other than 1 means merge. The choice is open only while the preview is shown, so it
// cannot change once the restore runs.
void BackupRestorePart::setModeIndex(int index)
{
    if (phase_ != ImportPhase::preview)
        return;
    const RestoreMode mode = index == 1 ? RestoreMode::replace : RestoreMode::merge;
    if (mode_ == mode)
        return;
    mode_ = mode;
    emit choiceChanged();
}

void BackupRestorePart::setIncludeSettings(bool on)
{
    if (phase_ != ImportPhase::preview || includeSettings_ == on)
        return;
    includeSettings_ = on;
    emit choiceChanged();
}

// The returned task is dropped; a QCoro task starts at once and runs on without its handle.
void BackupRestorePart::restoreNow() { runRestore(); }

// The order is confirmation (for replace only), PIN, then restore. The phase stays at preview
// while the questions are open, so a refusal just returns and leaves the preview as it was.
QCoro::Task<void> BackupRestorePart::runRestore()
{
    if (!preview_ || !link_.canAct() || phase_ != ImportPhase::preview)
        co_return;
    const ScreenScope::Token alive = link_.scope.token();
    if (mode_ == RestoreMode::replace) {
        auto asking =
            backupAskFlow(link_.services.confirm,
                          backupConfirmRequest(link_.l10n(), BackupText::replaceConfirmTitle,
                                               BackupText::replaceConfirmMessage, BackupText::replace,
                                               BackupText::cancel, QStringLiteral("backup-replace-confirm"), true));
        const bool confirmed = co_await asking;
        if (!alive.alive() || !confirmed)
            co_return;
    }
    auto checking = backupPinFlow(link_.services.confirmPin);
    const bool pin = co_await checking;
    // While the dialogs were open the preview may have been dropped or another action begun, so
    // both are tested again before the phase turns busy.
    if (!alive.alive() || !pin || !preview_ || !link_.canAct())
        co_return;
    setImportPhase(ImportPhase::restoring);
    importError_.reset();
    rebuild();
    // The switch counts only if the backup holds settings.
    const bool withSettings = includeSettings_ && preview_->hasSettings;
    auto restoring = backupRestoreFlow(link_.services.service, *preview_, mode_, withSettings);
    const BackupResult<RestoreSummary> restored = co_await restoring;
    if (!alive.alive())
        co_return;
    if (restored.ok()) {
        // The reset also clears restoreSummary_, so the new summary has to be stored after it. The
        // file, its password and the preview are released here.
        resetImport();
        restoreSummary_ = restored.value();
        setImportPhase(ImportPhase::done);
        rebuild();
        emit safetyCopyMade();
        co_return;
    }
    // The preview, bytes and password are kept, since the notice's action may need them.
    importError_ = restored.failure().kind;
    setImportPhase(ImportPhase::failed);
    rebuild();
}

// Only the id of the safety copy is removed; the rest of the summary stays on screen.
void BackupRestorePart::undoSpent()
{
    if (!restoreSummary_ || !restoreSummary_->snapshotId)
        return;
    restoreSummary_->snapshotId.reset();
    emit changed();
}

// An expired preview is rebuilt from the held bytes. The three errors below leave the preview
// usable, so they lead back to it if there is one. For example, storage during a restore gives
// tryAgain, but storage while opening gives chooseAnother, because the preview was dropped.
BackupRestorePart::FailureAction BackupRestorePart::failureAction() const
{
    if (importError_ == BackupError::previewExpired && fileBytes_)
        return FailureAction::checkAgain;
    const bool retryable = importError_ == BackupError::pinRequired || importError_ == BackupError::busy ||
                           importError_ == BackupError::storage;
    return preview_ && retryable ? FailureAction::tryAgain : FailureAction::chooseAnother;
}

void BackupRestorePart::noticeAction()
{
    if (phase_ != ImportPhase::failed || !link_.canAct())
        return;
    switch (failureAction()) {
    case FailureAction::checkAgain: openHeld(previewPassword_); return;
    // This returns to the preview and does not start the restore; the user presses restore again
    // and passes the questions again.
    case FailureAction::tryAgain:
        importError_.reset();
        setImportPhase(ImportPhase::preview);
        rebuild();
        return;
    case FailureAction::chooseAnother: break;
    }
    // Everything is cleared before the picker opens, so closing it ends at idle. Where no file can
    // be picked, the part just stays idle.
    resetImport();
    setImportPhase(ImportPhase::idle);
    rebuild();
    if (canPick())
        pickFile();
}

} // namespace torvel
