/*
 * Checks how facts about the machine are gathered and cleaned. Detection is run with detectors
 * that hang or throw, where the desktop default has to come back, and with the real one on the
 * machine running the tests. A fake clock stands in for the time limit, so the test decides when
 * it runs out and no real seconds pass. The remaining cases feed fixed text and numbers to the
 * profile rules, the os-release parser and the firmware text cleaner.
 */
#include "frame/async/async_completer.h"
#include "frame/async/signal_wait.h"
#include "frame/device_profile.h"

#include "support/run_task.h"

#include <QCoroSignal>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;
using test::waitUntil;

// Answers only when the test lets it, long after any time limit.
class HangingDetector : public DeviceProfileDetector {
public:
    CompleterPtr release = makeCompleter();
    bool answered = false;
    QCoro::Task<DeviceProfile> detect() override
    {
        co_await awaitCompleter(release);
        answered = true;
        // Differs from the desktop default in platform and model, so a late answer that got
        // through could not pass for the default.
        co_return DeviceProfile::make(DevicePlatform::android, true, true, 1, true, 30, "tv", "maker", 1, 1, 1, 1,
                                      true);
    }
};

class FailingDetector : public DeviceProfileDetector {
public:
    QCoro::Task<DeviceProfile> detect() override
    {
        throw std::runtime_error("no facts");
        // Not reached, but the co_return makes this function a coroutine. The exception is
        // therefore kept in the task and thrown when it is awaited, not at the call.
        co_return defaultProfile();
    }
};

// A clock whose waits end when the test says so; it records what was asked.
struct FakeClock {
    std::vector<std::chrono::milliseconds> asked;
    QTimer release;
    FakeClock() { release.setSingleShot(true); }
    Sleeper sleeper()
    {
        // The closure holds a pointer to the clock, so the clock has to outlive any detection that
        // uses the sleeper.
        return [this](std::chrono::milliseconds ms) -> QCoro::Task<void> {
            asked.push_back(ms);
            // The timer is not started here, so the wait lasts until the test starts it.
            co_await signalEmitted(&release, &QTimer::timeout);
        };
    }
};

TEST(DeviceProfileDetection, ADetectorThatNeverAnswersFallsBackToTheDesktopProfileAfterThreeSeconds)
{
    HangingDetector detector;
    FakeClock clock;
    // The task runs as far as it can on the call itself, so the time limit has already been asked
    // for when the next line looks.
    auto task = detectDeviceProfile(detector, std::chrono::seconds(3), clock.sleeper());
    ASSERT_EQ(clock.asked.size(), 1u);
    EXPECT_EQ(clock.asked[0], std::chrono::milliseconds(3000));
    // A zero timer fires from the event loop, which runTask turns. By then the sleeper is already
    // waiting for the signal.
    clock.release.start(0); // three seconds pass
    const DeviceProfile p = runTask(std::move(task));
    EXPECT_EQ(p, DeviceProfile::desktopDefault());
    EXPECT_EQ(p.platform, currentPlatform());
    EXPECT_EQ(p.model, QStringLiteral("Linux"));
    EXPECT_TRUE(p.hasFilePicker);
    EXPECT_FALSE(p.lowMemory || p.isTelevision || p.hasTelevisionFeature || p.supportsPictureInPicture);
    EXPECT_EQ(p.totalMemoryBytes + p.displayWidth + p.maxDisplayHeight + p.androidApiLevel, 0);
    // A late answer ends the detection's frames, touching nothing else.
    detector.release->complete();
    EXPECT_TRUE(waitUntil([&] { return detector.answered; }));
}

TEST(DeviceProfileDetection, AFailingDetectorGivesTheDefaultAndTheRealOneReportsThisMachine)
{
    FailingDetector failing;
    EXPECT_EQ(runTask(detectDeviceProfile(failing)), DeviceProfile::desktopDefault());

    // The base class is itself the working detector; the classes above only override detect.
    DeviceProfileDetector real;
    const DeviceProfile p = runTask(detectDeviceProfile(real));
    EXPECT_EQ(p.platform, DevicePlatform::linux_);
    EXPECT_EQ(p.formFactor(), FormFactor::desktop);
    EXPECT_GT(p.totalMemoryBytes, 0);
    EXPECT_FALSE(p.model.isEmpty());
    const auto free = runTask(real.freeDiskBytes());
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0);
}

TEST(DeviceProfile, PlayerLowMemoryThresholdAndFormFactors)
{
    auto withMemory = [](std::int64_t bytes, bool low) {
        return DeviceProfile::make(DevicePlatform::linux_, false, false, bytes, low, 0, "m", "", 0, 0, 0, 0, false);
    };
    // Zero bytes means the amount is not known, which does not count as low; a single byte does.
    EXPECT_FALSE(withMemory(0, false).playerLowMemory());
    EXPECT_TRUE(withMemory(1, false).playerLowMemory());
    // The limit is 1.5 GiB, 1.5 × 1024³ = 1610612736 bytes, and belongs to the low side. One byte
    // more is no longer low.
    EXPECT_TRUE(withMemory(1610612736LL, false).playerLowMemory());
    EXPECT_FALSE(withMemory(1610612737LL, false).playerLowMemory());
    // The system's own low-memory mark is enough, even when the amount is unknown.
    EXPECT_TRUE(withMemory(0, true).playerLowMemory());

    EXPECT_EQ(DeviceProfile::desktopDefault(DevicePlatform::windows).formFactor(), FormFactor::desktop);
    EXPECT_EQ(DeviceProfile::desktopDefault(DevicePlatform::windows).model, QStringLiteral("Windows"));
    const auto tv =
        DeviceProfile::make(DevicePlatform::android, false, true, 0, false, 30, "box", "", 0, 0, 0, 0, false);
    EXPECT_EQ(tv.formFactor(), FormFactor::tv);
    EXPECT_FALSE(tv.hasFilePicker);
    EXPECT_EQ(toString(FormFactor::desktop), QStringLiteral("FormFactor.desktop"));
}

