#pragma once
// The texts of the start-up screen: its steps, its panels and their actions.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

namespace torvel {

enum class StartupText {
    openingLibrary,
    checkingPlaylists,
    checkingConnection,
    errorTitle,
    offlineTitle,
    errorMessage,
    offlineWithCacheMessage,
    offlineMessage,
    continueWithSavedData,
    tryAgain,
    managePlaylists,
};

TORVEL_TEXT_CATALOGUE_OF(StartupText);

} // namespace torvel
