#pragma once
// The texts of the shared controls: the state panels, notices and tiles, the
// open hint, the sort menu, the category pane and the placeholder screen.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>

namespace torvel {

// The first ones, up to keypadDelete, are the ones QML names by id
// (Kit.TextId).
enum class KitText {
    errorTitle,
    errorMessage,
    retry,
    dismiss,
    providerDidNotAnswer,
    favorite,
    cancel,
    back,
    showPassword,
    hidePassword,
    // The numeric keypad's Delete key.
    keypadDelete,
    // The removed-categories notice past six names.
    andMore,
    // The open hint.
    okKey,
    clickToOpen,
    open,
    tapToOpen,
    holdOkKey,
    rightClickForOptions,
    options,
    longPressForOptions,
    // The sort menu.
    sortProviderOrder,
    sortNumber,
    sortAz,
    sortZa,
    sortRecent,
    sortRating,
    sortYear,
    sortButton,
    // The category pane.
    allCategories,
    recentlyWatched,
    recentlyAdded,
    myFavorites,
    paneHeading,
    paneFilterHint,
    paneClearFilter,
    paneNoMatchTitle,
    paneNoMatchMessage,
    paneNoCategoriesTitle,
    paneNoCategoriesMessage,
    paneShowHidden,
    paneHidden,
    paneLocked,
    showCategoryAgain,
    hideCategory,
    // The account-expired notice and the account page's expired card.
    expiredNoticeTitle,
    expiredNoticeMessage,
    pickAnotherPlaylist,
    // The placeholder screen.
    comingSoon,
};

TORVEL_TEXT_CATALOGUE_OF(KitText);

inline QString kitText(const AppLocalizations &l10n, KitText text) { return catalogueText(l10n, text); }

} // namespace torvel
