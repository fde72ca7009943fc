#pragma once
// The texts of the series details screen. Counted texts (seasons, episodes)
// come from AppLocalizations; start failures from the episode texts.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

namespace torvel {

enum class SeriesDetailsText {
    goneTitle,
    goneMessage,
    back,
    episodesTitle,
    noEpisodesTitle,
    noEpisodesMessage,
    retry,
    loadErrorTitle,
    loadErrorSignIn,
    loadErrorOther,
    play,
    watchAgain,
    resume,
    watch,
    addFavorite,
    removeFavorite,
    story,
    cast,
    director,
    episodeNumber,
    watched,
};

TORVEL_TEXT_CATALOGUE_OF(SeriesDetailsText);

template <typename... Values>
QString seriesDetailsText(const AppLocalizations &l10n, SeriesDetailsText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

} // namespace torvel
