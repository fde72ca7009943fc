#pragma once
// The database worker: one thread that owns the only SQLite connection to the
// catalog file and runs the jobs of all its clients one after another. It
// opens the file (creating the schema on a new one) before its first job; a
// failure to open is given to every job. After each job it announces the
// tables the job changed, expanded by the foreign-key rules, to every client
// (a batch job's, when the transaction it shares with the batches around it
// commits). Between jobs it does the background work it was given.

#include "data/sql_connection.h"
#include "data/table_updates.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace torvel {

// The writer connection's page cache, in KiB: it keeps the indexes of a whole
// catalog section while a sync writes it; SQLite's default of 2 MB would spill
// and re-read index pages on every batch.
inline constexpr int kWriterCacheKib = 64 * 1024;

// How a job takes part in the grouping of a sync's writes (see the worker).
// The key names what the writes belong to, e.g. one playlist's section.
enum class JobGroupRole {
    none,
    // A write into a generation that nothing reads yet: it may share one
    // transaction with the batches before and after it.
    batch,
    // Makes the key's batches visible (a flip): it fails when a shared
    // transaction holding some of them was lost, and clears the loss.
    seal,
    // Starts the key's writes afresh (a begin): it clears an earlier loss.
    open,
};

struct JobGroup {
    JobGroupRole role = JobGroupRole::none;
    qint64 key = 0;
    // Lets every waiting job that does not yield run first (a sync's own
    // jobs, so that a screen's write never queues behind them). Jobs of a
    // group role always yield.
    bool yields = false;
    // Lets a job that does not yield, posted while this one runs, cut it off:
    // SQLite stops the running statement with SQLITE_INTERRUPT (its
    // transaction rolls back), and the job's owner posts it again. For one
    // long statement that nothing waits for, such as an index build.
    bool interruptible = false;

    bool yieldsToOthers() const { return yields || interruptible || role != JobGroupRole::none; }
};

// The lengths of the write-ahead log, in pages (frames), that make the writer
// copy it into the file. After a commit that leaves the log checkpointPages
// long, a passive checkpoint copies what it can beside the writer. After one
// that leaves it restartPages long, the worker holds the jobs that yield back
// (the screens' jobs still run) until the log has been copied whole and
// started afresh from its first frame: with readers at work all the time and
// a sync committing one transaction after another, the passive copies never
// catch up with the log, and nothing else would ever start it afresh. The
// log file keeps its length meanwhile (frames are written over, in pages the
// system already holds); once the worker has had nothing to do for the
// batch grouping's idle time, a log that grew to checkpointPages or more is
// copied and cut to nothing.
struct LogLimits {
    int checkpointPages = 16 * 1024;
    int restartPages = 64 * 1024;
};

// A sync's job outside any group: it runs after the screens' waiting jobs.
inline constexpr JobGroup kYieldingJob{JobGroupRole::none, 0, true};
// A sync's job that a screen's job, posted meanwhile, cuts off.
inline constexpr JobGroup kInterruptibleJob{JobGroupRole::none, 0, true, true};

// A client's unit of work. run() must not throw; it returns what hands the
// result back to the client, which the worker calls after it has announced
// the job's table updates (so a client sees the notification of its own write
// before the write's result).
struct DatabaseJob {
    std::function<std::function<void()>(SqlConnection &)> run;
    std::function<void(std::exception_ptr)> fail;
    JobGroup group;
    // When it was posted, on the grouping's clock (set by post()).
    std::chrono::steady_clock::time_point posted{};
};

// When the worker commits a transaction shared by batches: as soon as a job
// that is not a batch is next, after `work` of time since the transaction
// began (read from `clock`), or when no job has come for `idle`. A job that
// does not yield lets the batches already queued go first while it has
// waited less than `hold`: a sync posts a batch as a few parts at once, and
// a commit between every two of them (a screen writing all the time) would
// write the same index pages into the log again and again.
struct BatchGrouping {
    std::chrono::steady_clock::duration work = std::chrono::milliseconds(250);
    std::chrono::steady_clock::duration idle = std::chrono::milliseconds(250);
    std::chrono::steady_clock::duration hold = std::chrono::milliseconds(30);
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
};

