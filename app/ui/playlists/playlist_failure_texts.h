#pragma once
// How the playlist screens tell a provider's failure: an HTTP error status
// as the server's own answer ("The server answered: not found (404)"), and
// the reason a refresh of the catalog failed, by its kind.

#include "frame/l10n/app_localizations.h"
#include "sync/sync_values.h"

#include <QString>

namespace torvel {

// "not found" for 404, "access refused" for 403, "unavailable" for 503 …;
// "request refused" for another 4xx, "server error" for another 5xx,
// "error" for anything else.
QString httpStatusReason(const AppLocalizations &l10n, int status);
// "The server answered: not found (404)", the number in a left-to-right isolate.
QString serverAnswerText(const AppLocalizations &l10n, int status);
// "Last refresh failed: " and the reason of the failed job's progress: its
// error status ("not found (404)"), else by its kind ("file not found",
// "server unreachable", "login refused", "not a playlist" …).
QString refreshFailureText(const AppLocalizations &l10n, const SyncProgress &failure);

} // namespace torvel
