// The text, JSON, column and hash forms of every table's row and companion
// classes, and the generic operations declared `extern` in catalog_tables.h,
// instantiated here once for all files.

#include "data/catalog_tables.h"

namespace torvel {

#define TORVEL_TABLE_FUNCTIONS(Table, Row, Companion, Id, SqlName, COLUMNS, REQUIRED, ROWID, PK) \
    TORVEL_ROW_FUNCTIONS(Row)                                                                    \
    TORVEL_COMPANION_FUNCTIONS(Companion)                                                        \
    TORVEL_ROW_TEMPLATES(Row, )                                                                  \
    TORVEL_COMPANION_TEMPLATES(Companion, )
TORVEL_CATALOG_TABLES(TORVEL_TABLE_FUNCTIONS)
#undef TORVEL_TABLE_FUNCTIONS

TORVEL_ROW_FUNCTIONS(SearchItemRow)
TORVEL_ROW_TEMPLATES(SearchItemRow, )

} // namespace torvel
