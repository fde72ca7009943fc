#pragma once
// Credential stores over a fake secure storage: one over a real database file
// (fallback table and settings table), and one over in-memory tables whose
// calls complete a turn of the event loop later, to drive overlapping
// operations through a chosen interleaving.

#include "data/catalog_database.h"
#include "data/credential_store_fallback_dao.h"
#include "data/settings_dao.h"
#include "frame/credential_store.h"
#include "frame/support/fake_secure_storage.h"
#include "frame/support/memory_fallback_table.h"
#include "frame/support/memory_settings_table.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace torvel::test {

constexpr long long kFixtureNowMicros = 1'765'000'000'000'000LL;

// One device's stores: a real database file in a folder of its own, the
// settings store and the credential store over a fake secure storage.
struct CredentialDevice {
    std::shared_ptr<FakeSecureStorage> secure = std::make_shared<FakeSecureStorage>();
    TempDir dir;
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    std::shared_ptr<CredentialFallbackDao> fallback =
        std::make_shared<CredentialFallbackDao>(*db, [] { return utcFromMicros(kFixtureNowMicros); });
    SettingsStore settings{std::make_shared<SettingsDao>(*db)};
    CredentialStore store{secure, fallback, settings};
};

class CredentialFixture : public ::testing::Test {
private:
    CredentialDevice device_;

protected:
    std::shared_ptr<FakeSecureStorage> secure = device_.secure;

    SettingsStore &settings() { return device_.settings; }
    CredentialStore &store() { return device_.store; }
    CatalogDatabase &db() { return *device_.db; }

    std::map<QString, QString> fallbackRows()
    {
        std::map<QString, QString> out;
        for (const auto &row :
             runTask(device_.db->select<CredentialFallbackRow>(QStringLiteral("SELECT * FROM credential_fallback"))))
            out.emplace(row.ref, row.value);
        return out;
    }
    std::vector<CredentialFallbackRow> fallbackRowsWithTimes()
    {
        return runTask(device_.db->select<CredentialFallbackRow>(QStringLiteral("SELECT * FROM credential_fallback")));
    }
    void putFallbackRow(const QString &ref, const QString &value) { runTask(device_.fallback->write(ref, value)); }
    std::optional<QString> settingsRowText(const QString &key)
    {
        const auto rows =
            runTask(device_.db->select<SettingRow>(QStringLiteral("SELECT * FROM settings WHERE key = ?"), {key}));
        if (rows.empty())
            return std::nullopt;
        return rows.front().valueJson;
    }
};

class DeferredCredentialFixture : public ::testing::Test {
protected:
    std::shared_ptr<FakeSecureStorage> secure = std::make_shared<FakeSecureStorage>();
    std::shared_ptr<MemoryFallbackTable> fallback = std::make_shared<MemoryFallbackTable>();
    std::shared_ptr<MemorySettingsTable> settingsTable = std::make_shared<MemorySettingsTable>();

    DeferredCredentialFixture() { fallback->deferred = true; }
    CredentialStore &store() { return store_; }

private:
    SettingsStore settings_{settingsTable};
    CredentialStore store_{secure, fallback, settings_};
};

} // namespace torvel::test
