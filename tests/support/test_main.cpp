// Test main for every test program: a GUI application object (offscreen
// unless the test's environment names another platform) so that Qt event
// loops, networking, timers and Qt Quick all work inside tests.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && !qEnvironmentVariableIsSet("LIBGL_ALWAYS_SOFTWARE"))
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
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
