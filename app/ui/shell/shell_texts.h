#pragma once
// The texts of the navigation shell and of the invalid-link page: the
// destinations, the profile menu, the exit question and the page's texts.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>

namespace torvel {

enum class ShellText {
    home,
    liveTv,
    movies,
    series,
    search,
    favorites,
    playlists,
    settings,
    profile,
    account,
    help,
    about,
    categoryOrder,
    more,
    explore,
    exitTitle,
    exitMessage,
    stay,
    exit,
    invalidLinkTitle,
    invalidLinkMessage,
    back,
};

TORVEL_TEXT_CATALOGUE_OF(ShellText);

inline QString shellText(const AppLocalizations &l10n, ShellText text) { return catalogueText(l10n, text); }

} // namespace torvel
