#pragma once
// The image provider "art": every catalog picture on screen is read through
// the image cache. Its ids are made by artworkSource(): the cache generation,
// the playlist, the variant (plain, or blurred for backdrops) and the
// picture's address. The picture is decoded at the width QML asks for and
// kept in one cache of decoded pictures capped by bytes (the least recently
// used go first; a cleared image cache empties it): a tile that comes back
// into view is drawn from memory, and what is not shown is bounded. The
// blurred variant is made once per picture and width and kept there too.
//
// QML asks from its image threads; the cache is used on the thread that made
// the provider.

#include "frame/images/image_cache.h"

#include <QCache>
#include <QIODevice>
#include <QImage>
#include <QObject>
#include <QQuickAsyncImageProvider>

#include <memory>
#include <mutex>
#include <optional>

namespace torvel {

inline constexpr double kBackdropBlurSigma = 28.0;

// The generation of the image cache, moved on when it is cleared so that
// pictures QML already decoded are asked for afresh.
class ImageGeneration : public QObject {
    Q_OBJECT
public:
    static ImageGeneration &instance();
    quint64 value() const { return value_; }
    void bump();

signals:
    void changed();

private:
    quint64 value_ = 1;
};

// "image://art/..." for an http or https address; empty for anything else
// (which then shows the placeholder).
QString artworkSource(const QString &address, qint64 playlistId, bool blurred = false);

// The picture blurred with a Gaussian of deviation sigma (in pixels of the image).
QImage blurredImage(const QImage &image, double sigma);

// Removes every cached record and file, and moves the generation on so that
// shown pictures load again. Fails as ImageCache::clear does.
QCoro::Task<void> clearImageCache(ImageCache &cache);

class ArtImageProvider : public QQuickAsyncImageProvider {
public:
    // The decoded pictures kept, in bytes.
    static constexpr qint64 kDecodedPictureBytes = 16 * 1024 * 1024;

    explicit ArtImageProvider(std::shared_ptr<ImageCache> cache, qint64 decodedBytes = kDecodedPictureBytes);
    ~ArtImageProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    struct Request {
        quint64 generation = 0;
        qint64 playlistId = 0;
        bool blurred = false;
        QUrl address;
    };
    static std::optional<Request> parse(const QString &id);
    // Decodes the file (blurring it when asked), keeping blurred results by
    // path; read from `opened` when the file is already open.
    QImage decode(const QString &path, const QSize &requestedSize, bool blurred, QIODevice *opened = nullptr);
    // The decoded picture kept for a request at that size; a null image when none is.
    QImage kept(const QString &id, const QSize &requestedSize);
    void keep(const QString &id, const QSize &requestedSize, const QImage &image);
    // The bytes of the decoded pictures kept (blurred ones included).
    qint64 keptBytes();

private:
    std::shared_ptr<ImageCache> cache_;
    QObject *home_; // lives on the cache's thread
    // Guards pictures_, used from QML's image threads.
    std::mutex picturesMutex_;
    // Cost: bytes. Keys: "blur:" and the file and width for a blurred
    // variant, "id:" and the request and width for a picture as asked.
    QCache<QString, QImage> pictures_;
};

} // namespace torvel