// What one job did, for benchmarks and diagnostics: when it ran and its
// slowest statement other than BEGIN, COMMIT and the like (the text as
// prepared, empty when it ran none).
struct DatabaseJobTrace {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point end;
    QString slowestSql;
    std::chrono::nanoseconds slowestTime{0};
};

class DatabaseWorker {
public:
    // Starts the worker for a file; an empty path means "torvel.sqlite" in the
    // application-support folder, looked up on the worker.
    static std::shared_ptr<DatabaseWorker> start(const QString &filePath);
    // A reader of the writer's file: a read-only connection on a thread of its
    // own, opened once the writer has opened (and, for a new file, created)
    // the file. In WAL mode its reads never wait behind the writer's jobs and
    // each read transaction sees one committed state. Its listeners hear the
    // writer's announcements.
    static std::shared_ptr<DatabaseWorker> startReader(std::shared_ptr<DatabaseWorker> writer);
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // Jobs run in the order posted, except that a job that does not yield
    // (JobGroup::yieldsToOthers) goes before the waiting ones that do.
    void post(DatabaseJob job);
    // Runs the jobs already queued, then closes the connection and ends the
    // thread. Jobs posted afterwards fail with a closed error.
    void stop();
    bool stopped() const;

    // Listeners are called on the worker thread with the expanded updates.
    using Listener = std::function<void(TableSet, const std::vector<TableUpdate> &)>;
    int addListener(Listener listener);
    void removeListener(int id);

    // The path of the file, once resolved.
    QString filePath() const;

    // Called on the worker thread after each job with its trace; none (the
    // default) turns tracing off. Statements are timed only while it is set.
    using JobObserver = std::function<void(const DatabaseJobTrace &)>;
    void setJobObserver(JobObserver observer);

    // Consecutive batch jobs share one transaction (their own transactions
    // nest in it as savepoints; their table updates are announced when it
    // commits), so a sync's rows reach the log once rather than once per
    // batch. A batch's result is delivered as soon as it ran: only rows of a
    // pending generation wait for the commit, and a crash loses nothing
    // else. When SQLite gives such a transaction up (or its commit fails),
    // the batch jobs of its keys fail from then on, and so does the next
    // seal of each key, until an open job of the key.
    void setBatchGrouping(BatchGrouping grouping);
    // How many shared transactions were committed (tests, diagnostics).
    int batchCommits() const;
    // How many checkpoints of the write-ahead log have run (tests, diagnostics).
    int checkpoints() const;
    // Sets the log's limits (tests use short ones).
    void setLogLimits(LogLimits limits);
    // How many times the log was copied whole and emptied to start afresh
    // (tests, diagnostics).
    int logRestarts() const;
    // How many times the worker tried to cut the log file to nothing once it
    // rested (tests, diagnostics).
    int logCutTries() const;

    // Asks for the log to be copied into the file and its file cut to
    // nothing once the worker rests, as after a long log: what a job just
    // overwrote (a removed secret) then leaves no older copy in the log.
    // Called from a job, on the worker thread.
    void cutLogWhenIdle() { cutDue_ = true; }

