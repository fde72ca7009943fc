#pragma once
// The backdrop band at the top of a details page, drawn by DetailBackdrop.
// Its two variants differ in the fade's first opacity and in what stands when
// the blurred poster cannot be shown either: the movie's band a plain box of
// the raised surface colour, the series' band the name gradient.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

enum class DetailBackdropVariant { movie, series };

class DetailBackdropLook {
    Q_GADGET
    QML_VALUE_TYPE(detailBackdropLook)
    Q_PROPERTY(double firstFadeOpacity MEMBER firstFadeOpacity CONSTANT)
    Q_PROPERTY(bool gradientFallback MEMBER gradientFallback CONSTANT)
public:
    // The fade: this opacity from the top to 35 % of the height, 55 % at
    // 72 %, opaque at the bottom, in the page's surface colour.
    double firstFadeOpacity = 0.10;
    // The last fallback is the name gradient (else a plain box).
    bool gradientFallback = false;
    bool operator==(const DetailBackdropLook &) const = default;
};

DetailBackdropLook detailBackdropLook(DetailBackdropVariant variant);

// The rule for QML.
class DetailArt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit DetailArt(QObject *parent = nullptr) : QObject(parent) {}
    // "movie" or "series"; any other text is the movie's band.
    Q_INVOKABLE static torvel::DetailBackdropLook backdropLook(const QString &variant);
};

} // namespace torvel
