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

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace torvel {

enum class InsertMode { plain, orIgnore, orReplace };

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

    template <typename C>
    QString insertSql(uint64_t mask, InsertMode mode) const;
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

// ---- templates -----------------------------------------------------------

template <typename Row>
std::vector<Row> SqlConnection::select(const QString &sql, const SqlArgs &args)
{
    Prepared &p = prepare(sql);
    sqlite3_stmt *s = p.stmt;
    bindArgs(s, args);
    const TableInfo &info = Row::info();
    std::vector<int> index(info.columns.size(), -1);
    const int n = sqlite3_column_count(s);
    for (size_t c = 0; c < info.columns.size(); ++c)
        for (int i = 0; i < n; ++i)
            if (std::strcmp(sqlite3_column_name(s, i), info.columns[c].name) == 0) {
                index[c] = i;
                break;
            }
    std::vector<Row> out;
    const qint64 before = sqlite3_total_changes64(db_);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Row row{};
        size_t c = 0;
        bool bad = false;
        QString badColumn;
        row.visit([&](auto &f) {
            const int i = index[c];
            const ColumnDef &col = info.columns[c++];
            if (bad)
                return;
            if ((i < 0 || sqlite3_column_type(s, i) == SQLITE_NULL) && !col.nullable) {
                bad = true;
                badColumn = col.sqlName();
                return;
            }
            if (i >= 0)
                sqlfield::read(s, i, f);
        });
        if (bad) {
            sqlite3_reset(s);
            throw DatabaseError(DatabaseErrorKind::mapping, QStringLiteral("Column ") + badColumn +
                                                                QStringLiteral(" of ") + info.sqlName() +
                                                                QStringLiteral(" is null or missing in the result"));
        }
        out.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(s);
        fail(rc, sql);
    }
    recordWrites(p, changesSince(before));
    sqlite3_reset(s);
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
QString SqlConnection::insertSql(uint64_t mask, InsertMode mode) const
{
    const TableInfo &info = C::RowType::info();
    QString sql = QStringLiteral("INSERT ");
    if (mode == InsertMode::orIgnore)
        sql += QStringLiteral("OR IGNORE ");
    else if (mode == InsertMode::orReplace)
        sql += QStringLiteral("OR REPLACE ");
    sql += QStringLiteral("INTO \"") + info.sqlName() + QLatin1Char('"');
    if (!mask)
        return sql + QStringLiteral(" DEFAULT VALUES");
    QString cols, params;
    for (size_t i = 0; i < info.columns.size(); ++i) {
        if (!(mask & (uint64_t(1) << i)))
            continue;
        if (!cols.isEmpty()) {
            cols += QStringLiteral(", ");
            params += QStringLiteral(", ");
        }
        cols += QLatin1Char('"') + info.columns[i].sqlName() + QLatin1Char('"');
        params += QLatin1Char('?');
    }
    return sql + QStringLiteral(" (") + cols + QStringLiteral(") VALUES (") + params + QLatin1Char(')');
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
    Prepared &p = prepare(insertSql<C>(companionPresentMask(companion), mode));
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
            p = &prepare(insertSql<C>(mask, mode));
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
    const TableInfo &info = C::RowType::info();
    const uint64_t mask = companionPresentMask(companion);
    QString sql = insertSql<C>(mask, InsertMode::plain) + QStringLiteral(" ON CONFLICT(");
    for (int i = 0; i < conflictColumns.size(); ++i) {
        if (info.columnIndex(conflictColumns[i]) < 0)
            throw DatabaseError(DatabaseErrorKind::argument, QStringLiteral("conflictColumns: ") + conflictColumns[i] +
                                                                 QStringLiteral(" is no column of ") + info.sqlName());
        sql += (i ? QStringLiteral(", \"") : QStringLiteral("\"")) + conflictColumns[i] + QLatin1Char('"');
    }
    QString sets;
    for (size_t i = 0; i < info.columns.size(); ++i) {
        const QString name = info.columns[i].sqlName();
        if (!(mask & (uint64_t(1) << i)) || conflictColumns.contains(name))
            continue;
        if (!sets.isEmpty())
            sets += QStringLiteral(", ");
        sets += QLatin1Char('"') + name + QStringLiteral("\" = excluded.\"") + name + QLatin1Char('"');
    }
    sql += sets.isEmpty() ? QStringLiteral(") DO NOTHING") : QStringLiteral(") DO UPDATE SET ") + sets;
    Prepared &p = prepare(sql);
    bindCompanion(p.stmt, companion);
    const qint64 before = sqlite3_total_changes64(db_);
    stepToEnd(p);
    return changesSince(before) > 0 ? sqlite3_last_insert_rowid(db_) : 0;
}

template <typename Row>
qint64 SqlConnection::insertRow(const Row &row, InsertMode mode)
{
    const TableInfo &info = Row::info();
    const ColumnValues cols = row.toColumns();
    QString sql = QStringLiteral("INSERT ");
    if (mode == InsertMode::orIgnore)
        sql += QStringLiteral("OR IGNORE ");
    else if (mode == InsertMode::orReplace)
        sql += QStringLiteral("OR REPLACE ");
    sql += QStringLiteral("INTO \"") + info.sqlName() + QStringLiteral("\" (");
    QString params;
    SqlArgs args;
    for (size_t i = 0; i < cols.size(); ++i) {
        sql += (i ? QStringLiteral(", \"") : QStringLiteral("\"")) + cols[i].column + QLatin1Char('"');
        params += i ? QStringLiteral(", ?") : QStringLiteral("?");
        args.push_back(cols[i].value);
    }
    sql += QStringLiteral(") VALUES (") + params + QLatin1Char(')');
    const SqlResult r = execute(sql, args);
    return r.changes > 0 ? r.lastInsertRowId : 0;
}

template <typename C>
qint64 SqlConnection::update(const C &companion, const QString &where, const SqlArgs &whereArgs)
{
    validateCompanion(companion, false);
    const ColumnValues cols = companion.toColumns();
    if (cols.empty())
        return 0;
    QString sql = QStringLiteral("UPDATE \"") + C::RowType::info().sqlName() + QStringLiteral("\" SET ");
    SqlArgs args;
    for (size_t i = 0; i < cols.size(); ++i) {
        sql += (i ? QStringLiteral(", \"") : QStringLiteral("\"")) + cols[i].column + QStringLiteral("\" = ?");
        args.push_back(cols[i].value);
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    return execute(sql, args).changes;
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
