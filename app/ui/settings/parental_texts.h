#pragma once
// The texts of the parental-control screens: the PIN prompt's titles,
// messages and notices, the new-PIN page and the parental settings page.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>

namespace torvel {

enum class ParentalText {
    // Titles: %1 is the category's name.
    unlockCategory,
    unlockThisCategory,
    enterPin,
    // Messages by purpose.
    openCategoryMessage,
    parentalSettingsMessage,
    changeLocksMessage,
    restoreBackupMessage,
    disableParentalMessage,
    // Notices: %1 is the wait as "m:ss", or the tries left.
    checking,
    lockedOut,
    wrongPinOneTry,
    wrongPinTwoTries,
    wrongPinFewTries,
    wrongPinManyTries,
    wrongPinOtherTries,
    // The new-PIN page.
    setupChooseTitle,
    setupConfirmTitle,
    setupMessage,
    setupMismatch,
    setupWeak,
    setupChooseAnother,
    setupKeepIt,
    // The parental settings page.
    settingsTitle,
    introTitle,
    introText,
    setUpPin,
    onTitle,
    onText,
    adultLockTitle,
    adultLockText,
    changePinTitle,
    changePinText,
    turnOffTitle,
    turnOffText,
    turnOffConfirmTitle,
    turnOffConfirmMessage,
    turnOffConfirm,
};

TORVEL_TEXT_CATALOGUE_OF(ParentalText);

template <typename... Values>
QString parentalText(const AppLocalizations &l10n, ParentalText id, const Values &...values)
{
    return catalogueText(l10n, id, values...);
}

} // namespace torvel
