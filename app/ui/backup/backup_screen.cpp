#include "ui/backup/backup_screen.h"

#include "backup/backup_providers.h"
#include "frame/app_folders.h"
#include "frame/async/async_completer.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "ui/backup/backup_texts.h"
#include "ui/kit/ui_services.h"
#include "ui/playlists/playlist_form_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/settings/settings_kit.h"

#include <QFileInfo>
#include <QQmlEngine>
#include <QTimer>

namespace torvel {

namespace {

// Opens one of the screen's file dialogs over the application's window and
// waits for its answer; an empty address when it was closed without a
// choice. Raises when no dialog can be shown.
QCoro::Task<QUrl> askBackupFileDialog(QString qmlFile, QVariantMap properties)
{
    auto asking = askFileDialog(QUrl(QStringLiteral("qrc:/Torvel/ui/backup/") + qmlFile), std::move(properties));
    const QUrl url = co_await asking;
    co_return url;
}

// The backups folder the dialogs open in (none: the home folder).
QVariantMap backupDialogFolderProperty(const std::optional<QString> &folder)
{
    QVariantMap properties;
    if (folder)
        properties.insert(QStringLiteral("folder"), *folder);
    return properties;
}

class DialogBackupPicker final : public BackupFilePicker {
public:
    explicit DialogBackupPicker(std::shared_ptr<std::function<std::optional<QString>()>> documentsFolder)
        : documentsFolder_(std::move(documentsFolder))
    {}
    QCoro::Task<std::optional<PickedBackupFile>> pickFile() override
    {
        const std::optional<QString> folder =
            documentsFolder_ ? backupDialogFolder(*documentsFolder_) : std::optional<QString>();
        auto asking = askBackupFileDialog(QStringLiteral("BackupOpenDialog.qml"), backupDialogFolderProperty(folder));
        const QUrl url = co_await asking;
        if (url.isEmpty())
            co_return std::nullopt;
        PickedBackupFile picked;
        picked.location = url;
        picked.name = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.fileName();
        co_return picked;
    }

private:
    std::shared_ptr<std::function<std::optional<QString>()>> documentsFolder_;
};

class DialogBackupSaver final : public BackupSaveDialog {
public:
    QCoro::Task<std::optional<QUrl>> chooseLocation(BackupSaveRequest request) override
    {
        QVariantMap properties = backupDialogFolderProperty(request.initialFolder);
        properties.insert(QStringLiteral("title"), request.title);
        properties.insert(QStringLiteral("fileName"), request.fileName);
        auto asking = askBackupFileDialog(QStringLiteral("BackupSaveDialog.qml"), properties);
        const QUrl url = co_await asking;
        if (url.isEmpty())
            co_return std::nullopt;
        co_return url;
    }
};

// The flows: each takes what it needs, never the controller, and answers.
QCoro::Task<BackupResult<std::optional<UndoInfo>>> backupUndoInfoFlow(std::shared_ptr<BackupService> service)
{
    auto asking = service->undoInfo();
    BackupResult<std::optional<UndoInfo>> r = co_await asking;
    co_return r;
}

QCoro::Task<BackupResult<ExportResult>> backupExportFlow(std::shared_ptr<BackupService> service,
                                                         std::optional<QString> password)
{
    auto making = service->exportBackup(std::move(password));
    BackupResult<ExportResult> r = co_await making;
    co_return r;
}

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

QCoro::Task<BackupResult<RestoreSummary>> backupUndoFlow(std::shared_ptr<BackupService> service)
{
    auto undoing = service->undoLastRestore();
    BackupResult<RestoreSummary> r = co_await undoing;
    co_return r;
}

// The folder of the saved backups, with the platform's file pieces; none
// when the support folder cannot be found.
QCoro::Task<std::optional<SavedBackupsFolder>> backupFolderFlow(BackupScreenServices services)
{
    try {
        auto asking = services.supportFolder();
        const QString support = co_await asking;
        co_return SavedBackupsFolder(support, services.writer, services.files);
    } catch (...) {
        logLine(QStringLiteral("Backup: the support folder cannot be found"));
    }
    co_return std::nullopt;
}

// How a finished backup was delivered.
struct ExportDelivered {
    std::optional<ExportFailure> failure;
    std::optional<QString> path;
    bool shared = false;
    bool cancelled = false;
};

QCoro::Task<ExportDelivered> backupDeliverFlow(BackupScreenServices services, ExportResult result,
                                               ExportDelivery delivery, QString title, QString subject)
{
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
    co_return ExportDelivered{failureKind, std::nullopt, false, false};
}

QCoro::Task<std::optional<BackupReadResult>> backupPickFlow(BackupScreenServices services)
{
    auto finding = backupFolderFlow(services);
    const std::optional<SavedBackupsFolder> folder = co_await finding;
    if (!folder)
        co_return BackupReadResult{QString(), BackupReadStatus::failed, {}};
    auto picking = folder->pickAndRead();
    std::optional<BackupReadResult> r = co_await picking;
    co_return r;
}

QCoro::Task<BackupReadResult> backupReadSavedFlow(BackupScreenServices services, SavedBackup entry)
{
    auto finding = backupFolderFlow(services);
    const std::optional<SavedBackupsFolder> folder = co_await finding;
    if (!folder)
        co_return BackupReadResult{entry.name, BackupReadStatus::failed, {}};
    auto reading = folder->readSaved(entry);
    BackupReadResult r = co_await reading;
    co_return r;
}

QCoro::Task<QList<SavedBackup>> backupListFlow(BackupScreenServices services)
{
    auto finding = backupFolderFlow(services);
    const std::optional<SavedBackupsFolder> folder = co_await finding;
    co_return folder ? folder->list() : QList<SavedBackup>();
}

// A confirmation of the screen: its texts, its keys ("<key>", "<key>-yes",
// "<key>-no") and whether it is destructive.
DialogRequest backupConfirmRequest(const AppLocalizations &l10n, BackupText title, BackupText message,
                                   BackupText confirm, BackupText cancel, const QString &key, bool danger)
{
    DialogRequest request;
    request.title = backupText(l10n, title);
    request.message = backupText(l10n, message);
    request.confirmLabel = backupText(l10n, confirm);
    request.cancelLabel = backupText(l10n, cancel);
    request.danger = danger;
    request.key = key;
    request.confirmKey = key + QStringLiteral("-yes");
    request.cancelKey = key + QStringLiteral("-no");
    return request;
}

QCoro::Task<bool> backupAskFlow(std::function<QCoro::Task<bool>(DialogRequest)> confirm, DialogRequest request)
{
    if (!confirm)
        co_return false;
    auto asking = confirm(std::move(request));
    const bool yes = co_await asking;
    co_return yes;
}

QCoro::Task<bool> backupPinFlow(std::function<QCoro::Task<bool>(PinPurpose)> confirmPin)
{
    if (!confirmPin)
        co_return true;
    auto asking = confirmPin(PinPurpose::restoreBackup);
    const bool yes = co_await asking;
    co_return yes;
}

QCoro::Task<void> pushBackupRoute(std::weak_ptr<AppRouter> router, QString location)
{
    auto r = router.lock();
    if (!r)
        co_return;
    auto pushing = r->push(location);
    co_await pushing;
}

const QString kLanExport = QStringLiteral("/backup/lan");
const QString kLanImport = QStringLiteral("/backup/lan?direction=import");

} // namespace

const Provider<BackupFilePicker> &backupFilePickerProvider()
{
    static const Provider<BackupFilePicker> p("backupFilePicker", [](ProviderRef &ref) {
        return std::make_shared<DialogBackupPicker>(ref.read(backupDocumentsFolderProvider()));
    });
    return p;
}

const Provider<BackupSaveDialog> &backupSaveDialogProvider()
{
    static const Provider<BackupSaveDialog> p("backupSaveDialog",
                                              [](ProviderRef &) { return std::make_shared<DialogBackupSaver>(); });
    return p;
}

const Provider<std::function<std::optional<QString>()>> &backupDocumentsFolderProvider()
{
    static const Provider<std::function<std::optional<QString>()>> p("backupDocumentsFolder", [](ProviderRef &) {
        return std::make_shared<std::function<std::optional<QString>()>>(BackupFilePlatform::systemDocumentsFolder);
    });
    return p;
}

const Provider<TimerClock> &backupScreenClockProvider()
{
    static const Provider<TimerClock> p("backupScreenClock", [](ProviderRef &) { return systemTimerClock(); });
    return p;
}

BackupScreenController::BackupScreenController(QObject *parent) : QObject(parent) {}

BackupScreenController::BackupScreenController(BackupScreenServices services, QObject *parent) : QObject(parent)
{
    start(std::move(services));
}

BackupScreenController::~BackupScreenController() { dispose(); }

void BackupScreenController::componentComplete()
{
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container) {
        logLine(QStringLiteral("ui: the backup screen has no container"));
        return;
    }
    BackupScreenServices s;
    s.service = container->read(backupServiceProvider());
    const auto support = container->read(applicationSupportDirectoryProvider());
    s.supportFolder = [support] { return (*support)(); };
    s.files.picker = container->read(backupFilePickerProvider());
    s.files.saveDialog = container->read(backupSaveDialogProvider());
    s.files.documentsFolder = *container->read(backupDocumentsFolderProvider());
    const std::shared_ptr<ParentalController> parental = container->read(parentalControllerProvider());
    s.confirmPin = [parental](PinPurpose purpose) { return parental->confirmPinIfActive(purpose); };
    s.confirm = [container](DialogRequest request) { return showConfirmDialog(*container, std::move(request)); };
    std::weak_ptr<AppRouter> router = container->read(appRouterProvider());
    s.push = [router](QString location) { pushBackupRoute(router, std::move(location)); };
    s.clock = container->read(backupScreenClockProvider());
    s.formFactor = *container->read(formFactorProvider());
    s.filePickerCapability = *container->read(filePickerAvailableProvider());
    // Backup times follow the platform's clock, not the program's setting.
    s.use24Hour = [] { return platformUses24HourClock(); };
    s.afterFrame = [this](std::function<void()> callback) {
        afterOwnerFrame(this, std::move(callback), Qt::QueuedConnection);
    };
    start(std::move(s));
}

