#pragma once
// The database worker's side of the one SQLite connection. Everything here
// runs on the worker thread, inside a job that a client posted: statements
// with bound values, typed row reads, companion and row writes (single and
// batched), transactions that nest through savepoints, and the record of
// which tables the work changed.

#include "data/database_error.h"
#include "data/sql_value.h"
#include "data/table_schema.h"
#include "data/table_updates.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace torvel {

enum class InsertMode { plain, orIgnore, orReplace };

class SqlRowView;

class SqlConnection {
public:
    explicit SqlConnection(sqlite3 *db);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    sqlite3 *handle() const { return db_; }

    // Runs one statement with its arguments bound by position and returns its
    // rows. SQL text comes only from the program; values are always bound.
    SqlResult execute(const QString &sql, const SqlArgs &args = {});
    // Runs one statement and returns the number of rows it changed.
    qint64 executeWrite(const QString &sql, const SqlArgs &args = {});
    // The first column of the first row, NULL when there is no row.
    SqlValue scalar(const QString &sql, const SqlArgs &args = {});

    // Reads rows of a table by column name (every column of Row must be in the
    // result; SELECT * or SELECT t.* both work).
    template <typename Row>
    std::vector<Row> select(const QString &sql, const SqlArgs &args = {});
    template <typename Row>
    std::optional<Row> selectOne(const QString &sql, const SqlArgs &args = {});
    // Runs one statement and hands each result row to `onRow` while the
    // statement stands on it; nothing is collected. An exception of `onRow`
    // ends the statement and reaches the caller.
    void forEachRow(const QString &sql, const SqlArgs &args, const std::function<void(const SqlRowView &)> &onRow);

    // Writes the present values of a companion; returns the new row's rowid
    // (0 when an OR IGNORE insert ignored it).
    template <typename C>
    qint64 insert(const C &companion, InsertMode mode = InsertMode::plain);
    // Writes many companions with one prepared statement per set of present
    // columns; returns the number of rows inserted. Call inside a transaction
    // for speed (the caller decides where the transaction ends).
    template <typename C>
    qint64 insertAll(std::span<const C> companions, InsertMode mode = InsertMode::plain);
    // Insert, or update the row that conflicts on the given columns with the
    // companion's other present values ("ON CONFLICT(...) DO UPDATE SET").
    template <typename C>
    qint64 upsert(const C &companion, const QStringList &conflictColumns);
    // Writes a whole row: every non-null column and each nullable one that holds a value.
    template <typename Row>
    qint64 insertRow(const Row &row, InsertMode mode = InsertMode::plain);
    // Updates the rows matched by `where` (program SQL with its own bound
    // arguments) with the companion's present values; returns the changed count.
    template <typename C>
    qint64 update(const C &companion, const QString &where, const SqlArgs &whereArgs = {});

    // Runs body inside a transaction: BEGIN at the outermost level, a
    // savepoint inside another transaction. Commits (releases) on return,
    // rolls back on an exception and rethrows it.
    template <typename F>
    auto transaction(F &&body) -> std::invoke_result_t<F &, SqlConnection &>;
    bool inTransaction() const { return depth_ > 0; }

    // Announces updates that SQLite cannot see (or that a caller wants to
    // force); they are delivered with the job's other updates.
    void notify(const std::vector<TableUpdate> &updates);
    // The updates recorded since the last call (worker use).
    std::vector<TableUpdate> takeUpdates();
    // Rolls back a transaction that a job left open with raw SQL (worker use).
    bool abandonOpenTransaction();
    // The worker's transaction around several jobs: their own transactions
    // nest in it as savepoints. Worker use.
    void beginShared() { beginLevel(); }
    void commitShared() { commitLevel(); }
    // Levels of transaction open (1 for the shared one alone).
    int depth() const { return depth_; }
    // Whether SQLite still holds a transaction: after some failures (a full
    // disk, an I/O error) it rolls the whole of it back by itself.
    bool holdsTransaction() const { return !sqlite3_get_autocommit(db_); }

private:
    struct Prepared {
        sqlite3_stmt *stmt = nullptr;
        std::vector<TableUpdate> writes; // tables the statement writes, from the authorizer
    };

