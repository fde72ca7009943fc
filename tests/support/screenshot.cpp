#include "support/screenshot.h"

#include <QDir>
#include <QImage>
#include <QQuickWindow>

namespace torvel::test {

QString screenshotDir()
{
    QString dir = qEnvironmentVariable("TORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(TORVEL_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

QString saveScreenshot(QQuickWindow *window, const QString &name)
{
    if (!window)
        return {};
    const QImage image = window->grabWindow();
    if (image.isNull())
        return {};
    const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    return image.save(path, "PNG") ? path : QString();
}

} // namespace torvel::test
