/*
 * Turns SQL text and bound values into rows, change counts and a list of changed tables on one
 * SQLite handle. A call finds the statement in a cache or compiles it, then binds, steps to the
 * end and resets it. While a new text is compiled, the authorizer notes which tables it can write.
 * Those tables reach updates_ once a run has changed rows and wait there for takeUpdates. Nested
 * transactions share one depth counter, and a rollback cuts updates_ back to its length at the
 * start of the level.
 */
#include "data/sql_connection.h"

#include <algorithm>

namespace torvel {

namespace {
constexpr size_t kCacheLimit = 256;

// Tells whether only blanks and semicolons follow the first statement. The rest of "SELECT 1;\n"
// passes, while "SELECT 1; SELECT 2" fails at the second SELECT. A comment after the semicolon
// fails too.
bool isBlankTail(const char *tail)
{
    if (!tail)
        return true;
    for (; *tail; ++tail) {
        const char c = *tail;
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != ';')
            return false;
    }
    return true;
}
} // namespace

// SQLite keeps the raw this pointer for its callbacks, so the object must stay at one address
// while registered.
SqlConnection::SqlConnection(sqlite3 *db) : db_(db) { sqlite3_set_authorizer(db_, &SqlConnection::authorizer, this); }

// The handle must still be open here: its statements have to be finalized before it can close, and
// closing is left to the handle's owner.
SqlConnection::~SqlConnection()
{
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    for (auto &[sql, p] : cache_)
        sqlite3_finalize(p.stmt);
}

// SQLite calls this while compiling a statement, also for writes by triggers the statement would
// fire. Every path returns SQLITE_OK, so it observes and forbids nothing.
int SqlConnection::authorizer(void *self, int action, const char *a, const char *, const char *, const char *)
{
    auto *conn = static_cast<SqlConnection *>(self);
    if (!conn->collecting_ || !a)
        return SQLITE_OK;
    std::optional<UpdateKind> kind;
    switch (action) {
    case SQLITE_INSERT: kind = UpdateKind::insert; break;
    case SQLITE_UPDATE: kind = UpdateKind::update; break;
    case SQLITE_DELETE: kind = UpdateKind::remove; break;
    default: return SQLITE_OK;
    }
    const auto table = tableFromSqlName(QString::fromUtf8(a));
    if (!table)
        return SQLITE_OK; // sqlite_sequence, full-text shadow tables and the like
    const TableUpdate u{*table, kind};
    auto &w = *conn->collecting_;
    // An UPDATE reports each column it sets, so setting three columns calls this three times but
    // leaves one entry.
    if (std::find(w.begin(), w.end(), u) == w.end())
        w.push_back(u);
    return SQLITE_OK;
}

// The error is read from the connection, so no unrelated SQLite call may come between the failure
// and this one. Resetting the failed statement first does no harm, as the reset reports the same
// error again.
void SqlConnection::fail(int rc, const QString &what) const
{
    const int code = sqlite3_extended_errcode(db_);
    QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
    if (msg.isEmpty() || rc == SQLITE_MISUSE)
        msg = QString::fromUtf8(sqlite3_errstr(rc));
    throw DatabaseError(DatabaseErrorKind::sql, msg + QStringLiteral(" (in: ") + what + QLatin1Char(')'),
                        code ? code : rc);
}

// The reference points into the cache. Adding entries does not move it, but it ends when a later
// call finds the cache full.
SqlConnection::Prepared &SqlConnection::prepare(const QString &sql)
{
    auto it = cache_.find(sql);
    if (it != cache_.end())
        return it->second;
    // The 257th distinct text finalizes all 256 cached statements and starts afresh, so none of
    // them may be in use at that point.
    if (cache_.size() >= kCacheLimit) {
        for (auto &[s, p] : cache_)
            sqlite3_finalize(p.stmt);
        cache_.clear();
    }
    const QByteArray utf8 = sql.toUtf8();
    Prepared p;
    const char *tail = nullptr;
    collecting_ = &p.writes;
    const int rc =
        sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &p.stmt, &tail);
    // The list is a local about to be moved, so the pointer is cleared on success and failure
    // alike. If SQLite recompiles the statement during a later step, the authorizer then finds no
    // list and records nothing.
    collecting_ = nullptr;
    if (rc != SQLITE_OK) {
        sqlite3_finalize(p.stmt);
        fail(rc, sql);
    }
    // SQLite reports success with a null statement for empty or comment-only text.
    if (!p.stmt)
        throw DatabaseError(DatabaseErrorKind::argument, QStringLiteral("sql: the text holds no statement"));
    // SQLite compiles just the first statement and would leave the rest unrun without an error.
    if (!isBlankTail(tail)) {
        sqlite3_finalize(p.stmt);
        throw DatabaseError(DatabaseErrorKind::argument, QStringLiteral("sql: only one statement is allowed per call"));
    }
    return cache_.emplace(sql, std::move(p)).first->second;
}

