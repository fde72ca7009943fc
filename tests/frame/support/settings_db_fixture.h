#pragma once
// A settings store over a real database file in a temporary folder, with
// helpers that look at and change the settings table directly.

#include "data/catalog_database.h"
#include "data/settings_dao.h"
#include "frame/settings/settings_store.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace torvel::test {

class SettingsDbFixture : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    std::shared_ptr<SettingsDao> dao = std::make_shared<SettingsDao>(*db);
    SettingsStore store{dao};

    // Every row of the settings table, read from the file.
    std::map<QString, QString> rows()
    {
        std::map<QString, QString> out;
        for (const auto &row : runTask(db->select<SettingRow>(QStringLiteral("SELECT * FROM settings"))))
            out.emplace(row.key, row.valueJson);
        return out;
    }
    // Replaces the table's rows behind the store's back, then loads the store.
    void loadRows(const std::map<QString, QString> &replacement)
    {
        runTask(db->run([replacement](SqlConnection &c) {
            c.executeWrite(QStringLiteral("DELETE FROM settings"));
            for (const auto &[key, json] : replacement)
                c.executeWrite(QStringLiteral("INSERT INTO settings (key, value_json) VALUES (?, ?)"), {key, json});
        }));
        runTask(store.load());
    }
};

} // namespace torvel::test
