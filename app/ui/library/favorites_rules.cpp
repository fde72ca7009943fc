/*
 * Turns a location, a favorite's row and the page's width into what the favorites page shows. The
 * functions keep no state, so they can be called in any order. The day count of wholeDaysSince is
 * what favoriteAddedLabel puts into words, and favoriteChannelSubtitle wraps that label for an
 * orphan.
 */
#include "ui/library/favorites_rules.h"

#include "data/user_reads.h"
#include "frame/l10n/l10n.h"
#include "ui/kit/tile_rules.h"
#include "ui/library/favorites_texts.h"
#include "ui/routes/route_table.h"

#include <chrono>

namespace torvel {

Section favoritesTabOf(const QString &location)
{
    // args.tab counts only when the route is favorites; a location that resolves to another route
    // gives live.
    const RouteMatch match = resolveLocation(location);
    return match.id == RouteId::favorites ? match.args.tab : Section::live;
}

qint64 wholeDaysSince(UtcTime now, UtcTime added)
{
    if (!(added < now))
        return 0;
    using Seconds = std::chrono::seconds;
    // Both times are floored before the subtraction, so 10.9 s to 11.1 s counts as 1 second.
    // 172,799 s give 1 day, 172,800 s give 2.
    const qint64 elapsed = std::chrono::floor<Seconds>(now).time_since_epoch().count() -
                           std::chrono::floor<Seconds>(added).time_since_epoch().count();
    return elapsed > 0 ? elapsed / 86'400 : 0;
}

QString favoriteDisplayName(const FavoriteListEntry &entry)
{
    const QString current = entry.curName.value_or(QString()).trimmed();
    return current.isEmpty() ? entry.fallbackName : current;
}

std::optional<QString> favoriteImage(const FavoriteListEntry &entry)
{
    // Trimming serves only as the test for blank; the image itself is returned as stored.
    if (entry.curImage && !entry.curImage->trimmed().isEmpty())
        return entry.curImage;
    if (entry.fallbackImage && !entry.fallbackImage->trimmed().isEmpty())
        return entry.fallbackImage;
    return std::nullopt;
}

QString favoriteAddedLabel(const AppLocalizations &l10n, qint64 days) { return addedAgoText(l10n, days); }

QString favoriteChannelSubtitle(const AppLocalizations &l10n, bool orphan, qint64 days)
{
    const QString added = favoriteAddedLabel(l10n, days);
    return orphan ? favoritesText(l10n, FavoritesText::orphanSubtitle, added) : added;
}

int favoritesColumns(FormFactor formFactor, Section section, qreal width)
{
    const bool channels = section == Section::live;
    if (formFactor == FormFactor::tv)
        return channels ? 3 : 5;
    return channels ? gridColumnsFor(4, width, 280) : gridColumnsFor(8, width, 140);
}

QString favoritesSectionName(Section section) { return enumText(section); }

} // namespace torvel
