#pragma once
// The texts of the update screens: the update panel in each of its states,
// the update-required page, and the messages of "Check for updates".

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

namespace torvel {

enum class UpdateText {
    checking,
    upToDate,
    back,
    updateRequired,
    newVersion,
    cancelledMessage,
    damagedMessage,
    signatureMessage,
    spaceMessage,
    installMessage,
    networkMessage,
    tryAgain,
    later,
    waitingInstaller,
    installing,
    permissionTitle,
    permissionMessage,
    fireTvLine,
    fireTvHiddenLine,
    androidTvLine,
    openSettings,
    verifying,
    downloading,
    cancel,
    requiredMessage,
    optionalMessage,
    windowsLine,
    downloadAndInstall,
    requiredPageMessage,
    requiredPageMessageNoSite,
    checkForUpdates,
    // The update page's tiles.
    help,
    about,
    refusedMessage,
    systemPackages,
};
TORVEL_TEXT_CATALOGUE_OF(UpdateText);

template <typename... Values>
QString updateText(const AppLocalizations &l10n, UpdateText id, const Values &...values)
{
    return catalogueText(l10n, id, values...);
}

} // namespace torvel
