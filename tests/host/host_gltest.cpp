#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(HostProgram, StartsShowsFirstFrameAndExitsCleanly)
{
    torvel::test::TempDir home;
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORVEL_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    // A home of its own, so that the player's database and settings start fresh.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TORVEL_BINARY_DIR "/torvel_player"), {});
    ASSERT_TRUE(p.waitForFinished(30000)) << "torvel_player did not exit";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("torvel: first frame"))) << err.toStdString();
    // Both app-ready hooks ran after the first frame, in order.
    const auto sync = err.indexOf(QStringLiteral("App-ready hook playlists.syncScheduler done"));
    const auto update = err.indexOf(QStringLiteral("App-ready hook update done"));
    EXPECT_GT(sync, err.indexOf(QStringLiteral("torvel: first frame"))) << err.toStdString();
    EXPECT_GT(update, sync) << err.toStdString();
}

TEST(HostProgram, TraceNamesTheFirstLocationAndTheRootLoadsWithoutWarnings)
{
    torvel::test::TempDir home;
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORVEL_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("TORVEL_UI_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("TORVEL_FORM_FACTOR"), QStringLiteral("tv"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TORVEL_BINARY_DIR "/torvel_player"), {});
    ASSERT_TRUE(p.waitForFinished(30000)) << "torvel_player did not exit";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("ui: location /startup"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("qrc:/Torvel/"))) << "a QML warning: " << err.toStdString();
}

} // namespace
