/*
 * Builds the backup screen's controller and runs its jobs: making and delivering a backup, opening
 * and restoring one, undoing the last restore and listing saved files. start() gathers the
 * services and begin() puts them to use in four parts, which share the page's canAct() so that one
 * job holds the screen at a time. A job sets its busy flag or phase, awaits a free flow and checks
 * a scope token before it touches members again. The parts meet through the page: a finished
 * restore refreshes the safety copy, and an export to the device refreshes the saved list.
 */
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

// Picks a backup through the open dialog and answers with its address and display name; the
// content is not read here.
class DialogBackupPicker final : public BackupFilePicker {
public:
    explicit DialogBackupPicker(std::shared_ptr<std::function<std::optional<QString>()>> documentsFolder)
        : documentsFolder_(std::move(documentsFolder))
    {}
    QCoro::Task<std::optional<PickedBackupFile>> pickFile() override
    {
        // Without a folder function the dialog gets no folder property at all, the same as when no
        // folder is found.
        const std::optional<QString> folder =
            documentsFolder_ ? backupDialogFolder(*documentsFolder_) : std::optional<QString>();
        auto asking = askBackupFileDialog(QStringLiteral("BackupOpenDialog.qml"), backupDialogFolderProperty(folder));
        const QUrl url = co_await asking;
        if (url.isEmpty())
            co_return std::nullopt;
        PickedBackupFile picked;
        picked.location = url;
        // A local address goes through its file path, so the name follows the platform's path
        // rules; another kind of address gives its last path segment.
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
        // The dialog reports a closed window as an empty address. It becomes no value here, so
        // callers need not know that convention.
        if (url.isEmpty())
            co_return std::nullopt;
        co_return url;
    }
};

// The flows: each takes what it needs, never the controller, and answers.
QCoro::Task<BackupResult<std::optional<UndoInfo>>> backupUndoInfoFlow(std::shared_ptr<BackupService> service)
{
    // The service is held by value in the coroutine's frame, so it stays alive until the answer
    // comes, even if the page is closed meanwhile.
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
    // The try covers both the call and the wait, since either may raise. Callers see no exception,
    // just a missing folder, which each of them turns into its own failure or an empty list.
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
    // Set when the delivery failed. A closed save dialog is not a failure: it leaves this empty
    // and sets cancelled.
    std::optional<ExportFailure> failure;
    // Set for a saved file where its path is known; sharing leaves it empty and sets shared
    // instead.
    std::optional<QString> path;
    bool shared = false;
    bool cancelled = false;
};

// Hands the finished bytes to one of three ways out and maps each outcome to an ExportDelivered.
// The texts come in ready-made, so the flow needs nothing from the page while it waits.
QCoro::Task<ExportDelivered> backupDeliverFlow(BackupScreenServices services, ExportResult result,
                                               ExportDelivery delivery, QString title, QString subject)
{
    // Used when no way out could be tried at all: share for sharing, save for both the dialog and
    // the device.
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
        // The user changed their mind: neither a failure nor a path is reported, so the export
        // card ends up without a notice.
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
    // Reached only with a value outside the enumerators, as each case above returns.
    co_return ExportDelivered{failureKind, std::nullopt, false, false};
}

// No value means the picker was closed without a choice; a result with the status failed means
// that something went wrong. pickFile() goes back to where it was on the first and shows a failure
// on the second.
QCoro::Task<std::optional<BackupReadResult>> backupPickFlow(BackupScreenServices services)
{
    auto finding = backupFolderFlow(services);
    const std::optional<SavedBackupsFolder> folder = co_await finding;
    // The name is empty because no file was chosen yet, and handleRead() then leaves the file's
    // name out of the notice.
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
    // The entry's name goes into the failed result, so the notice can say which backup could not
    // be read.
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
    // A missing folder gives an empty list: the screen then shows no backups and no error.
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
    request.look.danger = danger;
    request.look.key = key;
    request.look.confirmKey = key + QStringLiteral("-yes");
    request.look.cancelKey = key + QStringLiteral("-no");
    return request;
}

// Asks the question and answers whether the user agreed. With no way to ask, the answer is no, so
// an action that needs consent does not run without it.
QCoro::Task<bool> backupAskFlow(std::function<QCoro::Task<bool>(DialogRequest)> confirm, DialogRequest request)
{
    if (!confirm)
        co_return false;
    auto asking = confirm(std::move(request));
    const bool yes = co_await asking;
    co_return yes;
}

