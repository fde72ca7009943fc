// CatalogDatabase's typed reads and writes of every table, instantiated here
// once (declared `extern` in catalog_database.h).

#include "data/catalog_database.h"

namespace torvel {

#define TORVEL_DATABASE_TABLE_TEMPLATES(Table, Row, Companion, Id, SqlName, COLUMNS, REQUIRED, ROWID, PK) \
    TORVEL_DATABASE_ROW_TEMPLATES(Row, )                                                                  \
    TORVEL_DATABASE_COMPANION_TEMPLATES(Companion, )
TORVEL_CATALOG_TABLES(TORVEL_DATABASE_TABLE_TEMPLATES)
#undef TORVEL_DATABASE_TABLE_TEMPLATES
TORVEL_DATABASE_ROW_TEMPLATES(SearchItemRow, )

} // namespace torvel
