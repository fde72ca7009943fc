#pragma once
// The texts of the track labels (track_labels.h): the channel layouts that
// have a name, closed captions, and a track known only by its number.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>

namespace torvel {

enum class TrackText { mono, stereo, closedCaptions, numberedTrack };

TORVEL_TEXT_CATALOGUE_OF(TrackText);

template <typename... Values>
QString trackText(const AppLocalizations &l10n, TrackText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

} // namespace torvel