    // Work done only while no job waits: the worker calls step again and
    // again (it returns whether more remains), one part at a time, inside a
    // shared transaction that commits like a batch's, so any job posted
    // meanwhile waits for one part at most. Only work that nothing visible
    // depends on belongs here (rows of generations no reader looks at):
    // whatever is left when the worker stops or the process ends is simply
    // not done, and the step's owner must cope with that. A step that
    // throws is dropped.
    using BackgroundStep = std::function<bool(SqlConnection &)>;
    void postBackground(BackgroundStep step);
    // Whether background work remains (benchmarks, tests).
    bool hasBackgroundWork() const;
    // Holds background work back while false (tests); true by default.
    void setBackgroundEnabled(bool enabled);
    // Runs all background work to its end; only inside a job, on the
    // worker thread (tests, and whoever must see it done).
    void finishBackground(SqlConnection &c);

private:
    explicit DatabaseWorker(QString filePath);
    void loop();
    void open();
    void announce(const std::vector<TableUpdate> &raw);
    void openReader();
    void forward(TableSet tables, const std::vector<TableUpdate> &expanded);
    void runJob(DatabaseJob &job);
    // Batch grouping, worker thread only.
    bool groupRefuses(DatabaseJob &job);
    void joinGroup(const DatabaseJob &job);
    bool openGroup();
    bool checkGroupAfterJob();
    void commitGroup();
    void loseGroup();
    bool groupWorkDone() const;
    void runBackgroundStep();
    // Hands the current trace to the observer, when tracing.
    void reportTrace();
    static int traceStatement(unsigned type, void *self, void *statement, void *nanoseconds);
    // SQLite's progress handler while an interruptible job runs.
    static int cutForWaitingJob(void *self);
    // The log's checkpoints, on a thread and connection of their own.
    static int walCommitted(void *self, sqlite3 *db, const char *schema, int frames);
    void checkpointLoop();
    static void copyWholeLogOf(sqlite3 *db);
    void stopCheckpointer();
    // Between two commits: holds the yielding jobs back until the checkpoint
    // thread has started the log afresh (and cut its file to nothing, when
    // `cut`), and runs the others meanwhile.
    void restartLog(bool cut = false);
    void copyLogBesideScreens();
    bool runScreenJobsFor(std::chrono::steady_clock::duration time);
    std::optional<DatabaseJob> takeScreenJobLocked();
    int startLogAfresh(bool cut);
    // Whether no job and no background step waits (under mutex_).
    bool idleLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<DatabaseJob> queue_;
    // Jobs in queue_ that do not yield (changed under mutex_, read without).
    std::atomic<int> waitingFirst_{0};
    bool stopping_ = false;
    bool stopped_ = false;

    std::mutex listenersMutex_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;

    QString path_;
    sqlite3 *db_ = nullptr;
    std::unique_ptr<SqlConnection> connection_;
    std::exception_ptr openError_;
    std::thread thread_;
    std::shared_ptr<DatabaseWorker> writer_;      // set on a reader
    std::shared_ptr<const JobObserver> observer_; // guarded by mutex_
    bool tracing_ = false;                        // worker thread only
    DatabaseJobTrace current_;                    // worker thread only
    int writerListener_ = 0;

    BatchGrouping grouping_; // guarded by mutex_
    bool groupOpen_ = false; // worker thread only, like the rest of the group
    std::chrono::steady_clock::time_point groupStart_;
    std::set<qint64> groupKeys_; // keys of the batches in the open transaction
    std::set<qint64> lostKeys_;  // keys whose batches a lost transaction held
    std::vector<TableUpdate> groupUpdates_;
    std::atomic<int> batchCommits_{0};
    std::atomic<int> checkpoints_{0};
    std::atomic<int> logRestarts_{0};
    std::atomic<int> logCutTries_{0};
    std::atomic<int> checkpointPages_{LogLimits{}.checkpointPages};
    std::atomic<int> restartPages_{LogLimits{}.restartPages};
    // The log's length after the last commit, and whether it asks for a
    // restart; frames it may grow by beyond restartPages_ after a restart
    // that could not finish (worker thread only).
    int logFrames_ = 0;
    bool restartDue_ = false;
    int restartSlack_ = 0;
    // The log file grew to checkpointPages_ since it was last cut, a cut
    // was held up by a reader, or a job asked for one (worker thread only).
    bool cutDue_ = false;
    std::thread checkpointer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool checkpointWanted_ = false;         // guarded by checkpointMutex_
    bool restartWanted_ = false;            // guarded by checkpointMutex_
    bool checkpointStopping_ = false;       // guarded by checkpointMutex_
    bool restartFinished_ = false;          // guarded by mutex_
    std::deque<BackgroundStep> background_; // guarded by mutex_
    bool backgroundEnabled_ = true;         // guarded by mutex_
};

// Process-wide: how many times SQLite's temporary directory was set (at most once).
int sqliteTemporaryDirectoryAssignments();

} // namespace torvel
