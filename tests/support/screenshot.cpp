/*
 * Saves images of test windows as PNG files and combines saved ones into labelled sheets. Both
 * savers take their folder from screenshotDir(), which creates it on demand. Failures come back as
 * an empty path, so callers must check the result.
 */
#include "support/screenshot.h"
#include "support/build_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>

namespace torvel::test {

QString screenshotDir()
{
    QString dir = qEnvironmentVariable("TORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = buildFolder() + QStringLiteral("/screenshots");
    // Succeeds when the folder already exists; if it cannot be made, the later save fails and
    // yields the empty path.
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

QString saveContactSheet(const QStringList &imagePaths, const QString &name, int columns)
{
    if (imagePaths.isEmpty() || columns < 1)
        return {};
    constexpr int kLabel = 28;
    QList<QImage> images;
    QSize cell;
    for (const QString &path : imagePaths) {
        QImage image(path);
        // One unreadable image abandons the whole sheet.
        if (image.isNull())
            return {};
        image = image.scaled(image.size() / 3, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The cell grows to the largest width and height, so mixed sizes share one grid.
        cell = cell.expandedTo(image.size());
        images << image;
    }
    // Rounds up: 7 images in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = int((images.size() + columns - 1) / columns);
    QImage sheet(columns * cell.width(), rows * (cell.height() + kLabel), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < images.size(); ++i) {
        // Fills row by row: with 3 columns, index 4 lands in column 1, row 1.
        const QPoint at((i % columns) * cell.width(), (i / columns) * (cell.height() + kLabel));
        painter.drawText(QRect(at, QSize(cell.width(), kLabel)), Qt::AlignCenter,
                         QFileInfo(imagePaths[i]).completeBaseName());
        painter.drawImage(at + QPoint(0, kLabel), images[i]);
    }
    painter.end();
    const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    return sheet.save(path, "PNG") ? path : QString();
}

} // namespace torvel::test
