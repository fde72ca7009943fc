#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(HostProgram, StartsShowsFirstFrameAndExitsCleanly)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORVEL_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TORVEL_BINARY_DIR "/torvel_player"), {});
    ASSERT_TRUE(p.waitForFinished(30000)) << "torvel_player did not exit";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("torvel: first frame"))) << err.toStdString();
}

} // namespace
