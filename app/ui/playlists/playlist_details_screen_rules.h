#pragma once
// The rules of the account page: which body it shows, what a refresh's
// outcome means for the page, the status label and the four detail values,
// and when a new stored login clears a refused one.

#include "data/value_support.h"
#include "frame/enum_table.h"
#include "frame/l10n/app_localizations.h"
#include "sources/account_refresher.h"
#include "sources/playlist.h"
#include "ui/playlists/playlists_texts.h"

#include <QString>

#include <optional>

namespace torvel {

// What the page's last refresh or login change left to tell.
enum class AccountProblem { none, loginRefused, network };
TORVEL_ENUM_TABLE(AccountProblem, {none, u"none"}, {loginRefused, u"loginRefused"}, {network, u"network"});

// Refreshed clears the problem; a refused or missing login is loginRefused;
// anything else network.
AccountProblem accountProblemOf(const AccountRefreshResult &result);

// The playlist is marked blocked, or the page's last refresh was refused.
bool accountLoginRefusedShown(const Playlist &playlist, AccountProblem problem);
// Not while the login is refused; the provider's status says expired, or
// the expiry is not after now.
bool accountExpiredShown(const Playlist &playlist, AccountProblem problem, UtcMicros now);

// The status card's label: blocked first, then expired, then the provider's
// status text.
struct AccountStatusLabel {
    PlaylistsText text = PlaylistsText::accountStatusUnknown;
    QString icon;
    int tone = 0;
    bool operator==(const AccountStatusLabel &) const = default;
};
AccountStatusLabel accountStatusLabel(const Playlist &playlist, AccountProblem problem, UtcMicros now);

// The detail tiles' values; dates in the language's medium form inside a
// first-strong isolate, numbers grouped inside left-to-right isolates.
QString accountExpiresValue(const AppLocalizations &l10n, const std::optional<AccountInfo> &account);
QString accountConnectionsValue(const AppLocalizations &l10n, const std::optional<AccountInfo> &account);
QString accountCreatedValue(const AppLocalizations &l10n, const std::optional<AccountInfo> &account);
QString accountTimeZoneValue(const AppLocalizations &l10n, const std::optional<AccountInfo> &account);

// A new stored value of the page's playlist clears a refused login when the
// block was lifted or the login itself changed.
bool accountLoginChangeClears(const Playlist &before, const Playlist &after);

// The page's bodies, in the order they are chosen.
enum class AccountBody { loading, failed, empty, account, notXtream };
TORVEL_ENUM_TABLE(AccountBody, {loading, u"loading"}, {failed, u"failed"}, {empty, u"empty"}, {account, u"account"},
                  {notXtream, u"notXtream"});

// How far the page's playlist is known: the id (given, or the active one
// once known) and its watch.
struct PlaylistChoiceState {
    bool idGiven = false;
    bool activeKnown = false;
    std::optional<qint64> id;
    bool watchFailed = false;
    bool watchDelivered = false;
    std::optional<Playlist> playlist;
};
// loading, failed, empty (no id, or no such playlist), else by its kind:
// account for an Xtream login, notXtream otherwise. `account` and
// `notXtream` both answer "shown" for the check page, which has one body.
AccountBody accountBodyFor(const PlaylistChoiceState &state);

// Widths: two columns from 840, the details in two columns from 416.
inline constexpr double kAccountTwoColumnsWidth = 840;
inline constexpr double kAccountDetailsTwoColumnsWidth = 416;
inline bool accountTwoColumns(double width) { return width >= kAccountTwoColumnsWidth; }
inline bool accountDetailsTwoColumns(double width) { return width >= kAccountDetailsTwoColumnsWidth; }

} // namespace torvel
