/*
 * Holds the calculations behind the details screens as functions without state: what they return
 * depends on the arguments and, for the running time, on the language. Ratings, dates and history
 * entries may be missing or out of range, and each rule settles that itself, so pages can pass
 * stored values straight in.
 */
#include "ui/library/details_rules.h"

#include "frame/l10n/l10n.h"
#include "ui/library/details_texts.h"

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

// Tests for finite first: std::clamp would hand NaN back unchanged, and infinity would become 10
// instead of 0.
double clampedRating(double rating) { return std::isfinite(rating) ? std::clamp(rating, 0.0, 10.0) : 0.0; }

constexpr double kRevealGap = 24;

} // namespace

std::array<MovieStarKind, 5> starKindsFor(double rating)
{
    const double v = clampedRating(rating);
    std::array<MovieStarKind, 5> stars{};
    for (int j = 0; j < 5; ++j) {
        // The part of star j that is filled: 7.3 gives v / 2 = 3.65, so j = 3 has 0.65 (half) and
        // j = 4 has -0.35 (empty).
        const double s = v / 2 - j;
        stars[std::size_t(j)] = s >= 0.75   ? MovieStarKind::full
                                : s >= 0.25 ? MovieStarKind::half
                                            : MovieStarKind::empty;
    }
    return stars;
}

QString ratingChipText(double rating) { return QString::number(clampedRating(rating), 'f', 1); }

QString ratingAccessibleText(double rating)
{
    return std::isfinite(rating) ? QString::number(rating, 'f', 1) : QStringLiteral("0.0");
}

bool showsRating(const std::optional<double> &rating) { return rating && std::isfinite(*rating) && *rating > 0; }

std::optional<int> releaseYearOf(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.size() < 4)
        return std::nullopt;
    bool ok = false;
    const int year = trimmed.left(4).toInt(&ok);
    if (!ok || year < 1900 || year > 2100)
        return std::nullopt;
    return year;
}

QString formatRuntime(const AppLocalizations &l10n, qint64 seconds)
{
    // Halves away from zero.
    const qint64 minutes = std::max<qint64>(1, seconds >= 0 ? (seconds + 30) / 60 : (seconds - 30) / 60);
    // Compared after rounding: 3569 s is 59 minutes, while 3570 s is already 60 and reads as 1 h 0
    // min.
    if (minutes < 60)
        return detailsText(l10n, DetailsText::runtimeMinutes, QString::number(minutes));
    return detailsText(l10n, DetailsText::runtimeHoursMinutes, QString::number(minutes / 60),
                       QString::number(minutes % 60));
}

std::optional<Micros> resumePositionFor(const std::optional<HistoryEntry> &entry)
{
    if (!entry || !entry->positionMs)
        return std::nullopt;
    const qint64 p = *entry->positionMs;
    if (p <= 30'000)
        return std::nullopt;
    // Without a usable duration the 30 s floor alone decides. With 6,000,000 ms, 5,699,999 still
    // resumes and 5,700,000 does not.
    const std::optional<qint64> d = entry->durationMs;
    // p < 95 % of d, in whole numbers: p * 100 < d * 95.
    if (!d || *d <= 0 || (p < *d && p * 100 < *d * 95))
        return std::chrono::milliseconds(p);
    return std::nullopt;
}

SectionsKeyAnswer movieSectionsKey(SectionsKey key, const SectionsScroll &scroll)
{
    if (!scroll.hasPosition || key == SectionsKey::other)
        return {};
    if (key == SectionsKey::down) {
        // At the end Down is still consumed, without a scroll, so the focus stays in the block.
        // The half pixel absorbs fractional offsets.
        if (scroll.offset >= scroll.maxExtent - 0.5)
            return {true, std::nullopt};
        return {true, std::min(scroll.offset + 0.8 * scroll.viewport, scroll.maxExtent)};
    }
    if (!scroll.revealOffset || scroll.offset <= *scroll.revealOffset + 0.5)
        return {};
    // With a viewport of 500 and a reveal offset of 300, Up goes from 1000 to 600, then to 300;
    // the next Up is not consumed.
    return {true, std::max(scroll.offset - 0.8 * scroll.viewport, *scroll.revealOffset)};
}

double sectionsRevealOffset(double blockTop, double maxExtent)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    return std::clamp(blockTop - kRevealGap, 0.0, std::max(0.0, maxExtent));
}

std::optional<double> sectionsFocusJump(const SectionsScroll &scroll)
{
    if (!scroll.hasPosition || !scroll.revealOffset || *scroll.revealOffset <= scroll.offset)
        return std::nullopt;
    return scroll.revealOffset;
}

MovieDetailsLayout movieDetailsLayout(double width, bool tv)
{
    MovieDetailsLayout layout;
    const double w = std::isfinite(width) && width > 0 ? width : 0;
    layout.wide = w >= 720;
    layout.backdropHeight = tv ? 280 : 180;
    layout.posterWidth = tv ? 168 : 116;
    layout.sideMargin = layout.wide ? 48 : 24;
    // A width of 1400 leaves 1304 between the margins and is capped at 1200; 719 gives 671, and
    // widths below the margins give 0.
    layout.contentWidth = std::max(0.0, std::min(w - 2 * layout.sideMargin, layout.wide ? 1200.0 : w));
    return layout;
}

QString yearTextOf(const std::optional<qint64> &year, const std::optional<QString> &releaseDate)
{
    // A stored year wins and is shown as it is; the 1900..2100 range applies just to the year read
    // from the release date.
    if (year)
        return isolateLtr(QString::number(*year));
    const std::optional<int> released = releaseYearOf(releaseDate);
    return released ? isolateLtr(QString::number(*released)) : QString();
}

} // namespace torvel
