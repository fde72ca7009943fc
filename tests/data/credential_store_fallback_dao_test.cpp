#include "data/credential_store_fallback_dao.h"

#include "data/catalog_database.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include "frame/support/qt_printers.h"

#include <QFileInfo>
#include <QTest>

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

namespace {

// Every file of the database as it stands on disk, the log included.
QByteArray rawFiles(const QString &path)
{
    QByteArray all;
    for (const QString &file : {path, path + QStringLiteral("-wal")}) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

} // namespace

// A removed playlist's password, or one replaced by a new one, leaves no
// copy behind in the database file or its log while the program still
// runs: its cell is overwritten and the log is cut once the worker rests.
TEST(CredentialFallbackDao, ARemovedOrReplacedSecretLeavesNoCopyInTheFileOrItsLog)
{
    const QString secret = QStringLiteral("v1.Zm9yZ290dGVuLW5vbmNl.c2VjcmV0LWNpcGhlcnRleHQtb2YtcEBzcy93w7ZyZA==");
    const QString other = QStringLiteral("v1.YW5vdGhlci1ub25jZQ==.YW5vdGhlci1jaXBoZXJ0ZXh0LXRoYXQtc3RheXM=");
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by a new value" : "removed");
        torvel::test::TempDir dir;
        const QString path = dir.file(QStringLiteral("torvel.sqlite"));
        auto db = CatalogDatabase::open(path);
        BatchGrouping quick;
        quick.idle = std::chrono::milliseconds(20);
        db->worker()->setBatchGrouping(quick);
        CredentialFallbackDao dao(*db);
        runTask(dao.write(QStringLiteral("pw:kept"), other));
        runTask(dao.write(QStringLiteral("pw:gone"), secret));
        // The secret is on disk while it is stored (the test sees bytes).
        for (int i = 0; i < 3000 && !rawFiles(path).contains(secret.toUtf8()); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(rawFiles(path).contains(secret.toUtf8()));

        if (replaced)
            runTask(dao.write(QStringLiteral("pw:gone"), QStringLiteral("v1.bmV3.bmV3LXZhbHVl")));
        else
            runTask(dao.remove(QStringLiteral("pw:gone")));
        // The worker cuts the log once it rests: wait for that, not for a time.
        const int before = db->worker()->checkpoints();
        for (int i = 0; i < 3000 && (db->worker()->checkpoints() == before || QFileInfo(path + "-wal").size() > 0); ++i)
            QTest::qWait(10);
        EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
        const QByteArray bytes = rawFiles(path);
        for (const QString &part : secret.split(QLatin1Char('.')).mid(1))
            EXPECT_FALSE(bytes.contains(part.toUtf8())) << part.toStdString();
        EXPECT_TRUE(bytes.contains(other.toUtf8())) << "the other row is kept";
        EXPECT_EQ(runTask(dao.read(QStringLiteral("pw:kept"))), other);
        db->close();
    }
}