void BackupScreenController::start(BackupScreenServices services)
{
    services_ = std::move(services);
    if (!services_.clock)
        services_.clock = systemTimerClock();
    if (!services_.afterFrame)
        services_.afterFrame = [this](std::function<void()> callback) {
            scope_.singleShot(std::chrono::milliseconds(0), std::move(callback));
        };
    undoFallback_ = std::make_unique<ListRefreshFallback>(
        *services_.clock, [this] { return !undoLoading_; },
        [this] {
            undoLoading_ = false;
            undoInfo_.reset();
            emit changed();
        });
    savedFallback_ = std::make_unique<ListRefreshFallback>(
        *services_.clock, [this] { return savedBackups_.has_value(); },
        [this] {
            savedBackups_ = QList<SavedBackup>();
            emit changed();
        });
    started_ = true;
    refreshUndo();
    if (tv())
        refreshSaved();
    emit changed();
}

void BackupScreenController::dispose()
{
    scope_.dispose();
    undoFallback_.reset();
    savedFallback_.reset();
    fileBytes_.reset();
    previewPassword_.reset();
    importPassword_.clear();
    password_.clear();
    passwordConfirm_.clear();
    preview_.reset();
}

void BackupScreenController::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit changed();
}

const AppLocalizations &BackupScreenController::l10n() const
{
    return texts_ ? texts_->localizations() : appLocalizationsFor(AppLanguage::en);
}

