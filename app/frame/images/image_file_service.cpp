/*
 * Fetches pictures through HTTP clients chosen by playlist, with a shared limit on simultaneous
 * downloads. get() takes the playlist id out of the headers, lets keyFor() look up the settings,
 * gets the matching client from clientFor(), waits at the gate and then reads the reply. close()
 * may run during those waits, so closed_ is checked again after the lookup and after the gate.
 */
#include "frame/images/image_file_service.h"

#include "frame/state_error.h"

namespace torvel {

std::unique_ptr<HttpClient> createImageHttpClient(const ImageClientKey &key)
{
    return createHttpClient(key.allowBadCert, key.userAgent);
}

ImageFileService::ImageFileService(ImageClientKeyLookup keyForPlaylist, ClientFactory makeClient)
    : keyForPlaylist_(std::move(keyForPlaylist)), makeClient_(std::move(makeClient))
{}

ImageFileService::~ImageFileService() { close(); }

void ImageFileService::throwIfClosed() const
{
    if (closed_)
        throw StateError("ImageFileService is closed");
}

void ImageFileService::close()
{
    closed_ = true;
    // Downloads in flight keep their client alive until they have failed.
    for (auto &[key, client] : clients_)
        client->close();
    clients_.clear();
}

QCoro::Task<ImageClientKey> ImageFileService::keyFor(const std::optional<QByteArray> &playlistHeader)
{
    if (!playlistHeader || !keyForPlaylist_)
        co_return ImageClientKey{};
    bool ok = false;
    const qint64 id = playlistHeader->trimmed().toLongLong(&ok);
    // A header that is no number, or an id of 0 or below, gets the default settings instead of an
    // error.
    if (!ok || id <= 0)
        co_return ImageClientKey{};
    try {
        if (const auto key = co_await keyForPlaylist_(id))
            co_return *key;
    } catch (...) {
        // A failed lookup falls back to the default client.
    }
    co_return ImageClientKey{};
}

std::shared_ptr<HttpClient> ImageFileService::clientFor(const ImageClientKey &key)
{
    // Playlists with equal settings share one client, since only the user agent and the
    // certificate choice are compared.
    for (const auto &[known, client] : clients_) {
        if (known == key)
            return client;
    }
    std::shared_ptr<HttpClient> client = makeClient_(key);
    clients_.emplace_back(key, client);
    return client;
}

QCoro::Task<ImageHttpResponse> ImageFileService::get(QUrl address, HttpHeaders headers)
{
    throwIfClosed();
    HttpHeaders sent;
    std::optional<QByteArray> playlist;
    for (auto &[name, value] : headers) {
        // Names are compared in lower case, and if the playlist is named twice the last one
        // counts.
        const QByteArray lower = name.toLower();
        if (lower == kImagePlaylistHeader)
            playlist = value;
        else if (lower != "user-agent")
            sent.append({name, value});
    }
    const ImageClientKey key = co_await keyFor(playlist);
    throwIfClosed();
    const std::shared_ptr<HttpClient> client = clientFor(key);

    // The pass is held until the coroutine ends, so reading the body counts towards the limit,
    // while a slow playlist lookup takes up no place.
    const auto pass = co_await gate_.enter();
    throwIfClosed();
    HttpRequest request = HttpRequest::get(address);
    request.headers = std::move(sent);
    request.acceptAnyStatus = true;
    request.maxBodyBytes = maxBodyBytes;
    const auto stream = co_await client->stream(std::move(request));

    ImageHttpResponse response;
    response.reply.status = stream->status();
    response.reply.url = stream->url();
    response.reply.headers = stream->headers();
    response.address = address;
    // Taken before the body is read; validTill() counts the lifetime from here.
    response.receivedAt = QDateTime::currentDateTimeUtc();
    const int status = response.reply.status;
    if ((status >= 200 && status < 300) || status == 304) {
        response.reply.body = co_await stream->readAll(maxBodyBytes);
    } else {
        // Drained and dropped: the cache goes by the status alone.
        while (co_await stream->next()) {}
    }
    co_return response;
}

} // namespace torvel
