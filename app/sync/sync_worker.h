#pragma once
// The sync worker: a QThread with its own event loop, its own client of the
// database worker and its own HTTP client (made by the run), in which one
// CatalogSyncRun runs. The two sides share nothing but messages, each a
// copied value delivered by a queued call to the other side's port:
//
//   worker -> supervisor: the worker's own port (first), progress, section
//   reports, log lines, the result (last), an error notice when the entry
//   failed, and the exit notice once the thread has ended.
//   supervisor -> worker: any message cancels the run (at once when it
//   exists, else right after it is made).
//
// superviseSyncWorker relays progress and reports to the job and returns the
// worker's result; a worker that ends without one is a failed, internal
// result after the generations it left pending are discarded.
//
// SyncWorkerRegistry keeps the running workers of a task: at exit they are
// cancelled and joined (a QThread destroyed while it runs ends the process).

#include "data/catalog_database.h"
#include "sync/catalog_sync_job.h"

#include <QThread>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace torvel {

struct SyncLogLine {
    QString text;
};

// Where messages to one side go: a port of the receiving thread.
using SyncPort = std::shared_ptr<detail::ClientPort>;

struct SyncWorkerExit {};
struct SyncWorkerError {
    QString text;
};
// The worker's own port: calling it, from any thread, asks the run to cancel.
struct SyncWorkerPort {
    std::function<void()> send;
};
using SyncWorkerMessage = std::variant<SyncWorkerPort, SyncProgress, SectionSyncReport, SyncLogLine, CatalogSyncResult,
                                       SyncWorkerError, SyncWorkerExit>;
using SyncMessageSink = std::function<void(SyncWorkerMessage)>;

struct SyncWorkerStart {
    // The database worker, for a client of the sync worker's own.
    std::shared_ptr<DatabaseWorker> connection;
    // Sends a message to the supervisor, from the worker's thread.
    SyncMessageSink replyPort;
    CatalogSyncRequest request;
};

// The body of the sync worker; runSyncWorker unless a test runs another.
using SyncWorkerEntry = std::function<QCoro::Task<void>(SyncWorkerStart)>;

QCoro::Task<void> runSyncWorker(SyncWorkerStart start);

class SyncWorkerRegistry {
public:
    struct Worker {
        QThread *thread = nullptr;
        // Asks the worker to cancel, from the main thread.
        std::function<void()> cancel;
    };
    SyncWorkerRegistry() = default;
    SyncWorkerRegistry(const SyncWorkerRegistry &) = delete;
    SyncWorkerRegistry &operator=(const SyncWorkerRegistry &) = delete;
    ~SyncWorkerRegistry() { shutDown(); }

    int add(Worker worker);
    void remove(int id);
    int running() const { return int(workers_.size()); }
    // Cancels every running worker and waits for its thread to end; new
    // workers are refused afterwards.
    void shutDown();
    bool isShutDown() const { return shutDown_; }

private:
    std::map<int, Worker> workers_;
    int next_ = 1;
    bool shutDown_ = false;
};

// Runs the request in a new sync worker and relays its messages to the job;
// `log` gets the worker's log lines.
QCoro::Task<CatalogSyncResult> superviseSyncWorker(CatalogDatabase &database, CatalogSyncRequest request,
                                                   std::shared_ptr<CatalogSyncJobState> job,
                                                   std::function<void(const QString &)> log,
                                                   std::shared_ptr<SyncWorkerRegistry> registry,
                                                   SyncWorkerEntry entry = runSyncWorker);

} // namespace torvel
