#include "linux_installer_platform.h"

#include "support/build_folder.h"
#include "support/temp_dir.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace linux_installer_tests {

using torvel::channel::MethodReply;
using torvel::channel::Value;
using torvel::channel::ValueMap;
using torvel::host::LinuxInstallerPlatform;
using torvel::host::UpdateChannel;

std::string fileSha256(const QString &path)
{
    // Gives the digest as 64 lower-case hex digits, the form passed to the channel as sha256.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
}

// A copy of the stand-in installer in a folder of its own, with the FIFO it
// takes its commands from, and a hand-off event name of this test alone.
class InstallerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        installer = dir.file(QStringLiteral("setup")).toStdString();
        // A private copy, because one test renames another file over this name.
        std::filesystem::copy_file(
            (torvel::test::buildFolder() + QStringLiteral("/tests/torvel_test_installer")).toStdString(), installer);
        fifo = dir.file(QStringLiteral("commands")).toStdString();
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        static int serial = 0;
        // The process id keeps parallel test programs apart and the counter keeps tests within one
        // program apart: the second test in process 4242 gets a name ending in test4242-2.
        suffix = "TorvelPlayerUpdate-test" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    }

    Value arguments(const std::string &sha256) const
    {
        // The order of entries matters: tests replace the path at index 0 and the signer at index
        // 3. The FIFO's path is quoted so that a space in it does not split the argument.
        return Value(ValueMap{{Value("path"), Value(installer)},
                              {Value("args"), Value("\"" + fifo + "\"")},
                              {Value("sha256"), Value(sha256)},
                              {Value("signerSha256"), Value("")},
                              {Value("event"), Value("Local\\" + suffix)}});
    }
    std::string call(const std::string &method, Value args = {})
    {
        const MethodReply reply = channel.handleUpdateCall({method, std::move(args)});
        // A reply that holds no string reads as an empty one, so a failure reply shows up as a
        // mismatch in the caller's comparison.
        const auto *text = reply.result.get<std::string>();
        return text ? *text : std::string();
    }
    // Sends the installer one command; the FIFO opens once it reads.
    void command(const std::string &line)
    {
        // Opening for writing blocks until there is a reader, so call this after the installer has
        // started. The descriptor stays open between commands, because closing it is the end of
        // the input.
        if (commands < 0)
            commands = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(commands, 0);
        const std::string text = line + "\n";
        ASSERT_EQ(write(commands, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Polls until the installer is no longer waiting (it acts on its own
    // time; the test waits for what it does, not for how long it takes).
    std::string pollUntilDone()
    {
        // Up to 20,000 polls with a pause of 1 ms, so at least 20 seconds before giving up.
        for (int i = 0; i < 20000; ++i) {
            const std::string state = call("pollInstaller");
            if (state != "waiting")
                return state;
            usleep(1000);
        }
        return "still waiting";
    }
    void TearDown() override
    {
        if (commands >= 0)
            close(commands); // the installer ends at the FIFO's end
    }

    torvel::test::TempDir dir;
    std::string installer;
    std::string fifo;
    std::string suffix;
    int commands = -1;
    LinuxInstallerPlatform platform{"/home/u/torvel_player"};
    UpdateChannel channel{platform};
};

TEST_F(InstallerRun, StartedThenWaitingThenHandOffWhenItPostsTheEvent)
{
    ASSERT_EQ(call("runInstaller", arguments(fileSha256(QString::fromStdString(installer)))), "started");
    EXPECT_EQ(call("pollInstaller"), "waiting");
    // The same suffix was passed to runInstaller behind "Local\"; the installer posts it behind a
    // slash, and the two must meet as one event.
    command("post /" + suffix);
    EXPECT_EQ(pollUntilDone(), "handoff");
    command("exit 0");
    // Resets the descriptor to -1 while closing it, so that TearDown does not close it a second
    // time.
    close(std::exchange(commands, -1));
    EXPECT_EQ(call("releaseInstaller"), "");
    EXPECT_EQ(call("pollInstaller"), "idle");
}

TEST_F(InstallerRun, AnInstallerThatEndsReportsItsCode)
{
    ASSERT_EQ(call("runInstaller", arguments(fileSha256(QString::fromStdString(installer)))), "started");
    command("exit 3");
    close(std::exchange(commands, -1));
    EXPECT_EQ(pollUntilDone(), "exited:3");
    EXPECT_EQ(call("pollInstaller"), "exited:3") << "polling releases nothing";
}

TEST_F(InstallerRun, AFileReplacedAfterTheDownloadIsNotStarted)
{
    // Taken before the swap, so it describes the file that was expected and not the one that is
    // there later.
    const std::string digest = fileSha256(QString::fromStdString(installer));
    // Another program, writing a marker when it runs, takes the installer's name.
    const std::string other = dir.file(QStringLiteral("other")).toStdString();
    {
        QFile script(QString::fromStdString(other));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QByteArray("#!/bin/sh\ntouch ") + QByteArray::fromStdString(installer) + ".ran\n");
    }
    // The replacement is made executable so that a missing marker cannot be explained by a file
    // that was unable to run.
    chmod(other.c_str(), 0700);
    // The rename keeps the path but puts a different file behind it, so the contents have to be
    // checked to notice.
    ASSERT_EQ(rename(other.c_str(), installer.c_str()), 0);
    EXPECT_EQ(call("runInstaller", arguments(digest)), "hashMismatch");
    EXPECT_EQ(call("pollInstaller"), "idle");
    EXPECT_FALSE(std::filesystem::exists(installer + ".ran"));
}

TEST_F(InstallerRun, ALinkIsNotFollowedAndASignerCannotBeChecked)
{
    const std::string digest = fileSha256(QString::fromStdString(installer));
    const std::string link = dir.file(QStringLiteral("link")).toStdString();
    ASSERT_EQ(symlink(installer.c_str(), link.c_str()), 0);
    Value viaLink = arguments(digest);
    std::get<ValueMap>(viaLink.data)[0].second = Value(link);
    // The digest matches the link's target, so the refusal comes from the link itself: opening a
    // symbolic link without following it fails with ELOOP.
    EXPECT_EQ(call("runInstaller", viaLink), "failed:open_" + std::to_string(ELOOP));

    // Path and digest are right here, which leaves the signer as the sole reason for the refusal.
    Value signed_ = arguments(digest);
    std::get<ValueMap>(signed_.data)[3].second = Value(std::string(64, 'a'));
    EXPECT_EQ(call("runInstaller", signed_), "badSignature") << "no signer check exists here: fail closed";
    EXPECT_EQ(call("runInstaller", arguments(std::string(64, '0'))), "hashMismatch");
    EXPECT_EQ(call("pollInstaller"), "idle");
}

TEST(LinuxInstallerPlatform, InstallModeFollowsTheExecutablesFolder)
{
    // The folder must match as a whole name and in its exact case: "/usrlocal" merely begins like
    // "/usr", and "/Usr" is a different folder, so both give "user".
    const std::pair<const char *, const char *> cases[] = {
        {"/usr/bin/torvel_player", "admin"},    {"/opt/torvel/torvel_player", "admin"},
        {"/home/u/apps/torvel_player", "user"}, {"/usrlocal/torvel_player", "user"},
        {"/Usr/bin/torvel_player", "user"},
    };
    for (const auto &[path, mode] : cases)
        EXPECT_EQ(LinuxInstallerPlatform(path).installMode(), mode) << path;
}

} // namespace linux_installer_tests
