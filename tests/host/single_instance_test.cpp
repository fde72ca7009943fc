/*
 * Checks the guard that makes one holder per folder the first instance, and the local socket
 * through which a later start activates it. acquire decides the role, and the first holder then
 * has a listening socket. Messages wait on that socket until the holder calls service, so a test
 * can send and serve in one thread. The last test covers the private folder for the guard and
 * changes an environment variable of the whole process.
 */
#include "single_instance.h"

#include "support/temp_dir.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace single_instance_tests {

using torvel::host::runtimeFolder;
using torvel::host::SingleInstance;

// Connects to the first instance's socket and sends `text` as it is.
void sendRaw(const std::string &folder, const std::string &text)
{
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/TorvelPlayerSingleInstance.sock";
    // The extra byte copies the terminating null of the path.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would end the
    // test program.
    ASSERT_EQ(send(s, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
    close(s);
}

TEST(SingleInstance, TheSecondStartActivatesTheFirst)
{
    torvel::test::TempDir dir;
    const std::string folder = dir.path().toStdString();
    SingleInstance first;
    ASSERT_EQ(first.acquire(folder), SingleInstance::Role::first);
    ASSERT_GE(first.listenSocket(), 0);
    int activations = 0;
    // service must return at once when no connection is waiting.
    first.service([&] { ++activations; });
    EXPECT_EQ(activations, 0) << "nothing waiting";

    // Both objects live in one process, so the guard has to hold between objects and not just
    // between processes.
    SingleInstance second;
    EXPECT_EQ(second.acquire(folder), SingleInstance::Role::second);
    EXPECT_EQ(second.listenSocket(), -1);
    EXPECT_TRUE(SingleInstance::signalFirst(folder));
    first.service([&] { ++activations; });
    EXPECT_EQ(activations, 1);

    // Anything but the one word is dropped.
    for (const char *text : {"", "activat", "activate!", "ACTIVATE", "quit"})
        sendRaw(folder, text);
    sendRaw(folder, "activate");
    // One call has to work through all six waiting connections: the five wrong texts come first,
    // and the count still rises only from 1 to 2.
    first.service([&] { ++activations; });
    EXPECT_EQ(activations, 2);
}

TEST(SingleInstance, TheGuardGoesWithItsHolderAndAStaleSocketIsReplaced)
{
    torvel::test::TempDir dir;
    const std::string folder = dir.path().toStdString();
    {
        SingleInstance first;
        ASSERT_EQ(first.acquire(folder), SingleInstance::Role::first);
    }
    // The socket file of the ended holder is still there.
    SingleInstance next;
    // Binding to a path that already exists fails, so the leftover socket file has to go before
    // the new holder can listen.
    ASSERT_EQ(next.acquire(folder), SingleInstance::Role::first);
    ASSERT_GE(next.listenSocket(), 0);
    int activations = 0;
    EXPECT_TRUE(SingleInstance::signalFirst(folder));
    next.service([&] { ++activations; });
    EXPECT_EQ(activations, 1);

    EXPECT_FALSE(SingleInstance::signalFirst(folder + "/missing"));
    SingleInstance none;
    EXPECT_EQ(none.acquire(""), SingleInstance::Role::unguarded);
}

TEST(SingleInstance, TheRuntimeFolderIsTheUsersAlone)
{
    torvel::test::TempDir dir;
    const std::string base = dir.path().toStdString();
    const char *saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointer from getenv. After this, `saved` only tells
    // whether the variable was set.
    const std::string restore = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", base.c_str(), 1);

    const std::string folder = runtimeFolder();
    EXPECT_EQ(folder, base + "/torvel-player");
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Widens the mode to show that a later call puts an existing folder back to 0700.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(runtimeFolder(), folder) << "made private again";
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link in its place is refused.
    rmdir(folder.c_str());
    // The target is a real folder with mode 0700, so the link itself is the reason for the
    // refusal.
    const std::string elsewhere = base + "/elsewhere";
    mkdir(elsewhere.c_str(), 0700);
    ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
    EXPECT_EQ(runtimeFolder(), "");

    // A variable that was not set is removed again, not left behind as an empty one.
    if (saved)
        setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

} // namespace single_instance_tests
