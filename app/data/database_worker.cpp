#include "data/database_worker.h"

#include "data/catalog_schema.h"
#include "data/search_dao.h"
#include "data/section_indexes.h"
#include "frame/freed_memory.h"
#include "frame/log.h"
#include "frame/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <future>

namespace torvel {

namespace {
std::mutex gTempDirMutex;
bool gTempDirSet = false;
int gTempDirAssignments = 0;

// SQLite's library-wide temporary directory, set once per process before the
// first connection is prepared.
void setTemporaryDirectoryOnce()
{
    std::lock_guard lock(gTempDirMutex);
    if (gTempDirSet)
        return;
    const QByteArray dir = QDir::tempPath().toUtf8();
    char *value = sqlite3_mprintf("%s", dir.constData());
    if (!value)
        throw DatabaseError(DatabaseErrorKind::open, QStringLiteral("cannot set the temporary directory of SQLite"));
    sqlite3_free(sqlite3_temp_directory);
    sqlite3_temp_directory = value;
    gTempDirSet = true;
    ++gTempDirAssignments;
}

void exec(sqlite3 *db, const QString &sql, DatabaseErrorKind kind = DatabaseErrorKind::open)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw DatabaseError(kind, msg + QStringLiteral(" (in: ") + sql + QLatin1Char(')'),
                            sqlite3_extended_errcode(db));
    }
}

qint64 pragmaInt(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(s);
        throw DatabaseError(DatabaseErrorKind::open, msg, sqlite3_extended_errcode(db));
    }
    const int rc = sqlite3_step(s);
    const qint64 v = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DatabaseError(DatabaseErrorKind::open, QString::fromUtf8(sqlite3_errmsg(db)),
                            sqlite3_extended_errcode(db));
    return v;
}

// The reader's page cache, in KiB: it keeps the full-text index pages and the
// rows a search checks, which SQLite's default of 2 MB would read from the
// file again on every search.
constexpr int kReaderCacheKib = 32 * 1024;

// Once a worker has had no job for this long, its connection gives the pages
// of its cache back (the next reads find them in the system's file cache):
// after a sync, the writer's and the reader's caches would otherwise keep
// up to 96 MB resident for as long as the program rests.
constexpr std::chrono::seconds kCacheRest{5};
// The log file keeps its length when it is started afresh, and is written
// over from its start: cutting it back at every restart had the next commit
// (or the restart, which holds every writer back while it runs) free the
// file's pages and the system allocate them again (tens of milliseconds for
// a file of a few hundred MB). It is cut to nothing once the worker rests.
constexpr qint64 kLogFileLimitBytes = -1;
// How many passive copies a restart of the log tries, a millisecond apart,
// before it tries to start the log afresh.
constexpr int kRestartCatchUpPasses = 50;

// Connection settings, on every opening, before any other statement.
// The writer, the reader and the checkpoint connection share one file: a
// connection that finds another one opening the log (its recovery) or
// closing it gets "busy" for that moment, and waits it out instead of
// failing the job. That wait is short, so they are retried every millisecond (for at least
// kBusyWaitMs in all): SQLite's own timeout backs off to 100 ms between
// tries, and a screen's write held up by a lock of a few milliseconds would
// sleep on long after it was freed.
constexpr int kBusyWaitMs = 10'000;

