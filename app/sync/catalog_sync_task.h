#pragma once
// The catalog side of the sync tasks: at most one running job per playlist;
// a second caller joins the running job and gets its result. A job checks
// on the main thread that the playlist can be synced (it exists, is not
// blocked, has its login) and that the device has room for a new generation
// (database size + 64 MiB), then runs the sync in a sync worker of its own
// (sync_worker.h), or on the main thread with the inline runner (tests).
// Every outcome is one CatalogSyncResult; afterwards free pages are given
// back and the job is completed.
//
// Destroying the task cancels and joins its running workers; pending
// generations they could not discard go with the next begin of the section.

#include "frame/clock.h"
#include "frame/json.h"
#include "sync/catalog_sync_job.h"
#include "sync/sync_worker.h"

#include <QHash>

namespace torvel {

class CatalogDatabase;

enum class CatalogSyncRunner { isolate, inlined };
TORVEL_ENUM_TABLE(CatalogSyncRunner, {isolate, u"isolate"}, {inlined, u"inline"});
// "CatalogSyncRunner.isolate".
inline QString toString(CatalogSyncRunner runner) { return qualifiedEnumText(runner); }

inline constexpr qint64 kSyncHeadroomBytes = 64 * 1024 * 1024;

// Free bytes on the database's device; none when unknown.
using FreeBytesSource = std::function<QCoro::Task<std::optional<qint64>>()>;
// A stored secret by key; none when nothing is stored.
using SecretReader = std::function<QCoro::Task<std::optional<QString>>(QString key)>;

// ok when the free space is unknown (the source failed or gave none) or at
// least the database size + 64 MiB; a negative reading counts as 0.
QCoro::Task<FreeSpaceCheck> checkFreeSpace(qint64 databaseSize, FreeBytesSource freeBytes);

class CatalogSyncTask {
public:
    struct Options {
        CatalogSyncRunner runner = CatalogSyncRunner::isolate;
        CatalogSyncTuning tuning;
        // The sync worker's body; runSyncWorker unless a test runs another.
        SyncWorkerEntry workerEntry = runSyncWorker;
    };

    CatalogSyncTask(CatalogDatabase &database, SecretReader credentials, FreeBytesSource freeBytes, TimeSource now);
    CatalogSyncTask(CatalogDatabase &database, SecretReader credentials, FreeBytesSource freeBytes, TimeSource now,
                    Options options);
    ~CatalogSyncTask();
    CatalogSyncTask(const CatalogSyncTask &) = delete;
    CatalogSyncTask &operator=(const CatalogSyncTask &) = delete;

    // The playlist's running job, or a new one that starts right after the
    // current step of the event loop (so the caller can subscribe first).
    std::shared_ptr<CatalogSyncJobState> jobFor(qint64 playlistId);
    // Runs or joins the playlist's job: the listener gets every value the job
    // publishes, the final one included, before the result. Never fails.
    QCoro::Task<CatalogSyncResult> runCatalogSync(qint64 playlistId, CatalogSyncJobState::Listener listener);

    // Asks the playlist's job, if there is one, to stop: it ends cancelled.
    void cancelJob(qint64 playlistId);

    bool hasJob(qint64 playlistId) const { return jobs_.contains(playlistId); }
    int runningWorkers() const { return workers_->running(); }

private:
    friend QCoro::Task<void> runCatalogSyncTask(CatalogSyncTask &task, std::shared_ptr<CatalogSyncJobState> job);
    QCoro::Task<CatalogSyncResult> runGuarded(std::shared_ptr<CatalogSyncJobState> job);

    CatalogDatabase &database_;
    SecretReader credentials_;
    FreeBytesSource freeBytes_;
    TimeSource now_;
    Options options_;
    QHash<qint64, std::shared_ptr<CatalogSyncJobState>> jobs_;
    std::shared_ptr<SyncWorkerRegistry> workers_ = std::make_shared<SyncWorkerRegistry>();
};

// The body of one job: preflight, the run, the vacuum, then completion.
QCoro::Task<void> runCatalogSyncTask(CatalogSyncTask &task, std::shared_ptr<CatalogSyncJobState> job);

} // namespace torvel
