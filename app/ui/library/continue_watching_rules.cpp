/*
 * Derives a tile's title, artwork, progress and minutes left from a history entry, and the grids'
 * column counts and tile widths from the available width. Progress and minutes left both rest on
 * watchedSpan(), so an entry without a usable position and duration has neither. The grid
 * functions share a fixed 48 taken off the width and a gap of 16 between tiles, which have to
 * change together.
 */
#include "ui/library/continue_watching_rules.h"

#include "ui/kit/tile_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

QString nonBlankOrEmpty(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty() ? *text : QString();
}

// The position and the usable duration of an entry, when both count.
std::optional<std::pair<qint64, qint64>> watchedSpan(const ContinueWatchingEntry &entry)
{
    const qint64 position = entry.positionMs.value_or(0);
    if (position < 1 || !entry.durationMs || *entry.durationMs < 1)
        return std::nullopt;
    return std::pair{position, *entry.durationMs};
}

} // namespace

QString continueTileTitle(const ContinueWatchingEntry &entry)
{
    if (!entry.name.trimmed().isEmpty())
        return entry.name;
    if (const QString movie = nonBlankOrEmpty(entry.movieName); !movie.isEmpty())
        return movie;
    return nonBlankOrEmpty(entry.seriesName);
}

QString continueTileArtwork(const ContinueWatchingEntry &entry)
{
    const std::optional<QString> *order[3] = {};
    if (entry.type == MediaKind::episode) {
        order[0] = &entry.episodeImage;
        order[1] = &entry.seriesCover;
    } else {
        order[0] = &entry.moviePoster;
    }
    // The kind's own pictures come first; blank ones and empty slots are skipped, and entry.image
    // is the last resort.
    for (const std::optional<QString> *art : order) {
        if (art && !nonBlankOrEmpty(*art).isEmpty())
            return art->value();
    }
    return nonBlankOrEmpty(entry.image);
}

std::optional<double> continueProgress(const ContinueWatchingEntry &entry)
{
    const auto span = watchedSpan(entry);
    if (!span)
        return std::nullopt;
    const auto [position, duration] = *span;
    // A position at or past the duration counts as complete; 30 of 120 minutes give 0.25.
    return position < duration ? double(position) / double(duration) : 1.0;
}

std::optional<qint64> continueMinutesLeft(const ContinueWatchingEntry &entry)
{
    const auto span = watchedSpan(entry);
    if (!span)
        return std::nullopt;
    const qint64 left = span->second - span->first;
    if (left < 1)
        return std::nullopt;
    // Rounds up, so 1 ms left is 1 minute and 60,001 ms are 2.
    return (left + 59'999) / 60'000;
}

QString continueMinutesText(const AppLocalizations &l10n, std::optional<qint64> minutes)
{
    if (!minutes || *minutes < 1)
        return {};
    return l10n.minutesLeftText(*minutes);
}

std::optional<QString> seriesTitleFromHistoryName(const QString &name)
{
    // Episode tags as the episode launcher writes them: "S2 E5", "S2", "SP".
    static const QRegularExpression leadingTag(QStringLiteral("^(?:S[0-9]+|SP)(?:\\s+E[0-9]+)?\\s*(?:·|$)"));
    static const QRegularExpression trailingTag(QStringLiteral("\\s*·\\s*(?:S[0-9]+|SP)(?:\\s+E[0-9]+)?\\s*$"));
    QString rest = name.trimmed();
    // A name that begins with a tag, such as "S2 E5 · Pilot", holds no series title.
    if (leadingTag.match(rest).hasMatch())
        return std::nullopt;
    // Each pass cuts one tag from the end: "Show · S1 · S2 E5" becomes "Show · S1", then "Show".
    for (QRegularExpressionMatch m = trailingTag.match(rest); m.hasMatch(); m = trailingTag.match(rest))
        rest = rest.left(m.capturedStart()).trimmed();
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

int continueGridColumns(qreal screenWidth)
{
    if (!std::isfinite(screenWidth) || screenWidth <= 0)
        return 1;
    // n tiles have only n - 1 gaps, hence the added 16: a width of 400 gives 368 / 166, so 2
    // columns.
    return int(std::clamp(std::floor((screenWidth - 48 + 16) / 166), 1.0, 4.0));
}

int continueTvColumns(qreal width)
{
    const qreal tile = tileWidthForColumns(width, 3.5);
    // A width that isn't finite gets the minimum of 3 columns.
    const qreal fit = std::isfinite(width) ? std::floor((width - 48 + 16) / (tile + 16)) : 3;
    return int(std::clamp(fit, 3.0, 5.0));
}

qreal continueTileWidth(qreal width, int columns)
{
    const int n = std::max(1, columns);
    if (!std::isfinite(width))
        return 0;
    // With 2 columns a width of 400 gives (400 - 48 - 16) / 2 = 168; a width too small for the
    // gaps gives 0, not a negative size.
    return std::max<qreal>(0, (width - 48 - (n - 1) * 16) / n);
}

} // namespace torvel