bool BackupScreenController::use24Hour() const { return services_.use24Hour ? services_.use24Hour() : true; }

BackupLabels BackupScreenController::labels() const { return backupLabels(l10n()); }

bool BackupScreenController::canAct() const { return started_ && !exporting_ && !undoing_ && !importPhaseBusy(phase_); }

// Export --------------------------------------------------------------------

QString BackupScreenController::passwordError() const
{
    if (!checkExportPassword(password_, passwordConfirm_).passwordShort)
        return {};
    return backupText(l10n(), BackupText::passwordShort, isolateLtr(u"6"));
}

QString BackupScreenController::confirmError() const
{
    if (!checkExportPassword(password_, passwordConfirm_).passwordsDiffer)
        return {};
    return backupText(l10n(), BackupText::passwordsDiffer);
}

bool BackupScreenController::canExport() const
{
    return canAct() && (!protect_ || checkExportPassword(password_, passwordConfirm_).ready);
}

QString BackupScreenController::exportLabel() const
{
    return backupText(l10n(), services_.formFactor == FormFactor::phone ? BackupText::createAndShare
                                                                        : BackupText::createAndSave);
}

QString BackupScreenController::exportIcon() const
{
    return services_.formFactor == FormFactor::phone ? QStringLiteral("upload") : QStringLiteral("download");
}

