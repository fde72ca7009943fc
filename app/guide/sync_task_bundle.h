#pragma once
// The sync scheduler's default task bundle: the catalog task with the sync
// worker runner, and this application's guide sync service, whose queue runs
// the guide syncs of all playlists one at a time.

#include "guide/epg_sync_service.h"
#include "sync/sync_scheduler.h"

namespace torvel {

class DefaultSyncTaskBundle : public SyncTaskBundle {
public:
    DefaultSyncTaskBundle(CatalogDatabase &database, SettingsStore &settings, CredentialStore &credentials,
                          const SyncSchedulerOptions &options);

    QCoro::Task<CatalogSyncResult> runCatalogSync(qint64 playlistId, CatalogSyncJobState::Listener listener) override;
    QCoro::Task<EpgSyncResult> runEpgSync(qint64 playlistId) override;
    QCoro::Task<qint64> pruneEpgSources() override;
    void cancelCatalogSync(qint64 playlistId) override;

    EpgSyncService &epg() { return epg_; }

private:
    CatalogSyncTask catalogTask_;
    EpgSyncService epg_;
};

// A SyncTaskBundleFactory.
std::unique_ptr<SyncTaskBundle> makeDefaultSyncTaskBundle(CatalogDatabase &database, SettingsStore &settings,
                                                          CredentialStore &credentials,
                                                          const SyncSchedulerOptions &options);

} // namespace torvel
