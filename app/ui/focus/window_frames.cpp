/*
 * Postpones a call until a window has animated its next frame, using a connection that removes
 * itself.
 */
#include "ui/focus/window_frames.h"

#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace torvel {

void afterWindowFrame(QQuickWindow *window, std::function<void()> call)
{
    if (!window) {
        QTimer::singleShot(0, std::move(call));
        return;
    }
    // Shared because the lambda needs the handle, which is assigned only once connect() has
    // returned.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(window, &QQuickWindow::afterAnimating, window, [once, call = std::move(call)] {
        QObject::disconnect(*once);
        QTimer::singleShot(0, call);
    });
    window->update();
}

} // namespace torvel