int retrySoon(void *, int tries)
{
    if (tries >= kBusyWaitMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

void waitWhenBusy(sqlite3 *db) { sqlite3_busy_handler(db, &retrySoon, nullptr); }

// How long a restart of the log is tried again, a millisecond after each
// try, while readers still read the frames it would drop: as long as a lock
// is waited for.
constexpr std::chrono::milliseconds kRestartTriesFor{kBusyWaitMs};

void configureConnection(sqlite3 *db)
{
    for (const char *sql : {"PRAGMA auto_vacuum = INCREMENTAL;", "PRAGMA journal_mode = WAL;",
                            "PRAGMA synchronous = NORMAL;", "PRAGMA foreign_keys = ON;", "PRAGMA temp_store = MEMORY;"})
        exec(db, QString::fromLatin1(sql));
}

// Creates the schema of a new file. Everything after auto_vacuum runs in one
// transaction together with the version, so that a creation cut off part-way
// leaves a file of version 0 that the next opening creates again. Indexes that
// already exist (a file left half-made by a build that created statement by
// statement) are kept.
void createSchema(sqlite3 *db)
{
    exec(db, QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL;"));
    exec(db, QStringLiteral("BEGIN"));
    try {
        createCatalogSchema(db);
        exec(db, QStringLiteral("PRAGMA user_version = %1;").arg(kSchemaVersion));
        exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Builds again the indexes a sync had dropped when it was cut off.
void restoreIndexesOf(sqlite3 *db)
{
    exec(db, QStringLiteral("BEGIN"));
    try {
        if (restoreSchemaIndexes(db))
            logLine(QStringLiteral("[db] indexes left out by an interrupted sync were built again"));
        exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}
} // namespace

int sqliteTemporaryDirectoryAssignments()
{
    std::lock_guard lock(gTempDirMutex);
    return gTempDirAssignments;
}

std::shared_ptr<DatabaseWorker> DatabaseWorker::start(const QString &filePath)
{
    std::shared_ptr<DatabaseWorker> w(new DatabaseWorker(filePath));
    w->thread_ = std::thread([raw = w.get()] { raw->loop(); });
    return w;
}

std::shared_ptr<DatabaseWorker> DatabaseWorker::startReader(std::shared_ptr<DatabaseWorker> writer)
{
    std::shared_ptr<DatabaseWorker> r(new DatabaseWorker(QString()));
    r->writer_ = std::move(writer);
    r->writerListener_ = r->writer_->addListener(
        [raw = r.get()](TableSet tables, const std::vector<TableUpdate> &expanded) { raw->forward(tables, expanded); });
    r->thread_ = std::thread([raw = r.get()] { raw->loop(); });
    return r;
}

void DatabaseWorker::forward(TableSet tables, const std::vector<TableUpdate> &expanded)
{
    std::lock_guard lock(listenersMutex_);
    for (const auto &[id, listener] : listeners_)
        listener(tables, expanded);
}

// Waits until the writer has run its opening, then opens its file read-only.
void DatabaseWorker::openReader()
{
    try {
        auto opened = std::make_shared<std::promise<void>>();
        writer_->post(DatabaseJob{[opened](SqlConnection &) -> std::function<void()> {
                                      opened->set_value();
                                      return {};
                                  },
                                  [opened](std::exception_ptr e) { opened->set_exception(e); }});
        opened->get_future().get();
        const QString path = writer_->filePath();
        {
            std::lock_guard lock(mutex_);
            path_ = path;
        }
        const int rc = sqlite3_open_v2(QDir::toNativeSeparators(path).toUtf8().constData(), &db_,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            throw DatabaseError(
                DatabaseErrorKind::open,
                QStringLiteral("cannot open the database file to read: ") + QString::fromUtf8(sqlite3_errstr(rc)), rc);
        sqlite3_extended_result_codes(db_, 1);
        waitWhenBusy(db_);
        exec(db_, QStringLiteral("PRAGMA query_only = ON;"));
        exec(db_, QStringLiteral("PRAGMA cache_size = -%1;").arg(kReaderCacheKib));
        exec(db_, QStringLiteral("PRAGMA temp_store = MEMORY;"));
        registerSearchFunctions(db_);
        connection_ = std::make_unique<SqlConnection>(db_);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[db] opening the catalog reader failed: ") + QString::fromUtf8(e.what()));
        openError_ = std::current_exception();
        connection_.reset();
        if (db_) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
    }
}

DatabaseWorker::DatabaseWorker(QString filePath) : path_(std::move(filePath)) {}

DatabaseWorker::~DatabaseWorker() { stop(); }

QString DatabaseWorker::filePath() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

void DatabaseWorker::post(DatabaseJob job)
{
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            if (!job.group.yieldsToOthers())
                ++waitingFirst_;
            job.posted = grouping_.clock();
            queue_.push_back(std::move(job));
            wake_.notify_one();
            return;
        }
    }
    job.fail(
        std::make_exception_ptr(DatabaseError(DatabaseErrorKind::closed, QStringLiteral("The database is closed"))));
}

void DatabaseWorker::stop()
{
    if (writer_ && writerListener_) {
        writer_->removeListener(writerListener_);
        writerListener_ = 0;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        stopping_ = true;
        wake_.notify_one();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

bool DatabaseWorker::stopped() const
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

int DatabaseWorker::addListener(Listener listener)
{
    std::lock_guard lock(listenersMutex_);
    const int id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void DatabaseWorker::removeListener(int id)
{
    std::lock_guard lock(listenersMutex_);
    std::erase_if(listeners_, [id](const auto &l) { return l.first == id; });
}

void DatabaseWorker::open()
{
    try {
        setTemporaryDirectoryOnce();
        QString path;
        {
            std::lock_guard lock(mutex_);
            if (path_.isEmpty())
                path_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QDir::separator() +
                        QStringLiteral("torvel.sqlite");
            path = path_;
        }
        const QString folder = QFileInfo(path).absolutePath();
        if (!makePrivateFolder(folder))
            throw DatabaseError(DatabaseErrorKind::open, QStringLiteral("cannot create the database folder"));
        // The catalog holds the user's history and logins: the file is the
        // user's alone. SQLite gives its log and shared-memory files the
        // mode of the database file; those an earlier run left are
        // tightened too. What fails here fails again in SQLite's own open,
        // which says why.
        makePrivateFile(path);
        for (const QString &companion : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
            if (QFileInfo::exists(companion))
                makePrivateFile(companion);
        const int rc = sqlite3_open_v2(QDir::toNativeSeparators(path).toUtf8().constData(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            throw DatabaseError(
                DatabaseErrorKind::open,
                QStringLiteral("cannot open the database file: ") + QString::fromUtf8(sqlite3_errstr(rc)), rc);
        sqlite3_extended_result_codes(db_, 1);
        waitWhenBusy(db_);
        // The stored version is checked before anything is written, so that
        // a file of another version stays exactly as it was.
        const qint64 version = pragmaInt(db_, "PRAGMA user_version;");
        if (version != 0 && version != kSchemaVersion)
            throw DatabaseError(DatabaseErrorKind::schemaVersion,
                                QStringLiteral("The schema version changed from %1 to %2 without an upgrade strategy")
                                    .arg(version)
                                    .arg(kSchemaVersion));
        configureConnection(db_);
        exec(db_, QStringLiteral("PRAGMA cache_size = -%1;").arg(kWriterCacheKib));
        // A sync's batches dirty the same index pages again and again; a
        // checkpoint after every few batches copies each of them once
        // instead of once per batch. It runs on a connection and thread of
        // its own, beside the writer, so that no job waits for the copy and
        // its sync to disk (a commit would otherwise run it).
        exec(db_, QStringLiteral("PRAGMA wal_autocheckpoint = 0;"));
        exec(db_, QStringLiteral("PRAGMA journal_size_limit = %1;").arg(kLogFileLimitBytes));
        if (version == 0)
            createSchema(db_);
        else
            restoreIndexesOf(db_);
        exec(db_, QStringLiteral("PRAGMA foreign_keys = ON;"));
        registerSearchFunctions(db_);
        connection_ = std::make_unique<SqlConnection>(db_);
        sqlite3_wal_hook(db_, &DatabaseWorker::walCommitted, this);
        checkpointer_ = std::thread([this] { checkpointLoop(); });
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[db] opening the catalog database failed: ") + QString::fromUtf8(e.what()));
        openError_ = std::current_exception();
        connection_.reset();
        if (db_) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
    }
}

void DatabaseWorker::announce(const std::vector<TableUpdate> &raw)
{
    if (raw.empty())
        return;
    const std::vector<TableUpdate> expanded = expandTableUpdates(raw);
    const TableSet tables = tablesOf(expanded);
    std::lock_guard lock(listenersMutex_);
    for (const auto &[id, listener] : listeners_)
        listener(tables, expanded);
}

void DatabaseWorker::loop()
{
    if (writer_)
        openReader();
    else
        open();
    // Whether the connection's cache may hold pages read since its last rest.
    bool cacheHeld = true;
    for (;;) {
        // A commit of the last job made the log long: it is started afresh
        // before the worker waits for more. A log file left long by the
        // writes before is cut once nothing has come for a while.
        if (restartDue_ && !groupOpen_)
            restartLog();
        if (cutDue_ && !groupOpen_ && !openError_) {
            bool idle = false;
            {
                // A pause between a sync's batches is no end of work: the
                // cut waits for the grouping's idle time first.
                std::unique_lock lock(mutex_);
                idle = !wake_.wait_for(lock, grouping_.idle, [this] { return stopping_ || !idleLocked(); });
            }
            if (idle)
                restartLog(true);
        }
        std::optional<DatabaseJob> job;
        bool drained = false;
        bool background = false;
        bool rested = false;
        {
            std::unique_lock lock(mutex_);
            const auto ready = [this] { return stopping_ || !idleLocked(); };
            // An open shared transaction waits a while for the next batch; a
            // cut that a reader held up is tried again after another rest.
            if (groupOpen_ || cutDue_)
                wake_.wait_for(lock, grouping_.idle, ready);
            else if (cacheHeld)
                rested = !wake_.wait_for(lock, kCacheRest, ready);
            else
                wake_.wait(lock, ready);
            if (!queue_.empty()) {
                auto next = std::find_if(queue_.begin(), queue_.end(),
                                         [](const DatabaseJob &j) { return !j.group.yieldsToOthers(); });
                if (next == queue_.end()) {
                    next = queue_.begin();
                } else if (groupOpen_ && grouping_.clock() - next->posted < grouping_.hold) {
                    // The batches queued before it go on in the shared
                    // transaction while it may still wait.
                    const auto batch = std::find_if(
                        queue_.begin(), next, [](const DatabaseJob &j) { return j.group.role == JobGroupRole::batch; });
                    if (batch != next)
                        next = batch;
                }
                job = std::move(*next);
                queue_.erase(next);
                if (!job->group.yieldsToOthers())
                    --waitingFirst_;
            } else {
                drained = stopping_;
                background = !stopping_ && backgroundEnabled_ && !background_.empty();
            }
        }
        if (rested) {
            if (db_)
                sqlite3_db_release_memory(db_);
            cacheHeld = false;
            releaseFreedMemorySoon();
            continue;
        }
        if (background) {
            if (openError_) {
                std::lock_guard lock(mutex_);
                background_.clear(); // nothing to work on
            } else {
                runBackgroundStep();
                cacheHeld = true;
            }
            continue;
        }
        if (groupOpen_ && (!job || job->group.role != JobGroupRole::batch || groupWorkDone()))
            commitGroup();
        if (restartDue_ && !groupOpen_ && !drained) {
            // The job taken goes back to the front of the queue; it waits
            // for the restart like the rest if it yields.
            if (job) {
                std::lock_guard lock(mutex_);
                if (!job->group.yieldsToOthers())
                    ++waitingFirst_;
                queue_.push_front(std::move(*job));
                job.reset();
            }
            restartLog();
            continue;
        }
        if (drained)
            break;
        if (!job)
            continue;
        if (openError_) {
            job->fail(openError_);
            continue;
        }
        if (groupRefuses(*job))
            continue;
        runJob(*job);
        cacheHeld = true;
    }
    stopCheckpointer();
    connection_.reset();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

// After every commit of the writer, on its thread.
int DatabaseWorker::walCommitted(void *self, sqlite3 *, const char *, int frames)
{
    auto *worker = static_cast<DatabaseWorker *>(self);
    worker->logFrames_ = frames;
    if (frames >= worker->restartPages_.load() + worker->restartSlack_)
        worker->restartDue_ = true;
    if (frames < worker->checkpointPages_.load())
        return SQLITE_OK;
    worker->cutDue_ = true;
    std::lock_guard lock(worker->checkpointMutex_);
    worker->checkpointWanted_ = true;
    worker->checkpointWake_.notify_one();
    return SQLITE_OK;
}

// The log is started afresh between two commits, never inside a job: the
// worker holds the jobs that yield (the sync's batches, its other jobs and
// background work) back, so that no commit adds to the log, and asks the
// checkpoint thread to copy it into the file; jobs that do not yield (the
// screens') run meanwhile. On the writer's own thread the copy and its sync
// to disk would make every screen job posted meanwhile wait for them. The
// last step, which starts the log afresh (and cuts its file to nothing, when
// `cut`), runs on the writer's own connection and never waits for a lock: a
// reader that still reads frames it would drop makes it give up at once, and
// it is tried again a millisecond later, the screens' jobs running between
// the tries (a cut is tried again once the worker has rested once more). On
// another connection it would hold the log's write lock while it waits for
// that reader, and a screen's write meanwhile would wait for the lock until
// SQLite gave up ("database is locked").
void DatabaseWorker::restartLog(bool cut)
{
    restartDue_ = false;
    if (cut)
        cutDue_ = false;
    if (!checkpointer_.joinable())
        return;
    int rc = SQLITE_BUSY;
    const auto giveUp = std::chrono::steady_clock::now() + kRestartTriesFor;
    for (;;) {
        copyLogBesideScreens();
        rc = startLogAfresh(cut);
        if (rc != SQLITE_BUSY || cut || std::chrono::steady_clock::now() >= giveUp ||
            !runScreenJobsFor(std::chrono::milliseconds(1)))
            break;
    }
    if (cut)
        ++logCutTries_;
    else if (rc == SQLITE_OK)
        ++logRestarts_;
    // The screens' commits meanwhile asked for this restart again. A reader
    // that kept its snapshot through all the tries keeps the log as it is:
    // the next try comes after another checkpoint's length.
    restartDue_ = false;
    if (cut)
        cutDue_ = rc == SQLITE_BUSY;
    else
        restartSlack_ = rc == SQLITE_OK ? 0 : std::max(0, logFrames_ - restartPages_.load()) + checkpointPages_.load();
}

// Has the checkpoint thread copy the whole log into the file with passive
// copies, which hold no lock; runs the screens' jobs meanwhile.
void DatabaseWorker::copyLogBesideScreens()
{
    {
        std::lock_guard lock(mutex_);
        restartFinished_ = false;
    }
    {
        std::lock_guard lock(checkpointMutex_);
        restartWanted_ = true;
        checkpointWake_.notify_one();
    }
    for (;;) {
        std::optional<DatabaseJob> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return restartFinished_ || waitingFirst_.load() > 0; });
            if (restartFinished_)
                return;
            job = takeScreenJobLocked();
        }
        runJob(*job);
    }
}

// Runs the screens' jobs that come for `time`; returns false when the
// worker is stopping meanwhile.
bool DatabaseWorker::runScreenJobsFor(std::chrono::steady_clock::duration time)
{
    const auto until = std::chrono::steady_clock::now() + time;
    for (;;) {
        std::optional<DatabaseJob> job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_until(lock, until, [this] { return stopping_ || waitingFirst_.load() > 0; }))
                return true;
            if (stopping_)
                return false;
            job = takeScreenJobLocked();
        }
        runJob(*job);
    }
}

std::optional<DatabaseJob> DatabaseWorker::takeScreenJobLocked()
{
    const auto next =
        std::find_if(queue_.begin(), queue_.end(), [](const DatabaseJob &j) { return !j.group.yieldsToOthers(); });
    DatabaseJob job = std::move(*next);
    queue_.erase(next);
    --waitingFirst_;
    return job;
}

// Starts the log afresh once all of it is in the file (a restarting or
// truncating checkpoint, without SQLite's wait for locks); SQLITE_BUSY when a
// reader still reads frames it would drop, or the checkpoint thread is
// copying.
int DatabaseWorker::startLogAfresh(bool cut)
{
    sqlite3_busy_handler(db_, nullptr, nullptr);
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, cut ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_RESTART,
                                             nullptr, nullptr);
    waitWhenBusy(db_);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        logLine((cut ? QStringLiteral("[db] the log could not be cut: ")
                     : QStringLiteral("[db] the log could not be started afresh: ")) +
                QString::fromUtf8(sqlite3_errmsg(db_)));
    return rc;
}

bool DatabaseWorker::idleLocked() const { return queue_.empty() && (!backgroundEnabled_ || background_.empty()); }

// Copies the log into the file whenever the writer's commits have made it
// long: a passive checkpoint, which never waits for the writer or a reader
// and leaves the frames it cannot copy yet for the next one. The writer
// starts the log afresh at its next write when everything was copied before
// it began, which a sync that commits one transaction after another rarely
// lets happen; the worker then asks for a restart (restartLog).
void DatabaseWorker::checkpointLoop()
{
    sqlite3 *db = nullptr;
    const QString path = filePath();
    if (sqlite3_open_v2(QDir::toNativeSeparators(path).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        logLine(QStringLiteral("[db] the checkpoint connection could not open: ") +
                QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close_v2(db);
        db = nullptr;
    } else {
        waitWhenBusy(db);
        // A first read finds the file in WAL mode and opens its log.
        const QByteArray setup = QStringLiteral("PRAGMA wal_autocheckpoint = 0; PRAGMA journal_size_limit = %1; "
                                                "SELECT COUNT(*) FROM sqlite_master;")
                                     .arg(kLogFileLimitBytes)
                                     .toUtf8();
        sqlite3_exec(db, setup.constData(), nullptr, nullptr, nullptr);
    }
    for (;;) {
        bool restart = false;
        {
            std::unique_lock lock(checkpointMutex_);
            checkpointWake_.wait(lock, [this] { return checkpointStopping_ || checkpointWanted_ || restartWanted_; });
            if (checkpointStopping_ && !restartWanted_)
                break;
            restart = std::exchange(restartWanted_, false);
            checkpointWanted_ = false;
        }
        if (restart) {
            if (db)
                copyWholeLogOf(db);
            ++checkpoints_;
            std::lock_guard lock(mutex_);
            restartFinished_ = true;
            wake_.notify_all();
            continue;
        }
        if (!db)
            continue;
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            logLine(QStringLiteral("[db] a checkpoint failed: ") + QString::fromUtf8(sqlite3_errmsg(db)));
        ++checkpoints_;
    }
    sqlite3_close_v2(db);
}

// Copies the whole log into the file while the writer adds nothing to it:
// passive copies, a moment apart, until every frame is in the file. They
// hold no lock, so a screen's write goes on meanwhile, and a reader that
// still uses older frames finishes its short read.
void DatabaseWorker::copyWholeLogOf(sqlite3 *db)
{
    for (int pass = 0; pass < kRestartCatchUpPasses; ++pass) {
        int frames = 0, copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            break;
        if (rc == SQLITE_OK && copied >= frames)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Before the writer closes (which copies what is left of the log itself).
void DatabaseWorker::stopCheckpointer()
{
    if (!checkpointer_.joinable())
        return;
    {
        std::lock_guard lock(checkpointMutex_);
        checkpointStopping_ = true;
        checkpointWake_.notify_one();
    }
    checkpointer_.join();
}

int DatabaseWorker::checkpoints() const { return checkpoints_.load(); }

int DatabaseWorker::logRestarts() const { return logRestarts_.load(); }

int DatabaseWorker::logCutTries() const { return logCutTries_.load(); }

void DatabaseWorker::setLogLimits(LogLimits limits)
{
    checkpointPages_ = limits.checkpointPages;
    restartPages_ = limits.restartPages;
}

void DatabaseWorker::setJobObserver(JobObserver observer)
{
    std::lock_guard lock(mutex_);
    observer_ = observer ? std::make_shared<const JobObserver>(std::move(observer)) : nullptr;
}

int DatabaseWorker::traceStatement(unsigned, void *self, void *statement, void *nanoseconds)
{
    auto *worker = static_cast<DatabaseWorker *>(self);
    const std::chrono::nanoseconds took(*static_cast<const sqlite3_int64 *>(nanoseconds));
    if (!worker->tracing_ || took <= worker->current_.slowestTime)
        return 0;
    const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
    // A transaction's own statements name no job.
    for (const char *control : {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"})
        if (sqlite3_strnicmp(sql, control, int(qstrlen(control))) == 0)
            return 0;
    worker->current_.slowestTime = took;
    worker->current_.slowestSql = QString::fromUtf8(sql);
    return 0;
}

int DatabaseWorker::cutForWaitingJob(void *self)
{
    return static_cast<DatabaseWorker *>(self)->waitingFirst_.load(std::memory_order_relaxed) > 0 ? 1 : 0;
}

void DatabaseWorker::runJob(DatabaseJob &job)
{
    std::shared_ptr<const JobObserver> observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (bool(observer) != tracing_) {
        tracing_ = bool(observer);
        sqlite3_trace_v2(db_, tracing_ ? SQLITE_TRACE_PROFILE : 0, tracing_ ? &traceStatement : nullptr, this);
    }
    if (tracing_)
        current_ = DatabaseJobTrace{.start = std::chrono::steady_clock::now()};
    joinGroup(job);
    // Checked every so many virtual machine steps: often enough that a cut
    // comes within a millisecond, rarely enough to cost nothing.
    constexpr int kStepsBetweenChecks = 1000;
    if (job.group.interruptible && db_)
        sqlite3_progress_handler(db_, kStepsBetweenChecks, &DatabaseWorker::cutForWaitingJob, this);
    std::function<void()> deliver = job.run(*connection_);
    if (job.group.interruptible && db_)
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    bool commitNow = false;
    if (groupOpen_) {
        commitNow = checkGroupAfterJob();
    } else {
        if (connection_->abandonOpenTransaction())
            logLine(QStringLiteral("[db] a job left a transaction open; it was rolled back"));
        announce(connection_->takeUpdates());
    }
    reportTrace();
    if (deliver)
        deliver();
    // The batch's client goes on while its shared transaction commits.
    if (commitNow)
        commitGroup();
}

void DatabaseWorker::setBatchGrouping(BatchGrouping grouping)
{
    std::lock_guard lock(mutex_);
    grouping_ = std::move(grouping);
}

int DatabaseWorker::batchCommits() const { return batchCommits_.load(); }

bool DatabaseWorker::groupWorkDone() const
{
    std::lock_guard lock(mutex_);
    return grouping_.clock() - groupStart_ >= grouping_.work;
}

// A batch or seal of a key whose batches were lost fails instead of running;
// an open clears the loss.
bool DatabaseWorker::groupRefuses(DatabaseJob &job)
{
    const JobGroup g = job.group;
    if (g.role == JobGroupRole::none || !lostKeys_.contains(g.key))
        return false;
    if (g.role == JobGroupRole::open) {
        lostKeys_.erase(g.key);
        return false;
    }
    if (g.role == JobGroupRole::seal)
        lostKeys_.erase(g.key);
    job.fail(std::make_exception_ptr(
        DatabaseError(DatabaseErrorKind::state, QStringLiteral("earlier writes of this generation were rolled back"))));
    return true;
}

void DatabaseWorker::joinGroup(const DatabaseJob &job)
{
    if (job.group.role != JobGroupRole::batch || !connection_)
        return;
    // A batch that finds no shared transaction runs in one of its own.
    if (openGroup())
        groupKeys_.insert(job.group.key);
}

bool DatabaseWorker::openGroup()
{
    if (groupOpen_)
        return true;
    try {
        connection_->beginShared();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[db] a shared transaction could not begin: ") + QString::fromUtf8(e.what()));
        connection_->abandonOpenTransaction();
        return false;
    }
    groupOpen_ = true;
    std::lock_guard lock(mutex_);
    groupStart_ = grouping_.clock();
    return true;
}

// After a job inside the shared transaction: its updates wait for the
// commit; a transaction that SQLite gave up, or that the job left nested, is
// lost. Returns whether it has done its share of work and is to commit.
bool DatabaseWorker::checkGroupAfterJob()
{
    std::vector<TableUpdate> updates = connection_->takeUpdates();
    if (!connection_->holdsTransaction() || connection_->depth() != 1) {
        loseGroup();
        return false;
    }
    groupUpdates_.insert(groupUpdates_.end(), updates.begin(), updates.end());
    return groupWorkDone();
}

void DatabaseWorker::commitGroup()
{
    if (!groupOpen_)
        return;
    if (tracing_)
        current_ = DatabaseJobTrace{.start = std::chrono::steady_clock::now()};
    try {
        connection_->commitShared();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[db] committing grouped writes failed: ") + QString::fromUtf8(e.what()));
        loseGroup();
        return;
    }
    groupOpen_ = false;
    groupKeys_.clear();
    ++batchCommits_;
    announce(std::exchange(groupUpdates_, {}));
    if (tracing_) {
        current_.slowestSql = QStringLiteral("COMMIT of grouped writes");
        current_.slowestTime = std::chrono::steady_clock::now() - current_.start;
    }
    reportTrace();
}

void DatabaseWorker::reportTrace()
{
    if (!tracing_)
        return;
    std::shared_ptr<const JobObserver> observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    current_.end = std::chrono::steady_clock::now();
    if (observer)
        (*observer)(current_);
}

void DatabaseWorker::postBackground(BackgroundStep step)
{
    std::lock_guard lock(mutex_);
    if (stopping_)
        return;
    background_.push_back(std::move(step));
    wake_.notify_one();
}

bool DatabaseWorker::hasBackgroundWork() const
{
    std::lock_guard lock(mutex_);
    return !background_.empty();
}

void DatabaseWorker::setBackgroundEnabled(bool enabled)
{
    std::lock_guard lock(mutex_);
    backgroundEnabled_ = enabled;
    wake_.notify_one();
}

void DatabaseWorker::finishBackground(SqlConnection &c)
{
    for (;;) {
        BackgroundStep step;
        {
            std::lock_guard lock(mutex_);
            if (background_.empty())
                return;
            step = std::move(background_.front());
            background_.pop_front();
        }
        try {
            while (step(c)) {}
        } catch (const std::exception &e) {
            logLine(QStringLiteral("[db] background work failed: ") + QString::fromUtf8(e.what()));
        }
    }
}

// One part of the oldest background work, inside the shared transaction.
void DatabaseWorker::runBackgroundStep()
{
    BackgroundStep step;
    {
        std::lock_guard lock(mutex_);
        step = background_.front();
    }
    if (!openGroup()) {
        std::lock_guard lock(mutex_);
        background_.pop_front();
        return;
    }
    if (tracing_)
        current_ = DatabaseJobTrace{.start = std::chrono::steady_clock::now()};
    bool more = false;
    try {
        more = step(*connection_);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("[db] background work failed: ") + QString::fromUtf8(e.what()));
    }
    if (!more) {
        std::lock_guard lock(mutex_);
        background_.pop_front();
    }
    const bool commitNow = checkGroupAfterJob();
    reportTrace();
    if (commitNow)
        commitGroup();
}

void DatabaseWorker::loseGroup()
{
    logLine(QStringLiteral("[db] a transaction shared by batches was rolled back"));
    connection_->abandonOpenTransaction();
    lostKeys_.insert(groupKeys_.begin(), groupKeys_.end());
    groupKeys_.clear();
    groupUpdates_.clear();
    groupOpen_ = false;
}

} // namespace torvel
