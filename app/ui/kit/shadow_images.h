#pragma once
// Shadow tokens as nine-patch images. Each token is a list of layers (a
// colour at an opacity, an offset and a blur); its image is a rounded
// square of a corner radius with the layers blurred around it, `padding`
// pixels wider on every side. QML stretches it with a BorderImage whose
// borders are padding + radius + 1. Images are made once per token and
// radius, and kept. The image served is cut down to its visible pixels:
// the rim where the blur has faded below one step of alpha is drawn by
// nothing, so each side keeps only its reach (`ShadowReach`) and the
// BorderImage's borders are reach + radius + 1.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QUrl>

#include <vector>

class QQmlEngine;

namespace torvel {

struct ShadowLayer {
    QColor color; // with its opacity
    QPointF offset;
    qreal blur = 0;
};

struct ShadowToken {
    QString name;
    std::vector<ShadowLayer> layers;
    // A solid 1-pixel line in the layer's colour instead of a blurred fill.
    bool hairline = false;
};

// A blur radius as a Gaussian sigma.
qreal blurSigma(qreal blur);
// The coverage (0..1 per pixel) of an 8-bit alpha mask blurred by a
// Gaussian of `sigma` pixels, and that coverage filled with `color`.
std::vector<float> blurredCoverage(const QImage &alphaMask, qreal sigma);
QImage tintedCoverage(const std::vector<float> &coverage, QSize size, const QColor &color);

// cardShadow, raisedShadow, brandShadow, brandGlowShadow, focusGlowShadow,
// hairlineBorder, overlayAccentGlow;
// nullptr for any other name.
const ShadowToken *shadowToken(const QString &name);
// The pixels on every side by which the image is larger than its shape.
int shadowPadding(const ShadowToken &token);
// The nine-patch image of `token` around a rounded square of `radius`.
QImage makeShadowImage(const ShadowToken &token, int radius);
// How far a shadow image's visible pixels lie past its shape on each side.
struct ShadowReach {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const ShadowReach &) const = default;
};

// `makeShadowImage` without its fully transparent rim (never inside the
// shape), and the reach that is left.
struct TrimmedShadow {
    QImage image;
    ShadowReach reach;
};
TrimmedShadow trimShadowImage(const QImage &image, int padding);
// The trimmed image of `name` around `radius`, made once and kept; an empty
// image and no reach for an unknown name or a radius outside 0..256.
TrimmedShadow trimmedShadow(const QString &name, int radius);
// "image://torvelshadow/<name>/<radius>".
QUrl shadowImageUrl(const QString &name, int radius);
// Adds the image provider to `engine` (once).
void installShadowImages(QQmlEngine &engine);

} // namespace torvel
