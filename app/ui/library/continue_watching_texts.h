#pragma once
// The texts of the continue-watching screen, its tiles, their menu and the
// notices of a failed start (the home's continue row shows the same).

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

namespace torvel {

enum class ContinueWatchingText {
    title,
    noPlaylistTitle,
    noPlaylistMessage,
    addPlaylist,
    offTitle,
    offMessage,
    openSettings,
    emptyTitle,
    emptyMessage,
    browseMovies,
    removeFromContinueWatching,
    startSignIn,
    startNetwork,
    startOther,
    noLongerOffered,
    remove,
    cancel,
};

TORVEL_TEXT_CATALOGUE_OF(ContinueWatchingText);

inline QString continueWatchingText(const AppLocalizations &l10n, ContinueWatchingText text)
{
    return catalogueText(l10n, text);
}

} // namespace torvel
