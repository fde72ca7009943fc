#pragma once
// The short labels of audio and subtitle tracks that the player shows in its
// toasts and menus: a number, the language in its own script, the codec and,
// for sound, the channel layout ("1 · English · AAC 5.1").

#include "frame/l10n/app_localizations.h"
#include "player/player_types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace torvel {

// A closed-caption codec (eia_608, eia_708, cc_dec) or a title that speaks of
// closed captions.
bool isClosedCaptionTrack(const std::optional<QString> &codec, const std::optional<QString> &title);

// The language of a code in its own script ("fr-CA" gives "Français"); an
// unknown two- or three-letter code in capitals ("pol" gives "POL"); none for
// no code, "und", "mis", "zxx", "mul" and anything else.
std::optional<QString> languageName(const std::optional<QString> &code);

// The display name of an audio or subtitle codec ("ac3" gives "AC3",
// "pcm_s16le" gives "PCM"); an unknown name cleaned and in capitals; none
// when nothing is left.
std::optional<QString> trackCodecLabel(const std::optional<QString> &codec);

// "Mono", "Stereo", "2.1", "5.1", "6.1" or "7.1"; none for other counts.
std::optional<QString> channelLayoutLabel(int channels, const AppLocalizations &l);

// The parts of a track's label: closed captions alone, else the language (or
// the title), the codec and, for sound, the layout.
QStringList trackLabelParts(const PlayerTrack &track, const AppLocalizations &l);

// "n · part · part" with the number and the later parts isolated, or
// "Track n" when nothing is known.
QString trackLabel(int number, const PlayerTrack &track, const AppLocalizations &l);

// trackLabel numbered by the track's place in the list (from 1).
QString trackLabelInList(const PlayerTrack &track, const QList<PlayerTrack> &list, const AppLocalizations &l);

} // namespace torvel
