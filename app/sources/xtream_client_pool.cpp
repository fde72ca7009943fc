/*
 * Keeps at most one XtreamClient per playlist id in cache_ and hands it out as long as the login
 * it was made with still matches. clientFor reads the password through readSecret_, compares the
 * resulting Config with the cached one, and either reuses the client or drops it and makes
 * another. withEpisodeStreamUrls uses such a client to put addresses and headers on episodes. Once
 * close() has set closed_, clientFor hands out no more clients.
 */
#include "sources/xtream_client_pool.h"

#include "data/database_providers.h"
#include "frame/app_clock.h"
#include "frame/credential_store.h"
#include "frame/log.h"

namespace torvel {

XtreamClientPool::XtreamClientPool(SecretReader readSecret, std::function<QDateTime()> now)
    : readSecret_(std::move(readSecret)), now_(std::move(now))
{}

XtreamClientPool::~XtreamClientPool() { close(); }

void XtreamClientPool::drop(qint64 playlistId)
{
    const auto it = cache_.find(playlistId);
    if (it == cache_.end())
        return;
    // Copied first because erase() invalidates the iterator. The entry leaves the cache before the
    // client closes, so no lookup can meet a client that is being closed.
    const std::shared_ptr<XtreamClient> client = it->client;
    cache_.erase(it);
    client->close();
}

void XtreamClientPool::close()
{
    closed_ = true;
    // Emptying the cache first means a second call, such as the destructor's after an explicit
    // close(), finds nothing left to do.
    const QHash<qint64, Entry> entries = std::exchange(cache_, {});
    for (const Entry &e : entries)
        e.client->close();
}

QCoro::Task<std::shared_ptr<XtreamClient>> XtreamClientPool::clientFor(Playlist playlist)
{
    if (playlist.authBlocked)
        throw RepoUnavailable(RepoErrorKind::authBlocked);
    if (closed_)
        throw RepoUnavailable(RepoErrorKind::panel);
    if (playlist.kind != PlaylistKind::xtream)
        throw RepoUnavailable(RepoErrorKind::credentialsMissing);
    const QString key = passwordKeyOf(playlist);
    const std::optional<QString> password = co_await readSecret_(key);
    // The wait above lets close() run in between; without this second check a new client would
    // enter a cache that close() has already emptied.
    if (closed_) // disposed while the secret was read
        throw RepoUnavailable(RepoErrorKind::panel);
    const QString baseUrl = playlist.baseUrl.value_or(QString()).trimmed();
    const QString username = playlist.username.value_or(QString()).trimmed();
    if (baseUrl.isEmpty() || username.isEmpty() || !password || password->isEmpty()) {
        drop(playlist.id);
        throw RepoUnavailable(RepoErrorKind::credentialsMissing);
    }
    const Config config{*playlist.baseUrl, *playlist.username, *password, playlist.userAgent, playlist.allowBadCert};
    // No co_await lies between the check of closed_ and the insert below. When two calls for one
    // playlist overlap on a thread, the later one to resume finds the first one's client here and
    // shares it if the configs are equal.
    if (const auto it = cache_.constFind(playlist.id); it != cache_.cend() && it->config == config)
        co_return it->client;
    drop(playlist.id);
    XtreamClient::Options options;
    options.baseUrl = config.baseUrl;
    options.username = config.username;
    options.password = config.password;
    options.userAgent = config.userAgent;
    options.allowBadCert = config.allowBadCert;
    options.now = now_;
    std::shared_ptr<XtreamClient> client;
    // The old client is already gone, so an address the constructor refuses leaves nothing cached
    // and the next call tries again.
    try {
        client = std::make_shared<XtreamClient>(std::move(options));
    } catch (const XtreamArgumentError &) {
        throw RepoUnavailable(RepoErrorKind::credentialsMissing);
    }
    cache_.insert(playlist.id, Entry{config, client});
    co_return client;
}

QCoro::Task<QList<Episode>> withEpisodeStreamUrls(XtreamClientPool &pool, Playlist playlist, QList<Episode> episodes,
                                                  std::shared_ptr<XtreamClient> client)
{
    if (!client) {
        bool unavailable = false;
        try {
            client = co_await pool.clientFor(std::move(playlist));
        } catch (const RepoUnavailable &) {
            unavailable = true;
        }
        if (unavailable)
            co_return episodes;
    }
    const XtreamUrls urls = client->urls();
    const TextMap headers = client->headerCopy();
    for (Episode &e : episodes) {
        if (!e->extId)
            continue;
        Episode::Data d = e.data();
        d.url = urls.seriesUrl(*d.extId, d.ext);
        d.headers = headers;
        e = Episode(std::move(d));
    }
    co_return episodes;
}

const Provider<XtreamClientPool> &xtreamClientPoolProvider()
{
    static const Provider<XtreamClientPool> p("xtreamClientPool", [](ProviderRef &ref) {
        std::shared_ptr<CredentialStore> store = ref.read(credentialStoreProvider());
        std::shared_ptr<AppClockSource> clock = ref.read(appClockProvider());
        auto readSecret = [store](QString key) { return store->read(std::move(key)); };
        auto now = [clock] { return toDateTime(clock->now()); };
        auto pool = std::make_shared<XtreamClientPool>(std::move(readSecret), std::move(now));
        // The weak pointer keeps the disposer from prolonging the pool's life, while a pool that
        // others still hold is closed all the same.
        ref.onDispose([weak = std::weak_ptr<XtreamClientPool>(pool)] {
            if (auto alive = weak.lock())
                alive->close();
        });
        return pool;
    });
    return p;
}

} // namespace torvel
