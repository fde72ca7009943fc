#pragma once

#include <QString>

class QQuickWindow;

namespace torvel::test {

// Folder where tests leave screenshots (build/screenshots unless
// TORVEL_SCREENSHOT_DIR names another).
QString screenshotDir();

// Grabs the window's current frame and saves it as <name>.png in
// screenshotDir(); returns the file's path, or an empty string on failure.
QString saveScreenshot(QQuickWindow *window, const QString &name);

} // namespace torvel::test
