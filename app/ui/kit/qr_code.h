#pragma once
// A QR code painted from its text: the UTF-8 bytes in 8-bit mode, error
// correction level L, the smallest version that holds them. The modules
// fill the item's centred square edge to edge, with no quiet zone of its own
// (the card around it gives the margin). The pairing page, the update page
// and the contact card draw their codes with it.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

class QImage;

namespace torvel {

// The square of modules of a code: `size` modules a side, row by row, true
// for a dark module. Empty (size 0) for an empty text or one too long.
struct QrMatrix {
    int size = 0;
    QVector<bool> dark;
    bool at(int x, int y) const { return dark[y * size + x]; }
    bool operator==(const QrMatrix &) const = default;
};
QrMatrix qrMatrixFor(const QString &text);

// Paints the matrix into an image of `side` pixels a side: module (x, y)
// covers the pixels from x * side / size to (x + 1) * side / size.
QImage paintQrMatrix(const QrMatrix &matrix, int side, const QColor &module, const QColor &background);

class QrCode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QColor moduleColor READ moduleColor WRITE setModuleColor NOTIFY changed)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY changed)
    // Modules a side (0 when there is nothing to draw).
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY changed)

public:
    explicit QrCode(QQuickItem *parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString &text);
    QColor moduleColor() const { return module_; }
    void setModuleColor(const QColor &color);
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor &color);
    int moduleCount() const { return matrix_.size; }
    const QrMatrix &matrix() const { return matrix_; }
    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QString text_;
    QrMatrix matrix_;
    QColor module_ = Qt::black;
    QColor background_ = Qt::white;
};

} // namespace torvel
