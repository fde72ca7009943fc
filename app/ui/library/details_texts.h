#pragma once
// The texts of the movie details screen, its trailer and the details kit.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

namespace torvel {

enum class DetailsText {
    play,
    resumeFrom,
    trailer,
    addFavorite,
    removeFavorite,
    savedDetails,
    story,
    cast,
    director,
    detailsFailed,
    retry,
    goneTitle,
    goneMessage,
    back,
    startSignIn,
    startNetwork,
    startOther,
    trailerFailed,
    runtimeMinutes,
    runtimeHoursMinutes,
};

TORVEL_TEXT_CATALOGUE_OF(DetailsText);

template <typename... Values>
QString detailsText(const AppLocalizations &l10n, DetailsText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

} // namespace torvel
