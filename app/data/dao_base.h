#pragma once
// Common base of the data-access objects: keeps the database it belongs to
// and hands out that database's table objects.

#include "data/catalog_database.h"

namespace torvel {

class DaoBase {
public:
    explicit DaoBase(CatalogDatabase &db) : db_(&db) {}
    CatalogDatabase &database() const { return *db_; }

#define TORVEL_DAO_TABLE_GETTER(Table, Row, Companion, Id, SqlName, COLUMNS, REQUIRED, ROWID, PK) \
    const Table &Id() const { return db_->Id(); }
    TORVEL_CATALOG_TABLES(TORVEL_DAO_TABLE_GETTER)
#undef TORVEL_DAO_TABLE_GETTER
    const SearchItemsTable &searchItems() const { return db_->searchItems(); }

private:
    CatalogDatabase *db_;
};

} // namespace torvel
