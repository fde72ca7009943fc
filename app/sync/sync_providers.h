#pragma once
// The container's entries of the catalog sync: the scheduler (made, not
// started), its start-up (started once, by the app-ready hook
// "playlists.syncScheduler" or by an earlier sync request), the screens'
// SyncTrigger with requestPlaylistSync and the playlist service over it, and
// per playlist the catalog progress and the sync status.

#include "frame/provider_container.h"
#include "sources/playlist_service.h"
#include "sync/catalog_sync_job.h"
#include "sync/sync_scheduler.h"
#include "sync/sync_status.h"

namespace torvel {

// The bundle the scheduler builds when it starts; start-up provides the
// application's (the catalog task and the guide sync service). Unset, the
// scheduler's start fails and is logged.
const Provider<SyncTaskBundleFactory> &syncTaskBundleFactoryProvider();
// The scheduler's timers, foreground test and hold flag (syncHoldFlag).
const Provider<SyncSchedulerEnvironment> &syncSchedulerEnvironmentProvider();

// The scheduler over the database, settings store and credential store; the
// container's disposal disposes it.
const Provider<SyncScheduler> &syncSchedulerProvider();

// Starts the scheduler once, with the app clock's time and the device's free
// space, and never fails: a failure is logged as "Sync scheduler startup
// failed: " and the error.
class SyncSchedulerStartup {
public:
    explicit SyncSchedulerStartup(std::shared_ptr<SyncScheduler> scheduler, SyncSchedulerOptions options);
    // Completes once the start has ended, in any way.
    QCoro::Task<void> wait();
    bool finished() const { return done_->isDone(); }

private:
    static QCoro::Task<void> run(std::shared_ptr<SyncScheduler> scheduler, SyncSchedulerOptions options,
                                 CompleterPtr done);
    CompleterPtr done_ = makeCompleter();
};
const Provider<SyncSchedulerStartup> &syncSchedulerStartupProvider();

// The screens' handle on the sync: asking for a catalog refresh and removing
// a playlist.
class SyncTrigger {
public:
    using RequestSync = std::function<void(qint64 playlistId)>;
    // What a removal does around the playlist service's: first the
    // scheduler's cancelPlaylistJobs, then, after the removal, one prune of
    // the guide sources no playlist uses and the dismissal of the playlist's
    // notice of removed categories. Unset parts are skipped.
    struct RemovalHooks {
        std::function<void(qint64 playlistId)> cancelJobs;
        std::function<QCoro::Task<void>()> pruneGuideSources;
        std::shared_ptr<SyncNoticeStore> notices;
    };
    SyncTrigger(CatalogDatabase &database, CredentialStore &credentials, AppSupportFolderSource appSupportFolder,
                RequestSync requestSync, RemovalHooks removal = {});

    // Returns at once; the request goes out after the scheduler's start-up.
    void requestSync(qint64 playlistId) const { requestSync_(playlistId); }
    // Removes the playlist and everything kept for it: its jobs stop first,
    // then removePlaylist (playlist_service.h) runs, then the hooks above.
    // The removal's failure reaches the caller (after the jobs stopped);
    // the prune's does not. Returns whether any playlist remains.
    QCoro::Task<bool> removePlaylist(qint64 playlistId);

    CatalogDatabase &database() const { return database_; }
    CredentialStore &credentials() const { return credentials_; }
    const AppSupportFolderSource &appSupportFolder() const { return appSupportFolder_; }

private:
    CatalogDatabase &database_;
    CredentialStore &credentials_;
    AppSupportFolderSource appSupportFolder_;
    RequestSync requestSync_;
    RemovalHooks removal_;
};

// Awaits the start-up, then asks the scheduler for the playlist's catalog
// job without waiting for it; failures are logged ("Sync scheduler startup
// failed: ", "Catalog refresh request failed: "), never raised.
QCoro::Task<void> requestSyncAfterStartup(std::shared_ptr<SyncSchedulerStartup> startup,
                                          std::shared_ptr<SyncScheduler> scheduler, qint64 playlistId);

const Provider<SyncTrigger> &syncTriggerProvider();
// SyncTrigger::requestSync as a function, for the playlist service.
const Provider<PlaylistService::SyncRequester> &requestPlaylistSyncProvider();
const Provider<PlaylistService> &playlistServiceProvider();

// The scheduler's progress feed of the playlist's catalog jobs.
const Provider<SyncProgressFeed> &syncProgressProvider(qint64 playlistId);
// The playlist's sync status, followed from the database.
const Provider<PlaylistSyncStatusFeed> &syncStatusProvider(qint64 playlistId);
// The notices of removed categories: the application's one store (tests
// give their own).
const Provider<SyncNoticeStore> &syncNoticeStoreProvider();

} // namespace torvel
