#pragma once
// The schema of the catalog database: the 19 tables, the 40 indexes, the
// full-text table, and the order in which they are created.

#include "data/catalog_tables.h"

#include <QString>
#include <QStringList>

#include <span>
#include <variant>

namespace torvel {

struct IndexDef {
    const char *name;
    bool unique;
    TableId table;
    std::span<const char *const> columns;
    // "CREATE [UNIQUE] INDEX name ON table (columns)"; the column key is quoted.
    QString createSql() const;
};

// One entity of the creation list: a table or an index.
using SchemaEntity = std::variant<const TableInfo *, const IndexDef *>;

inline constexpr int kSchemaVersion = 1;

std::span<const IndexDef> catalogIndexes(); // the 40 indexes, in creation order
std::vector<SchemaEntity> schemaEntities(); // 19 tables then 40 indexes
QString entityName(const SchemaEntity &entity);
QString entityCreateSql(const SchemaEntity &entity);
QString searchFtsCreateSql();

} // namespace torvel
