#include "support/build_folder.h"
#include "support/program_warnings.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct HostRun {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString err;
};

// Runs the program once in a home of its own (so that its database and
// settings start fresh) until it quits after its first frame.
HostRun runHost(const std::vector<std::pair<QString, QString>> &extraEnv = {})
{
    torvel::test::TempDir home;
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORVEL_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    // A runtime folder of its own: another running program is not this one.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    for (const auto &[name, value] : extraEnv)
        env.insert(name, value);
    torvel::test::markWarnings(env);
    p.setProcessEnvironment(env);
    p.start(torvel::test::buildFolder() + QStringLiteral("/torvel_player"), {});
    HostRun run;
    run.finished = p.waitForFinished(30000);
    run.status = p.exitStatus();
    run.exitCode = p.exitCode();
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

TEST(HostProgram, StartsShowsFirstFrameAndExitsCleanly)
{
    const HostRun run = runHost();
    ASSERT_TRUE(run.finished) << "torvel_player did not exit";
    const QString &err = run.err;
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("torvel: first frame"))) << err.toStdString();
    // Both app-ready hooks ran after the first frame, in order.
    const auto sync = err.indexOf(QStringLiteral("App-ready hook playlists.syncScheduler done"));
    const auto update = err.indexOf(QStringLiteral("App-ready hook update done"));
    EXPECT_GT(sync, err.indexOf(QStringLiteral("torvel: first frame"))) << err.toStdString();
    EXPECT_GT(update, sync) << err.toStdString();
    // The hook started the sync scheduler with the application's task bundle.
    EXPECT_FALSE(err.contains(QStringLiteral("Sync scheduler startup failed"))) << err.toStdString();
}

TEST(HostProgram, TraceNamesTheFirstLocationAndTheRootLoadsWithoutWarnings)
{
    const HostRun run = runHost({{QStringLiteral("TORVEL_UI_TRACE"), QStringLiteral("1")},
                                 {QStringLiteral("TORVEL_FORM_FACTOR"), QStringLiteral("tv")}});
    ASSERT_TRUE(run.finished) << "torvel_player did not exit";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("ui: location /startup"))) << run.err.toStdString();
    EXPECT_TRUE(torvel::test::warningLines(run.err.split(u'\n')).isEmpty()) << "a warning: " << run.err.toStdString();
}

} // namespace
