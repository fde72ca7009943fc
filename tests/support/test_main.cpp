// Test main for every test program: a GUI application object (offscreen
// unless the test's environment names another platform) so that Qt event
// loops, networking, timers and Qt Quick all work inside tests. A window
// test runs on a display of its own, in a home of its own (WindowSession).
#include "support/window_session.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && !qEnvironmentVariableIsSet("LIBGL_ALWAYS_SOFTWARE"))
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    // The test discovery only lists the tests: it needs no display.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    const torvel::test::WindowSession session(listing);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Items a test left under the application object are ended while it and
    // its input method still exist: ended by its destructor, a text field's
    // relayout would read the input method already gone.
    const QObjectList children = app.children();
    for (QObject *child : children) {
        if (qobject_cast<QQuickItem *>(child) || qobject_cast<QQuickWindow *>(child))
            delete child;
    }
    return result;
}
