/*
 * Draws the theme's shadows as small images that QML loads through an image provider. A token's
 * name and a corner radius lead to a square sample shape; each layer's mask of it is blurred,
 * tinted and painted over the layers before, and the empty border is then cut off. The provider
 * gets its images from trimmedShadow, whose cache sits behind a mutex because QML may request
 * images on another thread. An engine needs installShadowImages before it can load an address from
 * shadowImageUrl.
 */
#include "ui/kit/shadow_images.h"

#include "ui/kit/theme_rules.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

constexpr char kProviderId[] = "torvelshadow";

const std::vector<ShadowToken> &tokens()
{
    // Built once and never changed, so the pointers that shadowToken hands out stay valid. Each
    // layer holds colour, offset and blur, and the first is painted lowest; the closing true marks
    // an outline instead of a blurred shadow.
    static const std::vector<ShadowToken> all{
        {QStringLiteral("cardShadow"),
         {{withAlpha(brand::ink, 0.06), {0, 8}, 24}, {withAlpha(brand::ink, 0.04), {0, 1}, 4}}},
        {QStringLiteral("raisedShadow"),
         {{withAlpha(brand::ink, 0.06), {0, 1}, 4}, {withAlpha(brand::ink, 0.10), {0, 6}, 16}}},
        {QStringLiteral("brandShadow"), {{withAlpha(brand::coral, 0.28), {0, 4}, 16}}},
        {QStringLiteral("brandGlowShadow"), {{withAlpha(brand::coral, 0.24), {0, 6}, 16}}},
        {QStringLiteral("focusGlowShadow"),
         {{withAlpha(brand::ink, 0.08), {0, 2}, 6}, {withAlpha(brand::blue, 0.18), {0, 8}, 24}}},
        {QStringLiteral("overlayAccentGlow"), {{withAlpha(brand::accent, 0.45), {0, 0}, 16}}},
        {QStringLiteral("hairlineBorder"), {{withAlpha(brand::ink, 0.06), {0, 0}, 0}}, true},
    };
    return all;
}

// Gaussian weights out to three sigma on each side, divided by their sum so that blurring keeps
// the total coverage. Sigma must be above 0, which blurredCoverage ensures. A blur of 4 has a
// sigma of about 2.81, so half is 9 and there are 19 weights.
std::vector<float> kernel(qreal sigma)
{
    const int half = int(std::ceil(sigma * 3));
    std::vector<float> k(size_t(2 * half + 1));
    float sum = 0;
    for (int i = -half; i <= half; ++i)
        sum += k[size_t(i + half)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    for (float &v : k)
        v /= sum;
    return k;
}

// One separable pass over a w × h coverage map, along x or y.
std::vector<float> blurPass(const std::vector<float> &in, int w, int h, const std::vector<float> &k, bool alongX)
{
    std::vector<float> out(in.size(), 0.f);
    const int half = int(k.size() / 2);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = -half; i <= half; ++i) {
                const int sx = alongX ? x + i : x;
                const int sy = alongX ? y : y + i;
                // Samples beyond the map count as empty; the padding around the shape leaves room
                // for the blur to run out.
                if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                    acc += in[size_t(sy * w + sx)] * k[size_t(i + half)];
            }
            out[size_t(y * w + x)] = acc;
        }
    }
    return out;
}

void paintLayer(QImage &image, const ShadowLayer &layer, const QRectF &shape, int radius)
{
    QImage mask(image.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The block ends this painter before the mask's pixels are read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(shape.translated(layer.offset), radius, radius);
    }
    QPainter p(&image);
    p.drawImage(0, 0, tintedCoverage(blurredCoverage(mask, blurSigma(layer.blur)), image.size(), layer.color));
}

class ShadowImageProvider : public QQuickImageProvider {
public:
    ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString &id, QSize *size, const QSize &) override
    {
        const QStringList parts = id.split(QLatin1Char('/'));
        // Without a radius part the id is valid and the radius is 0; otherwise toInt decides.
        // "cardShadow/12" gives 12, while "cardShadow/x" gives a null image.
        bool ok = parts.size() < 2;
        const int radius = parts.size() > 1 ? parts.at(1).toInt(&ok) : 0;
        QImage image = ok && !parts.isEmpty() ? trimmedShadow(parts.first(), radius).image : QImage();
        if (size)
            *size = image.size();
        return image;
    }
};

} // namespace

