#pragma once
// The details kit's rules for QML: the rating chip's stars and numbers and
// the direction of a text section's body.

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class DetailsKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit DetailsKit(QObject *parent = nullptr) : QObject(parent) {}
    // The five star icons of a rating ("star", "starHalf", "starOutline").
    Q_INVOKABLE static QStringList starIcons(double rating);
    // "7.3": clamped to 0..10, one decimal.
    Q_INVOKABLE static QString ratingText(double rating);
    // The accessibility label: the unclamped rating, one decimal.
    Q_INVOKABLE static QString ratingLabel(double rating);
    // The direction of a text's first strong letter.
    Q_INVOKABLE static Qt::LayoutDirection textDirection(const QString &text);
};

} // namespace torvel
