/*
 * Wires the catalog sync into the provider container: each accessor returns a function-local
 * static provider or a member of a static family, and the container builds the object when it is
 * read. A refresh request runs from the SyncTrigger through the start-up entry to the scheduler,
 * which accepts catalog requests only once it has been started. Objects built on references to the
 * database or the stores are handed out as shared pointers whose deleter just captures the owners,
 * so those references stay valid while the object is held. Failures of background work end in the
 * log; a failed playlist removal reaches its caller.
 */
#include "sync/sync_providers.h"

#include "data/database_providers.h"
#include "frame/app_clock.h"
#include "frame/app_folders.h"
#include "frame/device_profile.h"
#include "frame/log.h"
#include "frame/settings/settings_providers.h"

namespace torvel {

namespace {

// Takes the detector by value so that the coroutine frame owns it across the wait. An unknown
// reading stays empty and is not turned into 0, which would read as a full disk.
QCoro::Task<std::optional<qint64>> freeBytesOf(std::shared_ptr<DeviceProfileDetector> detector)
{
    auto reading = detector->freeDiskBytes();
    const std::optional<std::int64_t> free = co_await std::move(reading);
    if (!free)
        co_return std::nullopt;
    co_return qint64(*free);
}

} // namespace

const Provider<SyncTaskBundleFactory> &syncTaskBundleFactoryProvider()
{
    static const Provider<SyncTaskBundleFactory> p(
        "syncTaskBundleFactory", [](ProviderRef &) { return std::make_shared<SyncTaskBundleFactory>(); });
    return p;
}

const Provider<SyncSchedulerEnvironment> &syncSchedulerEnvironmentProvider()
{
    static const Provider<SyncSchedulerEnvironment> p("syncSchedulerEnvironment", [](ProviderRef &ref) {
        auto environment = std::make_shared<SyncSchedulerEnvironment>();
        // Only the hold flag is set here. SyncSchedulerImpl's constructor fills in the timers and
        // the foreground test where they are empty.
        environment->holdFlag = ref.read(syncHoldFlag());
        return environment;
    });
    return p;
}

const Provider<SyncScheduler> &syncSchedulerProvider()
{
    static const Provider<SyncScheduler> p("syncScheduler", [](ProviderRef &ref) -> std::shared_ptr<SyncScheduler> {
        auto db = ref.read(catalogDatabaseProvider());
        auto settings = ref.read(settingsStoreProvider());
        auto credentials = ref.read(credentialStoreProvider());
        auto factory = ref.read(syncTaskBundleFactoryProvider());
        auto environment = ref.read(syncSchedulerEnvironmentProvider());
        // The task bundle is passed as null, so start() has to build it from the factory. The
        // constructor takes the factory and the environment by value, while the database, settings
        // and credentials go in by reference or pointer and therefore need the owners captured
        // below.
        auto impl =
            std::make_shared<SyncSchedulerImpl>(*db, *settings, credentials.get(), nullptr, *factory, *environment);
        // Disposal follows the container even if someone still holds the scheduler: its timers go,
        // queued jobs are released and later requests complete without running.
        ref.onDispose([impl] { impl->dispose(); });
        // The scheduler keeps what it reads alive.
        return std::shared_ptr<SyncScheduler>(impl.get(), [impl, db, settings, credentials](SyncScheduler *) {});
    });
    return p;
}

// run() is static and gets its shared pointers by value, so it carries on if this object is
// destroyed first. A QCoro task runs at the call up to its first wait, so the start is already
// under way when the constructor returns.
SyncSchedulerStartup::SyncSchedulerStartup(std::shared_ptr<SyncScheduler> scheduler, SyncSchedulerOptions options)
{
    run(std::move(scheduler), std::move(options), done_); // runs on by itself
}

QCoro::Task<void> SyncSchedulerStartup::run(std::shared_ptr<SyncScheduler> scheduler, SyncSchedulerOptions options,
                                            CompleterPtr done)
{
    try {
        auto starting = scheduler->start(std::move(options));
        co_await std::move(starting);
    } catch (...) {
        logLine(QStringLiteral("Sync scheduler startup failed: ") + failureText(std::current_exception()));
    }
    // Reached after success and failure alike, so waiters are released even when the start failed
    // and have to learn that from the scheduler itself.
    done->complete();
}

QCoro::Task<void> SyncSchedulerStartup::wait()
{
    // The local copy keeps the completer alive in the coroutine frame if this object goes during
    // the wait.
    CompleterPtr done = done_;
    co_await awaitCompleter(done);
}

const Provider<SyncSchedulerStartup> &syncSchedulerStartupProvider()
{
    static const Provider<SyncSchedulerStartup> p("syncSchedulerStartup", [](ProviderRef &ref) {
        auto scheduler = ref.read(syncSchedulerProvider());
        auto clock = ref.read(appClockProvider());
        auto detector = ref.read(deviceProfileDetectorProvider());
        SyncSchedulerOptions options;
        // The closures own the clock and the detector because the scheduler stores the options and
        // calls now() long after this function has returned.
        options.now = [clock] { return clock->now(); };
        options.freeBytes = [detector] { return freeBytesOf(detector); };
        return std::make_shared<SyncSchedulerStartup>(std::move(scheduler), std::move(options));
    });
    return p;
}

SyncTrigger::SyncTrigger(CatalogDatabase &database, CredentialStore &credentials,
                         AppSupportFolderSource appSupportFolder, RequestSync requestSync, RemovalHooks removal)
    : database_(database), credentials_(credentials), appSupportFolder_(std::move(appSupportFolder)),
      requestSync_(std::move(requestSync)), removal_(std::move(removal))
{}

// Runs cancel, removal, prune and dismissal strictly one after the other. If the removal throws,
// the exception leaves through its await, so nothing is pruned and the notice stays. A throwing
// prune is logged and the dismissal still happens; the result is the one the removal gave.
QCoro::Task<bool> SyncTrigger::removePlaylist(qint64 playlistId)
{
    // Copies: the trigger may go while the removal runs.
    const RemovalHooks hooks = removal_;
    if (hooks.cancelJobs)
        hooks.cancelJobs(playlistId);
    auto removal = torvel::removePlaylist(database_, credentials_, appSupportFolder_, playlistId);
    const bool remaining = co_await std::move(removal);
    if (hooks.pruneGuideSources) {
        try {
            auto prune = hooks.pruneGuideSources();
            co_await std::move(prune);
        } catch (...) {
            logLine(QStringLiteral("Guide source cleanup failed: ") + failureText(std::current_exception()));
        }
    }
    if (hooks.notices)
        if (const std::optional<SyncNotice> notice = hooks.notices->notice(playlistId))
            hooks.notices->dismiss(playlistId, notice->sequence);
    co_return remaining;
}

QCoro::Task<void> requestSyncAfterStartup(std::shared_ptr<SyncSchedulerStartup> startup,
                                          std::shared_ptr<SyncScheduler> scheduler, qint64 playlistId)
{
    try {
        auto waiting = startup->wait();
        co_await std::move(waiting);
    } catch (...) {
        logLine(QStringLiteral("Sync scheduler startup failed: ") + failureText(std::current_exception()));
        co_return;
    }
    // After a failed start the wait above still returns normally. requestCatalogSync then throws
    // StateError because no options were stored, and that ends here as a failed refresh request.
    try {
        scheduler->requestCatalogSync(playlistId); // not awaited
    } catch (...) {
        logLine(QStringLiteral("Catalog refresh request failed: ") + failureText(std::current_exception()));
    }
}

const Provider<SyncTrigger> &syncTriggerProvider()
{
    static const Provider<SyncTrigger> p("syncTrigger", [](ProviderRef &ref) {
        auto db = ref.read(catalogDatabaseProvider());
        auto credentials = ref.read(credentialStoreProvider());
        auto folder = ref.read(applicationSupportDirectoryProvider());
        ProviderContainer *container = &ref.container();
        // The start-up entry is read by the first request, so that a request
        // before the app-ready hooks starts the scheduler.
        SyncTrigger::RequestSync request = [container](qint64 playlistId) {
            std::shared_ptr<SyncSchedulerStartup> startup;
            std::shared_ptr<SyncScheduler> scheduler;
            try {
                startup = container->read(syncSchedulerStartupProvider());
                scheduler = container->read(syncSchedulerProvider());
            } catch (...) {
                logLine(QStringLiteral("Sync scheduler startup failed: ") + failureText(std::current_exception()));
                return;
            }
            requestSyncAfterStartup(std::move(startup), std::move(scheduler), playlistId); // runs on by itself
        };
        // The scheduler is read when a removal asks for it, as above.
        SyncTrigger::RemovalHooks removal;
        // Reading the scheduler may create it but does not start it; the cancel copes with that
        // state, finding an empty queue and nothing running. Errors stop here so that a failed
        // cancel does not prevent the removal.
        removal.cancelJobs = [container](qint64 playlistId) {
            try {
                container->read(syncSchedulerProvider())->cancelPlaylistJobs(playlistId);
            } catch (...) {
                logLine(QStringLiteral("Sync cancel failed: ") + failureText(std::current_exception()));
            }
        };
        // The container keeps the scheduler while its prune runs.
        removal.pruneGuideSources = [container] {
            // On a scheduler that has not started, this prune returns without doing anything.
            return container->read(syncSchedulerProvider())->pruneGuideSources();
        };
        removal.notices = ref.read(syncNoticeStoreProvider());
        auto trigger =
            std::make_shared<SyncTrigger>(*db, *credentials, *folder, std::move(request), std::move(removal));
        return std::shared_ptr<SyncTrigger>(trigger.get(), [trigger, db, credentials](SyncTrigger *) {});
    });
    return p;
}

const Provider<PlaylistService::SyncRequester> &requestPlaylistSyncProvider()
{
    static const Provider<PlaylistService::SyncRequester> p("requestPlaylistSync", [](ProviderRef &ref) {
        auto trigger = ref.read(syncTriggerProvider());
        // The trigger is captured by shared pointer, so each copy of the function keeps it alive.
        return std::make_shared<PlaylistService::SyncRequester>(
            [trigger](qint64 playlistId) { trigger->requestSync(playlistId); });
    });
    return p;
}

const Provider<PlaylistService> &playlistServiceProvider()
{
    static const Provider<PlaylistService> p("playlistService", [](ProviderRef &ref) {
        auto db = ref.read(catalogDatabaseProvider());
        auto credentials = ref.read(credentialStoreProvider());
        auto request = ref.read(requestPlaylistSyncProvider());
        auto service = std::make_shared<PlaylistService>(*db, *credentials, *request);
        return std::shared_ptr<PlaylistService>(service.get(), [service, db, credentials](PlaylistService *) {});
    });
    return p;
}

// The feed is the scheduler's own object, the same one its catalog jobs publish to. A screen may
// therefore read it before any job exists and still receive the later values.
const Provider<SyncProgressFeed> &syncProgressProvider(qint64 playlistId)
{
    static ProviderFamily<SyncProgressFeed, qint64> family("syncProgress", [](ProviderRef &ref, const qint64 &id) {
        auto scheduler = ref.read(syncSchedulerProvider());
        return scheduler->watchProgress(id);
    });
    return family(playlistId);
}

const Provider<PlaylistSyncStatusFeed> &syncStatusProvider(qint64 playlistId)
{
    static ProviderFamily<PlaylistSyncStatusFeed, qint64> family("syncStatus", [](ProviderRef &ref, const qint64 &id) {
        auto db = ref.read(catalogDatabaseProvider());
        auto feed = std::make_shared<PlaylistSyncStatusFeed>(*db, id);
        // The feed is built on a reference to the database, so the deleter captures the database's
        // owner. Status is followed without creating a scheduler.
        return std::shared_ptr<PlaylistSyncStatusFeed>(feed.get(), [feed, db](PlaylistSyncStatusFeed *) {});
    });
    return family(playlistId);
}

const Provider<SyncNoticeStore> &syncNoticeStoreProvider()
{
    static const Provider<SyncNoticeStore> p("syncNoticeStore", [](ProviderRef &) {
        // The store outlives every container: it is not the container's to delete.
        return std::shared_ptr<SyncNoticeStore>(&SyncNoticeStore::instance(), [](SyncNoticeStore *) {});
    });
    return p;
}

} // namespace torvel
