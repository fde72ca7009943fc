#pragma once
// The secondary indexes of a catalog section's tables while a sync writes the
// section alone. When a section's tables hold no row at all (a first sync, or
// a playlist alone in the catalog), its begin drops every index of them but
// the unique keys (which make the first row of each key win); the rows then
// go in without index upkeep, and the indexes are built once over all of
// them before the flip makes them visible. Nothing visible lies in those
// tables meanwhile. Whatever a crash or a failure leaves dropped is built
// again at the next opening of the file, at a discard and at the next flip,
// with its own statement, so the file ends with exactly the schema a new file
// gets. Only the order of the rows in sqlite_master differs (a rebuilt index
// comes last); SQLite gives that order no meaning and nothing reads it.

#include "data/catalog_values.h"
#include "data/sql_connection.h"

#include <QStringList>

namespace torvel {

// The names of the indexes a write of the section goes without, in creation order.
QStringList droppableSectionIndexes(Section section);
// Drops them when the section's tables hold no row; returns whether it did.
bool dropSectionIndexesWhenEmpty(SqlConnection &c, Section section);
// Those of the section's droppable indexes the file lacks, in creation order.
QStringList missingSectionIndexes(SqlConnection &c, Section section);
// Creates one index of the schema by name, unless the file has it. Returns
// false when a waiting job cut the build off (kInterruptibleJob): nothing of
// it is left, and the build is to run again.
bool createSchemaIndex(SqlConnection &c, const QString &name);
// Creates every index of the schema that the file lacks; returns whether it
// created any.
bool restoreSchemaIndexes(sqlite3 *db);
// The same for the indexes of one section's tables only (another section's
// write may be going without its own).
bool restoreSectionIndexes(SqlConnection &c, Section section);

// Creates the schema of a new file inside the caller's transaction; indexes
// that already exist are kept.
void createCatalogSchema(sqlite3 *db);
} // namespace torvel
