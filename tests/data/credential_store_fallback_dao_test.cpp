#include "data/credential_store_fallback_dao.h"

#include "data/catalog_database.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using namespace torvel;
using torvel::test::runTask;

TEST(CredentialFallbackDao, WriteInsertsOrUpdatesEveryColumnAndCountFollowsDeletes)
{
    torvel::test::TempDir dir;
    auto db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    long long now = 1'000;
    CredentialFallbackDao dao(*db, [&now] { return utcFromMicros(now); });
    runTask(dao.write(QStringLiteral("pw:a"), QStringLiteral("v1.first")));
    now = 2'000;
    runTask(dao.write(QStringLiteral("pw:a"), QStringLiteral("v1.second")));
    runTask(dao.write(QStringLiteral("pw:b"), QStringLiteral("v1.other")));
    const auto rows = runTask(
        db->select<CredentialFallbackRow>(QStringLiteral("SELECT * FROM credential_fallback WHERE ref = 'pw:a'")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value, QStringLiteral("v1.second"));
    EXPECT_EQ(rows[0].updatedAt, 2'000);
    EXPECT_EQ(runTask(dao.read(QStringLiteral("pw:a"))), QStringLiteral("v1.second"));
    EXPECT_EQ(runTask(dao.read(QStringLiteral("pw:A"))), std::nullopt) << "refs match exactly";
    EXPECT_EQ(runTask(dao.count()), 2);
    runTask(dao.remove(QStringLiteral("pw:a")));
    runTask(dao.remove(QStringLiteral("pw:missing")));
    EXPECT_EQ(runTask(dao.count()), 1);
    EXPECT_EQ(runTask(dao.read(QStringLiteral("pw:a"))), std::nullopt);
}

} // namespace
