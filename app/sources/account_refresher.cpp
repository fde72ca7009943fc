/*
 * Logs in to a playlist's provider again and stores the account details that come back. The steps
 * run in order: load the playlist, get a client for it, log in, then write the outcome. Each step
 * that fails ends the work with a result that tells how far it got, and only a cancelled login
 * leaves as an exception. A rejected login marks the playlist as blocked.
 */
#include "sources/account_refresher.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/movie_info.h"
#include "frame/app_clock.h"
#include "frame/http/xtream_error.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client.h"
#include "sources/xtream_client_pool.h"

namespace torvel {

QString AccountRefreshResult::toString() const
{
    // Indexed by the number of the outcome, so the names must stay in the order of the enum's
    // values.
    static const char *const names[] = {"refreshed", "loginBlocked", "unavailable", "failed"};
    QString text = QStringLiteral("AccountRefreshResult.") + QLatin1String(names[int(outcome)]);
    if (kind)
        text += u'(' + enumText(*kind) + u')';
    return text;
}

AccountRefresher::AccountRefresher(CatalogDatabase &database, ClientSource clients, TimeSource now)
    : database_(database), clients_(std::move(clients)), now_(std::move(now))
{}

QCoro::Task<AccountRefreshResult> AccountRefresher::refreshAccountInfo(qint64 playlistId, CancelToken cancel)
{
    PlaylistsDao playlists(database_);
    std::optional<Playlist> playlist;
    try {
        playlist = co_await playlists.getPlaylist(playlistId);
    } catch (...) {
        co_return AccountRefreshResult::failed();
    }
    if (!playlist)
        co_return AccountRefreshResult::unavailable(RepoErrorKind::notFound);
    // Other kinds of playlist have no login to repeat, so they are answered before a client is
    // asked for.
    if (playlist->kind != PlaylistKind::xtream)
        co_return AccountRefreshResult::unavailable(RepoErrorKind::credentialsMissing);
    std::shared_ptr<XtreamClient> client;
    try {
        client = co_await clients_(*playlist);
    } catch (const RepoUnavailable &e) {
        co_return AccountRefreshResult::unavailable(e.kind());
    } catch (...) {
        co_return AccountRefreshResult::failed();
    }
    std::optional<XtreamLogin> login;
    // Carries the error out of the handler, because C++ does not allow co_await inside a catch
    // block and the reactions below have to await the database.
    XtreamErrorPtr failure;
    try {
        login = co_await client->login(cancel);
    } catch (const XtreamError &) {
        failure = currentXtreamError(client->allowBadCert());
    } catch (...) {
        co_return AccountRefreshResult::failed();
    }
    // Raised here, outside the try block that follows, whose catch-all would turn the cancellation
    // into an ordinary failure.
    if (failure && failure->kind() == XtreamErrorKind::cancelled)
        failure->raise();
    try {
        if (login) {
            std::optional<QString> newBase;
            // The base address is handed on only when the login reports https; otherwise the
            // account is written with none.
            if (login->https)
                newBase = login->baseUrl;
            co_await writeAccountInfo(playlistId, login->account, std::move(newBase));
            co_return AccountRefreshResult::refreshed();
        }
        // Without a login, the only way to this line is through the XtreamError handler above,
        // which set the failure.
        if (failure->kind() == XtreamErrorKind::authRejected) {
            co_await playlists.markAuthBlocked(playlistId);
            co_return AccountRefreshResult::loginBlocked();
        }
        // An account status error can bring the account along. Storing it counts as a refresh,
        // though the login itself failed; without an account the result is a failure.
        const auto *status = dynamic_cast<const XtreamAccountStatusError *>(failure.get());
        if (status && status->account()) {
            // The stored account now shows the inactive status.
            co_await writeAccountInfo(playlistId, *status->account(), std::nullopt);
            co_return AccountRefreshResult::refreshed();
        }
    } catch (...) {}
    // Reached by the remaining login errors and by an exception from the database writes above, so
    // a login that worked but could not be stored also counts as failed.
    co_return AccountRefreshResult::failed();
}

QCoro::Task<void> AccountRefresher::writeAccountInfo(qint64 playlistId, AccountInfo account,
                                                     std::optional<QString> baseUrl)
{
    // Stamped just before the write, replacing whatever time the account came with.
    account.fetchedAt = now_();
    PlaylistsDao playlists(database_);
    co_await playlists.updateAccount(playlistId, std::move(account), std::move(baseUrl));
}

const Provider<AccountRefresher> &accountRefresherProvider()
{
    static const Provider<AccountRefresher> p("accountRefresher", [](ProviderRef &ref) {
        std::shared_ptr<CatalogDatabase> db = ref.read(catalogDatabaseProvider());
        std::shared_ptr<XtreamClientPool> pool = ref.read(xtreamClientPoolProvider());
        std::shared_ptr<AppClockSource> clock = ref.read(appClockProvider());
        // Both lambdas own a shared pointer, so the pool and the clock live at least as long as
        // the refresher that stores them.
        auto clients = [pool](Playlist playlist) { return pool->clientFor(std::move(playlist)); };
        auto now = [clock] { return clock->now(); };
        // The refresher keeps the database alive as long as it lives.
        return std::shared_ptr<AccountRefresher>(new AccountRefresher(*db, std::move(clients), std::move(now)),
                                                 [db](AccountRefresher *r) { delete r; });
    });
    return p;
}

} // namespace torvel
