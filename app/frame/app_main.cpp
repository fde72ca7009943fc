/*
 * Brings up the graphics API, the application object, the number locale and the QML root window in
 * that order, then runs the event loop. A root that fails to load or is not a window ends the
 * start with exit code 1.
 */
#include "frame/app_main.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>

#include <clocale>
#include <cstdio>

namespace torvel {

int appMain(int argc, char **argv)
{
    // libmpv renders through OpenGL, so the scene graph must use it too.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The locale call below must come after this constructor, since on Unix Qt applies the
    // environment's locale in it.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Torvel Player"));
    QGuiApplication::setOrganizationName(QStringLiteral("Torvel"));
    // libmpv parses numbers with the C locale.
    std::setlocale(LC_NUMERIC, "C");

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Torvel/frame/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "torvel: the root screen could not be loaded\n");
        return 1;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window) {
        std::fprintf(stderr, "torvel: the root object is not a window\n");
        return 1;
    }

    const bool quitAfterFirstFrame = qEnvironmentVariableIsSet("TORVEL_QUIT_AFTER_FIRST_FRAME");
    // The signal can come from the render thread; with app as the context object the handler runs
    // on the application's thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [quitAfterFirstFrame] {
        static bool first = true;
        if (!first)
            return;
        first = false;
        std::fprintf(stderr, "torvel: first frame\n");
        std::fflush(stderr);
        // Queued, so that the quit is handled inside the event loop even if the frame came before
        // exec(), when a direct quit would have no effect.
        if (quitAfterFirstFrame)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    return app.exec();
}

} // namespace torvel
