#pragma once
// The favorites page's rules: the tab a location opens, what a favorite
// shows (its current name and artwork, else the saved ones), how old it is
// in whole periods of 24 hours, and the grid's columns per form factor and
// section.

#include "data/item_key.h"
#include "frame/clock.h"
#include "frame/device_profile.h"
#include "frame/l10n/app_localizations.h"

#include <QString>

#include <optional>

namespace torvel {

struct FavoriteListEntry;

// The "tab" of a "/favorites" location; live for a missing or unknown one.
Section favoritesTabOf(const QString &location);

// 0 when `added` is not before `now`; else the whole seconds between them,
// in whole days of 86,400 s, rounded down.
qint64 wholeDaysSince(UtcTime now, UtcTime added);

// The current name trimmed when that is not empty, else the saved name.
QString favoriteDisplayName(const FavoriteListEntry &entry);
// The current image when not blank, else the saved one when not blank.
std::optional<QString> favoriteImage(const FavoriteListEntry &entry);

// "Added today", "Added yesterday", "Added n days ago" for `days`.
QString favoriteAddedLabel(const AppLocalizations &l10n, qint64 days);
// A channel tile's subtitle: the added label, after "No longer offered · "
// for an orphan.
QString favoriteChannelSubtitle(const AppLocalizations &l10n, bool orphan, qint64 days);

// The grid's columns over the width W: 3 (channels) and 5 on a television;
// elsewhere gridColumnsFor W, at most 4 of 280 (channels) or 8 of 140.
int favoritesColumns(FormFactor formFactor, Section section, qreal width);

// The section's wire name after "favorites-tab-", "favorites-grid-", "fav-tab-".
QString favoritesSectionName(Section section);

} // namespace torvel
