/*
 * Drives the update channel through its method calls, with a fake in place of the operating
 * system. runInstaller checks its arguments, event name, file digest and signer before it
 * launches, and pollInstaller then reports how far the installer has come. The handles of a run
 * stay open until releaseInstaller, the next run or the end of the channel. The fake counts open
 * handles and must outlive the channel, which closes them through it.
 */
#include "update_channel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace update_channel_tests {

using namespace torvel::channel;
using namespace torvel::host;

// 64 characters is the one length the channel accepts for a digest.
const std::string goodDigest(64, 'a');
const std::string installerPath = "/home/u/.cache/updates/a1/setup.exe";

// The system as the update channel sees it, strict about handles: using or
// closing a handle that is not open fails the test.
class FakePlatform final : public InstallerPlatform {
public:
    // Maps a path to the digest its contents would have; nothing is read from disk.
    std::map<std::string, std::string> files{{installerPath, goodDigest}};
    // When not zero, the matching step fails with this code, which the channel puts into its
    // reply.
    std::uint32_t eventError = 0;
    std::uint32_t launchError = 0;
    bool signerOk = false;

    // Handles open at this moment, one set for each kind.
    std::set<OsHandle> openEvents, openFiles, openProcesses;
    std::set<OsHandle> signalled;
    std::map<OsHandle, std::uint32_t> exited; // processes that ended, with their codes
    std::vector<std::string> eventNames, launched, signerQueries;
    // The channel keeps its handles to itself, so these let a test signal the event or end the
    // process of the latest run.
    OsHandle lastEvent = noHandle, lastProcess = noHandle;

    std::string installMode() override { return "user"; }
    OsResult createEvent(const std::string &name) override
    {
        // Recorded before the failure check, so a refused event leaves its name here too.
        eventNames.push_back(name);
        if (eventError)
            return {noHandle, eventError};
        lastEvent = next_++;
        openEvents.insert(lastEvent);
        return {lastEvent, 0};
    }
    OsResult openFile(const std::string &path) override
    {
        // Code 2 comes back to the caller as "failed:open_2".
        if (!files.count(path))
            return {noHandle, 2};
        const OsHandle h = next_++;
        openFiles.insert(h);
        paths_[h] = path;
        return {h, 0};
    }
    std::string sha256(OsHandle file) override
    {
        EXPECT_TRUE(openFiles.count(file));
        // The handle leads to the path and the path to the stored digest.
        return files[paths_[file]];
    }
    bool signerMatches(OsHandle file, const std::string &, const std::string &signer) override
    {
        EXPECT_TRUE(openFiles.count(file));
        signerQueries.push_back(signer);
        return signerOk;
    }
    OsResult launch(OsHandle file, const std::string &path, const std::string &parameters) override
    {
        // The file handle has to be still open here, so the channel may close it only after the
        // launch.
        EXPECT_TRUE(openFiles.count(file)) << "started from the file that was checked";
        if (launchError)
            return {noHandle, launchError};
        launched.push_back(path + " " + parameters);
        lastProcess = next_++;
        openProcesses.insert(lastProcess);
        return {lastProcess, 0};
    }
    bool eventSignalled(OsHandle event) override
    {
        EXPECT_TRUE(openEvents.count(event));
        return signalled.count(event) > 0;
    }
    bool processRunning(OsHandle process, std::uint32_t &exitCode) override
    {
        EXPECT_TRUE(openProcesses.count(process));
        const auto it = exited.find(process);
        // A process counts as running until a test enters it in `exited`; exitCode is left
        // untouched in that case.
        if (it == exited.end())
            return true;
        exitCode = it->second;
        return false;
    }
    // erase returns 1 only for a handle that is open, so closing twice or closing a handle of
    // another kind fails the test.
    void closeFile(OsHandle file) override { EXPECT_EQ(openFiles.erase(file), 1u); }
    void closeProcess(OsHandle process) override { EXPECT_EQ(openProcesses.erase(process), 1u); }
    void closeEvent(OsHandle event) override { EXPECT_EQ(openEvents.erase(event), 1u); }

    bool nothingOpen() const { return openEvents.empty() && openFiles.empty() && openProcesses.empty(); }

private:
    // One counter serves all kinds and numbers are not reused, so a stale or mixed-up handle is
    // not found in the set where it is looked for.
    OsHandle next_ = 1;
    std::map<OsHandle, std::string> paths_;
};

// The defaults describe a run that starts; a test replaces just the value it is about. The quotes
// and backslashes in "args" show that the parameters reach the launch unchanged.
ValueMap runArguments(std::string path = installerPath, std::string sha256 = goodDigest,
                      std::string event = "Local\\TorvelPlayerUpdate-4242", std::string signer = "")
{
    return {{Value("path"), Value(std::move(path))},
            {Value("args"), Value("/VERYSILENT /LOG=\"C:\\a b\\log.txt\"")},
            {Value("sha256"), Value(std::move(sha256))},
            {Value("signerSha256"), Value(std::move(signer))},
            {Value("event"), Value(std::move(event))}};
}