BackupNoticeView BackupScreenController::exportNotice() const
{
    const AppLocalizations &t = l10n();
    if (exportError_)
        return backupErrorNotice(t, *exportError_);
    if (exportFailure_) {
        BackupNoticeView n;
        n.shown = true;
        n.tone = QStringLiteral("danger");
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
    n.tone = QStringLiteral("success");
    n.icon = QStringLiteral("check");
    n.title = backupText(t, BackupText::backupReady);
    n.pillText = backupText(t, exportResult_->encrypted ? BackupText::pillProtected : BackupText::pillNotProtected);
    n.pillIcon = exportResult_->encrypted ? QStringLiteral("lock") : QStringLiteral("keyOff");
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

BackupNoticeView BackupScreenController::plainNotice() const
{
    if (protect_)
        return {};
    BackupNoticeView n;
    n.shown = true;
    n.tone = QStringLiteral("danger");
    n.icon = QStringLiteral("keyOff");
    n.title = backupText(l10n(), BackupText::plainTitle);
    n.lines.append(backupText(l10n(), BackupText::plainLine));
    return n;
}

void BackupScreenController::setProtect(bool on)
{
    if (!canAct() || protect_ == on)
        return;
    protect_ = on;
    emit changed();
}

void BackupScreenController::setPassword(const QString &text) { updateField(password_, text); }

void BackupScreenController::setPasswordConfirm(const QString &text) { updateField(passwordConfirm_, text); }

void BackupScreenController::exportNow()
{
    if (tv())
        return; // the television saves with "Save on this device"
    runExport(exportDeliveryFor(services_.formFactor));
}

void BackupScreenController::saveOnDevice()
{
    if (tv())
        runExport(ExportDelivery::device);
}

void BackupScreenController::usePhone()
{
    if (canAct() && services_.push)
        services_.push(kLanExport);
}

void BackupScreenController::usePhoneToImport()
{
    if (canAct() && services_.push)
        services_.push(kLanImport);
}

QCoro::Task<void> BackupScreenController::runExport(ExportDelivery delivery)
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
    const ScreenScope::Token alive = scope_.token();
    const std::optional<QString> password = protect_ ? std::optional<QString>(password_) : std::nullopt;
    auto making = backupExportFlow(services_.service, password);
    const BackupResult<ExportResult> made = co_await making;
    if (!alive.alive())
        co_return;
    if (!made.ok()) {
        exportError_ = made.failure().kind;
        exporting_ = false;
        emit changed();
        co_return;
    }
    const ExportResult result = made.value();
    auto delivering = backupDeliverFlow(services_, result, delivery, backupText(l10n(), BackupText::saveDialogTitle),
                                        backupText(l10n(), BackupText::pageTitle));
    const ExportDelivered delivered = co_await delivering;
    if (!alive.alive())
        co_return;
    exporting_ = false;
    if (delivered.failure) {
        exportFailure_ = delivered.failure;
    } else if (!delivered.cancelled) {
        exportResult_ = result;
        savedPath_ = delivered.path;
        shared_ = delivered.shared;
    }
    emit changed();
    if (delivery == ExportDelivery::device && delivered.path)
        refreshSaved();
}

// Safety copy ---------------------------------------------------------------

QString BackupScreenController::undoSubtitle() const
{
    if (!undoInfo_)
        return {};
    const AppLocalizations &t = l10n();
    return backupText(t, BackupText::undoRowSubtitle, formatBackupDateTime(t, undoInfo_->createdAt, use24Hour()),
                      formatBackupSize(t, undoInfo_->bytes));
}

BackupNoticeView BackupScreenController::undoNotice() const
{
    if (undoError_)
        return backupErrorNotice(l10n(), *undoError_);
    if (undoSummary_)
        return restoreSummaryNotice(l10n(), backupText(l10n(), BackupText::undoneTitle), *undoSummary_);
    return {};
}

QCoro::Task<void> BackupScreenController::refreshUndo()
{
    if (scope_.disposed() || !services_.service)
        co_return;
    const ScreenScope::Token alive = scope_.token();
    undoFallback_->refreshStarted();
    auto asking = backupUndoInfoFlow(services_.service);
    const BackupResult<std::optional<UndoInfo>> info = co_await asking;
    if (!alive.alive())
        co_return;
    undoFallback_->answered();
    undoLoading_ = false;
    undoInfo_ = info.ok() ? info.value() : std::nullopt;
    emit changed();
}

void BackupScreenController::undo() { runUndo(); }

QCoro::Task<void> BackupScreenController::runUndo()
{
    if (!canAct() || !undoInfo_)
        co_return;
    const ScreenScope::Token alive = scope_.token();
    auto asking = backupAskFlow(
        services_.confirm, backupConfirmRequest(l10n(), BackupText::undoConfirmTitle, BackupText::undoConfirmMessage,
                                                BackupText::undoConfirmLabel, BackupText::undoCancelLabel,
                                                QStringLiteral("backup-undo-confirm"), false));
    const bool confirmed = co_await asking;
    if (!alive.alive() || !confirmed)
        co_return;
    auto checking = backupPinFlow(services_.confirmPin);
    const bool pin = co_await checking;
    if (!alive.alive() || !pin || !canAct())
        co_return;
    undoing_ = true;
    undoError_.reset();
    undoSummary_.reset();
    emit changed();
    auto undoing = backupUndoFlow(services_.service);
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
    rebuild();
    refreshUndo();
    // The row that was pressed may be gone: the focus goes to the result.
    services_.afterFrame([this, alive] {
        if (alive.alive())
            emit focusBlockRequested(QStringLiteral("backupUndoResult"));
    });
}

// Restore card --------------------------------------------------------------

QString BackupScreenController::phaseName() const
{
    switch (phase_) {
    case ImportPhase::idle: return QStringLiteral("idle");
    case ImportPhase::reading: return QStringLiteral("reading");
    case ImportPhase::inspecting: return QStringLiteral("inspecting");
    case ImportPhase::needsPassword: return QStringLiteral("needsPassword");
    case ImportPhase::preview: return QStringLiteral("preview");
    case ImportPhase::restoring: return QStringLiteral("restoring");
    case ImportPhase::done: return QStringLiteral("done");
    case ImportPhase::failed: return QStringLiteral("failed");
    }
    return {};
}

QString BackupScreenController::restoreSubtitle() const
{
    return backupText(l10n(), tv() ? BackupText::restoreSubtitleTv : BackupText::restoreSubtitle);
}

bool BackupScreenController::canPick() const
{
    return services_.formFactor == FormFactor::desktop || services_.filePickerCapability;
}

QString BackupScreenController::importBusyText() const
{
    if (phase_ == ImportPhase::reading || phase_ == ImportPhase::inspecting)
        return backupText(l10n(), BackupText::checkingFile);
    if (phase_ == ImportPhase::restoring)
        return backupText(l10n(), BackupText::restoringBusy);
    return {};
}

BackupNoticeView BackupScreenController::passwordNotice() const
{
    if (phase_ != ImportPhase::needsPassword)
        return {};
    BackupNoticeView n;
    n.shown = true;
    n.tone = QStringLiteral("info");
    n.icon = QStringLiteral("lock");
    n.title = backupText(l10n(), BackupText::protectedTitle);
    if (fileName_)
        n.lines.append(isolateLtr(*fileName_));
    n.lines.append(backupText(l10n(), BackupText::enterPasswordLine));
    return n;
}

QString BackupScreenController::importPasswordError() const
{
    return wrongPassword_ ? backupText(l10n(), BackupText::wrongPasswordError) : QString();
}

BackupContentsView BackupScreenController::contents() const
{
    if (!preview_)
        return {};
    return backupContentsView(l10n(), *preview_, fileName_, std::nullopt, use24Hour());
}

QString BackupScreenController::modeHelp() const { return restoreModeHelp(l10n(), mode_); }

QVariantList BackupScreenController::modeOptions() const { return restoreModeOptions(l10n()); }

BackupNoticeView BackupScreenController::importNotice() const
{
    const AppLocalizations &t = l10n();
    if (phase_ == ImportPhase::done && restoreSummary_)
        return restoreSummaryNotice(t, backupText(t, BackupText::restoredTitle), *restoreSummary_);
    if (phase_ != ImportPhase::failed)
        return {};
    BackupNoticeView n;
    n.shown = true;
    n.tone = QStringLiteral("danger");
    n.icon = QStringLiteral("error");
    QString explanation;
    if (readFailure_) {
        // An empty or unreadable file is damaged as far as anyone can tell;
        // nothing says it was moved or deleted.
        n.title = backupText(t, BackupText::unreadableTitle);
        explanation = backupErrorTexts(t, BackupError::invalidContent).explanation;
    } else {
        const BackupErrorTexts texts = backupErrorTexts(t, importError_.value_or(BackupError::storage));
        n.title = texts.title;
        explanation = texts.explanation;
    }
    if (fileName_)
        n.lines.append(isolateLtr(*fileName_));
    n.lines.append(explanation);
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

bool BackupScreenController::showSaved() const
{
    return tv() && (phase_ == ImportPhase::idle || phase_ == ImportPhase::done || phase_ == ImportPhase::failed);
}

QVariantList BackupScreenController::savedRows() const
{
    QVariantList rows;
    if (!savedBackups_)
        return rows;
    const AppLocalizations &t = l10n();
    for (const SavedBackup &b : *savedBackups_) {
        const UtcTime modified = utcFromMicros(b.modified.toMSecsSinceEpoch() * 1000);
        rows.append(QVariant::fromValue(
            BackupSavedRowView{formatBackupDateTime(t, modified, use24Hour()),
                               isolateLtr(b.name) + QStringLiteral(" · ") + formatBackupSize(t, b.size)}));
    }
    return rows;
}

bool BackupScreenController::holdsNothingSecret() const
{
    return !fileBytes_ && !previewPassword_ && importPassword_.isEmpty();
}

QCoro::Task<void> BackupScreenController::refreshSaved()
{
    if (scope_.disposed())
        co_return;
    const ScreenScope::Token alive = scope_.token();
    savedFallback_->refreshStarted();
    auto listing = backupListFlow(services_);
    const QList<SavedBackup> list = co_await listing;
    if (!alive.alive())
        co_return;
    savedFallback_->answered();
    savedBackups_ = list;
    emit changed();
}

void BackupScreenController::rebuild()
{
    emit changed();
    if (phase_ == lastPhase_)
        return;
    lastPhase_ = phase_;
    // A television moves the focus with every phase; elsewhere only the
    // password step takes it, so that the password can be typed at once.
    if (!tv() && phase_ != ImportPhase::needsPassword)
        return;
    const std::optional<ImportFocusBlock> block = importFocusBlockFor(phase_);
    if (!block)
        return;
    const ScreenScope::Token alive = scope_.token();
    const ImportPhase phase = phase_;
    const QString label = importFocusBlockLabel(*block);
    services_.afterFrame([this, alive, phase, label] {
        if (alive.alive() && phase_ == phase)
            emit focusBlockRequested(label);
    });
}

void BackupScreenController::setImportPhase(ImportPhase phase)
{
    phase_ = phase;
    // The busy phases never move the focus.
    if (importPhaseBusy(phase))
        lastPhase_ = phase;
}

void BackupScreenController::resetImport()
{
    fileBytes_.reset();
    fileName_.reset();
    previewPassword_.reset();
    importPassword_.clear();
    wrongPassword_ = false;
    importError_.reset();
    readFailure_ = false;
    preview_.reset();
    restoreSummary_.reset();
    mode_ = RestoreMode::merge;
    includeSettings_ = false;
}

void BackupScreenController::chooseFile()
{
    if (canPick())
        pickFile();
}

QCoro::Task<void> BackupScreenController::pickFile()
{
    if (!canAct())
        co_return;
    setImportPhase(ImportPhase::reading);
    rebuild();
    const ScreenScope::Token alive = scope_.token();
    auto picking = backupPickFlow(services_);
    const std::optional<BackupReadResult> result = co_await picking;
    if (!alive.alive())
        co_return;
    if (!result) {
        setImportPhase(preview_ ? ImportPhase::preview : ImportPhase::idle);
        rebuild();
        co_return;
    }
    handleRead(*result);
}

void BackupScreenController::openSaved(int index)
{
    if (!canAct() || !savedBackups_ || index < 0 || index >= savedBackups_->size())
        return;
    readSaved(savedBackups_->at(index));
}

QCoro::Task<void> BackupScreenController::readSaved(SavedBackup entry)
{
    setImportPhase(ImportPhase::reading);
    rebuild();
    const ScreenScope::Token alive = scope_.token();
    auto reading = backupReadSavedFlow(services_, std::move(entry));
    const BackupReadResult result = co_await reading;
    if (alive.alive())
        handleRead(result);
}

void BackupScreenController::handleRead(const BackupReadResult &result)
{
    resetImport();
    if (!result.name.isEmpty())
        fileName_ = result.name;
    if (result.status == BackupReadStatus::tooLarge) {
        importError_ = BackupError::tooLarge;
        setImportPhase(ImportPhase::failed);
    } else if (result.status == BackupReadStatus::failed || result.bytes.isEmpty()) {
        readFailure_ = true;
        setImportPhase(ImportPhase::failed);
    } else {
        fileBytes_ = result.bytes;
        openHeld(std::nullopt);
        return;
    }
    rebuild();
}

QCoro::Task<void> BackupScreenController::openHeld(std::optional<QString> password)
{
    if (!fileBytes_)
        co_return;
    setImportPhase(ImportPhase::inspecting);
    importError_.reset();
    wrongPassword_ = false;
    rebuild();
    const ScreenScope::Token alive = scope_.token();
    auto opening = backupOpenFlow(services_.service, *fileBytes_, password);
    const BackupResult<RestorePreview> opened = co_await opening;
    if (!alive.alive())
        co_return;
    if (opened.ok()) {
        preview_ = opened.value();
        previewPassword_ = password;
        mode_ = RestoreMode::merge;
        includeSettings_ = false;
        importPassword_.clear();
        setImportPhase(ImportPhase::preview);
    } else if (opened.failure().kind == BackupError::needsPassword) {
        setImportPhase(ImportPhase::needsPassword);
    } else if (opened.failure().kind == BackupError::wrongPasswordOrDamaged && password) {
        wrongPassword_ = true;
        setImportPhase(ImportPhase::needsPassword);
    } else {
        preview_.reset();
        importError_ = opened.failure().kind;
        setImportPhase(ImportPhase::failed);
    }
    rebuild();
}

void BackupScreenController::setImportPassword(const QString &text) { updateField(importPassword_, text); }

void BackupScreenController::openWithPassword()
{
    if (phase_ != ImportPhase::needsPassword || !canAct() || importPassword_.isEmpty())
        return;
    openHeld(importPassword_);
}

void BackupScreenController::cancelImport()
{
    if (!canAct() || (phase_ != ImportPhase::needsPassword && phase_ != ImportPhase::preview))
        return;
    resetImport();
    setImportPhase(ImportPhase::idle);
    rebuild();
}

void BackupScreenController::setModeIndex(int index)
{
    if (phase_ != ImportPhase::preview)
        return;
    const RestoreMode mode = index == 1 ? RestoreMode::replace : RestoreMode::merge;
    if (mode_ == mode)
        return;
    mode_ = mode;
    emit changed();
}

void BackupScreenController::setIncludeSettings(bool on)
{
    if (phase_ != ImportPhase::preview || includeSettings_ == on)
        return;
    includeSettings_ = on;
    emit changed();
}

void BackupScreenController::restoreNow() { runRestore(); }

QCoro::Task<void> BackupScreenController::runRestore()
{
    if (!preview_ || !canAct() || phase_ != ImportPhase::preview)
        co_return;
    const ScreenScope::Token alive = scope_.token();
    if (mode_ == RestoreMode::replace) {
        auto asking =
            backupAskFlow(services_.confirm,
                          backupConfirmRequest(l10n(), BackupText::replaceConfirmTitle,
                                               BackupText::replaceConfirmMessage, BackupText::replace,
                                               BackupText::cancel, QStringLiteral("backup-replace-confirm"), true));
        const bool confirmed = co_await asking;
        if (!alive.alive() || !confirmed)
            co_return;
    }
    auto checking = backupPinFlow(services_.confirmPin);
    const bool pin = co_await checking;
    if (!alive.alive() || !pin || !preview_ || !canAct())
        co_return;
    setImportPhase(ImportPhase::restoring);
    importError_.reset();
    rebuild();
    const bool withSettings = includeSettings_ && preview_->hasSettings;
    auto restoring = backupRestoreFlow(services_.service, *preview_, mode_, withSettings);
    const BackupResult<RestoreSummary> restored = co_await restoring;
    if (!alive.alive())
        co_return;
    if (restored.ok()) {
        resetImport();
        restoreSummary_ = restored.value();
        setImportPhase(ImportPhase::done);
        rebuild();
        refreshUndo();
        co_return;
    }
    importError_ = restored.failure().kind;
    setImportPhase(ImportPhase::failed);
    rebuild();
}

BackupScreenController::FailureAction BackupScreenController::failureAction() const
{
    if (importError_ == BackupError::previewExpired && fileBytes_)
        return FailureAction::checkAgain;
    const bool retryable = importError_ == BackupError::pinRequired || importError_ == BackupError::busy ||
                           importError_ == BackupError::storage;
    return preview_ && retryable ? FailureAction::tryAgain : FailureAction::chooseAnother;
}

void BackupScreenController::noticeAction()
{
    if (phase_ != ImportPhase::failed || !canAct())
        return;
    switch (failureAction()) {
    case FailureAction::checkAgain: openHeld(previewPassword_); return;
    case FailureAction::tryAgain:
        importError_.reset();
        setImportPhase(ImportPhase::preview);
        rebuild();
        return;
    case FailureAction::chooseAnother: break;
    }
    resetImport();
    setImportPhase(ImportPhase::idle);
    rebuild();
    if (canPick())
        pickFile();
}

} // namespace torvel
