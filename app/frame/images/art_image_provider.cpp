/*
 * Turns picture ids into decoded images for QML without blocking the caller. A request is parsed
 * and looked up among the decoded pictures. On a miss, fetchFor() awaits the downloaded file on
 * the thread of home_, and deliver() queues the path or error back to the response's own thread,
 * where complete() decodes it. ResponseState is shared by both sides, so the cache side can tell
 * whether a response still exists or was cancelled. Moving the generation on changes the sources
 * made afterwards and empties the decoded pictures.
 */
#include "frame/images/art_image_provider.h"

#include "frame/images/image_file_service.h"

#include <QFile>
#include <QImageReader>
#include <QMetaObject>
#include <QThread>

#include <QCoroTask>

#include <cmath>
#include <vector>

namespace torvel {

namespace {

// artworkSource() writes these words into ids and parse() compares against them, so both sides
// must keep using the same constants.
const QString kPlain = QStringLiteral("plain");
const QString kBlur = QStringLiteral("blur");

// One box pass of the given radius along rows (horizontal) or columns.
void boxPass(QImage &image, int radius, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    std::vector<QRgb> line(length);
    for (int l = 0; l < lines; ++l) {
        // Pixels are addressed as QRgb, so the image must have 32 bits per pixel; blurredImage()
        // converts it first.
        auto at = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
        };
        // The pass writes in place, while the running sum still needs the unblurred values behind
        // it, hence the copy.
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](QRgb p, int sign) {
            sum[0] += sign * qRed(p);
            sum[1] += sign * qGreen(p);
            sum[2] += sign * qBlue(p);
            sum[3] += sign * qAlpha(p);
        };
        // Edges repeat their outermost pixel.
        for (int i = -radius; i <= radius; ++i)
            add(line[std::clamp(i, 0, length - 1)], 1);
        // The sum slides instead of being rebuilt, so the cost does not grow with the radius. With
        // radius 1 and values 10, 20, 60, it starts at 10+10+20=40 and writes 13, then gains 60
        // and loses 10, and 90 writes 30.
        for (int i = 0; i < length; ++i) {
            at(i) = qRgba(sum[0] / window, sum[1] / window, sum[2] / window, sum[3] / window);
            add(line[std::min(i + radius + 1, length - 1)], 1);
            add(line[std::max(i - radius, 0)], -1);
        }
    }
}

// Shared between a response and the cache's thread; `owner` is cleared when
// the response goes.
struct ResponseState {
    // Guards both fields below; owner may be used only while it is held.
    std::mutex mutex;
    QQuickImageResponse *owner = nullptr;
    bool cancelled = false;
};

class ArtImageResponse : public QQuickImageResponse {
public:
    ArtImageResponse(ArtImageProvider &provider, QString id, QSize requestedSize, bool blurred)
        : provider_(provider), id_(std::move(id)), size_(requestedSize), blurred_(blurred),
          state_(std::make_shared<ResponseState>())
    {
        state_->owner = this;
    }
    // Taking the lock makes destruction wait for a deliver() in progress, which is still using the
    // pointer.
    ~ArtImageResponse() override
    {
        std::lock_guard lock(state_->mutex);
        state_->owner = nullptr;
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }
    QString errorString() const override { return error_; }
    // The engine no longer wants the picture: nothing more is decoded or
    // held for it, and finished() still comes (the engine cleans up after it).
    void cancel() override
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->cancelled = true;
        }
        image_ = QImage();
    }

    const std::shared_ptr<ResponseState> &state() const { return state_; }

    // On the response's thread, once the cache has answered.
    void complete(const QString &path, const std::shared_ptr<QFile> &file, const QString &error)
    {
        bool cancelled = false;
        {
            // Only the flag is read under the lock; decoding under it would hold up cancel() and
            // the destructor.
            std::lock_guard lock(state_->mutex);
            cancelled = state_->cancelled;
        }
        if (cancelled) {
            error_ = QStringLiteral("The picture is no longer wanted");
        } else if (error.isEmpty()) {
            image_ = provider_.decode(path, size_, blurred_, file.get());
            if (image_.isNull())
                error_ = QStringLiteral("The picture could not be decoded");
            else if (!blurred_) // a blurred variant is kept by decode()
                provider_.keep(id_, size_, image_);
        } else {
            error_ = error;
        }
        // Comes last, since the engine reads the image or error on this signal and may then
        // dispose of the response.
        emit finished();
    }

    // Hands the result to the response's thread while the response exists.
    // The file is opened here, as the cache answers, so that a later request
    // that replaces it cannot take it away before it is read.
    static void deliver(const std::shared_ptr<ResponseState> &state, const QString &path, const QString &error)
    {
        // Held until the call is queued, so the response cannot be destroyed between the owner
        // check and its use.
        std::lock_guard lock(state->mutex);
        auto *owner = static_cast<ArtImageResponse *>(state->owner);
        if (!owner)
            return;
        std::shared_ptr<QFile> file;
        if (error.isEmpty()) {
            file = std::make_shared<QFile>(path);
            if (file->open(QIODevice::ReadOnly))
                file->moveToThread(owner->thread());
            else
                file.reset();
        }
        // The response is also the context object, so Qt drops the call if it is destroyed first.
        // The captured file stays open until complete() has read it; a null one makes decode()
        // open the path itself.
        QMetaObject::invokeMethod(
            owner, [owner, path, file, error] { owner->complete(path, file, error); }, Qt::QueuedConnection);
    }

    void fail(const QString &error)
    {
        error_ = error;
        emit finished();
    }

    // A picture already decoded.
    void answer(const QImage &image)
    {
        image_ = image;
        emit finished();
    }

