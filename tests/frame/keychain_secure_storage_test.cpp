#include "frame/credential_store.h"

#include "support/run_task.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

using namespace torvel;
using torvel::test::runTask;

constexpr auto kDeadline = std::chrono::seconds(60);

// The desktop keychain either keeps a secret or fails with the typed error
// that makes the credential store fall back; it never fails any other way.
// (Build machines have no secret service: there the second branch runs.)
TEST(KeychainSecureStorage, RoundTripsOrFailsWithASecureStorageError)
{
    auto storage = createPlatformSecureStorage();
    const QString key = QStringLiteral("pw:test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool available = true;
    try {
        runTask(storage->write(key, QStringLiteral("value")), kDeadline);
    } catch (const SecureStorageError &e) {
        available = false;
        EXPECT_EQ(std::string(e.what()).find("value"), std::string::npos);
    }
    if (!available) {
        EXPECT_THROW(runTask(storage->read(key), kDeadline), SecureStorageError);
        EXPECT_THROW(runTask(storage->remove(key), kDeadline), SecureStorageError);
        return;
    }
    EXPECT_EQ(runTask(storage->read(key), kDeadline), QStringLiteral("value"));
    runTask(storage->remove(key), kDeadline);
    EXPECT_EQ(runTask(storage->read(key), kDeadline), std::nullopt);
    runTask(storage->remove(key), kDeadline); // removing nothing succeeds
}

} // namespace
