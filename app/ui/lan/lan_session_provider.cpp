/*
 * Wires the LAN session controller to the rest of the program without letting it know the
 * container. The provider reads each service once, wraps the backup, duplicate and save calls in
 * closures, and moves them all into the controller as its LanSessionDeps. The small coroutines
 * above it are what most of those closures call. When the container disposes the provider, the
 * controller's dispose() is started.
 */
#include "ui/lan/lan_session_provider.h"

#include "backup/backup_providers.h"
#include "data/database_providers.h"
#include "frame/app_folders.h"
#include "frame/device_profile.h"
#include "frame/json.h"
#include "lan/lan_providers.h"
#include "sources/playlist_duplicates.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"

namespace torvel {

namespace {

// A free coroutine with by-value parameters, like the three after it: the parameters live in the
// coroutine's frame, so the database stays alive while the lookup is suspended. A capturing lambda
// written as a coroutine would lose its captures once the lambda itself was destroyed.
QCoro::Task<std::optional<Playlist>> lanDuplicateIn(std::shared_ptr<CatalogDatabase> db, PlaylistDraft draft)
{
    // Lives in the frame too and refers to *db, so both last until the awaited lookup has ended.
    PlaylistsDao playlists(*db);
    auto finding = findDuplicatePlaylist(playlists, std::move(draft), std::nullopt);
    const std::optional<Playlist> found = co_await finding;
    co_return found;
}

QCoro::Task<BackupResult<ExportResult>> lanExportWith(std::shared_ptr<BackupService> service,
                                                      std::optional<QString> password)
{
    auto exporting = service->exportBackup(std::move(password));
    BackupResult<ExportResult> made = co_await exporting;
    co_return made;
}

QCoro::Task<BackupResult<RestorePreview>> lanOpenImportWith(std::shared_ptr<BackupService> service, QByteArray bytes,
                                                            std::optional<QString> password)
{
    auto opening = service->openForRestore(std::move(bytes), std::move(password));
    BackupResult<RestorePreview> opened = co_await opening;
    co_return opened;
}

QCoro::Task<BackupResult<RestoreSummary>> lanRestoreImportWith(std::shared_ptr<BackupService> service,
                                                               RestorePreview preview, RestoreMode mode, bool settings)
{
    auto restoring = service->restore(std::move(preview), mode, settings);
    BackupResult<RestoreSummary> restored = co_await restoring;
    co_return restored;
}

} // namespace

const Provider<LanSessionController> &lanSessionControllerProvider()
{
    // A function-local static is built on the first call, and each call returns that same Provider
    // object.
    static const Provider<LanSessionController> p("lanSessionController", [](ProviderRef &ref) {
        auto db = ref.read(catalogDatabaseProvider());
        auto playlists = ref.read(playlistServiceProvider());
        auto backup = ref.read(backupServiceProvider());
        LanSessionDeps deps;
        // The name is optional, so a failed read must not stop the controller from being made;
        // deviceName then keeps its default.
        try {
            deps.deviceName = ref.read(deviceProfileProvider())->model;
        } catch (...) {
            // Without a profile the page shows the program's name.
        }
        deps.backup = lanBackupAccessOf(backup);
        // The closures capture shared pointers by value, so the services live at least as long as
        // the controller that holds these closures.
        deps.exportBackup = [backup](std::optional<QString> password) {
            return lanExportWith(backup, std::move(password));
        };
        deps.openBackup = [backup](QByteArray bytes, std::optional<QString> password) {
            return lanOpenImportWith(backup, std::move(bytes), std::move(password));
        };
        deps.restoreBackup = [backup](RestorePreview preview, RestoreMode mode, bool settings) {
            return lanRestoreImportWith(backup, std::move(preview), mode, settings);
        };
        deps.duplicateFinder = [db](PlaylistDraft draft) { return lanDuplicateIn(db, std::move(draft)); };
        deps.savePlaylist = [playlists](PlaylistDraft draft, std::optional<PlaylistProbeResult> probe,
                                        std::optional<qint64> existingId, std::optional<QString> uid) {
            return playlists->savePlaylist(std::move(draft), std::move(probe), existingId, std::move(uid));
        };
        deps.prober = ref.read(playlistProberProvider());
        deps.supportFolder = *ref.read(applicationSupportDirectoryProvider());
        deps.listCandidates = *ref.read(lanCandidateListerProvider());
        deps.loadAssets = [] { return loadLanWebAssets(); };
        deps.newPlaylistId = newUuidV4;
        deps.makeServer = *ref.read(lanServerFactoryProvider());
        deps.clock = ref.read(lanTimerClockProvider());
        auto controller = std::make_shared<LanSessionController>(std::move(deps));
        // The dispose callback holds the controller weakly, so it does not keep it alive by
        // itself. If the last owner has already let go, lock() gives null and nothing is left to
        // dispose.
        std::weak_ptr<LanSessionController> weak = controller;
        ref.onDispose([weak] {
            if (const auto held = weak.lock()) {
                // The task is started but not awaited, as this callback is no coroutine.
                auto disposing = held->dispose();
                Q_UNUSED(disposing);
            }
        });
        return controller;
    });
    return p;
}

} // namespace torvel