private:
    ArtImageProvider &provider_;
    QString id_;
    QSize size_;
    bool blurred_;
    std::shared_ptr<ResponseState> state_;
    QImage image_;
    QString error_;
};

// Rethrows to find the type. complete() takes an empty error for success, so a failure needs some
// text.
QString messageOf(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const ImageLoadError &x) {
        return x.message();
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("The picture could not be loaded");
    }
}

// Parameters are taken by value because the coroutine outlives the queued lambda that starts it,
// and references would dangle after the first suspension.
QCoro::Task<void> fetchFor(std::shared_ptr<ImageCache> cache, std::shared_ptr<ResponseState> state,
                           ArtImageProvider::Request request)
{
    bool cancelled = false;
    {
        std::lock_guard lock(state->mutex);
        if (!state->owner)
            co_return;
        cancelled = state->cancelled;
    }
    // Cancelled before the download: none is made, and the response still finishes.
    if (cancelled) {
        ArtImageResponse::deliver(state, {}, QStringLiteral("The picture is no longer wanted"));
        co_return;
    }
    QString path;
    QString error;
    try {
        HttpHeaders headers{{kImagePlaylistHeader, QByteArray::number(request.playlistId)}};
        path = co_await cache->file(request.address, std::move(headers));
    } catch (...) {
        // Caught here because the caller drops the task; an escaping failure would leave the
        // response without finished().
        error = messageOf(std::current_exception());
    }
    ArtImageResponse::deliver(state, path, error);
}

} // namespace

ImageGeneration &ImageGeneration::instance()
{
    static ImageGeneration generation;
    return generation;
}

void ImageGeneration::bump()
{
    // The number moves before the signal, so listeners that rebuild their source at once already
    // get the new one.
    ++value_;
    emit changed();
}

QString artworkSource(const QString &address, qint64 playlistId, bool blurred)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return QStringLiteral("image://art/%1/%2/%3/%4")
        .arg(ImageGeneration::instance().value())
        .arg(playlistId)
        .arg(blurred ? kBlur : kPlain, QString::fromLatin1(QUrl::toPercentEncoding(url.toString(QUrl::FullyEncoded))));
}

