#include "support/build_folder.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(HostProgram, MissingApplicationModuleGivesClearMessageAndFails)
{
    torvel::test::TempDir dir;
    const QString copy = dir.file(QStringLiteral("torvel_player"));
    ASSERT_TRUE(QFile::copy(torvel::test::buildFolder() + QStringLiteral("/torvel_player"), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);

    QProcess p;
    p.start(copy, {});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("cannot load the application module"))) << err.toStdString();
    EXPECT_TRUE(err.contains(dir.path() + QStringLiteral("/data/app.so"))) << err.toStdString();
}

} // namespace
