/*
 * Checks the two stores that keep update values as text under a key: one over the credential
 * store, one in memory. Both read a missing key as none and delete on a write of none. For the
 * first, a restart is played by building a second store over the same secure storage, and faults
 * are then switched on in that storage.
 */
#include "update/update_store.h"

#include "frame/settings/settings_store.h"
#include "frame/support/fake_secure_storage.h"
#include "frame/support/memory_fallback_table.h"
#include "frame/support/memory_settings_table.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace update_store_tests {

using torvel::SecureUpdateStore;
using torvel::test::FakeSecureStorage;
using torvel::test::runTask;

// The credential store as the application makes it, over secure storage
// that outlives it (a restart makes a new store over the same secrets).
struct CredentialsOver {
    explicit CredentialsOver(std::shared_ptr<FakeSecureStorage> secure)
        : credentials(std::make_shared<torvel::CredentialStore>(
              std::move(secure), std::make_shared<torvel::test::MemoryFallbackTable>(), settings))
    {}
    // Must stay declared before the credentials: members are built in this order, and the
    // credential store's constructor is given these settings.
    torvel::SettingsStore settings{std::make_shared<torvel::test::MemorySettingsTable>()};
    std::shared_ptr<torvel::CredentialStore> credentials;
};

TEST(SecureUpdateStore, ValuesSurviveARestartAndErrorsAreSwallowed)
{
    auto secure = std::make_shared<FakeSecureStorage>();
    {
        // The settings and fallback tables are new in each of these objects, so what the second
        // store reads can have come through the secure storage alone.
        CredentialsOver first(secure);
        SecureUpdateStore store(first.credentials);
        runTask(store.write(QStringLiteral("upd:seen"), QStringLiteral("{\"releaseBuild\":130}")));
        runTask(store.write(QStringLiteral("upd:later"), QStringLiteral("x")));
        runTask(store.write(QStringLiteral("upd:later"), std::nullopt));
    }
    CredentialsOver second(secure);
    SecureUpdateStore store(second.credentials);
    EXPECT_EQ(runTask(store.read(QStringLiteral("upd:seen"))), QStringLiteral("{\"releaseBuild\":130}"));
    EXPECT_EQ(runTask(store.read(QStringLiteral("upd:later"))), std::nullopt) << "deleted";

    // Put straight into the storage, past the store's own write.
    secure->entries[QStringLiteral("upd:part")] = QString();
    EXPECT_EQ(runTask(store.read(QStringLiteral("upd:part"))), std::nullopt) << "an empty text is none";

    // The value of upd:seen is still there, but a storage fault makes it read as none.
    secure->mode = FakeSecureStorage::Mode::unexpectedFault;
    EXPECT_EQ(runTask(store.read(QStringLiteral("upd:seen"))), std::nullopt);
    EXPECT_NO_THROW(runTask(store.write(QStringLiteral("upd:later"), std::nullopt)));
}

TEST(MemoryUpdateStore, WritesReadsAndDeletes)
{
    torvel::MemoryUpdateStore store;
    EXPECT_EQ(runTask(store.read(QStringLiteral("k"))), std::nullopt);
    runTask(store.write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(runTask(store.read(QStringLiteral("k"))), QStringLiteral("v"));
    runTask(store.write(QStringLiteral("k"), std::nullopt));
    EXPECT_EQ(runTask(store.read(QStringLiteral("k"))), std::nullopt);
}

} // namespace update_store_tests
