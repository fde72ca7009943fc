#pragma once
// The Xtream clients of the playlists, one per playlist, made on first use
// and kept while the login stays the same. Everything that talks to a
// provider outside a catalog sync (details, short guides, stream addresses,
// the account refresh, the connection check) asks the pool for its client.

#include "data/catalog_values.h"
#include "data/repo_unavailable.h"
#include "frame/provider_container.h"
#include "sources/playlist.h"
#include "sources/xtream_client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class XtreamClientPool {
public:
    // Reads a secret of the credential store; none when it holds nothing.
    using SecretReader = std::function<QCoro::Task<std::optional<QString>>(QString key)>;

    // `now` is the clock every client gets (the server-corrected one).
    XtreamClientPool(SecretReader readSecret, std::function<QDateTime()> now);
    ~XtreamClientPool();
    XtreamClientPool(const XtreamClientPool &) = delete;
    XtreamClientPool &operator=(const XtreamClientPool &) = delete;

    // The playlist's client. Fails with RepoUnavailable: authBlocked (the
    // provider refused this login earlier; no request is made), panel (the
    // pool is closed), credentialsMissing (not an Xtream playlist, blank
    // address or user name, no password, unusable address). A changed login,
    // user agent or certificate choice replaces the client, closing the old
    // one.
    QCoro::Task<std::shared_ptr<XtreamClient>> clientFor(Playlist playlist);

    // Closes every client (forced) and refuses further requests.
    void close();
    bool isClosed() const { return closed_; }

private:
    struct Config {
        QString baseUrl;
        QString username;
        QString password;
        std::optional<QString> userAgent;
        bool allowBadCert = false;
        bool operator==(const Config &) const = default;
    };
    struct Entry {
        Config config;
        std::shared_ptr<XtreamClient> client;
    };
    void drop(qint64 playlistId);

    SecretReader readSecret_;
    std::function<QDateTime()> now_;
    QHash<qint64, Entry> cache_;
    bool closed_ = false;
};

// The episodes with the stream address and request headers of the
// playlist's current login (`client`, else the pool's client of the
// playlist): each episode with an ext id gets base/series/<user>/<password>/
// <id>.<ext> and a copy of the client's headers; the others stay as they
// are. Without a client to use (not Xtream, no credentials, blocked login)
// the episodes come back unchanged.
QCoro::Task<QList<Episode>> withEpisodeStreamUrls(XtreamClientPool &pool, Playlist playlist, QList<Episode> episodes,
                                                  std::shared_ptr<XtreamClient> client = nullptr);

// The pool of the application, over the credential store and the corrected
// clock; disposing it closes its clients.
const Provider<XtreamClientPool> &xtreamClientPoolProvider();

} // namespace torvel
