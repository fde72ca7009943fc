/*
 * Encodes a text into a square of modules and paints it, either into an image or as a Qt Quick
 * item. qrMatrixFor does the encoding with libqrencode, and paintQrModules is the one painting
 * routine behind both paintQrMatrix and QrCode::paint. The item encodes when its text changes and
 * keeps the matrix, so repaints and colour changes do not encode again.
 */
#include "ui/kit/qr_code.h"

#include <QImage>
#include <QPainter>

#include <qrencode.h>

#include <cmath>

namespace torvel {

QrMatrix qrMatrixFor(const QString &text)
{
    QrMatrix matrix;
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return matrix;
    // The length is passed explicitly, and version 0 lets the library choose the size. A null
    // result, as for a text too long, leaves the matrix empty.
    QRcode *code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                     QR_ECLEVEL_L);
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.dark.resize(qsizetype(code->width) * code->width);
    // Only the lowest bit of each byte tells dark from light; the others carry the library's own
    // flags.
    for (qsizetype i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0;
    // The library allocated the code, so it is released here, after the modules have been copied.
    QRcode_free(code);
    return matrix;
}

namespace {

void paintQrModules(QPainter &painter, const QrMatrix &matrix, const QRectF &square, const QColor &module,
                    const QColor &background)
{
    // Painted before the size test, so an empty matrix still shows a plain square.
    painter.fillRect(square, background);
    if (matrix.size <= 0)
        return;
    // Usually fractional: 21 modules in 100 pixels give 4.76, with edges rounded to 0, 5, 10 and
    // 14, so modules are 5 or 4 wide. A module's right edge uses the same formula as its
    // neighbour's left one.
    const qreal step = square.width() / matrix.size;
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            if (!matrix.at(x, y))
                continue;
            // Edges on whole pixels where the square allows it, so that
            // neighbouring modules meet without seams.
            const qreal left = std::round(square.left() + x * step);
            const qreal top = std::round(square.top() + y * step);
            const qreal right = std::round(square.left() + (x + 1) * step);
            const qreal bottom = std::round(square.top() + (y + 1) * step);
            painter.fillRect(QRectF(left, top, right - left, bottom - top), module);
        }
    }
}

} // namespace

QImage paintQrMatrix(const QrMatrix &matrix, int side, const QColor &module, const QColor &background)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would show through a translucent background.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintQrModules(painter, matrix, QRectF(0, 0, side, side), module, background);
    return image;
}

QrCode::QrCode(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void QrCode::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    // Must precede the signal, because moduleCount is notified by it too and reads the new matrix.
    matrix_ = qrMatrixFor(text);
    emit changed();
    update();
}

void QrCode::setModuleColor(const QColor &color)
{
    if (color == module_)
        return;
    module_ = color;
    emit changed();
    update();
}

void QrCode::setBackgroundColor(const QColor &color)
{
    if (color == background_)
        return;
    background_ = color;
    emit changed();
    update();
}

void QrCode::paint(QPainter *painter)
{
    // A 120.6 by 200 item gets a square of 120, placed at (0.3, 40).
    const qreal side = std::floor(std::min(width(), height()));
    if (side <= 0)
        return;
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    paintQrModules(*painter, matrix_, square, module_, background_);
}

} // namespace torvel
