/*
 * Tests the host with real windows on an X display, in two ways. The first test runs the built
 * program as a separate process, follows it through its error output, looks at its window with
 * outside tools, starts it a second time and then closes it. The fixture tests instead keep a
 * HostProgram and a QML window inside the test process and send window channel calls through
 * HostMessenger. Window changes and replies arrive later, so both ways poll with a time limit
 * instead of checking at once.
 */
#include "host_program.h"
#include "linux_installer_platform.h"

#include "frame/host_link.h"
#include "support/build_folder.h"
#include "support/desktop_tools.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace host_window_tests {

using torvel::channel::MethodReply;
using torvel::channel::Value;

// The running program with a home and a runtime folder of its own; collects
// what it writes to its error output.
class RunningProgram {
public:
    // The runtime folder comes from the caller, because a second start must be given the same one
    // to find this program.
    explicit RunningProgram(const QString &runtime)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // If the variable were inherited from the test's own environment, the program would quit
        // before its window could be examined.
        env.remove(QStringLiteral("TORVEL_QUIT_AFTER_FIRST_FRAME"));
        process.setProcessEnvironment(env);
        process.start(torvel::test::buildFolder() + QStringLiteral("/torvel_player"), {});
    }
    ~RunningProgram()
    {
        // A failed ASSERT leaves the test early with the program still running. It is killed and
        // waited for here, before the home folder object is destroyed.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool waitForLine(const QString &line)
    {
        // Matches a whole line in everything read so far, so a line that came earlier counts at
        // once and one that arrives in two pieces is found when complete. The wait also stops when
        // the program ends; the second search then tells a found line from an early exit.
        return QTest::qWaitFor(
                   [&] {
                       // Gives the pipe up to 10 ms to deliver, which also paces the polling.
                       process.waitForReadyRead(10);
                       err += QString::fromUtf8(process.readAllStandardError());
                       return err.split(QLatin1Char('\n')).contains(line) || process.state() == QProcess::NotRunning;
                   },
                   30000) &&
               err.split(QLatin1Char('\n')).contains(line);
    }

    QProcess process;
    QString err;

private:
    torvel::test::TempDir home_;
};

using torvel::test::runTool;

// The X window of that title and its place on the screen.
QRect windowOnScreen(const QString &title)
{
    QString ids;
    if (runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), title}, &ids) != 0)
        return {};
    // Takes the first match when several windows have the title; value(0) gives an empty string
    // for an empty list, which becomes a null rectangle below.
    const QString id = ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    return id.isEmpty() ? QRect() : torvel::test::xWindowGeometry(id);
}

// How many different colours a picture holds (a blank window has one).
int colourCount(const QImage &image, int limit = 8)
{
    // Looks at every seventh pixel in both directions and stops at the limit, so the result is a
    // lower bound on the real number. For 1280 by 720 that is at most 183 * 103 = 18,849 pixels.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height() && seen.size() < limit; y += 7) {
        for (int x = 0; x < image.width() && seen.size() < limit; x += 7)
            seen.insert(image.pixel(x, y));
    }
    return static_cast<int>(seen.size());
}

TEST(HostWindow, OneProgramPerUserItsWindowAndItsEnd)
{
    torvel::test::TempDir runtime;
    RunningProgram first(runtime.path());
    ASSERT_TRUE(first.waitForLine(QStringLiteral("torvel: first frame"))) << first.err.toStdString();

    const QRect placed = windowOnScreen(QStringLiteral("Torvel Player"));
    // The position is compared as well as the size, so this depends on the window manager leaving
    // the window at (10, 10).
    EXPECT_EQ(placed, QRect(10, 10, 1280, 720));
    const QString shot = torvel::test::screenshotDir() + QStringLiteral("/host_window_first_start.png");
    ASSERT_EQ(runTool(torvel::test::buildFolder() + QStringLiteral("/tests/torvel_x_grab"), {shot}), 0);
    const QImage screen(shot);
    ASSERT_FALSE(screen.isNull());
    EXPECT_GT(colourCount(screen.copy(placed)), 2) << "the window shows content";

    // A second start: exits 0 at once and the first raises its window.
    QString before;
    // The window ids from before the second start, to compare with those found after it.
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("Torvel Player")}, &before);
    QProcess second;
    auto env = QProcessEnvironment::systemEnvironment();
    // The shared runtime folder is what makes this a second start and not an independent program.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    second.setProcessEnvironment(env);
    second.start(torvel::test::buildFolder() + QStringLiteral("/torvel_player"), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(first.waitForLine(QStringLiteral("torvel: window raised by another start"))) << first.err.toStdString();
    QString ids;
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("Torvel Player")}, &ids);
    // The order in which the tool lists windows does not matter here, so both lists are sorted
    // before they are compared.
    const auto sorted = [](const QString &lines) {
        QStringList list = lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        list.sort();
        return list;
    };
    EXPECT_EQ(sorted(ids), sorted(before)) << "no window of its own";

    // Closed as a window manager closes it: the program ends with 0.
    ASSERT_EQ(runTool(torvel::test::buildFolder() + QStringLiteral("/tests/torvel_x_grab"),
                      {QStringLiteral("--close"), QStringLiteral("Torvel Player")}),
              0);
    ASSERT_TRUE(first.process.waitForFinished(30000));
    EXPECT_EQ(first.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process.exitCode(), 0) << first.err.toStdString();
}