    Prepared &prepare(const QString &sql);
    void bindArgs(sqlite3_stmt *stmt, const SqlArgs &args);
    void stepToEnd(Prepared &p); // for writes without rows
    void recordWrites(const Prepared &p, qint64 changes);
    // Rows changed directly by the statement that just ran, when it changed
    // any (the total moves also for cascades; a PRAGMA or DDL moves nothing).
    qint64 changesSince(qint64 totalBefore) const
    {
        return sqlite3_total_changes64(db_) != totalBefore ? sqlite3_changes64(db_) : 0;
    }
    [[noreturn]] void fail(int rc, const QString &what) const;
    void plainExec(const char *sql);
    void beginLevel();
    void commitLevel();
    void rollbackLevel(size_t updatesMark);

    // The statement texts and writes behind the templates below; they depend
    // only on the table, so they are not templates themselves.
    static QString insertSql(const TableInfo &info, uint64_t mask, InsertMode mode);
    static QString upsertSql(const TableInfo &info, uint64_t mask, const QStringList &conflictColumns);
    qint64 insertColumns(const TableInfo &info, const ColumnValues &cols, InsertMode mode);
    qint64 updateColumns(const TableInfo &info, const ColumnValues &cols, const QString &where,
                         const SqlArgs &whereArgs);
    template <typename C>
    void bindCompanion(sqlite3_stmt *stmt, const C &c);

    static int authorizer(void *self, int action, const char *a, const char *b, const char *dbName,
                          const char *trigger);

    sqlite3 *db_;
    std::unordered_map<QString, Prepared> cache_;
    std::vector<TableUpdate> *collecting_ = nullptr;
    std::vector<TableUpdate> updates_;
    std::vector<QByteArray> scratch_; // text kept alive while a statement is bound
    int depth_ = 0;
};

// ---- field binding and reading ------------------------------------------

namespace sqlfield {
void bind(sqlite3_stmt *s, int i, qint64 v);
void bind(sqlite3_stmt *s, int i, double v);
void bind(sqlite3_stmt *s, int i, bool v);
void bind(sqlite3_stmt *s, int i, const QString &v, std::vector<QByteArray> &scratch);
inline void bind(sqlite3_stmt *s, int i, qint64 v, std::vector<QByteArray> &) { bind(s, i, v); }
inline void bind(sqlite3_stmt *s, int i, double v, std::vector<QByteArray> &) { bind(s, i, v); }
inline void bind(sqlite3_stmt *s, int i, bool v, std::vector<QByteArray> &) { bind(s, i, v); }
template <typename T>
void bind(sqlite3_stmt *s, int i, const std::optional<T> &v, std::vector<QByteArray> &scratch)
{
    if (v)
        bind(s, i, *v, scratch);
    else
        sqlite3_bind_null(s, i);
}

void read(sqlite3_stmt *s, int i, qint64 &out);
void read(sqlite3_stmt *s, int i, double &out);
void read(sqlite3_stmt *s, int i, bool &out);
void read(sqlite3_stmt *s, int i, QString &out);
template <typename T>
void read(sqlite3_stmt *s, int i, std::optional<T> &out)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL) {
        out.reset();
    } else {
        T v{};
        read(s, i, v);
        out = std::move(v);
    }
}
} // namespace sqlfield

// The result row a statement stands on while `forEachRow` hands it over,
// read by column index; nothing read from it refers to the statement.
class SqlRowView {
public:
    explicit SqlRowView(sqlite3_stmt *s) : s_(s) {}
    // The index of the result column of that name; -1 when there is none.
    int columnIndex(const char *name) const
    {
        const int n = sqlite3_column_count(s_);
        for (int i = 0; i < n; ++i)
            if (std::strcmp(sqlite3_column_name(s_, i), name) == 0)
                return i;
        return -1;
    }
    bool isNull(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }
    template <typename T>
    void read(int i, T &out) const
    {
        sqlfield::read(s_, i, out);
    }

private:
    sqlite3_stmt *s_;
};

// The mapping error of a result that lacks a column its table cannot leave empty.
DatabaseError missingColumnError(const TableInfo &table, const ColumnDef &column);

// ---- templates -----------------------------------------------------------

