#pragma once
// The texts of the season and episode rules and of the player's episodes
// panel.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

namespace torvel {

enum class EpisodeText {
    episodes,
    season,
    specials,
    minutes,
    hoursMinutes,
    startSignIn,
    startNetwork,
    startOther,
};

TORVEL_TEXT_CATALOGUE_OF(EpisodeText);

template <typename... Values>
QString episodeText(const AppLocalizations &l10n, EpisodeText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

} // namespace torvel
