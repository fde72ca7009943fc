/*
 * Reads, writes and deletes settings rows by handing SQL to the database as tasks, which each
 * coroutine awaits before it finishes. Strings for a write are moved into the job, so it owns what
 * it binds.
 */
#include "data/settings_dao.h"

#include "data/catalog_database.h"

namespace torvel {

QCoro::Task<std::map<QString, QString>> SettingsDao::readAll()
{
    auto task = db_.select<SettingRow>(QStringLiteral("SELECT key, value_json FROM settings"));
    const std::vector<SettingRow> rows = co_await std::move(task);
    std::map<QString, QString> out;
    for (const SettingRow &row : rows)
        out.emplace(row.key, row.valueJson);
    co_return out;
}

QCoro::Task<void> SettingsDao::upsertSetting(QString key, QString valueJson)
{
    auto task = db_.run([key = std::move(key), valueJson = std::move(valueJson)](SqlConnection &c) {
        c.executeWrite(QStringLiteral("INSERT INTO settings (key, value_json) VALUES (?, ?) "
                                      "ON CONFLICT (key) DO UPDATE SET value_json = excluded.value_json"),
                       {key, valueJson});
    });
    co_await std::move(task);
}

QCoro::Task<int> SettingsDao::deleteKey(QString key)
{
    auto task = db_.run([key = std::move(key)](SqlConnection &c) {
        // The upsert's ON CONFLICT clause needs the key to be unique, so the count is 1 for a
        // deleted row and 0 for an absent key.
        return int(c.executeWrite(QStringLiteral("DELETE FROM settings WHERE key = ?"), {key}));
    });
    co_return co_await std::move(task);
}

} // namespace torvel
