#pragma once
// CatalogDatabase: a client of the database worker, used from the thread it
// was created on. Clients co_await the results of statements that run on the
// worker; nothing blocks the calling thread. The object returned by
// openCatalogDatabase() starts the worker and owns it; the sync and guide
// workers build their own client over worker() in their own thread.
//
//   auto rows = co_await db.select<PlaylistRow>("SELECT * FROM playlists ORDER BY sort, id");
//   co_await db.transaction([](SqlConnection &c) { ... several statements ... });
//   QCORO_FOREACH (const auto &rows, db.watchRows<FavoriteRow>(TableSet{TableId::favorites}, sql, args)) ...
//
// Bodies passed to run() and transaction() run on the worker thread: they may
// use only the SqlConnection and values they own or that the awaiting
// coroutine keeps alive (it is suspended until the body has finished).

#include "data/catalog_schema.h"
#include "data/catalog_tables.h"
#include "data/database_worker.h"
#include "data/sql_connection.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>

namespace torvel {

namespace detail {

// Delivery of worker results to the thread of one client; detached when the
// client goes away. It also keeps the jobs whose coroutines still wait for
// their results (touched in the client's thread only), so that a client that
// goes away first resumes each of them with a closed error rather than
// leaving it suspended for ever.
class ClientPort {
public:
    explicit ClientPort(QObject *target) : target_(target) {}
    void post(std::function<void()> fn);
    void detach();

    int trackWaiter(std::function<void()> abandon);
    void untrackWaiter(int id);
    // Runs the abandon function of every tracked waiter, once.
    void abandonWaiters();

private:
    std::mutex mutex_;
    QObject *target_;
    int nextWaiter_ = 0;
    std::vector<std::pair<int, std::function<void()>>> waiters_;
};

// One job on the worker whose awaiting coroutine resumes in the client's
// thread; an exception of the body is rethrown there. The body keeps its own
// result (see CatalogDatabase::run), so one awaiter serves every result type.
class JobAwaiter {
public:
    JobAwaiter(std::shared_ptr<DatabaseWorker> worker, std::shared_ptr<ClientPort> port,
               std::function<void(SqlConnection &)> body, JobGroup group = {});
    ~JobAwaiter();
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume();

private:
    struct State;
    static void resumeOnce(const std::shared_ptr<State> &state);
    std::shared_ptr<DatabaseWorker> worker_;
    std::shared_ptr<ClientPort> port_;
    std::function<void(SqlConnection &)> body_;
    JobGroup group_;
    std::shared_ptr<State> state_;
};

struct WatchState {
    explicit WatchState(TableSet t) : tables(t) {}
    TableSet tables;
    bool dirty = false;
    bool closed = false;
    std::coroutine_handle<> waiter;
};

struct WatchWait {
    WatchState *state;
    bool await_ready() const noexcept { return state->dirty || state->closed; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    void await_resume() noexcept { state->waiter = {}; }
};

} // namespace detail

class CatalogDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = kSchemaVersion;

    // Starts a worker of its own for the file at filePath (created with its
    // schema when missing) and returns its owning client. An empty path means
    // "torvel.sqlite" in the application-support folder.
    static std::unique_ptr<CatalogDatabase> open(const QString &filePath = {});
    // Starts a read-only worker on `writer`'s file and returns its owning
    // client: closing the client closes the reader's connection, so that the
    // writer closes last (only the last connection removes the log file).
    static std::unique_ptr<CatalogDatabase> openReader(const CatalogDatabase &writer);
    // A client of an existing worker, living in the calling thread.
    explicit CatalogDatabase(std::shared_ptr<DatabaseWorker> worker, QObject *parent = nullptr);
    ~CatalogDatabase() override;

    // The worker, to build further clients in other threads.
    std::shared_ptr<DatabaseWorker> worker() const { return worker_; }
    bool ownsWorker() const { return ownsWorker_; }

    // Runs body(SqlConnection&) on the worker and returns its result; a
    // group lets the worker join consecutive batch writes in one
    // transaction (DatabaseWorker::setBatchGrouping).
    template <typename F>
    auto run(F body, JobGroup group = {}) -> QCoro::Task<std::invoke_result_t<F &, SqlConnection &>>;
    // Runs body inside a transaction (a savepoint when nested inside another).
    template <typename F>
    auto transaction(F body) -> QCoro::Task<std::invoke_result_t<F &, SqlConnection &>>;

