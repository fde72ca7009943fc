/*
 * Merges two sources, the application state and the events of top-level windows, into the signals
 * left() and returned(). Both sources share away_, so leaving through one can be ended by the
 * other. left() may repeat while away, for example on minimising and then hiding, but returned()
 * comes once per absence.
 */
#include "frame/app_leave_watch.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace torvel {

AppLeaveWatch::AppLeaveWatch(QObject *parent) : QObject(parent)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
            away_ = true;
            emit left();
        } else if (state == Qt::ApplicationActive && away_) {
            away_ = false;
            emit returned();
        }
    });
    app->installEventFilter(this);
}

AppLeaveWatch::~AppLeaveWatch()
{
    // The application object may already be gone when the watch is destroyed.
    if (auto *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

// Installed on the application, this sees the events of every object in its thread, so the cheap
// type test comes first. It returns false throughout, so that the events still reach their
// targets.
bool AppLeaveWatch::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Hide && type != QEvent::WindowStateChange && type != QEvent::Show)
        return false;
    auto *window = qobject_cast<QWindow *>(watched);
    // Dialogs and popups come and go inside the application.
    if (!window || window->parent() || window->transientParent() || window->type() == Qt::ToolTip ||
        window->type() == Qt::Popup)
        return false;
    if (type == QEvent::Hide || (window->windowStates() & Qt::WindowMinimized)) {
        away_ = true;
        emit left();
    } else if (away_) {
        away_ = false;
        emit returned();
    }
    return false;
}

} // namespace torvel
