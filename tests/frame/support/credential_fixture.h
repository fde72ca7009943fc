#pragma once
// A credential store over a fake secure storage, a fallback table and a
// settings store.

#include "frame/credential_store.h"
#include "frame/support/fake_secure_storage.h"
#include "frame/support/memory_fallback_table.h"
#include "frame/support/memory_settings_table.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace torvel::test {

class CredentialFixture : public ::testing::Test {
protected:
    std::shared_ptr<FakeSecureStorage> secure = std::make_shared<FakeSecureStorage>();
    std::shared_ptr<MemoryFallbackTable> fallback = std::make_shared<MemoryFallbackTable>();
    std::shared_ptr<MemorySettingsTable> settingsTable = std::make_shared<MemorySettingsTable>();

    SettingsStore &settings() { return settings_; }
    CredentialStore &store() { return store_; }
    std::map<QString, QString> fallbackRows() const { return fallback->rows; }
    void putFallbackRow(const QString &ref, const QString &value) { fallback->rows[ref] = value; }
    std::optional<QString> settingsRowText(const QString &key) const
    {
        const auto it = settingsTable->rows.find(key);
        if (it == settingsTable->rows.end())
            return std::nullopt;
        return it->second;
    }
    void setDeferred(bool deferred) { fallback->deferred = deferred; }

private:
    SettingsStore settings_{settingsTable};
    CredentialStore store_{secure, fallback, settings_};
};

} // namespace torvel::test
