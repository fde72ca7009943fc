#pragma once
// Logs in again with an Xtream playlist's stored login and writes the
// provider's fresh account information (status, expiry, connections, server
// time) back into the playlist row. The account screen runs it.

#include "data/repo_unavailable.h"
#include "frame/async/cancel_token.h"
#include "frame/clock.h"
#include "frame/provider_container.h"
#include "sources/playlist.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class CatalogDatabase;
class XtreamClient;

struct AccountRefreshResult {
    enum class Case {
        refreshed,    // the account information was rewritten
        loginBlocked, // the provider refused the login; the playlist is now blocked
        unavailable,  // the refresh could not start; see kind
        failed,       // any other failure, without detail
    };
    Case outcome = Case::failed;
    std::optional<RepoErrorKind> kind; // only for unavailable

    static AccountRefreshResult refreshed() { return {Case::refreshed, std::nullopt}; }
    static AccountRefreshResult loginBlocked() { return {Case::loginBlocked, std::nullopt}; }
    static AccountRefreshResult unavailable(RepoErrorKind kind) { return {Case::unavailable, kind}; }
    static AccountRefreshResult failed() { return {Case::failed, std::nullopt}; }
    bool operator==(const AccountRefreshResult &) const = default;
    // "AccountRefreshResult.refreshed", "AccountRefreshResult.unavailable(notFound)".
    QString toString() const;
};

class AccountRefresher {
public:
    // The client of a playlist (XtreamClientPool::clientFor); fails with
    // RepoUnavailable when there is none to use.
    using ClientSource = std::function<QCoro::Task<std::shared_ptr<XtreamClient>>(Playlist)>;

    AccountRefresher(CatalogDatabase &database, ClientSource clients, TimeSource now);

    // Every failure is a result, except a cancellation, which reaches the
    // caller as XtreamCancelledError.
    QCoro::Task<AccountRefreshResult> refreshAccountInfo(qint64 playlistId, CancelToken cancel);
    // Stores the account, stamped now, with its server offset; and the base
    // address when one is given. No other column changes.
    QCoro::Task<void> writeAccountInfo(qint64 playlistId, AccountInfo account, std::optional<QString> baseUrl);

private:
    CatalogDatabase &database_;
    ClientSource clients_;
    TimeSource now_;
};

// Over the catalog database, the client pool and the corrected clock.
const Provider<AccountRefresher> &accountRefresherProvider();

} // namespace torvel