void SqlConnection::bindArgs(sqlite3_stmt *stmt, const SqlArgs &args)
{
    // Binding to a statement in mid-run is refused, hence the reset; old bindings survive a reset,
    // hence the clearing.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const int expected = sqlite3_bind_parameter_count(stmt);
    // SQLite would run an unbound parameter as NULL, so a wrong count is refused before anything
    // runs.
    if (int(args.size()) != expected)
        throw DatabaseError(
            DatabaseErrorKind::argument,
            QStringLiteral("args: the statement takes %1 values, %2 given").arg(expected).arg(args.size()));
    scratch_.clear();
    for (size_t i = 0; i < args.size(); ++i) {
        const int pos = int(i) + 1;
        const auto &v = args[i].storage();
        if (auto n = std::get_if<qint64>(&v))
            sqlite3_bind_int64(stmt, pos, *n);
        else if (auto d = std::get_if<double>(&v))
            sqlite3_bind_double(stmt, pos, *d);
        else if (auto s = std::get_if<QString>(&v))
            sqlfield::bind(stmt, pos, *s, scratch_);
        else
            sqlite3_bind_null(stmt, pos);
    }
}

void SqlConnection::recordWrites(const Prepared &p, qint64 changes)
{
    // An UPDATE that matches no row can write its table but has not, so it announces nothing.
    if (changes <= 0 || p.writes.empty())
        return;
    for (const auto &u : p.writes)
        if (std::find(updates_.begin(), updates_.end(), u) == updates_.end())
            updates_.push_back(u);
}

void SqlConnection::stepToEnd(Prepared &p)
{
    // The total is taken before stepping because sqlite3_changes64 keeps an earlier statement's
    // count when this one changes nothing.
    const qint64 before = sqlite3_total_changes64(db_);
    int rc;
    while ((rc = sqlite3_step(p.stmt)) == SQLITE_ROW) {}
    sqlite3_reset(p.stmt);
    // The statement points at the text in scratch_ until its last step, so the text is released
    // only after the reset.
    scratch_.clear();
    if (rc != SQLITE_DONE)
        fail(rc, QString::fromUtf8(sqlite3_sql(p.stmt)));
    recordWrites(p, changesSince(before));
}

void SqlConnection::forEachRow(const QString &sql, const SqlArgs &args,
                               const std::function<void(const SqlRowView &)> &onRow)
{
    Prepared &p = prepare(sql);
    sqlite3_stmt *s = p.stmt;
    bindArgs(s, args);
    const qint64 before = sqlite3_total_changes64(db_);
    // One view serves the whole loop, since it reads whichever row the statement stands on.
    const SqlRowView row(s);
    int rc;
    try {
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            onRow(row);
    } catch (...) {
        // The statement stays in the cache, and left in mid-run it would keep its read on the
        // database open.
        sqlite3_reset(s);
        throw;
    }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(s);
        fail(rc, sql);
    }
    recordWrites(p, changesSince(before));
    sqlite3_reset(s);
}

DatabaseError missingColumnError(const TableInfo &table, const ColumnDef &column)
{
    return DatabaseError(DatabaseErrorKind::mapping, QStringLiteral("Column ") + column.sqlName() +
                                                         QStringLiteral(" of ") + table.sqlName() +
                                                         QStringLiteral(" is null or missing in the result"));
}

