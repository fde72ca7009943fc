/*
 * Runs database work on a worker and brings the outcome back to the thread of the client object.
 * Awaiting a job posts its body to the worker, and its completion returns through the client's
 * port as a queued call, so the coroutine resumes from the event loop. Table updates reported by
 * the worker take the same way back, mark the watches that read those tables as dirty and wake
 * them. Closing ends the watches, and destroying the client also ends waits whose jobs have not
 * come back.
 */
#include "data/catalog_database.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <algorithm>

namespace torvel {

namespace detail {
// The lock is held while the call is queued, so detach() cannot clear the target between the check
// and its use. Once detached, the function is dropped without being run.
void ClientPort::post(std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    if (target_)
        QMetaObject::invokeMethod(target_, std::move(fn), Qt::QueuedConnection);
}

void ClientPort::detach()
{
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}

int ClientPort::trackWaiter(std::function<void()> abandon)
{
    const int id = ++nextWaiter_;
    waiters_.emplace_back(id, std::move(abandon));
    return id;
}

void ClientPort::untrackWaiter(int id)
{
    std::erase_if(waiters_, [id](const auto &w) { return w.first == id; });
}

// The list is emptied before the loop, so an untrackWaiter() call made by a resumed coroutine
// cannot disturb the iteration.
void ClientPort::abandonWaiters()
{
    // A resumed coroutine may start or end other waits meanwhile.
    auto all = std::exchange(waiters_, {});
    for (auto &w : all)
        w.second();
}

// Held jointly by the awaiter, the job's closures and the tracked waiter, so it outlives a
// coroutine frame that ends before the worker is done with the job.
struct JobAwaiter::State {
    // Written by the worker, read once the job has ended.
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    // Client thread only: resumed already; given up by a client that went
    // away while the job was still on the worker.
    bool resumed = false;
    bool abandoned = false;
    int tracked = 0;
};

// A job's completion and its abandonment may both get here. The first one resumes the coroutine
// and the second finds the flag set, since resuming a handle twice is undefined behaviour.
void JobAwaiter::resumeOnce(const std::shared_ptr<State> &state)
{
    if (!std::exchange(state->resumed, true))
        std::exchange(state->waiter, {}).resume();
}

JobAwaiter::JobAwaiter(std::shared_ptr<DatabaseWorker> worker, std::shared_ptr<ClientPort> port,
                       std::function<void(SqlConnection &)> body, JobGroup group)
    : worker_(std::move(worker)), port_(std::move(port)), body_(std::move(body)), group_(group),
      state_(std::make_shared<State>())
{}

JobAwaiter::~JobAwaiter() = default;

void JobAwaiter::await_suspend(std::coroutine_handle<> h)
{
    // The handle and the tracking entry must be in place before the job is posted, because the
    // worker may finish it before this function returns.
    state_->waiter = h;
    state_->tracked = port_->trackWaiter([state = state_] {
        state->abandoned = true;
        resumeOnce(state);
    });
    auto resume = [state = state_, port = port_] {
        port->untrackWaiter(state->tracked);
        resumeOnce(state);
    };
    // Neither callback resumes the coroutine on the worker; both hand `resume` to the port. The
    // error is stored before that, so the client thread finds it complete in await_resume().
    worker_->post(DatabaseJob{
        [state = state_, port = port_, body = std::move(body_), resume](SqlConnection &c) -> std::function<void()> {
            try {
                body(c);
            } catch (...) {
                state->error = std::current_exception();
            }
            return [port, resume] { port->post(resume); };
        },
        [state = state_, port = port_, resume](std::exception_ptr e) {
            // A job that ends through this callback still resumes its waiter, which then throws
            // the error instead of staying suspended.
            state->error = e;
            port->post(resume);
        },
        group_});
}

void JobAwaiter::await_resume()
{
    // The worker may still be running the body: its error is not read.
    if (state_->abandoned)
        throw DatabaseError(DatabaseErrorKind::closed, QStringLiteral("The database is closed"));
    if (state_->error)
        std::rethrow_exception(state_->error);
}
} // namespace detail

std::unique_ptr<CatalogDatabase> CatalogDatabase::open(const QString &filePath)
{
    auto db = std::make_unique<CatalogDatabase>(DatabaseWorker::start(filePath));
    // Marks the worker as this client's own, so closing stops it. A client constructed directly on
    // a shared worker leaves it running.
    db->ownsWorker_ = true;
    return db;
}

std::unique_ptr<CatalogDatabase> CatalogDatabase::openReader(const CatalogDatabase &writer)
{
    auto db = std::make_unique<CatalogDatabase>(DatabaseWorker::startReader(writer.worker()));
    db->ownsWorker_ = true;
    return db;
}

std::unique_ptr<CatalogDatabase> openCatalogDatabase() { return CatalogDatabase::open(); }

CatalogDatabase::CatalogDatabase(std::shared_ptr<DatabaseWorker> worker, QObject *parent)
    : QObject(parent), worker_(std::move(worker)), port_(std::make_shared<detail::ClientPort>(this))
{
    qRegisterMetaType<torvel::TableSet>();
    // The raw pointer to this object is used only inside functions sent through the port, which
    // delivers nothing new after detach().
    listenerId_ = worker_->addListener([port = port_, self = this](TableSet tables, const std::vector<TableUpdate> &) {
        port->post([self, tables] { self->handleTablesUpdated(tables); });
    });
}

CatalogDatabase::~CatalogDatabase() { closeImpl(true); }

// The closed check runs inside the coroutine, so its error reaches the caller when the task is
// awaited.
QCoro::Task<void> CatalogDatabase::runJob(std::function<void(SqlConnection &)> body, JobGroup group)
{
    checkOpen();
    // Named locals: g++ 12 mishandles temporaries inside co_await expressions.
    detail::JobAwaiter awaiter(worker_, port_, std::move(body), group);
    co_await awaiter;
}

void CatalogDatabase::checkOpen() const
{
    if (closed_)
        throw DatabaseError(DatabaseErrorKind::closed, QStringLiteral("The database is closed"));
}

void CatalogDatabase::close() { closeImpl(false); }

// The destructor comes here even after close(). The first half is then skipped, but the port must
// still be detached and the remaining waits ended.
void CatalogDatabase::closeImpl(bool destroying)
{
    if (!closed_) {
        // Set before any stream resumes, so a coroutine that starts another job from there gets
        // the closed error.
        closed_ = true;
        // Strong references are gathered first, because a resumed coroutine may drop its stream or
        // register another while the loop runs.
        std::vector<std::shared_ptr<detail::WatchState>> open;
        for (auto &weak : watches_)
            if (auto s = weak.lock())
                open.push_back(s);
        for (auto &s : open) {
            s->closed = true;
            if (!s->waiter)
                continue;
            if (destroying) {
                // The object goes away: end the stream now.
                std::exchange(s->waiter, {}).resume();
            } else {
                wake(s);
            }
        }
        watches_.clear();
        worker_->removeListener(listenerId_);
        if (ownsWorker_)
            worker_->stop(); // runs what is queued, then closes the connection
    }
    if (!destroying)
        return;
    // Nothing reaches this client from now on. What the event loop would
    // still have resumed (the streams a close woke, jobs that have ended)
    // resumes now; a job still on the worker ends with a closed error. No
    // coroutine stays suspended on a client that is gone.
    port_->detach();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    port_->abandonWaiters();
}

void CatalogDatabase::registerWatch(const std::shared_ptr<detail::WatchState> &state)
{
    std::erase_if(watches_, [](const auto &w) { return w.expired(); });
    watches_.push_back(state);
}

// True when each watch is gone, closed, or suspended with no change pending; with no watches it is
// true as well.
bool CatalogDatabase::watchesSettled() const
{
    return std::all_of(watches_.begin(), watches_.end(), [](const std::weak_ptr<detail::WatchState> &weak) {
        const auto s = weak.lock();
        return !s || s->closed || (s->waiter && !s->dirty);
    });
}

void CatalogDatabase::wake(const std::shared_ptr<detail::WatchState> &state)
{
    if (!state->waiter)
        return;
    // Taking the handle out makes several updates in a row queue one resume: the second finds no
    // waiter and returns.
    auto h = std::exchange(state->waiter, {});
    std::weak_ptr<detail::WatchState> weak = state;
    // Resumed from the event loop, never from inside this notification; not
    // at all when the stream was dropped meanwhile.
    port_->post([weak, h] {
        if (auto s = weak.lock())
            h.resume();
    });
}

void CatalogDatabase::handleTablesUpdated(TableSet tables)
{
    if (closed_)
        return;
    std::vector<std::shared_ptr<detail::WatchState>> hit;
    for (auto &weak : watches_)
        if (auto s = weak.lock(); s && s->tables.intersects(tables))
            hit.push_back(s);
    for (auto &s : hit) {
        // Set even when the stream is not suspended and wake() does nothing, so a change that
        // arrives while it is busy is still recorded.
        s->dirty = true;
        wake(s);
    }
    emit tablesUpdated(tables);
}

// The updates are announced from the worker through its connection. No caller waits for this job,
// so it returns no follow-up and its error handler is empty.
void CatalogDatabase::notifyTableUpdates(std::vector<TableUpdate> updates)
{
    if (closed_)
        return;
    worker_->post(DatabaseJob{[updates = std::move(updates)](SqlConnection &c) -> std::function<void()> {
                                  c.notify(updates);
                                  return {};
                              },
                              [](std::exception_ptr) {}});
}

QCoro::Task<SqlResult> CatalogDatabase::execute(QString sql, SqlArgs args)
{
    auto body = [sql = std::move(sql), args = std::move(args)](SqlConnection &c) { return c.execute(sql, args); };
    auto task = run(std::move(body));
    co_return co_await std::move(task);
}

QCoro::AsyncGenerator<SqlResult> CatalogDatabase::watchQuery(TableSet tables, QString sql, SqlArgs args)
{
    return watch<SqlResult>(
        tables, [sql = std::move(sql), args = std::move(args)](SqlConnection &c) { return c.execute(sql, args); });
}

QCoro::Task<void> CatalogDatabase::incrementalVacuum()
{
    auto body = [](SqlConnection &c) {
        sqlite3 *db = c.handle();
        char *err = nullptr;
        const int rc = sqlite3_exec(db, "PRAGMA incremental_vacuum", nullptr, nullptr, &err);
        // The message is copied before SQLite's buffer is freed; without a message the text stays
        // empty, and freeing null does nothing.
        const QString msg = err ? QString::fromUtf8(err) : QString();
        sqlite3_free(err);
        if (rc != SQLITE_OK)
            throw DatabaseError(DatabaseErrorKind::sql, msg, sqlite3_extended_errcode(db));
    };
    auto task = run(std::move(body));
    co_await std::move(task);
}

// Multiplies the page count by the page size, so 1000 pages of 4096 bytes give 4096000. Free pages
// inside the file count too.
QCoro::Task<qint64> CatalogDatabase::databaseSizeBytes()
{
    auto body = [](SqlConnection &c) {
        const SqlResult pages = c.execute(QStringLiteral("PRAGMA page_count"));
        const SqlResult size = c.execute(QStringLiteral("PRAGMA page_size"));
        return pages.rows.at(0).value(QStringLiteral("page_count")).toInt() *
               size.rows.at(0).value(QStringLiteral("page_size")).toInt();
    };
    auto task = run(std::move(body));
    co_return co_await std::move(task);
}

TORVEL_DATABASE_RESULT_TEMPLATES()

} // namespace torvel
