#pragma once
// What a continue-watching tile shows of its entry (title, artwork, progress,
// minutes left), the series title read back from a recorded episode title,
// and the columns of the continue-watching grids. Plain functions, shared by
// the screen and the home's continue row.

#include "data/history_reads.h"
#include "frame/l10n/app_localizations.h"

#include <QString>

#include <optional>

namespace torvel {

// The recorded name when it is not blank, else the movie's name, else the
// series' name, else empty (a found text is given as stored).
QString continueTileTitle(const ContinueWatchingEntry &entry);

// The first artwork that is not blank: for an episode its own image, then
// the series cover; for a movie its poster; last the recorded image. Empty
// without one.
QString continueTileArtwork(const ContinueWatchingEntry &entry);

// The part watched, 0..1; none without a position of 1 ms or more or
// without a duration of 1 ms or more. At or past the duration: 1.
std::optional<double> continueProgress(const ContinueWatchingEntry &entry);

// The whole minutes left, rounded up; none where there is no progress or
// nothing is left.
std::optional<qint64> continueMinutesLeft(const ContinueWatchingEntry &entry);

// "12 min left" in the language (plural rules, ASCII digits); empty for none
// or below 1.
QString continueMinutesText(const AppLocalizations &l10n, std::optional<qint64> minutes);

// The series part of a recorded episode title: "Harbour · S2 E5" gives
// "Harbour"; a name that begins with its episode tag ("S1 E2 · Pilot", "SP")
// gives none, as does a name with nothing left.
std::optional<QString> seriesTitleFromHistoryName(const QString &name);

// The grid's columns off the television on a screen S wide:
// ⌊(S − 48 + 16) / 166⌋ within 1..4 (1 when S is not a positive finite number).
int continueGridColumns(qreal screenWidth);

// The television grid's columns across W: ⌊(W − 48 + 16) / (w₁ + 16)⌋
// within 3..5, w₁ being the width of three and a half tiles.
int continueTvColumns(qreal width);

// The width of one of `columns` tiles across W (24 at each side, 16 apart);
// never below 0.
qreal continueTileWidth(qreal width, int columns);

} // namespace torvel
