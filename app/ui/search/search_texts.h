/*
 * Names the search texts by key and gives callers one typed way to fetch them.
 */
#pragma once
// The texts of the search page.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

namespace torvel {

enum class SearchText {
    title,
    titleInSection,
    hint,
    hintInSection,
    clearSearch,
    all,
    liveTv,
    movies,
    series,
    searchEverywhere,
    seeAll,
    noResultsTitle,
    noResultsMessage,
    idleTitle,
    idleMessage,
    startTyping,
    noPlaylistTitle,
    noPlaylistMessage,
    addPlaylist,
};

TORVEL_TEXT_CATALOGUE_OF(SearchText);

// Values are passed on in the order given, so the first one belongs to %1. Texts without a
// placeholder are fetched with none.
template <typename... Values>
QString searchText(const AppLocalizations &l10n, SearchText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

} // namespace torvel