SqlResult SqlConnection::execute(const QString &sql, const SqlArgs &args)
{
    Prepared &p = prepare(sql);
    sqlite3_stmt *s = p.stmt;
    bindArgs(s, args);
    SqlResult result;
    const int n = sqlite3_column_count(s);
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(sqlite3_column_name(s, i));
    // The rows share this one column list, which is present even when no row comes back.
    result.columns = std::make_shared<ResultColumns>(names);
    const qint64 before = sqlite3_total_changes64(db_);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::vector<SqlValue> values;
        values.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER: values.emplace_back(qint64(sqlite3_column_int64(s, i))); break;
            case SQLITE_FLOAT: values.emplace_back(sqlite3_column_double(s, i)); break;
            case SQLITE_NULL: values.emplace_back(); break;
            // Text and blobs both arrive here and are read as UTF-8 text.
            default: {
                QString text;
                sqlfield::read(s, i, text);
                values.emplace_back(std::move(text));
            }
            }
        }
        result.rows.emplace_back(result.columns, std::move(values));
    }
    sqlite3_reset(s);
    scratch_.clear();
    if (rc != SQLITE_DONE)
        fail(rc, sql);
    // Rows changed by this statement itself (not by cascades), 0 for
    // statements that change no rows.
    result.changes = changesSince(before);
    // SQLite keeps this value from the connection's latest insert, so it describes this statement
    // only if that inserted a row.
    result.lastInsertRowId = sqlite3_last_insert_rowid(db_);
    recordWrites(p, result.changes);
    return result;
}