    QCoro::Task<SqlResult> execute(QString sql, SqlArgs args = {});
    template <typename Row>
    QCoro::Task<std::vector<Row>> select(QString sql, SqlArgs args = {});
    template <typename C>
    QCoro::Task<qint64> insert(C companion, InsertMode mode = InsertMode::plain);
    // One transaction for the whole batch.
    template <typename C>
    QCoro::Task<qint64> insertAll(std::vector<C> companions, InsertMode mode = InsertMode::plain);

    // A watch stream: runs query on the worker now and again whenever one of
    // `tables` changes (by any client of the worker). A burst of changes that
    // arrives while a run is pending or the consumer is busy causes one more
    // run; a result equal to the last delivered one is not delivered again; the
    // latest state is always delivered. Ends when the database is closed; a
    // failing run ends it with the error.
    template <typename T>
    QCoro::AsyncGenerator<T> watch(TableSet tables, std::function<T(SqlConnection &)> query);
    template <typename Row>
    QCoro::AsyncGenerator<std::vector<Row>> watchRows(TableSet tables, QString sql, SqlArgs args = {});
    QCoro::AsyncGenerator<SqlResult> watchQuery(TableSet tables, QString sql, SqlArgs args = {});

    // Every watch stream of this client has run its query since the last
    // change it was told of, and its consumer took what it delivered: nothing
    // more comes until tables change again. What tests wait on before they
    // check that a change delivered nothing.
    bool watchesSettled() const;

    // Announces updates through the worker to the watches of every client.
    void notifyTableUpdates(std::vector<TableUpdate> updates);

    QCoro::Task<void> incrementalVacuum();
    // page_count * page_size of the main file (the -wal file is not counted).
    QCoro::Task<qint64> databaseSizeBytes();

    // Ends the watch streams of this client, then its connection; the owning
    // client also stops the worker. Statements issued afterwards fail with a
    // closed error. Destroying the client (closed or not) resumes at once
    // every coroutine still waiting on it: the streams end, jobs still on the
    // worker fail with a closed error.
    void close();
    bool isClosed() const { return closed_; }