// Outcomes such as "failed:bad_args" travel as texts in a success reply, so the kind is checked
// here for every call. A result of another type becomes a marker text, which fails the caller's
// comparison without following a null pointer.
std::string text(const MethodReply &reply)
{
    EXPECT_EQ(reply.kind, MethodReply::Kind::success);
    const auto *t = reply.result.get<std::string>();
    return t ? *t : std::string("<not a text>");
}

std::string run(UpdateChannel &channel, Value arguments)
{
    return text(channel.handleUpdateCall({"runInstaller", arguments}));
}
std::string poll(UpdateChannel &channel) { return text(channel.handleUpdateCall({"pollInstaller", Value()})); }

TEST(UpdateChannel, RunInstallerChecksItsArgumentsInOrder)
{
    // Becomes 64 times 'A', while the fake file has 64 times 'a': the run starts only if letter
    // case is ignored.
    std::string upper = goodDigest;
    for (char &c : upper)
        c = 'A';
    // C3 opens a two-byte sequence, but 28 is not a continuation byte.
    const std::string invalidUtf8 = "/home/u/\xC3\x28setup.exe";
    struct Case {
        const char *name;
        Value arguments;
        std::string reply;
    };
    // The prefix "Local\TorvelPlayerUpdate-" has 25 characters, so 39 more make the longest
    // accepted name of 64 and 40 more are refused. The row with both an empty path and the event
    // "x" fixes the order of the checks: the arguments are reported first.
    const Case cases[] = {
        {"sha256 in upper case", Value(runArguments(installerPath, upper)), "started"},
        {"sha256 of 63 characters", Value(runArguments(installerPath, std::string(63, 'a'))), "failed:bad_args"},
        {"sha256 of 65 characters", Value(runArguments(installerPath, std::string(65, 'a'))), "failed:bad_args"},
        {"sha256 not a text", Value(ValueMap{{Value("path"), Value(installerPath)}, {Value("sha256"), Value(true)}}),
         "failed:bad_args"},
        {"no path", Value(runArguments("")), "failed:bad_args"},
        {"a path that is not UTF-8", Value(runArguments(invalidUtf8)), "failed:bad_args"},
        {"arguments that are not a map", Value(ValueList{Value(installerPath)}), "failed:bad_args"},
        {"bad arguments go before a bad event", Value(runArguments("", goodDigest, "x")), "failed:bad_args"},
        {"the global namespace", Value(runArguments(installerPath, goodDigest, "Global\\TorvelPlayerUpdate-1")),
         "failed:bad_event"},
        {"the prefix alone", Value(runArguments(installerPath, goodDigest, "Local\\TorvelPlayerUpdate-")), "started"},
        {"64 units",
         Value(runArguments(installerPath, goodDigest, "Local\\TorvelPlayerUpdate-" + std::string(39, '9'))),
         "started"},
        {"65 units",
         Value(runArguments(installerPath, goodDigest, "Local\\TorvelPlayerUpdate-" + std::string(40, '9'))),
         "failed:bad_event"},
        {"a missing file", Value(runArguments("/home/u/gone.exe")), "failed:open_2"},
        {"a changed file", Value(runArguments(installerPath, std::string(64, 'b'))), "hashMismatch"},
        {"a signer that does not match",
         Value(runArguments(installerPath, goodDigest, "Local\\TorvelPlayerUpdate-1", std::string(64, 'c'))),
         "badSignature"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new platform and channel, so no handle or state carries over. The
        // channel is declared second and so is destroyed first, while the platform it closes
        // handles through still exists.
        FakePlatform platform;
        UpdateChannel channel(platform);
        EXPECT_EQ(run(channel, c.arguments), c.reply);
        // Whatever the step that failed, no handle stays open, no installer was launched and a
        // poll finds no run.
        if (c.reply != "started") {
            EXPECT_TRUE(platform.nothingOpen()) << "a failure ends idle, the event closed again";
            EXPECT_EQ(poll(channel), "idle");
            EXPECT_TRUE(platform.launched.empty());
        } else {
            EXPECT_EQ(poll(channel), "waiting");
        }
    }
}

TEST(UpdateChannel, TheInstallerStartsWithItsParametersAndTheEventByItsName)
{
    FakePlatform platform;
    platform.signerOk = true;
    UpdateChannel channel(platform);
    // The signer is given in upper case to show that the platform is asked for it in lower case.
    EXPECT_EQ(run(channel,
                  Value(runArguments(installerPath, goodDigest, "Local\\TorvelPlayerUpdate-77", std::string(64, 'D')))),
              "started");
    // The "Local\" prefix is required in the argument but removed before the event is created.
    EXPECT_EQ(platform.eventNames, std::vector<std::string>{"TorvelPlayerUpdate-77"});
    EXPECT_EQ(platform.signerQueries, std::vector<std::string>{std::string(64, 'd')});
    EXPECT_EQ(platform.launched, std::vector<std::string>{installerPath + " /VERYSILENT /LOG=\"C:\\a b\\log.txt\""});
    EXPECT_TRUE(platform.openFiles.empty()) << "the file is closed once the installer runs";
}

TEST(UpdateChannel, SystemFailuresCarryTheStepAndTheCode)
{
    {
        FakePlatform platform;
        platform.eventError = 13;
        UpdateChannel channel(platform);
        EXPECT_EQ(run(channel, Value(runArguments())), "failed:event_13");
    }
    {
        FakePlatform platform;
        // The launch comes after the event and the file were opened, so this failure has to close
        // both.
        platform.launchError = 1223;
        UpdateChannel channel(platform);
        EXPECT_EQ(run(channel, Value(runArguments())), "failed:launch_1223");
        EXPECT_TRUE(platform.nothingOpen());
    }
}

TEST(UpdateChannel, PollFollowsTheInstallerUntilReleased)
{
    FakePlatform platform;
    UpdateChannel channel(platform);
    EXPECT_EQ(poll(channel), "idle") << "before any run";
    ASSERT_EQ(run(channel, Value(runArguments())), "started");
    EXPECT_EQ(poll(channel), "waiting");
    // Signals the event while the process still runs; that alone turns "waiting" into "handoff".
    platform.signalled.insert(platform.lastEvent);
    EXPECT_EQ(poll(channel), "handoff");
    EXPECT_EQ(poll(channel), "handoff") << "polling releases nothing";
    // Release answers null and closes the handles of the run, which brings the state back to idle.
    EXPECT_EQ(channel.handleUpdateCall({"releaseInstaller", Value()}), MethodReply::success(Value()));
    EXPECT_TRUE(platform.nothingOpen());
    EXPECT_EQ(poll(channel), "idle") << "after release";

    // 4294967295 is the largest 32-bit value and must be printed unsigned, not as -1. The second
    // round starts without a release, on top of a run whose process has ended.
    for (const std::uint32_t code : {1223u, 4294967295u}) {
        ASSERT_EQ(run(channel, Value(runArguments())), "started");
        platform.exited[platform.lastProcess] = code;
        EXPECT_EQ(poll(channel), "exited:" + std::to_string(code));
    }
    // An installer that signalled and then ended has handed off.
    ASSERT_EQ(run(channel, Value(runArguments())), "started");
    platform.exited[platform.lastProcess] = 0;
    // With both the exit and the signal present, the signal wins: the reply is "handoff" and not
    // "exited:0".
    platform.signalled.insert(platform.lastEvent);
    EXPECT_EQ(poll(channel), "handoff");
}

TEST(UpdateChannel, ANewRunForgetsTheFirstAndABadOneStillClosesIt)
{
    FakePlatform platform;
    UpdateChannel channel(platform);
    ASSERT_EQ(run(channel, Value(runArguments())), "started");
    // Kept because lastProcess moves on with the next launch.
    const OsHandle firstProcess = platform.lastProcess;
    ASSERT_EQ(run(channel, Value(runArguments())), "started");
    EXPECT_FALSE(platform.openProcesses.count(firstProcess)) << "its handles are closed";
    EXPECT_EQ(platform.openProcesses.size(), 1u);
    EXPECT_EQ(platform.openEvents.size(), 1u);

    // The earlier run is closed even though the new one fails on its arguments, so a rejected call
    // also ends what was being followed.
    EXPECT_EQ(run(channel, Value(runArguments(installerPath, std::string(63, 'a')))), "failed:bad_args");
    EXPECT_TRUE(platform.nothingOpen()) << "the earlier run's handles are closed too";
}

TEST(UpdateChannel, OtherMethodsAndTheEnd)
{
    // Declared outside the block so that it is still there to be checked after the channel is
    // destroyed.
    FakePlatform platform;
    {
        UpdateChannel channel(platform);
        EXPECT_EQ(channel.handleUpdateCall({"getInstallMode", Value()}), MethodReply::success(Value("user")));
        // Method names are compared with their case: a capital R makes this an unknown method.
        EXPECT_EQ(channel.handleUpdateCall({"RunInstaller", Value()}), MethodReply::notImplemented());
        EXPECT_EQ(channel.handleUpdateCall({"cancelInstaller", Value()}), MethodReply::notImplemented());
        // Leaves a run open on purpose, to give the end of the channel handles to close.
        ASSERT_EQ(run(channel, Value(runArguments())), "started");
    }
    EXPECT_TRUE(platform.nothingOpen()) << "the channel's end closes the handles";
}

} // namespace update_channel_tests
