#pragma once
// Rules of the details screens (movies now, series after): the five rating
// stars, the release year, the running time, where a movie resumes, the key
// rule of the text block and the page's layout by width.

#include "data/history_reads.h"
#include "data/value_support.h"
#include "frame/enum_table.h"
#include "frame/l10n/app_localizations.h"

#include <QString>

#include <array>
#include <optional>

namespace torvel {

enum class MovieStarKind { empty, half, full };
TORVEL_ENUM_TABLE(MovieStarKind, {empty, u"empty"}, {half, u"half"}, {full, u"full"});
// "MovieStarKind.half".
inline QString toString(MovieStarKind kind) { return qualifiedEnumText(kind); }

// The five stars of a 0..10 rating, first star first: the rating is clamped
// to 0..10 (not a finite number counts as 0); star j of s = v / 2 - j is full
// from 0.75, half from 0.25, else empty.
std::array<MovieStarKind, 5> starKindsFor(double rating);
// The rating as the chip writes it: clamped to 0..10, one decimal ("7.3").
QString ratingChipText(double rating);
// The accessibility label: the unclamped rating with one decimal ("12.0").
QString ratingAccessibleText(double rating);
// Whether a rating gets the chip: a finite number above 0.
bool showsRating(const std::optional<double> &rating);

// The year of a release date: the first 4 characters of the trimmed text as
// an integer in 1900..2100; none for anything else.
std::optional<int> releaseYearOf(const std::optional<QString> &text);
// The year, else the release date's, in a left-to-right isolate; empty
// without either.
QString yearTextOf(const std::optional<qint64> &year, const std::optional<QString> &releaseDate);

// "1 h 30 min" ("1 س 30 د"): whole minutes rounded (halves up), at least 1.
QString formatRuntime(const AppLocalizations &l10n, qint64 seconds);

// Where a movie offers to resume: the saved position when it is above 30 s
// and, with a known positive duration, below it and below 95 % of it.
std::optional<Micros> resumePositionFor(const std::optional<HistoryEntry> &entry);

// The text block's keys: Down scrolls on by 80 % of the viewport to the end,
// Up scrolls back to the block's reveal offset and then lets the focus
// leave upwards. Offsets are the scroll view's content offsets.
enum class SectionsKey { down, up, other };
struct SectionsScroll {
    bool hasPosition = false;
    double offset = 0;
    double maxExtent = 0;
    double viewport = 0;
    // The offset that shows the block's top 24 px under the viewport's top;
    // none while the block is not laid out.
    std::optional<double> revealOffset;
};
struct SectionsKeyAnswer {
    bool consumed = false;
    std::optional<double> scrollTo;
    bool operator==(const SectionsKeyAnswer &) const = default;
};
SectionsKeyAnswer movieSectionsKey(SectionsKey key, const SectionsScroll &scroll);
// The reveal offset of a block whose top is at `blockTop` in the content:
// blockTop - 24 clamped to 0..maxExtent.
double sectionsRevealOffset(double blockTop, double maxExtent);
// On gaining the focus: the offset to jump to, when the reveal offset lies
// below the current one.
std::optional<double> sectionsFocusJump(const SectionsScroll &scroll);

// The movie details page's arrangement for a width.
struct MovieDetailsLayout {
    bool wide = false;         // from 720
    double backdropHeight = 0; // 280 on a television, 180 otherwise
    double posterWidth = 0;    // 168 on a television, 116 otherwise
    double sideMargin = 0;     // 48 wide, 24 narrow
    double contentWidth = 0;   // the column's width, at most 1200 wide
    bool operator==(const MovieDetailsLayout &) const = default;
};
MovieDetailsLayout movieDetailsLayout(double width, bool tv);

} // namespace torvel
