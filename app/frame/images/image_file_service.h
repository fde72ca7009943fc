#pragma once
// Downloads catalog artwork for the image cache with the HTTP settings of
// the playlist each picture belongs to. Screens name the playlist in the
// private request header "x-torvel-image-playlist"; the service removes it
// (and any user agent of the request) before sending, and sends with a
// client made for the playlist's user agent and certificate choice. Clients
// are kept per key; six downloads run at a time. One thread only.

#include "frame/async/serial_gate.h"
#include "frame/images/image_http_response.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace torvel {

inline constexpr char kImagePlaylistHeader[] = "x-torvel-image-playlist";

struct ImageClientKey {
    std::optional<QString> userAgent;
    bool allowBadCert = false;
    bool operator==(const ImageClientKey &) const = default;
};

// The key of a playlist by id, none when there is no such playlist.
using ImageClientKeyLookup = std::function<QCoro::Task<std::optional<ImageClientKey>>(qint64 playlistId)>;

std::unique_ptr<HttpClient> createImageHttpClient(const ImageClientKey &key);

class ImageFileService {
public:
    static constexpr int concurrentFetches = 6;
    // The largest picture accepted.
    static constexpr qint64 maxBodyBytes = 32 * 1024 * 1024;
    using ClientFactory = std::function<std::unique_ptr<HttpClient>(const ImageClientKey &)>;

    explicit ImageFileService(ImageClientKeyLookup keyForPlaylist, ClientFactory makeClient = createImageHttpClient);
    ~ImageFileService();
    ImageFileService(const ImageFileService &) = delete;
    ImageFileService &operator=(const ImageFileService &) = delete;

    // Throws StateError "ImageFileService is closed" once closed, and the
    // client's HttpError when no reply arrives. Every status is returned;
    // the body of one outside 200 to 299 and 304 is left empty.
    QCoro::Task<ImageHttpResponse> get(QUrl address, HttpHeaders headers);
    // Closes every client (the downloads in flight fail) and forgets them.
    void close();
    bool isClosed() const { return closed_; }
    int clientCount() const { return int(clients_.size()); }
    // Downloads running now.
    int fetching() const { return gate_.holders(); }

private:
    QCoro::Task<ImageClientKey> keyFor(const std::optional<QByteArray> &playlistHeader);
    std::shared_ptr<HttpClient> clientFor(const ImageClientKey &key);
    void throwIfClosed() const;

    ImageClientKeyLookup keyForPlaylist_;
    ClientFactory makeClient_;
    std::vector<std::pair<ImageClientKey, std::shared_ptr<HttpClient>>> clients_;
    SerialGate gate_{concurrentFetches};
    bool closed_ = false;
};

} // namespace torvel