// The window channel of the host over a real window of the module's kind.
class WindowChannelOnAWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is built from inline QML, exposed, and then attached to the host; channel
        // calls need that attachment to have a window to act on. A failed ASSERT here keeps the
        // test body from running.
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { x: 10; y: 10; width: 1280; height: 720; visible: true;"
                          " color: '#F4F6F9'; Rectangle { x: 40; y: 40; width: 200; height: 100; color: '#2A6'"
                          " } }",
                          QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        torvel::attachHostWindow(window.get(), host.interface());
    }
    bool call(const std::string &method, Value args, MethodReply &reply)
    {
        // Returns whether a reply came within ten seconds, not whether it was a success; the
        // caller checks `reply` for that.
        bool answered = false;
        torvel::HostMessenger(host.interface()).invoke("torvel/window", {method, std::move(args)}, [&](MethodReply r) {
            reply = std::move(r);
            answered = true;
        });
        EXPECT_FALSE(answered) << "replies come from the event loop";
        return QTest::qWaitFor([&] { return answered; }, 10000);
    }
    // Waits until the window reports `geometry`.
    bool settlesAt(const QRect &geometry)
    {
        // The window system applies a new geometry in its own time, so the value is polled.
        return QTest::qWaitFor([&] { return window->geometry() == geometry; }, 10000);
    }

    // The order of these members matters. The host's constructor takes the installer, so that
    // comes first, and destruction runs backwards: the window goes before the QML engine that
    // created it and before the host it is attached to.
    torvel::host::LinuxInstallerPlatform installer{"/home/u/torvel_player"};
    torvel::host::HostProgram host{installer, nullptr};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(WindowChannelOnAWindow, FullScreenOnAndOffRestoresAMaximisedWindowExactly)
{
    window->showMaximized();
    QTest::qWait(0);
    // The maximised geometry is recorded after this state has arrived, since it is what the
    // restore is measured against.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowStates() & Qt::WindowMaximized; }, 10000));
    const QRect maximised = window->geometry();
    const QImage before = window->grabWindow();
    torvel::test::saveScreenshot(window.get(), QStringLiteral("host_window_maximised"));

    MethodReply reply;
    ASSERT_TRUE(call("setFullScreen", Value(true), reply));
    EXPECT_EQ(reply, MethodReply::success(Value(true)));
    EXPECT_TRUE(settlesAt(window->screen()->geometry())) << "the whole screen";
    EXPECT_TRUE(window->windowStates() & Qt::WindowFullScreen);
    // Geometry is in logical pixels but a grabbed image is in device pixels: at a ratio of 2, a
    // 1920 by 1080 screen gives an image of 3840 by 2160.
    const QSize wholeScreen = window->screen()->geometry().size() * window->devicePixelRatio();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->grabWindow().size() == wholeScreen; }, 10000));
    torvel::test::saveScreenshot(window.get(), QStringLiteral("host_window_full_screen"));

    ASSERT_TRUE(call("isFullScreen", Value(), reply));
    EXPECT_EQ(reply, MethodReply::success(Value(true)));

    ASSERT_TRUE(call("setFullScreen", Value(false), reply));
    // The value is the full-screen state asked for, so false here is still a success.
    EXPECT_EQ(reply, MethodReply::success(Value(false)));
    EXPECT_TRUE(settlesAt(maximised));
    // The geometry alone would not prove this: a normal window can have the same rectangle without
    // being maximised.
    EXPECT_TRUE(window->windowStates() & Qt::WindowMaximized) << "maximised again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->grabWindow().size() == before.size(); }, 10000));
    torvel::test::saveScreenshot(window.get(), QStringLiteral("host_window_restored"));
}

TEST_F(WindowChannelOnAWindow, FullScreenOnAndOffRestoresAWindowedPlacementAndAnUnknownChannelHasNoHandler)
{
    const QRect windowed = window->geometry();
    MethodReply reply;
    ASSERT_TRUE(call("setFullScreen", Value(true), reply));
    EXPECT_EQ(reply, MethodReply::success(Value(true)));
    EXPECT_TRUE(settlesAt(window->screen()->geometry()));
    ASSERT_TRUE(call("setFullScreen", Value(false), reply));
    EXPECT_TRUE(settlesAt(windowed)) << "back at (10, 10), 1280 by 720";

    bool answered = false;
    // No handler answers this channel, yet the caller still gets a reply, an error, and is not
    // left waiting.
    torvel::HostMessenger(host.interface()).invoke("torvel/pip", {"enter", Value()}, [&](MethodReply r) {
        reply = std::move(r);
        answered = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    EXPECT_EQ(reply, MethodReply::error("no-handler", "no handler"));
}

} // namespace host_window_tests
