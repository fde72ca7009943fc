/*
 * Starts a copy of the player program that has no application module beside it and checks how it
 * ends. Without a guard held, the program gets as far as looking for the module and fails with a
 * message. With the test process holding the guard in the same runtime folder, the start hands
 * over to the holder and ends with 0, so the guard has to be acquired before the program starts.
 */
#include "single_instance.h"

#include "support/build_folder.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace host_program_tests {

// A copy of the program in a folder without the application module, run
// with a runtime folder of its own.
struct ProgramCopy {
    torvel::test::TempDir dir;
    torvel::test::TempDir runtime;
    QString program;

    ProgramCopy()
    {
        program = dir.file(QStringLiteral("torvel_player"));
        EXPECT_TRUE(QFile::copy(torvel::test::buildFolder() + QStringLiteral("/torvel_player"), program));
        // Adds the owner's execute bit to the bits the copy already has; without it the program
        // could not be started.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    }
    void start(QProcess &p) const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        p.setProcessEnvironment(env);
        p.start(program, {});
    }
    // Has to name the folder the program derives from XDG_RUNTIME_DIR, or the test's guard and the
    // program would not meet.
    std::string runtimeFolder() const { return runtime.path().toStdString() + "/torvel-player"; }
};

TEST(HostProgram, MissingApplicationModuleGivesClearMessageAndFails)
{
    ProgramCopy copy;
    QProcess p;
    copy.start(p);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("cannot load the application module"))) << err.toStdString();
    EXPECT_TRUE(err.contains(copy.dir.path() + QStringLiteral("/data/app.so"))) << err.toStdString();
}

TEST(HostProgram, ASecondStartAsksTheFirstToActivateAndExitsWithoutTheModule)
{
    ProgramCopy copy;
    // This test holds the guard, as a running program would.
    torvel::host::SingleInstance first;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(copy.runtimeFolder())));
    QFile::setPermissions(QString::fromStdString(copy.runtimeFolder()),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(first.acquire(copy.runtimeFolder()), torvel::host::SingleInstance::Role::first);

    QProcess p;
    copy.start(p);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("application module")))
        << "the module is not loaded";
    int activations = 0;
    // The program has already exited, so its request is waiting here and a single call must
    // deliver it exactly once.
    first.service([&] { ++activations; });
    EXPECT_EQ(activations, 1);
}

} // namespace host_program_tests
