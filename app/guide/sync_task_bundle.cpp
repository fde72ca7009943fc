/*
 * Passes the sync scheduler's jobs on: catalog syncs and their cancelling go to a catalog task,
 * guide syncs and the removal of unused guide sources to a guide service. Both work on the same
 * database and read passwords through a reference to the credential store, which must therefore
 * outlive the bundle.
 */
#include "guide/sync_task_bundle.h"

#include "frame/credential_store.h"

namespace torvel {

// An empty options.now is replaced by the system clock for the guide service only; the catalog
// task is given it as it is.
DefaultSyncTaskBundle::DefaultSyncTaskBundle(CatalogDatabase &database, SettingsStore &settings,
                                             CredentialStore &credentials, const SyncSchedulerOptions &options)
    : catalogTask_(
          database, [&credentials](QString key) { return credentials.read(std::move(key)); }, options.freeBytes,
          options.now),
      epg_(database, settings, systemLocaleName,
           EpgSyncService::Environment{
               .passwords = [&credentials](QString key) { return credentials.read(std::move(key)); },
               .clock = options.now ? options.now : TimeSource(systemUtcNow),
           })
{}

QCoro::Task<CatalogSyncResult> DefaultSyncTaskBundle::runCatalogSync(qint64 playlistId,
                                                                     CatalogSyncJobState::Listener listener)
{
    return catalogTask_.runCatalogSync(playlistId, std::move(listener));
}

QCoro::Task<EpgSyncResult> DefaultSyncTaskBundle::runEpgSync(qint64 playlistId)
{
    // Not a coroutine itself: the sync is queued by the call, before the returned task is awaited.
    return awaitEpgSync(epg_.queueSync(playlistId));
}

QCoro::Task<qint64> DefaultSyncTaskBundle::pruneEpgSources() { return epg_.removeUnusedEpgSources(); }

void DefaultSyncTaskBundle::cancelCatalogSync(qint64 playlistId) { catalogTask_.cancelJob(playlistId); }

std::unique_ptr<SyncTaskBundle> makeDefaultSyncTaskBundle(CatalogDatabase &database, SettingsStore &settings,
                                                          CredentialStore &credentials,
                                                          const SyncSchedulerOptions &options)
{
    return std::make_unique<DefaultSyncTaskBundle>(database, settings, credentials, options);
}

} // namespace torvel