// Bit i of the mask stands for column i. With columns a, b, c and mask 5 (binary 101) the text
// ends in ("a", "c") VALUES (?, ?). bindCompanion numbers the present fields in visit order, so
// that order must match the column order here.
QString SqlConnection::insertSql(const TableInfo &info, uint64_t mask, InsertMode mode)
{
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

// Conflict columns are left out of the SET list because they already match. With key and value
// present and a conflict on key, the text ends in DO UPDATE SET "value" = excluded."value"; with
// key alone it ends in DO NOTHING.
QString SqlConnection::upsertSql(const TableInfo &info, uint64_t mask, const QStringList &conflictColumns)
{
    QString sql = insertSql(info, mask, InsertMode::plain) + QStringLiteral(" ON CONFLICT(");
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
    return sql + (sets.isEmpty() ? QStringLiteral(") DO NOTHING") : QStringLiteral(") DO UPDATE SET ") + sets);
}

qint64 SqlConnection::insertColumns(const TableInfo &info, const ColumnValues &cols, InsertMode mode)
{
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
    // An ignored insert leaves the rowid of an earlier one on the connection, so 0 is returned
    // instead.
    return r.changes > 0 ? r.lastInsertRowId : 0;
}

qint64 SqlConnection::updateColumns(const TableInfo &info, const ColumnValues &cols, const QString &where,
                                    const SqlArgs &whereArgs)
{
    // Without columns the SET list would be empty and the SQL invalid, so nothing runs.
    if (cols.empty())
        return 0;
    QString sql = QStringLiteral("UPDATE \"") + info.sqlName() + QStringLiteral("\" SET ");
    SqlArgs args;
    for (size_t i = 0; i < cols.size(); ++i) {
        sql += (i ? QStringLiteral(", \"") : QStringLiteral("\"")) + cols[i].column + QStringLiteral("\" = ?");
        args.push_back(cols[i].value);
    }
    // An empty condition updates the whole table.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // Values bind by position and SET comes before WHERE, so two columns and "id = ?" give the
    // order first, second, id. The condition must use plain ? marks, as ?1 would name the first
    // SET value.
    args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    return execute(sql, args).changes;
}

qint64 SqlConnection::executeWrite(const QString &sql, const SqlArgs &args) { return execute(sql, args).changes; }

// Runs the statement to its end and collects its rows before taking the first value, so a query
// with many rows is better limited in its SQL.
SqlValue SqlConnection::scalar(const QString &sql, const SqlArgs &args)
{
    const SqlResult r = execute(sql, args);
    if (r.rows.empty() || r.rows.front().size() == 0)
        return {};
    return r.rows.front().at(0);
}

// These entries need no changed row, but a rollback of the level they were added in drops them
// like recorded ones.
void SqlConnection::notify(const std::vector<TableUpdate> &updates)
{
    for (const auto &u : updates)
        if (std::find(updates_.begin(), updates_.end(), u) == updates_.end())
            updates_.push_back(u);
}

std::vector<TableUpdate> SqlConnection::takeUpdates() { return std::exchange(updates_, {}); }

void SqlConnection::plainExec(const char *sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(rc, QString::fromLatin1(sql));
}

// The outermost level is BEGIN, and at depth 1 the next one is SAVEPOINT sp1. The depth rises only
// after success, so a failed begin leaves nothing to undo.
void SqlConnection::beginLevel()
{
    if (depth_ == 0)
        plainExec("BEGIN");
    else
        plainExec(QStringLiteral("SAVEPOINT sp%1").arg(depth_).toLatin1().constData());
    ++depth_;
}

// At depth 2 this releases sp1, the savepoint made at depth 1. The depth falls only after success,
// so when COMMIT fails, transaction can still call rollbackLevel for the same level.
void SqlConnection::commitLevel()
{
    if (depth_ == 1)
        plainExec("COMMIT");
    else
        plainExec(QStringLiteral("RELEASE sp%1").arg(depth_ - 1).toLatin1().constData());
    --depth_;
}

// Errors of the rollback statements are ignored, since transaction is about to rethrow the
// exception that led here.
void SqlConnection::rollbackLevel(size_t updatesMark)
{
    --depth_;
    if (depth_ == 0) {
        // SQLite may have rolled everything back by itself after a grave error, and then no
        // transaction is left to end.
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const QByteArray sp = QStringLiteral("sp%1").arg(depth_).toLatin1();
        sqlite3_exec(db_, ("ROLLBACK TO " + sp).constData(), nullptr, nullptr, nullptr);
        // ROLLBACK TO undoes the changes but keeps the savepoint open, so it must also be
        // released.
        sqlite3_exec(db_, ("RELEASE " + sp).constData(), nullptr, nullptr, nullptr);
    }
    // With 3 entries at the start of the level and 5 now, the last 2 are dropped, as their changes
    // were undone.
    if (updates_.size() > updatesMark)
        updates_.resize(updatesMark);
}

// Returns true when it had to roll back. The recorded updates are then dropped too; with no open
// transaction they describe committed work and stay.
bool SqlConnection::abandonOpenTransaction()
{
    depth_ = 0;
    if (sqlite3_get_autocommit(db_))
        return false;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    updates_.clear();
    return true;
}

namespace sqlfield {
void bind(sqlite3_stmt *s, int i, qint64 v) { sqlite3_bind_int64(s, i, v); }
void bind(sqlite3_stmt *s, int i, double v) { sqlite3_bind_double(s, i, v); }
void bind(sqlite3_stmt *s, int i, bool v) { sqlite3_bind_int64(s, i, v ? 1 : 0); }
// A null string is stored as empty text, because a null pointer would bind SQL NULL. Growing
// scratch moves the byte arrays but not their characters, so pointers bound earlier stay valid.
void bind(sqlite3_stmt *s, int i, const QString &v, std::vector<QByteArray> &scratch)
{
    scratch.push_back(v.toUtf8());
    const QByteArray &b = scratch.back();
    // The byte array stays alive in scratch until the statement has run.
    sqlite3_bind_text(s, i, b.isNull() ? "" : b.constData(), int(b.size()), SQLITE_STATIC);
}
void read(sqlite3_stmt *s, int i, qint64 &out) { out = sqlite3_column_int64(s, i); }
void read(sqlite3_stmt *s, int i, double &out) { out = sqlite3_column_double(s, i); }
void read(sqlite3_stmt *s, int i, bool &out) { out = sqlite3_column_int64(s, i) != 0; }
void read(sqlite3_stmt *s, int i, QString &out)
{
    // The text is fetched before its byte count, so that the count belongs to the UTF-8 form. SQL
    // NULL becomes a null QString, and an empty text an empty one.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
    out = text ? QString::fromUtf8(text, sqlite3_column_bytes(s, i)) : QString();
}
} // namespace sqlfield

} // namespace torvel
