/*
 * Names the picker's texts by id and fetches one from the given localizations, with any values
 * filled in.
 */
#pragma once
// The texts of the guide-channel picker.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

namespace torvel {

enum class GuidePickerText {
    guideChannelFor,
    noGuideChannel,
    nowLinked,
    searchGuideChannels,
    searchResults,
    suggestions,
    nothingMatches,
    useAutomaticMatch,
    cancel,
    noGuideLoaded,
    couldNotSave,
};

TORVEL_TEXT_CATALOGUE_OF(GuidePickerText);

template <typename... Values>
QString guidePickerText(const AppLocalizations &l10n, GuidePickerText text, const Values &...values)
{
    // guideChannelFor and nowLinked need one value for their %1; the other ids take none.
    return catalogueText(l10n, text, values...);
}

} // namespace torvel