QImage blurredImage(const QImage &image, double sigma)
{
    if (image.isNull())
        return image;
    // Blurred at a quarter of the size, where a deviation of a quarter does
    // the same, then brought back: the result is smooth either way.
    const int factor = sigma >= 8 ? 4 : 1;
    // Premultiplied, so that transparent pixels do not bleed their colour into neighbours when
    // averaged.
    QImage small = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (factor > 1)
        small = small.scaled(std::max(1, image.width() / factor), std::max(1, image.height() / factor),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Three boxes of width w have a variance of (w*w-1)/4, which solved for w gives the radius
    // below. For sigma 28 the factor is 4 and s is 7: sqrt(197) is about 14.04, the radius rounds
    // from 6.52 to 7, and the window is 15 pixels.
    const double s = sigma / factor;
    // Three box passes of this width come close to a Gaussian of deviation s.
    const int radius = std::max(1, int(std::lround((std::sqrt(4.0 * s * s + 1.0) - 1.0) / 2.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(small, radius, true);
        boxPass(small, radius, false);
    }
    if (factor > 1)
        small = small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return small;
}

QCoro::Task<void> clearImageCache(ImageCache &cache)
{
    // The records go at once; shown pictures are asked for again while the
    // old files are deleted.
    auto clearing = cache.clear();
    ImageGeneration::instance().bump();
    co_await clearing;
}

ArtImageProvider::ArtImageProvider(std::shared_ptr<ImageCache> cache, qint64 decodedBytes)
    : cache_(std::move(cache)), home_(new QObject), pictures_(qsizetype(decodedBytes))
{
    // A cleared image cache empties the decoded pictures too.
    QObject::connect(&ImageGeneration::instance(), &ImageGeneration::changed, home_, [this] {
        std::lock_guard lock(picturesMutex_);
        pictures_.clear();
    });
}

namespace {
QString keptKey(const QString &id, const QSize &requestedSize)
{
    // Width alone tells sizes apart, because decode() never looks at the requested height.
    return QStringLiteral("id:%1@%2").arg(id).arg(requestedSize.width());
}
qsizetype costOf(const QImage &image) { return qsizetype(std::max<qint64>(1, image.sizeInBytes())); }
} // namespace

QImage ArtImageProvider::kept(const QString &id, const QSize &requestedSize)
{
    // The copy is made under the lock because another thread may evict the entry right after; it
    // shares the pixels, so it is cheap.
    std::lock_guard lock(picturesMutex_);
    const QImage *image = pictures_.object(keptKey(id, requestedSize));
    return image ? *image : QImage();
}

void ArtImageProvider::keep(const QString &id, const QSize &requestedSize, const QImage &image)
{
    // The cache owns the new image and deletes it at once if it alone exceeds the cap. At 4 bytes
    // per pixel, 1920 by 1080 costs 8,294,400, so two fit in the default 16,777,216 and a third
    // evicts the least recently used.
    std::lock_guard lock(picturesMutex_);
    pictures_.insert(keptKey(id, requestedSize), new QImage(image), costOf(image));
}

qint64 ArtImageProvider::keptBytes()
{
    std::lock_guard lock(picturesMutex_);
    return pictures_.totalCost();
}

// The deletion happens on home_'s own thread, whichever thread destroys the provider.
ArtImageProvider::~ArtImageProvider() { home_->deleteLater(); }

std::optional<ArtImageProvider::Request> ArtImageProvider::parse(const QString &id)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() < 4)
        return std::nullopt;
    Request r;
    bool okGeneration = false;
    bool okPlaylist = false;
    r.generation = parts[0].toULongLong(&okGeneration);
    r.playlistId = parts[1].toLongLong(&okPlaylist);
    r.blurred = parts[2] == kBlur;
    // Everything after the third slash is joined again, so an address that arrives with bare
    // slashes is still whole.
    r.address = QUrl(QUrl::fromPercentEncoding(parts.mid(3).join(QLatin1Char('/')).toLatin1()), QUrl::StrictMode);
    const QString scheme = r.address.scheme().toLower();
    if (!okGeneration || !okPlaylist || (parts[2] != kPlain && !r.blurred) || !r.address.isValid() ||
        (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return r;
}

QImage ArtImageProvider::decode(const QString &path, const QSize &requestedSize, bool blurred, QIODevice *opened)
{
    const QString key = QStringLiteral("blur:%1@%2").arg(path).arg(requestedSize.width());
    if (blurred) {
        std::lock_guard lock(picturesMutex_);
        if (const QImage *kept = pictures_.object(key))
            return *kept;
    }
    QImageReader reader;
    if (opened)
        reader.setDevice(opened);
    else
        reader.setFileName(path);
    reader.setAutoTransform(true);
    // Pictures are only ever shrunk: 4000 by 3000 asked at width 400 is read as 400 by 300. An
    // unknown size or a requested width of 0 reads it in full.
    const QSize full = reader.size();
    if (requestedSize.width() > 0 && full.isValid() && full.width() > requestedSize.width())
        reader.setScaledSize(QSize(requestedSize.width(),
                                   std::max(1, int(qint64(full.height()) * requestedSize.width() / full.width()))));
    QImage image = reader.read();
    if (!blurred || image.isNull())
        return image;
    image = blurredImage(image, kBackdropBlurSigma);
    // Locked again only to insert, so other threads are not held up by the blur. Two of them may
    // blur the same picture; the later insert replaces the earlier.
    std::lock_guard lock(picturesMutex_);
    pictures_.insert(key, new QImage(image), costOf(image));
    return image;
}

QQuickImageResponse *ArtImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    const auto request = parse(id);
    // Made even for an id that does not parse, so the engine gets an error text through the usual
    // path.
    auto *response = new ArtImageResponse(*this, id, requestedSize, request && request->blurred);
    if (const QImage image = request ? kept(id, requestedSize) : QImage(); !image.isNull()) {
        // Queued because finished() emitted before this method returns would come before the
        // engine can connect to it.
        QMetaObject::invokeMethod(
            response, [response, image] { response->answer(image); }, Qt::QueuedConnection);
        return response;
    }
    if (!request) {
        QMetaObject::invokeMethod(
            response, [response] { response->fail(QStringLiteral("Not a picture address")); }, Qt::QueuedConnection);
        return response;
    }
    // Hands over the shared state, not the response, which may be gone by the time this runs.
    QMetaObject::invokeMethod(
        home_, [cache = cache_, state = response->state(), r = *request] { fetchFor(cache, state, r); },
        Qt::QueuedConnection);
    return response;
}

} // namespace torvel
