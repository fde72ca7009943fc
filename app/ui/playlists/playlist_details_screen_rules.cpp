/*
 * Turns what is stored about a playlist, plus the page's last refresh problem, into what the
 * account page shows. accountBodyFor picks the body first. Within the account body,
 * accountLoginRefusedShown outranks accountExpiredShown, and accountStatusLabel asks both in that
 * order, so the notices and the status card agree. The functions keep no state and take the time
 * as an argument, so equal input gives equal output.
 */
#include "ui/playlists/playlist_details_screen_rules.h"

#include "frame/l10n/l10n.h"
#include "ui/kit/theme.h"

namespace torvel {

AccountProblem accountProblemOf(const AccountRefreshResult &result)
{
    switch (result.outcome) {
    case AccountRefreshResult::Case::refreshed: return AccountProblem::none;
    case AccountRefreshResult::Case::loginBlocked: return AccountProblem::loginRefused;
    case AccountRefreshResult::Case::unavailable:
        // A provider can be unavailable because no usable login exists; trying again would not
        // help then, so both kinds count as a refused login and not as a network problem.
        if (result.kind == RepoErrorKind::authBlocked || result.kind == RepoErrorKind::credentialsMissing)
            return AccountProblem::loginRefused;
        return AccountProblem::network;
    case AccountRefreshResult::Case::failed: break;
    }
    return AccountProblem::network;
}

bool accountLoginRefusedShown(const Playlist &playlist, AccountProblem problem)
{
    return playlist.authBlocked || problem == AccountProblem::loginRefused;
}

bool accountExpiredShown(const Playlist &playlist, AccountProblem problem, UtcMicros now)
{
    // A refused login hides the expiry, so one account does not show two causes at once.
    if (accountLoginRefusedShown(playlist, problem) || !playlist.account)
        return false;
    if (playlist.account->state() == AccountState::expired)
        return true;
    // The expiry moment itself counts as expired: with expDate equal to now, "greater than now" is
    // false and the result is true. Without a date the account does not expire here.
    return playlist.account->expDate && !(*playlist.account->expDate > now);
}

AccountStatusLabel accountStatusLabel(const Playlist &playlist, AccountProblem problem, UtcMicros now)
{
    using T = PlaylistsText;
    if (accountLoginRefusedShown(playlist, problem))
        return {T::loginRefused, QStringLiteral("keyOff"), Theme::Danger};
    // Asked before the stored state, so an account last stored as active whose expDate has since
    // passed shows as expired.
    if (accountExpiredShown(playlist, problem, now))
        return {T::accountStatusExpired, QStringLiteral("eventBusy"), Theme::Danger};
    switch (playlist.account ? playlist.account->state() : AccountState::unknown) {
    case AccountState::active: return {T::accountStatusActive, QStringLiteral("verified"), Theme::Success};
    case AccountState::expired: return {T::accountStatusExpired, QStringLiteral("eventBusy"), Theme::Danger};
    case AccountState::banned: return {T::accountStatusBanned, QStringLiteral("block"), Theme::Danger};
    case AccountState::disabled: return {T::accountStatusDisabled, QStringLiteral("doNotDisturb"), Theme::Danger};
    case AccountState::unknown: break;
    }
    return {T::accountStatusUnknown, QStringLiteral("help"), Theme::Neutral};
}

namespace {

QString accountDateValue(const AppLocalizations &l10n, const std::optional<UtcMicros> &at, PlaylistsText none)
{
    if (!at)
        return catalogueText(l10n, none);
    return localDateText(l10n.localeName(), toDateTime(*at));
}

} // namespace

QString accountExpiresValue(const AppLocalizations &l10n, const std::optional<AccountInfo> &account)
{
    return accountDateValue(l10n, account ? account->expDate : std::nullopt, PlaylistsText::accountUnlimited);
}

QString accountCreatedValue(const AppLocalizations &l10n, const std::optional<AccountInfo> &account)
{
    return accountDateValue(l10n, account ? account->createdAt : std::nullopt, PlaylistsText::accountNotProvided);
}

QString accountConnectionsValue(const AppLocalizations &l10n, const std::optional<AccountInfo> &account)
{
    const qint64 active = account ? account->activeConnections.value_or(0) : 0;
    const std::optional<qint64> max = account ? account->maxConnections : std::nullopt;
    // No maximum and a maximum below 1 both mean no limit. With 2 active, a maximum of 0 gives the
    // no-limit text with 2, while 3 gives "2 / 3".
    if (!max || *max < 1)
        return catalogueText(l10n, PlaylistsText::accountConnectionsNoLimit, isolateLtr(formatThousands(active)));
    // One isolate around the whole pair keeps its order in right-to-left text; two separate ones
    // could swap the numbers.
    return isolateLtr(formatThousands(active) + QStringLiteral(" / ") + formatThousands(*max));
}

QString accountTimeZoneValue(const AppLocalizations &l10n, const std::optional<AccountInfo> &account)
{
    const QString zone = account && account->serverTimezone ? account->serverTimezone->trimmed() : QString();
    // A zone of nothing but spaces is trimmed to empty and counts as not provided.
    if (zone.isEmpty())
        return catalogueText(l10n, PlaylistsText::accountNotProvided);
    return isolateLtr(zone);
}

bool accountLoginChangeClears(const Playlist &before, const Playlist &after)
{
    if (before.authBlocked && !after.authBlocked)
        return true;
    // Compares the password's reference, not the password itself.
    return before.username != after.username || before.baseUrl != after.baseUrl ||
           before.passwordRef != after.passwordRef;
}

AccountBody accountBodyFor(const PlaylistChoiceState &state)
{
    // With an id given, the active playlist does not matter; without one, a missing id means
    // "none" only once activeKnown is set.
    if (!state.idGiven && !state.activeKnown)
        return AccountBody::loading;
    if (!state.id)
        return AccountBody::empty;
    // Asked before watchDelivered, since a watch that failed before its first row would otherwise
    // load forever.
    if (state.watchFailed)
        return AccountBody::failed;
    if (!state.watchDelivered)
        return AccountBody::loading;
    if (!state.playlist)
        return AccountBody::empty;
    return state.playlist->kind == PlaylistKind::xtream ? AccountBody::account : AccountBody::notXtream;
}

} // namespace torvel
