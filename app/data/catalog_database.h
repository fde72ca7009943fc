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

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>

namespace torvel {

namespace detail {

// Delivery of worker results to the thread of one client; detached when the
// client goes away.
class ClientPort {
public:
    explicit ClientPort(QObject *target) : target_(target) {}
    void post(std::function<void()> fn);
    void detach();

private:
    std::mutex mutex_;
    QObject *target_;
};

template <typename R>
struct JobState {
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
};

template <typename R>
class JobAwaiter {
public:
    JobAwaiter(std::shared_ptr<DatabaseWorker> worker, std::shared_ptr<ClientPort> port,
               std::function<R(SqlConnection &)> body)
        : worker_(std::move(worker)), port_(std::move(port)), body_(std::move(body)),
          state_(std::make_shared<JobState<R>>())
    {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        state_->waiter = h;
        auto resume = [state = state_] { state->waiter.resume(); };
        worker_->post(DatabaseJob{
            [state = state_, port = port_, body = std::move(body_), resume](SqlConnection &c) -> std::function<void()> {
                try {
                    if constexpr (std::is_void_v<R>)
                        body(c);
                    else
                        state->value.emplace(body(c));
                } catch (...) {
                    state->error = std::current_exception();
                }
                return [port, resume] { port->post(resume); };
            },
            [state = state_, port = port_, resume](std::exception_ptr e) {
                state->error = e;
                port->post(resume);
            }});
    }
    R await_resume()
    {
        if (state_->error)
            std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*state_->value);
    }

private:
    std::shared_ptr<DatabaseWorker> worker_;
    std::shared_ptr<ClientPort> port_;
    std::function<R(SqlConnection &)> body_;
    std::shared_ptr<JobState<R>> state_;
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
    // A client of an existing worker, living in the calling thread.
    explicit CatalogDatabase(std::shared_ptr<DatabaseWorker> worker, QObject *parent = nullptr);
    ~CatalogDatabase() override;

    // The worker, to build further clients in other threads.
    std::shared_ptr<DatabaseWorker> worker() const { return worker_; }
    bool ownsWorker() const { return ownsWorker_; }

    // Runs body(SqlConnection&) on the worker and returns its result.
    template <typename F>
    auto run(F body) -> QCoro::Task<std::invoke_result_t<F &, SqlConnection &>>;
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

    // Announces updates through the worker to the watches of every client.
    void notifyTableUpdates(std::vector<TableUpdate> updates);

    QCoro::Task<void> incrementalVacuum();
    // page_count * page_size of the main file (the -wal file is not counted).
    QCoro::Task<qint64> databaseSizeBytes();

    // Ends the watch streams of this client, then its connection; the owning
    // client also stops the worker. Statements issued afterwards fail with a
    // closed error.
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
    // The coroutine behind run() and transaction(): one per result type
    // rather than one per body.
    template <typename R>
    QCoro::Task<R> runJob(std::function<R(SqlConnection &)> body);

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
QCoro::Task<R> CatalogDatabase::runJob(std::function<R(SqlConnection &)> body)
{
    checkOpen();
    // Named locals: g++ 12 mishandles temporaries inside co_await expressions.
    detail::JobAwaiter<R> awaiter(worker_, port_, std::move(body));
    if constexpr (std::is_void_v<R>)
        co_await awaiter;
    else
        co_return co_await awaiter;
}

template <typename F>
auto CatalogDatabase::run(F body) -> QCoro::Task<std::invoke_result_t<F &, SqlConnection &>>
{
    using R = std::invoke_result_t<F &, SqlConnection &>;
    auto holder = std::make_shared<F>(std::move(body));
    return runJob<R>([holder](SqlConnection &c) -> R { return (*holder)(c); });
}

template <typename F>
auto CatalogDatabase::transaction(F body) -> QCoro::Task<std::invoke_result_t<F &, SqlConnection &>>
{
    using R = std::invoke_result_t<F &, SqlConnection &>;
    auto holder = std::make_shared<F>(std::move(body));
    return runJob<R>([holder](SqlConnection &c) -> R { return c.transaction(*holder); });
}

template <typename Row>
QCoro::Task<std::vector<Row>> CatalogDatabase::select(QString sql, SqlArgs args)
{
    auto body = [sql = std::move(sql), args = std::move(args)](SqlConnection &c) { return c.select<Row>(sql, args); };
    auto task = run(std::move(body));
    co_return co_await std::move(task);
}

template <typename C>
QCoro::Task<qint64> CatalogDatabase::insert(C companion, InsertMode mode)
{
    auto body = [companion = std::move(companion), mode](SqlConnection &c) { return c.insert(companion, mode); };
    auto task = run(std::move(body));
    co_return co_await std::move(task);
}

template <typename C>
QCoro::Task<qint64> CatalogDatabase::insertAll(std::vector<C> companions, InsertMode mode)
{
    auto rows = std::make_shared<std::vector<C>>(std::move(companions));
    auto body = [rows, mode](SqlConnection &c) {
        return c.transaction([&](SqlConnection &t) { return t.insertAll(std::span<const C>(*rows), mode); });
    };
    auto task = run(std::move(body));
    co_return co_await std::move(task);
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
        auto task = run(query);
        T value = co_await std::move(task);
        if (state->closed)
            break;
        if (!last || !(*last == value)) {
            last = value;
            co_yield std::move(value);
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
#define TORVEL_DATABASE_ROW_TEMPLATES(Row, EXTERN) \
    EXTERN template QCoro::Task<std::vector<Row>> CatalogDatabase::select<Row>(QString, SqlArgs);
#define TORVEL_DATABASE_COMPANION_TEMPLATES(Companion, EXTERN)                                     \
    EXTERN template QCoro::Task<qint64> CatalogDatabase::insert<Companion>(Companion, InsertMode); \
    EXTERN template QCoro::Task<qint64> CatalogDatabase::insertAll<Companion>(std::vector<Companion>, InsertMode);
#define TORVEL_EXTERN_DATABASE_TEMPLATES(Table, Row, Companion, Id, SqlName, COLUMNS, REQUIRED, ROWID, PK) \
    TORVEL_SQL_ROW_TEMPLATES(Row, extern)                                                                  \
    TORVEL_SQL_COMPANION_TEMPLATES(Companion, extern)                                                      \
    TORVEL_DATABASE_ROW_TEMPLATES(Row, extern)                                                             \
    TORVEL_DATABASE_COMPANION_TEMPLATES(Companion, extern)
TORVEL_CATALOG_TABLES(TORVEL_EXTERN_DATABASE_TEMPLATES)
TORVEL_SQL_ROW_TEMPLATES(SearchItemRow, extern)
TORVEL_DATABASE_ROW_TEMPLATES(SearchItemRow, extern)
#undef TORVEL_EXTERN_DATABASE_TEMPLATES

} // namespace torvel

Q_DECLARE_METATYPE(torvel::TableSet)
