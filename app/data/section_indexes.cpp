/*
 * Compares the index names found in sqlite_master with the list catalogIndexes() gives, and
 * creates or drops what makes up the difference. In a section's write cycle,
 * dropSectionIndexesWhenEmpty takes the non-unique indexes off empty tables; later
 * createSchemaIndex (one index per call, may be interrupted) or restoreSectionIndexes (all in one
 * transaction) puts them back. Nothing records what was dropped: the file itself is asked again,
 * so a restart loses no state. Dropping and restoring a section both go by
 * droppableSectionIndexes, which keeps unique indexes out of the cycle.
 */
#include "data/section_indexes.h"

#include "data/catalog_schema.h"
#include "data/database_error.h"

#include <QSet>

namespace torvel {

// File-local helpers, named so that a unity batch cannot mix them up.
namespace section_index_helpers {

// Failures carry SQLite's extended code, which createSchemaIndex needs to tell an interrupted
// build from a real error.
void execOnSchema(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The text is copied before sqlite3_free releases it. When SQLite gave no message, the
        // general text for rc stands in, and freeing null does nothing.
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw DatabaseError(DatabaseErrorKind::sql, msg + QStringLiteral(" (in: ") + sql + QLatin1Char(')'),
                            sqlite3_extended_errcode(db));
    }
}

// The names of the file's indexes.
QSet<QString> indexNames(sqlite3 *db)
{
    // The set also holds the automatic indexes SQLite makes for constraints; they do not matter
    // here, since the callers only look up names from the schema.
    QSet<QString> out;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index'", -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        throw DatabaseError(DatabaseErrorKind::sql, QString::fromUtf8(sqlite3_errmsg(db)),
                            sqlite3_extended_errcode(db));
    }
    while (sqlite3_step(s) == SQLITE_ROW)
        out.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
    sqlite3_finalize(s);
    return out;
}

// The pointer leads into the list catalogIndexes() returns, so that list must outlive the call. An
// unknown name gives null.
const IndexDef *indexNamed(const QString &name)
{
    for (const IndexDef &i : catalogIndexes())
        if (name == QLatin1String(i.name))
            return &i;
    return nullptr;
}

// Live has two tables because the channels' category memberships are rows of their own; both must
// be empty before either loses an index.
std::vector<TableId> sectionTableIds(Section section)
{
    switch (section) {
    case Section::live: return {TableId::channels, TableId::channelCategories};
    case Section::movie: return {TableId::movies};
    case Section::series: return {TableId::series};
    }
    return {};
}

// Whether a query gives a row.
bool anyRow(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        throw DatabaseError(DatabaseErrorKind::sql, QString::fromUtf8(sqlite3_errmsg(db)),
                            sqlite3_extended_errcode(db));
    }
    const bool row = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_finalize(s);
    return row;
}

} // namespace section_index_helpers

void createCatalogSchema(sqlite3 *db)
{
    // Only indexes are looked up first; the statements of all other entities, and that of the
    // search table, run each time.
    const QSet<QString> existing = section_index_helpers::indexNames(db);
    for (const SchemaEntity &e : schemaEntities()) {
        if (std::holds_alternative<const IndexDef *>(e) && existing.contains(entityName(e)))
            continue;
        section_index_helpers::execOnSchema(db, entityCreateSql(e));
    }
    section_index_helpers::execOnSchema(db, searchFtsCreateSql());
}

QStringList droppableSectionIndexes(Section section)
{
    const std::vector<TableId> tables = section_index_helpers::sectionTableIds(section);
    QStringList out;
    for (const IndexDef &i : catalogIndexes())
        if (!i.unique && std::find(tables.begin(), tables.end(), i.table) != tables.end())
            out << QString::fromLatin1(i.name);
    return out;
}

bool dropSectionIndexesWhenEmpty(SqlConnection &c, Section section)
{
    sqlite3 *db = c.handle();
    // The test spans every playlist and generation, because an index serves the whole table: a
    // single row of another playlist keeps all of the section's indexes.
    for (TableId t : section_index_helpers::sectionTableIds(section))
        if (section_index_helpers::anyRow(db, QStringLiteral("SELECT 1 FROM ") + tableSqlName(t) +
                                                  QStringLiteral(" LIMIT 1")))
            return false;
    const QSet<QString> existing = section_index_helpers::indexNames(db);
    bool dropped = false;
    // One transaction, so a failure halfway leaves every index in place. A second call on tables
    // still empty finds no name left to drop and returns false.
    c.transaction([&](SqlConnection &) {
        for (const QString &name : droppableSectionIndexes(section))
            if (existing.contains(name)) {
                section_index_helpers::execOnSchema(db, QStringLiteral("DROP INDEX ") + name);
                dropped = true;
            }
    });
    return dropped;
}

QStringList missingSectionIndexes(SqlConnection &c, Section section)
{
    const QSet<QString> existing = section_index_helpers::indexNames(c.handle());
    QStringList out;
    for (const QString &name : droppableSectionIndexes(section))
        if (!existing.contains(name))
            out << name;
    return out;
}

bool createSchemaIndex(SqlConnection &c, const QString &name)
{
    const IndexDef *index = section_index_helpers::indexNamed(name);
    if (!index)
        throw DatabaseError(DatabaseErrorKind::argument, QStringLiteral("no index named ") + name);
    try {
        // The name is looked up inside the transaction, so an index built since the caller made
        // its list is not created twice; that case also returns true.
        c.transaction([&](SqlConnection &t) {
            if (!section_index_helpers::indexNames(t.handle()).contains(name))
                section_index_helpers::execOnSchema(t.handle(), index->createSql());
        });
    } catch (const DatabaseError &e) {
        // The low byte of an extended code is its primary code: SQLITE_IOERR_READ, 266, gives 10,
        // which is not SQLITE_INTERRUPT (9), so it is thrown on.
        if ((e.sqliteCode() & 0xff) != SQLITE_INTERRUPT)
            throw;
        return false; // rolled back whole
    }
    return true;
}

// Covers unique indexes too, and opens no transaction: unless the caller has one, each index is
// committed alone and a failure keeps those built before it.
bool restoreSchemaIndexes(sqlite3 *db)
{
    const QSet<QString> existing = section_index_helpers::indexNames(db);
    bool changed = false;
    for (const IndexDef &i : catalogIndexes())
        if (!existing.contains(QLatin1String(i.name))) {
            section_index_helpers::execOnSchema(db, i.createSql());
            changed = true;
        }
    return changed;
}

bool restoreSectionIndexes(SqlConnection &c, Section section)
{
    return c.transaction([section](SqlConnection &t) {
        // The list is read in the transaction that builds it. Its names come from
        // catalogIndexes(), so indexNamed finds each of them.
        const QStringList missing = missingSectionIndexes(t, section);
        for (const QString &name : missing)
            section_index_helpers::execOnSchema(t.handle(), section_index_helpers::indexNamed(name)->createSql());
        return !missing.isEmpty();
    });
}

} // namespace torvel
