#pragma once

#include <QString>
#include <QStringList>

class QQuickWindow;

namespace torvel::test {

// Folder where tests leave screenshots (build/screenshots unless
// TORVEL_SCREENSHOT_DIR names another).
QString screenshotDir();

// Grabs the window's current frame and saves it as <name>.png in
// screenshotDir(); returns the file's path, or an empty string on failure.
QString saveScreenshot(QQuickWindow *window, const QString &name);

// Puts the images side by side, `columns` to a row, each scaled to a third of
// its size under its file name, and saves the sheet as <name>.png in
// screenshotDir(); returns the sheet's path, or an empty string on failure.
QString saveContactSheet(const QStringList &imagePaths, const QString &name, int columns = 3);

} // namespace torvel::test
