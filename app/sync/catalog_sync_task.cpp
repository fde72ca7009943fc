/*
 * Runs catalog syncs as jobs, one per playlist: callers share the entry in jobs_, and its body
 * starts from the event loop. runCatalogSyncTask wraps runGuarded, which checks the playlist, its
 * login and the free space before it runs the sync in a worker or inline, and turns each way that
 * can end into one result. A vacuum follows, the entry leaves the map, and only then is the job
 * completed. The body can outlive the task, so it holds the worker registry itself and asks it for
 * a shutdown before it touches the task again.
 */
#include "sync/catalog_sync_task.h"

#include "data/catalog_database.h"
#include "frame/async/run_later.h"
#include "frame/credential_store.h"
#include "frame/freed_memory.h"
#include "sources/playlists_dao.h"
#include "sync/catalog_sync_run.h"

namespace torvel {

QCoro::Task<FreeSpaceCheck> checkFreeSpace(qint64 databaseSize, FreeBytesSource freeBytes)
{
    std::optional<qint64> free;
    try {
        free = co_await freeBytes();
    } catch (...) {
        free.reset();
    }
    if (free && *free < 0)
        free = 0;
    // A database of 100 MiB needs 164 MiB free. A negative size counts as 0, so the requirement is
    // never below 64 MiB.
    const qint64 required = std::max<qint64>(databaseSize, 0) + kSyncHeadroomBytes;
    co_return FreeSpaceCheck{.ok = !free || *free >= required, .freeBytes = free, .requiredBytes = required};
}

CatalogSyncTask::CatalogSyncTask(CatalogDatabase &database, SecretReader credentials, FreeBytesSource freeBytes,
                                 TimeSource now)
    : CatalogSyncTask(database, std::move(credentials), std::move(freeBytes), std::move(now), Options{})
{}

CatalogSyncTask::CatalogSyncTask(CatalogDatabase &database, SecretReader credentials, FreeBytesSource freeBytes,
                                 TimeSource now, Options options)
    : database_(database), credentials_(std::move(credentials)), freeBytes_(std::move(freeBytes)), now_(std::move(now)),
      options_(std::move(options))
{}

// The shutdown also tells job bodies that are still queued or suspended that the task is gone;
// they see it through their own references to the registry.
CatalogSyncTask::~CatalogSyncTask() { workers_->shutDown(); }

std::shared_ptr<CatalogSyncJobState> CatalogSyncTask::jobFor(qint64 playlistId)
{
    if (const auto it = jobs_.constFind(playlistId); it != jobs_.cend())
        return *it;
    auto job = std::make_shared<CatalogSyncJobState>(playlistId, options_.tuning);
    jobs_.insert(playlistId, job);
    // The registry is captured weakly and asked before `this` is used. If the task has gone by
    // then, the job is completed here as cancelled, because its body will not run and its waiters
    // would otherwise wait for ever.
    runLater([this, job, registry = std::weak_ptr<SyncWorkerRegistry>(workers_)] {
        const std::shared_ptr<SyncWorkerRegistry> alive = registry.lock();
        if (!alive || alive->isShutDown()) {
            job->complete(finishCatalogJob(*job, SyncPhase::cancelled));
            return;
        }
        runCatalogSyncTask(*this, job); // runs on by itself
    });
    return job;
}

void CatalogSyncTask::cancelJob(qint64 playlistId)
{
    // The entry stays in jobs_ until the body ends, so a caller that arrives meanwhile joins the
    // job that is stopping.
    if (const auto it = jobs_.constFind(playlistId); it != jobs_.cend())
        (*it)->requestCancel();
}

QCoro::Task<CatalogSyncResult> CatalogSyncTask::runCatalogSync(qint64 playlistId,
                                                               CatalogSyncJobState::Listener listener)
{
    // This shared pointer keeps the job alive through the wait, also after its entry has left
    // jobs_.
    const std::shared_ptr<CatalogSyncJobState> job = jobFor(playlistId);
    const int subscription = job->subscribe(std::move(listener));
    const CatalogSyncResult result = co_await job->result();
    job->unsubscribe(subscription);
    co_return result;
}

QCoro::Task<CatalogSyncResult> CatalogSyncTask::runGuarded(std::shared_ptr<CatalogSyncJobState> job)
{
    // A job asked to stop before its worker runs ends at its next step.
    const auto stopIfAsked = [&job] {
        if (job->cancelRequested())
            throw SyncCancelled();
    };
    // The order of the checks decides which error is reported when several apply: missing
    // playlist, blocked login, missing credentials, then too little space. The stop request is
    // looked at again after the waits, since it may arrive during any of them.
    stopIfAsked();
    PlaylistsDao playlists(database_);
    const std::optional<Playlist> found = co_await playlists.getPlaylist(job->playlistId());
    stopIfAsked();
    if (!found)
        throw CatalogSyncException(CatalogSyncError::playlistMissing);
    const Playlist &playlist = *found;
    if (playlist.authBlocked)
        throw CatalogSyncException(CatalogSyncError::authBlocked);
    std::optional<QString> password;
    if (playlist.kind == PlaylistKind::xtream) {
        const QString key = playlist.passwordRef.value_or(passwordKey(playlist.uid));
        password = co_await credentials_(key);
        stopIfAsked();
        // The user name and the address count as missing when they hold only white space, the
        // password only when it is empty: one made of spaces is passed on.
        const auto blank = [](const std::optional<QString> &t) { return !t || t->trimmed().isEmpty(); };
        if (!password || password->isEmpty() || blank(playlist.username) || blank(playlist.baseUrl))
            throw CatalogSyncException(CatalogSyncError::credentialsMissing);
    }

    const qint64 size = co_await database_.databaseSizeBytes();
    const FreeSpaceCheck space = co_await checkFreeSpace(size, freeBytes_);
    stopIfAsked();
    if (!space.ok)
        throw CatalogSyncException(CatalogSyncError::noSpace, QStringLiteral("freeBytes=%1 requiredBytes=%2")
                                                                  .arg(QString::number(space.freeBytes.value_or(0)),
                                                                       QString::number(space.requiredBytes)));

    // The request carries the application clock as its distance from the system clock, which the
    // run adds to the device time. A now_ two seconds ahead gives 2000000.
    const qint64 clockOffsetMicros = microsSinceEpoch(now_()) - microsSinceEpoch(systemUtcNow());
    job->publishProgress(SyncProgress{.playlistId = job->playlistId(), .phase = SyncPhase::running, .fraction = 0.0});
    CatalogSyncRequest request{
        .playlist = playlist, .password = password, .clockOffsetMicros = clockOffsetMicros, .tuning = options_.tuning};
    auto discard = [](const QString &) {}; // the task keeps no log of its own
    if (options_.runner == CatalogSyncRunner::isolate)
        co_return co_await superviseSyncWorker(database_, std::move(request), job, discard, workers_,
                                               options_.workerEntry);
    CatalogSyncRun run(
        database_, std::move(request), [job](const SyncProgress &p) { job->publishProgress(p); },
        [job](const SectionSyncReport &r) { job->recordReport(r); }, discard);
    // The canceller refers to the local `run`, so it must be taken out before `run` is destroyed.
    // That is why a failure is held back below and raised only after the canceller has been
    // cleared.
    job->setCanceller([&run] { run.cancel(); });
    std::exception_ptr failure;
    std::optional<CatalogSyncResult> result;
    try {
        result = co_await run.run();
    } catch (...) {
        failure = std::current_exception();
    }
    job->setCanceller({});
    if (failure)
        std::rethrow_exception(failure);
    co_return *result;
}

QCoro::Task<void> runCatalogSyncTask(CatalogSyncTask &task, std::shared_ptr<CatalogSyncJobState> job)
{
    const std::shared_ptr<SyncWorkerRegistry> workers = task.workers_;
    std::optional<CatalogSyncResult> result;
    std::optional<SyncPhase> phase;
    std::optional<CatalogSyncError> kind;
    try {
        result = co_await task.runGuarded(job);
    } catch (const SyncCancelled &) {
        phase = SyncPhase::cancelled;
    } catch (const CatalogSyncException &e) {
        phase = SyncPhase::failed;
        kind = e.kind();
    } catch (...) {
        phase = SyncPhase::failed;
        kind = CatalogSyncError::internal;
    }
    // Each handler above sets a phase, so there is one whenever there is no result.
    if (!result)
        result = finishCatalogJob(*job, *phase, kind);
    // Asked to stop (its playlist is going): whatever failed after the
    // request, such as a write on the vanished row, the job was cancelled.
    if (job->cancelRequested() && result->phase == SyncPhase::failed) {
        // A sync that finished in spite of the request keeps its own phase; only a failure is
        // rewritten.
        result->phase = SyncPhase::cancelled;
        result->error.reset();
        result->httpStatus.reset();
        result->authBlocked = false;
    }
    if (workers->isShutDown()) { // the task is gone: nothing of it is touched
        job->complete(*result);
        co_return;
    }
    // Giving pages back is best effort: a failure here does not change the outcome of the sync.
    try {
        co_await task.database_.incrementalVacuum();
    } catch (...) {}
    // The task may have been destroyed during the vacuum, so this is asked again before jobs_ is
    // used.
    if (workers->isShutDown()) {
        job->complete(*result);
        co_return;
    }
    // The entry goes before the job is completed, so a listener that asks for another sync at that
    // moment gets a new job and not this finished one. The comparison spares an entry that holds a
    // different job.
    if (task.jobs_.value(job->playlistId()) == job)
        task.jobs_.remove(job->playlistId());
    job->complete(*result);
    // What the sync's downloads, parsers and batches freed goes back.
    releaseFreedMemorySoon();
}

} // namespace torvel
