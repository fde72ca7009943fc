/*
 * Words a provider's failure for the playlist screens. An HTTP status and a sync error kind each
 * map to a catalogue text, and refreshFailureText puts one of them into the sentence shown,
 * preferring the status. Input that is not recognised ends in a general text, so a reason is given
 * in each case.
 */
#include "ui/playlists/playlist_failure_texts.h"

#include "frame/l10n/l10n.h"
#include "ui/playlists/playlists_texts.h"

namespace torvel {

namespace {

PlaylistsText statusReasonText(int status)
{
    using T = PlaylistsText;
    // Exact codes come first, then the two ranges: 404 has its own text, 418 falls to the refused
    // request, 500 to the server error, and 302 to the plain error.
    switch (status) {
    case 400: return T::statusBadRequest;
    case 401: return T::statusLoginRequired;
    case 403: return T::statusAccessRefused;
    case 404: return T::statusNotFound;
    case 410: return T::statusGone;
    case 429: return T::statusTooMany;
    case 502: return T::statusBadGateway;
    case 503: return T::statusUnavailable;
    case 504: return T::statusGatewayTimeout;
    default: break;
    }
    if (status >= 400 && status <= 499)
        return T::statusRequestRefused;
    if (status >= 500 && status <= 599)
        return T::statusServerError;
    return T::statusError;
}

PlaylistsText failureReasonText(const std::optional<QString> &errorName)
{
    using T = PlaylistsText;
    const std::optional<CatalogSyncError> kind =
        errorName ? parseEnum<CatalogSyncError>(*errorName) : std::optional<CatalogSyncError>();
    // No error name, or one that parseEnum does not know, gives the general reason.
    if (!kind)
        return T::failOther;
    switch (*kind) {
    case CatalogSyncError::fileMissing: return T::failFileMissing;
    case CatalogSyncError::network:
    case CatalogSyncError::timeout:
    case CatalogSyncError::tls: return T::failUnreachable;
    case CatalogSyncError::rateLimited: return T::failBusy;
    case CatalogSyncError::authRejected:
    case CatalogSyncError::authBlocked:
    case CatalogSyncError::credentialsMissing: return T::failLoginRefused;
    case CatalogSyncError::accountStatus: return T::failAccount;
    case CatalogSyncError::httpStatus:
    case CatalogSyncError::htmlPage:
    case CatalogSyncError::emptyResponse:
    case CatalogSyncError::unexpectedResponse:
    case CatalogSyncError::m3uRejected: return T::failNotPlaylist;
    case CatalogSyncError::noSpace: return T::failNoSpace;
    case CatalogSyncError::storage: return T::failDevice;
    // These two have no reason of their own to show. They are listed instead of using a default,
    // so that compilers can warn when a kind is added.
    case CatalogSyncError::internal:
    case CatalogSyncError::playlistMissing: break;
    }
    return T::failOther;
}

} // namespace

QString httpStatusReason(const AppLocalizations &l10n, int status)
{
    return catalogueText(l10n, statusReasonText(status));
}

QString serverAnswerText(const AppLocalizations &l10n, int status)
{
    // The isolate keeps the number in place inside right-to-left text.
    return catalogueText(l10n, PlaylistsText::serverAnswered, httpStatusReason(l10n, status),
                         isolateLtr(QString::number(status)));
}

QString refreshFailureText(const AppLocalizations &l10n, const SyncProgress &failure)
{
    // The status wins over the error kind because it says more: a failure of kind httpStatus with
    // 404 reads "not found (404)", not "not a playlist".
    const QString reason = failure.httpStatus ? catalogueText(l10n, PlaylistsText::statusWithCode,
                                                              httpStatusReason(l10n, *failure.httpStatus),
                                                              isolateLtr(QString::number(*failure.httpStatus)))
                                              : catalogueText(l10n, failureReasonText(failure.error));
    return catalogueText(l10n, PlaylistsText::refreshFailed, reason);
}

} // namespace torvel
