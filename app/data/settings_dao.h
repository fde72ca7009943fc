#pragma once
// Access of the settings store to the database's `settings` table: key and
// JSON text per row.

#include "frame/settings/settings_store.h"

namespace torvel {

class CatalogDatabase;

class SettingsDao final : public SettingsTableAccess {
public:
    // The database must outlive the DAO.
    explicit SettingsDao(CatalogDatabase &db) : db_(db) {}

    QCoro::Task<std::map<QString, QString>> readAll() override;
    // One insert that updates the row's JSON text when the key exists.
    QCoro::Task<void> upsertSetting(QString key, QString valueJson) override;
    QCoro::Task<int> deleteKey(QString key) override;

private:
    CatalogDatabase &db_;
};

} // namespace torvel