TEST(OsRelease, ParsesTheFilesOfCommonSystems)
{
    struct Case {
        const char *name;
        QString text;
        OsRelease expected;
    };
    // Expected values stand in the order name, id, version. The name comes from PRETTY_NAME, or
    // failing that from NAME and VERSION, as in "Alpine Linux 3.19"; the version comes from
    // VERSION_ID alone, so Alpine has none. In the cut case the marks go first, leaving "EvilOS "
    // with 7 characters and 80 x; the limit of 64 then keeps 57 of them.
    const Case cases[] = {
        {"debian",
         QStringLiteral("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                        "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nVERSION_CODENAME=bookworm\nID=debian\n"
                        "HOME_URL=\"https://www.debian.org/\"\n"),
         {QStringLiteral("Debian GNU/Linux 12 (bookworm)"), QStringLiteral("debian"), QStringLiteral("12")}},
        {"ubuntu",
         QStringLiteral("# comment line\n\nPRETTY_NAME=\"Ubuntu 22.04.4 LTS\"\nNAME=\"Ubuntu\"\n"
                        "VERSION_ID=\"22.04\"\nID=ubuntu\nID_LIKE=debian\n"),
         {QStringLiteral("Ubuntu 22.04.4 LTS"), QStringLiteral("ubuntu"), QStringLiteral("22.04")}},
        {"fedora",
         QStringLiteral("NAME=\"Fedora Linux\"\nVERSION=\"39 (Workstation Edition)\"\nID=fedora\nVERSION_ID=39\n"
                        "PRETTY_NAME=\"Fedora Linux 39 (Workstation Edition)\"\n"),
         {QStringLiteral("Fedora Linux 39 (Workstation Edition)"), QStringLiteral("fedora"), QStringLiteral("39")}},
        {"single quotes and escapes",
         QStringLiteral("PRETTY_NAME='Arch Linux'\nID='arch'\nNAME=\"Say \\\"hi\\\" \\\\ \\$x\"\n"),
         {QStringLiteral("Arch Linux"), QStringLiteral("arch"), QString()}},
        {"no pretty name",
         QStringLiteral("NAME=\"Alpine Linux\"\nVERSION=\"3.19\"\nID=alpine\n"),
         {QStringLiteral("Alpine Linux 3.19"), QStringLiteral("alpine"), QString()}},
        {"controls removed and long values cut",
         QStringLiteral("PRETTY_NAME=\"Evil\u202E\u2066OS\u0007 ") + QString(80, u'x') +
             QStringLiteral("\"\nID=e\u200Fvil\n"),
         {(QStringLiteral("EvilOS ") + QString(80, u'x')).left(64), QStringLiteral("evil"), QString()}},
        {"empty", QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OsRelease facts = parseOsRelease(c.text);
        EXPECT_EQ(facts.systemName, c.expected.systemName);
        EXPECT_EQ(facts.systemId, c.expected.systemId);
        EXPECT_EQ(facts.systemVersion, c.expected.systemVersion);
    }
}

TEST(OsRelease, TheSecondFileServesWhenTheFirstIsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString second = dir.filePath(QStringLiteral("os-release"));
    QFile f(second);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ID=debian\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    // Closing flushes the buffered text, so the reader below finds the whole file.
    f.close();
    const OsRelease facts = readOsRelease({dir.filePath(QStringLiteral("missing")), second});
    EXPECT_EQ(facts.systemName, QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    // With no readable file the facts stay empty, and nothing is thrown.
    EXPECT_EQ(readOsRelease({dir.filePath(QStringLiteral("missing"))}), OsRelease{});
}

TEST(FirmwareText, FillersReadAsEmptyAndControlsGo)
{
    EXPECT_EQ(cleanFirmwareText(QStringLiteral("To Be Filled By O.E.M.")), QString());
    EXPECT_EQ(cleanFirmwareText(QStringLiteral("System Product Name")), QString());
    // The filler is recognised after trimming and without regard to case.
    EXPECT_EQ(cleanFirmwareText(QStringLiteral("  default STRING ")), QString());
    // The control and direction marks vanish without leaving a gap, while the ordinary blanks
    // between the words stay.
    EXPECT_EQ(cleanFirmwareText(QStringLiteral("ThinkPad\u0007 X1\u202E Carbon ")),
              QStringLiteral("ThinkPad X1 Carbon"));
    EXPECT_EQ(cleanFirmwareText(QStringLiteral("LENOVO")), QStringLiteral("LENOVO"));
}

} // namespace
} // namespace torvel
