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

class CredentialFixture : public ::testing::Test {
protected:
    std::shared_ptr<FakeSecureStorage> secure = std::make_shared<FakeSecureStorage>();

    SettingsStore &settings() { return settings_; }
    CredentialStore &store() { return store_; }
    CatalogDatabase &db() { return *db_; }

    std::map<QString, QString> fallbackRows()
    {
        std::map<QString, QString> out;
        for (const auto &row :
             runTask(db_->select<CredentialFallbackRow>(QStringLiteral("SELECT * FROM credential_fallback"))))
            out.emplace(row.ref, row.value);
        return out;
    }
    std::vector<CredentialFallbackRow> fallbackRowsWithTimes()
    {
        return runTask(db_->select<CredentialFallbackRow>(QStringLiteral("SELECT * FROM credential_fallback")));
    }
    void putFallbackRow(const QString &ref, const QString &value) { runTask(fallback_->write(ref, value)); }
    std::optional<QString> settingsRowText(const QString &key)
    {
        const auto rows =
            runTask(db_->select<SettingRow>(QStringLiteral("SELECT * FROM settings WHERE key = ?"), {key}));
        if (rows.empty())
            return std::nullopt;
        return rows.front().valueJson;
    }

private:
    TempDir dir_;
    std::unique_ptr<CatalogDatabase> db_ = CatalogDatabase::open(dir_.file(QStringLiteral("torvel.sqlite")));
    std::shared_ptr<CredentialFallbackDao> fallback_ =
        std::make_shared<CredentialFallbackDao>(*db_, [] { return utcFromMicros(kFixtureNowMicros); });
    SettingsStore settings_{std::make_shared<SettingsDao>(*db_)};
    CredentialStore store_{secure, fallback_, settings_};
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
