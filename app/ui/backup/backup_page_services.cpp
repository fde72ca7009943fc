/*
 * Gathers what the backup screen works with from the provider container into one
 * BackupPageServices, mostly as functions to be called later. It also holds the default file
 * dialogs, QML files shown through a coroutine that turns an empty address into "nothing chosen".
 * The dialogs, the documents folder and the screen's clock each have a provider of their own, and
 * backupPageServicesOf reads them all through the container.
 */
#include "ui/backup/backup_page_services.h"

#include "backup/backup_providers.h"
#include "frame/app_folders.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "ui/kit/ui_services.h"
#include "ui/playlists/playlist_form_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/settings/settings_kit.h"

#include <QFileInfo>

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
    // Without a folder the property is left out altogether, not passed as an empty text.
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
        // Asked at each pick, not once at construction, so a folder that has changed since is
        // followed. Without a function there is no folder.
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

// The router is held weakly until the push starts: if it is gone by then, nothing happens. From
// there on the strong pointer in the frame keeps it alive until the push has ended.
QCoro::Task<void> pushBackupRoute(std::weak_ptr<AppRouter> router, QString location)
{
    auto r = router.lock();
    if (!r)
        co_return;
    auto pushing = r->push(location);
    co_await pushing;
}

} // namespace

const Provider<BackupFilePicker> &backupFilePickerProvider()
{
    // A local static: made at the first call, and every later call returns the same provider
    // object.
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
        // Holds the function itself, not its answer, so the folder is looked up when it is needed.
        return std::make_shared<std::function<std::optional<QString>()>>(BackupFilePlatform::systemDocumentsFolder);
    });
    return p;
}

const Provider<TimerClock> &backupScreenClockProvider()
{
    static const Provider<TimerClock> p("backupScreenClock", [](ProviderRef &) { return systemTimerClock(); });
    return p;
}

BackupPageServices backupPageServicesOf(ProviderContainer &container, QObject *owner)
{
    // The confirm function below keeps this bare pointer, so the container must outlive the
    // services that are returned.
    ProviderContainer *c = &container;
    BackupPageServices s;
    s.service = c->read(backupServiceProvider());
    const auto support = c->read(applicationSupportDirectoryProvider());
    s.supportFolder = [support] { return (*support)(); };
    s.files.picker = c->read(backupFilePickerProvider());
    s.files.saveDialog = c->read(backupSaveDialogProvider());
    // The function is copied out of the provider's value, so the services do not depend on that
    // object afterwards.
    s.files.documentsFolder = *c->read(backupDocumentsFolderProvider());
    const std::shared_ptr<ParentalController> parental = c->read(parentalControllerProvider());
    s.confirmPin = [parental](PinPurpose purpose) { return parental->confirmPinIfActive(purpose); };
    s.confirm = [c](DialogRequest request) { return showConfirmDialog(*c, std::move(request)); };
    // Held weakly, so that the services do not keep the router alive; pushBackupRoute copes with
    // its end.
    std::weak_ptr<AppRouter> router = c->read(appRouterProvider());
    // The task is dropped and the push goes on by itself, with the router's weak pointer and the
    // location as its own copies.
    s.push = [router](QString location) { pushBackupRoute(router, std::move(location)); };
    s.clock = c->read(backupScreenClockProvider());
    // This and the picker's capability are copied once; a later change of either is not seen by
    // the services already made.
    s.formFactor = *c->read(formFactorProvider());
    s.filePickerCapability = *c->read(filePickerAvailableProvider());
    // Backup times follow the platform's clock, not the program's setting.
    s.use24Hour = [] { return platformUses24HourClock(); };
    // The owner is kept as a bare pointer, so this must not be called once it is destroyed. The
    // page passes itself and holds the services as a member.
    s.afterFrame = [owner](std::function<void()> callback) {
        afterOwnerFrame(owner, std::move(callback), Qt::QueuedConnection);
    };
    return s;
}

} // namespace torvel