template <typename Row>
std::vector<Row> SqlConnection::select(const QString &sql, const SqlArgs &args)
{
    const TableInfo &info = Row::info();
    std::vector<int> index;
    std::vector<Row> out;
    forEachRow(sql, args, [&](const SqlRowView &r) {
        if (index.empty()) {
            index.reserve(info.columns.size());
            for (const ColumnDef &col : info.columns)
                index.push_back(r.columnIndex(col.name));
        }
        Row row{};
        size_t c = 0;
        row.visit([&](auto &f) {
            const int i = index[c];
            const ColumnDef &col = info.columns[c++];
            if ((i < 0 || r.isNull(i)) && !col.nullable)
                throw missingColumnError(info, col);
            if (i >= 0)
                r.read(i, f);
        });
        out.push_back(std::move(row));
    });
    return out;
}

template <typename Row>
std::optional<Row> SqlConnection::selectOne(const QString &sql, const SqlArgs &args)
{
    auto rows = select<Row>(sql, args);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

template <typename C>
void SqlConnection::bindCompanion(sqlite3_stmt *stmt, const C &c)
{
    // Every parameter of the statement is bound again: the statement was
    // made for exactly this companion's present columns.
    scratch_.clear();
    int pos = 0;
    c.visit([&](const auto &v) {
        if (v.present())
            sqlfield::bind(stmt, ++pos, v.get(), scratch_);
    });
}

template <typename C>
qint64 SqlConnection::insert(const C &companion, InsertMode mode)
{
    validateCompanion(companion, true);
    Prepared &p = prepare(insertSql(C::RowType::info(), companionPresentMask(companion), mode));
    bindCompanion(p.stmt, companion);
    const qint64 before = sqlite3_total_changes64(db_);
    stepToEnd(p);
    return changesSince(before) > 0 ? sqlite3_last_insert_rowid(db_) : 0;
}

template <typename C>
qint64 SqlConnection::insertAll(std::span<const C> companions, InsertMode mode)
{
    // Validate all first, so that a refused batch writes nothing.
    for (const C &c : companions)
        validateCompanion(c, true);
    qint64 inserted = 0;
    uint64_t mask = ~uint64_t(0);
    Prepared *p = nullptr;
    for (const C &c : companions) {
        const uint64_t m = companionPresentMask(c);
        if (!p || m != mask) {
            mask = m;
            p = &prepare(insertSql(C::RowType::info(), mask, mode));
        }
        bindCompanion(p->stmt, c);
        const qint64 before = sqlite3_total_changes64(db_);
        const int rc = sqlite3_step(p->stmt);
        if (rc != SQLITE_DONE) {
            sqlite3_reset(p->stmt);
            fail(rc, QStringLiteral("insert into ") + C::RowType::info().sqlName());
        }
        sqlite3_reset(p->stmt);
        const qint64 changed = changesSince(before);
        inserted += changed;
        recordWrites(*p, changed);
    }
    scratch_.clear();
    return inserted;
}

template <typename C>
qint64 SqlConnection::upsert(const C &companion, const QStringList &conflictColumns)
{
    validateCompanion(companion, true);
    Prepared &p = prepare(upsertSql(C::RowType::info(), companionPresentMask(companion), conflictColumns));
    bindCompanion(p.stmt, companion);
    const qint64 before = sqlite3_total_changes64(db_);
    stepToEnd(p);
    return changesSince(before) > 0 ? sqlite3_last_insert_rowid(db_) : 0;
}

template <typename Row>
qint64 SqlConnection::insertRow(const Row &row, InsertMode mode)
{
    return insertColumns(Row::info(), row.toColumns(), mode);
}

template <typename C>
qint64 SqlConnection::update(const C &companion, const QString &where, const SqlArgs &whereArgs)
{
    validateCompanion(companion, false);
    return updateColumns(C::RowType::info(), companion.toColumns(), where, whereArgs);
}

template <typename F>
auto SqlConnection::transaction(F &&body) -> std::invoke_result_t<F &, SqlConnection &>
{
    using R = std::invoke_result_t<F &, SqlConnection &>;
    const size_t mark = updates_.size();
    beginLevel();
    try {
        if constexpr (std::is_void_v<R>) {
            body(*this);
            commitLevel();
        } else {
            R result = body(*this);
            commitLevel();
            return result;
        }
    } catch (...) {
        rollbackLevel(mark);
        throw;
    }
}

} // namespace torvel