// Unlike the confirmation, a missing PIN check answers yes: where no check is provided, there is
// nothing to hold the action back.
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
    // The router is held only weakly until here. From now on the local pointer keeps it alive
    // until the push has finished.
    auto r = router.lock();
    if (!r)
        co_return;
    auto pushing = r->push(location);
    co_await pushing;
}

// Sets `field` to `value`: whether it changed.
template <typename T>
bool assignChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

const QString kLanExport = QStringLiteral("/backup/lan");
const QString kLanImport = QStringLiteral("/backup/lan?direction=import");

} // namespace

const Provider<BackupFilePicker> &backupFilePickerProvider()
{
    static const Provider<BackupFilePicker> p("backupFilePicker", [](ProviderRef &ref) {
        // The picker keeps the provider's function, not a folder, and hands it on at each pick
        // instead of fixing the folder when it is built.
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

// Creates the four parts with references to the page and its scope. They are QObject children of
// the page, which deletes them. No services are set yet, so begun_ has to keep canAct() false
// until begin() has run.
BackupScreenController::BackupScreenController(QObject *parent)
    : ScreenPage(parent), export_(new BackupExportPart(*this, scope())),
      restore_(new BackupRestorePart(*this, scope())), saved_(new BackupSavedPart(*this, scope())),
      safety_(new BackupSafetyPart(*this, scope()))
{}

// Takes ready services instead of reading them from a container, and begins at once.
BackupScreenController::BackupScreenController(BackupScreenServices services, QObject *parent)
    : BackupScreenController(parent)
{
    begin(std::move(services));
}

// dispose() runs here, while the parts still exist; as QObject children they are deleted later, in
// the base destructor.
BackupScreenController::~BackupScreenController() { dispose(); }

// Reads each service from the container and wraps those that need a call in small functions, then
// passes the whole set to begin(). The flows copy this set, so its functions may be called after
// the page is gone and should hold what they use.
void BackupScreenController::start()
{
    ProviderContainer *c = container();
    BackupScreenServices s;
    s.service = c->read(backupServiceProvider());
    const auto support = c->read(applicationSupportDirectoryProvider());
    // The function is captured through its shared pointer, so a copy of the services keeps it
    // alive by itself.
    s.supportFolder = [support] { return (*support)(); };
    s.files.picker = c->read(backupFilePickerProvider());
    s.files.saveDialog = c->read(backupSaveDialogProvider());
    s.files.documentsFolder = *c->read(backupDocumentsFolderProvider());
    const std::shared_ptr<ParentalController> parental = c->read(parentalControllerProvider());
    s.confirmPin = [parental](PinPurpose purpose) { return parental->confirmPinIfActive(purpose); };
    // The container is captured as a plain pointer and has to outlive the copies of this function.
    s.confirm = [c](DialogRequest request) { return showConfirmDialog(*c, std::move(request)); };
    // A weak pointer, so that neither the page nor a running flow keeps the router alive.
    std::weak_ptr<AppRouter> router = c->read(appRouterProvider());
    s.push = [router](QString location) { pushBackupRoute(router, std::move(location)); };
    s.clock = c->read(backupScreenClockProvider());
    // The form factor and the picker's capability are copied as values: a later change in the
    // container does not reach a page that has begun.
    s.formFactor = *c->read(formFactorProvider());
    s.filePickerCapability = *c->read(filePickerAvailableProvider());
    // Backup times follow the platform's clock, not the program's setting.
    s.use24Hour = [] { return platformUses24HourClock(); };
    s.afterFrame = [this](std::function<void()> callback) {
        // The queued connection lets the callback run from the event loop, not inside the frame's
        // own signal.
        afterOwnerFrame(this, std::move(callback), Qt::QueuedConnection);
    };
    begin(std::move(s));
}

// Stores the services, fills the gaps and starts the lists. The order matters: a list part
// dereferences the clock in its own begin(), and the focus moves call afterFrame without checking
// it, so both need a value before the parts start.
void BackupScreenController::begin(BackupScreenServices services)
{
    services_ = std::move(services);
    if (!services_.clock)
        services_.clock = systemTimerClock();
    if (!services_.afterFrame)
        services_.afterFrame = [this](std::function<void()> callback) {
            // A zero delay runs the callback from the event loop, after the current handler has
            // returned and its signals have been handled.
            scope().singleShot(std::chrono::milliseconds(0), std::move(callback));
        };
    begun_ = true;
    safety_->begin();
    // Only a television starts the saved list. Elsewhere that part has no fallback object, and its
    // refresh() returns without reading.
    if (tv())
        saved_->begin();
    // Labels, icons and canExport depend on the form factor and on begun_, so whatever was read
    // before the services came must be read again.
    emit stateChanged();
    emit export_->changed();
    emit restore_->changed();
}

// Drops what the parts hold when the page closes, among it the typed passwords and the bytes of
// the opened file. A flow that is still waiting finds its token dead and writes nothing back.
void BackupScreenController::disposing()
{
    safety_->forget();
    saved_->forget();
    restore_->forget();
    export_->forget();
}

// Without a function for the platform's clock, times are shown in the 24-hour form.
bool BackupScreenController::use24Hour() const { return services_.use24Hour ? services_.use24Hour() : true; }

BackupLabels BackupScreenController::labels() const { return backupLabels(l10n()); }

// The common gate of the actions: closed before begin(), during an export or undo, and in the busy
// import phases. A preview or the password step leaves it open, so an export can start while a
// file waits to be restored. Each action has to set its flag or phase before its first wait, or a
// second press would pass here too.
bool BackupScreenController::canAct() const
{
    return begun_ && !export_->exporting() && !safety_->undoing() && !importPhaseBusy(restore_->importPhase());
}

// The list gives way while a file is read, asks for its password, is previewed or is restored, and
// comes back once that import has ended, well or badly.
bool BackupScreenController::showSaved() const
{
    const ImportPhase phase = restore_->importPhase();
    return tv() && (phase == ImportPhase::idle || phase == ImportPhase::done || phase == ImportPhase::failed);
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

// Export --------------------------------------------------------------------

BackupExportPart::BackupExportPart(BackupScreenController &page, ScreenScope &scope)
    : QObject(&page), page_(page), scope_(scope)
{
    connect(&page, &ScreenPage::textsChanged, this, &BackupExportPart::changed);
    // canExport follows the page's canAct.
    connect(&page, &BackupScreenController::stateChanged, this, &BackupExportPart::changed);
}

// Emits nothing, as it runs while the page is closing.
void BackupExportPart::forget()
{
    password_.clear();
    passwordConfirm_.clear();
}

QString BackupExportPart::passwordError() const
{
    if (!checkExportPassword(password_, passwordConfirm_).passwordShort)
        return {};
    // The 6 is written out as text and has to be kept equal to kExportPasswordMinimum, or the
    // message names another limit than the check uses.
    return backupText(page_.l10n(), BackupText::passwordShort, isolateLtr(u"6"));
}

QString BackupExportPart::confirmError() const
{
    if (!checkExportPassword(password_, passwordConfirm_).passwordsDiffer)
        return {};
    return backupText(page_.l10n(), BackupText::passwordsDiffer);
}

// Without protection the password fields play no part, whatever they hold. With it, "abcde" typed
// twice has 5 code points and keeps the button off, while "abcdef" typed twice is ready.
bool BackupExportPart::canExport() const
{
    return page_.canAct() && (!protect_ || checkExportPassword(password_, passwordConfirm_).ready);
}

QString BackupExportPart::exportLabel() const
{
    return backupText(page_.l10n(), page_.services().formFactor == FormFactor::phone ? BackupText::createAndShare
                                                                                     : BackupText::createAndSave);
}

QString BackupExportPart::exportIcon() const
{
    return page_.services().formFactor == FormFactor::phone ? QStringLiteral("upload") : QStringLiteral("download");
}

// Shows the outcome of the last export: an error of the service, a failed delivery or the finished
// backup. runExport() clears all three at its start and sets at most one, so an old outcome does
// not mix with a new one.
BackupNoticeView BackupExportPart::exportNotice() const
{
    const AppLocalizations &t = page_.l10n();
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
    // The pill tells from the result itself whether the file is encrypted, not from protect_,
    // which may have been switched since the export.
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

// Warns for as long as protection is off, before an export as well as after it.
BackupNoticeView BackupExportPart::plainNotice() const
{
    if (protect_)
        return {};
    BackupNoticeView n;
    n.shown = true;
    n.danger = true;
    n.icon = QStringLiteral("keyOff");
    n.title = backupText(page_.l10n(), BackupText::plainTitle);
    n.lines.append(backupText(page_.l10n(), BackupText::plainLine));
    return n;
}

// Refused while a job runs. The passwords stay in their fields, so switching protection off and on
// again does not lose them.
void BackupExportPart::setProtect(bool on)
{
    if (!page_.canAct() || protect_ == on)
        return;
    protect_ = on;
    emit changed();
}

// Typing is accepted during an export too, because runExport() works with its own copy of the
// password.
void BackupExportPart::setPassword(const QString &text)
{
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
    if (page_.tv())
        return; // the television saves with "Save on this device"
    runExport(exportDeliveryFor(page_.services().formFactor));
}

void BackupExportPart::saveOnDevice()
{
    if (page_.tv())
        runExport(ExportDelivery::device);
}

// Makes the backup, then delivers it. exporting_ stays set across both waits, so canAct() remains
// false until the file has arrived somewhere or the attempt has ended.
QCoro::Task<void> BackupExportPart::runExport(ExportDelivery delivery)
{
    // Checked here as well as in the button's state, since the call can come while the page is
    // busy or the passwords are not ready.
    if (!canExport())
        co_return;
    exporting_ = true;
    exportError_.reset();
    exportFailure_.reset();
    exportResult_.reset();
    savedPath_.reset();
    shared_ = false;
    emit changed();
    page_.actionsChanged();
    const ScreenScope::Token alive = scope_.token();
    // Copied before the first wait: later typing changes neither the password in use nor whether
    // there is one.
    const std::optional<QString> password = protect_ ? std::optional<QString>(password_) : std::nullopt;
    auto making = backupExportFlow(page_.services().service, password);
    const BackupResult<ExportResult> made = co_await making;
    // After a wait the page may be closed and this object deleted; the token is a local copy, so
    // it can be asked before any member is touched.
    if (!alive.alive())
        co_return;
    if (!made.ok()) {
        exportError_ = made.failure().kind;
        // Cleared before the signals, because their receivers read canAct() again at once.
        exporting_ = false;
        emit changed();
        page_.actionsChanged();
        co_return;
    }
    const ExportResult result = made.value();
    auto delivering =
        backupDeliverFlow(page_.services(), result, delivery, backupText(page_.l10n(), BackupText::saveDialogTitle),
                          backupText(page_.l10n(), BackupText::pageTitle));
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
    page_.actionsChanged();
    // Only a save on the device adds to the television's list, and only a known path shows that
    // the file is there.
    if (delivery == ExportDelivery::device && delivered.path)
        page_.savedPart()->refresh();
}

// Lists of the service ------------------------------------------------------

BackupListPart::BackupListPart(BackupScreenController &page, ScreenScope &scope)
    : QObject(&page), page_(page), scope_(scope)
{
    connect(&page, &ScreenPage::textsChanged, this, &BackupListPart::changed);
}

// Creates the fallback first, because refresh() does nothing without it. The fallback gets one
// function to ask whether something is shown and one to show the empty state.
void BackupListPart::begin()
{
    fallback_ = std::make_unique<ListRefreshFallback>(
        *page_.services().clock, [this] { return shown(); },
        [this] {
            showEmpty();
            emit changed();
        });
    refresh();
}

// Reads anew and stores the answer in two steps. read() answers with a function instead of writing
// to members, and this method calls it only after the token has shown that the part still exists.
// A new list part has to keep to this: no member may be written in read() after its wait.
QCoro::Task<void> BackupListPart::refresh()
{
    if (scope_.disposed() || !canRead() || !fallback_)
        co_return;
    const ScreenScope::Token alive = scope_.token();
    fallback_->refreshStarted();
    auto reading = read();
    const std::function<void()> keep = co_await reading;
    if (!alive.alive())
        co_return;
    // The fallback is told of the answer before the answer is stored and announced.
    fallback_->answered();
    keep();
    emit changed();
}

// Safety copy ---------------------------------------------------------------

bool BackupSafetyPart::canRead() const { return page_.services().service != nullptr; }

// The answer is captured by value, so it outlives the coroutine that fetched it. An error is
// treated as no safety copy, and the undo row is then not offered.
QCoro::Task<std::function<void()>> BackupSafetyPart::read()
{
    auto asking = backupUndoInfoFlow(page_.services().service);
    const BackupResult<std::optional<UndoInfo>> info = co_await asking;
    co_return [this, info] {
        undoLoading_ = false;
        undoInfo_ = info.ok() ? info.value() : std::nullopt;
    };
}

// Ends the loading state as well, so the screen stops waiting even though no answer was stored.
void BackupSafetyPart::showEmpty()
{
    undoLoading_ = false;
    undoInfo_.reset();
}

QString BackupSafetyPart::undoSubtitle() const
{
    if (!undoInfo_)
        return {};
    const AppLocalizations &t = page_.l10n();
    return backupText(t, BackupText::undoRowSubtitle, formatBackupDateTime(t, undoInfo_->createdAt, page_.use24Hour()),
                      formatBackupSize(t, undoInfo_->bytes));
}

// runUndo() clears both fields before it starts and sets at most one, so the order of the checks
// hides nothing.
BackupNoticeView BackupSafetyPart::undoNotice() const
{
    const AppLocalizations &t = page_.l10n();
    if (undoError_)
        return backupErrorNotice(t, *undoError_);
    if (undoSummary_)
        return restoreSummaryNotice(t, backupText(t, BackupText::undoneTitle), *undoSummary_);
    return {};
}

void BackupSafetyPart::undo() { runUndo(); }

// Asks for the confirmation, then the PIN, then undoes. undoing_ is set only after both answers,
// so refusing either one leaves the state untouched and there is nothing to roll back.
QCoro::Task<void> BackupSafetyPart::runUndo()
{
    if (!page_.canAct() || !undoInfo_)
        co_return;
    const ScreenScope::Token alive = scope_.token();
    auto asking =
        backupAskFlow(page_.services().confirm,
                      backupConfirmRequest(page_.l10n(), BackupText::undoConfirmTitle, BackupText::undoConfirmMessage,
                                           BackupText::undoConfirmLabel, BackupText::undoCancelLabel,
                                           QStringLiteral("backup-undo-confirm"), false));
    const bool confirmed = co_await asking;
    if (!alive.alive() || !confirmed)
        co_return;
    auto checking = backupPinFlow(page_.services().confirmPin);
    const bool pin = co_await checking;
    // The page is not marked busy while the questions are open, so another job may have started in
    // the meantime; canAct() is asked again to keep the two apart.
    if (!alive.alive() || !pin || !page_.canAct())
        co_return;
    undoing_ = true;
    undoError_.reset();
    undoSummary_.reset();
    emit changed();
    page_.actionsChanged();
    auto undoing = backupUndoFlow(page_.services().service);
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
    // In both cases the copy can no longer be used, so the summary on the restore card must stop
    // offering it. After another error the offer stays, and the undo can be tried again.
    if (undone.ok() || undone.failure().kind == BackupError::noSnapshot)
        page_.restorePart()->undoSpent();
    emit changed();
    page_.actionsChanged();
    // Asks the service what can be undone now instead of assuming it from the outcome.
    refresh();
    // The row that was pressed may be gone: the focus goes to the result.
    BackupScreenController *page = &page_;
    page_.services().afterFrame([page, alive] {
        // The page is a plain pointer here, and the token has to be checked before it is used.
        if (alive.alive())
            emit page->focusBlockRequested(QStringLiteral("backupUndoResult"));
    });
}

// Restore card --------------------------------------------------------------

BackupRestorePart::BackupRestorePart(BackupScreenController &page, ScreenScope &scope)
    : QObject(&page), page_(page), scope_(scope)
{
    connect(&page, &ScreenPage::textsChanged, this, [this] {
        emit changed();
        emit choiceChanged();
    });
}

// Lets go of the file's bytes, the passwords and the preview without a signal or a change of
// phase; resetImport() is the one to use while the page stays open.
void BackupRestorePart::forget()
{
    fileBytes_.reset();
    previewPassword_.reset();
    importPassword_.clear();
    preview_.reset();
}

QString BackupRestorePart::restoreSubtitle() const
{
    return backupText(page_.l10n(), page_.tv() ? BackupText::restoreSubtitleTv : BackupText::restoreSubtitle);
}

// A desktop can always pick a file; other devices only where the platform reported a picker.
bool BackupRestorePart::canPick() const
{
    return page_.services().formFactor == FormFactor::desktop || page_.services().filePickerCapability;
}

QString BackupRestorePart::importBusyText() const
{
    if (phase_ == ImportPhase::reading || phase_ == ImportPhase::inspecting)
        return backupText(page_.l10n(), BackupText::checkingFile);
    if (phase_ == ImportPhase::restoring)
        return backupText(page_.l10n(), BackupText::restoringBusy);
    return {};
}

BackupNoticeView BackupRestorePart::passwordNotice() const
{
    if (phase_ != ImportPhase::needsPassword)
        return {};
    BackupNoticeView n;
    n.shown = true;
    n.icon = QStringLiteral("lock");
    n.title = backupText(page_.l10n(), BackupText::protectedTitle);
    if (fileName_)
        n.lines.append(isolateLtr(*fileName_));
    n.lines.append(backupText(page_.l10n(), BackupText::enterPasswordLine));
    return n;
}

QString BackupRestorePart::importPasswordError() const
{
    return wrongPassword_ ? backupText(page_.l10n(), BackupText::wrongPasswordError) : QString();
}

// Follows preview_, not the phase: after a failed restore the contents are still there for another
// try.
BackupContentsView BackupRestorePart::contents() const
{
    if (!preview_)
        return {};
    return backupContentsView(page_.l10n(), *preview_, fileName_, std::nullopt, page_.use24Hour());
}

QString BackupRestorePart::modeHelp() const { return restoreModeHelp(page_.l10n(), mode_); }

QVariantList BackupRestorePart::modeOptions() const { return restoreModeOptions(page_.l10n()); }

BackupNoticeView BackupRestorePart::importNotice() const
{
    const AppLocalizations &t = page_.l10n();
    if (phase_ == ImportPhase::done && restoreSummary_)
        return restoreSummaryNotice(t, backupText(t, BackupText::restoredTitle), *restoreSummary_);
    if (phase_ != ImportPhase::failed)
        return {};
    BackupNoticeView n;
    n.shown = true;
    n.danger = true;
    n.icon = QStringLiteral("error");
    QString explanation;
    if (readFailure_) {
        // A file that is gone was moved or deleted; an empty or unreadable
        // one is damaged as far as anyone can tell.
        n.title = backupText(t, BackupText::unreadableTitle);
        explanation = fileGone_ ? backupText(t, BackupText::unreadableGoneLine)
                                : backupErrorTexts(t, BackupError::invalidContent).explanation;
    } else {
        // Falls back to the storage error when no kind was recorded, so a failed import does not
        // show an empty notice.
        const BackupErrorTexts texts = backupErrorTexts(t, importError_.value_or(BackupError::storage));
        n.title = texts.title;
        explanation = texts.explanation;
    }
    if (fileName_)
        n.lines.append(isolateLtr(*fileName_));
    n.lines.append(explanation);
    // Asks the same failureAction() that noticeAction() acts on, so the button's label and its
    // effect cannot drift apart.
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

// The typed password counts as well as the one that opened the file. The preview is not looked at.
bool BackupRestorePart::holdsNothingSecret() const
{
    return !fileBytes_ && !previewPassword_ && importPassword_.isEmpty();
}

// Announces the whole restore card and, if the phase is new, requests the focus move that belongs
// to it. Calls within one phase return early, so an update does not pull the focus away from where
// the user has moved it.
void BackupRestorePart::rebuild()
{
    emit changed();
    emit passwordChanged();
    emit choiceChanged();
    page_.actionsChanged();
    if (phase_ == lastPhase_)
        return;
    lastPhase_ = phase_;
    // The keys (always on a television) move the focus with every phase;
    // a pointer only to the password step, so that the password can be
    // typed at once.
    if (!page_.tv() && !page_.focusFollowsKeys() && phase_ != ImportPhase::needsPassword)
        return;
    const std::optional<ImportFocusBlock> block = importFocusBlockFor(phase_);
    if (!block)
        return;
    // The move waits for the next frame, when the controls of the new phase can be on screen. The
    // phase is remembered and compared then, so that a step already passed does not take the
    // focus.
    const ScreenScope::Token alive = scope_.token();
    const ImportPhase phase = phase_;
    const QString label = importFocusBlockLabel(*block);
    page_.services().afterFrame([this, alive, phase, label] {
        if (alive.alive() && phase_ == phase)
            emit page_.focusBlockRequested(label);
    });
}

// Changes the phase without any signal, so the caller has to follow with rebuild(). Recording a
// busy phase at once makes a return to the same step count as new: from needsPassword through
// inspecting and back after a wrong password, lastPhase_ is inspecting, and the focus goes to the
// password step again.
void BackupRestorePart::setImportPhase(ImportPhase phase)
{
    phase_ = phase;
    // The busy phases never move the focus.
    if (importPhaseBusy(phase))
        lastPhase_ = phase;
}

// Forgets the file, its passwords, the outcome and the choices, going back to merging without
// settings. The phase is left alone: the caller sets the next one and then calls rebuild().
void BackupRestorePart::resetImport()
{
    fileBytes_.reset();
    fileName_.reset();
    previewPassword_.reset();
    importPassword_.clear();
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

// Shows the reading phase while the picker is open, which also blocks the other actions. The
// earlier import is not reset yet, because the user may close the picker without choosing.
QCoro::Task<void> BackupRestorePart::pickFile()
{
    if (!page_.canAct())
        co_return;
    setImportPhase(ImportPhase::reading);
    rebuild();
    const ScreenScope::Token alive = scope_.token();
    auto picking = backupPickFlow(page_.services());
    const std::optional<BackupReadResult> result = co_await picking;
    if (!alive.alive())
        co_return;
    if (!result) {
        // Nothing was chosen: an earlier preview is still held and comes back, otherwise the card
        // returns to its idle state.
        setImportPhase(preview_ ? ImportPhase::preview : ImportPhase::idle);
        rebuild();
        co_return;
    }
    handleRead(*result);
}

// Does not ask canAct() itself; openSaved() does so before it calls. The phase is set before the
// first wait, so a second press finds the page busy.
QCoro::Task<void> BackupRestorePart::readSaved(SavedBackup entry)
{
    setImportPhase(ImportPhase::reading);
    rebuild();
    const ScreenScope::Token alive = scope_.token();
    auto reading = backupReadSavedFlow(page_.services(), std::move(entry));
    const BackupReadResult result = co_await reading;
    if (alive.alive())
        handleRead(result);
}

// Takes over a read file. It clears the earlier import first, so no password, choice or error of
// the last file carries over to this one.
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
        fileBytes_ = result.bytes;
        // openHeld() sets the next phase and rebuilds by itself, hence the return before the
        // rebuild below.
        openHeld(std::nullopt);
        return;
    }
    rebuild();
}

// Opens the held bytes, first without a password and, if the service asks for one, again with what
// the user typed. The outcome decides the phase: preview, the password step or failed.
QCoro::Task<void> BackupRestorePart::openHeld(std::optional<QString> password)
{
    if (!fileBytes_)
        co_return;
    setImportPhase(ImportPhase::inspecting);
    importError_.reset();
    wrongPassword_ = false;
    rebuild();
    const ScreenScope::Token alive = scope_.token();
    // The bytes are passed as a copy and fileBytes_ stays set, so that the next attempt needs no
    // new reading of the file.
    auto opening = backupOpenFlow(page_.services().service, *fileBytes_, password);
    const BackupResult<RestorePreview> opened = co_await opening;
    if (!alive.alive())
        co_return;
    if (opened.ok()) {
        preview_ = opened.value();
        // Kept so that an expired preview can be opened again without asking for the password; the
        // typed text is no longer needed and is cleared below.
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
        // An older preview must not survive a failed opening, or failureAction() could offer to
        // restore it again.
        preview_.reset();
        importError_ = opened.failure().kind;
        setImportPhase(ImportPhase::failed);
    }
    rebuild();
}

void BackupRestorePart::setImportPassword(const QString &text)
{
    if (assignChanged(importPassword_, text))
        emit passwordChanged();
}

void BackupRestorePart::openWithPassword()
{
    if (phase_ != ImportPhase::needsPassword || !page_.canAct() || importPassword_.isEmpty())
        return;
    // The text is copied into the call, so openHeld() can clear importPassword_ while it still
    // uses the password.
    openHeld(importPassword_);
}

void BackupRestorePart::cancelImport()
{
    // Only the two steps that wait for the user can be cancelled; a read or restore under way
    // cannot.
    if (!page_.canAct() || (phase_ != ImportPhase::needsPassword && phase_ != ImportPhase::preview))
        return;
    resetImport();
    setImportPhase(ImportPhase::idle);
    rebuild();
}

void BackupRestorePart::setModeIndex(int index)
{
    if (phase_ != ImportPhase::preview)
        return;
    // Position 1 means replace; any other value, a negative one included, falls back to merge, the
    // mode that needs no extra confirmation.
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

void BackupRestorePart::restoreNow() { runRestore(); }

// Restores the previewed file. Replacing asks for a confirmation first, merging does not, and the
// PIN check follows in both cases. The phase stays at preview until all questions are answered, so
// a refusal leaves the card as it was.
QCoro::Task<void> BackupRestorePart::runRestore()
{
    if (!preview_ || !page_.canAct() || phase_ != ImportPhase::preview)
        co_return;
    const ScreenScope::Token alive = scope_.token();
    if (mode_ == RestoreMode::replace) {
        auto asking =
            backupAskFlow(page_.services().confirm,
                          backupConfirmRequest(page_.l10n(), BackupText::replaceConfirmTitle,
                                               BackupText::replaceConfirmMessage, BackupText::replace,
                                               BackupText::cancel, QStringLiteral("backup-replace-confirm"), true));
        const bool confirmed = co_await asking;
        if (!alive.alive() || !confirmed)
            co_return;
    }
    auto checking = backupPinFlow(page_.services().confirmPin);
    const bool pin = co_await checking;
    // The preview can be cancelled while a question is open, so it is checked again before it is
    // dereferenced below.
    if (!alive.alive() || !pin || !preview_ || !page_.canAct())
        co_return;
    setImportPhase(ImportPhase::restoring);
    importError_.reset();
    rebuild();
    // The choice counts only if the file holds settings: with includeSettings_ on and hasSettings
    // false, the service is asked to restore without them.
    const bool withSettings = includeSettings_ && preview_->hasSettings;
    auto restoring = backupRestoreFlow(page_.services().service, *preview_, mode_, withSettings);
    const BackupResult<RestoreSummary> restored = co_await restoring;
    if (!alive.alive())
        co_return;
    if (restored.ok()) {
        // The reset has to come before the summary is stored, because it clears restoreSummary_
        // too. It also lets go of the bytes and passwords, which a finished restore no longer
        // needs.
        resetImport();
        restoreSummary_ = restored.value();
        setImportPhase(ImportPhase::done);
        rebuild();
        // The restore may have left a new safety copy, so the undo row is read again.
        page_.safetyPart()->refresh();
        co_return;
    }
    // The preview and the bytes are kept on failure; failureAction() needs them to offer another
    // try.
    importError_ = restored.failure().kind;
    setImportPhase(ImportPhase::failed);
    rebuild();
}

// Takes the snapshot's id out of the shown summary, which keeps its other content. Without a
// summary or an id there is nothing to withdraw and no signal is sent.
void BackupRestorePart::undoSpent()
{
    if (!restoreSummary_ || !restoreSummary_->snapshotId)
        return;
    restoreSummary_->snapshotId.reset();
    emit changed();
}

// Chooses what the failed notice offers. A busy service during a restore leaves preview_ set and
// gives tryAgain; the same error while opening a file has cleared the preview and gives
// chooseAnother. After a read failure importError_ is empty, matches none of the kinds and ends in
// chooseAnother too.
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
    if (phase_ != ImportPhase::failed || !page_.canAct())
        return;
    switch (failureAction()) {
    // Opens the held bytes again with the password that worked before, which gives a fresh
    // preview.
    case FailureAction::checkAgain: openHeld(previewPassword_); return;
    case FailureAction::tryAgain:
        importError_.reset();
        // Goes back to the preview instead of restoring at once, so the confirmation and the PIN
        // are asked again.
        setImportPhase(ImportPhase::preview);
        rebuild();
        return;
    case FailureAction::chooseAnother: break;
    }
    resetImport();
    setImportPhase(ImportPhase::idle);
    rebuild();
    // Where no picker is available the card just stays idle.
    if (canPick())
        pickFile();
}

// Saved backups -------------------------------------------------------------

QVariantList BackupSavedPart::savedRows() const
{
    QVariantList rows;
    // No list yet and an empty list both give no rows; only the optional tells them apart.
    if (!savedBackups_)
        return rows;
    const AppLocalizations &t = page_.l10n();
    for (const SavedBackup &b : *savedBackups_) {
        // Milliseconds become microseconds: 1,500 turns into 1,500,000.
        const UtcTime modified = utcFromMicros(b.modified.toMSecsSinceEpoch() * 1000);
        // A narrow row wraps after the name, never between a size's number
        // and its unit.
        QString size = formatBackupSize(t, b.size);
        size.replace(u' ', QChar(0x00A0));
        rows.append(QVariant::fromValue(BackupSavedRowView{formatBackupDateTime(t, modified, page_.use24Hour()),
                                                           isolateLtr(b.name) + QStringLiteral(" · ") + size}));
    }
    return rows;
}

void BackupSavedPart::openSaved(int index)
{
    // Rows are built one for one from savedBackups_, so a row's position is also the entry's
    // index. The range is checked because a refresh may have shortened the list.
    if (!page_.canAct() || !savedBackups_ || index < 0 || index >= savedBackups_->size())
        return;
    page_.restorePart()->readSaved(savedBackups_->at(index));
}

QCoro::Task<std::function<void()>> BackupSavedPart::read()
{
    auto listing = backupListFlow(page_.services());
    QList<SavedBackup> list = co_await listing;
    // The list is moved into the returned function, which owns it until refresh() decides whether
    // to store it.
    co_return [this, list = std::move(list)] { savedBackups_ = list; };
}

} // namespace torvel