// Finds the smallest rectangle that holds the shape and every pixel that is not fully transparent,
// and returns how far it reaches beyond the shape at left, top, right and bottom. For a 40 px wide
// image with padding 10 and visible pixels from x 4 to 37, the shape ends at 29, so the reaches
// are 6 and 8.
TrimmedShadow trimShadowImage(const QImage &image, int padding)
{
    const int w = image.width();
    const int h = image.height();
    // An image with no room for a shape inside the padding is returned whole.
    if (w <= 2 * padding || h <= 2 * padding)
        return {image, {padding, padding, padding, padding}};
    // The shape's own square always stays, so no reach is below 0.
    int left = padding;
    int top = padding;
    int right = w - 1 - padding;
    int bottom = h - 1 - padding;
    for (int y = 0; y < h; ++y) {
        // Reads whole QRgb values, so the image must have 32 bits a pixel, as those of
        // makeShadowImage do.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // A QRect made from two points includes both, so the last column and row are kept.
    return {image.copy(QRect(QPoint(left, top), QPoint(right, bottom))),
            {padding - left, padding - top, right - (w - 1 - padding), bottom - (h - 1 - padding)}};
}

TrimmedShadow trimmedShadow(const QString &name, int radius)
{
    static QMutex mutex;
    static QHash<QString, TrimmedShadow> cache;
    const ShadowToken *token = shadowToken(name);
    // Refused before the cache is touched, so unknown names and radii outside 0 to 256 cannot make
    // it grow.
    if (!token || radius < 0 || radius > 256)
        return {};
    const QString key = name + QLatin1Char('/') + QString::number(radius);
    // Held while the image is drawn too, so two threads that want the same shadow draw it once.
    QMutexLocker lock(&mutex);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    return cache[key] = trimShadowImage(makeShadowImage(*token, radius), shadowPadding(*token));
}

// Turns a token's blur radius into the Gaussian's sigma: 24 gives about 14.36, and 0 stays 0,
// meaning no blur.
qreal blurSigma(qreal blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

std::vector<float> blurredCoverage(const QImage &alphaMask, qreal sigma)
{
    const QImage mask = alphaMask.convertToFormat(QImage::Format_Alpha8);
    const int w = mask.width();
    const int h = mask.height();
    std::vector<float> map(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            map[size_t(y * w + x)] = line[x] / 255.f;
    }
    if (sigma <= 0)
        return map;
    const auto k = kernel(sigma);
    // A Gaussian splits into one pass along x and one along y: with 19 weights that is 38 samples
    // a pixel instead of 361.
    return blurPass(blurPass(map, w, h, k, true), w, h, k, false);
}

// The coverage must hold width × height values, row by row, as blurredCoverage returns them.
QImage tintedCoverage(const std::vector<float> &coverage, QSize size, const QColor &color)
{
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Rounding in the blur's sums can pass 1 slightly, hence the clamp. A coverage of 0.5
            // with a colour alpha of 0.06 gives 0.03, stored as 8 of 255.
            const float a = std::clamp(coverage[size_t(y * size.width() + x)], 0.f, 1.f) * float(color.alphaF());
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(std::lround(a * 255))));
        }
    }
    return tinted;
}

const ShadowToken *shadowToken(const QString &name)
{
    for (const ShadowToken &token : tokens()) {
        if (token.name == name)
            return &token;
    }
    return nullptr;
}

// The room the widest layer needs, the same on all four sides, so the larger of the two offsets
// counts. For cardShadow the first layer needs 44 + 8 = 52 and the second 9 + 1 = 10, so the
// padding is 52.
int shadowPadding(const ShadowToken &token)
{
    qreal most = 0;
    for (const ShadowLayer &layer : token.layers) {
        const qreal reach =
            std::ceil(blurSigma(layer.blur) * 3) + std::max(std::abs(layer.offset.x()), std::abs(layer.offset.y()));
        most = std::max(most, reach);
    }
    return int(most);
}

QImage makeShadowImage(const ShadowToken &token, int radius)
{
    const int padding = shadowPadding(token);
    // Two corners with 4 px of straight edge between them: radius 12 gives a side of 28, and with
    // cardShadow's padding an image of 132 px.
    const int side = 2 * radius + 4;
    QImage image(side + 2 * padding, side + 2 * padding, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF shape(padding, padding, side, side);
    if (token.hairline) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(token.layers.front().color, 1));
        p.setBrush(Qt::NoBrush);
        // Moved in by half a pixel, so that the 1 px pen covers one row of pixels instead of
        // blurring over two.
        p.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        return image;
    }
    for (const ShadowLayer &layer : token.layers)
        paintLayer(image, layer, shape, radius);
    return image;
}

QUrl shadowImageUrl(const QString &name, int radius)
{
    // The engine takes the provider's id off, so requestImage sees only "name/radius".
    return QUrl(QStringLiteral("image://%1/%2/%3").arg(QLatin1String(kProviderId), name).arg(radius));
}

void installShadowImages(QQmlEngine &engine)
{
    // Asked first, so that a second call for the same engine changes nothing; the engine owns the
    // provider it is given.
    if (!engine.imageProvider(QLatin1String(kProviderId)))
        engine.addImageProvider(QLatin1String(kProviderId), new ShadowImageProvider);
}

} // namespace torvel