    // Table objects, created on first use and kept for the client's lifetime.
#define TORVEL_TABLE_GETTER(Table, Row, Companion, Id, SqlName, COLUMNS, REQUIRED, ROWID, PK) \
    const Table &Id() const                                                                   \
    {                                                                                         \
        if (!Id##_)                                                                           \
            Id##_.emplace(this);                                                              \
        return *Id##_;                                                                        \
    }
    TORVEL_CATALOG_TABLES(TORVEL_TABLE_GETTER)
    const SearchItemsTable &searchItems() const
    {
        if (!searchItems_)
            searchItems_.emplace(this);
        return *searchItems_;
    }
#undef TORVEL_TABLE_GETTER

signals:
    // Emitted in this client's thread after a write by any client changed tables.
    void tablesUpdated(torvel::TableSet tables);

private:
    // The coroutines behind run() and transaction(): the body stores its
    // result in `result`, which the coroutine returns once the job is done.
    // One per result type rather than one per body; the job's own machinery
    // is not a template.
    template <typename R>
    QCoro::Task<R> runJob(std::function<void(SqlConnection &)> body, std::shared_ptr<std::optional<R>> result,
                          JobGroup group = {});
    QCoro::Task<void> runJob(std::function<void(SqlConnection &)> body, JobGroup group = {});

    void handleTablesUpdated(TableSet tables);
    void registerWatch(const std::shared_ptr<detail::WatchState> &state);
    void wake(const std::shared_ptr<detail::WatchState> &state);
    void checkOpen() const;
    void closeImpl(bool destroying);

    std::shared_ptr<DatabaseWorker> worker_;
    std::shared_ptr<detail::ClientPort> port_;
    int listenerId_ = 0;
    bool ownsWorker_ = false;
    bool closed_ = false;
    std::vector<std::weak_ptr<detail::WatchState>> watches_;

#define TORVEL_TABLE_MEMBER(Table, Row, Companion, Id, SqlName, COLUMNS, REQUIRED, ROWID, PK) \
    mutable std::optional<Table> Id##_;
    TORVEL_CATALOG_TABLES(TORVEL_TABLE_MEMBER)
#undef TORVEL_TABLE_MEMBER
    mutable std::optional<SearchItemsTable> searchItems_;
};

// The database of the running application: torvel.sqlite in the
// application-support folder.
std::unique_ptr<CatalogDatabase> openCatalogDatabase();

// ---- templates -----------------------------------------------------------

template <typename R>
QCoro::Task<R> CatalogDatabase::runJob(std::function<void(SqlConnection &)> body,
                                       std::shared_ptr<std::optional<R>> result, JobGroup group)
{
    checkOpen();
    // Named locals: g++ 12 mishandles temporaries inside co_await expressions.
    detail::JobAwaiter awaiter(worker_, port_, std::move(body), group);
    co_await awaiter;
    co_return std::move(**result);
}

template <typename F>
auto CatalogDatabase::run(F body, JobGroup group) -> QCoro::Task<std::invoke_result_t<F &, SqlConnection &>>
{
    using R = std::invoke_result_t<F &, SqlConnection &>;
    // Held by a shared pointer: a job's function must be copyable, the body
    // need not be.
    auto holder = std::make_shared<F>(std::move(body));
    if constexpr (std::is_void_v<R>) {
        return runJob([holder](SqlConnection &c) { (*holder)(c); }, group);
    } else {
        auto result = std::make_shared<std::optional<R>>();
        return runJob<R>([holder, result](SqlConnection &c) { result->emplace((*holder)(c)); }, result, group);
    }
}

template <typename F>
auto CatalogDatabase::transaction(F body) -> QCoro::Task<std::invoke_result_t<F &, SqlConnection &>>
{
    using R = std::invoke_result_t<F &, SqlConnection &>;
    auto holder = std::make_shared<F>(std::move(body));
    if constexpr (std::is_void_v<R>) {
        return runJob([holder](SqlConnection &c) { c.transaction(*holder); });
    } else {
        auto result = std::make_shared<std::optional<R>>();
        return runJob<R>([holder, result](SqlConnection &c) { result->emplace(c.transaction(*holder)); }, result);
    }
}

// Not coroutines: each returns the task of its one job.
template <typename Row>
QCoro::Task<std::vector<Row>> CatalogDatabase::select(QString sql, SqlArgs args)
{
    return run([sql = std::move(sql), args = std::move(args)](SqlConnection &c) { return c.select<Row>(sql, args); });
}

template <typename C>
QCoro::Task<qint64> CatalogDatabase::insert(C companion, InsertMode mode)
{
    return run([companion = std::move(companion), mode](SqlConnection &c) { return c.insert(companion, mode); });
}

template <typename C>
QCoro::Task<qint64> CatalogDatabase::insertAll(std::vector<C> companions, InsertMode mode)
{
    auto rows = std::make_shared<std::vector<C>>(std::move(companions));
    return run([rows, mode](SqlConnection &c) {
        return c.transaction([&](SqlConnection &t) { return t.insertAll(std::span<const C>(*rows), mode); });
    });
}

template <typename T>
QCoro::AsyncGenerator<T> CatalogDatabase::watch(TableSet tables, std::function<T(SqlConnection &)> query)
{
    auto state = std::make_shared<detail::WatchState>(tables);
    if (closed_)
        co_return;
    registerWatch(state);
    std::optional<T> last;
    while (!state->closed) {
        state->dirty = false;
        std::optional<T> value;
        try {
            auto task = run(query);
            value.emplace(co_await std::move(task));
        } catch (const DatabaseError &) {
            // A run the closing cut short ends the stream as the close does.
            if (!state->closed)
                throw;
        }
        if (state->closed)
            break;
        if (!last || !(*last == *value)) {
            last = *value;
            co_yield std::move(*value);
            if (state->closed)
                break;
        }
        if (!state->dirty)
            co_await detail::WatchWait{state.get()};
    }
}

template <typename Row>
QCoro::AsyncGenerator<std::vector<Row>> CatalogDatabase::watchRows(TableSet tables, QString sql, SqlArgs args)
{
    return watch<std::vector<Row>>(
        tables, [sql = std::move(sql), args = std::move(args)](SqlConnection &c) { return c.select<Row>(sql, args); });
}

// The statements and writes of every table are instantiated once, in
// sql_connection_rows.cpp and catalog_database_rows.cpp, instead of in every
// file that reads or writes a table. EXTERN is `extern` to declare the
// instantiations, empty to define them.
#define TORVEL_SQL_ROW_TEMPLATES(Row, EXTERN)                                                           \
    EXTERN template std::vector<Row> SqlConnection::select<Row>(const QString &, const SqlArgs &);      \
    EXTERN template std::optional<Row> SqlConnection::selectOne<Row>(const QString &, const SqlArgs &); \
    EXTERN template qint64 SqlConnection::insertRow<Row>(const Row &, InsertMode);
#define TORVEL_SQL_COMPANION_TEMPLATES(Companion, EXTERN)                                               \
    EXTERN template qint64 SqlConnection::insert<Companion>(const Companion &, InsertMode);             \
    EXTERN template qint64 SqlConnection::insertAll<Companion>(std::span<const Companion>, InsertMode); \
    EXTERN template qint64 SqlConnection::upsert<Companion>(const Companion &, const QStringList &);    \
    EXTERN template qint64 SqlConnection::update<Companion>(const Companion &, const QString &, const SqlArgs &);
#define TORVEL_DATABASE_ROW_TEMPLATES(Row, EXTERN)                                                \
    EXTERN template QCoro::Task<std::vector<Row>> CatalogDatabase::select<Row>(QString, SqlArgs); \
    EXTERN template QCoro::Task<std::vector<Row>> CatalogDatabase::runJob<std::vector<Row>>(      \
        std::function<void(SqlConnection &)>, std::shared_ptr<std::optional<std::vector<Row>>>, JobGroup);
#define TORVEL_DATABASE_COMPANION_TEMPLATES(Companion, EXTERN)                                     \
    EXTERN template QCoro::Task<qint64> CatalogDatabase::insert<Companion>(Companion, InsertMode); \
    EXTERN template QCoro::Task<qint64> CatalogDatabase::insertAll<Companion>(std::vector<Companion>, InsertMode);
#define TORVEL_EXTERN_DATABASE_TEMPLATES(Table, Row, Companion, Id, SqlName, COLUMNS, REQUIRED, ROWID, PK) \
    TORVEL_SQL_ROW_TEMPLATES(Row, extern)                                                                  \
    TORVEL_SQL_COMPANION_TEMPLATES(Companion, extern)                                                      \
    TORVEL_DATABASE_ROW_TEMPLATES(Row, extern)                                                             \
    TORVEL_DATABASE_COMPANION_TEMPLATES(Companion, extern)
TORVEL_CATALOG_TABLES(TORVEL_EXTERN_DATABASE_TEMPLATES)
// The jobs of the most common result types, instantiated in catalog_database.cpp.
#define TORVEL_DATABASE_RESULT_TEMPLATE(R, EXTERN)                                                  \
    EXTERN template QCoro::Task<R> CatalogDatabase::runJob<R>(std::function<void(SqlConnection &)>, \
                                                              std::shared_ptr<std::optional<R>>, JobGroup);
#define TORVEL_DATABASE_RESULT_TEMPLATES(EXTERN)       \
    TORVEL_DATABASE_RESULT_TEMPLATE(qint64, EXTERN)    \
    TORVEL_DATABASE_RESULT_TEMPLATE(int, EXTERN)       \
    TORVEL_DATABASE_RESULT_TEMPLATE(bool, EXTERN)      \
    TORVEL_DATABASE_RESULT_TEMPLATE(SqlResult, EXTERN) \
    TORVEL_DATABASE_RESULT_TEMPLATE(QSet<QString>, EXTERN)
TORVEL_DATABASE_RESULT_TEMPLATES(extern)
TORVEL_SQL_ROW_TEMPLATES(SearchItemRow, extern)
TORVEL_DATABASE_ROW_TEMPLATES(SearchItemRow, extern)
#undef TORVEL_EXTERN_DATABASE_TEMPLATES

} // namespace torvel

Q_DECLARE_METATYPE(torvel::TableSet)
